/*
 * Draws straight segments, freehand polylines and dots with the current pen. A press starts a
 * chain or fixes its loose segment, moves shift the loose end or add points while the left button
 * is held, and the release has Commit paint what m_aPoints holds as one undo step. m_ptStart and
 * m_ptEnd keep the loose segment in image coordinates. It is shown with an XOR pen, so a second
 * identical draw removes it: ends, width and view may change only between a removing and a
 * redrawing call.
 */
#include "tools/shapes/ZLineTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "platform/core/Profile.h"
#include "tools/shapes/SeedFillTool.h"
#include "tools/shapes/StatusText.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
const char* const kSection = "PenZLine";
constexpr int kXorPen = 7;   // R2_XORPEN
constexpr int kCopyPen = 13; // R2_COPYPEN
constexpr int kLineCursor = 205;
constexpr int HTCLIENT_AREA = 1;
constexpr UINT kShift = 0x0004, kLeftButton = 0x0001;
} // namespace

void DrawDotPolyline(CTiledImage& layer, int colour, const POINT* points, int count, int width)
{
  std::vector<POINT> pixels;
  for (int i = 0; i + 1 < count; ++i)
  {
    const POINT ends[2] = {points[i], points[i + 1]};
    // An 8-connected line needs max(|dx|, |dy|) + 1 pixels, which |dx| + |dy| + 4 covers: from (0,
    // 0) to (10, 3) there is room for 17 and 11 are needed.
    const std::size_t room =
        static_cast<std::size_t>(std::abs(ends[1].x - ends[0].x)) + std::abs(ends[1].y - ends[0].y) + 4;
    pixels.resize(room);
    CPathRaster raster;
    if (raster.RasterizePolyline(ends, 2, pixels.data(), static_cast<int>(room)) != TR_SUCCESS)
      continue;
    for (int k = 0; k < raster.m_nOut; ++k)
      g_paintContext.DrawDotAt(&layer, colour, pixels[k].x, pixels[k].y, width);
  }
}

BOOL SnapToAxisOrDiagonal(POINT start, POINT* p)
{
  const int dx = std::abs(p->x - start.x), dy = std::abs(p->y - start.y);
  // Also keeps the division below from being 0 / 0.
  if (dx == 0 && dy == 0)
    return FALSE;
  // Offsets (10, 5) give 0.5 and become (7, 7), as 15 / 2 is cut to 7; offsets (10, 4) give 0.4
  // and become (10, 0).
  const double r = static_cast<double>(std::min(dx, dy)) / std::max(dx, dy);
  if (r >= 0.42)
  {
    const int d = (dx + dy) / 2;
    // At this ratio neither offset is zero, so the comparison with the start only has to tell the
    // two directions apart.
    p->x = p->x > start.x ? start.x + d : start.x - d;
    p->y = p->y > start.y ? start.y + d : start.y - d;
  }
  else if (dx > dy)
    p->y = start.y;
  else
    p->x = start.x;
  return TRUE;
}

CZLineTool::CZLineTool()
{
  m_bStraight = GetProfileInt(kSection, "m_bStraight", 1) != 0;
  AttachPage(MakeToolPage(ZLINE_PAGE, *this));
  m_nScreenPenWidth = std::max(1, AppState().m_nPenWidth);
  g_paintContext.EnablePenBar(TRUE, FALSE);
  g_paintContext.EnablePenTipShape(TRUE);
}

CZLineTool::~CZLineTool()
{
  WriteProfileInt(kSection, "m_bStraight", m_bStraight ? 1 : 0);
}

void CZLineTool::RefreshPage()
{
  if (auto* link = dynamic_cast<CShapePageLink*>(GetPage()))
    link->RefreshControls();
}

// Needs m_pImage, which OnLButtonDown sets before its first call; OnMouseMove gets here only with
// a chain active, hence after such a press.
POINT CZLineTool::ToImage(int x, int y)
{
  const POINT client{x, y};
  POINT p{0, 0};
  PaintHost().ViewClientToImage(m_pView, m_pImage, &client, &p);
  return p;
}

void CZLineTool::DrawFeedback(COstrelView* view, int rop, COLORREF colour, int width, POINT a, POINT b)
{
  CPaintHost& host = PaintHost();
  // XorRubber passes this value to ask for the host's rubber band colour.
  if (colour == 0xFFFFFF)
    colour = host.GetRubberBandColor();
  // A segment without length draws nothing, so toggling the band of a chain that has just begun
  // has no effect.
  if ((a.x == b.x && a.y == b.y) || !m_pImage || !view)
    return;
  CDC* dc = host.GetViewDC(view, rop, colour);
  if (!dc)
    return;
  host.SelectDCPen(dc, DC_PEN_SOLID, width, colour);
  POINT ca{0, 0}, cb{0, 0};
  host.ViewImageToClient(view, m_pImage, &a, &ca);
  host.ViewImageToClient(view, m_pImage, &b, &cb);
  // The centre of an enlarged pixel.
  const int zoom = host.GetViewZoom(view);
  // At zoom 8 the line moves by 4 client pixels; at zoom 1 or a reduced view it is not moved.
  const int half = zoom > 1 ? zoom / 2 : 0;
  g_paintContext.MoveTo(ca.x + half, ca.y + half, dc);
  g_paintContext.LineTo(cb.x + half, cb.y + half, dc);
  host.ReleaseViewDC(view, dc);
}

