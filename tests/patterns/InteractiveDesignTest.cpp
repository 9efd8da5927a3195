// The Interactive page's search against a layout that records the ranges of
// every calculation and answers from a script: the tolerance schedule, the
// rings of the exploration, the dedupe of the list and its lines.
#include "patterns/DesignTexts.h"
#include "patterns/InteractiveDesign.h"

#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"

#include "tests/patterns/Degrees.h"

#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <functional>

namespace {


struct RANGES
{
  double a0, a1, ai, o0, o1, oi;
  int w0, w1, wi, h0, h1, hi;
};

// A design the stub hands back: width, height, oblique width, angle (deg).
struct DESIGN
{
  double w, h, o, a;
};

class CStubLayout : public CStripeLayout
{
public:
  // Answers the n-th call (0-based): a design, or nothing for -1.
  std::function<int(int n, const RANGES& r, DESIGN* d)> answer;
  std::vector<RANGES> calls;

  int Compute() override
  {
    const RANGES r{m_dAngleMin,  m_dAngleMax,  m_dAngleIdeal, m_dObliqueMin, m_dObliqueMax, m_dObliqueIdeal,
                   m_nWidthMin,  m_nWidthMax,  m_nWidthIdeal, m_nHeightMin,  m_nHeightMax,  m_nHeightIdeal};
    calls.push_back(r);
    DESIGN d{};
    const int result = answer ? answer(static_cast<int>(calls.size()) - 1, r, &d) : -1;
    if (result == 0)
    {
      m_dWidth = d.w;
      m_dHeight = d.h;
      m_dObliqueWidth = d.o;
      m_dAngle = d.a * kDeg;
    }
    return result;
  }
};

struct InteractiveDesignTest : ::testing::Test
{
  void SetUp() override
  {
    design.m_pRecord = &record;
    design.m_showMessage = [this](int id) { messages.push_back(id); };
    design.m_dWidth = 1000;
    design.m_dHeight = 800;
    design.m_dAngle = 45;
    design.m_dObliqueWidth = 40;
  }
  void Modifiable(BOOL angle, BOOL oblique, BOOL width, BOOL height)
  {
    design.m_bModifyAngle = angle;
    design.m_bModifyOblique = oblique;
    design.m_bModifyWidth = width;
    design.m_bModifyHeight = height;
  }
  CInteractiveDesign design;
  StripeDesignRecord record;
  CStubLayout layout;
  std::vector<int> messages;
};

} // namespace

TEST_F(InteractiveDesignTest, ToleranceScheduleWidensFiveTimes)
{
  Modifiable(TRUE, TRUE, TRUE, TRUE);
  record.dObliqueWidth = 7.0;
  design.m_aResults = {record};
  EXPECT_EQ(design.Design(layout), CInteractiveDesign::Failed);
  ASSERT_EQ(layout.calls.size(), 5u);
  const double angle[5][2] = {{43.125, 46.875}, {41.25, 48.75}, {37.5, 52.5}, {30, 60}, {0, 90}};
  const double oblique[5][2] = {{35, 45}, {30, 50}, {20, 60}, {1, 80}, {1, 120}};
  const int width[5] = {25, 50, 100, 200, 400};
  const int height[5] = {20, 40, 80, 160, 320};
  for (size_t n = 0; n < 5; ++n)
  {
    const RANGES& r = layout.calls[n];
    EXPECT_DOUBLE_EQ(r.a0, angle[n][0]) << n;
    EXPECT_DOUBLE_EQ(r.a1, angle[n][1]) << n;
    EXPECT_DOUBLE_EQ(r.o0, oblique[n][0]) << n;
    EXPECT_DOUBLE_EQ(r.o1, oblique[n][1]) << n;
    EXPECT_EQ(r.w0, 1000 - width[n]) << n;
    EXPECT_EQ(r.w1, 1000 + width[n]) << n;
    EXPECT_EQ(r.h0, 800 - height[n]) << n;
    EXPECT_EQ(r.h1, 800 + height[n]) << n;
    EXPECT_EQ(r.ai, 45);
    EXPECT_EQ(r.oi, 40);
  }
  // Failure: 155, and list and record as they were.
  EXPECT_EQ(messages, std::vector<int>{IDS_DESIGN_FAILED});
  EXPECT_EQ(design.m_aResults.size(), 1u);
  EXPECT_EQ(record.dObliqueWidth, 7.0);
}

