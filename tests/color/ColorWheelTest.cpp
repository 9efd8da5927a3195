// The colour wheel's model: hues, the gamut boundary against a brute-force
// search, the scaled disc and picking.
#include "color/ColorWheel.h"
#include "imaging/ColorModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

bool InGamut(double L, double a, double b)
{
  BYTE out[3];
  int inGamut = 0;
  LabToBgrChecked(L, a, b, out, &inGamut);
  return inGamut != 0;
}

COLORREF ColourOf(double L, double a, double b)
{
  BYTE out[3];
  int inGamut = 0;
  LabToBgrChecked(L, a, b, out, &inGamut);
  return RGB(out[2], out[1], out[0]);
}

} // namespace

TEST(ColorWheelTest, HuesOfOffsetsAndOfAb)
{
  const int offsets[][3] = {{0, 0, 0},     {5, 0, 0},    {-5, 0, 180},  {0, 5, 90},   {0, -5, 270},
                            {10, 10, 45},  {-10, 10, 135}, {-10, -10, 225}, {10, -10, 315}, {100, -1, 359},
                            {1000, -1, 0}, {10, 1, 6}};
  for (const auto& o : offsets)
    EXPECT_EQ(CColorWheel::HueOfOffset(o[0], o[1]), o[2]) << o[0] << "," << o[1];

  const double ab[][3] = {{0, 0, 0},     {3, 0, 0},      {0, 3, 90},    {-3, 0, 180},  {0, -3, 270},
                          {10, 10, 45},  {-10, 10, 135}, {-10, -10, 225}, {10, -10, 315}, {100, -0.1, 0},
                          {100, 0.1, 0}, {-100, 0.9, 179}};
  for (const auto& c : ab)
    EXPECT_EQ(CColorWheel::HueOfAb(c[0], c[1]), c[2]) << c[0] << "," << c[1];
}

TEST(ColorWheelTest, BoundaryEqualsABruteForceSearch)
{
  // 1 and 97 have hues whose displayable chromas have gaps.
  for (int L : {1, 30, 65, 90, 97})
  {
    SCOPED_TRACE(L);
    CColorWheel wheel;
    wheel.m_nLightness = L;
    wheel.Paint();
    const int R = wheel.m_radius;
    int entry = 0, widest = 0;
    std::vector<int> radii;
    for (int h = 0; h < 360; ++h)
    {
      const double t = h * CColorWheel::kRadians;
      if (InGamut(L, 128 * std::cos(t), 128 * std::sin(t)))
        continue;
      // The largest radius below R that is displayable, scanning all of them.
      int r = 0;
      for (int k = 1; k < R; ++k)
        if (InGamut(L, 128.0 * k * std::cos(t) / R, 128.0 * k * std::sin(t) / R))
          r = k;
      ASSERT_LT(entry, wheel.m_nBoundary);
      EXPECT_EQ(wheel.m_anBoundaryHue[entry], h);
      EXPECT_EQ(wheel.m_aBoundaryColor[entry], ColourOf(L, 128.0 * r * std::cos(t) / R, 128.0 * r * std::sin(t) / R));
      radii.push_back(r);
      widest = std::max(widest, r * 128 / R);
      ++entry;
    }
    EXPECT_EQ(wheel.m_nBoundary, entry);
    EXPECT_EQ(wheel.m_nScale, widest);
    // The widest hue touches the rim.
    int farthest = 0;
    for (int i = 0; i < wheel.m_nBoundary; ++i)
    {
      const double dx = wheel.m_aBoundary[i].x - wheel.m_cx, dy = wheel.m_aBoundary[i].y - wheel.m_cy;
      farthest = std::max(farthest, CColorWheel::Round(std::sqrt(dx * dx + dy * dy)));
    }
    EXPECT_NEAR(farthest, R, 2);
    EXPECT_EQ(wheel.OutlineBlack(), L > 70);
  }
}

