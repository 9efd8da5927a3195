// Colour codes: the worked codes with their numbers and colours, the invalid
// ones (digits past the int range among them), the Z greys, the integer HSV
// at each sector edge, every code of both charts valid and numbered apart,
// and arbitrary text that never crashes.
#include "adjust/ColorCode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>

// A Y number is 5600 + 100 * (5 * (page - 1) + step) + 10 * row + column. The last two digits
// before the point are row and column, and the step is half the fraction digit, rounded down.
// Y1234.7 is page 12, row 3, column 4, step 3: 5600 + 5800 + 34 = 11434.
TEST(ColorCodeTest, WorkedCodesGiveTheirNumbersAndColours)
{
  struct Case
  {
    const char* code;
    int number;
    int b, g, r;
  } cases[] = {
    {"Y1234", 11134, 135, 215, 163},   {"Y1234.7", 11434, 135, 215, 159}, {"y1234.7", 11434, 135, 215, 159},
    {"Y111", 5611, 235, 235, 255},     {"Y199.9", 6099, 0, 4, 71},        {"Z512", 31625, 162, 165, 160},
    {"z100", 31501, 255, 255, 255},    {"Z901", 31519, 0, 0, 0},          {"Y234.-2", 6034, 135, 140, 215},
    {"Y134.8", 6034, 135, 140, 215},   {"Y 1234", 11134, 135, 215, 163},  {"Y+1234.+7", 11434, 135, 215, 159},
    {"Y1234.17", 11434, 135, 215, 159}, {"Y1234x.7", 11434, 135, 215, 159},
  };
  for (const Case& c : cases)
  {
    // A negative fraction steps back into the page before: Y234.-2 gives 5600 + 100 * (5 - 1) + 34
    // = 6034, the same number as Y134.8.
    EXPECT_EQ(ParseColorCode(c.code), c.number) << c.code;
    BYTE out[3] = {};
    ASSERT_EQ(ColorCodeToRgb(c.code, out), 0) << c.code;
    EXPECT_EQ(out[0], c.b) << c.code;
    EXPECT_EQ(out[1], c.g) << c.code;
    EXPECT_EQ(out[2], c.r) << c.code;
  }
}

// Y1243 has its column below its row, Y110 has column 0, Y099 has page 0 and Z126 a column above
// 25. Z4294967808 is 2^32 + 512, which 32-bit wrapping would turn into the valid Z512.
TEST(ColorCodeTest, InvalidCodesLeaveTheOutputAlone)
{
  for (const char* bad : {"Y1243", "Y110", "Y4100", "Y099", "Y134.-2", "Z126", "Z1000", "Z099", "Q111", "", "Y",
                          "Z", "Y-1234",
                          // digits past the int range, in the number or the fraction
                          "Y99999999999", "Y4294967307", "Z4294967808", "Y1234.99999999999", "Y-99999999999"})
  {
    EXPECT_EQ(ParseColorCode(bad), -1) << bad;
    // Three different non-zero values, so that clearing or swapping the bytes would show.
    BYTE out[3] = {1, 2, 3};
    EXPECT_EQ(ColorCodeToRgb(bad, out), -1) << bad;
    EXPECT_EQ(out[0], 1) << bad;
    EXPECT_EQ(out[1], 2) << bad;
    EXPECT_EQ(out[2], 3) << bad;
  }
  EXPECT_EQ(ParseColorCode(nullptr), -1);
}

TEST(ColorCodeTest, ZGreys)
{
  const int light[9] = {255, 239, 229, 216, 203, 190, 177, 164, 151};
  const int dark[9] = {138, 125, 109, 93, 77, 61, 45, 29, 0};
  for (int p = 1; p <= 9; ++p)
    for (int m = 0; m < 2; ++m)
    {
      const std::string code = "Z" + std::to_string(p) + "0" + std::to_string(m);
      BYTE out[3];
      ASSERT_EQ(ColorCodeToRgb(code.c_str(), out), 0) << code;
      // Column 00 holds the lighter half of the scale and column 01 the darker; Z900 at 151 is
      // followed by Z101 at 138.
      const int grey = m ? dark[p - 1] : light[p - 1];
      EXPECT_EQ(out[0], grey) << code;
      EXPECT_EQ(out[1], grey) << code;
      EXPECT_EQ(out[2], grey) << code;
    }
}

