#include "jobs/MarginDialogRules.h"

#include "jobs/JobLimits.h"
#include "jobs/PlacedImage.h"

#include <cmath>

int JobUnitTextId(int nUnits)
{
  switch (nUnits & 15)
  {
  case 1:
    return IDS_UNIT_MM;
  case 3:
    return IDS_UNIT_INCH;
  default:
    return IDS_UNIT_CM;
  }
}

double JobCmToShown(double cm, int nUnits)
{
  switch (nUnits & 15)
  {
  case 1:
    return cm * 10;
  case 3:
    return cm / 2.54;
  default:
    return cm;
  }
}

double JobShownToCm(double shown, int nUnits)
{
  switch (nUnits & 15)
  {
  case 1:
    return shown * 0.1;
  case 3:
    return shown * 2.54;
  default:
    return shown;
  }
}

JOBMARGINS JobMarginDialogOpen(const CPlacedImage* p, int nUnits)
{
  JOBMARGINS m;
  if (!p)
    return m;
  const double cm[4] = {p->m_dMarginLeft, p->m_dMarginRight, p->m_dMarginTop, p->m_dMarginBottom};
  for (int i = 0; i < 4; ++i)
    m.aValue[i] = JobCmToShown(cm[i], nUnits);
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
    const double v = JobShownToCm(shown.aValue[i], nUnits);
    if (!(v >= 0 && v <= JOB_MAX_MARGIN))
      return i;
    cm->aValue[i] = v;
  }
  return -1;
}
