// The status-bar readout of the design view.
#include "design/ViewReadout.h"

#include <gtest/gtest.h>

TEST(ViewReadoutTest, PositionInEachUnit)
{
  struct Case
  {
    int units;
    POINT q;
    int dpi;
    const char* text;
  } cases[] = {
    {0x10, {12, 345}, 300, "    12,   345 Pixel"},
    {0x11, {300, 600}, 300, " 25.40 x  50.80 mm"},
    {0x12, {300, 600}, 300, " 2.540 x  5.080 Cm"},
    {0x13, {300, 600}, 300, " 1.000 x  2.000 Inch"},
    // A layer without resolution reads as 300 dpi rather than dividing by 0.
    {0x13, {300, 600}, 0, " 1.000 x  2.000 Inch"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatPointerPosition(c.units, c.q, c.dpi), c.text) << c.units;
}

TEST(ViewReadoutTest, ColourPartsReadTheStoredColourInItsByteOrder)
{
  // Stored colours hold red in the third byte: 0x00FF0000 is pure red.
  EXPECT_EQ(FormatColorReadout(0x70, 0x00FF0000),
            "RGB(  255,    0,    0), HLS(    0,  127,  255), HSB(    0,  255,  255), ");
  EXPECT_EQ(FormatColorReadout(0x10, 0x000000FF), "RGB(    0,    0,  255), ");
  EXPECT_EQ(FormatColorReadout(0x00, 0x00FF0000), "");
  const std::string cmyk = FormatColorReadout(0x80, 0x00FFFFFF);
  EXPECT_EQ(cmyk.rfind("CYMK(", 0), 0u);
}

TEST(ViewReadoutTest, TheRubberLineColourCyclesThroughEight)
{
  int v = 5;
  for (int i = 0; i < 8; ++i)
    v = NextRubberLine(v);
  EXPECT_EQ(v, 5);
  EXPECT_EQ(NextRubberLine(7), 0);
}