void CZLineTool::XorRubber(COstrelView* view)
{
  DrawFeedback(view, kXorPen, 0xFFFFFF, m_nScreenPenWidth, m_ptStart, m_ptEnd);
}

// A positive zoom multiplies and a negative one divides: width 3 gives 12 at zoom 4 and 1 at zoom
// -2. Width 1 at zoom -2 would give 0 and is raised to 1. A band on screen has to be removed
// before this call, as its old width is lost.
void CZLineTool::UpdateScreenPenWidth()
{
  m_nCachedWidth = AppState().m_nPenWidth;
  m_nCachedZoom = PaintHost().GetViewZoom(m_pView);
  const int z = m_nCachedZoom;
  m_nScreenPenWidth = std::max(1, z > 0 ? m_nCachedWidth * z : m_nCachedWidth / -z);
}

void CZLineTool::OnLButtonDown(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.CheckActiveLayerVisible(m_pView))
    return;
  m_pImage = g_paintContext.GetActiveImage(nullptr);
  if (!m_pImage)
    return;
  const POINT p = ToImage(x, y);
  m_crSegment = AppState().m_crForeColor;
  // The band is still on screen at the old width, so it is removed with that width before the new
  // one is computed and drawn.
  if (m_bChainActive && (m_nCachedWidth != AppState().m_nPenWidth || m_nCachedZoom != host.GetViewZoom(m_pView)))
  {
    XorRubber(m_pChainView ? m_pChainView : m_pView);
    UpdateScreenPenWidth();
    XorRubber(m_pChainView ? m_pChainView : m_pView);
  }
  if (!m_pChainView)
    m_pChainView = m_pView;
  if (m_bChainActive)
  {
    if (m_pChainView != m_pView)
    {
      // A press in another view drops the chain and adds nothing.
      XorRubber(m_pChainView);
      m_pChainView = m_pView;
      m_bChainActive = FALSE;
      m_nPoints = 0;
    }
    else if (m_bStraight)
    {
      DrawFeedback(m_pView, kCopyPen, m_crSegment, m_nScreenPenWidth, m_ptStart, m_ptEnd);
      m_aPoints[0] = m_ptStart;
      m_aPoints[1] = m_ptEnd;
      m_nPoints = 2;
      m_ptStart = m_ptEnd;
    }
    else
    {
      // Without straight mode both ends have followed the pointer, so this is the first point of a
      // new polyline or a dot.
      m_aPoints[0] = m_ptStart;
      m_nPoints = 1;
      m_ptStart = m_ptEnd;
    }
  }
  else
  {
    m_ptStart = m_ptEnd = p;
    m_aPoints[0] = p;
    m_nPoints = 1;
    m_bChainActive = TRUE;
  }
  host.SetViewCapture(m_pView);
}

void CZLineTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!m_bChainActive)
    return;
  RECT client{};
  if (!host.GetViewClientRect(m_pView, &client) || x < client.left || x >= client.right || y < client.top ||
      y >= client.bottom)
    return;
  POINT p = ToImage(x, y);
  // With Shift and the pointer on the start there is no direction to snap to, and the move is
  // ignored.
  if ((flags & kShift) && !SnapToAxisOrDiagonal(m_ptStart, &p))
    return;
  if (flags & kLeftButton)
  {
    // The band comes off before the solid piece is drawn, since the XOR would otherwise mix with
    // it.
    XorRubber(m_pView);
    DrawFeedback(m_pView, kCopyPen, m_crSegment, m_nScreenPenWidth, m_ptStart, p);
    // Past the last slot every further point replaces the last entry, with a
    // beep, so the stroke ends straight from the one before to the pointer.
    if (m_nPoints >= kMaxPoints)
      m_aPoints[kMaxPoints - 1] = p;
    else
      m_aPoints[m_nPoints++] = p;
    if (m_nPoints == kMaxPoints)
      host.Beep(1000, 450);
    // The ends now coincide, so the next XorRubber call draws nothing until the button is up and
    // the pointer moves on.
    m_ptStart = m_ptEnd = p;
    m_bChainActive = TRUE;
  }
  else if (p.x != m_ptEnd.x || p.y != m_ptEnd.y)
  {
    // Only straight mode shows a band; otherwise both ends move along so that the next press
    // starts at the pointer.
    if (m_bStraight)
    {
      XorRubber(m_pView);
      m_ptEnd = p;
      XorRubber(m_pView);
    }
    else
      m_ptStart = m_ptEnd = p;
  }
  const double dx = m_bStraight ? m_ptEnd.x - m_ptStart.x : 0;
  const double dy = m_bStraight ? m_ptEnd.y - m_ptStart.y : 0;
  host.SetStatusText(LineStatusText(StatusUnitOf(m_pImage), dx, dy).c_str());
}

