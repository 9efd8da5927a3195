/*
 * Searches for stripe designs near the wanted angle, oblique width and size, and lists the
 * different ones found. Design converts the wishes to pixels, widens the tolerances until the
 * layout succeeds, then tries boxes of other tolerances around the same ideals for alternatives.
 * The layout object carries state between these steps: its ranges and result from the successful
 * attempt set the step sizes of the exploration. AddResult uses the caller's record as its work
 * area, so the first entry has to be selected again at the end.
 */
#include "patterns/InteractiveDesign.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kRadToDeg = 57.29577951308232;
constexpr int kAttempts = 5;
constexpr int kRings = 5;

// A quantity's rings during the exploration: its range of the successful
// attempt gives the step; ring k spans ideal +- (k + 1) x step.
struct RINGS
{
  bool bModifiable = false;
  double dStep = 0.0;
  int nFound = 0; // the ring the first design lies in
  // A fixed quantity gets one ring with step 0, so the loops pass it once with no tolerance.
  int Count() const { return bModifiable ? kRings : 1; }
};

// Ideal 45, step 2 and result 49.5 give ring 2, as 4.5 exceeds 2 x 2 but not 3 x 2. Anything
// beyond four steps falls in the last ring.
int FoundRing(double result, double ideal, double step)
{
  for (int c = 1; c <= 4; ++c)
    if (std::fabs(result - ideal) <= c * step)
      return c - 1;
  return 4;
}

} // namespace

void CInteractiveDesign::SetRanges(CStripeLayout& layout, double angleTol, double obliqueTol, int widthTol,
                                   int heightTol) const
{
  layout.m_dObliqueIdeal = m_dObliqueIdeal;
  layout.m_dObliqueMin = std::max(1.0, m_dObliqueIdeal - obliqueTol);
  layout.m_dObliqueMax = std::max(1.0, m_dObliqueIdeal + obliqueTol);
  layout.m_dAngleIdeal = m_dAngleIdeal;
  layout.m_dAngleMin = std::max(0.0, m_dAngleIdeal - angleTol);
  layout.m_dAngleMax = std::min(90.0, m_dAngleIdeal + angleTol);
  // The tolerances double on each attempt: the ends are worked out wide.
  const auto bounded = [](long long v) { return static_cast<int>(std::clamp<long long>(v, 2, INT_MAX)); };
  layout.m_nWidthIdeal = m_nWidthIdeal;
  layout.m_nWidthMin = bounded(static_cast<long long>(m_nWidthIdeal) - widthTol);
  layout.m_nWidthMax = bounded(static_cast<long long>(m_nWidthIdeal) + widthTol);
  layout.m_nHeightIdeal = m_nHeightIdeal;
  layout.m_nHeightMin = bounded(static_cast<long long>(m_nHeightIdeal) - heightTol);
  layout.m_nHeightMax = bounded(static_cast<long long>(m_nHeightIdeal) + heightTol);
}

CInteractiveDesign::Outcome CInteractiveDesign::Design(CStripeLayout& layout)
{
  const double f = StripeUnitFactor(m_nUnit, m_nResolution);
  layout.SetRepeat(m_nDropMode, m_nDropNum, m_nDropDen, m_nRepeatFit, m_bConstant);

  m_dObliqueIdeal = f * m_dObliqueWidth;
  // The negated test also catches NaN. The width of -1 marks the record as holding no design,
  // which FormatDesignData shows as empty texts.
  if (!(m_dObliqueIdeal >= 1.0))
  {
    if (m_pRecord)
      m_pRecord->dObliqueWidth = -1.0;
    return NoStripes;
  }
  // The search works within 0 to 90 degrees; AddResult puts the sign back.
  m_dAngleIdeal = std::fabs(m_dAngle);
  m_nWidthIdeal = std::max(2, RoundHalfAway(f * m_dWidth));
  m_nHeightIdeal = std::max(2, RoundHalfAway(f * m_dHeight));

  // A search stopped by Esc (the exception goes on) leaves the list, the
  // entry chosen and the record as they were.
  const std::vector<StripeDesignRecord> keptResults = m_aResults;
  const int keptSelected = m_nSelected;
  const StripeDesignRecord keptRecord = m_pRecord ? *m_pRecord : StripeDesignRecord{};
  try
  {
    // A failed search returns before the list is cleared, so the earlier results stay.
    if (!SearchWithTolerance(layout))
    {
      Message(IDS_DESIGN_FAILED);
      return Failed;
    }
    // Clearing comes first because AddResult drops designs already listed, and an old entry could
    // swallow the new one.
    m_aResults.clear();
    AddResult(layout);
    ExploreAlternatives(layout);
  }
  catch (...)
  {
    m_aResults = keptResults;
    m_nSelected = keptSelected;
    if (m_pRecord)
      *m_pRecord = keptRecord;
    throw;
  }
  // The combo shows entry 0 selected: the record must be that design, not
  // the one the exploration met last.
  SelectFirstResult();
  return Found;
}

