// New-layer geometry: the rotate tool's angle rules and layer turn, the resize
// rules and resample, and the enlarge rules and margin fill, each result
// joining the document as the only shown, active layer.
#include "adjust/ImageEnlarge.h"
#include "adjust/ImageZoom.h"
#include "adjust/RotateTool.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tests/adjust/AdjustTestSupport.h"
#include "tests/adjust/ResultLayerSink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Angles are compared as text of width 8 with three decimals, so a pixel line that only comes near
// an angle still matches: 209 up over 362 across is about 29.9999 degrees and prints as "
// 30.000", padding included.
std::string Shown(double angle)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%8.3f", angle);
  return buf;
}

// The stored value of one pixel, whatever the depth: an index, a grey level or a packed colour. v
// starts at 0, so bytes the call leaves alone compare as 0.
DWORD Raw(CTiledImage& img, int x, int y)
{
  DWORD v = 0;
  img.GetPixelRaw(&v, x, y);
  return v;
}

// Couples a bench, which holds the document and view, with a sink for the layers the operations
// produce. A test shows a source layer, runs the operation on the view, then fetches the result
// through Added.
class GeometryTest : public ::testing::Test
{
protected:
  // The layer shown alone in the active view; results are added after it.
  void Show(CTiledImage* layer)
  {
    m_bench.SetLayers({layer});
    m_bench.SetView(1, layer->m_nWidth / 2, layer->m_nHeight / 2);
  }
  // The layer added last, which must be active and the only one shown.
  CTiledImage* Added()
  {
    // These checks are EXPECT and not ASSERT because a fatal assertion can only return from a void
    // function.
    CToolHost& host = m_bench.Host();
    const int count = host.GetLayerCount(host.Doc());
    EXPECT_EQ(host.GetActiveLayerIndex(host.Doc()), count - 1);
    EXPECT_EQ(host.GetVisibleLayerList(host.View()), std::vector<int>{count - 1});
    return host.GetLayer(host.Doc(), count - 1);
  }
  // The source layer counts too, so 1 after a refused operation means that nothing was added.
  int LayerCount() { return m_bench.Host().GetLayerCount(m_bench.Host().Doc()); }

  // Must be declared before m_results, which is built from it and destroyed before it.
  CToolBench m_bench;
  CHarnessResultLayers m_results{m_bench};
};

// --- Rotate ------------------------------------------------------------------------

TEST(RotateAngleTest, MarkedLineGivesTheLevellingAngle)
{
  // From its centre towards the upper right, rising 30 degrees on screen.
  const POINT centre{100, 100}, upperRight{100 + 362, 100 - 209};
  // A start value that no line here produces, so a call that returns without setting the angle
  // shows up.
  double angle = 7;
  ASSERT_TRUE(RotateLineToAngle(centre, upperRight, 1, &angle));
  EXPECT_EQ(Shown(angle), "  30.000");
  // Mode 2 measures the same line against the vertical, hence 30 - 90 = -60.
  ASSERT_TRUE(RotateLineToAngle(centre, upperRight, 2, &angle));
  EXPECT_EQ(Shown(angle), " -60.000");
  // Either direction of the same line.
  ASSERT_TRUE(RotateLineToAngle(upperRight, centre, 1, &angle));
  EXPECT_EQ(Shown(angle), "  30.000");

  // Points 10 pixels apart or less in both directions change nothing.
  angle = 7;
  // The offsets are 10 and -10, both still within the limit, so the call is refused and the 7
  // stays. At 111 below, one direction over the limit is enough, and a level line gives 0.
  EXPECT_FALSE(RotateLineToAngle(centre, POINT{110, 90}, 1, &angle));
  EXPECT_FALSE(RotateLineToAngle(centre, POINT{90, 110}, 2, &angle));
  EXPECT_EQ(angle, 7);
  EXPECT_TRUE(RotateLineToAngle(centre, POINT{111, 100}, 1, &angle));
  EXPECT_EQ(angle, 0);
}

