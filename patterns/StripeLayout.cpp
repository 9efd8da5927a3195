/*
 * Searches for a tile size, stripe angle and oblique width that join without a seam. Prepare
 * normalises the inputs and picks a case; the two axis-parallel tries then set a first score,
 * ComputeCountRanges bounds the stripe counts, and one of three searches walks candidate lengths
 * in order of growing deviation. The stages share the best design so far in the result fields: its
 * score prunes later work, so the order of the stages matters. Counts and lengths are whole
 * numbers; the angle and the oblique width follow from them or are fitted by bisection. The two
 * unit functions serve the dialogs and stand apart from the search.
 */
#include "patterns/StripeLayout.h"

#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>
#include <string>

namespace {

// Pi / 180; the inputs are in degrees, while the search and the resulting angle use radians.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRightAngle = 1.5707963267948966;
constexpr double kAcceptLimit = 1.00001;
// Bisections halve their bracket each step; a bracket of doubles is spent
// long before this, so the cap only guards against NaN inputs.
constexpr int kMaxBisections = 200;
// "Design", the caption of the interactive search's progress.
constexpr int kDesignCaption = 161;

// Counts beyond any tile a range can name; keeps ceil/floor of huge or
// non-finite quotients inside int.
int ClampCount(double v)
{
  // Written as a negated comparison so that NaN lands here too; casting NaN or a value outside int
  // is undefined behaviour.
  if (!(v > -1e9))
    return -1000000000;
  if (v > 1e9)
    return 1000000000;
  return static_cast<int>(v);
}

// The 0.0001 absorbs rounding in the quotient: 3.00005 still gives 3 here instead of 4, and
// 2.99995 gives 3 in CountFloor instead of 2.
int CountCeil(double v) { return ClampCount(std::ceil(v - 0.0001)); }
int CountFloor(double v) { return ClampCount(std::floor(v + 0.0001)); }

} // namespace

// Only stores the values; Prepare checks the mode and the denominator and reduces the fraction. A
// repeatFit of 3 sets both flags, and one outside 1..3 clears both.
void CStripeLayout::SetRepeat(int dropMode, unsigned dropNum, unsigned dropDen, int repeatFit, BOOL constant)
{
  m_nDropMode = dropMode;
  m_nDropNum = static_cast<int>(dropNum);
  m_nDropDen = static_cast<int>(dropDen);
  m_bFitHorizontal = repeatFit == 1 || repeatFit == 3;
  m_bFitVertical = repeatFit == 2 || repeatFit == 3;
  m_bConstant = constant;
}

// Multiplying by the result turns a length into pixels: at 300 pixels per inch, 10 mm become about
// 118.11. An unknown unit counts as pixels.
double StripeUnitFactor(int nUnit, double dResolution)
{
  switch (nUnit)
  {
  case 1:
    return dResolution;
  case 2:
    return dResolution * 0.03937007874015748;
  default:
    return 1.0;
  }
}

// The resolution matters only when one side is pixels, and it must not be 0 when pixels are
// converted to inches or mm. At 300, 600 pixels times 1/300 give 2 inches, and times 25.4/300 give
// 50.8 mm.
double StripeUnitChangeFactor(int nFrom, int nTo, double dResolution)
{
  constexpr double kInchPerMm = 0.03937007874015748;
  if (nFrom == nTo)
    return 1.0;
  switch (nTo)
  {
  case 1:
    return nFrom == 2 ? kInchPerMm : 1.0 / dResolution;
  case 2:
    return nFrom == 1 ? 25.4 : 25.4 / dResolution;
  default:
    return nFrom == 1 ? dResolution : dResolution * kInchPerMm;
  }
}

// With the range 80..140 and the ideal 100, 90 gives -0.5 and 120 gives 0.5; values outside the
// range go beyond -1 or 1. The sign tells the bisections in SearchLength and FitCrossing which way
// to move.
double CStripeLayout::SignedDeviation(double x, double min, double ideal, double max)
{
  if (x <= ideal)
  {
    // Avoids a division by zero when this side has no room. The 0.00001 forgives rounding, and 1.1
    // is above the starting score, so a real departure is refused.
    if (min == ideal)
      return ideal - x >= 0.00001 ? -1.1 : 0.0;
    return (x - ideal) / (ideal - min);
  }
  if (max == ideal)
    return x - ideal >= 0.00001 ? 1.1 : 0.0;
  return (x - ideal) / (max - ideal);
}

