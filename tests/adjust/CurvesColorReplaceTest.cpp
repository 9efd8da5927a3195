// Curves (table, readouts, sampling) and halftone colour replace (the pixel
// rule on a fixture of all hues, wheel geometry, picks).
#include "adjust/ColorReplaceTool.h"
#include "adjust/CurvesTool.h"
#include "imaging/ColorModels.h"
#include "tests/adjust/AdjustTestSupport.h"

#include <gtest/gtest.h>

namespace
{
std::vector<int> Table(std::vector<POINT> points)
{
  std::vector<int> table(257, -1);
  EXPECT_TRUE(BuildCurveTable(points.data(), int(points.size()), table.data()));
  return table;
}
} // namespace

TEST(CurvesTest, TableFromPoints)
{
  CToolBench bench;
  AppState().AllocateScreenBuffer(1 << 20);
  std::vector<int> identity = Table({{0, 100}, {50, 50}, {100, 0}});
  // The middle point lands on (127, 128) after the integer scaling, so the
  // start curve is the identity within one level, and exact at both ends.
  for (int v = 0; v < 256; ++v)
    ASSERT_LE(std::abs(identity[size_t(v)] - v), 1) << v;
  EXPECT_EQ(identity[0], 0);
  EXPECT_EQ(identity[255], 255);
  std::vector<int> snapped = Table({{0, 97}, {100, 0}});
  EXPECT_EQ(snapped[0], 0) << "within 4 % of the bottom: output 0";
  std::vector<int> reversed = Table({{0, 0}, {100, 100}});
  EXPECT_EQ(reversed[0], 255);
  EXPECT_EQ(reversed[255], 0);
  std::vector<int> ends = Table({{20, 70}, {80, 30}});
  EXPECT_EQ(ends[0], ends[51]) << "left of the first point: its output";
  EXPECT_EQ(ends[255], ends[204]);
  EXPECT_EQ(ends[0], 255 - 70 * 255 / 100);
  POINT one[1] = {{10, 10}};
  int table[257] = {};
  EXPECT_FALSE(BuildCurveTable(one, 1, table));
}

TEST(CurvesTest, ReadoutsAndSampling)
{
  CURVEREADOUT r = CurveCursorReadout(50, 25, 100, 100);
  EXPECT_EQ(r.nInput, 128);
  EXPECT_EQ(r.nOutput, 191);
  EXPECT_EQ(r.strInputInk, "50%");
  EXPECT_EQ(r.strOutputInk, "25%");
  int table[257];
  for (int v = 0; v < 257; ++v)
    table[v] = 255 - std::min(v, 255);
  r = CurveLevelReadout(300, table);
  EXPECT_EQ(r.nInput, 255);
  EXPECT_EQ(r.nOutput, 0);
  EXPECT_EQ(r.strInputInk, "0%");
  EXPECT_EQ(r.strOutputInk, "100%");
  EXPECT_EQ(CurveMarkerCentre(255, 0, 100, 80).x, 100);
  EXPECT_EQ(CurveMarkerCentre(255, 0, 100, 80).y, 80);

  CToolBench bench;
  auto ramp = MakeKindFixture(LayerKind::GreyRamp, 4, 4);
  BYTE idx = 77;
  ramp->PutRow(1, 1, 1, &idx);
  EXPECT_EQ(SampleLevel(*ramp, 1, 1), 77) << "grey ramp: the index";
  auto rgb = MakeKindFixture(LayerKind::Rgb, 4, 4);
  BYTE px[3] = {10, 200, 60};
  rgb->PutRow(2, 2, 1, px);
  EXPECT_EQ(SampleLevel(*rgb, 2, 2), 105) << "24-bit: lightness";
}

namespace
{
class CMarkerSpy : public CCurveMarkerSink
{
public:
  void ToggleLevelMarker(int level) override { m_toggles.push_back(level); }
  std::vector<int> m_toggles;
};
} // namespace