BOOL CInteractiveDesign::SearchWithTolerance(CStripeLayout& layout)
{
  // The angle is tried at 1.875, 3.75, 7.5, 15 and finally 90 degrees, the last covering the whole
  // range. The others just double: an ideal width of 1000 gets 25, 50, 100, 200 and 400 pixels.
  double angleTol = m_bModifyAngle ? 1.875 : 0.0;
  double obliqueTol = m_bModifyOblique ? 0.125 * m_dObliqueIdeal : 0.0;
  int widthTol = m_bModifyWidth ? static_cast<int>(std::ceil(0.025 * m_nWidthIdeal)) : 0;
  int heightTol = m_bModifyHeight ? static_cast<int>(std::ceil(0.025 * m_nHeightIdeal)) : 0;
  const bool anyModifiable = m_bModifyAngle || m_bModifyOblique || m_bModifyWidth || m_bModifyHeight;
  // With nothing modifiable the ranges would be the same each time, so one attempt is enough.
  const int attempts = anyModifiable ? kAttempts : 1;
  for (int n = 0; n < attempts; ++n)
  {
    SetRanges(layout, angleTol, obliqueTol, widthTol, heightTol);
    const int result = layout.Compute();
    if (result == 0)
      return TRUE;
    if (result == -2)
    {
      Message(IDS_DESIGN_NO_MEMORY);
      return FALSE;
    }
    if (m_bModifyAngle)
      angleTol = n + 1 == kAttempts - 1 ? 90.0 : angleTol * 2;
    if (m_bModifyOblique)
      obliqueTol *= 2;
    if (m_bModifyWidth)
      widthTol *= 2;
    if (m_bModifyHeight)
      heightTol *= 2;
  }
  return FALSE;
}

