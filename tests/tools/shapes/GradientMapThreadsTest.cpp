// The map between two boundaries made a band at a time on several threads:
// its pixels and jitter numbers against the whole map built quadrilateral by
// quadrilateral, and the gradient laid on threads against one thread.
#include "tools/shapes/GradientMap.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/shapes/Gradient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
struct BOUNDARIES
{
  std::string name;
  std::vector<POINT> U, W;
};

std::vector<POINT> Line(POINT a, POINT b, int n)
{
  std::vector<POINT> out;
  for (int i = 0; i < n; ++i)
    out.push_back({a.x + (b.x - a.x) * i / std::max(n - 1, 1), a.y + (b.y - a.y) * i / std::max(n - 1, 1)});
  return out;
}

// Boundaries of every kind the bands must agree on: rungs along the rows
// and along the columns (each quadrilateral on every band), a fan from one
// point, regions above and left of the origin, and random walks whose long
// slanted edges cross many bands and fold back over earlier quadrilaterals.
std::vector<BOUNDARIES> Cases()
{
  std::vector<BOUNDARIES> out{
    {"rungs along rows", Line({0, 0}, {0, 69}, 70), Line({80, 0}, {80, 69}, 70)},
    {"rungs along columns", Line({3, 2}, {90, 2}, 88), Line({3, 61}, {90, 61}, 88)},
    {"fan", Line({5, 4}, {5, 70}, 40), {{60, 30}}},
    {"above and left of the origin", Line({-30, -25}, {20, 40}, 33), Line({-5, -40}, {60, 10}, 21)},
  };
  std::mt19937 rnd(73);
  const auto walk = [&rnd](int n, int step) {
    std::vector<POINT> pts{{static_cast<LONG>(rnd() % 90), static_cast<LONG>(rnd() % 70) - 10}};
    for (int i = 1; i < n; ++i)
    {
      const int jump = rnd() % 9 == 0 ? 6 * step : step;
      pts.push_back({pts.back().x + static_cast<LONG>(rnd() % (2 * jump + 1)) - jump,
                     pts.back().y + static_cast<LONG>(rnd() % (2 * jump + 1)) - jump});
    }
    return pts;
  };
  for (int i = 0; i < 8; ++i)
    out.push_back({"random " + std::to_string(i), walk(5 + static_cast<int>(rnd() % 60), 1 + i % 4),
                   walk(5 + static_cast<int>(rnd() % 60), 1 + (i + 2) % 4)});
  return out;
}

std::vector<BYTE> WholeMap(CTiledImage& map)
{
  std::vector<BYTE> out(static_cast<std::size_t>(map.m_nWidth) * map.m_nHeight);
  for (int y = 0; y < map.m_nHeight; ++y)
    map.GetRow(0, y, map.m_nWidth, out.data() + static_cast<std::size_t>(y) * map.m_nWidth, 0xFFFFFFFF);
  return out;
}

class GradientMapThreadsTest : public ::testing::Test
{
protected:
  CToolBench m_bench;
};
} // namespace

