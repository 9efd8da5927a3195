// The integer range prompt: both bounds filled in as plain decimal numbers
// (signs kept, no grouping), in the language the string table is set to.
#include "platform/gui/IntegerRangeText.h"

#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

class IntegerRangeTextTest : public ::testing::Test
{
protected:
  void TearDown() override { SetStringLanguage(LANGUAGE_ENGLISH); }
};

TEST_F(IntegerRangeTextTest, FillsInBothBounds)
{
  struct
  {
    int low, high;
    const char* text;
  } const cases[] = {
    {5, 30, "Please enter an integer between 5 and 30."},
    {-40, -5, "Please enter an integer between -40 and -5."},
    {INT_MIN, INT_MAX, "Please enter an integer between -2147483648 and 2147483647."},
  };
  SetStringLanguage(LANGUAGE_ENGLISH);
  for (const auto& c : cases)
    EXPECT_EQ(IntegerRangeText(c.low, c.high), c.text) << c.low << ".." << c.high;
}

TEST_F(IntegerRangeTextTest, FollowsTheStringLanguage)
{
  SetStringLanguage(LANGUAGE_CHINESE_SIMPLIFIED);
  EXPECT_EQ(IntegerRangeText(-3, 1000), "请输入一个介于 -3 和 1000 之间的整数。");
  SetStringLanguage(LANGUAGE_CHINESE_TRADITIONAL);
  EXPECT_EQ(IntegerRangeText(-3, 1000), "請輸入一個介於 -3 和 1000 之間的整數。");
  SetStringLanguage(LANGUAGE_ENGLISH);
  EXPECT_EQ(IntegerRangeText(-3, 1000), "Please enter an integer between -3 and 1000.");
}

} // namespace
