// The stripe layout calculation: deviations, the drop and case rules, the
// candidate order, and the searches checked against an exhaustive run of the
// same evaluation over every candidate of the ranges.
#include "patterns/StripeLayout.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include "tests/patterns/Degrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {


CStripeLayout MakeLayout(BOOL fitH, BOOL fitV, int w0, int w1, int wi, int h0, int h1, int hi, double o0, double o1,
                         double oi, double a0, double a1, double ai)
{
  CStripeLayout l;
  l.m_bFitHorizontal = fitH;
  l.m_bFitVertical = fitV;
  l.m_nWidthMin = w0, l.m_nWidthMax = w1, l.m_nWidthIdeal = wi;
  l.m_nHeightMin = h0, l.m_nHeightMax = h1, l.m_nHeightIdeal = hi;
  l.m_dObliqueMin = o0, l.m_dObliqueMax = o1, l.m_dObliqueIdeal = oi;
  l.m_dAngleMin = a0, l.m_dAngleMax = a1, l.m_dAngleIdeal = ai;
  return l;
}

// The seam equations of the layout's result: the periods crossed along each
// edge that must repeat (with the drop shift) are whole numbers, within
// 0.0001, and so are the crossing distances when they must be whole pixels.
void ExpectSeamless(const CStripeLayout& l)
{
  const double W = l.m_dWidth, H = l.m_dHeight, w = l.m_dObliqueWidth;
  const double across = W * std::sin(l.m_dAngle) / w; // periods along the width
  const double down = H * std::cos(l.m_dAngle) / w;   // along the height
  auto whole = [](double v) { return std::fabs(v - std::round(v)) <= 0.0001; };
  switch (l.m_nCase)
  {
  case 1:
    EXPECT_TRUE(whole(across)) << across;
    break;
  case 2:
    EXPECT_TRUE(whole(down)) << down;
    break;
  // Straight stripes come from the length search, which looks at one edge
  // only (the drop is not part of it).
  case 3:
    EXPECT_TRUE(whole(across)) << across;
    if (l.m_dAngle != 1.5707963267948966) // rows shifted across vertical stripes
    {
      EXPECT_TRUE(whole(down + l.m_dRatio * across)) << down;
    }
    break;
  case 4:
    EXPECT_TRUE(whole(down)) << down;
    if (l.m_dAngle != 0.0) // columns shifted along horizontal stripes
    {
      EXPECT_TRUE(whole(across + l.m_dRatio * down)) << across;
    }
    break;
  default:
    break;
  }
  EXPECT_DOUBLE_EQ(W, std::round(W));
  EXPECT_DOUBLE_EQ(H, std::round(H));
}

} // namespace

TEST(StripeLayoutTest, Deviations)
{
  struct
  {
    double x, min, ideal, max, signedDev;
  } rows[] = {
    {150, 100, 150, 200, 0.0},   {200, 100, 150, 200, 1.0},     {100, 100, 150, 200, -1.0},
    {125, 100, 150, 200, -0.5},  {160, 100, 150, 300, 0.0666666666666667},
    {250, 100, 150, 200, 2.0},   // outside the range: beyond 1
    // Degenerate sides: 1.1 from 0.00001 past the ideal on, 0 closer in.
    {-0.00001, 0, 0, 5, -1.1},   {-0.0000099, 0, 0, 5, 0.0},
    {0.00001, -5, 0, 0, 1.1},    {0.0000099, -5, 0, 0, 0.0},
  };
  for (const auto& r : rows)
  {
    EXPECT_NEAR(CStripeLayout::SignedDeviation(r.x, r.min, r.ideal, r.max), r.signedDev, 1e-12) << r.x;
    EXPECT_NEAR(CStripeLayout::Deviation(r.x, r.min, r.ideal, r.max), std::fabs(r.signedDev), 1e-12) << r.x;
  }
}

TEST(StripeLayoutTest, CandidatesGrowInDeviationSmallerFirstOnTies)
{
  struct
  {
    int min, max, ideal;
    std::vector<int> order;
  } rows[] = {
    {10, 14, 12, {12, 11, 13, 10, 14}},
    {10, 20, 12, {12, 13, 14, 15, 11, 16, 17, 18, 19, 10, 20}},
    {5, 5, 5, {5}},
    {7, 9, 7, {7, 8, 9}},
  };
  for (const auto& r : rows)
  {
    const std::vector<LayoutCandidate> list = CStripeLayout::BuildCandidates(r.min, r.max, r.ideal);
    ASSERT_EQ(list.size(), static_cast<size_t>(r.max - r.min + 2));
    for (size_t k = 0; k < r.order.size(); ++k)
    {
      EXPECT_EQ(list[k].nLength, r.order[k]) << r.min << ".." << r.max << " entry " << k;
      EXPECT_DOUBLE_EQ(list[k].dDeviation, CStripeLayout::Deviation(r.order[k], r.min, r.ideal, r.max));
    }
    EXPECT_EQ(list.back().nLength, -1);
    EXPECT_EQ(list.back().dDeviation, 2.0);
  }
}

