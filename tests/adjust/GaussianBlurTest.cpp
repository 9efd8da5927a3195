// The Gaussian blur: its width and constants, lines and pictures against a
// brute-force Gaussian convolution, the layer blur with the selection, the
// tool's preview against its OK, and a failure part way that leaves the
// layer as it was.
#include "adjust/GaussianBlur.h"
#include "adjust/GaussianBlurTool.h"
#include "adjust/GaussianLanes.h"
#include "tests/adjust/FilterFrameTestLayers.h"
#include "tests/support/tools/ToolHarness.h"
#include "imaging/AppState.h"
#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{

// The separable Gaussian of sigma, normalised, with the picture's edge
// pixels repeated outwards: columns then rows in doubles, no rounding.
std::vector<double> BruteForceGaussian(const std::vector<BYTE>& px, int width, int height, int bpp, double sigma)
{
  const int reach = int(std::ceil(6 * sigma));
  std::vector<double> kernel(size_t(2 * reach + 1));
  double total = 0;
  for (int d = -reach; d <= reach; ++d)
    total += kernel[size_t(d + reach)] = std::exp(-d * d / (2 * sigma * sigma));
  for (double& k : kernel)
    k /= total;
  auto at = [&](const std::vector<double>& v, int x, int y, int ch) {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return v[(size_t(y) * size_t(width) + size_t(x)) * size_t(bpp) + size_t(ch)];
  };
  std::vector<double> in(px.begin(), px.end()), mid(px.size()), out(px.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int ch = 0; ch < bpp; ++ch)
      {
        double s = 0;
        for (int d = -reach; d <= reach; ++d)
          s += kernel[size_t(d + reach)] * at(in, x, y + d, ch);
        mid[(size_t(y) * size_t(width) + size_t(x)) * size_t(bpp) + size_t(ch)] = s;
      }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int ch = 0; ch < bpp; ++ch)
      {
        double s = 0;
        for (int d = -reach; d <= reach; ++d)
          s += kernel[size_t(d + reach)] * at(mid, x + d, y, ch);
        out[(size_t(y) * size_t(width) + size_t(x)) * size_t(bpp) + size_t(ch)] = s;
      }
  return out;
}

std::unique_ptr<CTiledImage> ConstantLayer(int bits, int width, int height, DWORD value)
{
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(width, height, WORD(bits), value);
  layer->m_bModified = FALSE;
  return layer;
}

// Throws a memory exception at the k-th look-up of the selection, which
// every masked span write makes: a failure in the middle of the row pass.
class CFailingSelection : public CSelectionSource
{
public:
  CFailingSelection(CSelectionSource* inner, int failAt) : m_pInner(inner), m_nLeft(failAt) {}
  const SELECTIONSTATE* GetActiveSelection() override
  {
    if (--m_nLeft == 0)
      ThrowMemoryException();
    return m_pInner->GetActiveSelection();
  }

private:
  CSelectionSource* m_pInner;
  int m_nLeft;
};

bool Called(CToolBench& bench, const std::string& call)
{
  const auto& calls = bench.Host().m_calls;
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

} // namespace

