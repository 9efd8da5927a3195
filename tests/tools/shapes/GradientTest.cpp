// Gradient arithmetic and rendering: the curve tables, the colour ramp, the
// blend rules, the linear renderers (against a plain whole-row reference),
// the map between two boundaries and the mended faults of each.
#include "tools/shapes/Gradient.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/tools/shapes/ShapeLayers.h"
#include "tools/shapes/GradientMap.h"
#include "tools/shapes/GradientTemplate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace
{
GRADIENTSETTINGS Flat(int dither = 0)
{
  GRADIENTSETTINGS s;
  s.nDither = dither;
  return s;
}

std::unique_ptr<CTiledImage> Layer(int bits, int w, int h, DWORD fill)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(w, h, static_cast<WORD>(bits), fill);
  if (bits == 24)
    img->FillRectRepeat(0, 0, w, h, fill); // Create leaves a white fill untouched
  return img;
}

class GradientBench : public ::testing::Test
{
protected:
  void UseLayer(CTiledImage* layer)
  {
    m_bench.SetLayers({layer});
    m_bench.App().m_crForeColor = RGB(0, 0, 0);
    m_bench.App().m_crBackColor = RGB(255, 255, 255);
  }
  int Undos() { return m_bench.App().m_undo.Undo() == 0 ? 1 : 0; }
  CToolBench m_bench;
};
} // namespace

TEST(GradientTableTest, RampTableOnFixedCurves)
{
  std::vector<int> t;
  GRADIENTSETTINGS s = Flat();
  ASSERT_EQ(BuildRampTable(s, 100, t), 0);
  ASSERT_EQ(t.size(), 102u);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[100], 100);
  EXPECT_NEAR(t[50], 50, 1);
  for (int i = 1; i <= 100; ++i)
    EXPECT_GE(t[i], t[i - 1]) << i;

  // Palette mode ramps to Len - 1; a y past 96 counts as the bottom.
  s.bPaletteMode = TRUE;
  s.nPaletteLen = 50;
  s.curve = {{0, 0}, {100, 97}};
  ASSERT_EQ(BuildRampTable(s, 200, t), 0);
  EXPECT_EQ(t[200], 49);
  EXPECT_EQ(*std::max_element(t.begin(), t.begin() + 201), 49);

  // Ends outside the points are held.
  s.bPaletteMode = FALSE;
  s.curve = {{20, 0}, {80, 100}};
  ASSERT_EQ(BuildRampTable(s, 100, t), 0);
  for (int i = 0; i <= 20; ++i)
    EXPECT_EQ(t[i], 0) << i;
  for (int i = 80; i <= 100; ++i)
    EXPECT_EQ(t[i], 100) << i;

  // One point cannot be traced: -1 and the old table stays.
  const std::vector<int> before = t;
  s.curve = {{50, 50}};
  EXPECT_EQ(BuildRampTable(s, 100, t), -1);
  EXPECT_EQ(t, before);
}

TEST(GradientTableTest, ThresholdTableFollowsTheCurvesShare)
{
  std::vector<int> t;
  GRADIENTSETTINGS s = Flat();
  BuildThresholdTable(s, 255, t);
  ASSERT_EQ(t.size(), 257u);
  EXPECT_EQ(t[0], 255);
  EXPECT_LE(t[254], 3);
  EXPECT_EQ(t[255], t[254]);
  s.curve = {{0, 0}, {100, 0}}; // v = 100 everywhere
  BuildThresholdTable(s, 100, t);
  for (int i = 0; i <= 100; ++i)
    EXPECT_EQ(t[i], 255) << i;
}

TEST(GradientRampTest, HuePathAndGreyEnds)
{
  const auto mid = [](COLORREF a, COLORREF b) { return CGradientRamp(a, b, 100).ColorAt(50); };
  // Red to blue passes through green.
  const COLORREF g = mid(RGB(255, 0, 0), RGB(0, 0, 255));
  EXPECT_GT(GetGValue(g), 200);
  EXPECT_LT(GetRValue(g), 60);
  EXPECT_LT(GetBValue(g), 60);
  // Red to magenta passes through rose: full red, half blue, no green.
  const COLORREF r = mid(RGB(255, 0, 0), RGB(255, 0, 255));
  EXPECT_GT(GetRValue(r), 240);
  EXPECT_NEAR(GetBValue(r), 128, 10);
  EXPECT_LT(GetGValue(r), 10);
  // A grey end keeps the fore hue: every step stays a red.
  const CGradientRamp ramp(RGB(255, 0, 0), RGB(128, 128, 128), 10);
  for (int q = 0; q <= 10; ++q)
  {
    const COLORREF c = ramp.ColorAt(q);
    EXPECT_GE(GetRValue(c), GetGValue(c)) << q;
    EXPECT_EQ(GetGValue(c), GetBValue(c)) << q;
  }
  EXPECT_GE(GetRValue(ramp.ColorAt(0)), 250);
}

