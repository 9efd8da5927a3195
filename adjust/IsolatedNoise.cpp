#include "adjust/IsolatedNoise.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
const char* const kSection = "DeleteNoise1";
constexpr int kXor = 7; // R2_XORPEN
constexpr UINT kRightButton = 0x0002;
constexpr int kMinBox = 2;

// The search window of one click: its pixels as the layer holds them now,
// one byte each, outside the layer 255.
class CNoiseWindow
{
public:
  CNoiseWindow(CTiledImage* image, int left, int top, int width, int height)
    : m_pImage(image), m_nLeft(left), m_nTop(top), m_nWidth(width), m_nHeight(height),
      m_pixels(static_cast<std::size_t>(width) * height)
  {
    for (int r = 0; r < m_nHeight; ++r)
      m_pImage->GetRow(m_nLeft, m_nTop + r, m_nWidth, Row(r), 0xFFFFFF);
  }
  BYTE* Row(int r) { return m_pixels.data() + static_cast<std::size_t>(r) * m_nWidth; }
  BYTE At(int c, int r) const { return m_pixels[static_cast<std::size_t>(r) * m_nWidth + c]; }
  // A repeating layer shows one stored pixel at several places once the
  // window reaches past the image: a write there changes every window
  // pixel that shows the same stored pixel. Those are found through the
  // stored pixel each window pixel shows, listed once per click.
  void MapAliases()
  {
    if (!m_pImage->m_bRepeat || m_pImage->m_nRepeatType <= 0)
      return;
    if (m_nLeft >= 0 && m_nTop >= 0 && m_nLeft + m_nWidth <= m_pImage->m_nWidth &&
        m_nTop + m_nHeight <= m_pImage->m_nHeight)
      return;
    const std::size_t cells = m_pixels.size();
    m_stored.assign(cells, -1);
    m_byStored.clear();
    for (int r = 0; r < m_nHeight; ++r)
      for (int c = 0; c < m_nWidth; ++c)
      {
        int px = m_nLeft + c, py = m_nTop + r;
        if (m_pImage->MapRepeat(&px, &py) == 4)
          continue; // shows no stored pixel: never changes
        const std::size_t cell = static_cast<std::size_t>(r) * m_nWidth + c;
        m_stored[cell] = static_cast<std::int64_t>(py) * m_pImage->m_nWidth + px;
        m_byStored.push_back(cell);
      }
    std::sort(m_byStored.begin(), m_byStored.end(),
              [this](std::size_t a, std::size_t b) { return m_stored[a] < m_stored[b]; });
  }
  // Takes the pixel back from the layer after a write (a clipped write
  // leaves the layer, and so the window, as it was), with every other
  // place of the window that shows the same stored pixel.
  void Refresh(int c, int r)
  {
    const std::size_t cell = static_cast<std::size_t>(r) * m_nWidth + c;
    if (m_stored.empty() || m_stored[cell] < 0)
    {
      ReadCell(cell);
      return;
    }
    const std::int64_t key = m_stored[cell];
    auto first = std::lower_bound(m_byStored.begin(), m_byStored.end(), key,
                                  [this](std::size_t a, std::int64_t k) { return m_stored[a] < k; });
    for (; first != m_byStored.end() && m_stored[*first] == key; ++first)
      ReadCell(*first);
  }

  CTiledImage* m_pImage;
  int m_nLeft, m_nTop, m_nWidth, m_nHeight;

private:
  void ReadCell(std::size_t cell)
  {
    const int r = static_cast<int>(cell / m_nWidth), c = static_cast<int>(cell % m_nWidth);
    m_pImage->GetRow(m_nLeft + c, m_nTop + r, 1, Row(r) + c, 0xFFFFFF);
  }

  std::vector<BYTE> m_pixels;
  std::vector<std::int64_t> m_stored;  // per window pixel, the stored pixel it shows (-1 none); empty: no aliases
  std::vector<std::size_t> m_byStored; // the window pixels ordered by m_stored
};

BYTE ReadLayerPixel(CTiledImage* image, int x, int y)
{
  BYTE b = 0xFF;
  image->GetRow(x, y, 1, &b, 0xFFFFFF);
  return b;
}

struct WINPOINT
{
  int c; // window column
  int r; // window row
};

