#include "color/TextRasterizer.h"

#include "tests/imaging/TileMemoryFixture.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

class TextRasterizerTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    ASSERT_TRUE(m_narrow.Open("Arial Narrow", 40));
    ASSERT_TRUE(m_small.Open("Arial Narrow", 12));
  }

  // Every pixel of an 8-bit image, row by row.
  static std::vector<BYTE> Pixels(CTiledImage& img)
  {
    std::vector<BYTE> all(static_cast<std::size_t>(img.m_nWidth) * img.m_nHeight);
    for (int y = 0; y < img.m_nHeight; ++y)
      img.ReadRow(&all[static_cast<std::size_t>(y) * img.m_nWidth], y);
    return all;
  }

  CFontRaster m_narrow;
  CFontRaster m_small;
};

TEST_F(TextRasterizerTest, FontNamesResolveToTheMetricCompatibleFaces)
{
  EXPECT_EQ(m_narrow.GetFamily(), "Liberation Sans Narrow");
  CFontRaster arial;
  ASSERT_TRUE(arial.Open("Arial", 20));
  EXPECT_EQ(arial.GetFamily(), "Liberation Sans");
}

// A font made with a height and a width is its face scaled across: twice the
// average width doubles a line, the height stays, and 0 brings the face's own
// proportions back.
TEST_F(TextRasterizerTest, FontWidthScalesTheFaceAcross)
{
  const std::string text = "CMYK 20 40 60";
  const SIZE natural = m_narrow.MeasureText(text);
  ASSERT_TRUE(m_narrow.SetAverageWidth(10));
  const SIZE ten = m_narrow.MeasureText(text);
  ASSERT_TRUE(m_narrow.SetAverageWidth(20));
  const SIZE twenty = m_narrow.MeasureText(text);
  EXPECT_NEAR(twenty.cx, 2.0 * ten.cx, 0.1 * ten.cx);
  EXPECT_EQ(twenty.cy, natural.cy);
  TEXTBITMAP wide;
  ASSERT_TRUE(m_narrow.RenderText(text, 1, &wide));
  EXPECT_EQ(wide.width, twenty.cx);
  EXPECT_EQ(wide.height, m_narrow.GetCellHeight());
  ASSERT_TRUE(m_narrow.SetAverageWidth(0));
  EXPECT_EQ(m_narrow.MeasureText(text).cx, natural.cx);
  EXPECT_FALSE(m_narrow.SetAverageWidth(-1));
  EXPECT_FALSE(CFontRaster().SetAverageWidth(10));
}

// A font keeps what its glyphs gave for the texts after: drawn again, and
// after its width changed and changed back, a text comes out as a font
// opened for it alone draws it, in both depths.
TEST_F(TextRasterizerTest, RepeatedTextsDrawAsAFreshFontDrawsThem)
{
  const std::string text = "C20 M40 Y60 gjq";
  for (int width : {0, 10, 20, 0})
  {
    ASSERT_TRUE(m_narrow.SetAverageWidth(width));
    CFontRaster fresh;
    ASSERT_TRUE(fresh.Open("Arial Narrow", 40));
    ASSERT_TRUE(fresh.SetAverageWidth(width));
    for (int bits : {1, 8})
    {
      TEXTBITMAP once, again, alone;
      ASSERT_TRUE(m_narrow.RenderText(text, bits, &once));
      ASSERT_TRUE(m_narrow.RenderText(text + text, bits, &again));
      ASSERT_TRUE(fresh.RenderText(text, bits, &alone));
      EXPECT_EQ(once.width, alone.width) << width << " " << bits;
      EXPECT_EQ(once.data, alone.data) << width << " " << bits;
      EXPECT_EQ(again.width, 2 * alone.width) << width << " " << bits;
      EXPECT_EQ(m_narrow.MeasureText(text).cx, alone.width);
    }
  }
}