TEST(GradientBlendTest, RulesOfTheThreeCommands)
{
  const struct
  {
    int command, p, c;
    double a;
    int channel, indexF, rangeF;
  } pixels[] = {
      // 24-bit channel with new value c; template index with fore index F = c.
      {GRADIENT_OVERLAID, 100, 200, 0.5, 150, 200, 150},
      {GRADIENT_OVERLAID, 100, 200, 0.0, 100, 200, 100},
      {GRADIENT_DARKEN, 100, 200, 1.0, 45, 45, 45},
      {GRADIENT_DARKEN, 100, 0, 1.0, 0, 0, 0},
      {GRADIENT_LIGHTEN, 100, 200, 1.0, 155, 155, 155},
      {GRADIENT_LIGHTEN, 250, 0, 0.5, 255, 255, 255},
  };
  for (const auto& c : pixels)
  {
    EXPECT_EQ(BlendChannel(c.command, c.p, c.c, c.a), c.channel) << c.command << " " << c.p;
    EXPECT_EQ(BlendTemplateIndex(c.command, c.p, c.c, c.a, FALSE), c.indexF) << c.command;
    EXPECT_EQ(BlendTemplateIndex(c.command, c.p, c.c, c.a, TRUE), c.rangeF) << c.command;
  }
  // Indexed ramp with B 10, P 40.
  const struct
  {
    int command, p, q;
    double a;
    int index;
  } ramps[] = {
      {GRADIENT_OVERLAID, 30, 10, 0.5, 25},  // (20 x 0.5 + 10 x 0.5) + 10
      {GRADIENT_OVERLAID, 30, 10, 1.0, 20},
      {GRADIENT_DARKEN, 30, 10, 1.0, 10},    // 10 + max(0, 20 - 30)
      {GRADIENT_DARKEN, 45, 30, 0.5, 40},    // 10 + trunc(35 - 5)
      {GRADIENT_LIGHTEN, 30, 10, 1.0, 50},   // 10 + min(40, 20 + 30)
      {GRADIENT_LIGHTEN, 30, 30, 0.5, 35},   // 10 + trunc(20 + 5)
  };
  for (const auto& r : ramps)
    EXPECT_EQ(BlendIndexedRamp(r.command, r.p, r.q, 10, 40, r.a), r.index) << r.command << " " << r.p;
}

TEST_F(GradientBench, ShortDragAndOneBitLayerLeaveNoStep)
{
  auto layer = Layer(24, 32, 8, 0x646464);
  UseLayer(layer.get());
  const std::vector<BYTE> before = ImageBytes(*layer);
  EXPECT_EQ(RenderLinearGradient(*layer, Flat(), {4, 4}, {8, 4}, GradientRenderer::GradientRgb),
            GradientResult::TooShort);
  EXPECT_EQ(Undos(), 0);
  // A 1-bit layer has no range to ramp through: unchanged and no step.
  auto bits = MakeFixture(1, 32, 8);
  UseLayer(bits.get());
  const std::vector<BYTE> bitsBefore = ImageBytes(*bits);
  GRADIENTSETTINGS s = Flat();
  EXPECT_EQ(RenderLinearGradient(*bits, s, {0, 4}, {31, 4}, ChooseGradientRenderer(s, *bits)),
            GradientResult::Skipped);
  EXPECT_EQ(ImageBytes(*bits), bitsBefore);
  EXPECT_EQ(Undos(), 0);
  EXPECT_EQ(ImageBytes(*layer), before);
}

TEST_F(GradientBench, LineAndRoundOnA32By8Layer)
{
  auto layer = Layer(24, 32, 8, 0x646464);
  UseLayer(layer.get());
  GRADIENTSETTINGS s = Flat();
  // Overlaid, Line from (8, 4) to (24, 4): fore behind the start, back beyond the end.
  ASSERT_EQ(RenderLinearGradient(*layer, s, {8, 4}, {24, 4}, GradientRenderer::GradientRgb), GradientResult::Drawn);
  for (int y : {0, 7})
  {
    EXPECT_EQ(Grey(*layer, 0, y), 0);
    EXPECT_EQ(Grey(*layer, 8, y), 0);
    EXPECT_EQ(Grey(*layer, 24, y), 255);
    EXPECT_EQ(Grey(*layer, 31, y), 255);
    EXPECT_NEAR(Grey(*layer, 16, y), 128, 3);
  }
  EXPECT_EQ(Undos(), 1);
  EXPECT_EQ(Grey(*layer, 0, 0), 0x64);

  // Darken and Lighten keep pixels beyond the end, and take position 0 behind the start.
  for (int command : {GRADIENT_DARKEN, GRADIENT_LIGHTEN})
  {
    s.nCommand = command;
    auto l = Layer(24, 32, 8, 0x646464);
    UseLayer(l.get());
    RenderLinearGradient(*l, s, {8, 4}, {24, 4}, GradientRenderer::GradientRgb);
    EXPECT_EQ(Grey(*l, 25, 3), 0x64) << command;
    EXPECT_EQ(Grey(*l, 2, 3), command == GRADIENT_DARKEN ? 0 : 255) << command;
  }

  // Round: fore at the start, back from radius L outwards.
  s.nCommand = GRADIENT_OVERLAID;
  s.nType = GRADIENT_TYPE_ROUND;
  auto r = Layer(24, 32, 8, 0x646464);
  UseLayer(r.get());
  RenderLinearGradient(*r, s, {16, 4}, {26, 4}, GradientRenderer::GradientRgb);
  EXPECT_EQ(Grey(*r, 16, 4), 0);
  EXPECT_EQ(Grey(*r, 16, 0), Grey(*r, 20, 4)); // same distance, same ring
  EXPECT_EQ(Grey(*r, 27, 4), 255);
  EXPECT_EQ(Grey(*r, 2, 0), 255);
}

TEST_F(GradientBench, OpacityZeroStillRecordsOneStep)
{
  auto layer = MakeFixture(24, 32, 8);
  UseLayer(layer.get());
  const std::vector<BYTE> before = ImageBytes(*layer);
  GRADIENTSETTINGS s = Flat();
  s.nOpacity = 0;
  EXPECT_EQ(RenderLinearGradient(*layer, s, {0, 0}, {31, 7}, GradientRenderer::GradientRgb), GradientResult::Drawn);
  EXPECT_EQ(ImageBytes(*layer), before);
  EXPECT_EQ(Undos(), 1);
  EXPECT_EQ(Undos(), 0);
}