// Floods the patch of the seed's colour inside the window (4-connected,
// breadth first, neighbours left, up, right, down). FALSE as soon as a
// pixel beyond limit pixels is found. visited is all clear on entry and
// on return: only the patch's own entries are set and taken back, so a
// flood costs the patch, not the window.
bool FloodPatchMarked(const CNoiseWindow& win, WINPOINT seed, int limit, std::vector<WINPOINT>& patch,
                      std::vector<BYTE>& visited)
{
  const BYTE colour = win.At(seed.c, seed.r);
  patch.assign(1, seed);
  visited[static_cast<std::size_t>(seed.r) * win.m_nWidth + seed.c] = 1;
  static constexpr int kDc[4] = {-1, 0, 1, 0};
  static constexpr int kDr[4] = {0, -1, 0, 1};
  for (std::size_t i = 0; i < patch.size(); ++i)
  {
    const WINPOINT p = patch[i];
    for (int k = 0; k < 4; ++k)
    {
      const int c = p.c + kDc[k], r = p.r + kDr[k];
      if (c < 0 || r < 0 || c >= win.m_nWidth || r >= win.m_nHeight)
        continue;
      BYTE& seen = visited[static_cast<std::size_t>(r) * win.m_nWidth + c];
      if (seen || win.At(c, r) != colour)
        continue;
      if (static_cast<int>(patch.size()) >= limit)
        return false;
      seen = 1;
      patch.push_back({c, r});
    }
  }
  return true;
}

bool FloodPatch(const CNoiseWindow& win, WINPOINT seed, int limit, std::vector<WINPOINT>& patch,
                std::vector<BYTE>& visited)
{
  const bool whole = FloodPatchMarked(win, seed, limit, patch, visited);
  for (const WINPOINT& p : patch)
    visited[static_cast<std::size_t>(p.r) * win.m_nWidth + p.c] = 0;
  return whole;
}

// The patch's extent in x and y, taken on the image coordinates read as
// unsigned numbers: a patch with pixels on both sides of the layer's left
// or top edge gets a huge extent and is never a stray spot.
bool ExtentBelow(const CNoiseWindow& win, const std::vector<WINPOINT>& patch, int length)
{
  std::uint32_t minX = UINT32_MAX, maxX = 0, minY = UINT32_MAX, maxY = 0;
  for (const WINPOINT& p : patch)
  {
    const auto ux = static_cast<std::uint32_t>(win.m_nLeft + p.c);
    const auto uy = static_cast<std::uint32_t>(win.m_nTop + p.r);
    minX = std::min(minX, ux);
    maxX = std::max(maxX, ux);
    minY = std::min(minY, uy);
    maxY = std::max(maxY, uy);
  }
  const auto len = static_cast<std::uint32_t>(length);
  return maxX - minX < len && maxY - minY < len;
}

// The colour a stray spot takes; FALSE when a stray spot seeded at (0, 0) has no
// neighbour to take it from inside the window.
bool ReplacementColour(const CNoiseWindow& win, const std::vector<WINPOINT>& patch, BYTE* out)
{
  CTiledImage* image = win.m_pImage;
  const int sx = win.m_nLeft + patch[0].c, sy = win.m_nTop + patch[0].r;
  if (sx != 0)
  {
    *out = ReadLayerPixel(image, sx - 1, sy);
    return true;
  }
  if (sy != 0)
  {
    *out = ReadLayerPixel(image, sx, sy - 1);
    return true;
  }
  const WINPOINT* right = &patch[0];
  const WINPOINT* low = &patch[0];
  for (const WINPOINT& p : patch)
  {
    if (p.c > right->c)
      right = &p;
    if (p.r > low->r)
      low = &p;
  }
  if (right->c < win.m_nWidth - 1)
  {
    *out = ReadLayerPixel(image, win.m_nLeft + right->c + 1, win.m_nTop + right->r);
    return true;
  }
  if (low->r < win.m_nHeight - 1)
  {
    *out = ReadLayerPixel(image, win.m_nLeft + low->c, win.m_nTop + low->r + 1);
    return true;
  }
  return false;
}

} // namespace

NOISELIMITS EffectiveNoiseLimits(int area, int length)
{
  const int a = std::clamp(area, 1, 200);
  return {a, std::min(length, a)};
}

int RemoveIsolatedNoise(CTiledImage* image, int x, int y, int width, int height, int area, int length, int colour)
{
  if (!image || image->m_nBits != 8 || width < 0 || height < 0)
    return 0;
  const NOISELIMITS limits = EffectiveNoiseLimits(area, length);
  CNoiseWindow win(image, x - width - 2, y - height - 2, width + 4, height + 4);
  const int boxLeft = x - width, boxTop = y - height;
  std::vector<BYTE> visited(static_cast<std::size_t>(win.m_nWidth) * win.m_nHeight);
  std::vector<BYTE> previous(win.m_nWidth), row(win.m_nWidth);
  std::vector<WINPOINT> patch;
  win.MapAliases();
  int removed = 0;

  for (int r = 0; r < win.m_nHeight; ++r)
  {
    std::copy_n(win.Row(r), win.m_nWidth, row.begin());
    int c = 0;
    while (c < win.m_nWidth)
    {
      const BYTE v = row[c];
      int end = c + 1;
      while (end < win.m_nWidth && row[end] == v)
        ++end;
      const int start = c;
      c = end;
      if (colour >= 0 && v != colour)
        continue;
      if (end - start > limits.nLength)
        continue;
      // A patch met in the row above was judged there already.
      if (r > 0 && std::find(previous.begin() + start, previous.begin() + end, v) != previous.begin() + end)
        continue;
      if (!FloodPatch(win, {start, r}, limits.nArea + 1, patch, visited))
        continue;
      if (!ExtentBelow(win, patch, limits.nLength))
        continue;
      BYTE with = 0;
      if (!ReplacementColour(win, patch, &with))
        continue;
      for (const WINPOINT& p : patch)
      {
        const int px = win.m_nLeft + p.c, py = win.m_nTop + p.r;
        if (px >= boxLeft && px <= x && py >= boxTop && py <= y)
        {
          image->PutRow(px, py, 1, &with);
          win.Refresh(p.c, p.r);
        }
      }
      ++removed;
      std::copy_n(win.Row(r), win.m_nWidth, row.begin());
    }
    previous = row;
  }
  return removed;
}

