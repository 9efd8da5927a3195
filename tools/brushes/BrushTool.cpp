/*
 * Supplies the steps the brushes have in common: finding a layer that may be painted, turning
 * client points into layer points, repainting a stretch of a stroke and keeping the property page
 * in step. Most of it passes through PaintHost and the global g_paintContext, with m_pView naming
 * the view concerned.
 */
#include "tools/brushes/BrushTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"

#include <algorithm>

CBrushTool::CBrushTool(BOOL width, BOOL opacity)
{
  g_paintContext.EnablePenBar(width, opacity);
}

BOOL CBrushTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
  if (hitTest == BRUSH_HTCLIENT && m_pView)
    PaintHost().SetResourceCursor(m_nCursor);
  else
    PaintHost().SetStandardCursor(IDC_ARROW);
  return TRUE;
}

CTiledImage* CBrushTool::ActiveLayer() const
{
  return g_paintContext.GetActiveImage(m_pView);
}

CTiledImage* CBrushTool::VisibleActiveLayer() const
{
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = host.GetViewDocument(m_pView);
  const int index = doc ? host.GetActiveLayerIndex(doc) : -1;
  CTiledImage* layer = ActiveLayer();
  // A missing view, document or layer is refused silently; the message is kept for a layer that
  // exists but is hidden.
  if (!layer || index < 0)
    return nullptr;
  if (!host.IsLayerVisible(m_pView, index))
  {
    host.ShowMessage(BRUSH_STRING_INVISIBLE);
    return nullptr;
  }
  return layer;
}

int CBrushTool::PaintValue(const CTiledImage& layer)
{
  const CAppState& app = AppState();
  return layer.m_nBits == 24 ? static_cast<int>(app.m_crForeColor) : app.m_nForeIndex;
}

POINT CBrushTool::ToLayer(int x, int y)
{
  // Being static, this relies on the mapping held by g_paintContext and not on m_pView.
  const POINT client = {x, y};
  POINT image = {x, y};
  g_paintContext.ClientToImage(&client, &image);
  return image;
}

void CBrushTool::RepaintSegment(CTiledImage* layer, POINT a, int x, int y, int grow)
{
  CPaintHost& host = PaintHost();
  POINT ca = {0, 0};
  host.ViewImageToClient(m_pView, layer, &a, &ca);
  // The margin is in client pixels: a grow of 3 at zoom 4 gives 13. A zoom below 1 counts as 1, so
  // the margin does not vanish.
  const int margin = grow * std::max(1, host.GetViewZoom(m_pView)) + 1;
  const int cx = static_cast<int>(ca.x), cy = static_cast<int>(ca.y);
  const RECT area = {std::min(cx, x) - margin, std::min(cy, y) - margin, std::max(cx, x) + margin,
                     std::max(cy, y) + margin};
  host.InvalidateView(m_pView, &area, FALSE);
  // The flag must be off before UpdateView, which does the painting, and is set to TRUE afterwards
  // whatever it was before.
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  host.UpdateView(m_pView);
  host.SetViewWaitCursorFlag(m_pView, TRUE);
}

void CBrushTool::AttachNamedPage(const char* name)
{
  AttachPage(MakeToolPage(name, *this));
}

void CBrushTool::RefreshPage()
{
  // The cast gives null both without a page and for a page that does not offer CBrushPageLink.
  if (auto* link = dynamic_cast<CBrushPageLink*>(GetPage()))
    link->RefreshControls();
}

void CancelToolDialog()
{
  constexpr UINT kClearAllTools = 745;
  PaintHost().PostToolCommand(kClearAllTools);
}
