/*
 * Renders the selection preview into small display buffers and checks the bytes left there.
 * Colours inside the ranges stay and the others take a matte, or the reverse when inverted; in
 * half-screen mode one half is the source and the other receives its matted copy. In 8-bit buffers
 * a pixel can only be pointed at another palette entry, so the searches for the darkest and
 * whitest entries are tested as well.
 */
#include "separation/SelectColor.h"
#include "tests/separation/SeparationFixture.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Red is inside a window around hue 240 of the page scale; blue is not.
SelectColorPreview RedsOnly(BYTE matte)
{
  // Saturation and lightness keep their defaults, so hue alone separates the test colours.
  SelectColorPreview p;
  p.ranges.hueLow = 210, p.ranges.hueHigh = 270;
  p.matte = matte;
  return p;
}

TEST(SelectColorPreviewTest, MattesOf24BitPixels)
{
  // Bytes are in B, G, R order. The quick mask lifts each byte towards 255: in blue, 255 stays and
  // 0 becomes 0 + 255 x 196 / 255 = 196.
  struct Case
  {
    BYTE matte;
    BOOL invert;
    std::array<BYTE, 3> red, blue;
  } cases[] = {
    {kMatteWhite, FALSE, {0, 0, 255}, {255, 255, 255}},
    {kMatteBlack, FALSE, {0, 0, 255}, {0, 0, 0}},
    {kMatteQuickMask, FALSE, {0, 0, 255}, {255, 196, 196}},
    {kMatteWhite, TRUE, {255, 255, 255}, {255, 0, 0}},
  };
  for (const Case& c : cases)
  {
    CDisplayBuffer dib(2, 3, 24); // width 2: rows padded to 8 bytes
    for (int y = 0; y < 3; ++y)
    {
      dib.Set(0, y, 0, 0, 255);
      dib.Set(1, y, 255, 0, 0);
    }
    SelectColorPreview p = RedsOnly(c.matte);
    p.invert = c.invert;
    RenderSelectColorPreview(p, dib.Info(), dib.Bits());
    // Three rows show up a renderer that forgets the padding: it would be two bytes off from the
    // second row on.
    for (int y = 0; y < 3; ++y)
    {
      EXPECT_EQ((std::array<BYTE, 3>{dib.Px(0, y)[0], dib.Px(0, y)[1], dib.Px(0, y)[2]}), c.red);
      EXPECT_EQ((std::array<BYTE, 3>{dib.Px(1, y)[0], dib.Px(1, y)[1], dib.Px(1, y)[2]}), c.blue);
    }
  }
  // Integer division cuts the lift: 100 gives 100 + 155 x 196 / 255 = 219, while 254 gains 0.
  for (int v : {0, 1, 100, 254, 255})
    EXPECT_EQ(QuickMaskByte(static_cast<BYTE>(v)), v + (255 - v) * 196 / 255);
}

TEST(SelectColorPreviewTest, HalfScreenMattesOneHalfIntoTheOther)
{
  // Row: red, blue | green, green. Left half is the source by default.
  const auto fill = [](CDisplayBuffer& d) {
    d.Set(0, 0, 0, 0, 255);
    d.Set(1, 0, 255, 0, 0);
    d.Set(2, 0, 0, 255, 0);
    d.Set(3, 0, 0, 255, 0);
  };
  CDisplayBuffer dib(4, 1, 24);
  fill(dib);
  SelectColorPreview p = RedsOnly(kMatteBlack);
  p.halfScreen = TRUE;
  RenderSelectColorPreview(p, dib.Info(), dib.Bits());
  EXPECT_EQ(dib.Px(0, 0)[2], 255) << "the source half stays";
  EXPECT_EQ(dib.Px(1, 0)[0], 255);
  EXPECT_EQ(dib.Px(2, 0)[2], 255) << "red copied";
  EXPECT_EQ(dib.Px(3, 0)[0], 0) << "blue matted";

  // Right Side: the right half stays and shows matted in the left half.
  CDisplayBuffer right(4, 1, 24);
  fill(right);
  // In half-screen mode this flag chooses the source side and does not invert the selection:
  // green, at hue 120, lies outside 210 to 270 and still turns black.
  p.invert = TRUE;
  RenderSelectColorPreview(p, right.Info(), right.Bits());
  EXPECT_EQ(right.Px(2, 0)[1], 255);
  EXPECT_EQ(right.Px(3, 0)[1], 255);
  EXPECT_EQ(right.Px(0, 0)[1], 0) << "green is outside: black";
  EXPECT_EQ(right.Px(1, 0)[1], 0);
}

TEST(SelectColorPreviewTest, DarkestAndWhitestEntriesTieToTheLowestIndex)
{
  RGBQUAD pal[4] = {{10, 10, 10, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}};
  EXPECT_EQ(DarkestPaletteIndex(pal, 4), 1);
  EXPECT_EQ(WhitestPaletteIndex(pal, 4), 2);
  // Truncated distances tie: (1,0,0) and (0,1,0) both give 1.
  RGBQUAD near[2] = {{1, 0, 0, 0}, {0, 1, 0, 0}};
  EXPECT_EQ(DarkestPaletteIndex(near, 2), 0);
}

TEST(SelectColorPreviewTest, EightBitBuffersMapThroughThePalette)
{
  CDisplayBuffer dib(4, 1, 8);
  dib.Header().biClrUsed = 4;
  dib.Palette()[0] = {0, 0, 255, 0};     // red: inside
  dib.Palette()[1] = {255, 0, 0, 0};     // blue: outside
  dib.Palette()[2] = {0, 0, 0, 0};       // darkest
  dib.Palette()[3] = {255, 255, 255, 0}; // whitest
  for (BYTE matte : {kMatteWhite, kMatteBlack, kMatteQuickMask})
  {
    // Refilled for each matte, because the renderer writes over the indices in place.
    dib.Bytes() = {0, 1, 0, 1};
    RenderSelectColorPreview(RedsOnly(matte), dib.Info(), dib.Bits());
    // The quick mask has no blended colour to point at here, so it falls back on the darkest
    // entry, as the black matte does.
    const BYTE m = matte == kMatteWhite ? 3 : 2;
    EXPECT_EQ(dib.Bytes(), (std::vector<BYTE>{0, m, 0, m})) << int(matte);
  }
  // Other depths are left alone.
  CDisplayBuffer one(8, 1, 1);
  one.Bytes().assign(one.Bytes().size(), 0x5A);
  RenderSelectColorPreview(RedsOnly(kMatteBlack), one.Info(), one.Bits());
  EXPECT_EQ(one.Bytes()[0], 0x5A);
}

} // namespace