TEST_F(InteractiveDesignTest, WideningSizeRangesStopAtTheLargestInt)
{
  Modifiable(FALSE, FALSE, TRUE, FALSE);
  design.m_dWidth *= 2000000; // 2e9 pixels: the third widening passes INT_MAX
  design.Design(layout);
  ASSERT_EQ(layout.calls.size(), 5u);
  EXPECT_EQ(layout.calls[1].w1, 2100000000);
  EXPECT_EQ(layout.calls[4].w1, INT_MAX);
  EXPECT_EQ(layout.calls[4].w0, 1200000000);
}

TEST_F(InteractiveDesignTest, OnlyTheAngleModifiableOpensTheWholeRangeLast)
{
  Modifiable(TRUE, FALSE, FALSE, FALSE);
  design.m_dAngle = 80;
  design.Design(layout);
  ASSERT_EQ(layout.calls.size(), 5u);
  EXPECT_DOUBLE_EQ(layout.calls[3].a1, 90); // 80 + 15 clamped
  EXPECT_EQ(layout.calls[4].a0, 0);
  EXPECT_EQ(layout.calls[4].a1, 90);
  for (const RANGES& r : layout.calls)
  {
    EXPECT_EQ(r.o0, 40);
    EXPECT_EQ(r.o1, 40);
    EXPECT_EQ(r.w0, 1000);
    EXPECT_EQ(r.w1, 1000);
  }
}

TEST_F(InteractiveDesignTest, NothingModifiableIsOneCalculationAtTheIdeals)
{
  Modifiable(FALSE, FALSE, FALSE, FALSE);
  design.m_nUnit = 2; // mm at 254 dpi: 10 pixels a mm
  design.m_nResolution = 254;
  design.m_dWidth = 100.04;  // 1000.4 px
  design.m_dHeight = 80.05;  // 800.5 px, rounded away from zero
  design.m_dObliqueWidth = 4.0;
  layout.answer = [](int, const RANGES&, DESIGN* d) {
    *d = {1000, 801, 40, 45};
    return 0;
  };
  ASSERT_EQ(design.Design(layout), CInteractiveDesign::Found);
  ASSERT_EQ(layout.calls.size(), 1u);
  const RANGES& r = layout.calls[0];
  EXPECT_EQ(r.a0, 45);
  EXPECT_EQ(r.a1, 45);
  EXPECT_NEAR(r.o0, 40, 1e-9);
  EXPECT_EQ(r.o0, r.o1);
  EXPECT_EQ(r.w0, 1000);
  EXPECT_EQ(r.w1, 1000);
  EXPECT_EQ(r.h0, 801);
  EXPECT_EQ(r.h1, 801);
  EXPECT_EQ(design.m_aResults.size(), 1u);
}

TEST_F(InteractiveDesignTest, ObliqueWidthBelowAPixelMeansNoStripes)
{
  design.m_nUnit = 1;
  design.m_dObliqueWidth = 0.003; // 0.9 px at 300 dpi
  record.dObliqueWidth = 12;
  EXPECT_EQ(design.Design(layout), CInteractiveDesign::NoStripes);
  EXPECT_EQ(record.dObliqueWidth, -1.0);
  EXPECT_TRUE(layout.calls.empty());
}