double CStripeLayout::Deviation(double x, double min, double ideal, double max)
{
  return std::fabs(SignedDeviation(x, min, ideal, max));
}

// Merges the lengths below and above the ideal, always taking the nearer side by deviation. For
// 8..14 with the ideal 10 the order is 10, 11, 9, 12, 13, 8, 14, then the end entry. The ideal
// must lie inside the range. The searches rely on the growing order to stop early.
std::vector<LayoutCandidate> CStripeLayout::BuildCandidates(int min, int max, int ideal)
{
  std::vector<LayoutCandidate> list;
  list.reserve(static_cast<size_t>(std::max<long long>(0, static_cast<long long>(max) - min)) + 2);
  list.push_back({ideal, 0.0});
  // The cursors step one past the limits before the loop ends, which in 32 bits could overflow at
  // the extremes of int.
  long long lo = static_cast<long long>(ideal) - 1;
  long long hi = static_cast<long long>(ideal) + 1;
  for (;;)
  {
    const double dlo = Deviation(static_cast<double>(lo), min, ideal, max);
    const double dhi = Deviation(static_cast<double>(hi), min, ideal, max);
    // Once hi has passed max its deviation is above 1, while a lo still in range has at most 1, so
    // the remaining lower lengths are still taken before the loop breaks.
    if (lo >= min && dlo <= dhi)
      list.push_back({static_cast<std::int32_t>(lo--), dlo});
    else if (hi <= max)
      list.push_back({static_cast<std::int32_t>(hi++), dhi});
    else
      break;
  }
  list.push_back({-1, 2.0});
  return list;
}

bool CStripeLayout::Accept(double score, double sum, double width, double height, double oblique, double angle)
{
  // Negating the whole condition also refuses a NaN score. A repeated design ties on both values
  // and is refused, so evaluating the same pair twice does no harm.
  if (!(score < m_dScore || (score == m_dScore && sum < m_dScoreSum)))
    return false;
  m_dScore = score;
  m_dScoreSum = sum;
  m_dWidth = width;
  m_dHeight = height;
  m_dObliqueWidth = oblique;
  m_dAngle = angle;
  return true;
}

// Rewrites the drop inputs in place: 5/4 becomes 1/4, and 4/4 becomes 0, which turns the drop off.
// Must run before the other stages, which read the case, the ratio, the fixed flags and the radian
// angles set here.
int CStripeLayout::Prepare()
{
  // Exact equality marks a value as fixed. The search then compares with the ideal within 0.00001
  // instead of testing the range.
  m_bObliqueFixed = m_dObliqueMin == m_dObliqueMax;
  m_bAngleFixed = m_dAngleMin == m_dAngleMax;
  m_dAngleMinRad = m_dAngleMin * kDegToRad;
  m_dAngleMaxRad = m_dAngleMax * kDegToRad;
  m_dAngleIdealRad = m_dAngleIdeal * kDegToRad;

  if (m_nDropMode == 0)
  {
    m_nDropNum = 0;
    m_nDropDen = 1;
  }
  else if (m_nDropMode == 1 || m_nDropMode == 2)
  {
    if (m_nDropDen <= 0)
      return -1;
    m_nDropNum %= m_nDropDen;
    if (m_nDropNum == 0)
      m_nDropMode = 0;
  }
  else
    return -1;

  // Without a drop this is case 3 with the ratio 0, so the drop terms vanish from its formulas. A
  // drop that is left over needs both fits; with fewer it is refused below.
  if (m_bFitHorizontal && m_bFitVertical)
  {
    m_dRatio = static_cast<double>(m_nDropNum) / m_nDropDen;
    m_nCase = m_nDropMode == 2 ? 4 : 3;
  }
  else if (m_nDropMode != 0)
    return -1;
  else if (m_bFitHorizontal)
    m_nCase = 1;
  else if (m_bFitVertical)
    m_nCase = 2;
  else
  {
    m_nCase = 0;
    m_dObliqueWidth = m_dObliqueIdeal;
    m_dAngle = m_dAngleIdealRad;
    m_dWidth = m_nWidthIdeal;
    m_dHeight = m_nHeightIdeal;
    m_dScore = 0.0;
    m_dScoreSum = 0.0;
    return 0;
  }
  m_dScore = kAcceptLimit;
  m_dScoreSum = 0.0;
  return 1;
}

