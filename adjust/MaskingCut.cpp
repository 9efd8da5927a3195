#include "adjust/MaskingCut.h"

#include "adjust/MaskingRuns.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <vector>

namespace
{
// The layer's repeat is on while it is read and back as it was on every way
// out.
class CRepeatOn
{
public:
  explicit CRepeatOn(CTiledImage* layer) : m_pLayer(layer), m_bOld(layer->m_bRepeat) { layer->m_bRepeat = TRUE; }
  ~CRepeatOn() { m_pLayer->m_bRepeat = m_bOld; }
  CRepeatOn(const CRepeatOn&) = delete;
  CRepeatOn& operator=(const CRepeatOn&) = delete;

private:
  CTiledImage* m_pLayer;
  BOOL m_bOld;
};

int Grey(const RGBQUAD& c)
{
  return static_cast<int>(0.59 * c.rgbGreen + 0.30 * c.rgbRed + 0.11 * c.rgbBlue + 0.5);
}

// A new image of the rectangle with the layer's settings; its repeat flag is
// the layer's own, not the one switched on for reading.
std::unique_ptr<CTiledImage> NewImage(const CTiledImage* layer, int w, int h, WORD bits, DWORD fill)
{
  auto image = std::make_unique<CTiledImage>();
  image->Create(w, h, bits, fill);
  CPaintContext::CopyImageSettings(image.get(), layer);
  image->m_nSepType = 0;
  return image;
}

// The layer's row y from x over count pixels through its repeat; what the
// repeat does not cover keeps the blank byte.
void ReadLayerRow(CTiledImage* layer, int x, int y, int count, BYTE* row)
{
  const std::size_t bpp = static_cast<std::size_t>(layer->GetBytesPerPixel());
  const BYTE blank = layer->GetBlankByte();
  int cx = x, cc = count;
  layer->ClipRowToRepeat(&cx, y, &cc);
  if (cc <= 0)
  {
    std::fill(row, row + static_cast<std::size_t>(count) * bpp, blank);
    return;
  }
  // Only the ends the repeat leaves out are filled; the read fills the rest.
  std::fill(row, row + static_cast<std::size_t>(cx - x) * bpp, blank);
  std::fill(row + static_cast<std::size_t>(cx - x + cc) * bpp, row + static_cast<std::size_t>(count) * bpp, blank);
  layer->GetRowClipped(&cx, y, &cc, row + static_cast<std::size_t>(cx - x) * bpp);
}

// The records of one list, grouped by the row of the new image they fall
// on (a stable counting sort), cut to its columns.
struct ROWRUNS
{
  std::vector<int> start; // h + 1 offsets into spans
  std::vector<std::pair<int, int>> spans; // [x1, x2) in new-image columns
};

ROWRUNS GroupRuns(const CTiledImage* layer, int list, const RECT& r, int w, int h)
{
  ROWRUNS g;
  g.start.assign(static_cast<std::size_t>(h) + 1, 0);
  const SCANRUN* runs = layer->m_pMaskRuns[list].get();
  const int n = runs ? std::max(0, layer->m_nMaskRuns[list]) : 0;
  auto place = [&](const SCANRUN& run, int* row, int* x1, int* x2) {
    const long long y = static_cast<long long>(MaskRunY(run)) - r.top;
    const long long a = std::max<long long>(static_cast<long long>(MaskRunX(run)) - r.left, 0);
    const long long b =
      std::min<long long>(static_cast<long long>(MaskRunX(run)) - r.left + MaskRunLength(run), w);
    if (y < 0 || y >= h || b <= a)
      return false;
    *row = static_cast<int>(y);
    *x1 = static_cast<int>(a);
    *x2 = static_cast<int>(b);
    return true;
  };
  int row, x1, x2;
  for (int i = 0; i < n; ++i)
    if (place(runs[i], &row, &x1, &x2))
      ++g.start[static_cast<std::size_t>(row) + 1];
  for (int y = 0; y < h; ++y)
    g.start[static_cast<std::size_t>(y) + 1] += g.start[static_cast<std::size_t>(y)];
  g.spans.resize(static_cast<std::size_t>(g.start[static_cast<std::size_t>(h)]));
  std::vector<int> next(g.start.begin(), g.start.end() - 1);
  for (int i = 0; i < n; ++i)
    if (place(runs[i], &row, &x1, &x2))
      g.spans[static_cast<std::size_t>(next[static_cast<std::size_t>(row)]++)] = {x1, x2};
  return g;
}

bool HasList(const CTiledImage* layer, int list)
{
  return layer->m_pMaskRuns[list] && layer->m_nMaskRuns[list] > 0;
}
} // namespace

int DarkerPenIndex(const CTiledImage* layer, int foreIndex, int backIndex)
{
  const RGBQUAD* pal = layer->m_pPalette;
  if (!pal)
    return backIndex;
  return Grey(pal[foreIndex & 0xFF]) < Grey(pal[backIndex & 0xFF]) ? foreIndex : backIndex;
}