// The labels of colour charts break before ink letters: with every word as
// wide as the others, two fit in a width of two and a half.
TEST_F(TextRasterizerTest, InkLettersBeginTheWrappedLines)
{
  CWrapTextRasterizer r;
  ASSERT_EQ(r.SetBreakChars("CMYKBR", 6), 6);
  const std::string text = "C20.0M30.0Y10.0";
  // Widths differ by letter; take the widest word plus a little as the unit.
  const int word = std::max({r.GetTextSize("C20.0", &m_narrow).cx, r.GetTextSize("M30.0", &m_narrow).cx,
                             r.GetTextSize("Y10.0", &m_narrow).cx});
  const int width = r.GetTextSize("C20.0M30.0", &m_narrow).cx + word / 2;
  r.SelectFont(&m_narrow);
  const SIZE size = r.MeasureText(text, &m_narrow, width);
  EXPECT_EQ(size.cy, 2 * r.GetLineHeight());
  EXPECT_EQ(size.cx, r.GetTextSize("C20.0M30.0", &m_narrow).cx);
  // The same through the wrapping step itself, for the line starts.
  CWrapTextRasterizer direct;
  direct.SetBreakChars("CMYKBR", 6);
  direct.SelectFont(&m_narrow);
  CTiledImage img;
  img.Create(400, 200, 8, 255);
  RECT rect = {0, 0, 400, 200};
  ASSERT_TRUE(direct.DrawWrappedText(&img, text, 254, &rect, 0, width));
  // The second line begins with Y: its ink lies below the first line only.
  const std::vector<BYTE> px = Pixels(img);
  const int lh = direct.GetLineHeight();
  bool second = false;
  for (int y = lh; y < 2 * lh; ++y)
    for (int x = 0; x < 400; ++x)
      second = second || px[static_cast<std::size_t>(y) * 400 + x] == 254;
  EXPECT_TRUE(second);
  CTiledImage once;
  once.Create(400, 200, 8, 255);
  CTextRasterizer plain;
  plain.SelectFont(&m_narrow);
  RECT top = {0, 0, 400, lh};
  plain.DrawText(&once, "C20.0M30.0", 254, &top, 0);
  RECT bottom = {0, lh, 400, 200};
  plain.DrawText(&once, "Y10.0", 254, &bottom, 0);
  EXPECT_EQ(Pixels(once), px);
}

TEST_F(TextRasterizerTest, WidthZeroIsOneLineAsPlainText)
{
  CWrapTextRasterizer r;
  r.SelectFont(&m_narrow);
  const std::string text = "CYAN 40 MAGENTA 20";
  const SIZE one = r.GetTextSize(text, &m_narrow);
  const SIZE measured = r.MeasureText(text, &m_narrow, 0);
  EXPECT_EQ(measured.cx, one.cx);
  EXPECT_EQ(measured.cy, one.cy);
  EXPECT_EQ(r.GetLineHeight(), 0); // measuring one line wraps nothing

  CTiledImage a, b;
  a.Create(500, 60, 8, 255);
  b.Create(500, 60, 8, 255);
  RECT rect = {3, 2, 500, 60};
  ASSERT_TRUE(r.DrawWrappedText(&a, text, 7, &rect, 0, 0));
  CTextRasterizer plain;
  plain.SelectFont(&m_narrow);
  ASSERT_TRUE(plain.DrawText(&b, text, 7, &rect, 0));
  EXPECT_EQ(Pixels(a), Pixels(b));
}

TEST_F(TextRasterizerTest, BreakCharactersKeepTheFirstHundred)
{
  CWrapTextRasterizer r;
  std::string chars(150, 'x');
  chars[99] = 'A';
  chars[100] = 'B';
  EXPECT_EQ(r.SetBreakChars(chars.data(), 150), 100);
  EXPECT_TRUE(r.IsBreakChar('A'));
  EXPECT_FALSE(r.IsBreakChar('B'));
  EXPECT_EQ(r.SetBreakChars("AB", 0), 0);
  EXPECT_FALSE(r.IsBreakChar('A'));
  EXPECT_EQ(r.SetBreakChars("AB", -3), 0);
}