TEST_F(GradientMapThreadsTest, BandsMakeTheMapOfTheWholeBuild)
{
  GRADIENTSETTINGS s;
  std::vector<int> table;
  BuildRampTable(s, 254, table);
  for (const BOUNDARIES& c : Cases())
    for (const int dither : {0, 5})
      for (const int bandRows : {1, 3, 16})
        for (const int threads : {1, 4})
        {
          const std::string what =
              c.name + " dither " + std::to_string(dither) + " bands of " + std::to_string(bandRows) + " on " +
              std::to_string(threads);
          const int nU = static_cast<int>(c.U.size()), nW = static_cast<int>(c.W.size());
          RECT R{};
          g_paintContext.SeedRandom(9);
          auto map = BuildGradientMap(&R, c.U.data(), nU, c.W.data(), nW, 0.0, 1.0, table, dither);
          ASSERT_TRUE(map) << what;
          const int after = g_paintContext.m_nRandState;

          g_paintContext.SeedRandom(9);
          CGradientMapBands bands;
          ASSERT_TRUE(bands.Prepare(c.U.data(), nU, c.W.data(), nW, 0.0, 1.0, table, dither, bandRows, threads));
          EXPECT_EQ(g_paintContext.m_nRandState, after) << what;
          const RECT& B = bands.Rect();
          ASSERT_TRUE(B.left == R.left && B.top == R.top && B.right == R.right && B.bottom == R.bottom) << what;
          const int w = R.right - R.left, h = R.bottom - R.top;
          std::vector<BYTE> got(static_cast<std::size_t>(w) * h, 0);
          std::vector<int> seen(static_cast<std::size_t>(h), 0);
          std::vector<int> stepped;
          bands.Build(
              [&](const GRADIENTBAND& band) {
                for (int y = band.y0; y < band.y1; ++y)
                {
                  const std::size_t r = static_cast<std::size_t>(y - band.y0);
                  ++seen[static_cast<std::size_t>(y)];
                  for (int x = 0; x < w; ++x)
                    got[static_cast<std::size_t>(y) * w + x] =
                        x >= band.left[r] && x <= band.right[r] ? band.rows[r * band.stride + x] : 255;
                }
              },
              [&](int b) { stepped.push_back(b); });
          EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), h) << what;
          ASSERT_EQ(static_cast<int>(stepped.size()), bands.Bands()) << what;
          for (int b = 0; b < bands.Bands(); ++b)
          {
            EXPECT_EQ(stepped[static_cast<std::size_t>(b)], b) << what;
            // A band's edges fall on multiples of its height on the layer.
            if (b > 0)
            {
              EXPECT_EQ((R.top + bands.BandTop(b)) % bandRows, 0) << what;
            }
          }
          const std::vector<BYTE> want = WholeMap(*map);
          for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(got[i], want[i]) << what << " at " << i % w << "," << i / w;
        }
}

// Every blend of the gradient and the template on 24 and 8 bits, laid on
// four threads over a layer of small tiles (many bands), against one
// thread: the same layer bytes and the same generator state after.
TEST_F(GradientMapThreadsTest, LaidOnThreadsAsOnOne)
{
  const auto U = Line({4, 3}, {30, 150}, 60);
  const auto W = Line({150, 10}, {120, 140}, 45);
  auto tmpl = MakeFixture(8, 13, 11);
  struct LAYCASE
  {
    int bits, style, command, opacity, dither;
  };
  const LAYCASE cases[] = {
    {24, GRADIENT_STYLE_GRADIENT, GRADIENT_OVERLAID, 100, 3}, {24, GRADIENT_STYLE_GRADIENT, GRADIENT_DARKEN, 60, 3},
    {24, GRADIENT_STYLE_GRADIENT, GRADIENT_LIGHTEN, 60, 0},   {24, GRADIENT_STYLE_GRADIENT, GRADIENT_OVERLAID, 40, 2},
    {8, GRADIENT_STYLE_GRADIENT, GRADIENT_OVERLAID, 70, 4},   {8, GRADIENT_STYLE_GRADIENT, GRADIENT_DARKEN, 100, 0},
    {24, GRADIENT_STYLE_TEMPLATE, GRADIENT_OVERLAID, 80, 2},  {8, GRADIENT_STYLE_TEMPLATE, GRADIENT_LIGHTEN, 90, 2},
  };
  for (const LAYCASE& c : cases)
  {
    const std::string what = std::to_string(c.bits) + " bits style " + std::to_string(c.style) + " command " +
                             std::to_string(c.command) + " opacity " + std::to_string(c.opacity);
    std::vector<BYTE> first;
    int firstState = 0;
    for (const int threads : {1, 4})
    {
      auto layer = std::make_unique<CTiledImage>();
      layer->AllocateTiles(170, 160, c.bits, 2, 16, 4);
      auto pattern = MakeFixture(c.bits, 170, 160);
      layer->CopyPixelsFrom(pattern.get(), FALSE);
      m_bench.SetLayers({layer.get()});
      CAppState& app = m_bench.App();
      app.m_crForeColor = RGB(200, 30, 10);
      app.m_crBackColor = RGB(20, 90, 240);
      app.m_nForeIndex = 40;
      app.m_nPenOpacity = c.opacity;
      GRADIENTSETTINGS s;
      s.nStyle = c.style;
      s.nCommand = c.command;
      s.nDither = c.dither;
      s.nPaletteBegin = 20;
      s.nPaletteLen = 60;
      s.pTemplate = c.style == GRADIENT_STYLE_TEMPLATE ? tmpl.get() : nullptr;
      g_paintContext.SeedRandom(31);
      ASSERT_TRUE(RenderBetweenBoundaries(layer.get(), s, U.data(), static_cast<int>(U.size()), W.data(),
                                          static_cast<int>(W.size()), threads))
          << what;
      const std::vector<BYTE> bytes = ImageBytes(*layer);
      if (threads == 1)
      {
        first = bytes;
        firstState = g_paintContext.m_nRandState;
        EXPECT_NE(bytes, ImageBytes(*pattern)) << what;
      }
      else
      {
        EXPECT_EQ(bytes, first) << what;
        EXPECT_EQ(g_paintContext.m_nRandState, firstState) << what;
      }
      m_bench.SetLayers({});
    }
  }
}

