#include "separation/HslRangeEditor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Areas 360 pixels wide (a degree a pixel on hue) and 40 high.
constexpr RECT kHue{10, 10, 370, 50}, kSat{10, 70, 370, 110}, kLight{10, 130, 370, 170};

CHslRangeEditor Editor(const RANGESEPARATION& r)
{
  CHslRangeEditor e;
  e.SetAreas(kHue, kSat, kLight);
  e.SetPositions(r);
  return e;
}

TEST(HslRangeEditorTest, PositionsAndValuesRoundTrip)
{
  RANGESEPARATION r;
  r.m_nHueCenter = 350;
  r.m_nHueLow = -70;
  r.m_nHueHigh = 50;
  r.m_nSatLow = 30;
  r.m_nSatCenter = 100;
  r.m_nLightHigh = 200;
  r.m_dGain[kGainSatLow] = 0.25;
  r.m_dGain[kGainLightHigh] = 0.5;
  CHslRangeEditor e = Editor(r);
  EXPECT_EQ(e.m_areas[kHslHue].centre.x, 190);
  EXPECT_EQ(e.m_areas[kHslHue].low.x, 190 - 60);
  EXPECT_EQ(e.m_areas[kHslHue].high.x, 190 + 60);
  EXPECT_EQ(e.m_areas[kHslSat].low.y, 80);
  RANGESEPARATION back = r;
  e.SetValues(back);
  EXPECT_EQ((std::vector<int>{back.m_nHueLow, back.m_nHueHigh}), (std::vector<int>{290, 410}))
      << "the same hues, a turn either way";
  EXPECT_EQ(HueDelta(back.m_nHueLow, r.m_nHueLow), 0);
  EXPECT_EQ(HueDelta(back.m_nHueHigh, r.m_nHueHigh), 0);
  back.m_nHueLow = r.m_nHueLow;
  back.m_nHueHigh = r.m_nHueHigh;
  EXPECT_EQ(back, r);

  // The defaults: hue handles at the edges, gains at the bottom.
  CHslRangeEditor d = Editor(RANGESEPARATION{});
  EXPECT_EQ(d.m_areas[kHslHue].low.x, kHue.left);
  EXPECT_EQ(d.m_areas[kHslLight].high.y, kLight.bottom);
}

TEST(HslRangeEditorTest, DragsKeepTheirBounds)
{
  RANGESEPARATION r;
  CHslRangeEditor e = Editor(r);
  // A gain dragged above and below its area.
  const POINT gain = e.m_areas[kHslSat].low;
  ASSERT_EQ(e.ChooseDragMode(gain), 101);
  ASSERT_TRUE(e.Drag(gain, FALSE, r));
  e.Drag({gain.x, kSat.top - 30}, TRUE, r);
  EXPECT_EQ(CHslRangeEditor::GainText(r.m_dGain[kGainSatLow]), "100%");
  e.Drag({gain.x, kSat.bottom + 30}, TRUE, r);
  EXPECT_EQ(CHslRangeEditor::GainText(r.m_dGain[kGainSatLow]), "0%");

  // The saturation centre stops at its ends.
  int cursor = 0;
  const POINT centre{e.m_areas[kHslSat].centre.x, kSat.top + 20};
  ASSERT_EQ(e.ChooseDragMode(centre, &cursor), 110);
  EXPECT_EQ(cursor, 2);
  e.Drag(centre, FALSE, r);
  e.Drag({e.m_areas[kHslSat].high.x + 40, centre.y}, TRUE, r);
  EXPECT_LE(e.m_areas[kHslSat].centre.x, e.m_areas[kHslSat].high.x);
  EXPECT_EQ(e.m_areas[kHslSat].centre.x, e.m_areas[kHslSat].high.x) << "a quick move past the end stops at it";
  e.Drag({kSat.left - 40, centre.y}, TRUE, r);
  EXPECT_EQ(r.m_nSatCenter, r.m_nSatLow);
  e.Drag({e.m_areas[kHslSat].high.x, centre.y}, TRUE, r);
  EXPECT_EQ(r.m_nSatCenter, r.m_nSatHigh);

  // The centre's square at the top edge takes the centre too, above the
  // edge as well as below it.
  const POINT mark = e.m_areas[kHslLight].centre;
  for (const POINT p : {POINT{mark.x, mark.y - 2}, POINT{mark.x + 1, mark.y}, POINT{mark.x - 2, mark.y + 2}})
    EXPECT_EQ(e.ChooseDragMode(p, &cursor), 210);
  EXPECT_EQ(cursor, 2);
  EXPECT_EQ(e.ChooseDragMode({mark.x, mark.y - 3}), -1);

  // The hue centre is not draggable.
  EXPECT_NE(e.ChooseDragMode({e.m_areas[kHslHue].centre.x, kHue.top + 20}), 10);
  EXPECT_EQ(e.ChooseDragMode({5, 5}), -1);
  EXPECT_FALSE(e.Drag({5, 5}, FALSE, r));
}