TEST(RotateAngleTest, TypedAngleTurnsTheLineAboutTheFirstPoint)
{
  POINT second{200, 100};
  // The distance of 100 between the points is kept. Screen y grows downwards, so a positive angle
  // lifts the second point: 100 - 100 sin 30 = 50.
  ASSERT_TRUE(RotateAngleToLine(POINT{100, 100}, &second, 1, 30));
  EXPECT_EQ(second.x, 187); // 100 cos 30 = 86.6, rounded away from zero
  EXPECT_EQ(second.y, 50);
  second = {200, 100};
  // In mode 2 angle 0 is the vertical, so the point lands straight below the first one at the same
  // distance, (100, 200).
  ASSERT_TRUE(RotateAngleToLine(POINT{100, 100}, &second, 2, 0));
  EXPECT_EQ(second.x, 100);
  EXPECT_EQ(second.y, 200);
  second = {200, 100};
  // Mode 0 has no line to turn and is refused.
  EXPECT_FALSE(RotateAngleToLine(POINT{100, 100}, &second, 0, 30));
  // The assignment yields second itself, so its address can be passed on. Offsets of 5 and -5 are
  // too short for a direction, and the refused call must leave the point where it is.
  EXPECT_FALSE(RotateAngleToLine(POINT{100, 100}, &(second = {105, 95}), 1, 30));
  EXPECT_EQ(second.x, 105);
}

TEST(RotateAngleTest, SpinStepsAndEditLimits)
{
  // Mode 0 steps by a whole degree, modes 1 and 2 by 0.005. The result is held within -180 to 180:
  // 179.5 + 1 would be 180.5 and gives 180, and a step outwards from either end stays there.
  struct
  {
    double angle;
    int delta, mode;
    double expected;
  } spins[] = {{10, 1, 0, 11}, {10, -1, 0, 9}, {0, 1, 1, 0.005}, {0, -1, 2, -0.005}, {179.5, 1, 0, 180},
               {-180, -1, 0, -180}, {180, 1, 1, 180}};
  for (const auto& s : spins)
    EXPECT_DOUBLE_EQ(RotateSpinAngle(s.angle, s.delta, s.mode), s.expected) << s.angle << " " << s.delta;
  double angle = 0;
  EXPECT_TRUE(ParseRotateAngle("-180", &angle));
  EXPECT_EQ(angle, -180);
  EXPECT_TRUE(ParseRotateAngle(" 12.5", &angle));
  EXPECT_EQ(angle, 12.5);
  // Out of range, empty, not a number, or a number with something after it. A refused text must
  // not write the angle, so the 12.5 of the last good one is still there afterwards.
  for (const char* bad : {"200", "-180.5", "", "abc", "1x"})
    EXPECT_FALSE(ParseRotateAngle(bad, &angle)) << bad;
  EXPECT_EQ(angle, 12.5);
}

// The top row of the result is the right column of the source read downwards: result (0, 0) is
// source (6, 0) and result (3, 0) is source (6, 3). The sides swap from 7 x 4 to 4 x 7.
TEST_F(GeometryTest, MinusNinetyTurnsByThreeQuartersExactly)
{
  auto layer = MakeFixture(24, 7, 4);
  // Smoothing is asked for, yet the pixels must match exactly: a quarter turn maps pixel onto
  // pixel and leaves nothing to interpolate.
  auto turned = RotateLayer(layer.get(), -90, TRUE);
  ASSERT_EQ(turned->m_nWidth, 4);
  ASSERT_EQ(turned->m_nHeight, 7);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 4; ++j)
      ASSERT_EQ(Raw(*turned, j, i), Raw(*layer, 6 - i, j)) << j << "," << i;
  auto copy = RotateLayer(layer.get(), 360, TRUE);
  EXPECT_EQ(ImageBytes(*copy), ImageBytes(*layer));
}