TEST_F(GradientBench, TemplateAtFullShareCoversEveryGreyAboveZero)
{
  auto layer = Layer(8, 32, 8, 200);
  UseLayer(layer.get());
  m_bench.App().m_nForeIndex = 7;
  auto tmpl = Layer(8, 4, 4, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      tmpl->SetPixelRaw(static_cast<DWORD>((x + y * 4) % 3), x, y); // greys 0, 1, 2
  tmpl->m_bRepeat = TRUE;
  GRADIENTSETTINGS s = Flat();
  s.curve = {{0, 0}, {100, 0}};
  s.nStyle = GRADIENT_STYLE_TEMPLATE;
  s.pTemplate = tmpl.get();
  ASSERT_EQ(RenderLinearGradient(*layer, s, {0, 4}, {31, 4}, ChooseGradientRenderer(s, *layer)),
            GradientResult::Drawn);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x)
      EXPECT_EQ(Grey(*layer, x, y), Grey(*tmpl, x % 4, y % 4) > 0 ? 7 : 200) << x << "," << y;
  // v = 0 covers nothing.
  s.curve = {{0, 100}, {100, 100}};
  auto none = Layer(8, 32, 8, 200);
  UseLayer(none.get());
  RenderLinearGradient(*none, s, {0, 4}, {31, 4}, GradientRenderer::TemplateIndexed);
  EXPECT_EQ(LayerRows(*none), LayerRows(*Layer(8, 32, 8, 200)));
}

namespace
{
// The linear gradient worked row by row over the whole layer with the same
// rules: what the tile-block pass must give with dither 0.
void ReferenceLinear(CTiledImage& layer, const GRADIENTSETTINGS& s, POINT p0, POINT p1, const CAppState& app)
{
  const double dx = p1.x - p0.x, dy = p1.y - p0.y;
  const int L = static_cast<int>(std::sqrt(dx * dx + dy * dy) + 0.5);
  const double A = std::atan2(dy, dx);
  const bool rgb = layer.m_nBits == 24;
  GRADIENTSETTINGS t = s;
  t.bPaletteMode = !rgb;
  std::vector<int> table;
  BuildRampTable(t, L, table);
  const CGradientRamp ramp(app.m_crForeColor, app.m_crBackColor, L);
  const int bpp = rgb ? 3 : 1;
  std::vector<BYTE> row(static_cast<std::size_t>(layer.m_nWidth) * bpp);
  for (int y = 0; y < layer.m_nHeight; ++y)
  {
    layer.GetRow(0, y, layer.m_nWidth, row.data(), 0xFFFFFFFF);
    for (int x = 0; x < layer.m_nWidth; ++x)
    {
      int d = s.nType == GRADIENT_TYPE_ROUND
                  ? static_cast<int>(std::sqrt(double(x - p0.x) * (x - p0.x) + double(y - p0.y) * (y - p0.y)))
                  : static_cast<int>((y - p0.y) * std::sin(A) + (x - p0.x) * std::cos(A));
      if (s.nDither)
        d += g_paintContext.RandomOffset(s.nDither);
      if (s.nCommand != GRADIENT_OVERLAID && d > L)
        continue;
      const int q = table[std::clamp(d, 0, L)];
      if (rgb)
      {
        BYTE c[3];
        ramp.At(q, c);
        for (int k = 0; k < 3; ++k)
          row[x * 3 + k] = static_cast<BYTE>(BlendChannel(s.nCommand, row[x * 3 + k], c[k], s.nOpacity * 0.01));
      }
      else
        row[x] = static_cast<BYTE>(
            BlendIndexedRamp(s.nCommand, row[x], q, s.nPaletteBegin, s.nPaletteLen - 1, s.nOpacity * 0.01));
    }
    layer.WriteRow(row.data(), y);
  }
}
} // namespace

TEST_F(GradientBench, TileBlocksEqualAPlainWholeRowPassAtRandomSizes)
{
  std::mt19937 rng(73);
  for (int round = 0; round < 12; ++round)
  {
    const int bits = round % 2 ? 24 : 8;
    const int w = 20 + static_cast<int>(rng() % 60), h = 10 + static_cast<int>(rng() % 50);
    auto layer = std::make_unique<CTiledImage>();
    layer->AllocateTiles(w, h, bits, 1 + static_cast<int>(rng() % 4), 4 + static_cast<int>(rng() % 20),
                         1 + static_cast<int>(rng() % 6));
    auto reference = MakeFixture(bits, w, h);
    layer->CopyPixelsFrom(reference.get(), FALSE);
    UseLayer(layer.get());
    m_bench.App().m_crForeColor = RGB(200, 30, 10);
    m_bench.App().m_crBackColor = RGB(20, 90, 240);
    GRADIENTSETTINGS s = Flat();
    s.nCommand = static_cast<int>(rng() % 3);
    s.nType = static_cast<int>(rng() % 2);
    s.nOpacity = 40 + static_cast<int>(rng() % 61);
    s.nPaletteBegin = 20;
    s.nPaletteLen = 100;
    const POINT p0{static_cast<int>(rng() % w), static_cast<int>(rng() % h)};
    const POINT p1{static_cast<int>(rng() % w), static_cast<int>(rng() % h) + 6};
    const GradientResult r = RenderLinearGradient(*layer, s, p0, p1, ChooseGradientRenderer(s, *layer));
    if (r == GradientResult::TooShort)
      continue;
    ASSERT_EQ(r, GradientResult::Drawn);
    ReferenceLinear(*reference, s, p0, p1, m_bench.App());
    EXPECT_EQ(ImageBytes(*layer), ImageBytes(*reference)) << "round " << round << " " << w << " x " << h;
  }
}

TEST_F(GradientBench, OneBlockDrawsTheJitterAsThePaintContextDoes)
{
  // A layer of one tile: block order is row order, so the dithered render
  // equals the reference drawing RandomOffset pixel by pixel.
  for (int dither : {1, 7, 100})
  {
    auto layer = std::make_unique<CTiledImage>();
    layer->AllocateTiles(50, 12, 24, 1, 64, 16);
    auto reference = MakeFixture(24, 50, 12);
    layer->CopyPixelsFrom(reference.get(), FALSE);
    UseLayer(layer.get());
    GRADIENTSETTINGS s = Flat(dither);
    g_paintContext.SeedRandom(3);
    ASSERT_EQ(RenderLinearGradient(*layer, s, {5, 2}, {40, 9}, GradientRenderer::GradientRgb), GradientResult::Drawn);
    const int after = g_paintContext.m_nRandState;
    g_paintContext.SeedRandom(3);
    ReferenceLinear(*reference, s, {5, 2}, {40, 9}, m_bench.App());
    EXPECT_EQ(ImageBytes(*layer), ImageBytes(*reference)) << dither;
    EXPECT_EQ(g_paintContext.m_nRandState, after) << dither;
  }
}

