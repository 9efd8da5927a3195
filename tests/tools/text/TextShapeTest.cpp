// Text shapes: the warp of each shape, the turn, the defaults, the handle's
// place and its drags.
#include "tools/text/TextShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kWt = 4000.0, kHt = 2048.0; // a text in design units

CTextShape Shape(int shape, double p1, double p2)
{
  CTextShape s;
  s.m_nShape = shape;
  s.m_dP1 = p1;
  s.m_dP2 = p2;
  return s;
}

} // namespace

TEST(TextShapeTest, RotatePointTurnsAboutTheCentre)
{
  const DPOINT p = RotatePoint(M_PI / 2, 10.0, 20.0, 15.0, 20.0);
  EXPECT_NEAR(p.x, 10.0, 1e-12);
  EXPECT_NEAR(p.y, 25.0, 1e-12);
}

TEST(TextShapeTest, WarpsMovePointsAsEachShapeSays)
{
  const double hW = kWt / 2;
  const double theta34 = std::atan2(kHt, hW); // shapes 3 and 4 at p2 = 1
  struct CASE
  {
    int shape;
    double p1, p2;
    DPOINT in, out;
  } cases[] = {
    // Shape 1 at p1 = 0 and shape 0 leave the text straight; so does a
    // shape number outside 1..13.
    {1, 0.0, 0.0, {123.0, 456.0}, {123.0, 456.0}},
    {1, 0.0, 0.0, {3900.0, 2048.0}, {3900.0, 2048.0}},
    {0, 0.4, 0.4, {10.0, 20.0}, {10.0, 20.0}},
    {14, 0.4, 0.4, {10.0, 20.0}, {10.0, 20.0}},
    // Shape 1: the top moves in, the baseline stays; the middle stays.
    {1, 0.25, 0.0, {0.0, 0.0}, {0.0, 0.0}},
    {1, 0.25, 0.0, {0.0, kHt}, {std::atan2(1000.0, kHt) * kHt, kHt}},
    {1, 0.25, 0.0, {hW, kHt}, {hW, kHt}},
    // Shape 2: the other way up.
    {2, 0.25, 0.0, {0.0, 0.0}, {std::atan2(1000.0, kHt) * kHt, 0.0}},
    {2, 0.25, 0.0, {kWt, kHt}, {kWt, kHt}},
    // Shapes 3 and 4 at p2 = 1: no height at both ends; 4 keeps its top
    // and its end rises by theta hW.
    {3, 0.0, 1.0, {0.0, kHt}, {0.0, 0.0}},
    {3, 0.0, 1.0, {kWt, kHt}, {kWt, 0.0}},
    {3, 0.0, 1.0, {hW, kHt}, {hW, kHt}},
    {4, 0.0, 1.0, {0.0, 0.0}, {0.0, kHt}},
    {4, 0.0, 1.0, {0.0, kHt}, {0.0, kHt}},
    {4, 0.0, 1.0, {kWt, 0.0}, {kWt, theta34 * hW}},
    {4, 0.0, 1.0, {kWt, kHt}, {kWt, theta34 * hW}},
    // Shape 6 climbs by A, shape 7 falls by A.
    {6, 0.0, 0.25, {kWt, 0.0}, {kWt, 512.0}},
    {6, 0.0, 0.25, {0.0, kHt}, {0.0, kHt - 512.0}},
    {7, 0.0, 0.25, {0.0, 0.0}, {0.0, 512.0}},
    {7, 0.0, 0.25, {kWt, kHt}, {kWt, kHt - 512.0}},
    // Shapes 10 and 11: one end squeezed to the middle height by A.
    {10, 0.0, 0.25, {0.0, 0.0}, {0.0, 512.0}},
    {10, 0.0, 0.25, {0.0, kHt}, {0.0, kHt - 512.0}},
    {11, 0.0, 0.25, {0.0, kHt}, {0.0, kHt}},
    // Shapes 12 and 13 at p2 = 1: every height goes, the text is a line.
    {12, 0.0, 1.0, {0.0, 0.0}, {0.0, 0.0}},
    {12, 0.0, 1.0, {0.0, kHt}, {0.0, 0.0}},
    {12, 0.0, 1.0, {hW, 0.0}, {hW, kHt}},
    {12, 0.0, 1.0, {hW, kHt}, {hW, kHt}},
    {13, 0.0, 1.0, {0.0, 0.0}, {0.0, kHt}},
    {13, 0.0, 1.0, {hW, kHt}, {hW, 0.0}},
    // Shape 5: the bands at both ends squeeze to the middle height.
    {5, 0.25, 0.25, {0.0, 0.0}, {0.0, 512.0}},
    {5, 0.25, 0.25, {hW, kHt}, {hW, kHt}},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE("shape " + std::to_string(c.shape) + " at (" + std::to_string(c.in.x) + ", " +
                 std::to_string(c.in.y) + ")");
    const DPOINT out = Shape(c.shape, c.p1, c.p2).WarpPoint(c.in.x, c.in.y, kWt, kHt);
    EXPECT_NEAR(out.x, c.out.x, 1e-9);
    EXPECT_NEAR(out.y, c.out.y, 1e-9);
  }
}