std::unique_ptr<CTiledImage> CreateMaskingCutImage(CTiledImage* layer, const RECT& boundary, int foreIndex,
                                                   int backIndex)
{
  if (!layer || layer->m_nBits == 24)
    return nullptr;
  const std::int64_t w64 = static_cast<std::int64_t>(boundary.right) + 1 - boundary.left;
  const std::int64_t h64 = static_cast<std::int64_t>(boundary.bottom) + 1 - boundary.top;
  // A new image needs a size; one too large to hold is a memory failure.
  if (w64 <= 0 || h64 <= 0)
    return nullptr;
  if (w64 > INT_MAX / 4 || h64 > INT_MAX / 4 || w64 * h64 > (std::int64_t{1} << 32))
    throw CMemoryException();
  const int w = static_cast<int>(w64), h = static_cast<int>(h64);
  const RECT r{boundary.left, boundary.top, boundary.left + w, boundary.top + h};
  const bool hor = HasList(layer, 0), ver = HasList(layer, 1);
  try
  {
    if (!hor && !ver)
    {
      const DWORD white = layer->m_nBits == 1 ? 0 : 0xFF;
      std::unique_ptr<CTiledImage> copy = NewImage(layer, w, h, layer->m_nBits, white);
      CRepeatOn repeat(layer);
      std::vector<BYTE> row(static_cast<std::size_t>(w));
      for (int y = r.top; y < r.bottom; ++y)
      {
        int x = r.left, count = w;
        layer->GetRowClipped(&x, y, &count, row.data());
        if (count > 0)
          copy->WriteRowRepeat(x - r.left, y - r.top, count, row.data());
      }
      return copy;
    }

    std::unique_ptr<CTiledImage> cut = NewImage(layer, w, h, 8, 0);
    if (layer->m_nBits == 1)
    {
      for (int i = 0; i < 256; ++i)
        cut->m_pPalette[i] = RGBQUAD{255, 255, 255, 255};
      if (layer->m_pPalette)
        std::copy(layer->m_pPalette, layer->m_pPalette + 2, cut->m_pPalette);
    }
    const ROWRUNS hruns = hor ? GroupRuns(layer, 0, r, w, h) : ROWRUNS{};
    const ROWRUNS vruns = ver ? GroupRuns(layer, 1, r, w, h) : ROWRUNS{};
    const BYTE fore = static_cast<BYTE>(foreIndex), back = static_cast<BYTE>(backIndex);
    const BYTE darker = static_cast<BYTE>(hor && ver ? DarkerPenIndex(layer, foreIndex, backIndex) : 0);
    // Per row, 0xFF where a band of each list lies and 0 elsewhere, so that
    // a pixel is picked with masks alone, many at a time. Records that
    // overlap (a damaged file) mark the same pixels twice, nothing more.
    std::vector<BYTE> src(static_cast<std::size_t>(w)), inH(static_cast<std::size_t>(w)),
      inV(static_cast<std::size_t>(w));
    // One pass over the row: the gap before each span beyond all earlier
    // ones is cleared, the span set; a span out of order only sets.
    auto markRow = [](std::vector<BYTE>& in, const ROWRUNS& g, int y) {
      int done = 0;
      for (int k = g.start[y]; k < g.start[y + 1]; ++k)
      {
        const auto [a, b] = g.spans[k];
        if (a > done)
          std::fill(in.begin() + done, in.begin() + a, BYTE{0});
        std::fill(in.begin() + a, in.begin() + b, BYTE{0xFF});
        done = std::max(done, b);
      }
      std::fill(in.begin() + done, in.end(), BYTE{0});
    };
    CRepeatOn repeat(layer);
    for (int y = 0; y < h; ++y)
    {
      if (hor)
        markRow(inH, hruns, y);
      if (ver)
        markRow(inV, vruns, y);
      ReadLayerRow(layer, r.left, r.top + y, w, src.data());
      BYTE* out = src.data();
      if (hor && ver)
      {
        // Inside both: the pixel; inside the horizontal band only: the
        // background; inside the vertical one only: the foreground; else
        // the darker of the two.
        const BYTE* a = inH.data();
        const BYTE* b = inV.data();
        for (int x = 0; x < w; ++x)
          out[x] = static_cast<BYTE>((a[x] & b[x] & out[x]) | (a[x] & ~b[x] & back) | (~a[x] & b[x] & fore) |
                                     (~a[x] & ~b[x] & darker));
      }
      else
      {
        const BYTE* in = hor ? inH.data() : inV.data();
        const BYTE outside = hor ? fore : back;
        for (int x = 0; x < w; ++x)
          out[x] = static_cast<BYTE>((in[x] & out[x]) | (~in[x] & outside));
      }
      cut->WriteRowRepeat(0, y, w, out);
    }
    return cut;
  }
  catch (const std::bad_alloc&)
  {
    throw CMemoryException();
  }
}