TEST(StripeLayoutTest, ComputeOutcomes)
{
  // No fit: the ideals, score 0.
  {
    CStripeLayout l = MakeLayout(FALSE, FALSE, 100, 200, 150, 80, 90, 85, 10, 20, 15, 30, 60, 40);
    ASSERT_EQ(l.Compute(), 0);
    EXPECT_EQ(l.m_dWidth, 150);
    EXPECT_EQ(l.m_dHeight, 85);
    EXPECT_EQ(l.m_dObliqueWidth, 15);
    EXPECT_DOUBLE_EQ(l.m_dAngle, 40 * kDeg);
    EXPECT_EQ(l.m_dScore, 0);
    EXPECT_EQ(l.m_dScoreSum, 0);
  }
  // Inconsistent drops.
  struct
  {
    int mode, num, den;
    BOOL fitH, fitV;
  } refused[] = {
    {1, 1, 2, TRUE, FALSE}, {2, 1, 3, FALSE, TRUE}, {1, 1, 0, TRUE, TRUE}, {2, 1, -2, TRUE, TRUE},
    {3, 1, 2, TRUE, TRUE},  {-1, 0, 1, TRUE, TRUE},
  };
  for (const auto& r : refused)
  {
    CStripeLayout l = MakeLayout(r.fitH, r.fitV, 100, 200, 150, 100, 200, 150, 10, 20, 15, 0, 90, 45);
    l.m_nDropMode = r.mode, l.m_nDropNum = r.num, l.m_nDropDen = r.den;
    EXPECT_EQ(l.Compute(), -1) << r.mode << " " << r.num << "/" << r.den;
  }
  // A drop of 2/2 is no drop: with one fit it is accepted, as mode 0.
  {
    CStripeLayout l = MakeLayout(TRUE, FALSE, 100, 200, 150, 100, 200, 150, 10, 20, 15, 20, 70, 45);
    l.m_nDropMode = 1, l.m_nDropNum = 2, l.m_nDropDen = 2;
    EXPECT_EQ(l.Compute(), 0);
    EXPECT_EQ(l.m_nDropMode, 0);
    EXPECT_EQ(l.m_nCase, 1);
  }
  // A drop of 3/2 keeps its remainder: r = 1/2, case 4 for a downward drop.
  {
    CStripeLayout l = MakeLayout(TRUE, TRUE, 100, 200, 150, 100, 200, 150, 10, 20, 15, 20, 70, 45);
    l.m_nDropMode = 2, l.m_nDropNum = 3, l.m_nDropDen = 2;
    ASSERT_EQ(l.Compute(), 0);
    EXPECT_EQ(l.m_nCase, 4);
    EXPECT_EQ(l.m_dRatio, 0.5);
    ExpectSeamless(l);
  }
  // An oblique width no crossing distance can reach.
  {
    CStripeLayout l = MakeLayout(TRUE, TRUE, 100, 120, 110, 100, 120, 110, 500, 600, 550, 10, 80, 45);
    EXPECT_EQ(l.Compute(), -1);
  }
}

TEST(StripeLayoutTest, BothFitsMeetTheSeamEquations)
{
  CStripeLayout l = MakeLayout(TRUE, TRUE, 100, 200, 150, 100, 200, 150, 10, 20, 15, 0, 90, 45);
  ASSERT_EQ(l.Compute(), 0);
  EXPECT_LE(l.m_dScore, 1.0);
  ExpectSeamless(l);
  // The design reaches the ideals closely in so wide a box.
  EXPECT_LT(l.m_dScore, 0.1);
}

TEST(StripeLayoutTest, FixedAngleIsKeptInEveryCase)
{
  for (int fit = 1; fit <= 3; ++fit)
  {
    CStripeLayout l = MakeLayout(fit & 1, fit & 2, 100, 300, 200, 100, 300, 200, 5, 25, 15, 30, 30, 30);
    ASSERT_EQ(l.Compute(), 0) << fit;
    EXPECT_NEAR(l.m_dAngle, 30 * kDeg, 0.00001) << fit;
    ExpectSeamless(l);
  }
}