// Lines are spaced by the tallest character measured so far, whatever the
// font of the drawing.
TEST_F(TextRasterizerTest, LineHeightOnlyGrows)
{
  CWrapTextRasterizer r;
  r.MeasureText("MM MM", &m_narrow, 30);
  const int tall = r.GetLineHeight();
  EXPECT_EQ(tall, m_narrow.GetCellHeight());
  r.MeasureText("MM MM", &m_small, 10);
  EXPECT_EQ(r.GetLineHeight(), tall);

  r.SelectFont(&m_small);
  CTiledImage img;
  img.Create(60, 200, 8, 255);
  RECT rect = {0, 0, 60, 200};
  const int w = r.GetTextSize("MM", &m_small).cx;
  ASSERT_TRUE(r.DrawWrappedText(&img, "MMMM", 1, &rect, 0, w));
  // The second line's ink starts at the large font's height, not the small's.
  const std::vector<BYTE> px = Pixels(img);
  int firstInkRow = -1;
  for (int y = m_small.GetCellHeight(); y < 200 && firstInkRow < 0; ++y)
    for (int x = 0; x < 60; ++x)
      if (px[static_cast<std::size_t>(y) * 60 + x] == 1)
      {
        firstInkRow = y;
        break;
      }
  EXPECT_GE(firstInkRow, tall);
  EXPECT_LT(firstInkRow, tall + m_small.GetCellHeight());
}

// Text pixels take the colour (24-bit: red in the low byte written as blue,
// green, red), every other pixel keeps its old value.
TEST_F(TextRasterizerTest, ColourBytesPerDepthAndOtherPixelsUnchanged)
{
  CTextRasterizer r;
  r.SelectFont(&m_narrow);
  RECT rect = {5, 4, 120, 50};

  CTiledImage grey;
  grey.Create(130, 60, 8, 0);
  std::vector<BYTE> ramp(130);
  for (int y = 0; y < 60; ++y)
  {
    for (int x = 0; x < 130; ++x)
      ramp[x] = static_cast<BYTE>((x * 7 + y * 3) % 200);
    grey.WriteRow(ramp.data(), y);
  }
  const std::vector<BYTE> before = Pixels(grey);
  ASSERT_TRUE(r.DrawText(&grey, "Hg", 0x123456FE, &rect, 0));
  const std::vector<BYTE> after = Pixels(grey);
  int ink = 0;
  for (std::size_t i = 0; i < after.size(); ++i)
  {
    if (after[i] == before[i])
      continue;
    EXPECT_EQ(after[i], 0xFE);
    const int x = static_cast<int>(i % 130), y = static_cast<int>(i / 130);
    EXPECT_TRUE(x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom);
    ++ink;
  }
  EXPECT_GT(ink, 50);

  CTiledImage rgb;
  rgb.Create(130, 60, 24, 0x808080);
  ASSERT_TRUE(r.DrawText(&rgb, "Hg", 0x0000FF, &rect, 0));
  int red = 0;
  std::vector<BYTE> row(130 * 3);
  for (int y = 0; y < 60; ++y)
  {
    rgb.ReadRow(row.data(), y);
    for (int x = 0; x < 130; ++x)
    {
      const BYTE* p = &row[x * 3];
      if (p[0] == 0x80 && p[1] == 0x80 && p[2] == 0x80)
        continue;
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(p[1], 0);
      EXPECT_EQ(p[2], 255);
      ++red;
    }
  }
  EXPECT_EQ(red, ink);
}

