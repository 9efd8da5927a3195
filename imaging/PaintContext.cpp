// The paint context: construction, state and the painting primitives.
#include "imaging/PaintContext.h"

#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/DotShapes.h"
#include "imaging/PaintTool.h"
#include "imaging/PlainFill.h"
#include "imaging/ShareUnits.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>
#include <vector>

CPaintContext g_paintContext;

int g_anDotSpanOffset[DOT_CACHE_ROWS];
int g_anDotSpanWidth[DOT_CACHE_ROWS];
int g_nDotSpanSize = -1;

namespace {

ScreeningReleaser g_pfnReleaseScreening = nullptr;

// Reference white (D50) and the linear RGB primaries as XYZ, primary by
// primary, of the Lab conversion.
constexpr double kWhitePoint[3] = {0.964294, 1.0, 0.825104};
constexpr double kRgbToXyz[9] = {0.436066, 0.222488, 0.013916,  // red
                                 0.385147, 0.716873, 0.097976,  // green
                                 0.143066, 0.060608, 0.714096}; // blue

// Working buffers are per call; a failed allocation is the program's memory
// exception, which the calling tool reports.
std::vector<BYTE> AllocateSpan(std::size_t bytes)
{
  try
  {
    return std::vector<BYTE>(bytes);
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }
}

// The active document's selection as the primitives use it.
struct ActiveSelection
{
  bool bDocument = false; // a design document is active
  bool bCounts = false;   // m_bRegionValid is set and the document has a mask
  RECT rc = {0, 0, 0, 0};
  CTiledImage* pMask = nullptr;
};

ActiveSelection LookUpSelection()
{
  ActiveSelection sel;
  CAppState& app = AppState();
  const SELECTIONSTATE* state = app.m_pSelectionSource ? app.m_pSelectionSource->GetActiveSelection() : nullptr;
  if (!state)
    return sel;
  sel.bDocument = true;
  sel.pMask = state->m_pSelectionMask;
  sel.rc = state->m_rcSelection;
  sel.bCounts = app.m_bRegionValid && sel.pMask != nullptr;
  return sel;
}

// Reads the mask values under x .. x + len - 1 of row y (image coordinates)
// into out, one byte per pixel; positions outside the mask read 255.
void ReadMaskRow(const ActiveSelection& sel, int x, int y, int len, BYTE* out)
{
  CTiledImage* mask = sel.pMask;
  const int bpp = mask->GetBytesPerPixel();
  if (bpp == 1)
  {
    mask->GetRow(x - sel.rc.left, y - sel.rc.top, len, out, 0xFFFFFFFF);
    return;
  }
  // A mask is 8-bit; should another depth arrive, take its first byte.
  std::vector<BYTE> wide = AllocateSpan(static_cast<std::size_t>(len) * bpp);
  mask->GetRow(x - sel.rc.left, y - sel.rc.top, len, wide.data(), 0xFFFFFFFF);
  for (int i = 0; i < len; ++i)
    out[i] = wide[static_cast<std::size_t>(i) * bpp];
}

// Which current indices of a 1- or 8-bit image the protected colours let a
// painter replace.
class CProtection
{
public:
  // unknownModeWritesAll: what a mode other than 0, 1 and 2 does (the fill
  // painters leave everything, the pixel writer writes everything).
  CProtection(const CTiledImage& image, bool unknownModeWritesAll)
  {
    std::fill(std::begin(m_allow), std::end(m_allow), true);
    const int targets = std::clamp(image.m_nTargetCount, 0, 30);
    const int protects = std::clamp(image.m_nProtectCount, 0, 30);
    switch (image.m_nColorMaskMode)
    {
    case 0: break;
    case 1:
      if (targets > 0)
      {
        m_bAll = false;
        std::fill(std::begin(m_allow), std::end(m_allow), false);
        for (int i = 0; i < targets; ++i)
          m_allow[image.m_aTargetColors[i]] = true;
      }
      break;
    case 2:
      if (protects > 0)
      {
        m_bAll = false;
        for (int i = 0; i < protects; ++i)
          m_allow[image.m_aProtectColors[i]] = false;
      }
      break;
    default:
      if (!unknownModeWritesAll)
      {
        m_bAll = false;
        m_bNone = true;
        std::fill(std::begin(m_allow), std::end(m_allow), false);
      }
      break;
    }
  }
  bool PaintsAll() const { return m_bAll; }
  bool PaintsNone() const { return m_bNone; }
  bool Allows(BYTE current) const { return m_allow[current]; }

private:
  bool m_allow[256];
  bool m_bAll = true;
  bool m_bNone = false;
};

// The raw value of a 24-bit fill (blue low) from a COLORREF (red low).
DWORD RawFromColorRef(int colour)
{
  const DWORD c = static_cast<DWORD>(colour);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Round half away from zero.
int RoundAway(double v)
{
  return static_cast<int>(std::round(v));
}

// The row spans of a filled W x H ellipse, relative to the box's centre
// column W div 2 and centre row H div 2: calls emit(row, x1, x2) for every row
// that is not empty. Rows go from round(-h) to round(h).
template <typename Emit>
void ForEachEllipseRow(int W, int H, Emit emit)
{
  if (W <= 0 || H <= 0)
    return;
  const double a = W / 2.0, h = H / 2.0;
  const double xo = W % 2 == 0 ? -0.5 : 0.0;
  const double yo = H % 2 == 0 ? -0.5 : 0.0;
  const int yEnd = RoundAway(h);
  for (int y = RoundAway(-h); y <= yEnd; ++y)
  {
    const double t = 1.0 - (y - yo) * (y - yo) / (h * h);
    if (t < 0.0)
      continue;
    int x1 = RoundAway(xo - a * std::sqrt(t));
    if ((x1 - xo) * (x1 - xo) / (a * a) - t > 0.0)
      ++x1;
    const int x2 = RoundAway(2.0 * xo - x1);
    emit(y, x1, x2);
  }
}

} // namespace

void SetScreeningReleaser(ScreeningReleaser releaser)
{
  g_pfnReleaseScreening = releaser;
}

// --- Construction ------------------------------------------------------------

CPaintContext::CPaintContext()
{
  Initialize();
}

CPaintContext::~CPaintContext()
{
  // The tools are not deleted here: the main frame deletes them when it
  // closes, before the program's globals go.
  ReleaseOwned();
}

void CPaintContext::Reset()
{
  delete std::exchange(m_pTool, nullptr);
  delete std::exchange(m_pParkedTool, nullptr);
  ReleaseOwned();
  Initialize();
  m_pLineDC = nullptr;
  m_ptLine = {0, 0};
  m_pTarget = nullptr;
  g_nDotSpanSize = -1;
}

void CPaintContext::Initialize()
{
  m_strAppDir = AppState().m_szAppDir;
  m_pTool = nullptr;
  m_bTraceToTool = FALSE;
  m_nFillColor = 0;
  // Black start 0 %, under-colour removal 100 %: black generation is the
  // identity and all of K is removed from C, M and Y.
  BuildBlackGeneration(0, TRUE, 100);
  SeedRandom(static_cast<int>(std::time(nullptr)));
  NextRandom();

  std::memcpy(m_adWhitePoint, kWhitePoint, sizeof(m_adWhitePoint));
  std::memcpy(m_adRgbToXyz, kRgbToXyz, sizeof(m_adRgbToXyz));
  for (int i = 0; i < 1024; ++i)
    m_awLinearTable[i] = static_cast<WORD>(std::floor(SrgbToLinear(i / 1024.0) * 65535));
  // The matrix whose rows are X, Y and Z is the transpose of the stored one.
  double rows[9];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      rows[3 * r + c] = m_adRgbToXyz[3 * c + r];
  InvertMatrix3(rows, m_adXyzToRgb);

  m_nLogoWidth = m_nLogoHeight = 0;
  m_nCrossWidth = m_nCrossHeight = 0;
  m_nBCrossWidth = m_nBCrossHeight = 0;
  m_bRipPreview = FALSE;
  m_pPreviewScreening = nullptr;
  m_pScreening = nullptr;
  m_pParkedTool = nullptr;
}

void CPaintContext::ReleaseOwned()
{
  m_pLogoBits.reset();
  m_pCrossBits.reset();
  m_pBCrossBits.reset();
  if (m_pScreening && g_pfnReleaseScreening)
    g_pfnReleaseScreening(m_pScreening);
  m_pScreening = nullptr;
  m_pPreviewScreening = nullptr;
}

void CPaintContext::CopyImageSettings(CTiledImage* dst, const CTiledImage* src)
{
  if (!dst || !src)
    return;
  dst->m_nSepType = src->m_nSepType;
  dst->m_nSepColors = src->m_nSepColors;
  std::memcpy(dst->m_aSepRange, src->m_aSepRange, sizeof(dst->m_aSepRange));
  dst->m_crColor = src->m_crColor;
  dst->m_nOpacity = src->m_nOpacity;
  dst->m_nSpare = src->m_nSpare;
  dst->m_nFileType = src->m_nFileType;
  dst->m_nDpi = src->m_nDpi;
  dst->m_nDropNum = src->m_nDropNum;
  dst->m_nDropDen = src->m_nDropDen;
  dst->m_nRepeatType = src->m_nRepeatType;
  dst->m_bRepeat = src->m_bRepeat;
  if (dst->m_nBits == src->m_nBits && src->m_nBits != 24 && dst->m_pPalette && src->m_pPalette)
    std::memcpy(dst->m_pPalette, src->m_pPalette, sizeof(RGBQUAD) * (src->m_nBits == 8 ? 256 : 2));
}

// --- Spans ---------------------------------------------------------------------

void CPaintContext::FillSpan(CTiledImage* image, int colour, int x, int y, int len)
{
  m_pTarget = image;
  m_nFillColor = colour;
  FillTargetSpan(x, y, len);
}

void CPaintContext::FillTargetSpan(int x, int y, int len)
{
  CTiledImage* img = m_pTarget;
  if (!img || len <= 0)
    return;
  const ActiveSelection sel = LookUpSelection();
  if (!sel.bDocument)
    return;
  img->ClipRowToRepeat(&x, y, &len);
  if (len <= 0)
    return;

  std::vector<BYTE> mask;
  if (sel.bCounts)
  {
    if (y < sel.rc.top || y >= sel.rc.bottom)
      return;
    const std::int64_t x1 = std::max<std::int64_t>(x, sel.rc.left);
    const std::int64_t x2 = std::min<std::int64_t>(static_cast<std::int64_t>(x) + len, sel.rc.right);
    if (x2 <= x1)
      return;
    x = static_cast<int>(x1);
    len = static_cast<int>(x2 - x1);
    mask = AllocateSpan(static_cast<std::size_t>(len));
    ReadMaskRow(sel, x, y, len, mask.data());
  }
  const bool masked = !mask.empty();

  if (img->m_nBits == 24)
  {
    const DWORD raw = RawFromColorRef(m_nFillColor);
    if (!masked)
    {
      img->FillRowRepeat(x, y, len, raw);
      return;
    }
    // Blend with weight (255 - m) div 255: only fully selected pixels (m = 0)
    // take the colour, partly selected ones keep theirs.
    std::vector<BYTE> row = AllocateSpan(static_cast<std::size_t>(len) * 3 + 16);
    img->ReadRowRepeat(x, y, len, row.data());
    for (int i = 0; i < len; ++i)
    {
      if (mask[i] != 0)
        continue;
      BYTE* p = &row[static_cast<std::size_t>(i) * 3];
      p[0] = static_cast<BYTE>(raw);
      p[1] = static_cast<BYTE>(raw >> 8);
      p[2] = static_cast<BYTE>(raw >> 16);
    }
    img->WriteRowRepeat(x, y, len, row.data());
    return;
  }
  if (img->m_nBits != 1 && img->m_nBits != 8)
    return;

  // The fill colour of an indexed target is its low byte. m_nFillColor itself
  // keeps the full value, so a later 24-bit fill through the same colour
  // still gets its COLORREF.
  const BYTE index = static_cast<BYTE>(m_nFillColor);
  const CProtection protection(*img, false);
  if (protection.PaintsNone())
    return;
  if (!masked && protection.PaintsAll())
  {
    img->FillRowRepeat(x, y, len, index);
    return;
  }
  // Under a mask, a separated grey image (state 2) blends like a 24-bit one:
  // only fully selected pixels paint; other indexed images paint wherever
  // the pixel is selected at all.
  const int threshold = img->m_nSepType == 2 ? 1 : 255;
  std::vector<BYTE> row = AllocateSpan(static_cast<std::size_t>(len) + 16);
  img->ReadRowRepeat(x, y, len, row.data());
  for (int i = 0; i < len; ++i)
  {
    if (masked && mask[i] >= threshold)
      continue;
    if (protection.Allows(row[i]))
      row[i] = index;
  }
  img->WriteRowRepeat(x, y, len, row.data());
}

std::int64_t PlainFillValue(const CTiledImage* image, int colour)
{
  if (!image)
    return -1;
  const ActiveSelection sel = LookUpSelection();
  if (!sel.bDocument || sel.bCounts)
    return -1;
  if (image->m_nBits == 24)
    return RawFromColorRef(colour);
  if ((image->m_nBits == 1 || image->m_nBits == 8) && CProtection(*image, false).PaintsAll())
    return static_cast<BYTE>(colour);
  return -1;
}

bool RunsInsideImage(const CTiledImage& image, const SCANRUN* runs, int n)
{
  for (int i = 0; i < n; ++i)
  {
    const SCANRUN& r = runs[i];
    if (r.y < 0 || r.y >= image.m_nHeight || std::min(r.x1, r.x2) < 0 || std::max(r.x1, r.x2) > image.m_nWidth)
      return false;
  }
  return true;
}

void FillPlainRuns(CTiledImage& image, const SCANRUN* runs, int n, DWORD value, int threads,
                   const std::function<void(int)>& step)
{
  // Batches of about this many runs, each closed only where a row ends.
  constexpr int kRunsPerBatch = 64;
  std::vector<int> ends;
  for (int i = 0; i < n;)
  {
    int end = std::min(n, i + kRunsPerBatch);
    while (end < n && runs[end].y == runs[end - 1].y)
      ++end;
    ends.push_back(end);
    i = end;
  }
  ShareUnits(
    static_cast<int>(ends.size()), threads, [] { return 0; },
    [&](int batch, int) {
      for (int i = batch > 0 ? ends[static_cast<std::size_t>(batch) - 1] : 0; i < ends[static_cast<std::size_t>(batch)]; ++i)
        image.FillRowSpan(value, runs[i].y, std::min(runs[i].x1, runs[i].x2), std::abs(runs[i].x2 - runs[i].x1));
    },
    [&](int batch) {
      if (step)
        step(ends[static_cast<std::size_t>(batch)]);
    });
}

int CPaintContext::PutSpanMasked(CTiledImage* image, int x, int y, int len, const BYTE* pixels)
{
  if (len <= 0)
    return 0;
  if (!image || !pixels)
    return -1;
  const int bpp = image->GetBytesPerPixel();
  const int x0 = x;
  image->ClipRowToRepeat(&x, y, &len);
  if (len <= 0)
    return 0;
  pixels += static_cast<std::size_t>(x - x0) * bpp;
  const ActiveSelection sel = LookUpSelection();
  if (!sel.bDocument)
    return -1;
  const bool indexed = image->m_nBits != 24;
  const CProtection protection(*image, true);
  // Nothing to keep and the span inside the image itself, where the repeat
  // maps every pixel to itself: the pixels go in as they are, without the
  // read, the scratch row and the per-pixel tests the brushes and the paste
  // stamp paid on every row.
  if (!sel.bCounts && (!indexed || protection.PaintsAll()) && x >= 0 && y >= 0 && y < image->m_nHeight &&
      len <= image->m_nWidth - x)
  {
    image->WriteRowSpan(pixels, y, x, len);
    return 0;
  }

  std::vector<BYTE> row = AllocateSpan(static_cast<std::size_t>(len) * 3 + 16);
  image->GetRowClipped(&x, y, &len, row.data());
  if (len <= 0)
    return 0;
  std::vector<BYTE> mask;
  if (sel.bCounts)
  {
    mask = AllocateSpan(static_cast<std::size_t>(len));
    ReadMaskRow(sel, x, y, len, mask.data());
  }
  for (int i = 0; i < len; ++i)
  {
    if (!mask.empty() && mask[i] != 0)
      continue;
    const std::size_t at = static_cast<std::size_t>(i) * bpp;
    if (indexed && !protection.Allows(row[at]))
      continue;
    std::memcpy(&row[at], pixels + at, static_cast<std::size_t>(bpp));
  }
  image->PutRow(x, y, len, row.data());
  return 0;
}

// --- Rectangles and ellipses -----------------------------------------------------

int CPaintContext::FillRect(CTiledImage* image, int colour, int l, int t, int r, int b)
{
  m_pTarget = image;
  m_nFillColor = colour;
  return FillTargetRect(l, t, r, b);
}

int CPaintContext::FillTargetRect(int l, int t, int r, int b)
{
  CTiledImage* img = m_pTarget;
  if (!img)
    return 0;
  if (l > r)
    std::swap(l, r);
  if (t > b)
    std::swap(t, b);
  const std::int64_t w64 = static_cast<std::int64_t>(r) - l, h64 = static_cast<std::int64_t>(b) - t;
  if (w64 <= 0 || h64 <= 0 || w64 > INT32_MAX || h64 > INT32_MAX)
    return 0;
  int x = l, y = t, w = static_cast<int>(w64), h = static_cast<int>(h64);
  if (!img->ClipRectToRepeat(&x, &y, &w, &h))
    return 0;

  if (LookUpSelection().bCounts)
  {
    for (int row = 0; row < h; ++row)
      FillTargetSpan(x, y + row, w);
    return 0;
  }
  if (img->m_nBits == 24)
  {
    img->FillRectRepeat(x, y, w, h, RawFromColorRef(m_nFillColor));
    return 0;
  }
  if (img->m_nBits != 1 && img->m_nBits != 8)
    return 0;
  const BYTE index = static_cast<BYTE>(m_nFillColor);
  const CProtection protection(*img, false);
  if (protection.PaintsNone())
    return 0;
  if (protection.PaintsAll())
  {
    img->FillRectRepeat(x, y, w, h, index);
    return 0;
  }
  std::vector<BYTE> buf = AllocateSpan(static_cast<std::size_t>(w) + 16);
  for (int row = 0; row < h; ++row)
  {
    img->ReadRowRepeat(x, y + row, w, buf.data());
    for (int i = 0; i < w; ++i)
      if (protection.Allows(buf[i]))
        buf[i] = index;
    img->WriteRowRepeat(x, y + row, w, buf.data());
  }
  return 0;
}

int CPaintContext::FillEllipse(CTiledImage* image, int colour, int l, int t, int r, int b)
{
  if (l > r)
    std::swap(l, r);
  if (t > b)
    std::swap(t, b);
  const int W = r - l, H = b - t;
  ForEachEllipseRow(W, H, [&](int y, int x1, int x2) {
    FillSpan(image, colour, l + W / 2 + x1, t + H / 2 + y, x2 - x1 + 1);
  });
  return 0;
}

int CPaintContext::EllipseSpanTable(int* out, int width, int height)
{
  int ox = 0;
  if (width < 0)
  {
    ox = width;
    width = -width;
  }
  height = std::abs(height);
  int n = 0;
  ForEachEllipseRow(width, height, [&](int, int x1, int) {
    if (n <= height)
      out[n++] = x1 + width / 2 + ox;
  });
  return n;
}

// --- Dots and lines ----------------------------------------------------------------

int CPaintContext::DrawDot(CTiledImage* image, int colour, int x, int y, int size)
{
  if (!AppState().m_bSquareTip && size > 120)
  {
    const int l = x - size / 2, t = y - size / 2;
    return FillEllipse(image, colour, l, t, l + size, t + size);
  }
  m_pTarget = image;
  m_nFillColor = colour;
  return FillTargetDot(x, y, size);
}

int CPaintContext::DrawDotAt(CTiledImage* image, int colour, int x, int y, int size)
{
  return DrawDot(image, colour, x, y, size);
}

int CPaintContext::FillTargetDot(int x, int y, int size)
{
  if (size <= 0)
    return 0;
  const int c = x - size / 2, d = y - size / 2;
  if (AppState().m_bSquareTip)
  {
    for (int i = 0; i < size; ++i)
      FillTargetSpan(c, d + i, size);
    return 0;
  }
  if (const DotRow* rows = GetFixedRoundDot(size))
  {
    for (int i = 0; i < size; ++i)
      FillTargetSpan(c + rows[i].nOffset, d + i, rows[i].nWidth);
    return 0;
  }
  if (size > DOT_CACHE_ROWS)
  {
    // Wider than the cache (a thick line may pass pen widths up to 200):
    // stamped as a filled ellipse, as DrawDot does for large round dots.
    return FillEllipse(m_pTarget, m_nFillColor, c, d, c + size, d + size);
  }
  if (size != g_nDotSpanSize)
  {
    for (int i = 0; i < size; ++i)
    {
      const DotRow r = ComputedRoundDotRow(size, i);
      g_anDotSpanOffset[i] = r.nOffset;
      g_anDotSpanWidth[i] = r.nWidth;
    }
    g_nDotSpanSize = size;
  }
  for (int i = 0; i < size; ++i)
    FillTargetSpan(c + g_anDotSpanOffset[i], d + i, g_anDotSpanWidth[i]);
  return 0;
}

int CPaintContext::DrawThickLine(CTiledImage* image, int colour, int x1, int y1, int x2, int y2, int width)
{
  m_pTarget = image;
  m_nFillColor = colour;
  const bool trace = m_bTraceToTool != FALSE;
  auto trace_point = [&](int x, int y) {
    if (m_pTool)
      m_pTool->OnTracePoint(x, y, 1);
  };

  if (x1 == x2 && y1 == y2)
  {
    if (!trace)
    {
      DrawDot(image, colour, x1, y1, width);
      return 0;
    }
    trace_point(x1, y1);
  }
  if (width > 20 && !trace)
  {
    DrawDot(image, colour, x1, y1, width);
    DrawDot(image, colour, x2, y2, width);
    // DrawDot may go through FillSpan; the line's own dots use the same
    // target and colour.
    m_pTarget = image;
    m_nFillColor = colour;
  }

  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int n = std::max(dx, dy);
  const int sx = x2 > x1 ? 1 : x2 < x1 ? -1 : 0;
  const int sy = y2 > y1 ? 1 : y2 < y1 ? -1 : 0;
  int ex = 0, ey = 0, x = x1, y = y1;
  // n + 2 dots: the first position is dotted twice and the last step reaches
  // (x2, y2).
  for (int i = 0; i < n + 2; ++i)
  {
    if (trace)
      trace_point(x, y);
    else
      FillTargetDot(x, y, width);
    ex += dx;
    ey += dy;
    if (ex > n)
    {
      ex -= n;
      x += sx;
    }
    if (ey > n)
    {
      ey -= n;
      y += sy;
    }
  }
  return 0;
}

int CPaintContext::TraceLineToTool(int x1, int y1, int x2, int y2, CPaintTool* tool)
{
  if (!tool || tool != m_pTool)
    return -1;
  struct TraceFlag
  {
    BOOL& flag;
    explicit TraceFlag(BOOL& f) : flag(f) { flag = TRUE; }
    ~TraceFlag() { flag = FALSE; }
  } guard(m_bTraceToTool);
  DrawThickLine(nullptr, 0, x1, y1, x2, y2, 1);
  return 0;
}