TEST_F(InteractiveDesignTest, RingsAreMarkedAroundTheDesignFoundAndSkippedOutward)
{
  // Angle and oblique width modifiable; the first attempt finds a design at
  // the ideals: ring 0 for both. Steps from the first attempt's box: angle
  // span 1.875 -> s 2.34375 -> step 0.46875; oblique span 5 -> step 1.25.
  Modifiable(TRUE, TRUE, FALSE, FALSE);
  const double aStep = 0.46875, oStep = 1.25;
  layout.answer = [&](int n, const RANGES& r, DESIGN* d) {
    if (n == 0)
    {
      *d = {1000, 800, 40, 45};
      return 0;
    }
    // Only the box of angle ring 0 and oblique ring 2 finds another design.
    if (std::fabs(r.a1 - 45 - aStep) < 1e-9 && std::fabs(r.o1 - 40 - 3 * oStep) < 1e-9)
    {
      *d = {1000, 800, 43, 45.5};
      return 0;
    }
    return -1;
  };
  ASSERT_EQ(design.Design(layout), CInteractiveDesign::Found);
  // Marked: every combination with a ring 0. Visited angle ring outermost;
  // after (0, 2) found a design, (0, 3) and (0, 4) are skipped.
  const int expected[][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  ASSERT_EQ(layout.calls.size(), 1 + std::size(expected));
  for (size_t k = 0; k < std::size(expected); ++k)
  {
    const RANGES& r = layout.calls[k + 1];
    EXPECT_NEAR(r.a0, 45 - (expected[k][0] + 1) * aStep, 1e-9) << k;
    EXPECT_NEAR(r.a1, 45 + (expected[k][0] + 1) * aStep, 1e-9) << k;
    EXPECT_NEAR(r.o0, 40 - (expected[k][1] + 1) * oStep, 1e-9) << k;
    EXPECT_NEAR(r.o1, 40 + (expected[k][1] + 1) * oStep, 1e-9) << k;
    EXPECT_EQ(r.w0, 1000);
  }
  EXPECT_EQ(design.m_aResults.size(), 2u);
}

TEST_F(InteractiveDesignTest, DesignFarFromTheIdealStartsTheRingsThere)
{
  // Only the angle: the design found lies 3.5 steps off, in ring 3; only
  // ring 3 is marked (at it and at or below it at once).
  Modifiable(TRUE, FALSE, FALSE, FALSE);
  const double aStep = 0.46875;
  layout.answer = [&](int n, const RANGES&, DESIGN* d) {
    *d = {1000, 800, 40, 45 + 3.5 * aStep};
    return n == 0 ? 0 : -1;
  };
  ASSERT_EQ(design.Design(layout), CInteractiveDesign::Found);
  ASSERT_EQ(layout.calls.size(), 2u);
  EXPECT_NEAR(layout.calls[1].a1, 45 + 4 * aStep, 1e-9);
}

TEST_F(InteractiveDesignTest, EqualDesignsAreListedOnce)
{
  design.m_dAngle = -45; // the typed sign leans every listed design
  design.m_nDropMode = 1;
  design.m_nDropNum = 1;
  design.m_nDropDen = 2;
  design.m_nRepeatFit = 3;
  const struct
  {
    DESIGN d;
    bool listed;
  } rows[] = {
    {{1000, 800, 40, 45}, true},
    {{1000, 800, 40.009, 45.09}, false},  // within 0.01 and 0.0017453 rad: the same
    {{1000, 800, 40.011, 45}, true},      // oblique width apart
    {{1000, 800, 40, 45.11}, true},       // angle apart
    {{1001, 800, 40, 45}, true},          // width apart
    {{1000, 799, 40, 45}, true},          // height apart
    {{1000.4, 800, 40, 45}, false},       // rounds to the first
  };
  size_t count = 0;
  for (const auto& row : rows)
  {
    layout.m_dWidth = row.d.w;
    layout.m_dHeight = row.d.h;
    layout.m_dObliqueWidth = row.d.o;
    layout.m_dAngle = row.d.a * kDeg;
    design.AddResult(layout);
    count += row.listed;
    ASSERT_EQ(design.m_aResults.size(), count) << row.d.w << " " << row.d.o << " " << row.d.a;
    // The record holds the design met last, listed or not.
    EXPECT_DOUBLE_EQ(record.dAngle, -row.d.a * kDeg);
    EXPECT_EQ(record.dObliqueWidth, row.d.o);
  }
  for (const StripeDesignRecord& r : design.m_aResults)
  {
    EXPECT_LT(r.dAngle, 0);
    EXPECT_EQ(r.nDropMode, 1);
    EXPECT_EQ(r.nDropDen, 2);
    EXPECT_EQ(r.nRepeatFit, 3);
  }
}

TEST_F(InteractiveDesignTest, AfterADesignTheRecordIsTheSelectedEntry)
{
  // The first attempt finds A; the exploration's second box finds B, which
  // the search meets last. The list shows entry 0 selected: the record must
  // be A.
  Modifiable(TRUE, TRUE, FALSE, FALSE);
  layout.answer = [](int n, const RANGES&, DESIGN* d) {
    if (n == 0)
      *d = {1000, 800, 40, 45};
    else if (n == 2)
      *d = {1000, 800, 42, 46};
    return n == 0 || n == 2 ? 0 : -1;
  };
  ASSERT_EQ(design.Design(layout), CInteractiveDesign::Found);
  ASSERT_EQ(design.m_aResults.size(), 2u);
  EXPECT_EQ(design.m_nSelected, 0);
  EXPECT_EQ(record.dObliqueWidth, 40);
  EXPECT_DOUBLE_EQ(record.dAngle, 45 * kDeg);
  design.SelectResult(1);
  EXPECT_EQ(record.dObliqueWidth, 42);
}

TEST_F(InteractiveDesignTest, OutOfMemoryEndsTheSearch)
{
  Modifiable(TRUE, TRUE, FALSE, FALSE);
  layout.answer = [](int n, const RANGES&, DESIGN* d) {
    *d = {1000, 800, 40, 45};
    return n == 0 ? 0 : -2;
  };
  ASSERT_EQ(design.Design(layout), CInteractiveDesign::Found);
  EXPECT_EQ(layout.calls.size(), 2u);
  EXPECT_EQ(messages, std::vector<int>{IDS_DESIGN_NO_MEMORY});
  layout.calls.clear();
  messages.clear();
  layout.answer = [](int, const RANGES&, DESIGN*) { return -2; };
  EXPECT_EQ(design.Design(layout), CInteractiveDesign::Failed);
  EXPECT_EQ(layout.calls.size(), 1u);
  EXPECT_EQ((messages), (std::vector<int>{IDS_DESIGN_NO_MEMORY, IDS_DESIGN_FAILED}));
}

TEST_F(InteractiveDesignTest, EscLeavesTheListTheChoiceAndTheRecord)
{
  Modifiable(TRUE, TRUE, FALSE, FALSE);
  layout.answer = [](int n, const RANGES&, DESIGN* d) {
    *d = {1000, 800, 40.0 + n, 45};
    return n == 0 || n == 2 ? 0 : -1;
  };
  ASSERT_EQ(design.Design(layout), CInteractiveDesign::Found);
  ASSERT_EQ(design.m_aResults.size(), 2u);
  design.SelectResult(1);
  const StripeDesignRecord chosen = record;
  // Esc in the first search, and in the exploration after a design was met.
  for (int escAt : {0, 1})
  {
    layout.calls.clear();
    layout.answer = [escAt](int n, const RANGES&, DESIGN* d) {
      if (n == escAt)
        throw IDS_USER_BREAK;
      *d = {1200, 900, 50.0 + n, 30};
      return 0;
    };
    EXPECT_THROW(design.Design(layout), int) << escAt;
    EXPECT_EQ(design.m_aResults.size(), 2u);
    EXPECT_EQ(design.m_nSelected, 1);
    EXPECT_EQ(record.nWidth, chosen.nWidth);
    EXPECT_EQ(record.dObliqueWidth, chosen.dObliqueWidth);
  }
}

TEST(DesignTextsTest, ListLinesAndDesignDataInEachUnit)
{
  SetStringLanguage(LANGUAGE_ENGLISH);
  StripeDesignRecord r;
  r.nWidth = 600;
  r.nHeight = 300;
  r.nDropMode = 1;
  r.nDropNum = 1;
  r.nDropDen = 2;
  r.dObliqueWidth = 30;
  r.dAngle = -45 * kDeg;
  r.nConstant = 1;
  r.nRepeatFit = 3;
  StripeDesignRecord plain = r;
  plain.nDropMode = 0;
  plain.nConstant = 0;
  plain.nRepeatFit = 1;
  plain.dAngle = 30 * kDeg;
  struct
  {
    const StripeDesignRecord* record;
    int unit;
    const char* line;
    const char* image;
    const char* stripe;
    const char* angle;
  } rows[] = {
    {&r, 0, "600x300, Hor 1:2; 30.00, -45.0, Constant, Both Repeat", "600 x 300, Hor 1:2", "30.00, Constant",
     "-45.0 Degree, Both Repeat"},
    {&r, 1, "2.00x1.00,Hor 1:2; 0.10, -45.0, Constant, Both Repeat", "2.00 x 1.00, Hor 1:2", "0.10, Constant",
     "-45.0 Degree, Both Repeat"},
    {&r, 2, "50.8x25.4,Hor 1:2; 2.54, -45.0, Constant, Both Repeat", "50.8 x 25.4, Hor 1:2", "2.54, Constant",
     "-45.0 Degree, Both Repeat"},
    {&plain, 0, "600x300, Normal; 30.00, 30.0, Hor. Repeat", "600 x 300, Normal", "30.00", " 30.0 Degree, Hor. Repeat"},
  };
  for (const auto& row : rows)
  {
    EXPECT_EQ(FormatResultLine(*row.record, row.unit, 300), row.line);
    const DESIGNDATATEXTS t = FormatDesignData(*row.record, row.unit, 300);
    EXPECT_EQ(t.strImage, row.image);
    EXPECT_EQ(t.strStripe, row.stripe);
    EXPECT_EQ(t.strAngle, row.angle);
  }
  StripeDesignRecord none = r;
  none.nDropMode = 2;
  EXPECT_EQ(FormatResultLine(none, 0, 300), "600x300, Ver 1:2; 30.00, -45.0, Constant, Both Repeat");
  none.dObliqueWidth = -1.0;
  const DESIGNDATATEXTS empty = FormatDesignData(none, 0, 300);
  EXPECT_TRUE(empty.strImage.empty() && empty.strStripe.empty() && empty.strAngle.empty());
}