TEST_F(TextRasterizerTest, RefusalsAndEmptyTexts)
{
  CWrapTextRasterizer r;
  CTiledImage img;
  img.Create(20, 20, 8, 255);
  RECT rect = {0, 0, 20, 20};
  EXPECT_FALSE(r.DrawText(nullptr, "A", 1, &rect, 0));
  EXPECT_FALSE(r.DrawText(&img, "A", 1, nullptr, 0));
  EXPECT_TRUE(r.DrawText(&img, "", 1, &rect, 0));
  EXPECT_EQ(r.MeasureText("", &m_narrow, 100).cx, 0);
  EXPECT_EQ(r.MeasureText("", &m_narrow, 0).cy, 0);
  // A first character wider than the width: no lines, nothing drawn.
  EXPECT_EQ(r.MeasureText("WIDE", &m_narrow, 2).cy, 0);
  EXPECT_TRUE(r.DrawWrappedText(&img, "WIDE", 1, &rect, 0, 2));
  EXPECT_EQ(Pixels(img), std::vector<BYTE>(400, 255));
}

// Random texts of ASCII words, break characters and two- and three-byte
// characters, wrapped at random widths: the lines rejoin to the text, start
// in ascending order on whole characters, and each fits the width unless it
// is a single piece too wide for any line.
TEST_F(TextRasterizerTest, WrappedLinesRejoinAndFit)
{
  const std::vector<std::string> alphabet = {"C", "M", "Y", "K", "a", "1", "0", ".", " ", "W", "\xC3\xA9", "\xE4\xB8\xAD"};
  auto isBreak = [](char c) { return c == 'C' || c == 'M' || c == 'Y' || c == 'K'; };
  std::mt19937 rng(45);
  for (int round = 0; round < 150; ++round)
  {
    CWrapTextRasterizer r;
    const bool words = round % 2 == 0;
    if (words)
      r.SetBreakChars("CMYK", 4);
    std::vector<std::string> chars;
    std::string text;
    const int n = 1 + static_cast<int>(rng() % 200); // past 100 words too
    for (int i = 0; i < n; ++i)
    {
      chars.push_back(alphabet[rng() % alphabet.size()]);
      text += chars.back();
    }
    const int width = 1 + static_cast<int>(rng() % 150);
    CFontRaster& font = round % 3 ? m_small : m_narrow;
    std::vector<int> starts;
    const SIZE size = r.WrapText(text, &font, width, &starts);
    SCOPED_TRACE(text + " at " + std::to_string(width));
    if (starts.empty())
    {
      // Only a first character too wide for the width gives no lines.
      EXPECT_GT(r.GetTextSize(chars[0], &font).cx, width);
      EXPECT_EQ(size.cx, 0);
      continue;
    }
    EXPECT_EQ(size.cy, r.GetLineHeight() * static_cast<int>(starts.size()));
    EXPECT_EQ(starts[0], 0);
    // Character boundaries, to check that no line starts inside one.
    std::vector<int> bounds;
    int at = 0;
    for (const std::string& c : chars)
    {
      bounds.push_back(at);
      at += static_cast<int>(c.size());
    }
    std::string rejoined;
    int widest = 0;
    for (std::size_t i = 0; i < starts.size(); ++i)
    {
      const int end = i + 1 < starts.size() ? starts[i + 1] : static_cast<int>(text.size());
      ASSERT_LT(starts[i], end);
      EXPECT_TRUE(std::binary_search(bounds.begin(), bounds.end(), starts[i]));
      const std::string line = text.substr(starts[i], end - starts[i]);
      rejoined += line;
      int w = 0;
      std::size_t pieces = 0;
      for (std::size_t k = 0; k < chars.size(); ++k)
        if (bounds[k] >= starts[i] && bounds[k] < end)
        {
          w += r.GetTextSize(chars[k], &font).cx;
          if (k == 0 || !words || (chars[k].size() == 1 && isBreak(chars[k][0])) || bounds[k] == starts[i])
            ++pieces;
        }
      if (w > width)
      {
        EXPECT_EQ(pieces, 1u) << "an over-wide line holds more than one word: " << line;
      }
      widest = std::max(widest, std::min(w, width));
      if (words && starts[i] > 0)
      {
        EXPECT_TRUE(isBreak(text[starts[i]])) << "a word mode line begins inside a word: " << line;
      }
    }
    EXPECT_EQ(rejoined, text);
    EXPECT_EQ(size.cx, widest);
  }
}

} // namespace