TEST(ColorWheelTest, DiscShowsDisplayableColoursAndSilverOutside)
{
  CColorWheel wheel;
  wheel.m_nLightness = 65;
  wheel.Paint();
  ASSERT_EQ(wheel.m_image.size(), 352u * 352 * 3);
  auto pixel = [&](int x, int y) {
    const BYTE* p = &wheel.m_image[(static_cast<std::size_t>(y) * 352 + x) * 3];
    return RGB(p[2], p[1], p[0]);
  };
  EXPECT_EQ(pixel(0, 0), RGB(192, 192, 192));
  const int cx = wheel.m_cx - wheel.m_left, cy = wheel.m_cy - wheel.m_top;
  EXPECT_EQ(pixel(cx, cy), ColourOf(65, 0, 0));
  // Every pixel just inside the rim has the colour of its place or of its
  // hue's boundary: never black at this lightness.
  for (int h = 0; h < 360; h += 15)
  {
    const double t = h * CColorWheel::kRadians;
    const int x = cx + CColorWheel::Round(170 * std::cos(t)), y = cy - CColorWheel::Round(170 * std::sin(t));
    EXPECT_NE(pixel(x, y), RGB(0, 0, 0)) << h;
  }
}

// Every pixel of the disc against the plain rule: the colour of its place
// when displayable, else its hue's boundary colour (black for a hue without
// one); silver outside. Lightnesses near black and white take the wheel's
// slower judgement of channels at the edge of the display's range.
TEST(ColorWheelTest, DiscEqualsAPlainConversionOfEveryPixel)
{
  for (int L : {0, 1, 30, 65, 90, 97, 100})
  {
    SCOPED_TRACE(L);
    CColorWheel wheel;
    wheel.m_nLightness = L;
    wheel.Paint();
    COLORREF hueColour[360];
    std::fill(std::begin(hueColour), std::end(hueColour), RGB(0, 0, 0));
    for (int i = wheel.m_nBoundary - 1; i >= 0; --i)
      hueColour[wheel.m_anBoundaryHue[i]] = wheel.m_aBoundaryColor[i];
    const double perPixel = static_cast<double>(wheel.m_nScale) / wheel.m_radius;
    int wrong = 0;
    for (int y = 0; y < CColorWheel::SIZE; ++y)
      for (int x = 0; x < CColorWheel::SIZE; ++x)
      {
        const int dx = wheel.m_left + x - wheel.m_cx, dy = wheel.m_cy - (wheel.m_top + y);
        COLORREF want = RGB(192, 192, 192);
        if (wheel.InsideDisc(wheel.m_left + x, wheel.m_top + y))
          want = InGamut(L, perPixel * dx, perPixel * dy) ? ColourOf(L, perPixel * dx, perPixel * dy)
                                                          : hueColour[CColorWheel::HueOfOffset(dx, dy)];
        const BYTE* p = &wheel.m_image[(static_cast<std::size_t>(y) * CColorWheel::SIZE + x) * 3];
        wrong += RGB(p[2], p[1], p[0]) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ColorWheelTest, PickOnTheRimAndOutOfGamut)
{
  CColorWheel wheel;
  wheel.m_nLightness = 65;
  wheel.Paint();
  const int R = wheel.m_radius, cx = wheel.m_cx, cy = wheel.m_cy;
  EXPECT_FALSE(wheel.PickColor(cx, cy - R - 1));
  EXPECT_FALSE(wheel.PickColor(cx + R + 1, cy));
  ASSERT_TRUE(wheel.PickColor(cx, cy - R));

  // A click at the rim of hue 0 lies outside the gamut when the widest hue
  // is another: the colour comes from nearer the centre, a and b from the click.
  int hue0 = -1;
  for (int i = 0; i < wheel.m_nBoundary; ++i)
    if (wheel.m_anBoundaryHue[i] == 0)
      hue0 = i;
  ASSERT_GE(hue0, 0);
  ASSERT_TRUE(wheel.PickColor(cx + R, cy));
  const double a = wheel.m_nScale;
  EXPECT_DOUBLE_EQ(wheel.m_dPickedA, a);
  EXPECT_DOUBLE_EQ(wheel.m_dPickedB, 0);
  EXPECT_EQ(wheel.m_nPickedChroma, wheel.m_nScale);
  EXPECT_EQ(wheel.m_nPickedHue, 0);
  ASSERT_FALSE(InGamut(65, a, 0));
  int r = R - 1;
  while (r > 0 && !InGamut(65, a * r / R, 0))
    --r;
  EXPECT_EQ(wheel.m_pickedColor, ColourOf(65, a * r / R, 0));

  // In the gamut: the colour of the place.
  ASSERT_TRUE(wheel.PickColor(cx - 10, cy + 20));
  EXPECT_EQ(wheel.m_pickedColor, ColourOf(65, -10.0 * a / R, -20.0 * a / R));
  EXPECT_EQ(wheel.m_nPickedHue, CColorWheel::HueOfOffset(-10, -20));
}
