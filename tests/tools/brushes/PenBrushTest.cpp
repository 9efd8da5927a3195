// The soft brush: profile, dab, walk, composition by mode and depth, the
// stroke's undo step and the brush life it shares with the other brushes.
#include "tools/brushes/PenBrushTool.h"

#include "tests/tools/brushes/BrushTestBench.h"

#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// Checks the soft brush stage by stage and then as a whole. The settings build a square, row-major
// profile, BuildDab resamples it to a diameter, StampStroke walks the points and sums the dabs
// into a coverage, and Composite blends that coverage into the layer. Coverage, dab list and
// stroke rectangle belong to the last stroke, so they are read after StampStroke or a played press
// and release. The pen width is set before the tool or settings are created, or sent on by
// OnNotify.
double ProfileAt(const CPenBrushSettings& s, int i, int j)
{
  return s.m_profile[static_cast<std::size_t>(i) * s.m_nProfileSide + j];
}

TEST(PenBrushTest, ProfileHalvesAtASixteenthOfTheRadiusAndHardnessKeepsASoftRim)
{
  CBrushBench b(24, 8, 8, 0xFFFFFF);
  b.App().m_nPenWidth = 32; // r = 16
  CPenBrushSettings s;
  ASSERT_EQ(s.m_nProfileSide, 32);
  const struct
  {
    int hardness, dist;
    double value;
  } cases[] = {
      {0, 0, 255.0}, {0, 1, 127.5}, {0, 16, 0.0},                     // dist along a row from the centre
      {100, 13, 255.0}, {100, 14, 255.0 * 1.0}, {100, 16, 0.0},       // core 14 = trunc(100 x 16 / 110)
  };
  for (const auto& c : cases)
  {
    s.m_nHardness = c.hardness;
    s.BuildHardnessProfile();
    // The centre is at index 16 of 32, so the right side ends at distance 15. Distance 16 exists
    // only on the left, at index 0.
    if (16 + c.dist < 32)
      EXPECT_NEAR(ProfileAt(s, 16, 16 + c.dist), c.value, 1e-9) << c.hardness << " at " << c.dist;
    else
      EXPECT_NEAR(ProfileAt(s, 16, 16 - c.dist), c.value, 1e-9) << c.hardness << " at " << c.dist;
  }
  // The corner is about 22.6 pixels from the centre, beyond the radius of 16.
  EXPECT_EQ(ProfileAt(s, 0, 0), 0.0) << "corner beyond the radius";
  s.m_nHardness = 100;
  s.BuildHardnessProfile();
  // Between the core of 14 and the edge at 16 the value must lie strictly between 0 and 255, even
  // at full hardness.
  EXPECT_GT(ProfileAt(s, 16, 31), 0.0) << "15 of 16: soft rim";
  EXPECT_LT(ProfileAt(s, 16, 31), 255.0);
}

TEST(PenBrushTest, DabStretchesEachHalfOntoItsHalfOfTheProfile)
{
  CBrushBench b(24, 8, 8, 0xFFFFFF);
  b.App().m_nPenWidth = 20;
  auto* tool = b.Start<CPenBrushTool>(661);
  const CPenBrushSettings& s = tool->Settings();
  // Full size: the profile itself, rounded.
  const std::vector<BYTE> full = tool->BuildDab(20);
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j)
      ASSERT_EQ(full[i * 20 + j], static_cast<BYTE>(ProfileAt(s, i, j) + 0.5)) << i << "," << j;
  // Any size: the centre pixel (c, c) is the profile's centre, the corners
  // lie outside the circle.
  for (int n : {2, 3, 5, 8, 11})
  {
    const std::vector<BYTE> dab = tool->BuildDab(n);
    ASSERT_EQ(dab.size(), static_cast<std::size_t>(n * n));
    // For an even size the centre is the pixel right of and below the middle: n = 8 gives (4, 4),
    // n = 5 gives (2, 2).
    EXPECT_EQ(dab[(n / 2) * n + n / 2], 255) << n;
    EXPECT_EQ(dab[0], 0) << n;
  }
  // Diameter 1 has no left half: one pixel of the centre value.
  EXPECT_EQ(tool->BuildDab(1), std::vector<BYTE>{255});
  EXPECT_TRUE(tool->BuildDab(0).empty());
}

