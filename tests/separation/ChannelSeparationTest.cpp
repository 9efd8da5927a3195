/*
 * Checks the splitting of an image into one 8-bit layer per colour channel. The first tests fix
 * the parts: the ten values computed for a colour, the palette ramp of a channel and the colour of
 * its layer. The others run whole separations, where a model and a mask of ticked channels select
 * the layers, from 24-bit and 8-bit sources. The preview test ties both together by requiring that
 * the preview shows what the layer's palette and indexes would show. Ink values are inverted
 * throughout: 255 is no ink and 0 is full ink.
 */
#include "platform/core/StringIds.h"
#include "separation/ChannelSeparation.h"
#include "tests/separation/SeparationFixture.h"

#include <gtest/gtest.h>

namespace {

class ChannelSeparationTest : public SeparationTest
{
protected:
  // Sets the lowest kChanCount bits, one for each channel. A model picks out its own channels, so
  // this mask with kModelCmyk still gives just four layers.
  static unsigned All() { return (1u << kChanCount) - 1; }
};

TEST_F(ChannelSeparationTest, ValuesOfPureAndMixedColours)
{
  struct Case
  {
    DWORD stored; // 0x00RRGGBB
    // For 0x804020 saturation is (128 - 32) x 255 / 128 = 191 and lightness (128 + 32) / 2 = 80,
    // both truncated. Its four ink fields are fillers that no check reads.
    BYTE c, m, y, k, r, g, b, s, v, l;
  } cases[] = {
    {0xFFFFFF, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255},
    {0x000000, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0},
    {0xFF0000, 255, 0, 0, 255, 255, 0, 0, 255, 255, 127},
    {0x00FFFF, 0, 255, 255, 255, 0, 255, 255, 255, 255, 127},
    {0x804020, 0, 0, 0, 0, 0x80, 0x40, 0x20, 191, 0x80, 80},
  };
  for (const Case& c : cases)
  {
    BYTE out[kChanCount];
    ChannelValues(g_paintContext, c.stored, out);
    BYTE cmyk[4];
    g_paintContext.RgbToCmyk(c.stored, cmyk);
    // The inks are the paint context's own conversion, whatever its tables.
    EXPECT_EQ(out[kChanC], cmyk[0]);
    EXPECT_EQ(out[kChanK], cmyk[3]);
    // The inks of the mixed colour depend on the context's tables, so it is compared only with the
    // context's own conversion; for pure colours the values are fixed.
    if (c.stored != 0x804020)
    {
      EXPECT_EQ(out[kChanC], c.c) << std::hex << c.stored;
      EXPECT_EQ(out[kChanM], c.m) << std::hex << c.stored;
      EXPECT_EQ(out[kChanY], c.y) << std::hex << c.stored;
      EXPECT_EQ(out[kChanK], c.k) << std::hex << c.stored;
    }
    EXPECT_EQ(out[kChanR], c.r);
    EXPECT_EQ(out[kChanG], c.g);
    EXPECT_EQ(out[kChanB], c.b);
    EXPECT_EQ(out[kChanS], c.s) << std::hex << c.stored;
    EXPECT_EQ(out[kChanV], c.v);
    EXPECT_EQ(out[kChanL], c.l) << std::hex << c.stored;
  }
}

TEST_F(ChannelSeparationTest, PalettesAndLayerColours)
{
  struct Case
  {
    int channel;
    // An ink ramp varies the byte its ink absorbs and holds the other two at 255: cyan at index
    // 100 has red 100. R, G and B vary their own byte and hold the others at 0, and the rest are
    // greys.
    RGBQUAD at100; // B, G, R
    COLORREF colour;
  } cases[] = {
    {kChanC, {255, 255, 100, 0}, RGB(0, 255, 255)},  {kChanM, {255, 100, 255, 0}, RGB(255, 0, 255)},
    {kChanY, {100, 255, 255, 0}, RGB(255, 255, 0)},  {kChanK, {100, 100, 100, 0}, RGB(127, 127, 127)},
    {kChanR, {0, 0, 100, 0}, RGB(255, 0, 0)},        {kChanG, {0, 100, 0, 0}, RGB(0, 255, 0)},
    {kChanB, {100, 0, 0, 0}, RGB(0, 0, 255)},        {kChanS, {100, 100, 100, 0}, RGB(128, 128, 128)},
    {kChanV, {100, 100, 100, 0}, RGB(128, 128, 128)}, {kChanL, {100, 100, 100, 0}, RGB(128, 128, 128)},
  };
  for (const Case& c : cases)
  {
    const RGBQUAD e = ChannelPaletteEntry(c.channel, 100);
    EXPECT_EQ(e.rgbBlue, c.at100.rgbBlue) << c.channel;
    EXPECT_EQ(e.rgbGreen, c.at100.rgbGreen) << c.channel;
    EXPECT_EQ(e.rgbRed, c.at100.rgbRed) << c.channel;
    EXPECT_EQ(ChannelLayerColour(c.channel), c.colour) << c.channel;
  }
}

TEST_F(ChannelSeparationTest, PassesMakeTheirLayersInChannelOrder)
{
  // White, black, red.
  auto src = Make24(3, 1, {255, 255, 255, 0, 0, 0, 0, 0, 255});
  // The vector holds layers in channel order without gaps, so here 0 is cyan and 3 is black.
  auto cmyk = SeparateChannelModel(*src, kModelCmyk, All(), g_paintContext);
  ASSERT_EQ(cmyk.size(), 4u);
  const COLORREF order[] = {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0), RGB(127, 127, 127)};
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(cmyk[i]->m_crColor, order[i]);
    EXPECT_EQ(cmyk[i]->m_nBits, 8);
    EXPECT_EQ(cmyk[i]->m_nSepType, 2);
    EXPECT_EQ(cmyk[i]->m_aSepRange[0].count, 256);
    EXPECT_EQ(Pixels(*cmyk[i])[0], 255) << "white gives no ink";
  }
  EXPECT_EQ(Pixels(*cmyk[3])[1], 0) << "black is full K";
  EXPECT_EQ(Pixels(*cmyk[1])[2], 0) << "red is full magenta";

  auto rgb = SeparateChannelModel(*src, kModelRgb, All(), g_paintContext);
  ASSERT_EQ(rgb.size(), 3u);
  // The pixels are white, black and red, so the red layer holds 255, 0, 255: the channel's byte is
  // used directly as the index.
  EXPECT_EQ(Pixels(*rgb[0]), (std::vector<BYTE>{255, 0, 255}));
  EXPECT_EQ(Pixels(*rgb[2]), (std::vector<BYTE>{255, 0, 0}));

  // Only M ticked: one magenta layer; a model without ticks makes none.
  auto m = SeparateChannelModel(*src, kModelCmyk, ChannelBit(kChanM), g_paintContext);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0]->m_crColor, RGB(255, 0, 255));
  EXPECT_TRUE(SeparateChannelModel(*src, kModelHls, ChannelBit(kChanM), g_paintContext).empty());
}