// A region wider than a repeating layer's period lays some pixels twice: the
// gradient at each of its positions comes out as the region's positions laid
// in order on the unrepeated picture, folded onto the layer, the later
// position winning. (Rows once were read whole and written back whole, so a
// position outside the region wrote its stale pixel over the gradient laid
// at an earlier one.)
TEST_F(GradientMapThreadsTest, ARegionWiderThanTheRepeatKeepsEveryLaidPosition)
{
  const std::vector<POINT> U{{-5, 0}, {-5, 3}, {-5, 7}}, W{{5, 0}, {20, 3}, {40, 7}};
  constexpr int kWidth = 30, kHeight = 8, kShift = 10, kWide = 60;
  constexpr COLORREF kBackground = RGB(1, 2, 3);
  GRADIENTSETTINGS s;
  s.nStyle = GRADIENT_STYLE_GRADIENT;
  s.nCommand = GRADIENT_OVERLAID;
  s.nDither = 0;
  const auto render = [&](CTiledImage& layer, int shift) {
    m_bench.SetLayers({&layer});
    CAppState& app = m_bench.App();
    app.m_crForeColor = RGB(200, 30, 10);
    app.m_crBackColor = RGB(20, 90, 240);
    app.m_nPenOpacity = 100;
    std::vector<POINT> u = U, w = W;
    for (std::vector<POINT>* side : {&u, &w})
      for (POINT& q : *side)
        q.x += shift;
    EXPECT_TRUE(RenderBetweenBoundaries(&layer, s, u.data(), static_cast<int>(u.size()), w.data(),
                                        static_cast<int>(w.size()), 1));
    m_bench.SetLayers({});
  };
  CTiledImage wide;
  wide.Create(kWide, kHeight, 24, kBackground);
  render(wide, kShift);
  // A straight repeat: position x lands on pixel x modulo the width.
  CTiledImage layer;
  layer.Create(kWidth, kHeight, 24, kBackground);
  layer.m_bRepeat = TRUE;
  layer.m_nRepeatType = 1;
  render(layer, 0);
  {
    std::vector<BYTE> wideRow(kWide * 3), want(kWidth * 3), got(kWidth * 3);
    for (int y = 0; y < kHeight; ++y)
    {
      wide.GetRow(0, y, kWide, wideRow.data(), 0xFFFFFFFF);
      layer.GetRow(0, y, kWidth, got.data(), 0xFFFFFFFF);
      for (int x = 0; x < kWidth; ++x)
        want[x * 3] = GetBValue(kBackground), want[x * 3 + 1] = GetGValue(kBackground),
        want[x * 3 + 2] = GetRValue(kBackground);
      for (int x = -kShift; x < kWide - kShift; ++x)
      {
        const BYTE* px = wideRow.data() + (x + kShift) * 3;
        if (px[0] == GetBValue(kBackground) && px[1] == GetGValue(kBackground) && px[2] == GetRValue(kBackground))
          continue;
        std::copy(px, px + 3, want.data() + ((x % kWidth + kWidth) % kWidth) * 3);
      }
      EXPECT_EQ(got, want) << "row " << y;
    }
  }
}