TEST(PenBrushTest, SpacingSetsTheDabDistanceAndTheWalkCapResumesFromTheLastDab)
{
  CBrushBench b(24, 300, 100, 0xFFFFFF);
  b.App().m_nPenWidth = 20;
  auto* tool = b.Start<CPenBrushTool>(661);
  // Spacing is a percentage of the radius: 300% of 10 pixels is 30 pixels between dabs.
  tool->Settings().m_nSpacing = 300;
  tool->StampStroke({{10, 50, 255}, {200, 50, 255}});
  ASSERT_GE(tool->m_dabs.size(), 5U);
  for (std::size_t i = 1; i < tool->m_dabs.size(); ++i)
  {
    EXPECT_EQ(tool->m_dabs[i].x - tool->m_dabs[i - 1].x, 30) << "1.5 diameters, dab " << i;
    EXPECT_EQ(tool->m_dabs[i].y, 50);
    // In m_dabs the pressure field holds the dab's diameter, unlike the input points, where it is
    // a pressure from 0 to 255.
    EXPECT_EQ(tool->m_dabs[i].pressure, 20);
  }
  EXPECT_LE(tool->m_dabs.back().x, 200);

  // Spacing 1 at diameter 2 moves 0.01 pixel an iteration: 3000 iterations
  // reach about 30 pixels of the 100, and the next segment starts there.
  b.App().m_nPenWidth = 2;
  // The running tool started at width 20, so the new width is sent to it as well as stored in the
  // app.
  tool->OnNotify(TOOL_NOTIFY_PEN_WIDTH, 2, 2);
  tool->Settings().m_nSpacing = 1;
  // The second segment turns downwards, which makes the place where the walk resumes visible in y.
  // The stroke starts a new dab list, so dab 0 is not left over from the stroke above.
  tool->StampStroke({{10, 10, 255}, {110, 10, 255}, {110, 30, 255}});
  std::size_t k = 1;
  // Finds the end of the first segment, where y leaves 10 or x stops growing. This relies on the
  // walk adding a dab only when it reaches a new pixel, not at each 0.01 pixel iteration.
  while (k < tool->m_dabs.size() && tool->m_dabs[k].y == 10 && tool->m_dabs[k].x > tool->m_dabs[k - 1].x)
    ++k;
  ASSERT_LT(k, tool->m_dabs.size());
  const BRUSHPOINT last = tool->m_dabs[k - 1], next = tool->m_dabs[k];
  // 3000 x 0.01 = 30 pixels from x = 10 ends near 40; the limits leave room for rounding.
  EXPECT_GT(last.x, 30);
  EXPECT_LT(last.x, 50) << "the rest of the long segment is not painted";
  // Had the second segment started at its own first point (110, 10), the gap here would be about
  // 70 pixels.
  EXPECT_LE(std::abs(next.x - last.x) + std::abs(next.y - last.y), 2) << "continues from the last dab";
}

