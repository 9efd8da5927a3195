// The inlined conversions of the passes against the colour models' own, for
// every colour, and the passes and previews on a random multi-tile image
// against the per-pixel rules written with those colour models.
#include "imaging/ColorModels.h"
#include "separation/ChannelSeparation.h"
#include "separation/ColorFilter.h"
#include "separation/PixelConvert.h"
#include "separation/SelectColor.h"
#include "tests/separation/SeparationFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Calls check(bgr, stored) for every colour; the first mismatch it reports
// ends the walk.
template <class Check>
void EveryColour(Check&& check)
{
  // Walks all 16,777,216 values. The low byte of stored becomes bgr[0], so blue sits lowest, the
  // reverse of a COLORREF.
  for (DWORD stored = 0; stored < 0x1000000; ++stored)
  {
    const BYTE bgr[3] = {static_cast<BYTE>(stored), static_cast<BYTE>(stored >> 8), static_cast<BYTE>(stored >> 16)};
    if (!check(bgr, stored))
    {
      // Stopping here keeps a broken conversion from reporting millions of failures.
      ADD_FAILURE() << "first mismatch at 0x" << std::hex << stored;
      return;
    }
  }
}

TEST(PixelConvertTest, HslAndHsvEqualTheColourModelsForEveryColour)
{
  EveryColour([](const BYTE* bgr, DWORD stored) {
    int fast[3], slow[3], hsv[3];
    PageHslFast(bgr, fast);
    RgbToHsl(stored, slow);
    RgbToHsv(stored, hsv);
    // HsvSaturation needs just the largest and smallest byte, so it is checked against the model's
    // saturation, hsv[1], alone.
    const int top = std::max({bgr[0], bgr[1], bgr[2]}), bottom = std::min({bgr[0], bgr[1], bgr[2]});
    return fast[0] == slow[0] && fast[1] == slow[1] && fast[2] == slow[2] &&
           HsvSaturation(top, bottom) == hsv[1];
  });
}

TEST(PixelConvertTest, CmykEqualsThePaintContextForEveryColour)
{
  struct Setting
  {
    int blackStart;
    BOOL enable;
    // The settings cover black generation from 0 at full strength, a later start with a lower ucr,
    // and black generation disabled.
    int ucr;
  } settings[] = {{0, TRUE, 100}, {35, TRUE, 60}, {0, FALSE, 100}};
  for (const Setting& s : settings)
  {
    SCOPED_TRACE(s.blackStart);
    CPaintContext pc;
    pc.BuildBlackGeneration(s.blackStart, s.enable, s.ucr);
    // Built after BuildBlackGeneration so that the converter works from the same setting as the
    // reference.
    const CmykByMax fast(pc);
    EveryColour([&](const BYTE* bgr, DWORD stored) {
      BYTE a[4], b[4];
      fast.Convert(bgr, a);
      pc.RgbToCmyk(stored, b);
      return std::equal(a, a + 4, b);
    });
  }
}

// A random 24-bit image of several tiles each way (partial ones at the edges)
// with white and grey pixels mixed in.
class PassConsistencyTest : public SeparationTest
{
protected:
  void SetUp() override
  {
    SeparationTest::SetUp();
    // The fixed seed gives the same image on each run, so a failing count can be reproduced.
    std::mt19937 rng(29);
    m_bgr.resize(size_t(kW) * kH * 3);
    for (size_t i = 0; i < m_bgr.size(); i += 3)
    {
      // The low three bits pick the kind of pixel and the upper bytes give its colour, so the two
      // do not interfere. About one pixel in eight is white; purely random bytes would hardly ever
      // produce one among 420,000.
      const unsigned v = rng();
      switch (v % 8)
      {
      case 0: m_bgr[i] = m_bgr[i + 1] = m_bgr[i + 2] = 255; break;
      case 1: m_bgr[i] = m_bgr[i + 1] = m_bgr[i + 2] = BYTE(v >> 8); break;
      default: m_bgr[i] = BYTE(v >> 8), m_bgr[i + 1] = BYTE(v >> 16), m_bgr[i + 2] = BYTE(v >> 24);
      }
    }
    m_src = Make24(kW, kH, m_bgr);
    // The image must span more than one tile each way, or the passes would never cross a tile
    // seam. A failure here keeps the test body from running.
    ASSERT_GT(kW, m_src->m_nTileWidth);
    ASSERT_GT(kH, m_src->m_nTileHeight * m_src->m_nInterleave);
  }
  static constexpr int kW = 700, kH = 600;
  std::vector<BYTE> m_bgr;
  std::unique_ptr<CTiledImage> m_src;
};