// Catches only std::bad_alloc, so the exception that Esc raises in SearchBoth passes through to
// the caller.
int CStripeLayout::Compute()
{
  try
  {
    if (const int prepared = Prepare(); prepared <= 0)
      return prepared;
    // Stripes parallel to an edge cross it zero times, but the count ranges start at 1, so the
    // general search cannot produce them. They are tried first, and their score prunes what
    // follows.
    if (m_dAngleMin == 0.0)
      TryHorizontalStripes();
    if (m_dAngleMax == 90.0)
      TryVerticalStripes();
    // An empty count range skips the search but keeps what the axis-parallel tries found.
    if (ComputeCountRanges())
    {
      if (m_nCase == 1)
        SearchHorizontal();
      else if (m_nCase == 2)
        SearchVertical();
      else
        SearchBoth();
    }
    // If nothing was accepted the score is still the starting 1.00001, so this one test covers
    // both no design and one just past a limit.
    return m_dScore > 1.0 ? -1 : 0;
  }
  catch (const std::bad_alloc&)
  {
    return -2;
  }
}

BOOL CStripeLayout::ComputeCountRanges()
{
  const double tmin = m_dAngleMinRad, tmax = m_dAngleMaxRad;
  const double wmin = m_dObliqueMin, wmax = m_dObliqueMax;
  const double r = m_dRatio;
  const double Wmin = m_nWidthMin, Wmax = m_nWidthMax, Hmin = m_nHeightMin, Hmax = m_nHeightMax;
  // A direction without a fit keeps 1..1, so it never makes the final test fail.
  m_nCount1Low = m_nCount1High = m_nCount2Low = m_nCount2High = 1;
  switch (m_nCase)
  {
  case 1:
  case 3:
    m_nCount1Low = CountCeil(std::sin(tmin) * Wmin / wmax);
    m_nCount1High = CountFloor(std::sin(tmax) * Wmax / wmin);
    if (m_nCase == 3)
    {
      // With a sideways drop j w = r W sin(t) + H cos(t). Over 0..90 degrees this sum is concave,
      // so its minimum lies at an end of the angle range, and its maximum at phi if phi is inside,
      // otherwise at an end.
      auto along = [&](double W, double H, double t) { return r * W * std::sin(t) + H * std::cos(t); };
      const double m = std::min(along(Wmin, Hmin, tmin), along(Wmin, Hmin, tmax));
      const double phi = std::atan2(r * Wmax, Hmax);
      const double M = phi >= tmin && phi <= tmax ? along(Wmax, Hmax, phi)
                                                  : std::max(along(Wmax, Hmax, tmin), along(Wmax, Hmax, tmax));
      m_nCount2Low = CountCeil(m / wmax);
      m_nCount2High = CountFloor(M / wmin);
    }
    break;
  case 2:
  case 4:
    m_nCount2Low = CountCeil(std::cos(tmax) * Hmin / wmax);
    m_nCount2High = CountFloor(std::cos(tmin) * Hmax / wmin);
    if (m_nCase == 4)
    {
      // The same bound with the roles of the sides exchanged: a downward drop adds r times the
      // count down to the count across.
      auto across = [&](double W, double H, double t) { return r * H * std::cos(t) + W * std::sin(t); };
      const double m = std::min(across(Wmin, Hmin, tmin), across(Wmin, Hmin, tmax));
      const double phi = std::atan2(Wmax, r * Hmax);
      const double M = phi >= tmin && phi <= tmax ? across(Wmax, Hmax, phi)
                                                  : std::max(across(Wmax, Hmax, tmin), across(Wmax, Hmax, tmax));
      m_nCount1Low = CountCeil(m / wmax);
      m_nCount1High = CountFloor(M / wmin);
    }
    break;
  default:
    break;
  }
  // The evaluation divides by these counts, so zero must not get through.
  m_nCount1Low = std::max(m_nCount1Low, 1);
  m_nCount2Low = std::max(m_nCount2Low, 1);
  return m_nCount1Low <= m_nCount1High && m_nCount2Low <= m_nCount2High;
}