// The jitter drawn in batches is the paint context's sequence: the same
// numbers and the same state after, for short and long batches, every
// dither the page allows and spans too wide for the batch's remainder.
TEST(GradientJitterTest, FillDrawsWhatNextDraws)
{
  for (int n : {1, 2, 7, 100, 5000, 40000})
    for (int k : {0, 5, 16, 17, 100, 1003})
    {
      g_paintContext.SeedRandom(n + k);
      std::vector<int> batch(static_cast<std::size_t>(k)), single;
      {
        CGradientJitter jitter(n);
        jitter.Fill(batch.data(), k);
      }
      const int after = g_paintContext.m_nRandState;
      g_paintContext.SeedRandom(n + k);
      for (int i = 0; i < k; ++i)
        single.push_back(g_paintContext.RandomOffset(n));
      EXPECT_EQ(batch, single) << n << " " << k;
      EXPECT_EQ(g_paintContext.m_nRandState, after) << n << " " << k;
      // Passing over the numbers leaves the same state.
      g_paintContext.SeedRandom(n + k);
      CGradientJitter(n).Skip(static_cast<std::uint64_t>(k));
      EXPECT_EQ(g_paintContext.m_nRandState, after) << n << " " << k;
    }
}

// Overlaid at full opacity on 24-bit takes the whole-row copy of positions
// and colours: Line and Round, dithered or not, drags of any direction and
// jitter wide enough that eight neighbours spread over many colours, on a
// layer of one wide tile so that the draws follow the reference's order.
TEST_F(GradientBench, FullOpacityCopyEqualsThePixelByPixelPass)
{
  const struct
  {
    int type;
    int dither;
    POINT p0, p1;
  } cases[] = {
      {GRADIENT_TYPE_LINE, 0, {10, 5}, {250, 30}},   {GRADIENT_TYPE_LINE, 2, {250, 35}, {12, 3}},
      {GRADIENT_TYPE_LINE, 3, {100, 0}, {101, 39}},  {GRADIENT_TYPE_LINE, 40, {0, 0}, {299, 39}},
      {GRADIENT_TYPE_ROUND, 0, {150, 20}, {180, 30}}, {GRADIENT_TYPE_ROUND, 2, {-40, 50}, {200, 10}},
      {GRADIENT_TYPE_ROUND, 25, {150, 20}, {160, 20}},
  };
  for (const auto& c : cases)
  {
    auto layer = std::make_unique<CTiledImage>();
    layer->AllocateTiles(300, 40, 24, 1, 512, 64);
    auto reference = MakeFixture(24, 300, 40);
    layer->CopyPixelsFrom(reference.get(), FALSE);
    UseLayer(layer.get());
    m_bench.App().m_crForeColor = RGB(200, 30, 10);
    m_bench.App().m_crBackColor = RGB(20, 90, 240);
    GRADIENTSETTINGS s = Flat(c.dither);
    s.nType = c.type;
    s.curve = {{0, 0}, {40, 70}, {100, 100}};
    g_paintContext.SeedRandom(5);
    ASSERT_EQ(RenderLinearGradient(*layer, s, c.p0, c.p1, GradientRenderer::GradientRgb), GradientResult::Drawn);
    const int after = g_paintContext.m_nRandState;
    g_paintContext.SeedRandom(5);
    ReferenceLinear(*reference, s, c.p0, c.p1, m_bench.App());
    EXPECT_EQ(ImageBytes(*layer), ImageBytes(*reference)) << c.type << " " << c.dither;
    EXPECT_EQ(g_paintContext.m_nRandState, after) << c.type << " " << c.dither;
  }
}

TEST_F(GradientBench, DitheredRunsAgreeWithTheGeneratorReset)
{
  GRADIENTSETTINGS s = Flat(9);
  std::vector<BYTE> first;
  for (int run = 0; run < 2; ++run)
  {
    auto layer = std::make_unique<CTiledImage>();
    layer->AllocateTiles(70, 40, 24, 2, 16, 4);
    UseLayer(layer.get());
    g_paintContext.SeedRandom(11);
    RenderLinearGradient(*layer, s, {3, 5}, {60, 30}, GradientRenderer::GradientRgb);
    if (run == 0)
      first = ImageBytes(*layer);
    else
      EXPECT_EQ(ImageBytes(*layer), first);
  }
}

// --- Between two boundaries --------------------------------------------------

namespace
{
std::vector<POINT> Row(int y, int x0, int x1)
{
  std::vector<POINT> pts;
  for (int x = x0; x <= x1; ++x)
    pts.push_back({x, y});
  return pts;
}
} // namespace

TEST_F(GradientBench, ParallelBoundariesRampToOneStepShortOfTheBack)
{
  auto layer = Layer(24, 80, 130, 0x646464);
  UseLayer(layer.get());
  const auto U = Row(10, 10, 60), W = Row(110, 10, 60);
  GRADIENTSETTINGS s = Flat();
  ASSERT_TRUE(RenderBetweenBoundaries(layer.get(), s, U.data(), static_cast<int>(U.size()), W.data(),
                                      static_cast<int>(W.size())));
  EXPECT_EQ(Grey(*layer, 30, 10), 0);
  EXPECT_EQ(Grey(*layer, 30, 110), 254);
  EXPECT_NEAR(Grey(*layer, 30, 60), 127, 3);
  // Outside both boundaries and the quadrilaterals: as before.
  EXPECT_EQ(Grey(*layer, 5, 60), 0x64);
  EXPECT_EQ(Grey(*layer, 30, 5), 0x64);
  EXPECT_EQ(Grey(*layer, 30, 115), 0x64);
  EXPECT_EQ(Undos(), 1);
  EXPECT_EQ(Grey(*layer, 30, 60), 0x64);
}

