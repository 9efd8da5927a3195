/*
 * Holds the curve being edited, previews it on one layer and view, and shows the tone under the
 * mouse as a marker on the curve. Changed control points take effect through RebuildTable, which
 * replaces m_pTable; the preview, OK and sampling all work from that table and do nothing while it
 * is null. Marker drawing is a toggle, so ShowLevel and HideLevel must alternate, with m_nLevel
 * remembering what is currently drawn.
 */
#include "adjust/CurvesTool.h"

#include "adjust/AdjustCommit.h"
#include "adjust/AdjustPreview.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringIds.h"

#include <algorithm>

CCurvesTool::CCurvesTool()
{
  m_pImage = g_paintContext.GetActiveImage(nullptr);
  m_pDialog = MakeToolPage("CCurvesDlg", *this);
  RebuildTable();
}

CCurvesTool::~CCurvesTool()
{
  // With the table gone RenderPreview returns at once, so the repaint requested next shows the
  // layer without the curve.
  m_pTable.reset();
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
  m_pDialog.reset();
}

void CCurvesTool::RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left,
                                int top, int right, int bottom)
{
  if (!image || image != m_pImage || view != m_pView || !m_pTable || !m_bPreview)
    return;
  RenderAdjustPreview(view, image, info, bits, RECT{left, top, right, bottom},
                      CurveTableMap(m_pTable.get(), m_nChannel));
}

void CCurvesTool::RebuildTable()
{
  if (!g_paintContext.GetActiveImage(nullptr))
    return;
  // Built aside, so a failed trace or allocation keeps the table in use.
  auto table = std::make_unique<int[]>(257);
  if (!BuildCurveTable(m_aPoints, m_nPoints, table.get()))
    return;
  m_pTable = std::move(table);
  if (m_bPreview)
    RefreshView();
}

void CCurvesTool::Reset()
{
  // Since y = 100 means output 0, these points form the rising diagonal: they scale to (0, 0),
  // (127, 128) and (255, 255), practically an unchanged image.
  m_aPoints[0] = {0, 100};
  m_aPoints[1] = {50, 50};
  m_aPoints[2] = {100, 0};
  m_nPoints = 3;
  RebuildTable();
}

BOOL CCurvesTool::OnOK()
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  // TRUE is also the answer when there is nothing to commit; otherwise the result is that of the
  // commit.
  if (!image || !m_pTable)
    return TRUE;
  return CommitAdjustmentInView(m_pView, image, CurveTableMap(m_pTable.get(), m_nChannel), TileBandBlock(*image));
}

void CCurvesTool::RefreshView()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CCurvesTool::ShowLevel(int x, int y)
{
  if (!m_pImage || !m_pTable)
    return;
  // Beside the layer the tone of the nearest pixel of its edge shows, so a
  // drag that starts there has its marker at once.
  POINT client{x, y}, pixel;
  int level = -1;
  if (g_paintContext.ClientToImage(&client, &pixel) >= 0)
    level = SampleLevel(*m_pImage, pixel.x, pixel.y);
  if (level < 0 && g_paintContext.ClientToImageClamped(&client, &pixel) >= 0)
    level = SampleLevel(*m_pImage, pixel.x, pixel.y);
  if (level < 0)
    return;
  m_nLevel = std::clamp(level, 0, 255);
  if (m_pMarkerSink)
    m_pMarkerSink->ToggleLevelMarker(m_nLevel);
}

void CCurvesTool::HideLevel()
{
  // Toggling the same level a second time removes the marker, so this must run before m_nLevel
  // changes. Resetting it to -1 makes a repeated HideLevel harmless.
  if (m_nLevel >= 0 && m_pMarkerSink)
    m_pMarkerSink->ToggleLevelMarker(m_nLevel);
  m_nLevel = -1;
}

void CCurvesTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* active = g_paintContext.GetActiveImage(nullptr);
  if (!active)
    return;
  // The preview follows as well, because RenderPreview compares the layer being drawn with
  // m_pImage.
  m_pImage = active;
  HideLevel();
  m_bSampling = TRUE;
  ShowLevel(x, y);
}

void CCurvesTool::OnMouseMove(UINT flags, int x, int y)
{
  if (!(flags & 0x0001) || !m_bSampling)
    return;
  // The old marker has to go first: ShowLevel overwrites m_nLevel, and the previous level could
  // then no longer be toggled off.
  HideLevel();
  ShowLevel(x, y);
}

void CCurvesTool::OnLButtonUp(UINT, int, int)
{
  HideLevel();
  m_bSampling = FALSE;
}