void CStripeLayout::TryHorizontalStripes()
{
  if (m_nCase == 1)
  {
    // Horizontal stripes continue across any width.
    const double d = AngleDeviation(0.0);
    // With an ideal of 45 degrees and a minimum of 0 the deviation is 1.0, still accepted here;
    // any oblique design with a lower score replaces it later.
    if (d <= m_dScore)
    {
      m_dScore = m_dScoreSum = d;
      m_dObliqueWidth = m_dObliqueIdeal;
      m_dAngle = 0.0;
      m_dWidth = m_nWidthIdeal;
      m_dHeight = m_nHeightIdeal;
    }
    return;
  }
  // SearchLength stores the score, the sum and the oblique width itself but neither the angle nor
  // the sides. Those are written only when it took a length, which keeps the result fields
  // together as one design.
  if (const int L = SearchLength(m_nHeightMin, m_nHeightMax, m_nHeightIdeal); L > 0)
  {
    m_dAngle = 0.0;
    m_dWidth = m_nWidthIdeal;
    m_dHeight = L;
  }
}

// Mirror of TryHorizontalStripes with width and height exchanged. If both run, SearchLength
// competes here with the score the horizontal try left.
void CStripeLayout::TryVerticalStripes()
{
  if (m_nCase == 2)
  {
    const double d = AngleDeviation(kRightAngle);
    if (d <= m_dScore)
    {
      m_dScore = m_dScoreSum = d;
      m_dObliqueWidth = m_dObliqueIdeal;
      m_dAngle = kRightAngle;
      m_dWidth = m_nWidthIdeal;
      m_dHeight = m_nHeightIdeal;
    }
    return;
  }
  if (const int L = SearchLength(m_nWidthMin, m_nWidthMax, m_nWidthIdeal); L > 0)
  {
    m_dAngle = kRightAngle;
    m_dWidth = L;
    m_dHeight = m_nHeightIdeal;
  }
}

// Tries the two stripe counts k around ideal / oblique ideal. For each it bisects for the whole
// length L at which the signed deviations of L and L / k cancel, which keeps the larger one
// smallest. With lengths 80..120 around 100 and oblique widths 20..40 around 30, k is 4 and 3; k =
// 3 wins with L = 96 and an oblique width of 32, both deviating by 0.2.
int CStripeLayout::SearchLength(int min, int max, int ideal)
{
  const double q = ideal / m_dObliqueIdeal;
  // An oblique ideal of 0 gives an infinite or NaN quotient, and no length is taken.
  if (!std::isfinite(q))
    return 0;
  const double kc = std::ceil(q), kf = std::floor(q);
  const double ks[2] = {kc, kf};
  const int nk = kf != kc ? 2 : 1;
  int remembered = 0;
  for (int n = 0; n < nk; ++n)
  {
    const double k = ks[n];
    // When the oblique ideal exceeds the length the floor is 0, which would divide by zero below.
    if (k < 1.0)
      continue;
    auto lengthDev = [&](double L) { return SignedDeviation(L, min, ideal, max); };
    auto obliqueDev = [&](double L) { return SignedDeviation(L / k, m_dObliqueMin, m_dObliqueIdeal, m_dObliqueMax); };
    long long lo = min, hi = max;
    // Starting values for a range of one or two lengths, where the loop does not run and the two
    // ends are compared directly.
    long long mid = lo, other = hi;
    while (hi - lo > 1)
    {
      mid = (lo + hi) / 2;
      if (lengthDev(static_cast<double>(mid)) + obliqueDev(static_cast<double>(mid)) > 0)
      {
        hi = mid;
        other = lo;
      }
      else
      {
        lo = mid;
        other = hi;
      }
    }
    // The bisection ends with mid and other one apart, on either side of the balance point, so
    // both are scored and the better one is kept.
    const double a1 = std::fabs(lengthDev(static_cast<double>(mid)));
    const double b1 = std::fabs(obliqueDev(static_cast<double>(mid)));
    const double m1 = std::max(a1, b1), s1 = a1 + b1;
    const double a2 = std::fabs(lengthDev(static_cast<double>(other)));
    const double b2 = std::fabs(obliqueDev(static_cast<double>(other)));
    const double m2 = std::max(a2, b2), s2 = a2 + b2;
    long long L = mid;
    double m = m1, s = s1;
    if (m2 < m1 || (m2 == m1 && s2 < s1))
    {
      L = other;
      m = m2;
      s = s2;
    }
    // Unlike Accept this also takes a full tie, so the second count, the floor, wins over an equal
    // first one.
    if (m < m_dScore || (m == m_dScore && s <= m_dScoreSum))
    {
      m_dScore = m;
      m_dScoreSum = s;
      m_dObliqueWidth = static_cast<double>(L) / k;
      remembered = static_cast<int>(L);
    }
  }
  return remembered;
}