// Overlaid at full opacity on 24-bit lays the ramp colour of each map value
// and leaves every pixel the map holds outside: rows that go in and out of
// the region (a fan, a zigzag) and regions that reach the layer's last
// column, over a layer whose pixels all differ.
TEST_F(GradientBench, FullOpacityBetweenBoundariesLaysTheMapsColoursOnly)
{
  const auto line = [](POINT a, POINT b, int n) {
    std::vector<POINT> out;
    for (int i = 0; i < n; ++i)
      out.push_back({a.x + (b.x - a.x) * i / (n - 1), a.y + (b.y - a.y) * i / (n - 1)});
    return out;
  };
  std::vector<POINT> zigzag;
  for (int i = 0; i < 60; ++i)
    zigzag.push_back({70 + (i % 4) * 9, 5 + i});
  const struct
  {
    const char* name;
    std::vector<POINT> U, W;
  } cases[] = {
    {"fan", line({2, 2}, {2, 95}, 94), line({60, 40}, {70, 48}, 9)},
    {"zigzag", line({5, 5}, {20, 64}, 60), zigzag},
    {"to the last column", line({0, 0}, {0, 89}, 90), line({119, 0}, {119, 89}, 90)},
  };
  for (const auto& c : cases)
    for (const int dither : {0, 3})
    {
      auto layer = Layer(24, 120, 100, 0);
      std::vector<BYTE> row(120 * 3);
      for (int y = 0; y < 100; ++y)
      {
        for (int i = 0; i < 360; ++i)
          row[i] = static_cast<BYTE>(i * 7 + y * 13);
        layer->WriteRow(row.data(), y);
      }
      UseLayer(layer.get());
      m_bench.App().m_crForeColor = RGB(200, 30, 10);
      m_bench.App().m_crBackColor = RGB(10, 60, 220);
      GRADIENTSETTINGS s = Flat(dither);
      std::vector<int> table;
      BuildRampTable(s, 254, table);
      const int nU = static_cast<int>(c.U.size()), nW = static_cast<int>(c.W.size());
      RECT R{};
      g_paintContext.SeedRandom(5);
      auto map = BuildGradientMap(&R, c.U.data(), nU, c.W.data(), nW, 0.0, 1.0, table, dither);
      ASSERT_TRUE(map) << c.name;
      g_paintContext.SeedRandom(5);
      ASSERT_TRUE(RenderBetweenBoundaries(layer.get(), s, c.U.data(), nU, c.W.data(), nW)) << c.name;
      const CGradientRamp ramp(RGB(200, 30, 10), RGB(10, 60, 220), 255);
      int laid = 0, kept = 0;
      for (int y = 0; y < 100; ++y)
      {
        layer->GetRow(0, y, 120, row.data(), 0xFFFFFFFF);
        for (int x = 0; x < 120; ++x)
        {
          BYTE want[3];
          for (int k = 0; k < 3; ++k)
            want[k] = static_cast<BYTE>((x * 3 + k) * 7 + y * 13);
          const bool inR = x >= R.left && x < R.right && y >= R.top && y < R.bottom;
          const int m = inR ? Grey(*map, x - R.left, y - R.top) : 255;
          if (m != 255)
            ramp.At(m, want);
          (m != 255 ? laid : kept) += 1;
          ASSERT_TRUE(std::equal(want, want + 3, row.data() + x * 3))
              << c.name << " dither " << dither << " at " << x << "," << y << " map " << m;
        }
      }
      EXPECT_GT(laid, 0) << c.name;
      EXPECT_GT(kept, 0) << c.name;
    }
}

TEST_F(GradientBench, DitheredMapNeverReaches255AndIndexedResultsStayInTheRange)
{
  const auto U = Row(2, 2, 40), W = Row(42, 2, 40);
  std::vector<int> table;
  GRADIENTSETTINGS s = Flat(40);
  BuildRampTable(s, 254, table);
  RECT R{};
  auto map = BuildGradientMap(&R, U.data(), static_cast<int>(U.size()), W.data(), static_cast<int>(W.size()), 0.0,
                              1.0, table, 40);
  ASSERT_TRUE(map);
  int inside = 0;
  for (int y = 1; y < 40; ++y)
    for (int x = 0; x < 39; ++x)
    {
      EXPECT_NE(Grey(*map, x, y), 255) << x << "," << y;
      inside += Grey(*map, x, y) != 255;
    }
  EXPECT_GT(inside, 0);

  // A range of 20 from 10 and a dither of 40: every result in 10 .. 29.
  auto layer = Layer(8, 50, 50, 15);
  UseLayer(layer.get());
  s.nPaletteBegin = 10;
  s.nPaletteLen = 20;
  ASSERT_TRUE(RenderBetweenBoundaries(layer.get(), s, U.data(), static_cast<int>(U.size()), W.data(),
                                      static_cast<int>(W.size())));
  for (int y = 2; y <= 42; ++y)
    for (int x = 2; x <= 40; ++x)
    {
      const int v = Grey(*layer, x, y);
      EXPECT_TRUE(v >= 10 && v <= 29) << x << "," << y << " = " << v;
    }
}

