/*
 * Mirrors the active layer when Space is pressed, along the axis m_bVertical holds at that moment,
 * and repaints the view; the same flag picks the cursor.
 */
#include "adjust/FlipTool.h"

#include "adjust/SpaceTools.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"

void FlipLayer(CTiledImage* layer, BOOL vertical)
{
  if (!layer)
    return;
  g_paintContext.MirrorImage(layer, vertical);
  layer->m_bModified = TRUE;
}

BOOL CFlipTool::OnSetCursor(CWnd*, UINT, UINT)
{
  g_paintContext.SetStatusText(LoadString(IDS_PRESS_SPACE).c_str());
  PaintHost().SetResourceCursor(m_bVertical ? 257 : 256);
  return TRUE;
}

void CFlipTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key != VK_SPACE_BAR)
    return;
  // Looked up at each press, so the flip goes to the layer active now.
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  FlipLayer(layer, m_bVertical);
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}