// Visits width and height pairs in order of their worse deviation. Each step takes the nearer
// unused width or height and pairs it with the other list up to and including that list's cursor.
// Some pairs therefore come up twice, which Accept tolerates.
void CStripeLayout::SearchBoth()
{
  std::vector<LayoutCandidate> widths, heights;
  try
  {
    widths = BuildCandidates(m_nWidthMin, m_nWidthMax, m_nWidthIdeal);
    heights = BuildCandidates(m_nHeightMin, m_nHeightMax, m_nHeightIdeal);
  }
  catch (const std::bad_alloc&)
  {
    return; // this stage ends without results; the others still count
  }
  // Pairs times counts can run long: a progress display over the cursors'
  // travel, stepped at every pair, takes Esc. Its caption is the sheet's
  // Design button, in the program's language.
  const std::string caption = LoadString(kDesignCaption);
  CTimedProgressCtrl progress(static_cast<int>(std::min<size_t>(widths.size() + heights.size(), INT_MAX)),
                              caption.c_str());
  const auto evaluate = [&](const LayoutCandidate& w, const LayoutCandidate& h, size_t position) {
    StepOrBreak(progress, static_cast<int>(std::min<size_t>(position, INT_MAX)));
    EvaluatePair(w, h);
  };
  evaluate(widths[0], heights[0], 0);
  size_t p = 1, q = 1;
  // The end entries' deviation 2.0 exceeds any score the search keeps, so
  // both cursors stop at them.
  for (;;)
  {
    // A pair scores at least the deviation of either length. Once the smaller of the two next
    // deviations exceeds the best score, no later pair can win; on equality the search goes on,
    // since the sum may still improve.
    if (widths[p].dDeviation <= heights[q].dDeviation)
    {
      if (m_dScore < widths[p].dDeviation)
        break;
      for (size_t h = 0; h <= q; ++h)
        evaluate(widths[p], heights[h], p + q);
      ++p;
    }
    else
    {
      if (m_dScore < heights[q].dDeviation)
        break;
      for (size_t w = 0; w <= p; ++w)
        evaluate(widths[w], heights[q], p + q);
      ++q;
    }
  }
}

CStripeLayout::COUNTWINDOW CStripeLayout::CountWindow(double W, double H) const
{
  // With the angle and the oblique width both fixed, a pair's stripe is
  // fixed within the tolerances: w = a sin(theta) = b cos(theta), so the
  // count across the width lies near W sin(theta) / w and the count down
  // the height near H cos(theta) / w. Counts outside cannot pass the checks
  // below, and skipping them turns the pair's work from every count pair
  // into a handful.
  COUNTWINDOW c;
  // Must be no smaller than the tolerances in EvaluatePair, or the window would cut off counts
  // that pass there.
  constexpr double d = 0.00001;
  const double wLo = m_dObliqueIdeal - d, wHi = m_dObliqueIdeal + d;
  if (!m_bNarrowFixedCounts || !m_bAngleFixed || !m_bObliqueFixed || !(wLo > 0))
    return c;
  // Inside 0..90 degrees the sine rises and the cosine falls, so the ends of the angle interval
  // give the extremes. For W = 200, 30 degrees and an oblique width of 10, the count across lies
  // close to 10.
  const double tLo = std::max(m_dAngleIdealRad - d, 0.0), tHi = std::min(m_dAngleIdealRad + d, kRightAngle);
  c.bNarrow = true;
  c.acrossLo = W * std::sin(tLo) / wHi;
  c.acrossHi = W * std::sin(tHi) / wLo;
  c.downLo = H * std::cos(tHi) / wHi;
  c.downHi = H * std::cos(tLo) / wLo;
  return c;
}