namespace
{
// The span fill read plainly: one stable sort by row and column, then every
// two neighbours on a row write their span pixel by pixel into the map.
void PlainSpans(CTiledImage& map, std::vector<EDGEPOINT> pts, const std::vector<int>& table, int dither)
{
  std::stable_sort(pts.begin(), pts.end(),
                   [](const EDGEPOINT& l, const EDGEPOINT& r) { return l.y != r.y ? l.y < r.y : l.x < r.x; });
  const auto value = [&](double t) {
    const double v = t * 254;
    int out = table[static_cast<std::size_t>(
        std::clamp(static_cast<int>(v < 0 ? v - 0.5 : v + 0.5), 0, static_cast<int>(table.size()) - 1))];
    if (dither)
      out += g_paintContext.RandomOffset(dither);
    return static_cast<BYTE>(std::clamp(out, 0, 254));
  };
  for (std::size_t k = 0; k + 1 < pts.size(); ++k)
  {
    const EDGEPOINT &p = pts[k], &q = pts[k + 1];
    if (p.y != q.y)
      continue;
    const int len = q.x - p.x >= 1 ? q.x - p.x + 1 : 1;
    const double step = len > 1 ? (q.t - p.t) / len : 0.0;
    double t = p.t;
    for (int i = 0; i < len; ++i, t += step)
    {
      BYTE b = value(t);
      map.PutRow(p.x + i, p.y, 1, &b);
    }
  }
}

std::vector<BYTE> MapBytes(CTiledImage& map)
{
  std::vector<BYTE> out(static_cast<std::size_t>(map.m_nWidth) * map.m_nHeight);
  for (int y = 0; y < map.m_nHeight; ++y)
    map.GetRow(0, y, map.m_nWidth, out.data() + static_cast<std::size_t>(y) * map.m_nWidth, 0xFFFFFFFF);
  return out;
}

// The map between U and W against every quadrilateral filled in turn by
// the plain sort-and-fill, seeded alike: the same bytes and the same
// generator state after.
void ExpectMapOfThePlainFill(const std::vector<POINT>& U, const std::vector<POINT>& W, const std::vector<int>& table,
                             int dither, const std::string& what)
{
  const int nU = static_cast<int>(U.size()), nW = static_cast<int>(W.size());
  RECT R{};
  g_paintContext.SeedRandom(7);
  auto map = BuildGradientMap(&R, U.data(), nU, W.data(), nW, 0.0, 1.0, table, dither);
  ASSERT_TRUE(map) << what;
  const int after = g_paintContext.m_nRandState;
  CTiledImage plain;
  plain.Create(map->m_nWidth, map->m_nHeight, 8, 255);
  const POINT o{R.left, R.top};
  g_paintContext.SeedRandom(7);
  const int e = std::max(nU, nW);
  std::vector<EDGEPOINT> rung;
  RasterizeEdge(rung, U[0], W[0], o, 0.0, 1.0);
  for (int k = 1, ip = 0, jp = 0; e > 2 && k <= (e - 1) / 2; ++k)
  {
    const int i = 2 * k * nU / e, j = 2 * k * nW / e;
    std::vector<EDGEPOINT> quad = rung, next;
    RasterizeEdge(quad, U[ip], U[i], o, 0.0, 0.0);
    RasterizeEdge(next, U[i], W[j], o, 0.0, 1.0);
    quad.insert(quad.end(), next.begin(), next.end());
    RasterizeEdge(quad, W[jp], W[j], o, 1.0, 1.0);
    PlainSpans(plain, quad, table, dither);
    rung = next;
    ip = i;
    jp = j;
  }
  EXPECT_EQ(MapBytes(*map), MapBytes(plain)) << what;
  EXPECT_EQ(after, g_paintContext.m_nRandState) << what;
}
} // namespace

// The map build sorts each row by its edges' pieces and keeps its buffers
// between quadrilaterals: every pixel and every jitter draw must stay those
// of the plain sort-and-fill, for edges of any direction, points scattered
// over many pieces, and whole maps between random boundaries.
TEST_F(GradientBench, MapSpansEqualAPlainSortAndFill)
{
  std::mt19937 rng(73);
  const auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<int> table;
  BuildRampTable(Flat(), 254, table);
  for (int trial = 0; trial < 40; ++trial)
  {
    const int dither = trial % 3 == 0 ? 0 : rnd(1, 30);
    std::vector<EDGEPOINT> pts;
    const int edges = rnd(1, 6);
    for (int e = 0; e < edges; ++e)
      RasterizeEdge(pts, {rnd(0, 47), rnd(0, 23)}, {rnd(0, 47), rnd(0, 23)}, {0, 0}, rnd(0, 100) / 100.0,
                    rnd(0, 100) / 100.0);
    for (int extra = rnd(0, trial % 2 ? 30 : 0); extra > 0; --extra)
      pts.push_back({rnd(0, 47), rnd(0, 23), rnd(0, 100) / 100.0});
    CTiledImage fast, plain;
    fast.Create(48, 24, 8, 255);
    plain.Create(48, 24, 8, 255);
    g_paintContext.SeedRandom(trial);
    FillEdgeSpans(fast, pts, table, dither);
    g_paintContext.SeedRandom(trial);
    PlainSpans(plain, pts, table, dither);
    EXPECT_EQ(MapBytes(fast), MapBytes(plain)) << "trial " << trial;
    EXPECT_TRUE(std::is_sorted(pts.begin(), pts.end(), [](const EDGEPOINT& l, const EDGEPOINT& r) {
      return l.y != r.y ? l.y < r.y : l.x < r.x;
    }));
  }
  for (int trial = 0; trial < 12; ++trial)
  {
    std::vector<POINT> U, W;
    for (int i = rnd(1, 40); i > 0; --i)
      U.push_back({rnd(0, 60), rnd(0, 60)});
    for (int i = rnd(1, 40); i > 0; --i)
      W.push_back({rnd(0, 60), rnd(0, 60)});
    ExpectMapOfThePlainFill(U, W, table, trial % 4 == 0 ? 0 : 5, "random " + std::to_string(trial));
  }
}

