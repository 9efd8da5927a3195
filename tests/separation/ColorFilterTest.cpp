/*
 * Checks the filter that splits an image into a black plate and a colour image with that black
 * taken out. Black() gives the plate value of one colour, 0 for full black and 255 for none,
 * shaped by the chosen curve and the black start. Separate() applies it to each pixel and raises
 * the colour bytes by 255 minus the plate value, while RenderPreview() shows the plate alone.
 * Curve and black start must be set before any of these calls, as they change the result.
 */
#include "imaging/ColorModels.h"
#include "separation/ColorFilter.h"
#include "tests/separation/SeparationFixture.h"

#include <gtest/gtest.h>

namespace {

class ColorFilterTest : public SeparationTest
{
};

TEST_F(ColorFilterTest, LessTableRisesToWhiteAndMiddleHalvesIt)
{
  // The table may only lighten: no entry lies below its own index.
  for (int v = 0; v < 256; ++v)
    EXPECT_GE(kBlackLessTable[v], v);
  EXPECT_EQ(kBlackLessTable[192], 254);
  EXPECT_EQ(kBlackLessTable[193], 255);
  EXPECT_EQ(kBlackLessTable[100], 204);

  CColorFilter f;
  // Grey 100 has black ink 155, so v = 100 under every curve.
  const DWORD grey = 0x646464;
  EXPECT_EQ(f.Black(grey), 100);
  f.SetCurve(kBlackLess);
  EXPECT_EQ(f.Black(grey), 204);
  f.SetCurve(kBlackMiddle);
  // The middle curve averages the plain value and the table's: (100 + 204) / 2 = 152.
  EXPECT_EQ(f.Black(grey), (100 + 204) / 2);
}

TEST_F(ColorFilterTest, BlackOfPureColours)
{
  CColorFilter f;
  EXPECT_EQ(f.Black(0x000000), 0);
  EXPECT_EQ(f.Black(0xFFFFFF), 255);
  EXPECT_EQ(f.Black(0xFF0000), 255) << "a saturated colour has no black";
  EXPECT_EQ(f.Black(0x00FF80), 255);
  // Less: a black ink of 62 or less leaves nothing.
  f.SetCurve(kBlackLess);
  EXPECT_EQ(f.Black(0xC1C1C1), 255); // ink 62
  EXPECT_LT(f.Black(0xC0C0C0), 255); // ink 63
}

TEST_F(ColorFilterTest, GrayscaleUsesTablesOfItsOwn)
{
  // The conversion is sampled before and after SetGrayscale, since a filter writing to shared
  // tables would change the inks of all other users of the global context.
  BYTE before[4];
  g_paintContext.RgbToCmyk(0x404040, before);
  CColorFilter f;
  f.SetGrayscale(80);
  // Below the black start there is no black.
  EXPECT_EQ(f.Black(0x404040), 255);
  EXPECT_LT(f.Black(0x101010), 255);
  BYTE after[4];
  g_paintContext.RgbToCmyk(0x404040, after);
  EXPECT_EQ(before[3], after[3]) << "the global paint context is untouched";
}

TEST_F(ColorFilterTest, SeparateMakesBlackPlateAndLiftedColour)
{
  // Black, white, red, dark orange (B, G, R).
  auto src = Make24(4, 1, {0, 0, 0, 255, 255, 255, 0, 0, 255, 0, 60, 120});
  CColorFilter f;
  CColorFilter::Result r = f.Separate(*src);
  ASSERT_TRUE(r.blackPlate && r.colour);
  EXPECT_EQ(r.blackPlate->m_nBits, 8);
  EXPECT_EQ(r.colour->m_nBits, 24);
  const std::vector<BYTE> plate = Pixels(*r.blackPlate);
  const std::vector<BYTE> colour = Pixels(*r.colour);
  EXPECT_EQ(plate[0], 0);
  // Black has plate value 0 and is lifted by the full 255, so nothing but white is left in the
  // colour image.
  EXPECT_EQ((std::vector<BYTE>(colour.begin(), colour.begin() + 3)), (std::vector<BYTE>{255, 255, 255}));
  EXPECT_EQ(plate[1], 255);
  EXPECT_EQ(plate[2], 255);
  EXPECT_EQ((std::vector<BYTE>(colour.begin() + 6, colour.begin() + 9)), (std::vector<BYTE>{0, 0, 255}));
  // Dark orange: black 120 out, the largest byte lifted to exactly 255.
  EXPECT_EQ(plate[3], 120);
  // The lift is 255 - 120 = 135, added to each byte: 0, 60, 120 become 135, 195, 255. Equal steps
  // keep the differences between the bytes.
  EXPECT_EQ((std::vector<BYTE>(colour.begin() + 9, colour.end())), (std::vector<BYTE>{135, 195, 255}));
  EXPECT_EQ(r.blackPlate->m_pPalette[77].rgbRed, 77);
  EXPECT_EQ(r.blackPlate->m_crColor, 0u);
  EXPECT_EQ(r.blackPlate->m_nSepType, 2);
  EXPECT_EQ(r.colour->m_nSepType, 0);
  EXPECT_EQ(r.colour->m_nSepColors, 0);
}

TEST_F(ColorFilterTest, TheLiftNeverPassesWhite)
{
  // The black never exceeds 255 minus the largest byte, under any curve and
  // black start: raising by 255 - g needs no clamp.
  for (int start : {0, 40, 100})
    for (int curve : {kBlackAll, kBlackMiddle, kBlackLess})
    {
      CColorFilter f;
      f.SetGrayscale(start);
      f.SetCurve(curve);
      // Steps of 15 reach both 0 and 255 and give 18 values a channel, so 5832 colours for each
      // pair of start and curve.
      for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
          for (int b = 0; b < 256; b += 15)
          {
            const int black = f.Black(static_cast<DWORD>((r << 16) | (g << 8) | b));
            ASSERT_LE(std::max({r, g, b}) + 255 - black, 255) << r << "," << g << "," << b;
          }
    }
}

TEST_F(ColorFilterTest, OtherDepthsAreRefusedAndEightBitUsesThePalette)
{
  auto one = std::make_unique<CTiledImage>();
  one->Create(3, 3, 1, 0);
  CColorFilter f;
  // A refused depth is reported by an empty result, so callers have to test the pointers before
  // using them.
  EXPECT_FALSE(f.Separate(*one).blackPlate);

  auto src = Make8(2, 1, {4, 5});
  src->m_pPalette[4] = {0, 0, 0, 0};
  src->m_pPalette[5] = {0, 0, 255, 0};
  CColorFilter::Result r = f.Separate(*src);
  EXPECT_EQ(Pixels(*r.blackPlate), (std::vector<BYTE>{0, 255}));
  // The colour image has three bytes a pixel even for an 8-bit source: black is lifted to white,
  // and red has no black and stays as it is.
  EXPECT_EQ(Pixels(*r.colour), (std::vector<BYTE>{255, 255, 255, 0, 0, 255}));
}

TEST_F(ColorFilterTest, PreviewEqualsTheBlackPlate)
{
  const std::vector<BYTE> bgr = {0, 0, 0, 255, 255, 255, 30, 140, 220, 90, 90, 10};
  auto src = Make24(4, 1, bgr);
  CColorFilter f;
  f.SetGrayscale(20);
  f.SetCurve(kBlackMiddle);
  // The plate comes from the same filter with the same settings as the preview; its value must
  // appear in all three bytes of the previewed pixel, as a grey.
  const std::vector<BYTE> plate = Pixels(*f.Separate(*src).blackPlate);
  CDisplayBuffer dib(4, 1, 24);
  for (int x = 0; x < 4; ++x)
    dib.Set(x, 0, bgr[x * 3], bgr[x * 3 + 1], bgr[x * 3 + 2]);
  f.RenderPreview(dib.Info(), dib.Bits());
  for (int x = 0; x < 4; ++x)
    for (int b = 0; b < 3; ++b)
      EXPECT_EQ(dib.Px(x, 0)[b], plate[x]);
  CDisplayBuffer dib8(1, 1, 8);
  dib8.Palette()[0] = {0, 0, 0, 0};
  // For an 8-bit buffer the preview goes into the palette, where black stays at Black(0).
  f.RenderPreview(dib8.Info(), dib8.Bits());
  EXPECT_EQ(dib8.Palette()[0].rgbRed, f.Black(0));
}

} // namespace
