// The paint context's services for tools and views: the active document and
// image, coordinate mapping, pen bar and panels, switching and parking of
// tools, rubber-band lines and hit tests, random numbers, rounding and units,
// and the film mark bitmaps. What needs a window goes through the paint host.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PaintTool.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace {

TiffRasterReader g_pfnReadTiffRaster = nullptr;

} // namespace

CPaintHost& PaintHost()
{
  static CPaintHost defaults;
  CPaintHost* host = AppState().m_pPaintHost;
  return host ? *host : defaults;
}

void CPaintHost::SetSelectionMask(COstrelDoc* /*doc*/, CTiledImage* mask, int /*x*/, int /*y*/)
{
  // No document takes it: a selection the engine may not keep is freed,
  // unless it is already some document's own mask.
  const SELECTIONSTATE* state =
      AppState().m_pSelectionSource ? AppState().m_pSelectionSource->GetActiveSelection() : nullptr;
  if (!state || state->m_pSelectionMask != mask)
    delete mask;
}

void SetTiffRasterReader(TiffRasterReader reader)
{
  g_pfnReadTiffRaster = reader;
}

// --- Documents, images and coordinates -------------------------------------------

COstrelDoc* CPaintContext::GetDocument(COstrelView* view)
{
  CPaintHost& host = PaintHost();
  if (!view)
    view = host.GetActiveView();
  if (!view || !host.IsViewWindow(view))
    return nullptr;
  return host.GetViewDocument(view);
}

CTiledImage* CPaintContext::GetActiveImage(COstrelView* view)
{
  COstrelDoc* doc = GetDocument(view);
  if (!doc)
    return nullptr;
  CPaintHost& host = PaintHost();
  const int index = host.GetActiveLayerIndex(doc);
  if (index < 0 || index >= host.GetLayerCount(doc))
    return nullptr;
  return host.GetLayer(doc, index);
}

BOOL CPaintContext::SetRegionValid(BOOL value)
{
  if (!GetDocument(nullptr))
    return 0;
  CAppState& app = AppState();
  const BOOL previous = app.m_bRegionValid;
  app.m_bRegionValid = value;
  return previous;
}

namespace {

// The active view and its active layer for a client-point mapping: 0 found,
// -1 without an active view or image, -2 when the document has no active
// layer.
int MappingTarget(COstrelView** view, CTiledImage** active)
{
  CPaintHost& host = PaintHost();
  *view = host.GetActiveView();
  COstrelDoc* doc = g_paintContext.GetDocument(nullptr);
  if (!doc)
    return -1;
  if (host.GetActiveLayerIndex(doc) < 0)
    return -2;
  *active = g_paintContext.GetActiveImage(nullptr);
  return *active ? 0 : -1;
}

} // namespace

int CPaintContext::ClientToImage(const POINT* client, POINT* image)
{
  COstrelView* view = nullptr;
  CTiledImage* active = nullptr;
  if (const int found = MappingTarget(&view, &active); found < 0)
    return found;
  return PaintHost().ViewClientToImage(view, active, client, image);
}

int CPaintContext::ClientToImageClamped(const POINT* client, POINT* image)
{
  COstrelView* view = nullptr;
  CTiledImage* active = nullptr;
  if (const int found = MappingTarget(&view, &active); found < 0)
    return found;
  PaintHost().ViewClientToTile(view, active, client, image);
  image->x = std::clamp<LONG>(image->x, 0, std::max(active->m_nWidth - 1, 0));
  image->y = std::clamp<LONG>(image->y, 0, std::max(active->m_nHeight - 1, 0));
  return 0;
}

namespace {

// Index of image among the layers of doc, -1 when it is not one of them.
int LayerIndex(COstrelDoc* doc, const CTiledImage* image)
{
  CPaintHost& host = PaintHost();
  if (!doc || !image)
    return -1;
  const int count = host.GetLayerCount(doc);
  for (int i = 0; i < count; ++i)
    if (host.GetLayer(doc, i) == image)
      return i;
  return -1;
}

} // namespace

