#include "imaging/ColorPickPage.h"
#include "platform/core/StringIds.h"
#include "separation/OverlapSeparation.h"
#include "tests/separation/SeparationFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Colours by their hue in the page's scale (blue 0, red 240), saturated,
// as a COLORREF and as a pixel's B, G, R bytes.
constexpr COLORREF kHue0 = RGB(0, 0, 255);    // blue
constexpr COLORREF kHue2 = RGB(0, 9, 255);
constexpr COLORREF kHue30 = RGB(0, 128, 255);
constexpr COLORREF kHue60 = RGB(0, 255, 255); // cyan
constexpr COLORREF kHue90 = RGB(0, 255, 127);

COverlapSamples Plain(const std::vector<COLORREF>& colours)
{
  COverlapSamples s;
  for (COLORREF c : colours)
    s.Pick(c, SEED_PICK_PRESS, FALSE);
  return s;
}

class OverlapSeparationTest : public SeparationTest
{
protected:
  OverlapLayers Run(CTiledImage& src, const COverlapSamples& s, OverlapPass pass, OVERLAPOPTIONS o = {})
  {
    return SeparateOverlap(src, s, o, pass);
  }
  // Pixel i of each layer.
  static std::vector<int> At(OverlapLayers& layers, size_t i)
  {
    std::vector<int> out;
    for (auto& l : layers)
      out.push_back(Pixels(*l)[i]);
    return out;
  }
  // Lays img out anew in tiles of tw x th pixels (interleave 1), pixels kept.
  static void Retile(CTiledImage& img, int tw, int th)
  {
    std::vector<BYTE> px = Pixels(img);
    img.AllocateTiles(img.m_nWidth, img.m_nHeight, img.m_nBits, 1, tw, th);
    img.PutRect(0, 0, img.m_nWidth, img.m_nHeight, px.data());
  }
  // T[v] of a graded layer.
  static int T(const CTiledImage& layer, int v) { return layer.m_pPalette[v].rgbReserved; }
};

TEST_F(OverlapSeparationTest, ColourBlockGivesEachPixelToItsNearestSample)
{
  // Black, white, a second black, and an overlap colour of 0 and 1 (grey).
  COverlapSamples s = Plain({RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)});
  ASSERT_TRUE(s.AddComponent(0, 3));
  ASSERT_TRUE(s.AddComponent(1, 3));
  auto src = Make24(4, 1, {10, 10, 10, 250, 250, 250, 120, 130, 140, 0, 0, 0});
  OverlapLayers layers = Run(*src, s, OverlapPass::ColorBlock24);
  ASSERT_EQ(layers.size(), 3u) << "the overlap colour owns no layer";
  EXPECT_EQ(At(layers, 0), (std::vector<int>{1, 255, 255}));
  EXPECT_EQ(At(layers, 1), (std::vector<int>{255, 1, 255}));
  EXPECT_EQ(At(layers, 2), (std::vector<int>{1, 1, 255})) << "both components of the overlap colour";
  EXPECT_EQ(At(layers, 3), (std::vector<int>{1, 255, 255})) << "a tie goes to the lower sample";
  for (size_t i = 0; i < 3; ++i)
  {
    const CTiledImage& l = *layers[i];
    EXPECT_EQ(l.m_crColor, s.m_aSamples[i].crColor);
    EXPECT_EQ(l.m_nSepType, 1);
    EXPECT_EQ(l.m_nSepColors, 1);
    EXPECT_EQ(l.m_aSepRange[0].first, 1);
    EXPECT_EQ(l.m_aSepRange[0].count, 1);
    EXPECT_EQ(l.m_pPalette[1].rgbRed, GetRValue(l.m_crColor));
    EXPECT_EQ(l.m_pPalette[0].rgbGreen, 255);
    EXPECT_EQ(l.m_pPalette[255].rgbBlue, 255);
  }
}