// Bounds of 9.998 and 10.003 allow the counts 8 to 12, cut further by the incoming first and last.
void CStripeLayout::NarrowCounts(double lo, double hi, int* first, int* last)
{
  // A count either side more than the bounds give, against rounding.
  const auto bounded = [](double v) { return std::clamp(v, -1e9, 1e9); };
  // True for NaN as well, which must not reach the casts. Setting last below first makes the
  // caller's loop run zero times.
  if (!(lo <= hi))
  {
    *last = *first - 1;
    return;
  }
  *first = std::max(*first, static_cast<int>(std::floor(bounded(lo))) - 1);
  *last = std::min(*last, static_cast<int>(std::ceil(bounded(hi))) + 1);
}

// Turns each count pair into crossing distances a along the width and b along the height, and
// these fix the angle and the oblique width. With case 3, W = 60, H = 120, r = 1/2, i = 2 and j =
// 4: a = 30, jj = 4 - 1 = 3 and b = 40, so theta is about 53.13 degrees and w = 24.
void CStripeLayout::EvaluatePair(const LayoutCandidate& width, const LayoutCandidate& height)
{
  const double base = std::max(width.dDeviation, height.dDeviation);
  const double baseSum = width.dDeviation + height.dDeviation;
  // Scores only grow from the base: a pair whose base already loses (the
  // end entries among them) cannot be accepted.
  if (base > m_dScore || width.nLength <= 0 || height.nLength <= 0)
    return;
  // 64 bits, because the whole-pixel tests multiply the sides by the drop denominator.
  const long long W = width.nLength, H = height.nLength;
  const long long num = m_nDropNum, den = m_nDropDen;
  const COUNTWINDOW window = CountWindow(static_cast<double>(W), static_cast<double>(H));
  int iFirst = m_nCount1Low, iLast = m_nCount1High;
  int jFirst = m_nCount2Low, jLast = m_nCount2High;
  if (window.bNarrow && m_nCase == 3)
    NarrowCounts(window.acrossLo, window.acrossHi, &iFirst, &iLast);
  else if (window.bNarrow)
  {
    // Case 4: the count down is settled by the height, the one across by
    // the width and the drop of the count down.
    NarrowCounts(window.downLo, window.downHi, &jFirst, &jLast);
    // The drop depends on j, so the window for i is widened by the drops at both ends of the j
    // range; j is narrowed first for that reason.
    const double drop1 = m_dRatio * jFirst, drop2 = m_dRatio * jLast;
    NarrowCounts(window.acrossLo + std::min(drop1, drop2), window.acrossHi + std::max(drop1, drop2), &iFirst,
                 &iLast);
  }
  for (int i = iFirst; i <= iLast; ++i)
  {
    // What depends on i alone is settled before the j loop.
    if (m_nCase == 3 && m_bConstant && W % i != 0)
      continue;
    const double widthPerCount = m_nCase == 3 ? static_cast<double>(W) / i : 0.0;
    int jFrom = jFirst, jTo = jLast;
    // The window bounds jj, the count without the drop, so it is shifted by r i to bound j itself.
    if (window.bNarrow && m_nCase == 3)
      NarrowCounts(window.downLo + m_dRatio * i, window.downHi + m_dRatio * i, &jFrom, &jTo);
    for (int j = jFrom; j <= jTo; ++j)
    {
      double a, b;
      if (m_nCase == 3)
      {
        const double jj = j - m_dRatio * i;
        // Zero or less would make b infinite or negative, which is no stripe between 0 and 90
        // degrees.
        if (jj < 0.00001)
          continue;
        if (m_bConstant)
        {
          // Tests in whole numbers whether b = den H / (den j - num i) is a whole pixel count. In
          // the example above d = 2 x 4 - 1 x 2 = 6 and 240 / 6 = 40, so the pair passes.
          const long long d = den * j - num * i;
          if (d == 0 || (den * H) % d != 0)
            continue;
        }
        a = widthPerCount;
        b = static_cast<double>(H) / jj;
      }
      else
      {
        // Case 4 mirrors case 3: the drop is taken off the count across, and the height is divided
        // by j directly.
        const double ii = i - m_dRatio * j;
        if (ii < 0.00001)
          continue;
        if (m_bConstant)
        {
          const long long d = den * i - num * j;
          if (H % j != 0 || d == 0 || (den * W) % d != 0)
            continue;
        }
        a = static_cast<double>(W) / ii;
        b = static_cast<double>(H) / j;
      }
      double score = base, sum = baseSum;
      const double theta = std::atan2(b, a);
      if (m_bAngleFixed)
      {
        // A fixed angle adds nothing to the score or the sum; it either matches or rules the pair
        // out.
        if (std::fabs(theta - m_dAngleIdealRad) > 0.00001)
          continue;
      }
      else
      {
        if (theta < m_dAngleMinRad || theta > m_dAngleMaxRad)
          continue;
        const double d = AngleDeviation(theta);
        score = std::max(score, d);
        sum += d;
        if (score > m_dScore)
          continue;
      }
      // The height of the right triangle with legs a and b over its hypotenuse, which is the
      // distance between stripes measured across them.
      const double w = std::sqrt(a * a * b * b / (a * a + b * b));
      if (m_bObliqueFixed)
      {
        if (std::fabs(w - m_dObliqueIdeal) > 0.00001)
          continue;
      }
      else
      {
        if (w < m_dObliqueMin || w > m_dObliqueMax)
          continue;
        const double d = ObliqueDeviation(w);
        score = std::max(score, d);
        sum += d;
      }
      Accept(score, sum, static_cast<double>(W), static_cast<double>(H), w, theta);
    }
  }
}