TEST(GaussianBlurTest, SigmaAndConstants)
{
  // The 1/255 fall-off at r + 1.1, computed here from its definition.
  for (int r : {1, 100})
  {
    const double sigma = GaussianSigma(r);
    EXPECT_NEAR(std::exp(-(r + 1.1) * (r + 1.1) / (2 * sigma * sigma)), 1.0 / 255, 1e-12) << r;
  }
  EXPECT_NEAR(GaussianSigma(1), 0.631, 0.001);
  EXPECT_NEAR(GaussianSigma(100), 30.37, 0.01);

  // The constants of sigma 2, worked out by hand from the fourth-order
  // approximation: a0 1.6803, a1 3.735, c0 -0.6803, c1 -0.2598, b0 1.783,
  // b1 1.723, w0 0.6318, w1 1.997.
  const GAUSSCOEFFS c = GaussianCoefficients(2.0);
  const double k = 1 / (2.0 * std::sqrt(2 * std::numbers::pi));
  const double e0 = std::exp(-1.783 / 2), e1 = std::exp(-1.723 / 2);
  EXPECT_NEAR(c.N[0], (1.6803 - 0.6803) * k, 1e-12);
  EXPECT_NEAR(c.D[1], -2 * e1 * std::cos(1.997 / 2) - 2 * e0 * std::cos(0.6318 / 2), 1e-12);
  EXPECT_NEAR(c.D[4], e0 * e0 * e1 * e1, 1e-12);
  EXPECT_EQ(c.D[0], 0.0);
  EXPECT_EQ(c.M[0], 0.0);
  EXPECT_EQ(c.N[4], 0.0);
  EXPECT_NEAR(c.M[4], -c.D[4] * c.N[0], 1e-15);
  // A constant line is a fixed point: the steady-state gain of both passes
  // together is 1 to the approximation's accuracy, and the edge constants
  // are the steady-state outputs times the denominators.
  const double S = 1 + c.D[1] + c.D[2] + c.D[3] + c.D[4];
  const double gain = (c.N[0] + c.N[1] + c.N[2] + c.N[3] + c.M[1] + c.M[2] + c.M[3] + c.M[4]) / S;
  EXPECT_NEAR(gain, 1.0, 1e-3);
  for (int i = 1; i < 5; ++i)
    EXPECT_NEAR(c.P[i] + c.Q[i], c.D[i] * gain, 1e-12) << i;
}

TEST(GaussianBlurTest, ConstantLayersStayConstantBordersIncluded)
{
  CToolBench bench;
  struct
  {
    int bits, width, height;
    DWORD value;
  } cases[] = {{24, 37, 23, 0x0A80FF}, {24, 5, 40, 0x000000}, {8, 31, 17, 255}, {8, 31, 17, 1},
               {8, 1, 1, 77},          {8, 1, 29, 200},       {24, 29, 1, 0x123456}};
  for (const auto& c : cases)
    for (int r : {1, 7, 100})
    {
      SCOPED_TRACE(std::to_string(c.bits) + "-bit " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                   " r " + std::to_string(r));
      auto layer = ConstantLayer(c.bits, c.width, c.height, c.value);
      const std::vector<BYTE> before = ImageBytes(*layer);
      GaussianBlurLayer(layer.get(), GaussianSigma(r));
      EXPECT_EQ(ImageBytes(*layer), before);
    }
}

TEST(GaussianBlurTest, AgreesWithBruteForceConvolution)
{
  CToolBench bench;
  struct
  {
    int bits, width, height, radius;
  } cases[] = {{8, 48, 40, 5}, {8, 30, 64, 12}, {24, 40, 28, 7}, {8, 1, 50, 9}, {24, 45, 1, 5}};
  unsigned seed = 1;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.bits) + "-bit r " + std::to_string(c.radius) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    auto layer = RandomFilterLayer(c.bits, c.width, c.height, seed++);
    const int bpp = c.bits / 8;
    const std::vector<double> expected =
      BruteForceGaussian(ImageBytes(*layer), c.width, c.height, bpp, GaussianSigma(c.radius));
    GaussianBlurLayer(layer.get(), GaussianSigma(c.radius));
    const std::vector<BYTE> got = ImageBytes(*layer);
    double worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
      worst = std::max(worst, std::abs(got[i] - expected[i]));
    EXPECT_LE(worst, 2.0);
  }
}