TEST_F(OverlapSeparationTest, BlackAndWhiteSamplesTakeEveryPixelOnce)
{
  std::mt19937 rng(3);
  std::vector<BYTE> px(64 * 48 * 3);
  for (BYTE& b : px)
    b = BYTE(rng());
  auto src = Make24(64, 48, px);
  Retile(*src, 16, 20); // several blocks, cut at the edges
  OverlapLayers layers = Run(*src, Plain({RGB(0, 0, 0), RGB(255, 255, 255)}), OverlapPass::ColorBlock24);
  ASSERT_EQ(layers.size(), 2u);
  const std::vector<BYTE> a = Pixels(*layers[0]), b = Pixels(*layers[1]);
  for (size_t i = 0; i < a.size(); ++i)
  {
    ASSERT_TRUE((a[i] == 1 && b[i] == 255) || (a[i] == 255 && b[i] == 1)) << i;
    const int sum = px[i * 3] + px[i * 3 + 1] + px[i * 3 + 2];
    // Nearer black by distance: sum of squares of the bytes against their
    // complements, which is the sum of bytes against 382.5.
    ASSERT_EQ(a[i] == 1, sum * 2 <= 765) << i;
  }
}

TEST_F(OverlapSeparationTest, IndexedColourBlockEqualsItsTrueColourExpansion)
{
  std::mt19937 rng(11);
  for (int round = 0; round < 6; ++round)
  {
    const int w = 23, h = 17;
    std::vector<BYTE> idx(w * h), bgr(w * h * 3);
    for (BYTE& i : idx)
      i = BYTE(rng() % 40);
    auto indexed = Make8(w, h, idx);
    for (int k = 0; k < 256; ++k)
      indexed->m_pPalette[k] = {BYTE(rng()), BYTE(rng()), BYTE(rng()), 0};
    for (size_t p = 0; p < idx.size(); ++p)
    {
      const RGBQUAD& e = indexed->m_pPalette[idx[p]];
      bgr[p * 3] = e.rgbBlue, bgr[p * 3 + 1] = e.rgbGreen, bgr[p * 3 + 2] = e.rgbRed;
    }
    auto expanded = Make24(w, h, bgr);
    COverlapSamples s;
    const int n = 3 + static_cast<int>(rng() % 5);
    for (int i = 0; i < n; ++i)
      s.Pick(RGB(rng(), rng(), rng()), SEED_PICK_PRESS, FALSE);
    ASSERT_TRUE(s.AddComponent(0, n - 1));
    ASSERT_TRUE(s.AddComponent(1, n - 1));
    OverlapLayers a = Run(*indexed, s, OverlapPass::ColorBlock8);
    OverlapLayers b = Run(*expanded, s, OverlapPass::ColorBlock24);
    ASSERT_EQ(a.size(), static_cast<size_t>(n - 1));
    ASSERT_EQ(a.size(), b.size());
    for (size_t l = 0; l < a.size(); ++l)
      EXPECT_EQ(Pixels(*a[l]), Pixels(*b[l])) << round << " layer " << l;
  }
}

TEST_F(OverlapSeparationTest, RampAndLightnessTable)
{
  RGBQUAD pal[256];
  BuildOverlapRamp(RGB(0, 0, 0), pal);
  for (int v = 0; v < 256; ++v)
    ASSERT_EQ(pal[v].rgbReserved, v) << "lightness 0: T[v] = v";
  BuildOverlapRamp(RGB(255, 255, 255), pal);
  for (int k = 0; k < 256; ++k)
  {
    ASSERT_EQ(pal[k].rgbRed + pal[k].rgbGreen + pal[k].rgbBlue, 765) << k;
    ASSERT_EQ(pal[k].rgbReserved, k == 255 ? 255 : 0) << k;
  }
  // Red at lightness 127: entry 0 the colour, 255 white, T below 127 is 0
  // and T[v] the last entry whose lightness does not pass v.
  BuildOverlapRamp(RGB(255, 0, 0), pal);
  EXPECT_EQ(pal[0].rgbRed, 254);
  EXPECT_EQ(pal[0].rgbBlue, 0);
  EXPECT_EQ(pal[255].rgbBlue, 255);
  EXPECT_EQ(pal[126].rgbReserved, 0);
  EXPECT_EQ(pal[127].rgbReserved, 1) << "entries 0 and 1 both have lightness 127";
  EXPECT_EQ(pal[128].rgbReserved, 3);
  EXPECT_EQ(pal[255].rgbReserved, 255);
}