TEST(TextShapeTest, ArchPutsTheBaselineOnItsCircleAndVerticalsOnItsRadii)
{
  for (double p2 : {0.1, 0.5, 2.0, TEXT_SHAPE_MAX_ARC})
  {
    const double phi = p2 / 2, hW = kWt / 2;
    const double R = hW / std::sin(phi), cx = hW, cy = -hW / std::tan(phi);
    const CTextShape arch = Shape(8, 0.0, p2);
    for (double x : {0.0, 500.0, hW, 3100.0, kWt})
      for (double y : {0.0, 700.0, kHt})
      {
        const DPOINT p = arch.WarpPoint(x, y, kWt, kHt);
        EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), R + y, 1e-6) << p2 << " " << x << " " << y;
      }
    const DPOINT start = arch.WarpPoint(0.0, 0.0, kWt, kHt), end = arch.WarpPoint(kWt, 0.0, kWt, kHt);
    EXPECT_NEAR(start.x, 0.0, 1e-9);
    EXPECT_NEAR(start.y, 0.0, 1e-9);
    EXPECT_NEAR(end.x, kWt, 1e-6);
    EXPECT_NEAR(end.y, 0.0, 1e-6);
  }
}

TEST(TextShapeTest, ShapeChangesStartFromDefinedDefaults)
{
  const CTextShape fresh;
  EXPECT_EQ(fresh.m_dP1, 0.0);
  EXPECT_EQ(fresh.m_dP2, 0.0);
  struct CASE
  {
    int shape;
    double p1, p2;
  } cases[] = {{1, 0.25, 0.0}, {2, 0.25, 0.0},  {3, 0.0, 0.5},   {4, 0.0, 0.5},   {5, 0.25, 0.25},
               {6, 0.0, 0.25}, {7, 0.0, 0.25},  {8, 0.0, 0.5},   {9, 0.0, 0.5},   {10, 0.0, 0.25},
               {11, 0.0, 0.25}, {12, 0.0, 0.5}, {13, 0.0, 0.5}};
  for (const CASE& c : cases)
  {
    CTextShape s = Shape(3, 0.4, 0.9);
    s.ChangeShape(c.shape);
    EXPECT_EQ(s.m_dP1, c.p1) << c.shape;
    EXPECT_EQ(s.m_dP2, c.p2) << c.shape;
  }
  // Shape 0 keeps the parameters it had.
  CTextShape s = Shape(3, 0.4, 0.9);
  s.ChangeShape(0);
  EXPECT_EQ(s.m_dP1, 0.4);
  EXPECT_EQ(s.m_dP2, 0.9);
}

TEST(TextShapeTest, BevelledShapeHasBandsFromItsFirstDraw)
{
  // Shape 5 reads p1 as its band width: after a change and on Draw the
  // ends are bevelled, not straight.
  CTextShape s;
  s.ChangeShape(5);
  EXPECT_NEAR(s.WarpPoint(0.0, 0.0, kWt, kHt).y, 512.0, 1e-9);
  // The far end: the band's slope theta times its width, as with shape 4.
  EXPECT_NEAR(s.WarpPoint(kWt, kHt, kWt, kHt).y, 1024.0 + std::atan2(512.0, 1000.0) * 1000.0, 1e-9);
  CTextShape drawn;
  drawn.m_nShape = 5;
  drawn.SetShapeDefaults();
  EXPECT_EQ(drawn.m_dP1, 0.25);
  EXPECT_NEAR(drawn.WarpPoint(0.0, kHt, kWt, kHt).y, kHt - 512.0, 1e-9);
}

TEST(TextShapeTest, HandleSitsOutsideTheBoxWhereTheParameterSays)
{
  // A box 200 x 50 about (100, 100).
  TEXTBOX box{{100.0, 100.0}, 0.0, 200.0, 50.0};
  const double r = 100.0 / std::sin(0.25) * (1.0 - std::cos(0.25)); // rise of the arch at p2 = 0.5
  struct CASE
  {
    int shape;
    double p1, p2;
    POINT at;
  } cases[] = {
    {1, 0.25, 0.0, {50, 65}},  {2, 0.25, 0.0, {50, 135}},  {3, 0.0, 0.5, {-10, 100}}, {3, 0.0, 1.0, {-10, 125}},
    {5, 0.25, 0.25, {-10, 88}}, {12, 0.0, 0.2, {-10, 85}}, {4, 0.0, 0.2, {-10, 115}}, {13, 0.0, 1.0, {-10, 75}},
    {6, 0.0, 0.25, {-10, 88}}, {10, 0.0, 0.1, {-10, 80}},  {7, 0.0, 0.25, {-10, 113}}, {11, 0.0, 0.25, {210, 113}},
    {8, 0.0, 0.5, {100, static_cast<int>(std::floor(100 - 25 - r + 0.5))}},
    {9, 0.0, 0.5, {100, static_cast<int>(std::floor(100 + 25 + r + 0.5))}},
  };
  for (const CASE& c : cases)
  {
    CTextShape s = Shape(c.shape, c.p1, c.p2);
    s.SetShapeHandle(box);
    EXPECT_EQ(s.m_ptHandle.x, c.at.x) << c.shape;
    EXPECT_EQ(s.m_ptHandle.y, c.at.y) << c.shape;
  }
  // The offset turns with the box.
  box.A = M_PI / 2;
  CTextShape s = Shape(1, 0.25, 0.0);
  s.SetShapeHandle(box);
  EXPECT_EQ(s.m_ptHandle.x, 135);
  EXPECT_EQ(s.m_ptHandle.y, 50);
  // Shape 0 leaves the handle where it was.
  s.m_nShape = 0;
  s.m_ptHandle = {7, 8};
  s.SetShapeHandle(box);
  EXPECT_EQ(s.m_ptHandle.x, 7);
  EXPECT_EQ(s.m_ptHandle.y, 8);
}