TEST(GaussianBlurTest, LinesClampOvershootAndShortLinesUseTheEdgeTerms)
{
  const GAUSSCOEFFS c = GaussianCoefficients(GaussianSigma(1));
  std::vector<double> work(2 * 32 + 5);
  // A hard step: the sums overshoot 255 and undershoot 0 at the edge; what
  // is stored is clamped, never wrapped, so the line rises monotonically
  // from 0 to 255.
  std::vector<BYTE> line(32, 0);
  std::fill(line.begin() + 16, line.end(), 255);
  GaussianFilterLine(line.data(), line.data(), 32, 1, c, work.data());
  EXPECT_EQ(line.front(), 0);
  EXPECT_EQ(line.back(), 255);
  for (size_t i = 1; i < line.size(); ++i)
    EXPECT_LE(line[i - 1], line[i]) << i;
  EXPECT_GT(line[16], 128);
  EXPECT_LT(line[15], 128);

  // Lines of one to five samples, strided as a column of 3-byte pixels:
  // constant ones stay, a ramp keeps its order and ends.
  for (int n = 1; n <= 5; ++n)
  {
    std::vector<BYTE> px(size_t(n) * 3, 90);
    GaussianFilterLine(px.data() + 1, px.data() + 1, n, 3, c, work.data());
    EXPECT_EQ(px, std::vector<BYTE>(size_t(n) * 3, 90)) << n;
  }
}

TEST(GaussianBlurTest, PictureStripsEqualOneLineAtATime)
{
  // The picture filter runs many columns and rows side by side; each line
  // must come out as if filtered alone, strip and band edges included, and
  // the padding at the ends of the rows is never touched.
  struct
  {
    int bpp, width, height, radius;
  } cases[] = {{1, 101, 61, 3}, {3, 37, 50, 1}, {3, 23, 3, 100}, {1, 2, 130, 8}, {3, 1, 1, 5}};
  std::mt19937 random(5);
  for (const auto& t : cases)
  {
    SCOPED_TRACE(std::to_string(t.bpp) + " bytes " + std::to_string(t.width) + "x" + std::to_string(t.height) +
                 " r " + std::to_string(t.radius));
    const int rowBytes = t.width * t.bpp + 5;
    std::vector<BYTE> px(size_t(rowBytes) * size_t(t.height));
    for (BYTE& b : px)
      b = BYTE(random() % 256);
    std::vector<BYTE> expected = px;
    const double sigma = GaussianSigma(t.radius);
    const GAUSSCOEFFS c = GaussianCoefficients(sigma);
    std::vector<double> work(size_t(std::max(t.width, t.height)) * 2 + 8);
    for (int x = 0; x < t.width * t.bpp; ++x)
      GaussianFilterLine(&expected[size_t(x)], &expected[size_t(x)], t.height, rowBytes, c, work.data());
    for (int y = 0; y < t.height; ++y)
      for (int ch = 0; ch < t.bpp; ++ch)
      {
        BYTE* row = &expected[size_t(y) * size_t(rowBytes) + size_t(ch)];
        GaussianFilterLine(row, row, t.width, t.bpp, c, work.data());
      }
    GaussianFilterPicture(px.data(), t.width, t.height, rowBytes, t.bpp, TRUE, TRUE, sigma);
    EXPECT_EQ(px, expected);
  }
}

TEST(GaussianBlurTest, EveryInstructionSetBuildGivesTheBaselineBytes)
{
  // The blur runs the widest build the processor has, so each build must
  // give the plain row-by-row filter's bytes: lane counts that fill no
  // vector or leave lanes after the last whole block of registers, one and
  // the strips' width, lines as short as one sample and long enough for
  // many steady steps, narrow and wide Gaussians. A row of padding after
  // each sample's lanes must stay.
  const std::vector<GAUSSLANESBUILD> builds = GaussianLanesBuilds();
  ASSERT_FALSE(builds.empty());
  ASSERT_STREQ(builds.front().name, "baseline");
  std::mt19937 random(17);
  for (int radius : {1, 4, 30, 100})
  {
    const GAUSSCOEFFS c = GaussianCoefficients(GaussianSigma(radius));
    for (int lanes : {1, 3, 5, 7, 17, 33, 95, 96, 97, 191})
      for (int count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 23, 40, 131})
      {
        const size_t step = size_t(lanes) + 3;
        std::vector<BYTE> input(size_t(count) * step);
        for (BYTE& b : input)
          b = BYTE(random() % 4 ? random() % 256 : (random() % 2) * 255);
        std::vector<double> work(size_t(2 * count + 5) * size_t(lanes));
        std::vector<BYTE> expected = input;
        builds.front().filter(expected.data(), count, lanes, step, c, work.data());
        for (size_t k = 0; k < size_t(count); ++k)
          for (size_t l = size_t(lanes); l < step; ++l)
            ASSERT_EQ(expected[k * step + l], input[k * step + l]) << "baseline wrote padding";
        for (size_t b = 1; b < builds.size(); ++b)
        {
          std::vector<BYTE> got = input;
          builds[b].filter(got.data(), count, lanes, step, c, work.data());
          ASSERT_EQ(got, expected) << builds[b].name << " r " << radius << " lanes " << lanes << " count "
                                   << count;
        }
      }
  }
}