// Graded, 24-bit, with the default limits (saturation 63, lightness 50).
TEST_F(OverlapSeparationTest, GradedSendsGreysToTheDarkestAndColoursByHue)
{
  // Sample 0 light blue, 1 dark cyan (the darkest), 2 a mid green-cyan.
  COverlapSamples s = Plain({RGB(120, 120, 255), RGB(0, 60, 60), kHue90});
  const struct
  {
    const char* what;
    BYTE bgr[3];
    int layer; // the one receiving layer; the others stay 255
  } cases[] = {
      {"black: dark grey", {0, 0, 0}, 1},
      {"light grey", {250, 250, 250}, 1},
      {"low saturation at 150 goes by hue", {152, 150, 148}, 0}, // page hue 30: blue's side
      {"blue by hue", {200, 0, 0}, 0},
      {"cyan by hue, lighter than the sample", {200, 200, 0}, 1},
      {"hue 90", {127, 255, 0}, 2},
  };
  for (const auto& c : cases)
  {
    auto src = Make24(1, 1, {c.bgr[0], c.bgr[1], c.bgr[2]});
    OverlapLayers layers = Run(*src, s, OverlapPass::Graded24);
    ASSERT_EQ(layers.size(), 3u);
    int hsl[3];
    PageHslOfBytes(c.bgr, hsl);
    for (int l = 0; l < 3; ++l)
      EXPECT_EQ(At(layers, 0)[l], l == c.layer ? T(*layers[l], hsl[2]) : 255) << c.what << " layer " << l;
    EXPECT_EQ(layers[1]->m_nSepType, 2);
    EXPECT_EQ(layers[1]->m_aSepRange[0].count, 256);
  }
  // A pixel darker than its sample is the full sample colour.
  auto dark = Make24(1, 1, {60, 60, 0}); // cyan, lightness 30, saturation 255
  OverlapLayers darkLayers = Run(*dark, Plain({kHue60}), OverlapPass::Graded24);
  EXPECT_EQ(At(darkLayers, 0)[0], 0);
}

TEST_F(OverlapSeparationTest, OverlapSharesFollowInverseHueDistances)
{
  // Overlap colour at hue 60 made of hue 0 and hue 90; a saturated pixel of
  // hue 60 and lightness 20 lies twice as far from the first.
  COverlapSamples s = Plain({kHue0, kHue90, kHue60});
  ASSERT_TRUE(s.AddComponent(0, 2));
  ASSERT_TRUE(s.AddComponent(1, 2));
  auto src = Make24(1, 1, {40, 40, 0});
  OverlapLayers layers = Run(*src, s, OverlapPass::Graded24);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(At(layers, 0), (std::vector<int>{T(*layers[0], 168), T(*layers[1], 82)}));
  // Without gain the shares are 1/3 and 2/3 of the darkness 235.
  OverlapLayers plain = Run(*src, s, OverlapPass::Graded24, {50, 63, 0.0});
  EXPECT_EQ(At(plain, 0), (std::vector<int>{T(*plain[0], 176), T(*plain[1], 98)}));
  // Indexed: each component gets the pixel's own lightness, no shares.
  auto indexed = Make8(1, 1, {7});
  indexed->m_pPalette[7] = {40, 40, 0, 0};
  OverlapLayers graded8 = Run(*indexed, s, OverlapPass::Graded8);
  EXPECT_EQ(At(graded8, 0), (std::vector<int>{T(*graded8[0], 20), T(*graded8[1], 20)}));
}

TEST_F(OverlapSeparationTest, OverlapShareBeyondTheDarknessWritesTZero)
{
  // Overlap colour at hue 2 of hue 0 and hue 90: a dark saturated pixel of
  // hue 2 gives nearly all to hue 0, and 255 - 0.978 * 1.1 * 240 < 0.
  COverlapSamples s = Plain({kHue2, kHue0, kHue90});
  ASSERT_TRUE(s.AddComponent(1, 0));
  ASSERT_TRUE(s.AddComponent(2, 0));
  auto src = Make24(1, 1, {30, 1, 0});
  OverlapLayers layers = Run(*src, s, OverlapPass::Graded24);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(At(layers, 0)[0], T(*layers[0], 0));
}