BOOL CPaintContext::IsLayerOfActiveDocument(CTiledImage* image)
{
  return LayerIndex(GetDocument(nullptr), image) >= 0;
}

BOOL CPaintContext::IsLayerShown(CTiledImage* image)
{
  const int index = LayerIndex(GetDocument(nullptr), image);
  return index >= 0 && PaintHost().IsLayerVisible(PaintHost().GetActiveView(), index);
}

int CPaintContext::SetActiveLayerIndex(int index, COstrelView* view)
{
  COstrelDoc* doc = GetDocument(view);
  if (!doc)
    return -2;
  return PaintHost().SetActiveLayer(doc, index, FALSE);
}

void CPaintContext::SelectSingleLayer(int index)
{
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  COstrelDoc* doc = GetDocument(nullptr);
  if (!doc || index < 0 || index >= host.GetLayerCount(doc))
    return;
  host.ShowSingleLayer(view, index);
}

void CPaintContext::SelectSingleLayerImage(CTiledImage* image)
{
  const int index = LayerIndex(GetDocument(nullptr), image);
  if (index < 0)
    return;
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  host.ShowSingleLayer(view, index);
  host.OnSingleLayerImageShown(view);
}

// --- Pen bar, panels and status bar -----------------------------------------------------

void CPaintContext::SetPenWidthOpacity(int width, int opacity)
{
  CPaintHost& host = PaintHost();
  if (width > 0)
  {
    AppState().m_nPenWidth = width;
    host.SetPenBarWidth(width);
  }
  if (opacity > 0)
  {
    AppState().m_nPenOpacity = opacity;
    host.SetPenBarOpacity(opacity);
  }
  host.UpdatePenBarControls();
}

void CPaintContext::SetPenWidth(int width)
{
  AppState().m_nPenWidth = width;
  PaintHost().SetPenBarWidth(width);
  PaintHost().UpdatePenBarControls();
}

void CPaintContext::SetPenOpacity(int opacity)
{
  AppState().m_nPenOpacity = opacity;
  PaintHost().SetPenBarOpacity(opacity);
  PaintHost().UpdatePenBarControls();
}

void CPaintContext::SetPenWidthAndRedraw(int width)
{
  SetPenWidth(width);
  PaintHost().RepaintPenBar();
}

void CPaintContext::EnablePenBar(BOOL width, BOOL opacity)
{
  CPaintHost& host = PaintHost();
  host.EnablePenBarControls(width, opacity);
  host.EnablePenTipControl(FALSE);
  host.RepaintPenBar();
}

void CPaintContext::EnablePenTipShape(BOOL enable)
{
  PaintHost().EnablePenTipControl(enable);
  PaintHost().RepaintPenBar();
}

void CPaintContext::ToggleToolsDialog()
{
  PaintHost().ToggleToolsDialog();
}

void CPaintContext::RedrawPaletteBar()
{
  PaintHost().RedrawPaletteBar();
}

void CPaintContext::MarkPaletteEntry(int index)
{
  PaintHost().MarkPaletteEntry(index);
}

void CPaintContext::InvalidateWindowRect(CWnd* wnd, RECT rect, BOOL erase)
{
  if (wnd)
    PaintHost().InvalidateWnd(wnd, &rect, erase);
}

BOOL CPaintContext::InvalidateWindow(CWnd* wnd, BOOL erase)
{
  return wnd ? PaintHost().InvalidateWnd(wnd, nullptr, erase) : 0;
}

void CPaintContext::SetStatusText(const char* text)
{
  PaintHost().SetStatusText(text);
}

// --- Tools -------------------------------------------------------------------------------------

void CPaintContext::DeleteCurrentTool()
{
  // The pointers are cleared before the tools go, so that nothing a
  // destructor calls finds a tool half destroyed.
  delete std::exchange(m_pTool, nullptr);
  delete std::exchange(m_pParkedTool, nullptr);
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  if (view && host.IsViewWindow(view))
    host.EndPickModes(view);
}

