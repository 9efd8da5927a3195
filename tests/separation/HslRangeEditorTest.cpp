#include "separation/HslRangeEditor.h"

#include <gtest/gtest.h>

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
  e.Drag({e.m_areas[kHslSat].high.x, centre.y}, TRUE, r);
  EXPECT_EQ(r.m_nSatCenter, r.m_nSatHigh);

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
