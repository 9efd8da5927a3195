/*
 * Collects polygon points in layer pixels from presses and drags, then turns them into a shape
 * mask that is combined with the selection. The mouse handlers append to m_points and draw just
 * the new edge; between presses a rubber segment runs from the last point to m_ptLast, and
 * OnViewDraw restores the whole line after a repaint. A double click, Enter or Space leads to
 * Commit, which boxes the points, lets BuildShape fill a mask and hands it to
 * CombineWithSelection. With m_bMoveSelection set, a press drags the selection instead of adding a
 * point.
 */
#include "tools/selection/LassoTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace {

constexpr UINT kVkReturn = 13, kVkShift = 16, kVkControl = 17, kVkEscape = 27, kVkSpace = 32, kVkX = 88;

} // namespace

BOOL FillPolygonEvenOdd(CTiledImage* mask, POINT origin, const std::vector<POINT>& pts)
{
  const std::size_t n = pts.size();
  // Fewer than three points enclose nothing: the mask stays as it came and the call still
  // succeeds, so Commit goes on to combine it.
  if (n < 3 || !mask)
    return TRUE;
  // The current selection must not clip the fill, so its region is switched off here and put back
  // on both ways out.
  const BOOL region = g_paintContext.SetRegionValid(FALSE);
  try
  {
    std::vector<double> cross;
    cross.reserve(n);
    for (int row = 0; row < mask->m_nHeight; ++row)
    {
      // The scan line through the centres of the row's pixels; vertices lie
      // on whole numbers, so it never meets one.
      const double yc = origin.y + row + 0.5;
      cross.clear();
      for (std::size_t i = 0; i < n; ++i)
      {
        const POINT a = pts[i], b = pts[(i + 1) % n];
        // Only an edge with its ends on different sides of the scan line counts. This drops
        // horizontal edges, so the division below never has a zero divisor, and a closed polygon
        // gives an even number of crossings.
        if ((a.y < yc) == (b.y < yc))
          continue;
        cross.push_back(a.x + (yc - a.y) * static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y));
      }
      std::sort(cross.begin(), cross.end());
      for (std::size_t i = 0; i + 1 < cross.size(); i += 2)
      {
        // Pixels whose centre x + 0.5 lies in [c0, c1).
        const int x0 = static_cast<int>(std::ceil(cross[i] - 0.5)) - static_cast<int>(origin.x);
        // With origin.x 0, crossings at 2.0 and 5.0 give x0 = 2 and x1 = 5, so pixels 2 to 4 are
        // filled. Two spans that share a crossing meet without gap or overlap.
        const int x1 = static_cast<int>(std::ceil(cross[i + 1] - 0.5)) - static_cast<int>(origin.x);
        if (x1 > x0)
          g_paintContext.FillRect(mask, 0, x0, row, x1, row + 1);
      }
    }
  }
  catch (const std::bad_alloc&)
  {
    g_paintContext.SetRegionValid(region);
    return FALSE;
  }
  g_paintContext.SetRegionValid(region);
  return TRUE;
}

CLassoTool::CLassoTool()
{
  // The pushes in this class stop at LASSO_MAX_POINTS, so a long drag never reallocates the
  // vector.
  m_points.reserve(LASSO_MAX_POINTS + 1);
}

void CLassoTool::Append(POINT layerPoint)
{
  if (static_cast<int>(m_points.size()) < LASSO_MAX_POINTS)
    m_points.push_back(layerPoint);
}

void CLassoTool::XorSegment(POINT a, POINT b)
{
  CDC* dc = BeginFeedback();
  if (!dc)
    return;
  g_paintContext.MoveTo(static_cast<int>(a.x), static_cast<int>(a.y), dc);
  g_paintContext.LineTo(static_cast<int>(b.x), static_cast<int>(b.y), dc);
  EndFeedback(dc);
}