void CInteractiveDesign::ExploreAlternatives(CStripeLayout& layout)
{
  if (!(m_bModifyAngle || m_bModifyOblique || m_bModifyWidth || m_bModifyHeight))
    return;
  // Clamping can make a range lopsided, so the longer side counts.
  auto span = [](double min, double ideal, double max) { return std::max(ideal - min, max - ideal); };
  // Index 0 angle, 1 oblique width, 2 width, 3 height.
  RINGS q[4];
  q[0].bModifiable = m_bModifyAngle;
  q[1].bModifiable = m_bModifyOblique;
  q[2].bModifiable = m_bModifyWidth;
  q[3].bModifiable = m_bModifyHeight;
  if (q[0].bModifiable)
  {
    // The step is a quarter of the span, so five rings reach 1.25 times as far. When that passes
    // both 0 and 90, it is cut to the farther end: ideal 30 with span 60 gives 75, cut to 60, so
    // the step is 12.
    double s = 1.25 * span(layout.m_dAngleMin, m_dAngleIdeal, layout.m_dAngleMax);
    if (m_dAngleIdeal - s < 0 && m_dAngleIdeal + s > 90)
      s = std::max(90 - m_dAngleIdeal, m_dAngleIdeal);
    q[0].dStep = 0.2 * s;
  }
  if (q[1].bModifiable)
    q[1].dStep = 0.25 * span(layout.m_dObliqueMin, m_dObliqueIdeal, layout.m_dObliqueMax);
  // Rounded up because pixel tolerances are handed on as whole numbers.
  if (q[2].bModifiable)
    q[2].dStep = std::ceil(0.25 * span(layout.m_nWidthMin, m_nWidthIdeal, layout.m_nWidthMax));
  if (q[3].bModifiable)
    q[3].dStep = std::ceil(0.25 * span(layout.m_nHeightMin, m_nHeightIdeal, layout.m_nHeightMax));

  // Taken now, since the SetRanges and Compute calls below overwrite the layout. Its angle is in
  // radians, the ideal in degrees.
  const double results[4] = {layout.m_dAngle * kRadToDeg, layout.m_dObliqueWidth, layout.m_dWidth, layout.m_dHeight};
  const double ideals[4] = {m_dAngleIdeal, m_dObliqueIdeal, static_cast<double>(m_nWidthIdeal),
                            static_cast<double>(m_nHeightIdeal)};
  for (int k = 0; k < 4; ++k)
    q[k].nFound = q[k].bModifiable ? FoundRing(results[k], ideals[k], q[k].dStep) : 0;

  // marks[a][o][w][h]: the combination is still to be tried.
  bool marks[kRings][kRings][kRings][kRings] = {};
  for (int a = 0; a < q[0].Count(); ++a)
    for (int o = 0; o < q[1].Count(); ++o)
      for (int w = 0; w < q[2].Count(); ++w)
        for (int h = 0; h < q[3].Count(); ++h)
        {
          const int rings[4] = {a, o, w, h};
          // Drops boxes smaller than the found ring in every modifiable quantity, and those larger
          // in every one. With found rings 1 and 2, the pairs (0,1) and (2,3) are dropped, while
          // (0,3) and (1,2) stay.
          bool above = false, below = false;
          for (int k = 0; k < 4; ++k)
          {
            if (!q[k].bModifiable)
              continue;
            above = above || rings[k] >= q[k].nFound;
            below = below || rings[k] <= q[k].nFound;
          }
          marks[a][o][w][h] = above && below;
        }

  // Rising order tries a box before the wider ones around it, which is what lets a success strike
  // those out.
  for (int a = 0; a < q[0].Count(); ++a)
    for (int o = 0; o < q[1].Count(); ++o)
      for (int w = 0; w < q[2].Count(); ++w)
        for (int h = 0; h < q[3].Count(); ++h)
        {
          if (!marks[a][o][w][h])
            continue;
          SetRanges(layout, (a + 1) * q[0].dStep, (o + 1) * q[1].dStep, static_cast<int>((w + 1) * q[2].dStep),
                    static_cast<int>((h + 1) * q[3].dStep));
          const int result = layout.Compute();
          // Running out of memory ends the exploration but keeps the designs listed so far.
          if (result == -2)
          {
            Message(IDS_DESIGN_NO_MEMORY);
            return;
          }
          if (result != 0)
            continue;
          AddResult(layout);
          // A wider box around a box that already gave a design is skipped.
          for (int a2 = a; a2 < q[0].Count(); ++a2)
            for (int o2 = o; o2 < q[1].Count(); ++o2)
              for (int w2 = w; w2 < q[2].Count(); ++w2)
                for (int h2 = h; h2 < q[3].Count(); ++h2)
                  marks[a2][o2][w2][h2] = false;
        }
}

void CInteractiveDesign::AddResult(const CStripeLayout& layout)
{
  StripeDesignRecord scratch;
  // The record is written before the duplicate test, so even a rejected design changes it.
  StripeDesignRecord& r = m_pRecord ? *m_pRecord : scratch;
  r.nHeight = RoundHalfAway(layout.m_dHeight);
  r.nWidth = RoundHalfAway(layout.m_dWidth);
  r.dAngle = m_dAngle < 0 ? -layout.m_dAngle : layout.m_dAngle;
  r.dObliqueWidth = layout.m_dObliqueWidth;
  // The angle limit is a tenth of a degree in radians; size must match to the pixel.
  for (const StripeDesignRecord& listed : m_aResults)
    if (listed.nHeight == r.nHeight && listed.nWidth == r.nWidth &&
        std::fabs(listed.dObliqueWidth - r.dObliqueWidth) < 0.01 &&
        std::fabs(listed.dAngle - r.dAngle) < 0.0017453292519943296)
      return;
  r.nDropMode = m_nDropMode;
  r.nDropDen = static_cast<int>(m_nDropDen);
  r.nDropNum = static_cast<int>(m_nDropNum);
  r.nRepeatFit = m_nRepeatFit;
  r.nConstant = m_bConstant;
  m_aResults.push_back(r);
}

void CInteractiveDesign::SelectFirstResult()
{
  m_nSelected = m_aResults.empty() ? -1 : 0;
  SelectResult(m_nSelected);
}

void CInteractiveDesign::SelectResult(int index)
{
  // An index outside the list, such as the -1 of an empty one, leaves the record alone.
  if (index < 0 || index >= static_cast<int>(m_aResults.size()))
    return;
  m_nSelected = index;
  if (m_pRecord)
    *m_pRecord = m_aResults[static_cast<size_t>(index)];
}