// The height does not affect a horizontal fit, so it stays at its ideal and only widths are tried.
// The growing order allows stopping at the first width whose own deviation already exceeds the
// best score; the negative length marks the end entry.
void CStripeLayout::SearchHorizontal()
{
  std::vector<LayoutCandidate> widths;
  try
  {
    widths = BuildCandidates(m_nWidthMin, m_nWidthMax, m_nWidthIdeal);
  }
  catch (const std::bad_alloc&)
  {
    return;
  }
  for (const LayoutCandidate& c : widths)
  {
    if (c.nLength < 0 || m_dScore < c.dDeviation)
      break;
    EvaluateWidth(c);
  }
}

// The counterpart of SearchHorizontal for a vertical fit, with the width held at its ideal.
void CStripeLayout::SearchVertical()
{
  std::vector<LayoutCandidate> heights;
  try
  {
    heights = BuildCandidates(m_nHeightMin, m_nHeightMax, m_nHeightIdeal);
  }
  catch (const std::bad_alloc&)
  {
    return;
  }
  for (const LayoutCandidate& c : heights)
  {
    if (c.nLength < 0 || m_dScore < c.dDeviation)
      break;
    EvaluateHeight(c);
  }
}

// Fits the stripes to one crossing distance d along a tile edge: the
// width edge gives w = d sin(theta), the height edge w = d cos(theta). On
// the height edge w falls as theta grows, so its bisection balances t - e
// where the width edge's balances t + e.
bool CStripeLayout::FitCrossing(double d, double lengthDev, bool widthEdge, CROSSINGFIT* fit) const
{
  // unproject inverts project: for d = 20 and an oblique width of 10, the width edge gives 30
  // degrees and the height edge 60.
  auto project = [widthEdge](double theta) { return widthEdge ? std::sin(theta) : std::cos(theta); };
  auto unproject = [widthEdge](double q) { return widthEdge ? std::asin(q) : std::acos(q); };
  if (m_bAngleFixed)
  {
    fit->theta = m_dAngleIdealRad;
    fit->w = d * project(fit->theta);
    if (m_bObliqueFixed)
    {
      if (std::fabs(fit->w - m_dObliqueIdeal) > 0.00001)
        return false;
      fit->score = fit->sum = lengthDev;
      return true;
    }
    if (fit->w < m_dObliqueMin || fit->w > m_dObliqueMax)
      return false;
    const double dev = ObliqueDeviation(fit->w);
    fit->score = std::max(lengthDev, dev);
    fit->sum = lengthDev + dev;
    return true;
  }
  if (m_bObliqueFixed)
  {
    // The oblique width can never exceed the crossing distance, so a quotient above 1 has no
    // angle.
    const double q = m_dObliqueIdeal / d;
    if (q > 1.0)
      return false;
    fit->theta = unproject(q);
    if (fit->theta < m_dAngleMinRad || fit->theta > m_dAngleMaxRad)
      return false;
    const double dev = AngleDeviation(fit->theta);
    fit->score = std::max(lengthDev, dev);
    fit->sum = lengthDev + dev;
    fit->w = m_dObliqueIdeal;
    return true;
  }
  double thetaLo, thetaHi;
  if (widthEdge)
  {
    const double q1 = m_dObliqueMin / d;
    if (q1 > 1.0)
      return false;
    thetaLo = std::max(std::asin(q1), m_dAngleMinRad);
    // Capping the quotient at 1 keeps asin inside its domain when the largest oblique width
    // exceeds d.
    thetaHi = std::min(std::asin(std::min(m_dObliqueMax / d, 1.0)), m_dAngleMaxRad);
  }
  else
  {
    // acos falls as its argument grows, so here the largest oblique width gives the lower angle.
    thetaLo = std::max(std::acos(std::min(m_dObliqueMax / d, 1.0)), m_dAngleMinRad);
    thetaHi = std::min(std::acos(std::min(m_dObliqueMin / d, 1.0)), m_dAngleMaxRad);
  }
  if (thetaLo > thetaHi)
    return false;
  const double sign = widthEdge ? 1.0 : -1.0;
  // The bracket is kept in deviations, not angles, so that t can be weighed directly against the
  // oblique deviation e.
  double dlo = SignedDeviation(thetaLo, m_dAngleMinRad, m_dAngleIdealRad, m_dAngleMaxRad);
  double dhi = SignedDeviation(thetaHi, m_dAngleMinRad, m_dAngleIdealRad, m_dAngleMaxRad);
  double t = 0.0, e = 0.0;
  for (int n = 0; n < kMaxBisections; ++n)
  {
    t = (dlo + dhi) / 2;
    // Undoes SignedDeviation: with the ideal 45 and the limits 30 and 60 degrees, t = 0.5 gives
    // 52.5 and t = -0.5 gives 37.5.
    fit->theta = t >= 0 ? m_dAngleIdealRad + (m_dAngleMaxRad - m_dAngleIdealRad) * t
                        : m_dAngleIdealRad + (m_dAngleIdealRad - m_dAngleMinRad) * t;
    fit->w = d * project(fit->theta);
    e = SignedDeviation(fit->w, m_dObliqueMin, m_dObliqueIdeal, m_dObliqueMax);
    const double balance = t + sign * e;
    const bool balanced = widthEdge ? std::fabs(balance) < 0.0001 : std::fabs(balance) <= 0.0001;
    // The balance point can lie outside the allowed angles; the bisection then runs towards one
    // end and stops close to it.
    if (balanced || std::fabs(fit->theta - thetaHi) < 0.0001 || std::fabs(fit->theta - thetaLo) < 0.0001)
      break;
    // The balance grows with t on both edges, so a positive value means the balance point lies
    // below t.
    if (balance > 0)
      dhi = t;
    else
      dlo = t;
  }
  fit->score = std::max({lengthDev, std::fabs(t), std::fabs(e)});
  fit->sum = std::fabs(t) + std::fabs(e) + lengthDev;
  return true;
}