// The coverage is the sum of the stroke's dabs, capped at 255, wherever
// they fall across the coverage's tiles; a long diagonal stroke keeps only
// the tiles it touches, not its whole rectangle.
TEST(PenBrushTest, CoverageSumsTheDabsAndALongDiagonalKeepsOnlyTheTilesItTouches)
{
  CBrushBench b(24, 8, 8, 0xFFFFFF);
  b.App().m_nPenWidth = 40;
  auto* tool = b.Start<CPenBrushTool>(661);
  // 60% of radius 20 puts the dabs about 12 pixels apart, so neighbours overlap and the sums can
  // pass 255.
  tool->Settings().m_nSpacing = 60;
  // The stroke starts at a negative x and runs far outside the 8 x 8 layer: coverage is not
  // clipped to the layer, and its tiles must also work left of zero.
  tool->StampStroke({{-30, 7, 255}, {150, 100, 255}, {20, 260, 255}});
  const RECT r = tool->StrokeRect();
  const int w = static_cast<int>(r.right - r.left), h = static_cast<int>(r.bottom - r.top);
  std::vector<int> sum(static_cast<std::size_t>(w) * h, 0);
  for (const BRUSHPOINT& d : tool->m_dabs)
  {
    const std::vector<BYTE> dab = tool->BuildDab(d.pressure);
    for (int i = 0; i < d.pressure; ++i)
      for (int j = 0; j < d.pressure; ++j)
      {
        // A dab's top-left is its centre minus half the diameter, rounded down; subtracting the
        // rectangle's corner turns it into an index into sum.
        const int x = d.x - d.pressure / 2 + j - static_cast<int>(r.left);
        const int y = d.y - d.pressure / 2 + i - static_cast<int>(r.top);
        if (x >= 0 && x < w && y >= 0 && y < h)
          sum[static_cast<std::size_t>(y) * w + x] += dab[static_cast<std::size_t>(i) * d.pressure + j];
      }
  }
  ASSERT_GT(tool->m_dabs.size(), 10U);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(tool->CoverageAt(x + static_cast<int>(r.left), y + static_cast<int>(r.top)),
                std::min(255, sum[static_cast<std::size_t>(y) * w + x]))
        << x << "," << y;
  // Outside the stroke's rectangle the coverage reads as 0; right and bottom are exclusive.
  EXPECT_EQ(tool->CoverageAt(r.left - 1, r.top), 0);
  EXPECT_EQ(tool->CoverageAt(r.right, r.bottom - 1), 0);

  tool->StampStroke({{0, 0, 255}, {4000, 4000, 255}});
  const RECT big = tool->StrokeRect();
  const double whole = static_cast<double>(big.right - big.left) * static_cast<double>(big.bottom - big.top);
  // The rectangle is at least 4000 pixels each way, over 16 million in all, while the tiles along
  // the diagonal must take less than a twentieth of that in bytes.
  EXPECT_LT(static_cast<double>(tool->CoverageBytes()), whole / 20) << "of " << whole;
  EXPECT_GT(tool->CoverageAt(2000, 2000), 0);
  // This point is inside the rectangle but far from the diagonal, so it reads 0 without a painted
  // tile.
  EXPECT_EQ(tool->CoverageAt(3000, 1000), 0);
}

// The release ends the capture the press took, also when the layer went
// away in between (the stroke is dropped).
TEST(PenBrushTest, ReleaseEndsTheCaptureWhenTheLayerIsGone)
{
  CBrushBench b(24, 40, 40, 0xFFFFFF);
  b.Start<CPenBrushTool>(661);
  b.Down(10, 10);
  b.Move(20, 15);
  ASSERT_TRUE(b.Host().m_bCapture);
  const int undo = b.App().m_undo.GetUndoCount();
  // The layer leaves the host in mid-stroke, but the bench still owns it, so it can be put back
  // below.
  b.Host().SetLayers({});
  b.Up(20, 15);
  EXPECT_FALSE(b.Host().m_bCapture);
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo);
  // A later release without a press does nothing.
  b.Host().SetLayers({&b.Layer()});
  b.Up(30, 30);
  EXPECT_EQ(b.Pixel(30, 30), 0xFFFFFFU);
}

// What a Normal composition of one dab makes of a plain layer.
DWORD Blend(DWORD old, DWORD paint, int c)
{
  DWORD v = 0;
  // Blends each byte by itself, with division rounding down. The weights add up to 255, so no
  // result exceeds 255 and nothing carries into the next channel: old 255, paint 0 and c = 128
  // give 255 x 127 / 255 = 127.
  for (int shift = 0; shift < 24; shift += 8)
    v |= ((c * ((paint >> shift) & 0xFF) + ((old >> shift) & 0xFF) * (255 - c)) / 255) << shift;
  return v;
}

TEST(PenBrushTest, ClickPaintsOneFullDabCentredOnTheClickAsOneUndoStep)
{
  for (int zoom : {1, 2})
  {
    CBrushBench b(24, 40, 40, 0xFFFFFF);
    b.Host().SetView(zoom, 20, 20, 80, 80);
    b.App().m_crForeColor = 0x0000FF;
    // Has to be taken before the stroke, as it is what the undone layer is compared with.
    CUndoCheck check(b.Layer());
    auto* tool = b.Start<CPenBrushTool>(661);
    const std::vector<BYTE> dab = tool->BuildDab(9);
    const int undo = b.App().m_undo.GetUndoCount();
    // ClientOf turns the layer point into client coordinates, so both zooms press on layer pixel
    // (20, 20) and must paint the same 9 x 9 dab.
    const POINT at = b.Host().ClientOf(20, 20);
    b.Down(at.x, at.y);
    b.Up(at.x, at.y);
    EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo + 1);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
      {
        const int i = y - 16, j = x - 16; // top-left 20 - 9 / 2
        const int c = i >= 0 && i < 9 && j >= 0 && j < 9 ? dab[i * 9 + j] : 0;
        ASSERT_EQ(b.Pixel(x, y), Blend(0xFFFFFF, 0x0000FF, c)) << "zoom " << zoom << " at " << x << "," << y;
      }
    b.App().m_undo.Undo();
    EXPECT_TRUE(check.Restored());
  }
}