TEST_F(ChannelSeparationTest, EightBitSourceTakesValuesFromItsPalette)
{
  // Indexes 7 and 9 are far from the expected 255 and 0, so using an index as a brightness would
  // show at once.
  auto src = Make8(2, 1, {7, 9});
  src->m_pPalette[7] = {0, 0, 255, 0}; // red
  src->m_pPalette[9] = {255, 255, 255, 0};
  auto hsb = SeparateChannelModel(*src, kModelHsb, All(), g_paintContext);
  ASSERT_EQ(hsb.size(), 2u);
  EXPECT_EQ(Pixels(*hsb[0]), (std::vector<BYTE>{255, 0}));   // saturation
  EXPECT_EQ(Pixels(*hsb[1]), (std::vector<BYTE>{255, 255})); // value
}

TEST_F(ChannelSeparationTest, OtherDepthsAreRefused)
{
  // A depth of one bit must give an empty result for each model, not an error.
  auto src = std::make_unique<CTiledImage>();
  src->Create(4, 4, 1, 0);
  for (int model = 0; model < kModelCount; ++model)
    EXPECT_TRUE(SeparateChannelModel(*src, model, All(), g_paintContext).empty());
}

TEST_F(ChannelSeparationTest, EscInTheSecondPassKeepsTheFirstPassLayers)
{
  auto src = Make24(2, 2, std::vector<BYTE>(12, 40));
  // The first pass has returned before Esc is armed, so its layers belong to the caller and the
  // exception from the second pass cannot take them away.
  auto cmyk = SeparateChannelModel(*src, kModelCmyk, All(), g_paintContext);
  CEscAtStep esc(1);
  EXPECT_THROW(SeparateChannelModel(*src, kModelRgb, All(), g_paintContext), int);
  EXPECT_EQ(cmyk.size(), 4u);
}

TEST_F(ChannelSeparationTest, PreviewEqualsTheLayerItWouldMake)
{
  // Each pixel of a channel's preview is the palette colour of the index the
  // layer gets (for R, G, B: the channel alone).
  const std::vector<BYTE> bgr = {255, 255, 255, 0, 0, 0, 0, 0, 255, 30, 140, 220, 90, 90, 10};
  auto src = Make24(5, 1, bgr);
  for (int ch = 0; ch < kChanCount; ++ch)
  {
    // A single ticked bit in the channel's own model gives one layer, whatever the channel's place
    // in that model.
    auto layers = SeparateChannelModel(*src, ChannelModel(ch), ChannelBit(ch), g_paintContext);
    ASSERT_EQ(layers.size(), 1u);
    const std::vector<BYTE> idx = Pixels(*layers[0]);
    CDisplayBuffer dib(5, 1, 24);
    for (int x = 0; x < 5; ++x)
      dib.Set(x, 0, bgr[x * 3], bgr[x * 3 + 1], bgr[x * 3 + 2]);
    // The buffer holds the source colours and is overwritten in place with the preview.
    RenderChannelPreview(ch, g_paintContext, dib.Info(), dib.Bits());
    for (int x = 0; x < 5; ++x)
    {
      const RGBQUAD e = layers[0]->m_pPalette[idx[x]];
      EXPECT_EQ(dib.Px(x, 0)[0], e.rgbBlue) << ch << " " << x;
      EXPECT_EQ(dib.Px(x, 0)[1], e.rgbGreen) << ch << " " << x;
      EXPECT_EQ(dib.Px(x, 0)[2], e.rgbRed) << ch << " " << x;
    }
  }
  // An 8-bit buffer has its palette rewritten, not its pixels.
  CDisplayBuffer dib8(2, 1, 8);
  dib8.Palette()[3] = {0, 0, 255, 0};
  dib8.Bytes()[0] = 3;
  RenderChannelPreview(kChanM, g_paintContext, dib8.Info(), dib8.Bits());
  EXPECT_EQ(dib8.Bytes()[0], 3);
  EXPECT_EQ(dib8.Palette()[3].rgbGreen, 0);
  EXPECT_EQ(dib8.Palette()[3].rgbRed, 255);
}

} // namespace