// Offers one fitted design per count. With constant spacing, W = 200 skips i = 3 and keeps i = 4,
// whose crossings are 50 pixels apart.
void CStripeLayout::EvaluateWidth(const LayoutCandidate& width)
{
  const int W = width.nLength;
  if (W <= 0)
    return;
  for (int i = m_nCount1Low; i <= m_nCount1High; ++i)
  {
    if (m_bConstant && W % i != 0)
      continue;
    CROSSINGFIT fit;
    // W / i: the horizontal distance between stripe crossings.
    if (FitCrossing(static_cast<double>(W) / i, width.dDeviation, true, &fit))
      Accept(fit.score, fit.sum, W, m_nHeightIdeal, fit.w, fit.theta);
  }
}

// As EvaluateWidth, but the crossings lie along the height, so FitCrossing works with the cosine.
void CStripeLayout::EvaluateHeight(const LayoutCandidate& height)
{
  const int H = height.nLength;
  if (H <= 0)
    return;
  for (int j = m_nCount2Low; j <= m_nCount2High; ++j)
  {
    if (m_bConstant && H % j != 0)
      continue;
    CROSSINGFIT fit;
    if (FitCrossing(static_cast<double>(H) / j, height.dDeviation, false, &fit))
      Accept(fit.score, fit.sum, m_nWidthIdeal, H, fit.w, fit.theta);
  }
}
