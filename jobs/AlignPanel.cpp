/*
 * Works out the Align panel's state and runs its two interval buttons on the selected blocks of a
 * job layout. Both buttons go the same way: no selection is Idle, a bad gap is refused, the layout
 * gets the gap in centimetres, and the profile then keeps it in millimetres for JobAlignStoredGap
 * to read back.
 */
#include "jobs/AlignPanel.h"

#include "jobs/JobLayout.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"

#include <cmath>

JOBALIGNPANELSTATE JobAlignPanelState(const CJobLayout* layout)
{
  JOBALIGNPANELSTATE s;
  if (!layout || layout->m_aSelBlocks.empty())
    return s;
  s.bActive = s.bVerticalGap = true;
  double sum = 0;
  for (CPlacedImage* b : layout->m_aSelBlocks)
  {
    // A grouped block counts with the width of the bounds the layout reports for it, not with its
    // own width.
    if (b->m_nGroup > 0)
    {
      JOBBOUNDS g;
      layout->GetBlockBounds(b, &g, TRUE);
      sum += g.right - g.left;
    }
    else
      sum += b->m_dWidth;
  }
  // With a media width of 100, margins of 1 and three blocks of 30, 8 is left; over two gaps that
  // is 4, so the edit is on.
  const double free = layout->m_dMediaWidth - layout->m_dRightMargin - sum - layout->m_dLeftMargin;
  const auto gaps = static_cast<double>(layout->m_aSelBlocks.size() - 1);
  // One block: the quotient is +-infinity (or no number for exactly no room),
  // so the edit is on exactly when some room is left.
  s.bHorizontalGap = gaps > 0 ? free / gaps >= 0 : free > 0;
  return s;
}

double JobAlignStoredGap(bool vertical)
{
  const std::string text = GetProfileString("ImagesAlign", vertical ? "VerDis" : "HorDis", "1.0");
  char* end = nullptr;
  const double v = CLocaleStrtod(text.c_str(), &end);
  return end != text.c_str() && std::isfinite(v) ? v : 1.0;
}

void JobAlignStoreGap(bool vertical, double gapMm)
{
  WriteProfileString("ImagesAlign", vertical ? "VerDis" : "HorDis", CLocaleFormat("%lf", gapMm).c_str());
}

JobIntervalResult JobAlignHorizontalInterval(CJobLayout* layout, double* gapMm)
{
  if (!layout || layout->m_aSelBlocks.empty())
    return JobIntervalResult::Idle;
  // Written as a negation so that a NaN is refused too.
  if (!(*gapMm >= 0))
    return JobIntervalResult::Negative;
  // 1.5 mm goes in as 0.15 cm. An answer of 0.1234 cm becomes int(123.9) = 123, which is 1.23 mm.
  const double used = layout->DistributeHorizontally(*gapMm * 0.1);
  // A negative answer says the blocks do not fit: the typed gap stays.
  if (used >= 0)
    *gapMm = static_cast<int>(used * 1000 + 0.5) * 0.01;
  JobAlignStoreGap(false, *gapMm);
  return JobIntervalResult::Done;
}

JobIntervalResult JobAlignVerticalInterval(CJobLayout* layout, double gapMm)
{
  if (!layout || layout->m_aSelBlocks.empty())
    return JobIntervalResult::Idle;
  if (!(gapMm >= 0))
    return JobIntervalResult::Negative;
  layout->DistributeVertically(gapMm * 0.1);
  JobAlignStoreGap(true, gapMm);
  return JobIntervalResult::Done;
}