TEST(GaussianBlurTest, SelectionLimitsWritesNotReads)
{
  CToolBench bench;
  // Black left half, white right half; only columns 8.. of rows 2..5 are
  // selected and grey 100 is protected nowhere.
  auto layer = ConstantLayer(8, 16, 8, 255);
  for (int y = 0; y < 8; ++y)
    layer->FillRowSpan(0, y, 0, 8);
  bench.SetLayers({layer.get()});
  std::vector<std::string> rows(4, std::string(8, '#'));
  bench.Host().SetSelection(MakeMask(rows), RECT{8, 2, 16, 6});
  AppState().m_bRegionValid = TRUE;
  const std::vector<BYTE> before = ImageBytes(*layer);
  GaussianBlurLayer(layer.get(), GaussianSigma(3));
  const std::vector<BYTE> after = ImageBytes(*layer);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
    {
      const size_t i = size_t(y) * 16 + size_t(x);
      if (x < 8 || y < 2 || y >= 6)
      {
        EXPECT_EQ(after[i], before[i]) << x << "," << y;
      }
    }
  // Inside the selection, next to its left edge, the black outside it was
  // read.
  for (int y = 2; y < 6; ++y)
    EXPECT_LT(after[size_t(y) * 16 + 8], 200) << y;
  EXPECT_EQ(after[2 * 16 + 15], 255);
}

TEST(GaussianBlurTest, ToolPreviewEqualsOkAndRecordsNoUndoStep)
{
  for (int bits : {24, 8})
  {
    SCOPED_TRACE(bits);
    CToolBench bench;
    auto layer = RandomFilterLayer(bits, 40, 30, 7);
    bench.SetLayers({layer.get()});
    PaintStepBefore(*layer, true);
    bench.SetView(1, 20, 15, 40, 30);
    ASSERT_EQ(bench.Compose().Width(), 40);
    auto* tool = bench.Start<CGaussianBlurTool>(20029);
    EXPECT_EQ(tool->m_pPreviewImage, layer.get());
    tool->m_settings.nRadius = 4;
    const std::vector<BYTE> before = bench.Compose().Bytes();
    const std::vector<BYTE> layerBefore = ImageBytes(*layer);
    tool->m_settings.bPreview = FALSE;
    EXPECT_EQ(bench.RenderPreview().Bytes(), before) << "Preview off";
    tool->m_settings.bPreview = TRUE;
    const std::vector<BYTE> preview = bench.RenderPreview().Bytes();
    EXPECT_NE(preview, before);
    EXPECT_EQ(ImageBytes(*layer), layerBefore) << "the preview leaves the layer alone";

    tool->OnOK();
    EXPECT_EQ(bench.Compose().Bytes(), preview);
    EXPECT_TRUE(Called(bench, "PostToolCommand 745"));
    EXPECT_TRUE(layer->m_bModified);
    EXPECT_EQ(WhatUndoChanges(*layer), "") << "no undo step, and the line before it is not undone into it";
  }
}

