// The stored pressure curve, its traced table and the start-up table.
#include "tools/brushes/PressureCurve.h"

#include "tests/support/tools/ToolHarness.h"

#include "platform/core/Profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Copies the 256 entries out, so one result can be kept and compared while the curve builds again.
std::vector<int> TableOf(const CPressureCurve& curve)
{
  return {curve.Table(), curve.Table() + 256};
}

// Goes through ResetCurve and not the profile, so the expected table does not depend on what a
// test has stored. The check is an EXPECT because a gtest ASSERT returns without a value, which
// would not compile here.
std::vector<int> DefaultTable()
{
  CPressureCurve curve;
  curve.ResetCurve();
  EXPECT_EQ(curve.BuildPressureTable(), 0);
  return TableOf(curve);
}

void Store(int count, const char* text)
{
  WriteProfileInt("PressurePenAdjust", "ControlPointsCount", count);
  WriteProfileString("PressurePenAdjust", "ControlPoints", text);
}

TEST(PressureCurveTest, DefaultCurvePassesThroughItsThreePointsAndRises)
{
  CToolBench bench;
  const std::vector<int> t = DefaultTable();
  EXPECT_EQ(t[0], 0);
  // Points are in percent with y counted downward: (50, 75) is input 50 x 255 / 100 = 127.5 and
  // output 25 x 255 / 100 = 63.75, found in the table as 64 at index 127.
  EXPECT_EQ(t[127], 64);
  EXPECT_EQ(t[255], 255);
  for (int i = 1; i < 256; ++i)
    EXPECT_GE(t[i], t[i - 1]) << i;
  EXPECT_LT(t[64], 64) << "light pressure is damped";
}

TEST(PressureCurveTest, StoredTextRules)
{
  CToolBench bench;
  const std::vector<int> def = DefaultTable();
  const std::vector<POINT> defPoints = {{0, 100}, {50, 75}, {100, 0}};
  const struct
  {
    // A count below three is refused even when the text itself reads well; the whole stored curve
    // then gives way to the default, and none of its own points are mixed in.
    int count;
    const char* text;
    std::vector<POINT> points; // empty: the default curve
  } cases[] = {
      {3, "    0  100    50   75   100    0 ", {}},
      {3, "", {}},
      {2, "0 100 100 0", {}},
      {0, "0 100 50 50 100 0", {}},
      {4, "0 100 50 75 100 0", {}}, // fewer pairs than the count
      {3, "0,100,40,60,100,0", {{0, 100}, {40, 60}, {100, 0}}},
      {3, "0 100 40 60 100", {{0, 100}, {40, 60}, {100, 0}}}, // missing y reads 0
      // a damaged profile's coordinates stay within the editor's square
      {3, "-5 2147483647 50 -2147483648 2147483647 -1", {{0, 100}, {50, 0}, {100, 0}}},
  };
  for (const auto& c : cases)
  {
    Store(c.count, c.text);
    CPressureCurve curve;
    curve.LoadControlPoints();
    const std::vector<POINT>& want = c.points.empty() ? defPoints : c.points;
    ASSERT_EQ(curve.Points().size(), want.size()) << c.count << " '" << c.text << "'";
    for (std::size_t i = 0; i < want.size(); ++i)
    {
      EXPECT_EQ(curve.Points()[i].x, want[i].x) << c.text << " point " << i;
      EXPECT_EQ(curve.Points()[i].y, want[i].y) << c.text << " point " << i;
    }
    EXPECT_EQ(curve.BuildPressureTable(), 0) << c.text;
    if (c.points.empty())
    {
      ASSERT_EQ(curve.BuildPressureTable(), 0);
      EXPECT_EQ(TableOf(curve), def) << c.text;
    }
  }
}

TEST(PressureCurveTest, ADamagedCountAboveTheCopyReadsOnlyTheFirstTenPoints)
{
  CToolBench bench;
  std::string text;
  // Point i is (3i, 100 - 3i), so the tenth is (27, 73). Thirty pairs are still fewer than the
  // count of 1000: the count has to be cut to ten before it is held against the pairs, or the
  // default three points would come back.
  for (int i = 0; i < 30; ++i)
    text += std::to_string(i * 3) + " " + std::to_string(100 - i * 3) + " ";
  Store(1000, text.c_str());
  CPressureCurve curve;
  curve.LoadControlPoints();
  ASSERT_EQ(curve.Points().size(), 10U);
  EXPECT_EQ(curve.Points()[9].x, 27);
  EXPECT_EQ(curve.BuildPressureTable(), 0);
}

TEST(PressureCurveTest, OutputNearTheBottomCountsAsNoneAndSaveWritesFixedColumns)
{
  CToolBench bench;
  CPressureCurve curve;
  // y 97 stands for 3 percent of output, 3 x 255 / 100 = 7.65, so a plain conversion would put
  // about 8 in entry 0; the 0 expected below shows the cut-off at work.
  const POINT pts[3] = {{0, 97}, {50, 98}, {100, 0}};
  curve.SetPoints(pts, 3);
  ASSERT_EQ(curve.BuildPressureTable(), 0);
  EXPECT_EQ(curve.Table()[0], 0);
  EXPECT_LE(curve.Table()[127], 2) << "y 97..100 is output 0";
  curve.SaveControlPoints();
  EXPECT_EQ(GetProfileInt("PressurePenAdjust", "ControlPointsCount", 0), 3U);
  // "%5d%5d " per point; the profile file trims the ends of a value.
  EXPECT_EQ(GetProfileString("PressurePenAdjust", "ControlPoints"), "0   97    50   98   100    0");
}

TEST(PressureCurveTest, UntraceableCurveKeepsTheTableAndStartUpFallsBackToTheDefault)
{
  CToolBench bench;
  const std::vector<int> def = DefaultTable();
  CPressureCurve curve;
  // A new curve builds the default table without being loaded or reset. This table is the one the
  // failed build below must leave in place.
  ASSERT_EQ(curve.BuildPressureTable(), 0);
  const POINT same[3] = {{50, 50}, {50, 50}, {50, 50}};
  curve.SetPoints(same, 3);
  EXPECT_EQ(curve.BuildPressureTable(), -1);
  EXPECT_EQ(TableOf(curve), def) << "table kept";

  Store(3, "50 50 50 50 50 50");
  // Starts as zeros, so a start-up that wrote nothing would fail the comparison.
  int table[256] = {};
  CPressureCurve::BuildStartupTable(table);
  EXPECT_EQ(std::vector<int>(table, table + 256), def) << "never all zeros";

  // The profile is read again on the next call, so a good curve stored after the bad one takes
  // over.
  Store(3, "0 100 40 60 100 0");
  CPressureCurve::BuildStartupTable(table);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[102], 102) << "(40, 60) is input 102, output 102";
}
} // namespace