// Interpolating palette indices as numbers gives colours unrelated to the
// neighbours, so an indexed layer is turned by the nearest pixel even when
// anti-aliasing was asked for; a grey ramp and a 24-bit layer interpolate.
TEST_F(GeometryTest, OnlyLevelLayersAreInterpolated)
{
  struct
  {
    LayerKind kind;
    bool interpolates;
  } kinds[] = {{LayerKind::Indexed, false}, {LayerKind::GreyRamp, true}, {LayerKind::Rgb, true}};
  for (const auto& k : kinds)
  {
    auto layer = MakeKindFixture(k.kind, 24, 16);
    EXPECT_EQ(CanInterpolateLayer(layer.get()), k.interpolates);
    auto smooth = RotateLayer(layer.get(), 30, TRUE);
    auto nearest = RotateLayer(layer.get(), 30, FALSE);
    // At 30 degrees the source positions fall between pixels, so interpolation has to show as a
    // difference from the nearest-pixel turn. For the indexed layer the two results must be
    // identical.
    EXPECT_EQ(ImageBytes(*smooth) != ImageBytes(*nearest), k.interpolates) << static_cast<int>(k.kind);
  }
}

// --- Resize ------------------------------------------------------------------------

TEST(ZoomTextTest, TextsGiveSizes)
{
  // A plain number is a size in the unit, % a share of the old size, * and / a factor whatever the
  // unit, + and - a change in the unit, and = the old size times the other side's ratio. At 300
  // dpi, +10 mm is 10 x 300 / 25.4 = 118 pixels, so 1000 becomes 1118; 2 cm is 236.2, so 236.
  struct
  {
    const char* text;
    int unit, oldSize, dpi;
    double otherRatio;
    BOOL ok;
    int expected;
  } cases[] = {
    {"50", ZOOM_PIXEL, 1000, 300, 1, TRUE, 50},   {"%50", ZOOM_PIXEL, 1000, 300, 1, TRUE, 500},
    {"*2", ZOOM_MM, 1000, 300, 1, TRUE, 2000},    {"+10", ZOOM_MM, 1000, 300, 1, TRUE, 1118},
    {"-1", ZOOM_INCH, 1000, 300, 1, TRUE, 700},   {"2", ZOOM_CM, 1000, 300, 1, TRUE, 236},
    {"/4", ZOOM_PIXEL, 1000, 300, 1, TRUE, 250},  {"/0", ZOOM_PIXEL, 1000, 300, 1, FALSE, -1},
    {"=", ZOOM_PIXEL, 600, 300, 0.5, TRUE, 300},  {"50", -1, 1000, 300, 1, FALSE, -1},
    // Sizes no int can hold are refused, not cast.
    {"*1e12", ZOOM_PIXEL, 1000, 300, 1, FALSE, -1}, {"nan", ZOOM_PIXEL, 1000, 300, 1, FALSE, -1},
  };
  for (const auto& c : cases)
  {
    // The refused cases expect this -1 back: a failed parse leaves the size alone.
    int size = -1;
    EXPECT_EQ(ParseZoomText(c.text, c.unit, c.oldSize, c.dpi, c.otherRatio, &size), c.ok) << c.text;
    EXPECT_EQ(size, c.expected) << c.text;
  }
  // 300 pixels at 300 dpi are one inch. The number of decimals grows with the unit, from two for
  // pixels to five for inches.
  EXPECT_EQ(ZoomUnitText(300, ZOOM_PIXEL, 300), "300.00");
  EXPECT_EQ(ZoomUnitText(300, ZOOM_MM, 300), "25.400");
  EXPECT_EQ(ZoomUnitText(300, ZOOM_CM, 300), "2.5400");
  EXPECT_EQ(ZoomUnitText(300, ZOOM_INCH, 300), "1.00000");
}