void CLassoTool::XorPolyline(std::size_t first, std::size_t n)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  CDC* dc = BeginFeedback();
  if (!dc || !layer)
  {
    // Feedback that was begun has to be ended even when there is no layer to map the points
    // through.
    EndFeedback(dc);
    return;
  }
  for (std::size_t i = 0; i < n; ++i)
  {
    // An index past the last point stands for m_ptScratch; OnViewDraw uses this by asking for one
    // point more than the polygon has.
    const POINT p = first + i < m_points.size() ? m_points[first + i] : m_ptScratch;
    POINT c;
    host.ViewImageToClient(m_pView, layer, &p, &c);
    if (i == 0)
      g_paintContext.MoveTo(static_cast<int>(c.x), static_cast<int>(c.y), dc);
    else
      g_paintContext.LineTo(static_cast<int>(c.x), static_cast<int>(c.y), dc);
  }
  EndFeedback(dc);
}

void CLassoTool::OnLButtonDown(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!g_paintContext.GetDocument(m_pView))
    return;
  const SELECTIONSTATE* state = ActiveSelection();
  // Without a selection the remembered rectangle is empty.
  m_rcSelectionAtDown = state ? state->m_rcSelection : RECT{0, 0, 0, 0};
  m_bDragging = FALSE;
  if (m_bMoveSelection)
  {
    BeginMoveDrag(x, y);
    return;
  }
  if (!g_paintContext.GetActiveImage(m_pView))
    return;
  const POINT client = {x, y};
  POINT p;
  g_paintContext.ClientToImage(&client, &p);
  if (static_cast<int>(m_points.size()) >= LASSO_MAX_POINTS)
    return;
  m_points.push_back(p);
  if (m_points.size() >= 2)
    m_ptLast = client;
  host.SetViewCapture(m_pView);
  m_bDragging = TRUE;
}

void CLassoTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  const POINT client = {x, y};
  if (!host.HasViewCapture(m_pView))
  {
    if (m_points.empty())
      return;
    // The rubber segment from the last vertex follows the pointer.
    CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
    if (!layer)
      return;
    POINT last;
    host.ViewImageToClient(m_pView, layer, &m_points.back(), &last);
    // XOR drawing erases by repetition: the first call removes the old segment, the second draws
    // the new one. m_ptLast must therefore match the end of the segment now on screen.
    XorSegment(last, m_ptLast);
    m_ptLast = client;
    XorSegment(last, m_ptLast);
    return;
  }
  if (m_bDragging)
  {
    POINT p;
    g_paintContext.ClientToImage(&client, &p);
    if (static_cast<int>(m_points.size()) < LASSO_MAX_POINTS)
    {
      m_points.push_back(p);
      // Only the edge from the previous point to the new one is drawn; drawing older edges again
      // would erase them.
      XorPolyline(m_points.size() - 2, 2);
    }
  }
  else if (m_bMoveSelection)
    MoveDragTo(x, y);
  else
    m_ptLast = client;
}

void CLassoTool::OnLButtonUp(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  const POINT client = {x, y};
  // The next hover move first redraws the segment to m_ptLast. Setting it to the release point,
  // where the last vertex is stored, gives that segment no length, so nothing stray appears.
  m_ptLast = client;
  if (host.HasViewCapture(m_pView))
    host.ReleaseViewCapture(m_pView);
  // The button-up after a double click finds m_bDragging FALSE and so adds no vertex to the
  // polygon just committed.
  if (!g_paintContext.GetDocument(m_pView) || !g_paintContext.GetActiveImage(m_pView) || !m_bDragging)
    return;
  m_bDragging = FALSE;
  POINT p;
  g_paintContext.ClientToImage(&client, &p);
  if (static_cast<int>(m_points.size()) < LASSO_MAX_POINTS)
  {
    // A click without a move stores its vertex twice.
    m_points.push_back(p);
    XorPolyline(m_points.size() - 2, 2);
  }
}

void CLassoTool::OnLButtonDblClk(UINT flags, int, int)
{
  // The first click of the double click has already stored its vertex through OnLButtonDown and
  // OnLButtonUp, so the position is not needed here.
  Commit(flags);
}

