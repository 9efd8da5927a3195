// The local colour change without a window: the colour rule on worked
// colours and on random ones, the cached pixel walk against the rule, the
// distribution grid (cells, dropped points, the selection), the strips'
// mappings and OK's layer change with its restore on Esc.
#include "adjust/LocalColor.h"
#include "imaging/TileMemory.h"
#include "platform/core/StringIds.h"
#include "tests/adjust/SwapLoss.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>


namespace
{

COLORREF Rgb(int r, int g, int b)
{
  return COLORREF(r) | COLORREF(g) << 8 | COLORREF(b) << 16;
}

struct Colour
{
  int r, g, b;
  bool operator==(const Colour&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Colour& c)
{
  return os << "(R" << c.r << " G" << c.g << " B" << c.b << ")";
}

Colour Changed(const LOCALCOLORPARAMS& p, Colour c)
{
  BYTE bgr[3] = {BYTE(c.b), BYTE(c.g), BYTE(c.r)};
  LocalColorChange(p, bgr);
  return {bgr[2], bgr[1], bgr[0]};
}

LOCALCOLORPARAMS Params(COLORREF ref, double window, double change, double r = 0, double b = 0, double g = 0)
{
  LOCALCOLORPARAMS p;
  p.crReference = ref;
  p.dWindow = window;
  p.dChange = change;
  p.dAngleR = r;
  p.dAngleB = b;
  p.dAngleG = g;
  return p;
}

} // namespace

TEST(LocalColorTest, RuleOnWorkedColours)
{
  auto bounds = [](LOCALCOLORPARAMS p, double lo, double hi) {
    p.dLow = lo;
    p.dHigh = hi;
    return p;
  };
  struct Case
  {
    const char* what;
    LOCALCOLORPARAMS p;
    Colour in, out;
  } cases[] = {
    {"the reference, +50 %", Params(Rgb(100, 60, 40), 30, 50), {100, 60, 40}, {150, 90, 60}},
    // 1.5 x 200 passes 255: every channel x 255 / 200, the largest exactly 255
    {"capped at 255", Params(Rgb(200, 100, 50), 30, 50), {200, 100, 50}, {255, 127, 63}},
    {"capped, -50 % darker", Params(Rgb(200, 100, 50), 30, -50), {200, 100, 50}, {100, 50, 25}},
    {"grey 128 is no direction", Params(Rgb(200, 100, 50), 180, 50), {128, 128, 128}, {128, 128, 128}},
    {"grey 128 as the reference", Params(Rgb(128, 128, 128), 10, 50), {128, 128, 128}, {192, 192, 192}},
    {"on the window's edge U = 1", Params(Rgb(228, 128, 128), 90, 50), {128, 228, 128}, {128, 228, 128}},
    // 45 degrees off in a window of 90: half the change, x 1.1.
    {"half way to the edge", Params(Rgb(228, 128, 128), 90, 20), {228, 228, 128}, {250, 250, 140}},
    {"a window of 0: the reference +50 %", Params(Rgb(100, 60, 40), 0, 50), {100, 60, 40}, {150, 90, 60}},
    {"a window of 0: another colour stays", Params(Rgb(100, 60, 40), 0, 50), {101, 60, 40}, {101, 60, 40}},
    {"R box 180 keeps within 255", Params(Rgb(0, 128, 128), 10, 0, 180), {0, 128, 128}, {255, 128, 128}},
    {"R box 90 turns R into -G", Params(Rgb(228, 128, 128), 10, 0, 90), {228, 128, 128}, {128, 28, 128}},
    {"B box 90 turns R into B", Params(Rgb(228, 128, 128), 10, 0, 0, 90), {228, 128, 128}, {128, 128, 228}},
    {"G box 90 turns B into G", Params(Rgb(128, 128, 228), 10, 0, 0, 0, 90), {128, 128, 228}, {128, 228, 128}},
    // R first: R -> -G, then G box: -G -> B. The other order would leave -G.
    {"R box before G box", Params(Rgb(228, 128, 128), 10, 0, 90, 0, 90), {228, 128, 128}, {128, 128, 228}},
    {"bounds 60 % and 40 %: nothing", bounds(Params(Rgb(100, 60, 40), 30, 50), 60, 40), {100, 60, 40}, {100, 60, 40}},
    {"lightness 70 above 30 %", bounds(Params(Rgb(100, 60, 40), 30, 50), 30, 100), {100, 60, 40}, {100, 60, 40}},
    {"lightness 70 within 20 %..28 %", bounds(Params(Rgb(100, 60, 40), 30, 50), 20, 28), {100, 60, 40}, {150, 90, 60}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Changed(c.p, c.in), c.out) << c.what;
  // Turned 45 degrees, (G 0, R 100) becomes (70.7, 70.7), rescaled so that
  // the largest is 100 again (the other truncates to 99 or 100).
  const Colour turned = Changed(Params(Rgb(228, 128, 128), 10, 0, -45), {228, 128, 128});
  EXPECT_EQ(turned.r, 228);
  EXPECT_GE(turned.g, 227);
  EXPECT_EQ(turned.b, 128);
}

TEST(LocalColorTest, RandomColoursKeepTheRuleProperties)
{
  std::mt19937 random(131);
  std::uniform_int_distribution<int> byte(0, 255), turn(-180, 180), change(-100, 100), window(0, 180), bound(0, 100);
  for (int i = 0; i < 4000; ++i)
  {
    LOCALCOLORPARAMS p = Params(Rgb(byte(random), byte(random), byte(random)), window(random), change(random),
                                i % 2 ? turn(random) : 0, i % 3 ? turn(random) : 0, i % 5 ? turn(random) : 0);
    p.dLow = bound(random);
    p.dHigh = bound(random);
    const Colour in{byte(random), byte(random), byte(random)};
    const Colour out = Changed(p, in);
    // Outside the window or the lightness range a colour stays.
    const int L = (std::max({in.r, in.g, in.b}) + std::min({in.r, in.g, in.b})) / 2;
    const double c[3] = {in.b - 128.0, in.g - 128.0, in.r - 128.0};
    const double d[3] = {double(BYTE(p.crReference >> 16)) - 128, double(BYTE(p.crReference >> 8)) - 128,
                         double(BYTE(p.crReference)) - 128};
    const double cl = std::hypot(c[0], c[1], c[2]), dl = std::hypot(d[0], d[1], d[2]);
    const bool isRef = Rgb(in.r, in.g, in.b) == p.crReference;
    const double angle = cl && dl ? std::acos((c[0] * d[0] + c[1] * d[1] + c[2] * d[2]) / cl / dl) * 180 / M_PI : 999;
    const bool outside = L * 100 < p.dLow * 255 || L * 100 > p.dHigh * 255 || (!isRef && angle > p.dWindow + 1e-6);
    if (outside)
    {
      EXPECT_EQ(out, in) << i;
    }
    // Without turns the colour only grows or shrinks with the change.
    if (p.dAngleR == 0 && p.dAngleB == 0 && p.dAngleG == 0)
    {
      const int sign = p.dChange > 0 ? 1 : p.dChange < 0 ? -1 : 0;
      for (auto [a, b] : {std::pair{in.r, out.r}, {in.g, out.g}, {in.b, out.b}})
      {
        if (sign == 0)
        {
          EXPECT_EQ(b, a) << i;
        }
        else
        {
          EXPECT_GE((b - a) * sign, 0) << i;
        }
      }
    }
  }
}

TEST(LocalColorTest, CachedPixelWalkEqualsTheRule)
{
  // More colours than the cache holds, some repeated in runs, with whiten
  // and without.
  std::mt19937 random(7);
  std::vector<BYTE> pixels;
  for (int i = 0; i < 30000; ++i)
  {
    const BYTE b = BYTE(random() % 64 + 96), g = BYTE(random()), r = BYTE(random() % 200);
    for (int k = 0, n = int(random() % 3 + 1); k < n; ++k)
      pixels.insert(pixels.end(), {b, g, r});
  }
  for (BOOL whiten : {FALSE, TRUE})
  {
    const LOCALCOLORPARAMS p = Params(Rgb(60, 140, 120), 70, 40, 20, -35, 60);
    CLocalColorRule rule(p, whiten);
    std::vector<BYTE> walked = pixels;
    rule.MapPixels(walked.data(), int(walked.size() / 3));
    int changed = 0;
    for (size_t i = 0; i < pixels.size(); i += 3)
    {
      BYTE one[3] = {pixels[i], pixels[i + 1], pixels[i + 2]};
      if (rule.Apply(one))
        ++changed;
      ASSERT_EQ(std::vector<BYTE>(one, one + 3), std::vector<BYTE>(walked.begin() + long(i), walked.begin() + long(i) + 3))
        << i / 3;
      if (whiten && rule.Passes(pixels[i], pixels[i + 1], pixels[i + 2]))
      {
        EXPECT_EQ(one[0] & one[1] & one[2], 255);
      }
    }
    EXPECT_GT(changed, 1000);
  }
}

TEST(LocalColorTest, DistributionPlacesColoursAndDropsThoseOffTheGrid)
{
  // Reference R 227 on the grey point 127 points along R; at 180 degrees over
  // 21 cells a cell is 360 / 21 degrees: G 227 is 90 degrees off the R
  // axis (row 10 - 5.25) and as far from the B axis as R (column 10);
  // B 227 lies on the B axis (column 10 + 5.25). Grey 127 has no direction.
  CToolBench bench;
  auto layer = MakeFixture(8, 4, 4);
  for (int i = 0; i < 256; ++i)
    layer->m_pPalette[i] = RGBQUAD{127, 127, 227, 0};
  layer->m_pPalette[1] = RGBQUAD{127, 227, 127, 0};
  layer->m_pPalette[2] = RGBQUAD{227, 127, 127, 0};
  layer->m_pPalette[3] = RGBQUAD{127, 127, 127, 0};
  const LOCALCOLORPARAMS p = Params(Rgb(227, 127, 127), 180, 0);
  auto cells = [&](int w, int h) {
    std::vector<int> counts(size_t(w * h), -1);
    LocalColorDistribution(p, layer.get(), nullptr, counts.data(), w, h);
    std::map<std::pair<int, int>, int> at;
    for (int i = 0; i < w * h; ++i)
      if (counts[size_t(i)])
        at[{i % w, i / w}] = counts[size_t(i)];
    return at;
  };
  using Cells = std::map<std::pair<int, int>, int>;
  EXPECT_EQ(cells(21, 21), (Cells{{{10, 10}, 253}, {{10, 4}, 1}, {{15, 4}, 1}}));
  // Rows 10 and below are past a grid of 8 rows: dropped, not counted
  // somewhere past its end.
  EXPECT_EQ(cells(21, 8), (Cells{{{10, 4}, 1}, {{15, 4}, 1}}));
  // A window of 0 places nothing; a 1-bit layer counts nothing.
  std::vector<int> counts(100, 5);
  LocalColorDistribution(Params(Rgb(227, 127, 127), 0, 0), layer.get(), nullptr, counts.data(), 10, 10);
  EXPECT_EQ(counts, std::vector<int>(100, 0));
  auto bits = MakeFixture(1, 4, 4);
  LocalColorDistribution(p, bits.get(), nullptr, counts.data(), 10, 10);
  EXPECT_EQ(counts, std::vector<int>(100, 0));
}

TEST(LocalColorTest, DistributionOfATrueColourLayerCountsItsSelectedPixels)
{
  // Stored values: R 227 (the reference), G 227, B 227.
  CToolBench bench;
  auto layer = MakeTextLayer(24, {"0120", "2201"}, {0xE37F7F, 0x7FE37F, 0x7F7FE3});
  const LOCALCOLORPARAMS p = Params(Rgb(227, 127, 127), 180, 0);
  std::vector<int> counts(21 * 21);
  LocalColorDistribution(p, layer.get(), nullptr, counts.data(), 21, 21);
  EXPECT_EQ(counts[10 * 21 + 10], 3);
  EXPECT_EQ(counts[4 * 21 + 10], 2);
  EXPECT_EQ(counts[4 * 21 + 15], 3);
  auto mask = MakeMask({"#.", "##"});
  SELECTIONSTATE sel;
  sel.m_rcSelection = RECT{1, 0, 3, 2};
  sel.m_pSelectionMask = mask.get();
  LocalColorDistribution(p, layer.get(), &sel, counts.data(), 21, 21);
  // Selected: (1, 0) colour 1, (1, 1) colour 2, (2, 1) colour 0.
  EXPECT_EQ(counts[10 * 21 + 10], 1);
  EXPECT_EQ(counts[4 * 21 + 10], 1);
  EXPECT_EQ(counts[4 * 21 + 15], 1);
}

TEST(LocalColorTest, StripMappings)
{
  // A strip 20 high over x 100 .. 300: the span is 110 .. 290, 180 wide.
  const LOCALSTRIP strip{100, 50, 300, 70};
  struct
  {
    int x, window;
  } hue[] = {{110, 180}, {200, 0}, {155, 90}, {289, 178}, {290, 180}, {100, 180}, {299, 180}, {205, 10}};
  for (const auto& c : hue)
    EXPECT_EQ(HueStripWindow(strip, c.x), c.window) << c.x;
  EXPECT_FALSE(strip.SpanContains(109, 60));
  EXPECT_TRUE(strip.SpanContains(110, 60));
  EXPECT_FALSE(strip.SpanContains(290, 60));
  EXPECT_FALSE(strip.SpanContains(200, 70));
  EXPECT_EQ(LightStripValue(strip, 110), 0);
  EXPECT_EQ(LightStripValue(strip, 290), 100);
  EXPECT_EQ(LightStripValue(strip, 105), -2);
  EXPECT_EQ(LightStripMarker(strip, 50), 200);
  // Markers at 40 % (182) and 45 % (191) overlap: the low one wins there;
  // the high one only where the low one's box ends.
  struct
  {
    int x;
    double low, high;
    int mode;
  } grab[] = {{182, 40, 45, 2}, {188, 40, 45, 2}, {192, 40, 45, 3}, {200, 40, 45, 3}, {201, 40, 45, -1},
              {150, 40, 45, -1}, {115, 0, 100, 2}, {285, 0, 100, 3}, {105, 0, 100, -1}, {200, 60, 40, -1}};
  for (const auto& c : grab)
    EXPECT_EQ(LightStripGrab(strip, c.x, 60, c.low, c.high), c.mode) << c.x;
  // The reference's hue in the middle, the opposite one at both ends.
  EXPECT_EQ(HueStripColumnHue(200, 20, 100, 30), 30);
  EXPECT_EQ(HueStripColumnHue(200, 20, 10, 30), 210);
  EXPECT_EQ(HueStripColumnHue(200, 20, 190, 30), 210);
  EXPECT_EQ(HueStripColumnHue(200, 20, 145, 30), 300);
  EXPECT_EQ(HueStripMarkerRight(200, 20, 0), 100);
  EXPECT_EQ(HueStripMarkerLeft(200, 20, 0), 100);
  EXPECT_EQ(HueStripMarkerRight(200, 20, 180), 190);
  EXPECT_EQ(HueStripMarkerLeft(200, 20, 90), 55);
}

TEST(LocalColorTest, OkChangesEveryTrueColourPixelOrThePalette)
{
  CToolBench bench;
  const LOCALCOLORPARAMS p = Params(Rgb(200, 40, 40), 40, 60, 30);
  auto rgb = MakeFixture(24, 70, 40);
  std::vector<BYTE> expected = ImageBytes(*rgb);
  for (size_t i = 0; i < expected.size(); i += 3)
    LocalColorChange(p, &expected[i]);
  ASSERT_NE(ImageBytes(*rgb), expected);
  ApplyLocalColor(p, rgb.get(), nullptr);
  EXPECT_EQ(ImageBytes(*rgb), expected);
  EXPECT_TRUE(rgb->m_bModified);

  auto indexed = MakeFixture(8, 20, 10);
  indexed->m_pPalette[7] = RGBQUAD{40, 40, 200, 0};
  const std::vector<BYTE> pixels = ImageBytes(*indexed);
  RGBQUAD palette[256];
  std::copy(indexed->m_pPalette, indexed->m_pPalette + 256, palette);
  ApplyLocalColor(p, indexed.get(), nullptr);
  EXPECT_EQ(ImageBytes(*indexed), pixels);
  for (int i = 0; i < 256; ++i)
  {
    BYTE bgr[3] = {palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed};
    LocalColorChange(p, bgr);
    EXPECT_EQ(indexed->m_pPalette[i].rgbBlue, bgr[0]) << i;
    EXPECT_EQ(indexed->m_pPalette[i].rgbRed, bgr[2]) << i;
  }
  EXPECT_NE(indexed->m_pPalette[7].rgbRed, 200);

  auto bits = MakeFixture(1, 20, 10);
  CUndoCheck same(*bits);
  ApplyLocalColor(p, bits.get(), nullptr);
  EXPECT_TRUE(same.Restored()) << same.Difference();
}

TEST(LocalColorTest, EscPartWayPutsTheRowsBack)
{
  CToolBench bench;
  // A layer larger than a tile band, so rows of several tiles change.
  auto layer = MakeFixture(24, 700, 300);
  layer->m_bModified = FALSE;
  CUndoCheck before(*layer);
  const LOCALCOLORPARAMS p = Params(Rgb(200, 40, 40), 90, 60, 30);
  auto untouched = MakeFixture(24, 700, 300);
  ApplyLocalColor(p, untouched.get(), nullptr);
  ASSERT_NE(ImageBytes(*untouched), before.Before());
  bench.Progress().m_nEscAt = 200;
  CTimedProgressCtrl progress(layer->m_nHeight, nullptr);
  try
  {
    ApplyLocalColor(p, layer.get(), &progress);
    FAIL() << "no user break";
  }
  catch (int id)
  {
    EXPECT_EQ(id, 57370);
  }
  EXPECT_TRUE(before.Restored()) << before.Difference();
  EXPECT_FALSE(layer->m_bModified);
}

namespace
{

// A 24-bit layer of three tiles across and more than one band down whose rows
// take both ways of saving: bands of long runs of a few colours (runs of 1 to
// 60 pixels, many crossing a tile's edge) between bands of noise, every
// pixel another colour.
std::unique_ptr<CTiledImage> RunsAndNoiseLayer()
{
  const int w = 1300, h = 700;
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(w, h, 24, 0xFFFFFF);
  const BYTE colours[][3] = {{40, 40, 200}, {60, 50, 220}, {200, 200, 200}, {30, 90, 160}, {128, 128, 128}};
  std::mt19937 random(11);
  std::vector<BYTE> row(std::size_t(w) * 3);
  for (int y = 0; y < h; ++y)
  {
    if (y / 9 % 3 == 0)
      for (BYTE& b : row)
        b = BYTE(random());
    else
      for (int x = 0; x < w;)
      {
        const BYTE* c = colours[random() % 5];
        for (int end = std::min(w, x + int(random() % 60) + 1); x < end; ++x)
          std::copy(c, c + 3, &row[std::size_t(x) * 3]);
      }
    layer->WriteRow(row.data(), y);
  }
  layer->m_bModified = FALSE;
  return layer;
}

} // namespace

TEST(LocalColorTest, OkInPlaceOnRunsAndNoiseAndEscPutsEveryRowBack)
{
  CToolBench bench;
  const LOCALCOLORPARAMS p = Params(Rgb(200, 40, 40), 60, 45, 20, -10, 5);
  auto layer = RunsAndNoiseLayer();
  std::vector<BYTE> expected = ImageBytes(*layer);
  for (size_t i = 0; i < expected.size(); i += 3)
    LocalColorChange(p, &expected[i]);
  // The layer's small preview follows the change as any write would.
  CTiledImage written;
  written.Create(layer->m_nWidth, layer->m_nHeight, 24, 0xFFFFFF);
  for (int y = 0; y < layer->m_nHeight; ++y)
    written.WriteRow(&expected[std::size_t(y) * std::size_t(layer->m_nWidth) * 3], y);

  ApplyLocalColor(p, layer.get(), nullptr);
  ASSERT_EQ(ImageBytes(*layer), expected);
  EXPECT_EQ(layer->m_pPreview->pBits, written.m_pPreview->pBits);
  EXPECT_TRUE(layer->m_bModified);

  // Esc on the first row, in a band of noise, in one of runs (the second
  // band of tiles), on the last row.
  for (int escAt : {1, 250, 600, 700})
  {
    auto fresh = RunsAndNoiseLayer();
    CUndoCheck before(*fresh);
    const std::vector<BYTE> preview = fresh->m_pPreview->pBits;
    bench.Progress().m_nEscAt = escAt;
    bench.Progress().m_nSteps = 0;
    CTimedProgressCtrl progress(fresh->m_nHeight, nullptr);
    EXPECT_THROW(ApplyLocalColor(p, fresh.get(), &progress), int) << escAt;
    EXPECT_TRUE(before.Restored()) << escAt << ": " << before.Difference();
    EXPECT_EQ(fresh->m_pPreview->pBits, preview) << escAt;
    EXPECT_FALSE(fresh->m_bModified) << escAt;
  }
}

TEST(LocalColorTest, EscWhoseRestoreLosesTilesPutsBackTheRestAndReportsTheEsc)
{
  CToolBench bench;
  const LOCALCOLORPARAMS p = Params(Rgb(200, 40, 40), 60, 45, 20, -10, 5);
  // Two tiles across, two bands down. The first band is long runs of two
  // colours that change (kept as runs to put back); the second is noise
  // (saved as spans).
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(1, 1, 24, 0xFFFFFF);
  const int tileWidth = layer->m_nTileWidth, band = layer->m_nInterleave * layer->m_nTileHeight;
  const int w = 2 * tileWidth, h = 2 * band;
  layer->Create(w, h, 24, 0xFFFFFF);
  const BYTE colours[2][3] = {{40, 40, 200}, {60, 50, 220}};
  for (const auto& c : colours)
  {
    BYTE changed[3] = {c[0], c[1], c[2]};
    LocalColorChange(p, changed);
    ASSERT_FALSE(std::equal(c, c + 3, changed));
  }
  std::mt19937 random(3);
  std::vector<BYTE> row(std::size_t(w) * 3);
  for (int y = 0; y < h; ++y)
  {
    for (int x = 0; x < w; ++x)
      for (int ch = 0; ch < 3; ++ch)
        row[std::size_t(x) * 3 + std::size_t(ch)] = y < band ? colours[(x / 64 + y) % 2][ch] : BYTE(random());
    layer->WriteRow(row.data(), y);
  }
  layer->m_bModified = FALSE;
  const std::vector<BYTE> before = ImageBytes(*layer);

  // Esc ten rows into the second band, when the left tiles of the first
  // band are lost.
  std::vector<IMAGETILE*> lost;
  for (IMAGETILE* t : TilesOfRows(*layer, 0, band))
    if (t->x == 0)
      lost.push_back(t);
  CSwapLossAtStep loss(band + 10, lost, VK_ESCAPE);
  CTimedProgressCtrl progress(h, nullptr);
  try
  {
    ApplyLocalColor(p, layer.get(), &progress);
    ADD_FAILURE() << "no user break";
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_USER_BREAK) << "the Esc is reported, not the failure of the restore";
  }
  catch (...)
  {
    ADD_FAILURE() << "the restore's failure replaced the Esc";
  }
  ASSERT_TRUE(loss.m_bCut);
  EXPECT_FALSE(layer->m_bModified);
  // What can be read is as it was: the first band's right tiles and the
  // whole second band.
  std::vector<BYTE> got(std::size_t(w) * 3);
  for (int y = 0; y < h; ++y)
  {
    const int from = y < band ? tileWidth : 0;
    layer->ReadRowSpan(got.data(), y, from, w - from);
    const auto was = before.begin() + std::ptrdiff_t((std::size_t(y) * std::size_t(w) + std::size_t(from)) * 3);
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + std::ptrdiff_t(w - from) * 3, was)) << "row " << y;
  }
}