TEST(PenBrushTest, ModesOnBothDepths)
{
  const struct
  {
    int bits, mode;
    DWORD fill, paint;
    int expectSign; // -1 darker, 0 unchanged, 1 lighter, 2 exactly the paint
  } cases[] = {
      {24, 0, 0x808080, 0x0000FF, 2}, {24, 1, 0xFFFFFF, 0, 0},   {24, 2, 0x000000, 0, 0},
      {24, 1, 0x404040, 0, 1},        {24, 2, 0x404040, 0, -1},  {8, 0, 100, 200, 2},
      {8, 1, 255, 0, 0},              {8, 2, 0, 0, 0},           {8, 1, 100, 0, 1},
      {8, 2, 100, 0, -1},             {1, 0, 1, 0, 0},
  };
  for (const auto& c : cases)
  {
    CBrushBench b(c.bits, 30, 30, c.fill);
    b.App().m_crForeColor = c.paint;
    b.App().m_nForeIndex = static_cast<int>(c.paint);
    auto* tool = b.Start<CPenBrushTool>(661);
    tool->Settings().m_nMode = c.mode;
    const int undo = b.App().m_undo.GetUndoCount();
    const POINT at = b.Host().ClientOf(15, 15);
    b.Down(at.x, at.y);
    b.Up(at.x, at.y);
    // The step is recorded even where no pixel changes.
    EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo + 1) << c.bits << "/" << c.mode;
    // The 9 pixel dab around (15, 15) covers 11 to 19, so (2, 2) is well outside.
    const DWORD centre = b.Pixel(15, 15), rim = b.Pixel(2, 2);
    EXPECT_EQ(rim, c.fill) << "outside the dab";
    // The low byte is enough to compare brightness: the 24-bit fills in the lighter and darker
    // cases are grey, and on the 8-bit grey ramp the index is the brightness.
    const int lc = static_cast<int>(centre & 0xFF), lf = static_cast<int>(c.fill & 0xFF);
    switch (c.expectSign)
    {
    case 2: EXPECT_EQ(centre, c.paint) << c.bits << "/" << c.mode; break;
    case 0: EXPECT_EQ(centre, c.fill) << c.bits << "/" << c.mode; break;
    // One dab lightens by at most about a quarter: 64 may reach 64 x 1255 / 1000 + 1 = 81.
    case 1: EXPECT_GT(lc, lf) << c.bits << "/" << c.mode; EXPECT_LE(lc, lf * 1255 / 1000 + 1); break;
    // Darkening keeps at least three quarters, less one for rounding: 64 may fall to 48 - 1 = 47.
    case -1: EXPECT_LT(lc, lf) << c.bits << "/" << c.mode; EXPECT_GE(lc, lf * 750 / 1000 - 1); break;
    }
  }
}

TEST(PenBrushTest, ZeroOpacityAndPressureWithoutTabletAndOneBitLayers)
{
  {
    CBrushBench b(24, 30, 30, 0x808080);
    b.App().m_nPenOpacity = 0;
    CUndoCheck check(b.Layer());
    b.Start<CPenBrushTool>(661);
    const int undo = b.App().m_undo.GetUndoCount();
    b.Down(15, 15);
    b.Move(20, 15);
    b.Up(20, 15);
    EXPECT_TRUE(check.Restored()) << "opacity 0 changes nothing";
    EXPECT_EQ(b.App().m_undo.GetUndoCount(), undo + 1) << "but records a step";
  }
  {
    CBrushBench b(24, 60, 60, 0xFFFFFF);
    b.App().m_nPenWidth = 40;
    auto* tool = b.Start<CPenBrushTool>(661);
    tool->Settings().m_bSize = TRUE;
    b.Down(30, 30);
    b.Move(40, 30);
    b.Move(50, 30);
    b.Up(50, 30);
    ASSERT_EQ(tool->m_dabs.size(), 1U) << "moves add no point without tablet data";
    // The smallest diameter is 30% of 40 = 12, and pressure scales the other 28: 12 + 28 x 32 /
    // 255 = 12 + 3 = 15. Without a tablet the press counts as pressure 32.
    EXPECT_EQ(tool->m_dabs[0].pressure, 12 + 28 * 32 / 255) << "pressure 32";
    EXPECT_EQ(tool->m_dabs[0].x, 30);
  }
}