TEST(StripeLayoutTest, StraightStripesOnlyAtTheEndsOfTheAngleRange)
{
  // Horizontal repeat with an angle range reaching 0: horizontal stripes
  // repeat at any width and score the angle's deviation.
  CStripeLayout h = MakeLayout(TRUE, FALSE, 100, 120, 110, 50, 60, 55, 500, 600, 550, 0, 10, 5);
  ASSERT_EQ(h.Compute(), 0);
  EXPECT_EQ(h.m_dAngle, 0.0);
  EXPECT_DOUBLE_EQ(h.m_dScore, 1.0);
  EXPECT_EQ(h.m_dWidth, 110);
  // Vertical repeat with the range reaching 90: vertical stripes, and the
  // length search over the width in the other cases.
  CStripeLayout v = MakeLayout(TRUE, TRUE, 100, 120, 110, 50, 60, 55, 10, 12, 11, 85, 90, 88);
  ASSERT_EQ(v.Compute(), 0);
  ExpectSeamless(v);
}

TEST(StripeLayoutTest, VerticalRepeatWithHugeCountsEnds)
{
  // Counts j up to H / wmin: most give crossing distances below the oblique
  // minimum, where the angle bracket shrinks to 0 degrees.
  CStripeLayout l = MakeLayout(FALSE, TRUE, 100, 100, 100, 50, 3000, 60, 2.5, 3.0, 2.7, 0, 30, 15);
  const int result = l.Compute();
  EXPECT_TRUE(result == 0 || result == -1);
  if (result == 0)
    ExpectSeamless(l);
}

// Compute against the same evaluation over every candidate of the ranges:
// the ordering of the candidates and the early stops lose nothing.
TEST(StripeLayoutTest, SearchesMatchExhaustiveEvaluation)
{
  std::mt19937 rng(4711);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int found = 0;
  for (int trial = 0; trial < 400; ++trial)
  {
    const int fit = 1 + trial % 3;
    const int w0 = pick(20, 60), w1 = w0 + pick(0, 12), h0 = pick(20, 60), h1 = h0 + pick(0, 12);
    const double o0 = pick(30, 80) / 10.0, o1 = o0 + pick(0, 40) / 10.0;
    const double a0 = pick(0, 60), a1 = std::min(90.0, a0 + pick(0, 30));
    CStripeLayout l = MakeLayout(fit & 1, fit & 2, w0, w1, pick(w0, w1), h0, h1, pick(h0, h1), o0, o1,
                                 (o0 + o1) / 2, a0, a1, (a0 + a1) / 2);
    l.m_bConstant = trial % 5 == 0;
    if (fit == 3 && trial % 4 == 1)
    {
      l.m_nDropMode = 1 + pick(0, 1);
      l.m_nDropDen = pick(2, 4);
      l.m_nDropNum = pick(1, l.m_nDropDen - 1);
    }
    CStripeLayout ref = l;
    const int result = l.Compute();
    ASSERT_NE(result, -2);

    ASSERT_EQ(ref.Prepare(), 1);
    if (ref.m_dAngleMin == 0.0)
      ref.TryHorizontalStripes();
    if (ref.m_dAngleMax == 90.0)
      ref.TryVerticalStripes();
    if (ref.ComputeCountRanges())
    {
      for (int W = ref.m_nWidthMin; W <= ref.m_nWidthMax; ++W)
      {
        const LayoutCandidate wc{W, CStripeLayout::Deviation(W, ref.m_nWidthMin, ref.m_nWidthIdeal, ref.m_nWidthMax)};
        if (ref.m_nCase == 1)
        {
          ref.EvaluateWidth(wc);
          continue;
        }
        for (int H = ref.m_nHeightMin; H <= ref.m_nHeightMax; ++H)
        {
          const LayoutCandidate hc{
            H, CStripeLayout::Deviation(H, ref.m_nHeightMin, ref.m_nHeightIdeal, ref.m_nHeightMax)};
          if (ref.m_nCase == 2)
          {
            if (W == ref.m_nWidthMin)
              ref.EvaluateHeight(hc);
          }
          else
            ref.EvaluatePair(wc, hc);
        }
      }
    }
    EXPECT_EQ(l.m_dScore, ref.m_dScore) << "trial " << trial;
    EXPECT_EQ(l.m_dScoreSum, ref.m_dScoreSum) << "trial " << trial;
    EXPECT_EQ(result, ref.m_dScore > 1.0 ? -1 : 0);
    if (result == 0)
    {
      ++found;
      ExpectSeamless(l);
      EXPECT_GE(l.m_dWidth, w0);
      EXPECT_LE(l.m_dWidth, w1);
      EXPECT_GE(l.m_dHeight, h0);
      EXPECT_LE(l.m_dHeight, h1);
      if (l.m_bConstant && l.m_dAngle > 0 && l.m_dAngle < 90 * kDeg && l.m_nCase == 1)
      {
        const double a = l.m_dObliqueWidth / std::sin(l.m_dAngle); // horizontal crossing distance
        EXPECT_NEAR(a, std::round(a), 0.0001);
      }
    }
  }
  EXPECT_GT(found, 40); // the table exercises designs, not only refusals
}