TEST(CurvesTest, MarkerFollowsPressAndGoesOnRelease)
{
  CToolBench bench;
  AppState().AllocateScreenBuffer(1 << 20);
  auto ramp = MakeKindFixture(LayerKind::GreyRamp, 16, 16);
  bench.SetLayers({ramp.get()});
  bench.SetView(1, 8, 8, 16, 16);
  CCurvesTool* tool = bench.Start<CCurvesTool>(32909);
  CMarkerSpy spy;
  tool->m_pMarkerSink = &spy;
  const POINT a = bench.Host().ClientOf(2, 3), b = bench.Host().ClientOf(5, 6);
  bench.Play(Script().Down(a.x, a.y).Move(b.x, b.y).Up(b.x, b.y));
  const int la = SampleLevel(*ramp, 2, 3), lb = SampleLevel(*ramp, 5, 6);
  EXPECT_EQ(spy.m_toggles, (std::vector<int>{la, la, lb, lb}));
}

// A press beside the layer samples the nearest pixel of its edge, so a drag
// that starts there shows the marker at once and follows onto the layer.
TEST(CurvesTest, ADragFromBesideTheLayerShowsTheNearestEdgeLevel)
{
  CToolBench bench;
  AppState().AllocateScreenBuffer(1 << 20);
  auto ramp = MakeKindFixture(LayerKind::GreyRamp, 16, 16);
  bench.SetLayers({ramp.get()});
  bench.SetView(1, 8, 8, 40, 40); // twelve client pixels beside the layer on each side
  CCurvesTool* tool = bench.Start<CCurvesTool>(32909);
  CMarkerSpy spy;
  tool->m_pMarkerSink = &spy;
  const POINT left = bench.Host().ClientOf(-5, 3), above = bench.Host().ClientOf(20, -3),
              inside = bench.Host().ClientOf(5, 6);
  bench.Play(Script().Down(left.x, left.y).Move(above.x, above.y).Move(inside.x, inside.y).Up(inside.x, inside.y));
  const int l0 = SampleLevel(*ramp, 0, 3), l1 = SampleLevel(*ramp, 15, 0), l2 = SampleLevel(*ramp, 5, 6);
  EXPECT_EQ(spy.m_toggles, (std::vector<int>{l0, l0, l1, l1, l2, l2}));
}

TEST(CurvesTest, OkWithoutTableOrLayerChangesNothing)
{
  CToolBench bench;
  CCurvesTool* tool = bench.Start<CCurvesTool>(32909);
  EXPECT_FALSE(tool->m_pTable) << "no active layer: no table";
  EXPECT_TRUE(tool->OnOK());
  auto layer = MakeKindFixture(LayerKind::Rgb, 8, 8);
  bench.SetLayers({layer.get()});
  CUndoCheck check(*layer);
  EXPECT_TRUE(tool->OnOK());
  EXPECT_TRUE(check.Restored());
  // A failed trace keeps the table in use.
  AppState().AllocateScreenBuffer(1 << 20);
  tool->RebuildTable();
  ASSERT_TRUE(tool->m_pTable);
  const int* before = tool->m_pTable.get();
  tool->m_nPoints = 1;
  tool->RebuildTable();
  EXPECT_EQ(tool->m_pTable.get(), before);
}

namespace
{
// Every hue at several lightness and saturation steps, plus greys.
std::unique_ptr<CTiledImage> AllHues()
{
  auto layer = MakeKindFixture(LayerKind::Rgb, 360, 8);
  for (int y = 0; y < 8; ++y)
    for (int h = 0; h < 360; ++h)
    {
      BYTE bgr[3] = {0, 0, 0};
      if (y == 7)
        bgr[0] = bgr[1] = bgr[2] = BYTE(h % 256);
      else
        HsvToRgb(h, 60 + y * 30, 90 + y * 25, bgr);
      layer->PutRow(h, y, 1, bgr);
    }
  return layer;
}
} // namespace