CIsolatedNoiseTool::CIsolatedNoiseTool()
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
  m_nArea = static_cast<int>(GetProfileInt(kSection, "m_nArea", 1));
  m_nLength = static_cast<int>(GetProfileInt(kSection, "m_nLength", 1));
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (layer && layer->m_nBits == 8)
    m_pDialog = MakeToolPage("CIsolatedNoiseDlg", *this);
}

CIsolatedNoiseTool::~CIsolatedNoiseTool()
{
  ShowBox(false);
  m_readDialog = nullptr;
  m_refreshDialog = nullptr;
  m_pDialog.reset();
}

bool CIsolatedNoiseTool::DrawBox()
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!m_pView || !layer)
    return false;
  const POINT a = {m_ptLast.x - m_nBoxWidth, m_ptLast.y - m_nBoxHeight}, b = m_ptLast;
  POINT ca = a, cb = b;
  host.ViewImageToClient(m_pView, layer, &a, &ca);
  host.ViewImageToClient(m_pView, layer, &b, &cb);
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return false;
  host.DrawDCLine(dc, ca.x, ca.y, cb.x, ca.y);
  host.DrawDCLine(dc, cb.x, ca.y, cb.x, cb.y);
  host.DrawDCLine(dc, cb.x, cb.y, ca.x, cb.y);
  host.DrawDCLine(dc, ca.x, cb.y, ca.x, ca.y);
  host.ReleaseViewDC(m_pView, dc);
  return true;
}

void CIsolatedNoiseTool::ShowBox(bool show)
{
  if (m_bBoxShown != show && DrawBox())
    m_bBoxShown = show;
}

void CIsolatedNoiseTool::OnNotify(int code, int, int b)
{
  if (code != TOOL_NOTIFY_FORE_COLOR)
    return;
  m_nColor = b;
  if (m_refreshDialog)
    m_refreshDialog();
}

void CIsolatedNoiseTool::OnMouseMove(UINT flags, int x, int y)
{
  const POINT client = {x, y};
  POINT at = client;
  if (g_paintContext.ClientToImage(&client, &at) < 0)
    return;
  ShowBox(false);
  if (flags & kRightButton)
  {
    m_nBoxWidth = std::max(kMinBox, m_nBoxWidth + static_cast<int>(at.x - m_ptLast.x));
    m_nBoxHeight = std::max(kMinBox, m_nBoxHeight + static_cast<int>(at.y - m_ptLast.y));
  }
  m_ptLast = at;
  ShowBox(true);
}

void CIsolatedNoiseTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (mode == 2 || !view)
    return;
  m_pView = view;
  // The repaint took the outline off the screen with the old picture.
  if (mode == 1 && m_bBoxShown)
  {
    m_bBoxShown = false;
    ShowBox(true);
  }
}

void CIsolatedNoiseTool::OnCursorLeftView(COstrelView*)
{
  ShowBox(false);
}

void CIsolatedNoiseTool::OnViewDestroyed(COstrelView* view)
{
  if (view != m_pView)
    return;
  m_bBoxShown = false;
  m_pView = nullptr;
}

void CIsolatedNoiseTool::OnLButtonDown(UINT, int x, int y)
{
  if (m_readDialog && !m_readDialog())
    return;
  WriteProfileInt(kSection, "m_nArea", m_nArea);
  WriteProfileInt(kSection, "m_nLength", m_nLength);
  const POINT client = {x, y};
  POINT at = client;
  if (g_paintContext.ClientToImage(&client, &at) < 0)
    return;
  RemoveAt(at.x, at.y);
}

void CIsolatedNoiseTool::RemoveAt(int x, int y)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  // The tool outlives a change of the active layer: only index bytes can be
  // judged as colours.
  if (!layer || layer->m_nBits != 8)
    return;
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  undo.SaveRectLTRB(x - m_nBoxWidth, y - m_nBoxHeight, x + 1, y + 1);
  undo.EndStep();
  RemoveIsolatedNoise(layer, x, y, m_nBoxWidth, m_nBoxHeight, m_nArea, m_nLength, m_nColor);
  PaintHost().InvalidateView(m_pView, nullptr, FALSE);
}
