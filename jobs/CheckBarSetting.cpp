/*
 * Converts the check bar values between the layout's millimetres and the dialog's unit, checks
 * them, and writes accepted ones into the layout. MmPerShown is the one conversion factor for
 * showing, checking and converting back, so the three can't drift apart. JobApplyCheckBarSetting
 * expects millimetres, so shown values must first pass through JobCheckBarToMm.
 */
#include "jobs/CheckBarSetting.h"

#include "jobs/CheckBar.h"
#include "jobs/JobLayout.h"
#include "jobs/JobLimits.h"
#include "jobs/JobSettings.h"
#include "platform/core/Profile.h"

#include <cmath>

int JobCheckBarUnit(int nUnits)
{
  // Only the low four bits choose the unit: 18 & 15 is 2, centimetres.
  const int unit = nUnits & 15;
  return unit == 2 || unit == 3 ? unit : 1;
}

namespace {

double MmPerShown(int nUnits)
{
  switch (JobCheckBarUnit(nUnits))
  {
  case 2:
    return 10.0;
  case 3:
    return 25.4;
  default:
    return 1.0;
  }
}

} // namespace

CHECKBARSETTING JobCheckBarDialogOpen(const CJobLayout& layout, int nUnits)
{
  CHECKBARSETTING s;
  s.nColor = layout.m_nTestBarColor;
  s.dWidth = layout.m_dTestBarWidth / MmPerShown(nUnits);
  s.dDistance = layout.m_dTestBarDis / MmPerShown(nUnits);
  s.nPos = layout.m_nTestBarPos;
  return s;
}

double JobCheckBarToMm(double shown, int nUnits)
{
  return shown * MmPerShown(nUnits);
}

CheckBarField JobCheckBarRefusal(const CHECKBARSETTING& shown, int nUnits)
{
  if (shown.nColor < 0 || shown.nColor > JOB_MAX_TEST_BAR_COLOR)
    return CHECKBAR_COLOR;
  // The limit is tested after conversion, so it is the same length in each unit; isfinite also
  // refuses a product that overflowed.
  const auto inRange = [&](double v) {
    const double mm = JobCheckBarToMm(v, nUnits);
    return std::isfinite(mm) && mm >= 0 && mm <= JOB_MAX_TEST_BAR_MM;
  };
  if (!inRange(shown.dWidth))
    return CHECKBAR_WIDTH;
  if (!inRange(shown.dDistance))
    return CHECKBAR_DISTANCE;
  return CHECKBAR_OK;
}

void JobApplyCheckBarSetting(CJobLayout& layout, const CHECKBARSETTING& mm, double leftCm, double rightCm)
{
  layout.m_bModified = TRUE;
  layout.m_dTestBarDis = layout.m_dPrintTestBarDis = mm.dDistance;
  layout.m_nTestBarColor = layout.m_nPrintTestBarColor = mm.nColor;
  layout.m_nTestBarPos = layout.m_nPrintTestBarPos = mm.nPos;
  layout.m_dTestBarWidth = layout.m_dPrintTestBarWidth = mm.dWidth;
  // The margins restart from the given defaults, so room widened for an earlier bar is given back.
  // With defaults of 1, a bar needing 4 cm on the left gives margins of 4 and 1; position 0 leaves
  // both at 1.
  layout.m_dLeftMargin = leftCm;
  layout.m_dRightMargin = rightCm;
  JobWidenMarginsForTestBar(mm.dWidth, mm.dDistance, mm.nPos, &layout.m_dLeftMargin, &layout.m_dRightMargin);
}

void JobProfileMediaMargins(double* leftCm, double* rightCm)
{
  // One factor serves both margins, and each is clamped to 0..JOB_MAX_MARGIN before it reaches the
  // caller.
  const double f = MetricFlagFactor(static_cast<int>(GetProfileInt("PrintSetting", "MetricFlag", 2)));
  *leftCm = JobClampLength(ProfileLength(GetProfileString("PrintSetting", "MediaLeftMargin", "1"), f, 1.0), 0,
                           JOB_MAX_MARGIN);
  *rightCm = JobClampLength(ProfileLength(GetProfileString("PrintSetting", "MediaRightMargin", "1"), f, 1.0), 0,
                            JOB_MAX_MARGIN);
}