void CPaintContext::ReleaseLayer(CTiledImage* layer)
{
  const bool currentKeeps = m_pTool && !m_pTool->OnLayerDeleting(layer);
  const bool parkedKeeps = m_pParkedTool && !m_pParkedTool->OnLayerDeleting(layer);
  if (currentKeeps || parkedKeeps)
    DeleteCurrentTool();
}

void CPaintContext::PushTool(CPaintTool* sub)
{
  if (!sub)
    return;
  if (m_pParkedTool)
    delete std::exchange(m_pTool, sub);
  else
    m_pParkedTool = std::exchange(m_pTool, sub);
}

CPaintTool* CPaintContext::PopTool(UINT endingKey)
{
  if (!m_pParkedTool)
    return nullptr;
  CPaintTool* restored = std::exchange(m_pParkedTool, nullptr);
  delete std::exchange(m_pTool, restored);
  restored->OnSubToolDone(static_cast<int>(endingKey));
  return restored;
}

// --- Rubber-band lines and hit tests -------------------------------------------------------

void CPaintContext::MoveTo(int x, int y, CDC* dc)
{
  m_pLineDC = dc;
  m_ptLine = {x, y};
}

int CPaintContext::LineTo(int x, int y, CDC* dc)
{
  const int drawn = dc == m_pLineDC ? DrawClippedLine(m_ptLine.x, m_ptLine.y, x, y, dc) : 0;
  MoveTo(x, y, dc);
  return drawn;
}

BOOL CPaintContext::ClipSegment(const RECT& clip, int* x1, int* y1, int* x2, int* y2)
{
  enum
  {
    LEFT = 1,
    RIGHT = 2,
    BELOW = 4,
    ABOVE = 8
  };
  auto code = [&clip](std::int64_t x, std::int64_t y) {
    int c = 0;
    if (x < clip.left)
      c |= LEFT;
    else if (x > clip.right)
      c |= RIGHT;
    if (y > clip.bottom)
      c |= BELOW;
    else if (y < clip.top)
      c |= ABOVE;
    return c;
  };
  // 64-bit ends: the products of the intersections exceed 32 bits for far
  // points.
  std::int64_t ax = *x1, ay = *y1, bx = *x2, by = *y2;
  int ca = code(ax, ay), cb = code(bx, by);
  while (ca | cb)
  {
    if (ca & cb)
      return FALSE;
    // Move the end that lies outside (the first one when both do) onto the
    // edge it crosses: left, right, then above or below.
    const bool first = ca != 0;
    const int c = first ? ca : cb;
    std::int64_t x, y;
    if (c & LEFT)
    {
      x = clip.left;
      y = ay + (by - ay) * (x - ax) / (bx - ax);
    }
    else if (c & RIGHT)
    {
      x = clip.right;
      y = ay + (by - ay) * (x - ax) / (bx - ax);
    }
    else if (c & ABOVE)
    {
      y = clip.top;
      x = ax + (bx - ax) * (y - ay) / (by - ay);
    }
    else
    {
      y = clip.bottom;
      x = ax + (bx - ax) * (y - ay) / (by - ay);
    }
    if (first)
    {
      ax = x;
      ay = y;
      ca = code(ax, ay);
    }
    else
    {
      bx = x;
      by = y;
      cb = code(bx, by);
    }
  }
  *x1 = static_cast<int>(ax);
  *y1 = static_cast<int>(ay);
  *x2 = static_cast<int>(bx);
  *y2 = static_cast<int>(by);
  return TRUE;
}

int CPaintContext::DrawClippedLine(int x1, int y1, int x2, int y2, CDC* dc)
{
  RECT clip;
  if (!dc || !PaintHost().GetDCClientRect(dc, &clip))
    return 0;
  // Inclusive bounds: the client rectangle's last column and row, except in
  // a tiny window, where the clip reaches one past them.
  if (clip.right - clip.left > 4 && clip.bottom - clip.top > 4)
  {
    --clip.right;
    --clip.bottom;
  }
  if (!ClipSegment(clip, &x1, &y1, &x2, &y2))
    return 0;
  PaintHost().DrawDCLine(dc, x1, y1, x2, y2);
  return 1;
}

