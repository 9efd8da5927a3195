/*
 * Converts between the centimetres the layout keeps and the unit the user has chosen, and builds
 * the position/size bar's Enter, the block information texts and the unit choice on that. A typed
 * value arrives in the chosen unit, becomes centimetres and reaches the layout through its SetSel
 * calls; the texts go the other way. No state is held here: the selection and its present size are
 * read from the layout on the call.
 */
#include "jobs/PositionBarRules.h"

#include "jobs/JobViewGestures.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"

#include <cmath>

namespace {

int Unit(int nUnits)
{
  return nUnits & 0xF;
}

} // namespace

double JobCmToUnit(double cm, int nUnits)
{
  switch (Unit(nUnits))
  {
  case 1: return cm * 10;
  case 3: return cm / 2.54;
  default: return cm;
  }
}

double JobUnitToCm(double value, int nUnits)
{
  switch (Unit(nUnits))
  {
  case 1: return value * 0.1;
  case 3: return value * 2.54;
  default: return value;
  }
}

double JobRoundHundredths(double v)
{
  return std::trunc(v * 100 + 0.5) * 0.01;
}

int JobUnitNameId(int nUnits)
{
  switch (Unit(nUnits))
  {
  case 1: return 61465;
  case 3: return 61467;
  default: return 61466;
  }
}

bool JobApplyPositionBar(CJobLayout& layout, JobBarField focus, const JOBBARVALUES& v, int nUnits)
{
  // When both are set, the group is the one moved or resized.
  CPlacedImage* group = layout.m_pSelGroup;
  CPlacedImage* image = layout.m_pSelImage;
  if (!group && !image)
    return false;
  switch (focus)
  {
  case JobBarField::X0:
  case JobBarField::Y0:
  {
    const double x = JobUnitToCm(v.dX0, nUnits), y = JobUnitToCm(v.dY0, nUnits);
    if (group)
      layout.SetSelGroupPosition(x, y);
    else
      layout.SetSelImagePosition(x, y);
    return true;
  }
  case JobBarField::Width:
  case JobBarField::Height:
  {
    double w0 = 0, h0 = 0;
    if (group)
    {
      JOBBOUNDS b;
      layout.GetBlockBounds(group, &b, FALSE);
      w0 = b.right - b.left;
      h0 = b.bottom - b.top;
    }
    else
    {
      w0 = image->m_dBaseWidth;
      h0 = image->m_dBaseHeight;
    }
    // Both sides serve as divisors below; the negated tests refuse NaN as well as zero and
    // negative sizes.
    if (!(w0 > 0) || !(h0 > 0))
      return false;
    double w = JobUnitToCm(v.dWidth, nUnits), h = JobUnitToCm(v.dHeight, nUnits);
    if (focus == JobBarField::Width)
      h = w * h0 / w0;
    else
      w = h * w0 / h0;
    if (!(w > 0) || !(h > 0))
      return false;
    if (group)
    {
      const double allowed = JobGroupAllowedWidth(layout, w);
      if (allowed < w)
      {
        // The height has to follow before w is overwritten: w 100, h 50 and allowed 80 give h 40,
        // then w 80.
        h = allowed * h / w;
        w = allowed;
      }
      layout.SetSelGroupSize(w, h);
    }
    else
      layout.SetSelImageSize(w, h);
    return true;
  }
  case JobBarField::None: break;
  }
  return false;
}

JOBBLOCKINFO JobBlockInfo(const CPlacedImage& p, int nUnits)
{
  double f = 1;
  switch (Unit(nUnits))
  {
  case 1: f = 10; break;
  case 3: f = 0.39370078740157477; break;
  default: break;
  }
  const std::string unit = LoadString(JobUnitNameId(nUnits));
  JOBBLOCKINFO info;
  info.strInfo = p.m_pszFileName ? *p.m_pszFileName : std::string();
  info.strPosition = CLocaleFormat("x0:%.2f   y0:%.2f ", p.m_dX * f, p.m_dY * f) + unit;
  info.strSize = CLocaleFormat("%.2f x %.2f ", p.m_dWidth * f, p.m_dHeight * f) + unit;
  return info;
}

int JobMetricRadio(int nUnits)
{
  const int unit = Unit(nUnits);
  return unit <= 0 ? 1 : unit - 1;
}

int JobMetricUnits(int nUnits, int radio)
{
  // The inverse of JobMetricRadio for units 1 to 3: m_nUnits 0x23 with radio 0 becomes 0x21.
  return (nUnits & ~0xF) | ((radio + 1) & 0xF);
}