// With the angle and the oblique width both fixed a pair tries only the
// counts near the fixed stripe: the same designs as trying every count, and
// a 3000 x 2000 tile with wide size ranges is searched at once, not for
// minutes.
TEST(StripeLayoutTest, FixedAngleAndObliqueTryOnlyTheCountsNearTheStripe)
{
  // Angles whose stripes meet whole pixels: atan(3/4), 45 degrees, atan(12/5).
  const double angles[] = {36.86989764584402, 45.0, 67.38013505195958, 30.0};
  const double obliques[] = {6.0, 12.0, 5.0 * std::sqrt(2.0), 24.0 / 13.0 * 5.0, 9.5};
  std::mt19937 rng(77);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int found = 0;
  for (int trial = 0; trial < 300; ++trial)
  {
    const double a = angles[trial % 4], o = obliques[pick(0, 4)];
    const int w0 = pick(20, 120), w1 = w0 + pick(0, 60), h0 = pick(20, 120), h1 = h0 + pick(0, 60);
    CStripeLayout l = MakeLayout(TRUE, TRUE, w0, w1, pick(w0, w1), h0, h1, pick(h0, h1), o, o, o, a, a, a);
    l.m_bConstant = trial % 5 == 0;
    if (trial % 3 != 0)
    {
      l.m_nDropMode = 1 + trial % 2;
      l.m_nDropDen = pick(2, 4);
      l.m_nDropNum = pick(1, l.m_nDropDen - 1);
    }
    CStripeLayout every = l;
    every.m_bNarrowFixedCounts = false;
    const int result = l.Compute();
    ASSERT_EQ(result, every.Compute()) << "trial " << trial;
    EXPECT_EQ(l.m_dScore, every.m_dScore) << "trial " << trial;
    EXPECT_EQ(l.m_dScoreSum, every.m_dScoreSum) << "trial " << trial;
    if (result == 0)
    {
      ++found;
      EXPECT_EQ(l.m_dWidth, every.m_dWidth) << "trial " << trial;
      EXPECT_EQ(l.m_dHeight, every.m_dHeight) << "trial " << trial;
      ExpectSeamless(l);
    }
  }
  EXPECT_GT(found, 30);

  CStripeLayout big = MakeLayout(TRUE, TRUE, 1800, 4200, 3000, 1200, 2800, 2000, 20, 20, 20, 45, 45, 45);
  big.m_nDropMode = 1, big.m_nDropNum = 1, big.m_nDropDen = 2;
  EXPECT_NE(big.Compute(), -2);
}

namespace {

// Records the captions of the progress displays shown.
class CaptionBackend : public CProgressBackend
{
public:
  void Begin(CTimedProgressCtrl* progress) override { captions.emplace_back(progress->GetCaption()); }
  int Step(CTimedProgressCtrl*) override { return 0; }
  void End(CTimedProgressCtrl*) override {}
  std::vector<std::string> captions;
};

} // namespace

TEST(StripeLayoutTest, SearchProgressIsCaptionedInTheProgramsLanguage)
{
  struct Case
  {
    int language;
    const char* caption;
  };
  const Case cases[] = {{LANGUAGE_ENGLISH, "Design"},
                        {LANGUAGE_CHINESE_SIMPLIFIED, "设计"},
                        {LANGUAGE_CHINESE_TRADITIONAL, "設計"}};
  const int oldLanguage = GetStringLanguage();
  for (const Case& c : cases)
  {
    SetStringLanguage(c.language);
    CaptionBackend backend;
    CProgressBackend* old = SetThreadProgressBackend(&backend);
    CStripeLayout l = MakeLayout(TRUE, TRUE, 80, 120, 100, 60, 90, 75, 6, 6, 6, 45, 45, 45);
    l.Compute();
    SetThreadProgressBackend(old);
    ASSERT_FALSE(backend.captions.empty()) << c.language;
    for (const std::string& caption : backend.captions)
      EXPECT_EQ(caption, c.caption) << c.language;
  }
  SetStringLanguage(oldLanguage);
}