// Long spans lay their t's by runs of one table entry wherever the sums of
// the step are known exactly: every pixel and every draw must stay those of
// adding the step pixel by pixel, for spans rising and falling, starting at
// 0, crossing 0, running past 1, nearly flat or flat, and of many lengths.
TEST_F(GradientBench, LongSpansEqualTheStepAddedPixelByPixel)
{
  std::mt19937 rng(731);
  const auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  const auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::vector<int> ramp, steep;
  BuildRampTable(Flat(), 254, ramp);
  GRADIENTSETTINGS palette = Flat();
  palette.bPaletteMode = TRUE;
  palette.nPaletteLen = 40;
  palette.curve = {{0, 0}, {30, 80}, {100, 100}};
  BuildRampTable(palette, 254, steep);
  constexpr int kWidth = 12000;
  for (int trial = 0; trial < 48; ++trial)
  {
    double tA = real(0, 1), tB = real(0, 1);
    switch (trial % 8)
    {
    case 0: tA = 0, tB = 1; break;
    case 1: tA = 1, tB = 0; break;
    case 2: tB = tA + real(-1e-6, 1e-6); break;
    case 3: tA = real(-0.6, 0), tB = real(0.5, 1.6); break;
    case 4: tB = tA; break;
    case 5: tA = 0, tB = real(0, 1e-3); break;
    default: break;
    }
    const int len = trial % 3 == 0 ? rnd(kWidth / 2, kWidth - 1) : rnd(1, 3000);
    std::vector<EDGEPOINT> pts{{0, 1, tA}, {len, 1, tB}, {rnd(0, len), 2, tB}, {len, 2, tA}};
    const int dither = trial % 2 ? 0 : rnd(1, 20);
    const std::vector<int>& table = trial % 4 == 3 ? steep : ramp;
    CTiledImage fast, plain;
    fast.Create(kWidth, 3, 8, 255);
    plain.Create(kWidth, 3, 8, 255);
    g_paintContext.SeedRandom(trial);
    FillEdgeSpans(fast, pts, table, dither);
    const int after = g_paintContext.m_nRandState;
    g_paintContext.SeedRandom(trial);
    PlainSpans(plain, pts, table, dither);
    EXPECT_EQ(MapBytes(fast), MapBytes(plain)) << "trial " << trial << " t " << tA << " to " << tB << " over " << len;
    EXPECT_EQ(after, g_paintContext.m_nRandState) << "trial " << trial;
  }
}

// Boundaries whose rungs share rows with the next quadrilateral's (which
// lays them again), run right to left, one point a row, or fan out from a
// short boundary: the map and the jitter sequence after it stay those of
// filling every quadrilateral in turn.
TEST_F(GradientBench, MapOfShapedBoundariesEqualsThePlainFill)
{
  std::vector<int> table;
  BuildRampTable(Flat(), 254, table);
  const auto line = [](POINT a, POINT b, int n) {
    std::vector<POINT> out;
    for (int i = 0; i < n; ++i)
      out.push_back({a.x + (b.x - a.x) * i / std::max(n - 1, 1), a.y + (b.y - a.y) * i / std::max(n - 1, 1)});
    return out;
  };
  std::vector<POINT> zigzag;
  for (int i = 0; i < 60; ++i)
    zigzag.push_back({70 + (i % 4) * 3, i});
  const struct
  {
    const char* name;
    std::vector<POINT> U, W;
  } cases[] = {
    {"parallel columns", line({0, 0}, {0, 79}, 80), line({60, 0}, {60, 79}, 80)},
    {"right to left", line({60, 0}, {60, 79}, 80), line({0, 0}, {0, 79}, 80)},
    {"opposite directions", line({0, 0}, {0, 59}, 60), line({50, 59}, {50, 0}, 60)},
    {"slanted", line({0, 0}, {30, 70}, 71), line({40, 0}, {70, 70}, 71)},
    {"rows", line({0, 0}, {79, 0}, 80), line({0, 40}, {79, 40}, 80)},
    {"fan", line({0, 0}, {0, 99}, 100), line({50, 40}, {55, 45}, 7)},
    {"zigzag", line({0, 0}, {0, 59}, 60), zigzag},
    {"one rung", {{3, 3}}, {{40, 9}}},
  };
  for (const auto& c : cases)
    for (int dither : {0, 4})
      ExpectMapOfThePlainFill(c.U, c.W, table, dither, std::string(c.name) + " dither " + std::to_string(dither));
}

namespace
{
// The edge read plainly: the path rasterizer's straight line between the
// ends, each pixel's t by hypot of its distance from A.
std::vector<EDGEPOINT> RasterizerEdge(POINT A, POINT B, POINT o, double tA, double tB)
{
  const POINT a{A.x - o.x, A.y - o.y}, b{B.x - o.x, B.y - o.y};
  const double len = std::hypot(double(B.x - A.x), double(B.y - A.y));
  std::vector<EDGEPOINT> want;
  if (len == 0.0)
  {
    want.push_back({a.x, a.y, tA});
    return want;
  }
  std::vector<POINT> px(static_cast<std::size_t>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))) + 4);
  const POINT pts[2] = {a, b};
  CPathRaster raster;
  EXPECT_EQ(raster.RasterizePolyline(pts, 2, px.data(), static_cast<int>(px.size())), TR_SUCCESS);
  const POINT* p = static_cast<const POINT*>(raster.m_pOut);
  for (int i = 0; i < raster.m_nOut; ++i)
    want.push_back(
        {p[i].x, p[i].y, tA + std::hypot(double(p[i].x - a.x), double(p[i].y - a.y)) / len * (tB - tA)});
  return want;
}

void ExpectEdgeOfTheRasterizer(POINT A, POINT B, POINT o, double tA, double tB, const std::string& what)
{
  std::vector<EDGEPOINT> got{{-7, -7, 0.5}}; // appended after what is there
  const int n = RasterizeEdge(got, A, B, o, tA, tB);
  const std::vector<EDGEPOINT> want = RasterizerEdge(A, B, o, tA, tB);
  ASSERT_EQ(n, static_cast<int>(want.size())) << what;
  ASSERT_EQ(got.size(), want.size() + 1) << what;
  for (std::size_t i = 0; i < want.size(); ++i)
  {
    const EDGEPOINT& g = got[i + 1];
    ASSERT_TRUE(g.x == want[i].x && g.y == want[i].y && g.t == want[i].t)
        << what << " point " << i << ": " << g.x << "," << g.y << " t " << g.t << " against " << want[i].x << ","
        << want[i].y << " t " << want[i].t;
  }
}
} // namespace