TEST(PenBrushTest, TabletPressureGrowsTheDabsAlongTheStroke)
{
  CBrushBench b(24, 200, 60, 0xFFFFFF);
  b.App().m_nPenWidth = 40;
  auto* tool = b.Start<CPenBrushTool>(661);
  tool->Settings().m_bSize = TRUE;
  int x = 20;
  for (int p : {10, 60, 120, 180, 250})
  {
    b.Pressure(p);
    // The first pressure goes with the press and the later ones with moves 35 pixels apart, so
    // each has a stretch of stroke to grow over.
    if (x == 20)
      b.Down(x, 30);
    else
      b.Move(x, 30);
    x += 35;
  }
  b.Up(x, 30);
  ASSERT_GE(tool->m_dabs.size(), 4U);
  // The reported 10 is below the floor of 32, so the stroke starts at diameter 15.
  EXPECT_EQ(tool->m_dabs[0].pressure, 12 + 28 * 32 / 255) << "raised to 32";
  for (std::size_t i = 1; i < tool->m_dabs.size(); ++i)
    EXPECT_GE(tool->m_dabs[i].pressure, tool->m_dabs[i - 1].pressure) << i;
  // Pressure 250 alone would give 12 + 28 x 250 / 255 = 39, so the end of the stroke must come
  // near the full width of 40.
  EXPECT_GT(tool->m_dabs.back().pressure, 35);
}

TEST(PenBrushTest, HiddenLayerRefusesAndThePointListStopsAt999)
{
  {
    CBrushBench b(24, 30, 30, 0xFFFFFF);
    b.Host().SetLayerVisible(0, false);
    CUndoCheck check(b.Layer());
    b.Start<CPenBrushTool>(661);
    b.Down(15, 15);
    b.Up(15, 15);
    // The press is refused with one message and takes no capture, and the release that follows
    // adds no second message.
    EXPECT_EQ(b.Host().m_messages, std::vector<int>{89});
    EXPECT_FALSE(b.Host().m_bCapture);
    EXPECT_TRUE(check.Restored());
  }
  {
    CBrushBench b(24, 100, 100, 0xFFFFFF);
    b.Start<CPenBrushTool>(661);
    b.Down(0, 0);
    // The press is point 1 and the 1004 moves make 1005; 999 are kept and each of the other 6
    // beeps. i % 100 changes with every move, so no two points in a row are equal.
    for (int i = 1; i < 1005; ++i)
      b.Move(i % 100, i / 10);
    EXPECT_EQ(b.Host().m_nBeeps, 6) << "points 1000 to 1005 dropped";
    b.Up(0, 0);
  }
}

TEST(PenBrushTest, LifeCycleAddsAndRemovesThePageAndKeepsItsSettings)
{
  CBrushBench b(24, 30, 30, 0xFFFFFF);
  struct CFakePage : CToolPage
  {
  };
  // Registered before the tool starts, because the page is added during the start; the fake stands
  // in for the real page.
  RegisterToolPageFactory(PENBRUSH_PAGE, [](CPaintTool&) { return std::make_unique<CFakePage>(); });
  // The profile is read when the tool starts, so the values must be written before that.
  WriteProfileInt("PenBrush", "m_nSpacing", 40);
  WriteProfileInt("PenBrush", "m_nMode", 2);
  auto* tool = b.Start<CPenBrushTool>(661);
  EXPECT_EQ(tool->Settings().m_nSpacing, 40);
  EXPECT_EQ(tool->Settings().m_nMode, 0) << "every brush starts in Normal";
  EXPECT_EQ(tool->Settings().m_nMinDiameter, 30);
  ASSERT_EQ(b.Host().m_sheet.size(), 1U);
  EXPECT_EQ(b.Host().m_sheet[0].first, 1214U);
  tool->Settings().m_nHardness = 70;
  tool->Settings().m_nMode = 1;
  // Ending the tool removes the page and writes the settings back, so the checks below have to
  // come after it.
  g_paintContext.DeleteCurrentTool();
  ResetToolPageFactories();
  ASSERT_EQ(b.Host().m_sheet.size(), 2U);
  EXPECT_EQ(b.Host().m_sheet[1].first, 1215U);
  EXPECT_EQ(GetProfileInt("PenBrush", "m_nHardness", 0), 70U);
  // The mode is saved on exit even though the next start does not take it over.
  EXPECT_EQ(GetProfileInt("PenBrush", "m_nMode", 0), 1U);
}

