/*
 * Turns a mouse drag into a selection. The base class runs the sequence: a move erases and redraws
 * the band, and the release builds a mask of the box, has the subclass paint its shape there and
 * combines it with the selection. The band is tracked in client coordinates by m_ptDown and
 * m_ptLast, which must match what is on screen, because drawing the same box again is what erases
 * it. Dragging an existing selection leaves this path early in both the move and the release.
 */
#include "tools/selection/BoxSelectTools.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"

#include <cstdio>
#include <new>
#include <string>
#include <utility>

namespace {

constexpr UINT kVkShift = 16, kVkControl = 17, kVkEscape = 27, kVkSpace = 32;

} // namespace

// The low four bits of units choose the format, and any value but 1, 2 or 3 gives pixels. At 300
// dpi, x0 = 300 reads 25.4 mm, 2.54 cm or 1.000 inch. Width and height keep their sign, so they
// are negative when the second corner lies left of or above the first.
std::string BoxStatusText(int x0, int y0, int x1, int y1, int dpi, int units)
{
  char text[200];
  const double w = x1 - x0, h = y1 - y0;
  // A layer without a positive resolution counts as 300 dpi, which also keeps the divisions below
  // from dividing by zero.
  const double d = dpi > 0 ? dpi : 300;
  switch (units & 0xF)
  {
  case 1:
  {
    const double k = 25.4 / d;
    std::snprintf(text, sizeof text, "TL(%.1f, %.1f), BR(%.1f, %.1f), w=%.1f, h=%.1f mm", x0 * k, y0 * k, x1 * k,
                  y1 * k, w * k, h * k);
    break;
  }
  case 2:
  {
    const double k = 2.54 / d;
    std::snprintf(text, sizeof text, "TL(%.2f, %.2f), BR(%.2f, %.2f), w=%.2f, h=%.2f cm", x0 * k, y0 * k, x1 * k,
                  y1 * k, w * k, h * k);
    break;
  }
  case 3:
    std::snprintf(text, sizeof text, "TL(%.3f, %.3f), BR(%.3f, %.3f), w=%.3f, h=%.3f inch", x0 / d, y0 / d, x1 / d,
                  y1 / d, w / d, h / d);
    break;
  default:
    std::snprintf(text, sizeof text, "TL(%0d,%0d), BR(%0d,%0d), w=%.1f, h=%.1f pixels", x0, y0, x1, y1, w, h);
    break;
  }
  return text;
}

// --- CBoxSelectTool ---------------------------------------------------------------------

void CBoxSelectTool::XorBox(POINT a, POINT b)
{
  CDC* dc = BeginFeedback();
  if (!dc)
    return;
  DrawBox(dc, NormalisedBox(a, b));
  EndFeedback(dc);
}

void CBoxSelectTool::OnLButtonDown(UINT, int x, int y)
{
  if (!g_paintContext.GetDocument(m_pView))
    return;
  // The zero-size box a press would draw twice shows nothing; it is left out.
  BeginMoveDrag(x, y);
}

void CBoxSelectTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!g_paintContext.GetDocument(m_pView) || !g_paintContext.GetActiveImage(m_pView) ||
      !host.HasViewCapture(m_pView))
    return;
  if (m_bMoveSelection)
  {
    MoveDragTo(x, y);
    return;
  }
  // The old band must be erased with the old m_ptLast before that point is replaced.
  XorBox(m_ptDown, m_ptLast);
  XorBox(m_ptDown, POINT{x, y});
  m_ptLast = POINT{x, y};
  ShowBoxStatus(x, y);
}

