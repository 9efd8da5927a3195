/*
 * Shows the levels settings on the view's drawing buffer and writes to the layer only on OK.
 * Preview and commit each build a fresh CLevelsMap, so both follow the settings of the moment.
 */
#include "adjust/LevelsTool.h"

#include "adjust/AdjustCommit.h"
#include "adjust/AdjustPreview.h"
#include "imaging/PaintContext.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringIds.h"

CLevelsTool::CLevelsTool()
{
  // The dialog's histograms read the image.
  m_pImage = g_paintContext.GetActiveImage(nullptr);
  m_pDialog = MakeToolPage("CLevelsDlg", *this);
}

CLevelsTool::~CLevelsTool()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
  m_pDialog.reset();
}

void CLevelsTool::RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left,
                                int top, int right, int bottom)
{
  // Other views, and layers other than the one active at construction, get no preview.
  if (!image || image != m_pImage || view != m_pView || !m_settings.bPreview)
    return;
  RenderAdjustPreview(view, image, info, bits, RECT{left, top, right, bottom}, CLevelsMap(m_settings, image));
}

BOOL CLevelsTool::OnOK()
{
  // The commit asks for the active layer again instead of using m_pImage.
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image)
    return TRUE;
  return CommitAdjustmentInView(m_pView, image, CLevelsMap(m_settings, image), ADJUSTBLOCK{256, 256});
}

void CLevelsTool::RefreshView()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}