// The map's own edge walk must lay the path rasterizer's pixels with t by
// the distance from A (hypot): edges along a row or a column, diagonals,
// slopes whose rounding meets halves (1 in 2, 1 in 3), and the four sides of
// many random quadrilaterals small and large, in every direction.
TEST(GradientMapTest, EdgePointsEqualTheRasterizerWithHypot)
{
  std::mt19937 rng(17);
  const auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int trial = 0; trial < 60; ++trial)
  {
    POINT A{rnd(-50, 400), rnd(-50, 400)}, B{rnd(-50, 400), rnd(-50, 400)};
    if (trial % 3 == 0)
      B.y = A.y;
    else if (trial % 3 == 1)
      B.x = A.x;
    ExpectEdgeOfTheRasterizer(A, B, {rnd(-60, 10), rnd(-60, 10)}, rnd(0, 100) / 100.0, rnd(0, 100) / 100.0,
                              "axis trial " + std::to_string(trial));
  }
  for (const POINT d : {POINT{5, 5}, POINT{-7, 7}, POINT{1, 2}, POINT{2, 1}, POINT{-3, 6}, POINT{6, -3}, POINT{3, 9},
                        POINT{10, 3}, POINT{0, 0}, POINT{1, 0}, POINT{0, -1}, POINT{999, 1000}, POINT{1000, 999}})
    for (const int scale : {1, 7, 100})
      ExpectEdgeOfTheRasterizer({3, 4}, {3 + d.x * scale, 4 + d.y * scale}, {-5, 2}, 0.0, 1.0,
                                "slope " + std::to_string(d.x) + "/" + std::to_string(d.y) + " x" +
                                    std::to_string(scale));
  for (int quad = 0; quad < 1200; ++quad)
  {
    const int span = quad % 30 == 0 ? 20000 : quad % 3 == 0 ? 12 : quad % 3 == 1 ? 600 : 3000;
    POINT c[4];
    for (POINT& p : c)
      p = {rnd(-span, span), rnd(-span, span)};
    const POINT o{rnd(-span, 0), rnd(-span, 0)};
    for (int k = 0; k < 4; ++k)
      ExpectEdgeOfTheRasterizer(c[k], c[(k + 1) % 4], o, (k & 1) ? 1.0 : 0.0, k == 2 ? 0.0 : 1.0,
                                "quad " + std::to_string(quad) + " side " + std::to_string(k));
  }
}

TEST_F(GradientBench, TemplateDarkenOn8BitMovesTowardsTheForeIndex)
{
  // Range 100 .. 149, fore index 100: Darken of 120 at full opacity goes to 100.
  auto layer = Layer(8, 40, 40, 120);
  UseLayer(layer.get());
  m_bench.App().m_nForeIndex = 100;
  m_bench.App().m_nPenOpacity = 100;
  auto tmpl = Layer(8, 8, 8, 255);
  tmpl->FillRectRepeat(0, 0, 8, 8, 255);
  GRADIENTSETTINGS s = Flat();
  s.nStyle = GRADIENT_STYLE_TEMPLATE;
  s.pTemplate = tmpl.get();
  s.bFixPosition = TRUE;
  s.nPaletteBegin = 100;
  s.nPaletteLen = 50;
  const auto U = Row(5, 5, 30), W = Row(30, 5, 30);
  for (int command : {GRADIENT_DARKEN, GRADIENT_LIGHTEN})
  {
    s.nCommand = command;
    layer->FillRectRepeat(0, 0, 40, 40, 120);
    ASSERT_TRUE(RenderBetweenBoundaries(layer.get(), s, U.data(), static_cast<int>(U.size()), W.data(),
                                        static_cast<int>(W.size())));
    EXPECT_EQ(Grey(*layer, 15, 15), command == GRADIENT_DARKEN ? 100 : 149) << command;
  }
  // Without a template, or on a 1-bit layer, nothing happens.
  s.pTemplate = nullptr;
  EXPECT_FALSE(RenderBetweenBoundaries(layer.get(), s, U.data(), static_cast<int>(U.size()), W.data(),
                                       static_cast<int>(W.size())));
  auto bits = MakeFixture(1, 40, 40);
  s.nStyle = GRADIENT_STYLE_GRADIENT;
  EXPECT_FALSE(RenderBetweenBoundaries(bits.get(), s, U.data(), static_cast<int>(U.size()), W.data(),
                                       static_cast<int>(W.size())));
}

TEST_F(GradientBench, TemplatePreviewReadsPastANarrowTemplateWithTheFill)
{
  auto tmpl = Layer(8, 3, 2, 0);
  tmpl->FillRectRepeat(0, 0, 3, 2, 0);
  tmpl->m_nRepeatType = 0; // a plain picture: nothing beyond its width
  tmpl->m_bRepeat = TRUE;
  GRADIENTSETTINGS s = Flat();
  s.curve = {{0, 0}, {100, 0}};
  std::vector<BYTE> bgr;
  RenderTemplatePreview(s, *tmpl, 10, 4, RGB(255, 0, 0), bgr);
  ASSERT_EQ(bgr.size(), 10u * 4 * 3);
  const auto red = [&](int x, int y) { return bgr[(y * 10 + x) * 3 + 2] == 255 && bgr[(y * 10 + x) * 3] == 0; };
  EXPECT_FALSE(red(1, 0)); // grey 0 with a share of 255: not covered
  for (int y = 0; y < 4; ++y)
    for (int x = 3; x < 10; ++x)
      EXPECT_TRUE(red(x, y)) << x << "," << y;
}