void CBoxSelectTool::OnLButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  // Released before the returns below, so that none of them leaves the view holding the mouse.
  host.ReleaseViewCapture(m_pView);
  if (m_bMoveSelection)
    return;
  // Erased before the layer test, or a missing layer would leave the band on screen.
  XorBox(m_ptDown, m_ptLast);
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!layer)
    return;
  const RECT rect = LayerBoxOfClientBox(NormalisedBox(m_ptDown, POINT{x, y}));
  // Tested before the mask is made, so a refused box costs no mask memory.
  if (RefuseOversizedBox(rect, layer))
    return;
  try
  {
    auto shape = MakeShapeMask(rect);
    if (shape)
    {
      const BOOL region = g_paintContext.SetRegionValid(FALSE);
      PaintShape(shape.get(), flags);
      g_paintContext.SetRegionValid(region);
    }
    // A null mask is handed on as well; only the painting is skipped for it.
    CombineWithSelection(std::move(shape), rect, flags & (REGION_MK_SHIFT | REGION_MK_CONTROL));
  }
  catch (const std::bad_alloc&)
  {
    host.ShowMemoryError();
  }
  host.InvalidateView(m_pView, nullptr, TRUE);
}

// --- CMarqueeTool ------------------------------------------------------------------------

void CMarqueeTool::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  if (key == kVkShift || key == kVkControl)
    RefreshCursorOnModifierKey(key, repeat, flags);
  else if (key == kVkEscape || key == kVkSpace)
    g_paintContext.PopTool(key); // may delete this tool: nothing may follow
}

void CMarqueeTool::DrawBox(CDC* dc, const RECT& box)
{
  g_paintContext.MoveTo(box.left, box.top, dc);
  g_paintContext.LineTo(box.right, box.top, dc);
  g_paintContext.LineTo(box.right, box.bottom, dc);
  g_paintContext.LineTo(box.left, box.bottom, dc);
  // Closes the outline. A line leaves out its end point and the next one draws it, so no corner is
  // inverted twice.
  g_paintContext.LineTo(box.left, box.top, dc);
}

void CMarqueeTool::PaintShape(CTiledImage* mask, UINT)
{
  g_paintContext.FillRect(mask, 0, 0, 0, mask->m_nWidth, mask->m_nHeight);
}

void CMarqueeTool::ShowBoxStatus(int x, int y)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!layer)
    return;
  // The corners stay in drag order, not normalised, so the status text shows the press point
  // first.
  const POINT down = m_ptDown, now = {x, y};
  POINT a, b;
  g_paintContext.ClientToImage(&down, &a);
  g_paintContext.ClientToImage(&now, &b);
  const std::string text = BoxStatusText(static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x),
                                         static_cast<int>(b.y), layer->m_nDpi, AppState().m_nUnits);
  g_paintContext.SetStatusText(text.c_str());
}

// --- CEllipseSelectTool --------------------------------------------------------------------

CEllipseSelectTool::CEllipseSelectTool()
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
}

void CEllipseSelectTool::DrawBox(CDC* dc, const RECT& box)
{
  // Two arcs, corner to corner and back: the whole ellipse.
  CPaintHost& host = PaintHost();
  const int l = static_cast<int>(box.left), t = static_cast<int>(box.top);
  const int r = static_cast<int>(box.right), b = static_cast<int>(box.bottom);
  host.DrawDCArc(dc, l, t, r, b, l, t, r, b);
  host.DrawDCArc(dc, l, t, r, b, r, b, l, t);
}

void CEllipseSelectTool::PaintShape(CTiledImage* mask, UINT flags)
{
  // A subtracted ellipse is one pixel narrower and shorter than the added
  // one of the same drag.
  const SELECTIONSTATE* state = ActiveSelection();
  // Only Ctrl without Shift counts, and only when a selection mask already exists. A 20 by 10 mask
  // is then filled over 19 by 9.
  const bool subtract = (flags & (REGION_MK_SHIFT | REGION_MK_CONTROL)) == REGION_MK_CONTROL && state &&
                        state->m_pSelectionMask;
  const int w = mask->m_nWidth - (subtract ? 1 : 0), h = mask->m_nHeight - (subtract ? 1 : 0);
  g_paintContext.FillEllipse(mask, 0, 0, 0, w, h);
}