TEST_F(GeometryTest, EqualsSignKeepsTheProportion)
{
  auto layer = MakeFixture(8, 1000, 600);
  ZOOMSETTINGS s = InitialZoomSettings(layer.get());
  s.zoomY = "=";
  s.zoomX = "%50";
  // Editing the width also works out the height: 500 / 1000 gives the ratio 0.5, and "=" applies
  // it to 600 for 300.
  EXPECT_TRUE(ZoomTextEdited(s, layer.get(), 0));
  EXPECT_EQ(s.nNewWidth, 500);
  EXPECT_EQ(s.nNewHeight, 300);
  s.zoomX = "/0";
  EXPECT_FALSE(ZoomTextEdited(s, layer.get(), 0));
}

TEST_F(GeometryTest, FixedPrintSizeResamplesAtTheNewResolution)
{
  auto layer = MakeFixture(24, 1001, 999);
  layer->m_nDpi = 300;
  Show(layer.get());
  ZOOMSETTINGS s = InitialZoomSettings(layer.get());
  s.bFixPrint = TRUE;
  s.nNewDpi = 150;
  ApplyFixedPrintSize(s, layer.get());
  // Halves are cut off, not rounded: 1001 x 150 / 300 = 500.5 gives 500, and 999 gives 499.5, so
  // 499.
  EXPECT_EQ(s.nNewWidth, 500);
  EXPECT_EQ(s.nNewHeight, 499);
  ASSERT_EQ(ZoomLayerInView(m_bench.Host().View(), layer.get(), s), ZOOM_DONE);
  CTiledImage* added = Added();
  EXPECT_EQ(added->m_nWidth, 500);
  EXPECT_EQ(added->m_nHeight, 499);
  EXPECT_EQ(added->m_nDpi, 150);
}

// A side of 0 or less reached Create, which makes it 1000 pixels: any such
// side gives "Parameter Error" and no layer, also through the fixed print size.
TEST_F(GeometryTest, ResizeRefusesAnyEmptySide)
{
  auto layer = MakeFixture(8, 3, 999);
  layer->m_nDpi = 300;
  Show(layer.get());
  ZOOMSETTINGS fixed = InitialZoomSettings(layer.get());
  fixed.bFixPrint = TRUE;
  fixed.nNewDpi = 50; // 3 x 50 / 300 = 0
  ZOOMSETTINGS typed = InitialZoomSettings(layer.get());
  typed.nNewHeight = 0;
  // ApplyFixedPrintSize is not called here, so the resize itself has to derive the fixed size and
  // find the empty width. The typed case brings its 0 in directly.
  for (const ZOOMSETTINGS& s : {fixed, typed})
  {
    EXPECT_EQ(ZoomLayerInView(m_bench.Host().View(), layer.get(), s), ZOOM_PARAMETER_ERROR);
    EXPECT_EQ(LayerCount(), 1);
  }
}

TEST_F(GeometryTest, AResizeBeyondWhatTheTileMemoryHoldsIsRefusedFirst)
{
  // "*900000" on both sides of a 1000 x 1000 layer: 8.1 * 10^17 pixels.
  auto layer = MakeFixture(8, 1000, 1000);
  Show(layer.get());
  ZOOMSETTINGS s = InitialZoomSettings(layer.get());
  // 1000 x 900000 = 9 x 10^8 still fits an int, so each side parses. Only the product of both
  // sides is too large, and the resize has to refuse it.
  ASSERT_TRUE(ParseZoomText("*900000", ZOOM_PIXEL, 1000, 300, 1.0, &s.nNewWidth));
  ASSERT_TRUE(ParseZoomText("*900000", ZOOM_PIXEL, 1000, 300, 1.0, &s.nNewHeight));
  EXPECT_EQ(ZoomLayerInView(m_bench.Host().View(), layer.get(), s), ZOOM_FAILED);
  EXPECT_EQ(LayerCount(), 1);
}