TEST(HslRangeEditorTest, SpinsMoveOnePixelOrDegreeWithinBounds)
{
  RANGESEPARATION r;
  r.m_nHueLow = 150;
  r.m_nHueHigh = 210;
  CHslRangeEditor e = Editor(r);
  ASSERT_TRUE(e.Spin(kSpinHueCentre, 3, r));
  EXPECT_EQ((std::vector<int>{r.m_nHueLow, r.m_nHueCenter, r.m_nHueHigh}), (std::vector<int>{150, 181, 210}));
  EXPECT_EQ(e.m_areas[kHslHue].low.x, 190 - 31) << "the low handle slides";

  r.m_nHueLow = r.m_nHueCenter;
  e.SetPositions(r);
  EXPECT_FALSE(e.Spin(kSpinHueCentre, -1, r)) << "the low end would cross the centre";
  EXPECT_EQ(r.m_nHueCenter, 181);

  RANGESEPARATION wrap;
  wrap.m_nHueCenter = 359;
  wrap.m_nHueLow = 300;
  wrap.m_nHueHigh = 20;
  CHslRangeEditor w = Editor(wrap);
  ASSERT_TRUE(w.Spin(kSpinHueCentre, 1, wrap));
  EXPECT_EQ(wrap.m_nHueCenter, 0);

  // A gain spin up makes a smaller gain; at the top it stops.
  r.m_dGain[kGainLightLow] = 1.0 / 40;
  e.SetPositions(r);
  ASSERT_TRUE(e.Spin(kSpinLightLowGain, 5, r));
  EXPECT_EQ(r.m_dGain[kGainLightLow], 0);
  EXPECT_FALSE(e.Spin(kSpinLightLowGain, 5, r));

  // The lightness centre steps right by a pixel until the high handle.
  r.m_nLightCenter = 254;
  r.m_nLightHigh = 255;
  e.SetPositions(r);
  ASSERT_TRUE(e.Spin(kSpinLightCentre, 1, r));
  EXPECT_EQ(r.m_nLightCenter, 255);
  EXPECT_FALSE(e.Spin(kSpinLightCentre, 1, r));
}

// A typed number lands within the bounds a drag keeps; a hue is read round
// the circle from the centre.
TEST(HslRangeEditorTest, TypedValuesKeepTheHandlesBounds)
{
  RANGESEPARATION start;
  start.m_nHueLow = 120;
  start.m_nHueHigh = 240;
  struct Case
  {
    int field, value;
    std::vector<int> want; // hue low, centre, high; saturation; lightness
  };
  const Case cases[] = {
    {0, 150, {150, 180, 240, 0, 128, 255, 0, 128, 255}},
    {0, 200, {180, 180, 240, 0, 128, 255, 0, 128, 255}},  // past the centre: at it
    {0, 360, {0, 180, 240, 0, 128, 255, 0, 128, 255}},    // half a turn round: left edge
    {2, 300, {120, 180, 300, 0, 128, 255, 0, 128, 255}},
    {2, -120, {120, 180, 240, 0, 128, 255, 0, 128, 255}}, // the hue 240
    {2, 400, {120, 180, 180, 0, 128, 255, 0, 128, 255}},  // hue 40 lies left of 180
    {1, 200, {120, 200, 240, 0, 128, 255, 0, 128, 255}},  // the ends stay in degrees
    {1, 300, {120, 240, 240, 0, 128, 255, 0, 128, 255}},  // no further than the high end
    {1, 30, {120, 120, 240, 0, 128, 255, 0, 128, 255}},   // nor the low end
    {3, 200, {120, 180, 240, 128, 128, 255, 0, 128, 255}},
    {4, 300, {120, 180, 240, 0, 255, 255, 0, 128, 255}},
    {5, 100, {120, 180, 240, 0, 128, 128, 0, 128, 255}},
    {6, -5, {120, 180, 240, 0, 128, 255, 0, 128, 255}},
    {7, 50, {120, 180, 240, 0, 128, 255, 0, 50, 255}},
    {8, 9999, {120, 180, 240, 0, 128, 255, 0, 128, 255}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "field " << c.field << " typed " << c.value);
    RANGESEPARATION r = start;
    const BOOL changed = CHslRangeEditor::TypeValue(c.field, c.value, r);
    EXPECT_EQ((std::vector<int>{r.m_nHueLow, r.m_nHueCenter, r.m_nHueHigh, r.m_nSatLow, r.m_nSatCenter,
                                r.m_nSatHigh, r.m_nLightLow, r.m_nLightCenter, r.m_nLightHigh}),
              c.want);
    EXPECT_EQ(changed, r == start ? FALSE : TRUE);
    EXPECT_EQ(std::vector<double>(r.m_dGain, r.m_dGain + 9), std::vector<double>(start.m_dGain, start.m_dGain + 9));
  }

  // Across 0: the centre 350 with ends 60 degrees each way moves to 5.
  RANGESEPARATION wrap;
  wrap.m_nHueCenter = 350;
  wrap.m_nHueLow = -70;
  wrap.m_nHueHigh = 50;
  ASSERT_TRUE(CHslRangeEditor::TypeValue(1, 5, wrap));
  EXPECT_EQ(wrap.m_nHueCenter, 5);
  EXPECT_EQ(wrap.m_nHueLow, -70);
}

TEST(HslRangeEditorTest, EveryTwentyFirstTickRefreshes)
{
  CHslRangeEditor e;
  std::vector<int> refreshes;
  for (int t = 1; t <= 42; ++t)
    if (e.Tick())
      refreshes.push_back(t);
  EXPECT_EQ(refreshes, (std::vector<int>{21, 42}));
}

} // namespace