TEST(PenBrushTest, RandomStrokesBlendBetweenOldAndPaintAndUndoRestores)
{
  // The fixed seed repeats the same strokes in every run. Even rounds use a 24-bit layer and odd
  // rounds an 8-bit one.
  std::mt19937 gen(1234);
  for (int round = 0; round < 6; ++round)
  {
    CBrushBench b(round % 2 ? 8 : 24, 64, 48, round % 2 ? 40 : 0x306090);
    b.App().m_nPenWidth = 3 + static_cast<int>(gen() % 30);
    b.App().m_nPenOpacity = static_cast<int>(gen() % 101);
    b.App().m_crForeColor = 0xE0C020;
    b.App().m_nForeIndex = 220;
    auto* tool = b.Start<CPenBrushTool>(661);
    tool->Settings().m_nSpacing = 1 + static_cast<int>(gen() % 300);
    tool->Settings().m_nHardness = static_cast<int>(gen() % 101);
    CUndoCheck check(b.Layer());
    std::vector<BRUSHPOINT> pts;
    for (int i = 0; i < 8; ++i)
      pts.push_back({static_cast<int>(gen() % 64), static_cast<int>(gen() % 48), 255});
    tool->StampStroke(pts);
    int top = 0;
    const RECT r = tool->StrokeRect();
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x)
        top = std::max(top, tool->CoverageAt(static_cast<int>(x), static_cast<int>(y)));
    EXPECT_LE(top, 255);
    // The opacity may be 0 in a round, yet the coverage must still be positive: opacity belongs to
    // the composition, not to the stamping.
    EXPECT_GT(top, 0);
    b.App().m_undo.BeginStep(FALSE);
    // The stroke's rectangle has to be saved before Composite changes it, or Undo would have
    // nothing to restore. It is only known after StampStroke, and can reach past the layer's
    // edges.
    b.App().m_undo.SaveRectLTRB(r.left, r.top, r.right, r.bottom);
    b.App().m_undo.EndStep();
    tool->Composite(&b.Layer());
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
      {
        const DWORD v = b.Pixel(x, y);
        const DWORD old = round % 2 ? 40 : 0x306090, paint = round % 2 ? 220 : 0xE0C020;
        for (int shift = 0; shift < (round % 2 ? 8 : 24); shift += 8)
        {
          // The bounds are ordered for each channel, because the paint is lower than the layer in
          // one channel and higher in others. A blend may not leave this range at any coverage or
          // opacity.
          const int lo = static_cast<int>(std::min((old >> shift) & 0xFF, (paint >> shift) & 0xFF));
          const int hi = static_cast<int>(std::max((old >> shift) & 0xFF, (paint >> shift) & 0xFF));
          const int got = static_cast<int>((v >> shift) & 0xFF);
          ASSERT_TRUE(got >= lo && got <= hi) << round << " at " << x << "," << y;
        }
      }
    b.App().m_undo.Undo();
    EXPECT_TRUE(check.Restored()) << round;
  }
}

TEST(PenBrushTest, PenWidthOneClickPaintsOnePixel)
{
  CBrushBench b(24, 10, 10, 0xFFFFFF);
  b.App().m_nPenWidth = 1;
  b.Start<CPenBrushTool>(661);
  b.Down(5, 5);
  b.Up(5, 5);
  // At diameter 1 the dab is the single centre value 255, so at full opacity the clicked pixel
  // turns fully black and no neighbour is tinted.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(b.Pixel(x, y), x == 5 && y == 5 ? 0x000000U : 0xFFFFFFU) << x << "," << y;
}
} // namespace