TEST_F(GeometryTest, BitmapResampleTakesNearestRowsAndColumns)
{
  auto layer = MakeTextLayer(1, {"100101", "011010", "110011", "001100"});
  Show(layer.get());
  ZOOMSETTINGS half = InitialZoomSettings(layer.get());
  half.nNewWidth = 3;
  half.nNewHeight = 2;
  ASSERT_EQ(ZoomLayerInView(m_bench.Host().View(), layer.get(), half), ZOOM_DONE);
  // With a step of 2 both ways, rows 0 and 2 and columns 0, 2 and 4 are taken: "100101" gives
  // "100" and "110011" gives "101".
  EXPECT_EQ(LayerRows(*Added()), (std::vector<std::string>{"100", "101"}));

  // Enlarged 3 times: every pixel becomes a 3 x 3 block (an integer column
  // step sent every column to 0).
  auto small = MakeTextLayer(1, {"10", "01"});
  Show(small.get());
  ZOOMSETTINGS triple = InitialZoomSettings(small.get());
  triple.nNewWidth = 6;
  triple.nNewHeight = 6;
  ASSERT_EQ(ZoomLayerInView(m_bench.Host().View(), small.get(), triple), ZOOM_DONE);
  EXPECT_EQ(LayerRows(*Added()),
            (std::vector<std::string>{"111000", "111000", "111000", "000111", "000111", "000111"}));
}

// --- Enlarge -----------------------------------------------------------------------

ENLARGESTATE Enlarge100x50()
{
  ENLARGESTATE s;
  // Starts with the new size equal to the old, so that EnlargeTotals gives a consistent state
  // without a layer.
  s.nWidth = s.nNewWidth = 100;
  s.nHeight = s.nNewHeight = 50;
  EnlargeTotals(s);
  return s;
}

TEST_F(GeometryTest, MarginsGiveTotalsAndAreRemembered)
{
  ENLARGESTATE s = Enlarge100x50();
  EnlargeMarginEdited(s, ENLARGE_TOP, 10);
  EnlargeMarginEdited(s, ENLARGE_LEFT, 20);
  EnlargeMarginEdited(s, ENLARGE_RIGHT, 30);
  EnlargeMarginEdited(s, ENLARGE_BOTTOM, 40);
  // The totals are margin, image, margin: 20 + 100 + 30 = 150 and 10 + 50 + 40 = 100. The ratios
  // are rewritten with three decimals.
  EXPECT_EQ(s.nNewWidth, 150);
  EXPECT_EQ(s.nNewHeight, 100);
  EXPECT_EQ(s.ratioX, "1.500");
  EXPECT_EQ(s.ratioY, "2.000");
  auto layer = MakeFixture(8, 100, 50);
  // Only the layer is passed in, so the margins must have been kept outside s by the edits above.
  ENLARGESTATE again = InitialEnlargeState(layer.get());
  EXPECT_EQ(again.anMargin[ENLARGE_TOP], 10);
  EXPECT_EQ(again.anMargin[ENLARGE_BOTTOM], 40);
  EXPECT_EQ(again.nNewWidth, 150);
  EXPECT_EQ(again.ratioY, "2.000");
}

TEST(EnlargeRulesTest, NewSizeIsDistributedByTheLocks)
{
  // Without a lock the extra pixels are halved and an odd one goes to the right: 61 gives 30 and
  // 31. A locked side keeps its margin and the other takes the rest. With 80 locked on the right,
  // 150 is too small for 100 + 80, so the left margin becomes 0 and the width rises to 180.
  struct
  {
    int lockSide, lockedValue, typed;
    int left, right, width;
  } cases[] = {
    {-1, 0, 160, 30, 30, 160},         {-1, 0, 161, 30, 31, 161},
    {ENLARGE_LEFT, 10, 160, 10, 50, 160}, {ENLARGE_RIGHT, 80, 150, 0, 80, 180},
    {-1, 0, 40, 0, 0, 100}, // never below the image
  };
  for (const auto& c : cases)
  {
    ENLARGESTATE s = Enlarge100x50();
    if (c.lockSide >= 0)
    {
      s.anMargin[c.lockSide] = c.lockedValue;
      EnlargeToggleLock(s, c.lockSide);
    }
    // Axis 0 is the width; the ratio edits below use 1 for the height.
    EnlargeSizeEdited(s, 0, c.typed);
    EXPECT_EQ(s.anMargin[ENLARGE_LEFT], c.left) << c.typed;
    EXPECT_EQ(s.anMargin[ENLARGE_RIGHT], c.right) << c.typed;
    EXPECT_EQ(s.nNewWidth, c.width) << c.typed;
  }
}

