/*
 * Converts an image's margins to the dialog's unit and checks the entered values back in cm.
 */
#include "jobs/MarginDialogRules.h"

#include "jobs/JobLimits.h"
#include "jobs/PlacedImage.h"

#include <cmath>

JOBMARGINS JobMarginDialogOpen(const CPlacedImage* p, int nUnits)
{
  JOBMARGINS m;
  if (!p)
    return m;
  const double cm[4] = {p->m_dMarginLeft, p->m_dMarginRight, p->m_dMarginTop, p->m_dMarginBottom};
  for (int i = 0; i < 4; ++i)
    m.aValue[i] = JobCmToUnit(cm[i], nUnits);
  return m;
}

double JobMarginDialogMax()
{
  return JOB_MAX_MARGIN;
}

int JobMarginDialogOk(const JOBMARGINS& shown, int nUnits, JOBMARGINS* cm)
{
  for (int i = 0; i < 4; ++i)
  {
    const double v = JobUnitToCm(shown.aValue[i], nUnits);
    // Written as a negated range so that NaN is refused too; values before the refused one are
    // already stored in *cm.
    if (!(v >= 0 && v <= JOB_MAX_MARGIN))
      return i;
    cm->aValue[i] = v;
  }
  return -1;
}
