#include "imaging/CurveTrace.h"

#include "PathRasterTestSupport.h"

#include <cstring>

using namespace pathraster_test;

namespace {

class CurveTraceTest : public ::testing::Test
{
protected:
  void SetUp() override { EnsureScreenBuffer(); }
};

} // namespace

TEST_F(CurveTraceTest, RepeatedFirstPointDrawsTheStraightLine)
{
  auto pts = Points({{0, 0}, {0, 0}, {10, 5}});
  POINT out[64];
  const int n = TraceCurve(3, pts.data(), 64, out);
  ASSERT_EQ(n, 11);
  EXPECT_EQ(Str(out, n), "(0,0)(1,1)(2,1)(3,2)(4,2)(5,3)(6,3)(7,4)(8,4)(9,5)(10,5)");
  // Compacted in place; the freed slot repeats the last point.
  EXPECT_EQ(Str(pts), "(0,0)(10,5)(10,5)");
}

// Two points get their midpoint inserted; a caller whose array holds only
// the two points must not see anything written past it (AddressSanitizer
// watches the exact-size vector).
TEST_F(CurveTraceTest, TwoPointsNeedNoRoomForTheMidpoint)
{
  auto pts = Points({{0, 0}, {10, 5}});
  POINT out[64];
  EXPECT_EQ(TraceCurve(2, pts.data(), 64, out), 11);
  EXPECT_EQ(Str(pts), "(0,0)(10,5)");
}

TEST_F(CurveTraceTest, CompactedArrayStillDescribesTheCurve)
{
  auto pts = Points({{0, 100}, {0, 100}, {0, 100}, {50, 20}, {100, 0}});
  POINT a[1024], b[1024];
  const int n = TraceCurve(5, pts.data(), 1024, a);
  ASSERT_GT(n, 0);
  EXPECT_EQ(Str(pts), "(0,100)(50,20)(100,0)(100,0)(100,0)");
  // Tracing the caller's array again gives the same curve.
  EXPECT_EQ(TraceCurve(5, pts.data(), 1024, b), n);
  EXPECT_EQ(Str(a, n), Str(b, n));
  EXPECT_TRUE(IsEightConnected(a, n));
}

TEST_F(CurveTraceTest, FailuresAndLimits)
{
  auto one = Points({{7, 8}, {7, 8}});
  POINT out[64] = {};
  EXPECT_EQ(TraceCurve(2, one.data(), 64, out), -1);
  EXPECT_EQ(Str(out, 1), "(7,8)");
  EXPECT_EQ(TraceCurve(2, nullptr, 64, out), -1);
  EXPECT_EQ(TraceCurve(0, one.data(), 64, out), -1);

  auto pts = Points({{0, 0}, {10, 5}, {20, 0}});
  POINT full[64];
  const int n = TraceCurve(3, pts.data(), 64, full);
  ASSERT_GT(n, 5);
  std::vector<POINT> five(5);
  EXPECT_EQ(TraceCurve(3, pts.data(), 5, five.data()), -1);
  EXPECT_EQ(Str(five), Str(full, 5));

  // Without an output array: an upper bound for sizing one.
  const int bound = TraceCurve(3, pts.data(), 0, nullptr);
  EXPECT_GE(bound, n);
  EXPECT_LE(bound, n + 20);
}

TEST(ParseCurvePointsTest, Texts)
{
  struct Case
  {
    const char* text;
    int countIn;
    int count;
    int pairsRead;
    const char* points;
  } cases[] = {
      {"2 0 100 100 0", 0, 2, 2, "(0,100)(100,0)"},
      {"3,10,20,30,40,50", 0, 3, 3, "(10,20)(30,40)(50,0)"}, // a missing y is 0
      {"4 1 2 3 4", 0, 2, 2, "(1,2)(3,4)"},                  // count lowered to the pairs
      {"1 1 2 3 4", 0, 1, 1, "(1,2)"},
      {"0 9 9", 0, 0, 1, "(9,9)"},   // a token follows the count: one pair is read
      {"  ,, ", 5, 0, 0, ""},        // no tokens: a positive count becomes 0
      {"", -3, -3, 0, ""},
      {"2 x 7 8 9", 0, 2, 2, "(0,7)(8,9)"}, // not a number reads as 0
  };
  for (const Case& c : cases)
  {
    std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
    int count = c.countIn;
    POINT pts[16] = {};
    ParseCurvePoints(text.data(), &count, pts);
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(Str(pts, c.pairsRead), c.points) << c.text;
  }
}

// A damaged profile value with a large count stops at the caller's array.
TEST(ParseCurvePointsTest, CountBeyondTheCapacity)
{
  std::string s = "40";
  for (int i = 0; i < 40; ++i)
    s += " " + std::to_string(i) + " " + std::to_string(2 * i);
  std::vector<char> text(s.begin(), s.end());
  text.push_back('\0');
  int count = 0;
  std::vector<POINT> pts(16);
  ParseCurvePoints(text.data(), &count, pts.data());
  EXPECT_EQ(count, 16);
  EXPECT_EQ(pts[15].x, 15);
  EXPECT_EQ(pts[15].y, 30);
  std::vector<POINT> four(4);
  std::vector<char> again(s.begin(), s.end());
  again.push_back('\0');
  ParseCurvePoints(again.data(), &count, four.data(), 4);
  EXPECT_EQ(count, 4);
}
