// The unit rule of the shape and measuring tools' status texts: each text in
// each unit, the unit taken from the application's flag word and the layer.
#include "tools/shapes/StatusText.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct TextCase
{
  // 1 is mm, 2 cm and 3 inch; the cases expect pixels for 0 and -1.
  int unit;
  double dpi;
  std::string text;
};

TEST(StatusTextTest, BlockInEachUnit)
{
  // A 30 x 30 block whose bottom-right corner is at (300, 300).
  const TextCase rect[] = {
      {1, 300, "TL(22.9,22.9), M(24.1,24.1), BR(25.4,25.4), w=2.5,h=2.5 "},
      {2, 300, "TL(2.29,2.29), M(2.41,2.41), BR(2.54,2.54), w=0.25,h=0.25 "},
      {3, 300, "TL(0.900,0.900), M(0.950,0.950), BR(1.000,1.000), w=0.100,h=0.100 "},
      {0, 300, "TL(270,270), M(285,285), BR(300,300), w=30,h=30 pixels "},
      {-1, 300, "TL(270,270), M(285,285), BR(300,300), w=30,h=30 pixels "},
      {1, 0, "TL(270,270), M(285,285), BR(300,300), w=30,h=30 pixels "}, // no resolution: pixels
  };
  // At 300 dpi the corner at 300 is one inch, 25.4 mm. The left edge is 300 - 30 = 270, or 22.86
  // mm, shown as 22.9.
  for (const TextCase& c : rect)
    EXPECT_EQ(BlockStatusText({c.unit, c.dpi}, {300, 300}, 30, 30, false), c.text) << c.unit << " " << c.dpi;
  // The radius is half the side: 15 pixels at 300 dpi are 1.27 mm, shown as 1.3.
  const TextCase circle[] = {
      {1, 300, " , r=1.3"}, {2, 300, " , r=0.13"}, {3, 300, " , r=0.050"}, {0, 300, " , r=15.0"}};
  for (const TextCase& c : circle)
  {
    // The coordinate lists have no space before their commas, so the first " , " starts the radius
    // part. If it were missing, substr would throw on npos.
    const std::string text = BlockStatusText({c.unit, c.dpi}, {300, 300}, 30, 30, true);
    EXPECT_EQ(text.substr(text.find(" , ")), c.text) << c.unit;
  }
  // Unequal sides give both semi-axes; the middle is an integer half, also
  // left of the origin.
  EXPECT_EQ(BlockStatusText({0, 300}, {3, 10}, 8, 4, true), "TL(-5,6), M(-1,8), BR(3,10), w=8,h=4 pixels , a=4.0, b=2.0");
  // 254 dpi makes 10 pixels one millimetre, so the semi-axes of 10 and 5 pixels read 1.0 and 0.5.
  EXPECT_EQ(BlockStatusText({1, 254}, {100, 100}, 20, 10, true),
            "TL(8.0,9.0), M(9.0,9.5), BR(10.0,10.0), w=2.0,h=1.0 , a=1.0, b=0.5");
}

TEST(StatusTextTest, RulerLineAndEllipseInEachUnit)
{
  // A 30-40-50 triangle: the points print as whole pixels, the lengths with one decimal.
  EXPECT_EQ(RulerStatusText({0, 300}, {10, 10}, {40, 50}),
            "Start(10,10), End(40,50), dX=30.0, dY=40.0, dL=50.0 pixels");
  EXPECT_EQ(RulerStatusText({1, 254}, {0, 5}, {254, 5}),
            "Start(0.0, 0.5), End(25.4, 0.5), dX=25.4, dY=0.0, dL=25.4 mm");
  EXPECT_EQ(RulerStatusText({2, 254}, {0, 0}, {254, 0}),
            "Start(0.00, 0.00), End(2.54, 0.00), dX=2.54, dY=0.00, dL=2.54 cm");
  EXPECT_EQ(RulerStatusText({3, 100}, {0, 0}, {30, 40}),
            "Start(0.000, 0.000), End(0.300, 0.400), dX=0.300, dY=0.400, dL=0.500 inch");

  // The line text names no unit and keeps two decimals in each unit tested here, padded to six
  // characters so the fields keep their width.
  EXPECT_EQ(LineStatusText({0, 300}, 30, -40), "dx =  30.00, dy = -40.00, Len =  50.00");
  EXPECT_EQ(LineStatusText({1, 254}, 254, 0), "dx =  25.40, dy =   0.00, Len =  25.40");
  EXPECT_EQ(LineStatusText({3, 100}, 30, 40), "dx =   0.30, dy =   0.40, Len =   0.50");

  // atan(1) is a quarter of pi: the angle goes in as radians and is printed in degrees, padded to
  // five characters.
  const double quarter = std::atan(1.0);
  EXPECT_EQ(EllipseStatusText({0, 300}, quarter, 100, 40), "Angle=45.00, Width=100, Height=40 pixels");
  EXPECT_EQ(EllipseStatusText({1, 254}, 0, 100, 40), "Angle= 0.00, Width=10.0, Height=4.0 mm");
  EXPECT_EQ(EllipseStatusText({2, 254}, 0, 100, 40), "Angle= 0.00, Width=1.00, Height=0.40 cm");
  EXPECT_EQ(EllipseStatusText({3, 100}, 0, 100, 40), "Angle= 0.00, Width=1.000, Height=0.400 inch");
}

TEST(StatusTextTest, UnitComesFromTheLowFourBitsAndTheLayerResolution)
{
  CAppState& app = AppState();
  // The flag word belongs to the shared application state, so it is put back at the end. The
  // checks are EXPECT, not ASSERT, so a failed one still reaches that line.
  const int saved = app.m_nUnits;
  CTiledImage layer;
  layer.m_nDpi = 254;
  app.m_nUnits = 0x31; // other flags above the unit bits
  EXPECT_EQ(StatusUnitOf(&layer).nUnit, 1);
  EXPECT_DOUBLE_EQ(StatusUnitOf(&layer).dDpi, 254);
  app.m_nUnits = 0x1F; // -1 as a signed 4-bit number: pixels
  EXPECT_EQ(StatusUnitOf(&layer).nUnit, -1);
  EXPECT_DOUBLE_EQ(StatusLength(StatusUnitOf(&layer), 254), 254);
  app.m_nUnits = 0x12;
  // 0x12 has 2 in its low four bits: 254 pixels at 254 dpi are one inch, 2.54 cm.
  EXPECT_DOUBLE_EQ(StatusLength(StatusUnitOf(&layer), 254), 2.54);
  // Without a layer there is no resolution, so the length stays in pixels although the flags still
  // ask for centimetres.
  EXPECT_DOUBLE_EQ(StatusLength(StatusUnitOf(nullptr), 254), 254);
  app.m_nUnits = saved;
}
} // namespace