int CPaintContext::SegmentHitsSquare(int x, int y, int x1, int y1, int x2, int y2, int size)
{
  const RECT square = {x - size / 2, y - size / 2, x + size - size / 2, y + size - size / 2};
  return ClipSegment(square, &x1, &y1, &x2, &y2) ? 1 : 0;
}

int CPaintContext::FindNearestInnerPoint(const POINT* pts, int n, int x, int y)
{
  if (!pts || n <= 2)
    return -1;
  int best = -1;
  std::int64_t bestDistance = 0;
  for (int i = 1; i <= n - 2; ++i)
  {
    const std::int64_t dx = std::int64_t(pts[i].x) - x, dy = std::int64_t(pts[i].y) - y;
    const std::int64_t d = dx * dx + dy * dy;
    if (best < 0 || d < bestDistance)
    {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// --- Numbers and files ---------------------------------------------------------------------

int CPaintContext::NextRandom()
{
  const std::uint32_t s = static_cast<std::uint32_t>(m_nRandState) * 214013u + 2531011u;
  m_nRandState = static_cast<int>(s);
  return static_cast<int>((s >> 16) & 0x7FFF);
}

int CPaintContext::Random(unsigned n)
{
  const unsigned r = static_cast<unsigned>(NextRandom());
  return static_cast<int>(n == 0 ? r : r % n);
}

int CPaintContext::RandomOffset(int n)
{
  if (n == 0)
    return 0;
  return Random(static_cast<unsigned>(2 * static_cast<std::int64_t>(n))) - n;
}

int CPaintContext::RoundToDecimals(double* value, int digits)
{
  double factor = 1.0;
  for (int i = 0; i < digits; ++i)
    factor *= 10.0;
  const double scaled = *value * factor;
  const double r = std::trunc(*value >= 0 ? scaled + 0.5 : scaled - 0.5);
  *value = r / factor;
  if (!(r > INT_MIN)) // also NaN
    return r < 0 ? INT_MIN : 0;
  return r < INT_MAX ? static_cast<int>(r) : INT_MAX;
}

double CPaintContext::PixelsToUnits(double pixels, const CTiledImage* image, int* unit)
{
  const int code = AppState().m_nUnits & 0xF;
  if (unit)
    *unit = code;
  // Without a resolution there is no length to give: pixels stay pixels.
  const double dpi = image ? image->m_nDpi : 0;
  if (dpi <= 0)
    return pixels;
  switch (code)
  {
  case 1: return pixels * 25.4 / dpi;
  case 2: return pixels * 2.54 / dpi;
  case 3: return pixels / dpi;
  default: return pixels;
  }
}

BOOL LoadMonoImage(const char* name, std::unique_ptr<BYTE[]>& bits, int* width, int* height)
{
  if (!g_pfnReadTiffRaster || !name)
    return FALSE;
  // The film dialogs name the marks with a leading backslash, as paths
  // inside the program folder.
  std::string path = g_paintContext.m_strAppDir;
  if (name[0] == '\\')
  {
    path.push_back('/');
    ++name;
  }
  path.append(name);
  try
  {
    std::unique_ptr<BYTE[]> read;
    int w = 0, h = 0;
    if (g_pfnReadTiffRaster(path.c_str(), &read, &w, &h) != 1 || !read)
      return FALSE;
    bits = std::move(read);
    *width = w;
    *height = h;
    return TRUE;
  }
  catch (...)
  {
    // A mark that does not read is simply not there.
    return FALSE;
  }
}

BOOL CPaintContext::LoadLogoImage(const char* name)
{
  return LoadMonoImage(name, m_pLogoBits, &m_nLogoWidth, &m_nLogoHeight);
}