void CLassoTool::OnRButtonDown(UINT, int x, int y)
{
  if (m_points.empty())
  {
    ShowSelectionPopup(x, y);
    return;
  }
  // One press takes back one stored point, so a vertex set by a plain click, which is stored
  // twice, takes two presses.
  m_points.pop_back();
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CLassoTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  CPaintHost& host = PaintHost();
  m_pView = view;
  if (mode == 2)
  {
    host.InvalidateView(view, nullptr, TRUE);
    return;
  }
  if (mode != 1 || m_points.empty() || !g_paintContext.GetActiveImage(view))
    return;
  // The open polygon and its rubber segment to the pointer come back after
  // every repaint.
  m_ptLast = host.GetViewCursorPos(view);
  // Both forms of the cursor position are kept: m_ptScratch ends the polyline drawn now, and
  // m_ptLast lets the next OnMouseMove erase its last segment.
  g_paintContext.ClientToImage(&m_ptLast, &m_ptScratch);
  XorPolyline(0, m_points.size() + 1);
}

void CLassoTool::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  CPaintHost& host = PaintHost();
  switch (key)
  {
  case kVkReturn:
  case kVkSpace:
    if (!m_points.empty())
    {
      // A key message carries no mouse modifier flags, so Shift and Ctrl are read from the key
      // state, where a negative value means held down.
      UINT mods = 0;
      if (host.GetKeyState(kVkShift) < 0)
        mods |= REGION_MK_SHIFT;
      if (host.GetKeyState(kVkControl) < 0)
        mods |= REGION_MK_CONTROL;
      Commit(mods);
    }
    host.InvalidateView(m_pView, nullptr, TRUE);
    g_paintContext.PopTool(key); // may delete this tool: nothing may follow
    return;
  case kVkEscape:
  case kVkX:
    // The points go before PopTool, since the tool may not exist after that call.
    m_points.clear();
    host.InvalidateView(m_pView, nullptr, TRUE);
    g_paintContext.PopTool(key);
    return;
  case kVkShift:
  case kVkControl:
    RefreshCursorOnModifierKey(key, repeat, flags);
    return;
  default:
    return;
  }
}

BOOL CLassoTool::BuildShape(CTiledImage* mask, POINT origin)
{
  return FillPolygonEvenOdd(mask, origin, m_points);
}

BOOL CLassoTool::Commit(UINT flags)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (m_points.empty() || !layer)
    return FALSE;
  // Filling and combining a large polygon takes a while.
  CHostWaitCursor wait;
  RECT box = {m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y};
  for (const POINT& p : m_points)
    box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
  // The box becomes half-open so that the outermost points lie inside it: x from 3 to 7 gives
  // right = 8 and a width of 5.
  ++box.right;
  ++box.bottom;
  // A refusal returns before anything has changed, so the polygon stays open.
  if (!m_bMoveSelection && RefuseOversizedBox(box, layer))
    return FALSE;
  try
  {
    auto shape = MakeShapeMask(box);
    if (!BuildShape(shape.get(), POINT{box.left, box.top}))
    {
      // A shape that could not be built must not replace the selection with
      // nothing: say so and leave both the selection and the polygon.
      host.ShowMessage(IDS_REGION_TOO_LARGE);
      host.InvalidateView(m_pView, nullptr, TRUE);
      return FALSE;
    }
    CombineWithSelection(std::move(shape), box, flags & (REGION_MK_SHIFT | REGION_MK_CONTROL));
  }
  catch (const CMemoryException&)
  {
    host.ShowMemoryError();
    return FALSE;
  }
  catch (const std::bad_alloc&)
  {
    host.ShowMemoryError();
    return FALSE;
  }
  // Reached only after the combination succeeded; the failure paths above keep the points so that
  // the user can go on or try again.
  m_points.clear();
  host.InvalidateView(m_pView, nullptr, TRUE);
  return TRUE;
}