TEST(EnlargeRulesTest, RatiosAndLockExclusivity)
{
  ENLARGESTATE s = Enlarge100x50();
  // A ratio below 1 would cut into the image, so it is raised to 1 and its text rewritten. An
  // accepted ratio keeps the text as typed, though 200.04 pixels become 200.
  EnlargeRatioEdited(s, 0, "0.5");
  EXPECT_EQ(s.nNewWidth, 100);
  EXPECT_EQ(s.ratioX, "1.000");
  EnlargeRatioEdited(s, 0, "2.0004");
  EXPECT_EQ(s.nNewWidth, 200);
  EXPECT_EQ(s.ratioX, "2.0004");
  EnlargeRatioEdited(s, 1, "1.5");
  // 50 x 1.5 = 75 leaves 25 pixels, split 12 above and 13 below.
  EXPECT_EQ(s.nNewHeight, 75);
  EXPECT_EQ(s.anMargin[ENLARGE_TOP], 12);
  EXPECT_EQ(s.anMargin[ENLARGE_BOTTOM], 13);

  // Two facing sides can't both be locked, since nothing could then absorb a new size: locking one
  // releases the other. The two axes are independent, and toggling a locked side again frees it.
  EnlargeToggleLock(s, ENLARGE_TOP);
  EnlargeToggleLock(s, ENLARGE_BOTTOM);
  EXPECT_FALSE(s.abLocked[ENLARGE_TOP]);
  EXPECT_TRUE(s.abLocked[ENLARGE_BOTTOM]);
  EnlargeToggleLock(s, ENLARGE_LEFT);
  EXPECT_TRUE(s.abLocked[ENLARGE_LEFT]);
  EXPECT_TRUE(s.abLocked[ENLARGE_BOTTOM]);
  EnlargeToggleLock(s, ENLARGE_RIGHT);
  EXPECT_FALSE(s.abLocked[ENLARGE_LEFT]);
  EnlargeToggleLock(s, ENLARGE_RIGHT);
  EXPECT_FALSE(s.abLocked[ENLARGE_RIGHT]);
}

// Mind the order of the arguments: top, left, right, bottom. The totals are worked out last
// because they depend on the size and the margins set before.
ENLARGESTATE Margins(const CTiledImage& layer, int top, int left, int right, int bottom, BOOL repeat)
{
  ENLARGESTATE s;
  s.nWidth = layer.m_nWidth;
  s.nHeight = layer.m_nHeight;
  s.anMargin[ENLARGE_TOP] = top;
  s.anMargin[ENLARGE_LEFT] = left;
  s.anMargin[ENLARGE_RIGHT] = right;
  s.anMargin[ENLARGE_BOTTOM] = bottom;
  s.bRepeat = repeat;
  EnlargeTotals(s);
  return s;
}