TEST_F(PassConsistencyTest, SelectColorLayerFollowsTheRangeTest)
{
  // The first window runs across hue 0 and the second narrows saturation and lightness. The third
  // has a single hue and crossed saturation limits, 90 above 80; the layer must agree with
  // Contains there too.
  SelectColorRanges windows[3];
  windows[0].hueLow = -30, windows[0].hueHigh = 30;
  windows[1].hueLow = 200, windows[1].hueHigh = 280, windows[1].satLow = 40, windows[1].lightHigh = 200;
  windows[2].hueLow = 100, windows[2].hueHigh = 100, windows[2].satLow = 90, windows[2].satHigh = 80;
  for (const SelectColorRanges& r : windows)
    for (BOOL block : {FALSE, TRUE})
    {
      const SelectColorRamp ramp = BuildSelectColorRamp(r);
      auto layer = SeparateSelectColor(*m_src, r, block);
      const std::vector<BYTE> got = Pixels(*layer);
      size_t bad = 0;
      for (size_t i = 0; i < got.size(); ++i)
      {
        const BYTE* p = &m_bgr[i * 3];
        int hsl[3];
        RgbToHsl(StoredPixelOf(p), hsl);
        const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
        // White stays 255 even when its values lie in the window. A selected pixel becomes 1 in
        // block mode, otherwise the ramp entry for its lightness.
        const BYTE want = white || !r.Contains(hsl[0], hsl[1], hsl[2]) ? 255 : block ? 1 : ramp.inverse[hsl[2]];
        // Mismatches are counted so that a bad layer gives one failure instead of one per pixel.
        bad += got[i] != want;
      }
      EXPECT_EQ(bad, 0u) << r.hueLow << ".." << r.hueHigh << " block " << block;
    }
}

TEST_F(PassConsistencyTest, ChannelLayersFollowTheColourModels)
{
  // The pass and the reference values both read this global context, so it is set before either
  // runs.
  g_paintContext.BuildBlackGeneration(20, TRUE, 80);
  for (int model = 0; model < kModelCount; ++model)
  {
    auto layers = SeparateChannelModel(*m_src, model, ModelChannels(model), g_paintContext);
    int n = 0;
    for (int c = 0; c < kChanCount; ++c)
    {
      if (!(ModelChannels(model) & ChannelBit(c)))
        continue;
      // Layers hold only the model's channels, in ascending order, so n advances separately from
      // c. With channels 2 and 5 in a model, layers[0] is compared with channel 2 and layers[1]
      // with channel 5.
      const std::vector<BYTE> got = Pixels(*layers[size_t(n++)]);
      size_t bad = 0;
      for (size_t i = 0; i < got.size(); ++i)
      {
        BYTE want[kChanCount];
        ChannelValues(g_paintContext, StoredPixelOf(&m_bgr[i * 3]), want);
        bad += got[i] != want[c];
      }
      EXPECT_EQ(bad, 0u) << "channel " << c;
    }
  }
}

TEST_F(PassConsistencyTest, FilterLayersFollowTheBlackOfEachPixel)
{
  for (int grayscale : {0, 45})
    for (int curve : {kBlackAll, kBlackMiddle, kBlackLess})
    {
      // A new filter for each combination keeps settings from carrying over.
      CColorFilter filter;
      filter.SetGrayscale(grayscale);
      filter.SetCurve(curve);
      CColorFilter::Result r = filter.Separate(*m_src);
      const std::vector<BYTE> plate = Pixels(*r.blackPlate), colour = Pixels(*r.colour);
      size_t bad = 0;
      for (size_t i = 0; i < plate.size(); ++i)
      {
        const BYTE g = filter.Black(StoredPixelOf(&m_bgr[i * 3]));
        bad += plate[i] != g;
        // The colour layer is lightened by the darkness moved to the black plate, up to 255. With
        // g = 200, a byte of 180 becomes 235 and one of 230 stops at 255; g = 255 changes nothing.
        for (int b = 0; b < 3; ++b)
          bad += colour[i * 3 + b] != std::min(255, m_bgr[i * 3 + b] + 255 - g);
      }
      EXPECT_EQ(bad, 0u) << grayscale << " curve " << curve;
    }
}

TEST_F(PassConsistencyTest, PreviewsFollowTheColourModels)
{
  CDisplayBuffer dib(kW, 97, 24);
  for (int y = 0; y < 97; ++y)
    for (int x = 0; x < kW; ++x)
    {
      const BYTE* p = &m_bgr[(size_t(y) * kW + x) * 3];
      dib.Set(x, y, p[0], p[1], p[2]);
    }
  const std::vector<BYTE> original = dib.Bytes();
  for (int channel = 0; channel < kChanCount; ++channel)
  {
    // The preview overwrites the buffer in place, so each channel must start from the original
    // pixels, not from the previous channel's picture.
    dib.Bytes() = original;
    RenderChannelPreview(channel, g_paintContext, dib.Info(), dib.Bits());
    size_t bad = 0;
    for (int y = 0; y < 97; ++y)
      for (int x = 0; x < kW; ++x)
      {
        const BYTE* was = &original[size_t(y) * dib.Stride() + x * 3];
        BYTE values[kChanCount];
        ChannelValues(g_paintContext, StoredPixelOf(was), values);
        RGBQUAD want = ChannelPaletteEntry(channel, values[channel]);
        // Red, green and blue keep their own byte and clear the other two instead of using the
        // palette: bytes 10, 20, 30 shown for green give 0, 20, 0. The initialiser follows RGBQUAD
        // order, blue first.
        if (channel == kChanR || channel == kChanG || channel == kChanB)
          want = {channel == kChanB ? was[0] : BYTE(0), channel == kChanG ? was[1] : BYTE(0),
                  channel == kChanR ? was[2] : BYTE(0), 0};
        const BYTE* got = dib.Px(x, y);
        bad += got[0] != want.rgbBlue || got[1] != want.rgbGreen || got[2] != want.rgbRed;
      }
    EXPECT_EQ(bad, 0u) << "channel " << channel;
  }
}

} // namespace