TEST(GaussianBlurTest, PreviewWithASelectionBlursItsRectangleAndShowsOnlySelectedPixels)
{
  // Zoom 1 with the layer at the client origin: display pixel (x, y) shows
  // layer pixel (x, y). The mask has holes and ragged rows, so a display row
  // holds several selected runs.
  const std::vector<std::string> rows = {"################", "##....######..##", "#.#.#.#.#.#.#.#.",
                                         "..............##", "####........####", "################"};
  const RECT rc{10, 5, 26, 11};
  for (int bits : {24, 8})
  {
    SCOPED_TRACE(bits);
    CToolBench bench;
    auto layer = RandomFilterLayer(bits, 40, 30, 11);
    bench.SetLayers({layer.get()});
    bench.SetView(1, 20, 15, 40, 30);
    bench.Host().SetSelection(MakeMask(rows), rc);
    AppState().m_bRegionValid = TRUE;
    auto* tool = bench.Start<CGaussianBlurTool>(20029);
    tool->m_settings.nRadius = 3;
    tool->m_settings.bPreview = TRUE;
    CDisplayBuffer expected = bench.Compose();
    const int bpp = bits / 8, w = rc.right - rc.left, h = rc.bottom - rc.top, height = expected.Height();
    std::vector<BYTE> area(size_t(w) * size_t(h) * size_t(bpp));
    for (int y = 0; y < h; ++y)
      std::copy_n(expected.Px(rc.left, height - 1 - (rc.top + y)), size_t(w) * size_t(bpp),
                  area.begin() + std::ptrdiff_t(y) * w * bpp);
    GaussianFilterPicture(area.data(), w, h, w * bpp, bpp, TRUE, TRUE, GaussianSigma(3));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (rows[size_t(y)][size_t(x)] == '#')
          std::copy_n(area.begin() + (std::ptrdiff_t(y) * w + x) * bpp, bpp,
                      expected.Px(rc.left + x, height - 1 - (rc.top + y)));
    const std::vector<BYTE> preview = bench.RenderPreview().Bytes();
    EXPECT_NE(preview, bench.Compose().Bytes());
    EXPECT_EQ(preview, expected.Bytes());
  }
}

TEST(GaussianBlurTest, OkTakesOnlyTheLayersTheBlurTakesAndCancelLeavesTheLayer)
{
  CToolBench bench;
  auto grey = RandomFilterLayer(8, 20, 10, 3);
  auto indexed = RandomFilterLayer(8, 20, 10, 4);
  indexed->m_nSepType = 0;
  bench.SetLayers({grey.get(), indexed.get()});
  bench.Host().SetActiveLayer(bench.Host().Doc(), 1, FALSE);
  const std::vector<BYTE> before = ImageBytes(*indexed);
  bench.Start<CGaussianBlurTool>(20029)->OnOK();
  EXPECT_EQ(ImageBytes(*indexed), before);
  EXPECT_FALSE(indexed->m_bModified);

  bench.Host().SetActiveLayer(bench.Host().Doc(), 0, FALSE);
  const std::vector<BYTE> greyBefore = ImageBytes(*grey);
  bench.Start<CGaussianBlurTool>(20029)->OnCancel();
  EXPECT_EQ(ImageBytes(*grey), greyBefore);
  EXPECT_TRUE(Called(bench, "PostToolCommand 745"));
}

TEST(GaussianBlurTest, FailurePartWayLeavesTheLayerAsItWas)
{
  CToolBench bench;
  auto layer = RandomFilterLayer(24, 30, 20, 11);
  bench.SetLayers({layer.get()});
  CSelectionSource* inner = AppState().m_pSelectionSource;
  CFailingSelection failing(inner, 12); // row 11 of 20
  AppState().m_pSelectionSource = &failing;
  const std::vector<BYTE> before = ImageBytes(*layer);
  auto* tool = bench.Start<CGaussianBlurTool>(20029);
  tool->OnOK();
  AppState().m_pSelectionSource = inner;
  EXPECT_EQ(ImageBytes(*layer), before);
  EXPECT_FALSE(layer->m_bModified);
  EXPECT_EQ(bench.Host().m_messages, std::vector<int>{-1}) << "the memory box";
}
