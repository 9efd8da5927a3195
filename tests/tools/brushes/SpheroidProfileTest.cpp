// The box tools' soft falloff: the table from the curve, the elliptic mask,
// the stored curve and the profiles that cannot be built as asked.
#include "tools/brushes/SpheroidProfile.h"

#include "platform/core/Profile.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class SpheroidProfileTest : public ::testing::Test
{
protected:
  // The curve is traced in the screen buffer, so it has to exist before a test builds its first
  // profile.
  SpheroidProfileTest() { m_bench.App().AllocateScreenBuffer(1 << 20); }
  // The shape editor is a static hook that outlives the profile, so a lambda set by one test would
  // still be called in the next.
  ~SpheroidProfileTest() override { CSpheroidProfile::ShapeEditor() = nullptr; }
  CToolBench m_bench;
};

std::vector<BYTE> Table(const char* ctrl)
{
  // The constructor reads the setting, so it is written first. The table belongs to the local
  // profile and is copied out before that goes.
  WriteProfileString("Spheroid", "Ctrl", ctrl);
  CSpheroidProfile p(40, 40);
  return {p.Table(), p.Table() + 256};
}

TEST_F(SpheroidProfileTest, DefaultCurveRisesFromTheCentreToTheInscribedEllipse)
{
  CSpheroidProfile p(40, 40);
  const BYTE* t = p.Table();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[255], 255);
  for (int i = 1; i < 256; ++i)
    EXPECT_LE(t[i - 1], t[i]) << i;
  // Weights run backwards: 0 is full paint and 255 is none. Pixel (20, 19) is at distance 1 from
  // the centre with radius 20, so it takes entry 1 * 255 / 20 = 12.
  EXPECT_EQ(p.GetWeight(20, 19), t[1 * 255 / 20]);
  EXPECT_EQ(p.GetWeight(0, 0), 255);
  EXPECT_EQ(p.GetWeight(0, 20), 255);
  EXPECT_EQ(p.GetWeight(39, 39), 255);
}

TEST_F(SpheroidProfileTest, HardnessGivesLeadingEntriesOfFullStrength)
{
  // The first point's x of 127 is the hardness: the 127 entries before it stay at 0, full
  // strength.
  const std::vector<BYTE> t = Table("127,255,160,194,200,64,255,0");
  for (int i = 0; i < 127; ++i)
    ASSERT_EQ(t[i], 0) << i;
  EXPECT_GT(t[220], 0);
}

TEST_F(SpheroidProfileTest, LowerHalfMirrorsTheUpperAndAnOddLastRowIsEmpty)
{
  // Both halves have 20 rows; row 20 + k copies row 19 - k, and row 40 has no partner.
  CSpheroidProfile p(40, 41);
  for (int k = 0; k < 20; ++k)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(p.GetWeight(x, 20 + k), p.GetWeight(x, 19 - k)) << x << "," << k;
  for (int x = 0; x < 40; ++x)
    EXPECT_EQ(p.GetWeight(x, 40), 255);
  // This rules out a mask that is 255 throughout, which would pass the mirror check too.
  EXPECT_LT(p.GetWeight(20, 19), 255);
}

TEST_F(SpheroidProfileTest, WideBoxScalesHorizontalDistances)
{
  CSpheroidProfile p(80, 40);
  const BYTE* t = p.Table();
  // Column 10: dx = trunc(-30 * 20 / 40) = -15, dy = -1, d = 15.
  EXPECT_EQ(p.GetWeight(10, 19), t[15 * 255 / 20]);
  EXPECT_EQ(p.GetWeight(0, 19), 255);
  EXPECT_EQ(p.GetWeight(40, 0), 255);
  EXPECT_EQ(p.GetWeight(40, 19), t[1 * 255 / 20]);
}

TEST_F(SpheroidProfileTest, SetSizeToTheCurrentSizeKeepsTheMask)
{
  CSpheroidProfile p(40, 40);
  const BYTE before = p.GetWeight(10, 19);
  // Pixel (10, 19) uses entry 10 * 255 / 20 = 127, which this curve, hard up to 200, sets to 0.
  // The old weight survives BuildCurve and a SetSize to the same size; the new height makes the
  // mask follow the new table, at entry 121.
  const POINT hard[4] = {{200, 255}, {220, 194}, {240, 64}, {255, 0}};
  p.SetPoints(hard);
  p.BuildCurve();
  p.SetSize(40, 40);
  EXPECT_EQ(p.GetWeight(10, 19), before);
  p.SetSize(40, 42);
  EXPECT_EQ(p.GetWeight(10, 19), 0);
}

TEST_F(SpheroidProfileTest, ShapeDialogOkIsStoredAtDestructionAndCancelChangesNothing)
{
  {
    CSpheroidProfile p(40, 40);
    // False from the editor means Cancel, so point 1 keeps the default x of 112.
    CSpheroidProfile::ShapeEditor() = [](POINT*) { return false; };
    p.EditShape();
    EXPECT_EQ(p.Points()[1].x, 112);
    CSpheroidProfile::ShapeEditor() = [](POINT* pts) {
      const POINT restored[4] = {{0, 255}, {70, 194}, {130, 70}, {255, 0}};
      std::copy(restored, restored + 4, pts);
      return true;
    };
    p.EditShape();
    // An accepted shape changes only the profile object at first; the setting is written when the
    // object is destroyed at the end of this block.
    EXPECT_EQ(GetProfileString("Spheroid", "Ctrl", ""), "");
  }
  EXPECT_EQ(GetProfileString("Spheroid", "Ctrl", ""), "0,255,70,194,130,70,255,0");
}

TEST_F(SpheroidProfileTest, ProfilesThatCannotBeBuiltAsAskedStayDefined)
{
  // Boxes too small for an ellipse paint at full strength.
  for (SIZE s : {SIZE{1, 1}, SIZE{1, 9}, SIZE{9, 1}})
  {
    CSpheroidProfile p(s.cx, s.cy);
    for (int y = 0; y < s.cy; ++y)
      for (int x = 0; x < s.cx; ++x)
        EXPECT_EQ(p.GetWeight(x, y), 0) << s.cx << "x" << s.cy;
  }
  // A short setting takes the default's values for the rest.
  WriteProfileString("Spheroid", "Ctrl", "10,0,100");
  {
    CSpheroidProfile p(40, 40);
    const POINT want[4] = {{10, 255}, {100, 194}, {173, 64}, {255, 0}};
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(p.Points()[k].x == want[k].x && p.Points()[k].y == want[k].y) << k;
  }
  // A curve that cannot be traced leaves the default curve's table.
  EXPECT_EQ(Table("5,255,5,255,5,255,5,255"), Table(CSpheroidProfile::kDefault));
  // A box that cannot be made leaves an empty profile.
  CSpheroidProfile p(40, 40);
  // The negative width replaces a valid 40 x 40 box, so the zero sizes show that nothing of the
  // old profile is kept.
  p.SetSize(-3, 40);
  EXPECT_EQ(p.Width(), 0);
  EXPECT_EQ(p.Height(), 0);
}
} // namespace