void CZLineTool::OnLButtonUp(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  host.ReleaseViewCapture(m_pView);
  // A release in a view other than the chain's drops the chain and its points unpainted.
  if (m_pView != m_pChainView)
  {
    m_bChainActive = FALSE;
    m_pChainView = m_pView;
    m_nPoints = 0;
    return;
  }
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer || !m_pImage)
    return;
  // A single point becomes a dot only when the release falls on the same image pixel as the press;
  // otherwise nothing is committed.
  if (m_nPoints == 1)
  {
    const int z = host.GetViewZoom(m_pView);
    const RECT square{x - z, y - z, x + z + 1, y + z + 1};
    host.InvalidateView(m_pView, &square, FALSE);
    const POINT p = ToImage(x, y);
    if (p.x != m_aPoints[0].x || p.y != m_aPoints[0].y)
      return;
  }
  if (m_nPoints >= 1)
    Commit(*layer);
}

void CZLineTool::Commit(CTiledImage& layer)
{
  CPaintHost& host = PaintHost();
  const CAppState& app = AppState();
  // 24-bit layers are painted with the colour value, others with the palette index.
  const int colour = layer.m_nBits == 24 ? static_cast<int>(app.m_crForeColor) : app.m_nForeIndex;
  const int width = app.m_nPenWidth;
  const CHostWaitCursor wait;
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  // The area must be saved before any dot is drawn, or undo would bring back painted pixels.
  undo.SavePolygonArea(m_aPoints, m_nPoints, width + 1, nullptr);
  undo.EndStep();
  if (m_nPoints == 1)
    g_paintContext.DrawDotAt(&layer, colour, m_aPoints[0].x, m_aPoints[0].y, width);
  else
  {
    DrawDotPolyline(layer, colour, m_aPoints, m_nPoints, width);
    host.InvalidateView(m_pView, nullptr, FALSE);
  }
  // Only the points are spent. m_bChainActive and m_ptStart stay, so the next press continues the
  // chain.
  m_nPoints = 0;
}

void CZLineTool::OnRButtonDown(UINT, int, int)
{
  if (!m_pChainView)
    m_pChainView = m_pView;
  if (m_bChainActive)
  {
    // Removed from the view that shows it, hence before m_pChainView changes.
    XorRubber(m_pChainView);
    m_pChainView = m_pView;
  }
  m_bChainActive = FALSE;
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CZLineTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key == 27 || key == 'X')
    OnRButtonDown(0, 0, 0);
}

void CZLineTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (!m_bChainActive || !view || mode == 2)
    return;
  // The width must fit the new zoom before the band is drawn at that zoom.
  if (mode == 1 && PaintHost().GetViewZoom(view) != m_nCachedZoom)
    UpdateScreenPenWidth();
  XorRubber(view);
}

void CZLineTool::OnViewDestroyed(COstrelView* view)
{
  // The band is not removed here, as its view is going away; clearing the pointer keeps later
  // calls from drawing into it.
  if (view == m_pChainView)
  {
    m_pChainView = nullptr;
    m_bChainActive = FALSE;
  }
}

void CZLineTool::OnNotify(int code, int, int)
{
  if (code == TOOL_NOTIFY_FORE_COLOR || code == TOOL_NOTIFY_OPACITY)
    RefreshPage();
  else if (code == TOOL_NOTIFY_PEN_WIDTH)
  {
    RefreshPage();
    // The old band is toggled off with the old width and back on with the new one; without a chain
    // only the width is updated.
    if (m_bChainActive)
      XorRubber(m_pChainView);
    UpdateScreenPenWidth();
    if (m_bChainActive)
      XorRubber(m_pChainView);
  }
}

BOOL CZLineTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (hitTest == HTCLIENT_AREA && m_pView && layer)
  {
    const POINT cursor = host.GetViewCursorPos(m_pView);
    POINT p{0, 0};
    host.ViewClientToImage(m_pView, layer, &cursor, &p);
    // The line cursor shows only over the image itself; the client area around it gets the arrow.
    if (p.x >= 0 && p.x < layer->m_nWidth && p.y >= 0 && p.y < layer->m_nHeight)
    {
      host.SetResourceCursor(kLineCursor);
      return TRUE;
    }
  }
  host.SetStandardCursor(IDC_ARROW);
  return TRUE;
}