TEST(ColorReplaceTest, PixelRule)
{
  CToolBench bench;
  auto layer = AllHues();
  const std::vector<BYTE> before = ImageBytes(*layer);
  auto apply = [&](const COLORREPLACESTATE& s) {
    std::vector<BYTE> px = before;
    CColorReplaceMap(s).MapPixels(px.data(), int(px.size() / 3));
    return px;
  };
  COLORREPLACESTATE s;
  s.nBaseRadius = s.nRadius = 20;
  // Default state: only clipping changes a pixel, never by more than what a
  // component at 255 loses.
  std::vector<BYTE> same = apply(s);
  int changed = 0;
  for (size_t i = 0; i < same.size(); ++i)
    changed += same[i] != before[i];
  EXPECT_LT(changed, int(same.size() / 20));
  // Greys (saturation 0) and the hues 60 degrees and further away never change.
  s.nTargetHue = 250;
  s.nRadius = 0; // f = 0: the source ink goes, nothing comes in
  std::vector<BYTE> out = apply(s);
  for (int h = 0; h < 360; ++h)
  {
    size_t grey = (size_t(7) * 360 + h) * 3;
    ASSERT_EQ(out[grey], before[grey]);
    int hsl[3];
    const size_t i = (size_t(3) * 360 + h) * 3;
    ReplaceHsl(before[i], before[i + 1], before[i + 2], hsl);
    if (std::abs(HueDistance(hsl[0], 70)) >= 60)
    {
      EXPECT_EQ(out[i + 2], before[i + 2]) << "hue " << hsl[0];
    }
  }
  // f = 0 takes ink out, so a pixel at the source hue only gets lighter.
  const size_t src = (size_t(3) * 360 + 120) * 3; // HSV 120 (green) is our 120
  EXPECT_GE(out[src + 1], before[src + 1]);
  // f = 2 darkens the target into clamping at n = 0.
  s.nRadius = 40;
  std::vector<BYTE> strong = apply(s);
  EXPECT_NE(strong, out);
  EXPECT_EQ(HueDistance(10, 350), 20);
  EXPECT_EQ(HueDistance(350, 10), -20);
  EXPECT_EQ(HueDistance(180, 0), 180);
}

TEST(ColorReplaceTest, WheelGeometryAndPicks)
{
  WHEELGEOMETRY g = ColorWheelGeometry(0, 0, 261, 230);
  EXPECT_EQ(g.ptCentre.x, 130);
  EXPECT_EQ(g.ptCentre.y, 115);
  EXPECT_EQ(g.nOuterRadius, 115 - 3);
  EXPECT_EQ(g.nBaseRadius, (115 - 11) / 2);
  EXPECT_EQ(WheelHue(POINT{0, 0}, 10, 0), 0);
  EXPECT_EQ(WheelHue(POINT{0, 0}, 0, 10), 90) << "clockwise on screen";
  EXPECT_EQ(WheelHue(POINT{0, 0}, -10, -1), 186);
  EXPECT_EQ(WheelStrengthRadius(POINT{0, 0}, 0, 20, 30, 0), 30);
  EXPECT_EQ(WheelStrengthRadius(POINT{0, 0}, 0, 20, 90, 0), 40);
  EXPECT_EQ(WheelStrengthRadius(POINT{0, 0}, 0, 20, -30, 0), 0);

  COLORREPLACESTATE s;
  s.nBaseRadius = 20;
  s.nRadius = 7;
  s.SetSourceColor(200, 200, 200);
  EXPECT_EQ(s.nRadius, 20);
  EXPECT_EQ(s.nSourceHue, 70) << "a grey pick keeps the hues";
  s.SetSourceColor(255, 0, 0); // pure blue: hue 0
  EXPECT_EQ(s.nSourceHue, 0);
  EXPECT_EQ(s.nHueLow, 300);
  EXPECT_EQ(s.nHueHigh, 60);

  CToolBench bench;
  auto layer = MakeKindFixture(LayerKind::Rgb, 16, 16);
  BYTE red[3] = {0, 0, 255};
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x)
      layer->PutRow(x, y, 1, red);
  bench.SetLayers({layer.get()});
  bench.SetView(1, 8, 8, 16, 16);
  CColorReplaceTool* tool = bench.Start<CColorReplaceTool>(20024);
  const POINT a = bench.Host().ClientOf(4, 4), b = bench.Host().ClientOf(7, 7);
  bench.Play(Script().Down(a.x, a.y).Move(b.x, b.y).Up(b.x, b.y));
  EXPECT_EQ(tool->m_state.nSourceHue, 240) << "the average of the red rectangle";
  EXPECT_TRUE(bench.Canvas().Clean());
  // A pick on an 8-bit layer changes nothing, and OK there neither.
  auto indexed = MakeKindFixture(LayerKind::Indexed, 16, 16);
  bench.SetLayers({indexed.get()});
  bench.Play(Script().Down(a.x, a.y).Up(a.x, a.y));
  EXPECT_EQ(tool->m_state.nSourceHue, 240);
  CUndoCheck check(*indexed);
  tool->OnOK();
  EXPECT_TRUE(check.Restored());
  EXPECT_EQ(AppState().m_undo.GetUndoCount(), 0);
}