// The low byte of levels is the highest component and the next byte the saturation. With 200 and
// 100 at hue 30, the lowest component is 200 - 200 * 100 / 255 = 122 and the middle one 122 + 78 *
// 30 / 60 = 161, all in integers.
TEST(ColorCodeTest, HueLevelsAtTheSectorEdges)
{
  struct Case
  {
    unsigned levels;
    int hue;
    int r, g, b;
  } cases[] = {
    {200 | 255 << 8, 0, 200, 0, 0},     {200 | 255 << 8, 59, 200, 196, 0},  {200 | 255 << 8, 60, 200, 200, 0},
    {200 | 255 << 8, 119, 4, 200, 0},   {200 | 255 << 8, 120, 0, 200, 0},   {200 | 255 << 8, 180, 0, 200, 200},
    {200 | 255 << 8, 240, 0, 0, 200},   {200 | 255 << 8, 300, 200, 0, 200}, {200 | 255 << 8, 359, 200, 0, 4},
    {200 | 255 << 8, 360, 200, 0, 0},   {200 | 255 << 8, -60, 200, 0, 200}, {200 | 255 << 8, -1, 200, 0, 4},
    {200 | 100 << 8, 30, 200, 161, 122}, {200 | 0 << 8, 120, 200, 200, 200}, {90 | 255 << 8, 0x7FFF, 90, 90, 90},
    // bits above the saturation byte are not read
    {0x10000u | 200 | 255 << 8, 120, 0, 200, 0},
  };
  // Hues -1 and 360 wrap to 359 and 0, but 0x7FFF gives a grey even at full saturation instead of
  // wrapping to hue 7.
  for (const Case& c : cases)
  {
    BYTE out[3];
    HueLevelsToRgb(c.levels, c.hue, out);
    EXPECT_EQ(out[2], c.r) << c.hue << " " << c.levels;
    EXPECT_EQ(out[1], c.g) << c.hue << " " << c.levels;
    EXPECT_EQ(out[0], c.b) << c.hue << " " << c.levels;
  }
}

// Columns start at the row because a smaller column is invalid. That makes 40 * 45 * 5 = 9000 Y
// codes and 9 * 26 = 234 Z codes; both go into one set, so a number shared between the charts
// would also make it smaller than the count.
TEST(ColorCodeTest, EveryChartCodeIsValidAndNumberedApart)
{
  std::set<int> numbers;
  int codes = 0;
  for (int page = 1; page <= 40; ++page)
    for (int row = 1; row <= 9; ++row)
      for (int column = row; column <= 9; ++column)
        for (int step = 0; step <= 4; ++step)
        {
          std::string code = "Y" + std::to_string(page) + std::to_string(row) + std::to_string(column);
          if (step)
            code += "." + std::to_string(2 * step);
          const int n = ParseColorCode(code.c_str());
          EXPECT_EQ(n, 5600 + 100 * (5 * (page - 1) + step) + 10 * row + column) << code;
          EXPECT_LT(n, 31500) << code;
          numbers.insert(n);
          ++codes;
        }
  for (int row = 1; row <= 9; ++row)
    for (int column = 0; column <= 25; ++column)
    {
      char code[8];
      std::snprintf(code, sizeof code, "Z%d%02d", row, column);
      const int n = ParseColorCode(code);
      EXPECT_GE(n, 31501) << code;
      EXPECT_LE(n, 31759) << code;
      numbers.insert(n);
      ++codes;
    }
  EXPECT_EQ(int(numbers.size()), codes);
}

TEST(ColorCodeTest, ArbitraryTextNeverCrashes)
{
  std::mt19937 random(77);
  const std::string alphabet = "YyZz0123456789.-+ \t";
  for (int i = 0; i < 20000; ++i)
  {
    std::string code(size_t(random() % 24), ' ');
    // About three in four characters can occur in a code, so that some texts get past the first
    // letter. The others are arbitrary bytes, and a zero among them ends the text early for
    // c_str().
    for (char& ch : code)
      ch = random() % 4 ? alphabet[random() % alphabet.size()] : char(random() % 256);
    BYTE out[3];
    const int n = ParseColorCode(code.c_str());
    EXPECT_EQ(ColorCodeToRgb(code.c_str(), out), n < 0 ? -1 : 0) << code;
    EXPECT_TRUE(n == -1 || (n >= 5600 && n < 31500) || (n > 31500 && n <= 31759)) << code;
  }
}
