/*
 * Turns ranges in the page's unit into pixel limits for a CStripeLayout, lets it compute, and
 * writes the result to a record. Design does not check its input itself; IsValid holds those
 * conditions.
 */
#include "patterns/AutomaticDesign.h"

#include <algorithm>

bool CAutomaticDesign::IsValid() const
{
  // A NaN fails these comparisons, so it is refused as well.
  auto ordered = [](const QUANTITYRANGE& q) { return q.dMin <= q.dIdeal && q.dIdeal <= q.dMax; };
  // The resolution is tested before StripeUnitFactor uses it; the last test keeps the larger
  // maximum side within STRIPE_MAX_SIDE.
  return m_angle.dMin >= -90 && m_angle.dMax <= 90 && ordered(m_angle) && ordered(m_oblique) && ordered(m_width) &&
         ordered(m_height) && m_oblique.dMin >= 0 && m_height.dMin > 0 && m_width.dMin > 0 && m_nResolution != 0 &&
         StripeUnitFactor(m_nUnit, m_nResolution) * std::max(m_width.dMax, m_height.dMax) <= STRIPE_MAX_SIDE;
}

CAutomaticDesign::Outcome CAutomaticDesign::Design(CStripeLayout& layout, StripeDesignRecord* record) const
{
  const double f = StripeUnitFactor(m_nUnit, m_nResolution);
  layout.SetRepeat(m_nDropMode, m_nDropNum, m_nDropDen, m_nRepeatFit, m_bConstant);

  layout.m_dObliqueMin = std::max(1.0, f * m_oblique.dMin);
  layout.m_dObliqueMax = std::max(1.0, f * m_oblique.dMax);
  layout.m_dObliqueIdeal = f * m_oblique.dIdeal;
  // Written as a negation so that NaN also ends here.
  if (!(layout.m_dObliqueIdeal >= 1.0))
  {
    record->dObliqueWidth = -1.0;
    return NoStripes;
  }

  // A negative ideal asks for stripes leaning the other way: the layout
  // works on the mirrored range.
  const double ideal = m_angle.dIdeal;
  if (ideal > 0)
  {
    layout.m_dAngleMin = std::max(0.0, m_angle.dMin);
    layout.m_dAngleMax = m_angle.dMax;
    layout.m_dAngleIdeal = ideal;
  }
  else if (ideal == 0)
    layout.m_dAngleMin = layout.m_dAngleMax = layout.m_dAngleIdeal = 0.0;
  else
  {
    layout.m_dAngleIdeal = -ideal;
    // Negating swaps the ends: -60 to 10 with ideal -30 becomes 0 to 60 with ideal 30, and -60 to
    // -10 becomes 10 to 60.
    layout.m_dAngleMin = m_angle.dMax > 0 ? 0.0 : -m_angle.dMax;
    layout.m_dAngleMax = -m_angle.dMin;
  }

  // Sides are whole pixels, at least 2: 1.2 pixels rounds to 1 and is raised to 2.
  auto pixels = [f](double v) { return std::max(2, RoundHalfAway(f * v)); };
  layout.m_nWidthMin = pixels(m_width.dMin);
  layout.m_nWidthMax = pixels(m_width.dMax);
  layout.m_nWidthIdeal = pixels(m_width.dIdeal);
  layout.m_nHeightMin = pixels(m_height.dMin);
  layout.m_nHeightMax = pixels(m_height.dMax);
  layout.m_nHeightIdeal = pixels(m_height.dIdeal);

  // The limits must be set by now. The record is written after success, so a failure here leaves
  // it unchanged.
  const int result = layout.Compute();
  if (result == -2)
    return OutOfMemory;
  if (result != 0)
    return Failed;
  record->nHeight = RoundHalfAway(layout.m_dHeight);
  record->nWidth = RoundHalfAway(layout.m_dWidth);
  record->nDropMode = m_nDropMode;
  record->nDropDen = static_cast<int>(m_nDropDen);
  record->nDropNum = static_cast<int>(m_nDropNum);
  // Undoes the mirroring, so a negative ideal gets a negative angle back.
  record->dAngle = ideal < 0 ? -layout.m_dAngle : layout.m_dAngle;
  record->dObliqueWidth = layout.m_dObliqueWidth;
  record->nRepeatFit = m_nRepeatFit;
  record->nConstant = m_bConstant;
  return Found;
}
