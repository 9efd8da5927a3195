#include "imaging/Label.h"

#include "platform/core/FontRaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

int TurnedBit(const std::vector<BYTE>& bits, int height, int row, int j)
{
  const std::size_t rowBytes = (static_cast<std::size_t>(height) + 7) / 8;
  return (bits[row * rowBytes + j / 8] >> (7 - j % 8)) & 1;
}

int InkInRow(const std::vector<BYTE>& bits, int height, int row)
{
  int n = 0;
  for (int j = 0; j < height; ++j)
    n += TurnedBit(bits, height, row, j);
  return n;
}

} // namespace

TEST(LabelTest, EmptyTextGivesNothing)
{
  int height = -1, width = -1;
  EXPECT_TRUE(MeasureLabel("", &height, &width));
  EXPECT_EQ(height, 0);
  EXPECT_EQ(width, 0);

  std::vector<BYTE> bits(10, 0xFF);
  height = width = -1;
  EXPECT_TRUE(RenderLabelRotated("", &bits, &height, &width));
  EXPECT_EQ(height, 0);
  EXPECT_EQ(width, 0);
  EXPECT_TRUE(bits.empty());
}

TEST(LabelTest, TurnedLabelHoldsTheTextColumnByColumn)
{
  int height = 0, width = 0;
  ASSERT_TRUE(MeasureLabel("AB", &height, &width));
  EXPECT_EQ(height, 200);
  // Two capitals of Arial's advance (1366 of 2048 units) at a 200-pixel cell
  // (ascent plus descent 2288 units): about 119 pixels each.
  EXPECT_GE(width, 234);
  EXPECT_LE(width, 244);

  std::vector<BYTE> bits;
  int h = 0, w = 0;
  ASSERT_TRUE(RenderLabelRotated("AB", &bits, &h, &w));
  EXPECT_EQ(h, height);
  EXPECT_EQ(w, width);
  ASSERT_EQ(bits.size(), static_cast<std::size_t>(w) * ((h + 7) / 8));
  EXPECT_TRUE(std::any_of(bits.begin(), bits.end(), [](BYTE b) { return b != 0; }));

  // Row c is text column c read from the bottom up.
  CFontRaster font;
  ASSERT_TRUE(font.Open("Arial", 200));
  TEXTBITMAP line;
  ASSERT_TRUE(font.RenderText("AB", 1, &line));
  ASSERT_EQ(line.width, w);
  ASSERT_EQ(line.height, h);
  for (int c = 0; c < w; ++c)
    for (int j = 0; j < h; ++j)
      ASSERT_EQ(TurnedBit(bits, h, c, j), line.IsInk(c, h - 1 - j)) << "row " << c << " bit " << j;
}

TEST(LabelTest, TurnedLabelIsUprightTextTurnedAQuarter)
{
  // "L": its stem comes first and spans the capital's height; its foot comes
  // last and lies on the baseline, which is near the start of each turned row
  // (the bottom of the text).
  std::vector<BYTE> bits;
  int h = 0, w = 0;
  ASSERT_TRUE(RenderLabelRotated("L", &bits, &h, &w));
  int first = -1, last = -1;
  for (int c = 0; c < w; ++c)
    if (InkInRow(bits, h, c) > 0)
    {
      if (first < 0)
        first = c;
      last = c;
    }
  ASSERT_GE(first, 0);
  EXPECT_LT(first, w / 3);
  EXPECT_GT(InkInRow(bits, h, first + 5), 100) << "the stem";
  EXPECT_LT(InkInRow(bits, h, last - 2), 40) << "the foot";
  for (int j = h / 2; j < h; ++j)
    EXPECT_EQ(TurnedBit(bits, h, last - 2, j), 0) << "the foot is at the bottom of the text, bit " << j;
}

TEST(FontRasterTest, ArialResolvesToTheMetricCompatibleFamily)
{
  FONTMATCH match;
  ASSERT_TRUE(FindFontFile("Arial", false, false, &match));
  EXPECT_EQ(match.family, "Liberation Sans");

  CFontRaster font;
  ASSERT_TRUE(font.Open("Arial", 200));
  EXPECT_EQ(font.GetFamily(), "Liberation Sans");
  EXPECT_EQ(font.GetAscent() + font.GetDescent(), 200);
  // 1854 of 2288 units above the baseline.
  EXPECT_NEAR(font.GetAscent(), 162, 1);
}

TEST(FontRasterTest, LinesAreLaidOutByWholeAdvancesWithoutKerning)
{
  CFontRaster font;
  ASSERT_TRUE(font.Open("Arial", 120));
  const SIZE a = font.MeasureText("A");
  const SIZE v = font.MeasureText("V");
  const SIZE av = font.MeasureText("AV");
  EXPECT_EQ(av.cx, a.cx + v.cx);
  EXPECT_EQ(av.cy, 120);
  EXPECT_EQ(font.MeasureText("").cx, 0);
  // Bytes that are not UTF-8 still take a place on the line.
  EXPECT_GT(font.MeasureText("A\xff").cx, a.cx);

  // Both depths draw the same line in the same extent.
  TEXTBITMAP grey, mono;
  ASSERT_TRUE(font.RenderText("AV", 8, &grey));
  ASSERT_TRUE(font.RenderText("AV", 1, &mono));
  ASSERT_EQ(grey.width, av.cx);
  ASSERT_EQ(mono.width, av.cx);
  ASSERT_EQ(grey.height, 120);
  ASSERT_EQ(mono.stride, (av.cx + 7) / 8);
  int inkGrey = 0, inkMono = 0, both = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < av.cx; ++x)
    {
      inkGrey += grey.IsInk(x, y);
      inkMono += mono.IsInk(x, y);
      both += grey.IsInk(x, y) && mono.IsInk(x, y);
    }
  EXPECT_GT(inkMono, 1000);
  EXPECT_GT(both, 0.9 * std::max(inkGrey, inkMono));
  EXPECT_FALSE(font.RenderText("AV", 4, &grey));
}

TEST(FontRasterTest, MissingFontFileFails)
{
  CFontRaster font;
  EXPECT_FALSE(font.OpenFile("/nonexistent/font.ttf", 0, 100));
  EXPECT_FALSE(font.IsOpen());
  EXPECT_EQ(font.MeasureText("A").cx, 0);
  TEXTBITMAP line;
  EXPECT_FALSE(font.RenderText("A", 1, &line));
  EXPECT_FALSE(font.Open("Arial", 0)) << "no cell height";
}