// With Repeat the margins continue the design through its own repeat, even
// for a layer whose repeat is switched off; its flag comes back.
TEST_F(GeometryTest, RepeatMarginsFollowTheLayersRepeat)
{
  for (int bits : {8, 24})
    for (int type : {1, 3})
    {
      auto layer = MakeFixture(bits, 9, 7, type);
      layer->m_bRepeat = FALSE;
      Show(layer.get());
      // The sizes follow as 4 + 9 + 11 = 24 and 3 + 7 + 8 = 18. The margins on the right and below
      // are larger than the layer, so they reach past one whole repeat.
      const ENLARGESTATE s = Margins(*layer, 3, 4, 11, 8, TRUE);
      EnlargeLayerInView(m_bench.Host().View(), layer.get(), s);
      CTiledImage* added = Added();
      ASSERT_EQ(added->m_nWidth, 24);
      ASSERT_EQ(added->m_nHeight, 18);
      EXPECT_FALSE(layer->m_bRepeat);
      EXPECT_FALSE(added->m_bRepeat);
      for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 24; ++x)
        {
          // The position in the source's own coordinates, negative in the left and top margins.
          const int sx = x - 4, sy = y - 3;
          // White is what remains for type 3 outside its mirrored 18 x 14 block: left, above, and
          // beyond column 17 or row 13. Within the block column 9 mirrors 8 and column 17 mirrors
          // 0.
          DWORD expected = bits == 24 ? 0xFFFFFF : 255;
          if (sx >= 0 && sy >= 0 && sx < 9 && sy < 7)
            expected = Raw(*layer, sx, sy);
          else if (type == 3 && sx >= 0 && sy >= 0 && sx < 18 && sy < 14) // mirrored right and below
            expected = Raw(*layer, sx < 9 ? sx : 17 - sx, sy < 7 ? sy : 13 - sy);
          else if (type == 1)
          {
            // The expected pixel is read through the layer's repeat, which has to be on for the
            // look-up and is switched off again for the next pixel.
            layer->m_bRepeat = TRUE;
            layer->GetPixelRawRepeat(sx, sy, &expected);
            layer->m_bRepeat = FALSE;
          }
          ASSERT_EQ(Raw(*added, x, y), expected) << bits << " bits, type " << type << " at " << x << "," << y;
        }
    }
  auto plain = MakeFixture(24, 5, 4, 0);
  plain->m_nRepeatType = 0; // no repeat at all
  Show(plain.get());
  EnlargeLayerInView(m_bench.Host().View(), plain.get(), Margins(*plain, 1, 1, 1, 1, TRUE));
  CTiledImage* added = Added();
  // Opposite corners of the 7 x 6 result, both in the margins: without a repeat they stay white
  // even though Repeat was asked for.
  EXPECT_EQ(Raw(*added, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Raw(*added, 6, 5), 0xFFFFFFu);
}

// Without Repeat the margins take the foreground whatever the selection.
TEST_F(GeometryTest, BoundaryMarginsTakeTheForegroundPastTheSelection)
{
  m_bench.App().m_nForeIndex = 7;
  m_bench.App().m_crForeColor = 0x123456; // red 0x56, green 0x34, blue 0x12
  for (int bits : {8, 24})
  {
    auto layer = MakeTextLayer(static_cast<WORD>(bits), {"01", "23"}, {0x010203, 0x040506, 0x070809, 0x0A0B0C});
    Show(layer.get());
    // The selection covers only part of the top row, so a fill that obeyed it would leave margin
    // pixels without the foreground.
    m_bench.Host().SetSelection(MakeMask({"#."}), RECT{0, 0, 2, 1});
    const BOOL region = g_paintContext.SetRegionValid(TRUE);
    EnlargeLayerInView(m_bench.Host().View(), layer.get(), Margins(*layer, 1, 2, 1, 2, FALSE));
    // SetRegionValid returns the value it replaces. TRUE here shows that the enlargement left the
    // flag as it found it, and the call also restores the earlier state.
    EXPECT_TRUE(g_paintContext.SetRegionValid(region));
    CTiledImage* added = Added();
    ASSERT_EQ(added->m_nWidth, 5);
    ASSERT_EQ(added->m_nHeight, 5);
    const DWORD fore = bits == 24 ? 0x563412u : 7u; // the colour stored blue, green, red
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x)
      {
        const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
        const DWORD colour = Raw(*added, x, y);
        // The source is read only for positions inside it; margin positions would give coordinates
        // outside the 2 x 2 layer.
        const DWORD source = inside ? Raw(*layer, x - 2, y - 1) : 0;
        EXPECT_EQ(colour, inside ? source : fore) << bits << " bits at " << x << "," << y;
      }
  }
}

} // namespace
