/*
 * Stamps a row of dots along a curve and keeps its settings in the profile between uses. The
 * constructor loads the settings and the destructor writes them back under the same keys. Restamp
 * goes through Paint, which reads the page, checks the row and then stamps, so each stamping works
 * on checked values.
 */
#include "tools/shapes/DottedLineTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"

#include <algorithm>

namespace
{
const char* const kSection = "PointLine";

void InRange(int& value, int low, int high, int otherwise)
{
  // Both limits are allowed values. A value outside them is replaced, not clamped: a size of 301
  // becomes 100, not 300.
  if (value < low || value > high)
    value = otherwise;
}
} // namespace

void ValidateDotRow(DOTROW& row)
{
  InRange(row.nSize1, 1, 300, 100);
  InRange(row.nSize2, 1, 300, 100);
  InRange(row.nSizeJitter, 0, 100, 0);
  InRange(row.nStep1, 1, 300, 100);
  InRange(row.nStep2, 1, 300, 100);
  InRange(row.nStepJitter, 0, 100, 0);
}

CPointLineTool::CPointLineTool()
{
  m_nMode = std::clamp(static_cast<int>(GetProfileInt(kSection, "Mode", 0)), 0, 3);
  m_row.nSize1 = GetProfileInt(kSection, "m_nSize1", 12);
  m_row.nSize2 = GetProfileInt(kSection, "m_nSize2", 3);
  m_row.nSizeJitter = GetProfileInt(kSection, "m_nSize_d", 0);
  m_row.nStep1 = GetProfileInt(kSection, "m_nStep1", 8);
  m_row.nStep2 = GetProfileInt(kSection, "m_nStep2", 4);
  m_row.nStepJitter = GetProfileInt(kSection, "m_nStep_d", 0);
  m_bBasicLine = GetProfileInt(kSection, "BasicLine", 0) != 0;
  // The page is attached last, so the tool it receives already holds the loaded settings.
  AttachPage(MakeToolPage(POINTLINE_PAGE, *this));
}

CPointLineTool::~CPointLineTool()
{
  WriteProfileInt(kSection, "Mode", m_nMode);
  WriteProfileInt(kSection, "m_nSize1", m_row.nSize1);
  WriteProfileInt(kSection, "m_nSize2", m_row.nSize2);
  WriteProfileInt(kSection, "m_nSize_d", m_row.nSizeJitter);
  WriteProfileInt(kSection, "m_nStep1", m_row.nStep1);
  WriteProfileInt(kSection, "m_nStep2", m_row.nStep2);
  WriteProfileInt(kSection, "m_nStep_d", m_row.nStepJitter);
  WriteProfileInt(kSection, "BasicLine", m_bBasicLine ? 1 : 0);
}

void CPointLineTool::Paint()
{
  if (auto* link = dynamic_cast<CCurvePageLink*>(GetPage()))
    link->ReadControls();
  // The check follows ReadControls because the controls and the profile may both hold values out
  // of range.
  ValidateDotRow(m_row);
  CTiledImage* layer = Layer();
  if (!layer || m_nPoints <= 1)
    return;
  StampDotsAlongCurve(*layer, m_aPoints.data(), m_nPoints, m_row, m_bBasicLine, std::max(1, AppState().m_nPenWidth),
                      &m_live);
}

void CPointLineTool::Restamp()
{
  Paint();
  Repaint(FALSE);
}