TEST(TextShapeTest, ArchDragsMapTheDistanceToTheArc)
{
  const TEXTBOX box{{100.0, 100.0}, 0.0, 200.0, 50.0}; // hw 100, hh 25
  struct CASE
  {
    int shape;
    DPOINT q;
    double p2;
  } cases[] = {
    {8, {100.0, 80.0}, 0.1},                            // d <= hh
    {8, {100.0, 75.0}, 0.1},                            // d == hh
    {8, {160.0, 50.0}, 4.0 * std::atan(25.0 / 100.0)},  // only the axis' part counts
    {8, {100.0, 125.5 - 100.5}, 4.0 * std::atan(50.0 / 100.0)},
    {9, {100.0, 174.0}, 4.0 * std::atan(49.0 / 100.0)}, // the bowl's axis points down
    {8, {100.0, -24.9}, 4.0 * std::atan(99.9 / 100.0)}, // just inside: near 180 degrees
    {8, {100.0, -25.0}, TEXT_SHAPE_MAX_ARC},             // d >= hh + hw: 165 degrees
    {8, {100.0, 300.0}, TEXT_SHAPE_MAX_ARC},             // taken without sign
  };
  for (const CASE& c : cases)
  {
    CTextShape s = Shape(c.shape, 0.0, 0.5);
    s.DragShapeHandle(box, c.q);
    EXPECT_NEAR(s.m_dP2, c.p2, 1e-12) << c.q.x << "," << c.q.y;
    CTextShape placed = s;
    placed.SetShapeHandle(box);
    EXPECT_EQ(s.m_ptHandle.x, placed.m_ptHandle.x); // placed again from the new arc
    EXPECT_EQ(s.m_ptHandle.y, placed.m_ptHandle.y);
  }
}

TEST(TextShapeTest, LineDragsFollowTheRayAndClampByDirection)
{
  // Box-frame points of q for a box about (100, 100), 200 x 50 (hw 100,
  // hh 25); each case is tried at several turns of the box, among them a
  // half turn whose end directions lie on both sides of direction 0.
  struct CASE
  {
    int shape;
    DPOINT local;
    double param;
  } cases[] = {
    {1, {-50.0, -35.0}, 0.25},  // on the line
    {1, {-25.0, -17.5}, 0.25},  // on the ray, nearer C
    {1, {0.0, -80.0}, 0.5},     // straight above C: the narrow end
    {1, {30.0, -80.0}, 0.5},    // beyond it
    {1, {-400.0, -35.0}, 0.0},  // beyond the box corner
    {1, {-400.0, 10.0}, 0.0},   // below C, nearer the corner's direction
    {1, {60.0, 20.0}, 0.5},     // right of C and below: nearer straight up than the corner
    {2, {-50.0, 35.0}, 0.25},
    {3, {-110.0, 0.0}, 0.5},
    {3, {-55.0, 12.5 / 2.0}, 0.75},
    {3, {-110.0, 200.0}, 1.0},  // past the lower corner
    {3, {-110.0, -200.0}, 0.0}, // past the upper corner
    {4, {-110.0, 0.0}, 0.5},
    {4, {-110.0, 200.0}, 0.0},
    {6, {-110.0, 10.0}, 0.5},   // below C's level: the range ends at the point level with C
    {6, {-110.0, -15.0}, 0.2},
    {7, {-110.0, -10.0}, 0.5},
    {11, {110.0, 5.0}, 0.4},
    {11, {110.0, -5.0}, 0.5},
  };
  for (double turn : {0.0, 0.7, M_PI, -2.0})
    for (const CASE& c : cases)
    {
      const TEXTBOX box{{100.0, 100.0}, turn, 200.0, 50.0};
      const DPOINT q = RotatePoint(turn, 100.0, 100.0, 100.0 + c.local.x, 100.0 + c.local.y);
      CTextShape s = Shape(c.shape, 0.1, 0.1);
      s.DragShapeHandle(box, q);
      const double got = c.shape <= 2 ? s.m_dP1 : s.m_dP2;
      EXPECT_NEAR(got, c.param, 1e-9) << "shape " << c.shape << " turn " << turn << " at " << c.local.x << ","
                                      << c.local.y;
    }
}
