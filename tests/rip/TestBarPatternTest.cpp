// The test-bar pattern: its dots for the extreme and a middle tint, the order
// in which rows are handed out, and the failure without a pattern.
#include "rip/TestBarPattern.h"

#include "halftone/ErrorDiffusion.h"
#include "platform/core/Exceptions.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// Sets the parameter file before building, because Build throws CFileException when that file
// cannot be opened.
CTestBarPattern MakePattern(int width, BYTE tint)
{
  CTestBarPattern pattern;
  pattern.SetParameterFile(ShippedResource(CErrorDiffusion::PARAMETER_FILE));
  pattern.Build(width, tint);
  return pattern;
}

// Which pattern row a returned pointer is.
int RowOf(const CTestBarPattern& pattern, const BYTE* row)
{
  // The row must point into this pattern's own buffer, and the strip width must not be 0 because
  // it is the divisor.
  return static_cast<int>((row - pattern.GetPattern().data()) / pattern.GetStripWidth());
}

} // namespace

TEST(TestBarPatternTest, TintsGiveTheirShareOfDots)
{
  struct Case
  {
    int width;
    BYTE tint;
    // The expected share is tint / 255, give or take about 0.02: 128 gives 0.502 and 26 gives
    // 0.102. Tints 0 and 255 must be exact.
    double low, high; // share of dots
  } const cases[] = {
      {5, 255, 1.0, 1.0}, {5, 0, 0.0, 0.0}, {12, 128, 0.48, 0.52}, {3, 26, 0.08, 0.12},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " tint " << int(c.tint));
    const CTestBarPattern pattern = MakePattern(c.width, c.tint);
    const std::vector<BYTE>& dots = pattern.GetPattern();
    ASSERT_EQ(dots.size(), static_cast<std::size_t>(c.width) * 2852);
    EXPECT_TRUE(std::all_of(dots.begin(), dots.end(), [](BYTE b) { return b <= 1; }));
    // Dots are bytes of 0 or 1, so their mean is the inked share; starting from 0.0 keeps the sum
    // in double.
    const double share = std::accumulate(dots.begin(), dots.end(), 0.0) / static_cast<double>(dots.size());
    EXPECT_GE(share, c.low);
    EXPECT_LE(share, c.high);
  }
}

TEST(TestBarPatternTest, RowsComeBlockByBlockSkippingTheLastRowOfEachBlock)
{
  CTestBarPattern pattern = MakePattern(4, 100);
  // call number (1-based) -> pattern row
  struct Step
  {
    // Blocks are 92 rows, 31 of them in 2852. Block 0 gives rows 1 to 90 and skips 91; block 1
    // starts at row 92 with call 91 and gives 91 rows. Call 2820 reaches row 2850, and the next
    // one wraps to row 92, not to block 0.
    int call, row;
  } const steps[] = {
      {1, 1}, {90, 90}, {91, 92}, {181, 182}, {182, 184}, {2730, 2760}, {2820, 2850}, {2821, 92}, {2911, 182},
  };
  // Carries on across the steps, so their call numbers must rise; otherwise row stays null.
  int call = 0;
  for (const Step& s : steps)
  {
    const BYTE* row = nullptr;
    while (call < s.call)
    {
      row = pattern.GetNextRow();
      ++call;
    }
    EXPECT_EQ(RowOf(pattern, row), s.row) << "call " << s.call;
  }
}

TEST(TestBarPatternTest, ReadPositionIsProgramWideAndResetByEveryBuild)
{
  CTestBarPattern a = MakePattern(2, 200);
  CTestBarPattern b = MakePattern(3, 50); // resets the position a had
  for (int i = 0; i < 95; ++i)
    a.GetNextRow();
  // The position names the row last handed out: call 91 gave row 92, so call 95 gave row 96, which
  // is 1 * 92 + 4.
  EXPECT_EQ(CTestBarPattern::GetReadBlock(), 1);
  EXPECT_EQ(CTestBarPattern::GetReadRow(), 4);
  // b reads on from where a left the shared position.
  EXPECT_EQ(RowOf(b, b.GetNextRow()), 97);

  a.Build(2, 200);
  EXPECT_EQ(CTestBarPattern::GetReadBlock(), 0);
  EXPECT_EQ(CTestBarPattern::GetReadRow(), 0);
  EXPECT_EQ(RowOf(a, a.GetNextRow()), 1);
}

TEST(TestBarPatternTest, NoPatternThrowsItsText)
{
  CTestBarPattern never;
  // Width 0 builds without throwing but leaves no dots, so it must fail like a pattern never
  // built.
  CTestBarPattern empty = MakePattern(0, 128);
  for (CTestBarPattern* p : {&never, &empty})
  {
    try
    {
      p->GetNextRow();
      ADD_FAILURE() << "no exception";
    }
    catch (const CMessageException& e)
    {
      EXPECT_EQ(e.GetErrorMessage(), "halftonedbuffer have not been initialed!");
    }
  }
}

TEST(TestBarPatternTest, MissingSelectorFileThrowsAndLeavesNoPattern)
{
  CTestBarPattern pattern = MakePattern(4, 128);
  // Shows that the later false comes from the failed Build dropping an existing pattern.
  ASSERT_TRUE(pattern.IsBuilt());
  pattern.SetParameterFile("/nonexistent/EDPar.txt");
  EXPECT_THROW(pattern.Build(4, 128), CFileException);
  EXPECT_FALSE(pattern.IsBuilt());
  EXPECT_THROW(pattern.GetNextRow(), CMessageException);
}