TEST_F(OverlapSeparationTest, ComponentAtThePixelsHueTakesThePixelAlone)
{
  // The overlap colour (sample 0, hue 90) wins the tie with its component at
  // hue 90; the pixel's hue is that component's exactly.
  COverlapSamples s = Plain({kHue90, kHue0, kHue90, RGB(0, 255, 128)});
  ASSERT_TRUE(s.AddComponent(1, 0));
  ASSERT_TRUE(s.AddComponent(2, 0));
  auto src = Make24(1, 1, {127, 255, 0}); // hue 90, lightness 127
  OverlapLayers layers = Run(*src, s, OverlapPass::Graded24);
  ASSERT_EQ(layers.size(), 3u);
  // trunc(255 - 1.1 * 128) = 114 for the component at the hue, nothing else.
  EXPECT_EQ(At(layers, 0), (std::vector<int>{255, T(*layers[1], 114), 255}));
  // Two components at the hue share it equally: trunc(255 - 0.55 * 128) = 184.
  COverlapSamples twice = Plain({kHue90, kHue90, RGB(127, 255, 191), kHue0});
  ASSERT_TRUE(twice.AddComponent(1, 0));
  ASSERT_TRUE(twice.AddComponent(2, 0));
  ASSERT_TRUE(twice.AddComponent(3, 0));
  OverlapLayers shared = Run(*src, twice, OverlapPass::Graded24);
  EXPECT_EQ(At(shared, 0), (std::vector<int>{T(*shared[0], 184), T(*shared[1], 184), 255}));
}

TEST_F(OverlapSeparationTest, HueBracketSharesBetweenTheEnclosingSamples)
{
  // Layers in hue order: 30 first though it is sample 1.
  COverlapSamples s = Plain({kHue90, kHue30});
  auto src = Make24(2, 1, {255, 213, 0, 0, 170, 255}); // hue 50 and hue 200, lightness 127
  OverlapLayers layers = Run(*src, s, OverlapPass::HueBracket24);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0]->m_crColor, kHue30);
  // Hue 50: 2/3 of the darkness 128 to hue 30, 1/3 to hue 90.
  EXPECT_EQ(At(layers, 0), (std::vector<int>{T(*layers[0], 169), T(*layers[1], 212)}));
  // Hue 200: down to 90 (110), up past 359 to 30 (190); 90 takes 190 / 300.
  EXPECT_EQ(At(layers, 1), (std::vector<int>{T(*layers[0], 208), T(*layers[1], 173)}));
  // A pixel at a sample's hue goes to it alone.
  auto at30 = Make24(1, 1, {255, 128, 0});
  OverlapLayers at30Layers = Run(*at30, s, OverlapPass::HueBracket24);
  EXPECT_EQ(At(at30Layers, 0), (std::vector<int>{T(*at30Layers[0], 127), 255}));
}

TEST_F(OverlapSeparationTest, HueBracketOfEqualHuesFeedsOnlyTheMoreSaturated)
{
  const COLORREF pale = RGB(100, 200, 200), strong = kHue60; // both page hue 60
  auto src = Make24(3, 1, {40, 40, 0, 255, 0, 0, 0, 0, 255});
  OverlapLayers layers = Run(*src, Plain({strong, pale}), OverlapPass::HueBracket24);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0]->m_crColor, pale) << "equal hues by ascending saturation";
  EXPECT_EQ(Pixels(*layers[0]), (std::vector<BYTE>{255, 255, 255}));
  EXPECT_NE(Pixels(*layers[1]), (std::vector<BYTE>{255, 255, 255}));
}

TEST_F(OverlapSeparationTest, EscAddsNothing)
{
  auto src = Make24(8, 64, std::vector<BYTE>(8 * 64 * 3, 90));
  Retile(*src, 8, 4);
  for (OverlapPass pass : {OverlapPass::ColorBlock24, OverlapPass::Graded24, OverlapPass::HueBracket24})
  {
    CEscAtStep esc(2);
    OverlapLayers layers;
    try
    {
      layers = Run(*src, Plain({kHue0, kHue90}), pass);
      ADD_FAILURE() << "not stopped";
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_USER_BREAK);
    }
    EXPECT_TRUE(layers.empty());
  }
}

} // namespace
