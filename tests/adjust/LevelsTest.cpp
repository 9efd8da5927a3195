// Levels: the mapping, the grey-ramp tables, the histograms and the dialog
// rules that need no window.
#include "adjust/Levels.h"
#include "adjust/LevelsTool.h"
#include "tests/adjust/AdjustTestSupport.h"

#include <gtest/gtest.h>

// Expected values pin truncation, not rounding. With inputs 50 to 200, value 125 is halfway,
// 127.5, and gives 127. The default settings are no identity either: the inner values tried come
// out one lower (128 gives 127) while 0 and 255 stay exact.
TEST(LevelsTest, MappingTable)
{
  struct
  {
    LEVELSSETTINGS s;
    int v, expected;
  } cases[] = {
    {{}, 0, 0}, {{}, 1, 0}, {{}, 128, 127}, {{}, 129, 128}, {{}, 254, 253}, {{}, 255, 255},
    {{0, 1.0, 255, 255, 0}, 0, 255}, {{0, 1.0, 255, 255, 0}, 255, 0}, {{0, 1.0, 255, 255, 0}, 200, 55},
    {{50, 1.0, 200}, 50, 0}, {{50, 1.0, 200}, 200, 255}, {{50, 1.0, 200}, 125, 127},
    {{0, 3.0, 255}, 64, 127}, // gamma 3 puts the mid point a quarter in
  };
  for (const auto& c : cases)
    EXPECT_EQ(LevelsMapValue(c.s, c.v), c.expected) << "v " << c.v;
}

TEST(LevelsTest, GreyRampTablesAndSmallRamps)
{
  CToolBench bench;
  auto layer = MakeKindFixture(LayerKind::GreyRamp, 8, 4);
  GREYRAMP ramp;
  // The pair is first entry and count, so {0, 5} covers indices 0 to 4. Index 2 has level 2 * 255
  // / 4 = 127.5, cut to 127. The way back cuts too: 254 * 4 / 255 is just under 4 and gives entry
  // 3, so the last entry needs level 255.
  layer->m_aSepRange[0] = {0, 5};
  ASSERT_TRUE(BuildGreyRamp(*layer, &ramp));
  EXPECT_EQ(ramp.abLevel[4], 255);
  EXPECT_EQ(ramp.abLevel[2], 127);
  EXPECT_EQ(ramp.abLevel[5], 0) << "outside the ramp";
  EXPECT_EQ(ramp.abIndex[255], 4);
  EXPECT_EQ(ramp.abIndex[254], 3);

  // Inverting output: a two-entry ramp swaps its entries; a ramp starting at
  // 10 maps into its own entries.
  LEVELSSETTINGS invert{0, 1.0, 255, 255, 0};
  struct
  {
    int first, count;
    BYTE in, out;
  } cases[] = {{0, 2, 0, 1}, {0, 2, 1, 0}, {0, 1, 0, 0}, {0, 0, 7, 7}, {10, 3, 10, 12}, {10, 3, 12, 10}, {10, 3, 11, 11}};
  // A one-entry ramp maps to itself and an empty ramp leaves the index alone, so neither may
  // divide by count - 1. In the ramp at 10, index 11 has level 127, inverts to 128 and lands on 11
  // again.
  for (const auto& c : cases)
  {
    layer->m_aSepRange[0] = {c.first, c.count};
    CLevelsMap map(invert, layer.get());
    BYTE p = c.in;
    map.MapIndices(&p, 1);
    EXPECT_EQ(p, c.out) << "ramp " << c.first << "+" << c.count << " index " << int(c.in);
  }
}

TEST(LevelsTest, HistogramsPerDepthWithTallestBinLowered)
{
  CToolBench bench;
  auto rgb = MakeKindFixture(LayerKind::Rgb, 4, 1);
  // Bytes are in blue, green, red order. Level is the middle of the smallest and largest channel:
  // 10, 20, 30 gives 20, and pure red gives 127, where a plain mean would give 85.
  BYTE row[12] = {10, 20, 30, 10, 20, 30, 0, 0, 255, 1, 2, 3};
  rgb->PutRow(0, 0, 4, row);
  int h[4][256];
  ASSERT_TRUE(ComputeLevelsHistograms(rgb.get(), h));
  EXPECT_EQ(h[LEVELS_HIST_LEVEL][20], 2);
  EXPECT_EQ(h[LEVELS_HIST_LEVEL][127], 1);
  EXPECT_EQ(h[LEVELS_HIST_RED][30], 2);
  EXPECT_EQ(h[LEVELS_HIST_BLUE][10], 2);

  auto ramp = MakeKindFixture(LayerKind::GreyRamp, 6, 1);
  ramp->m_aSepRange[0] = {0, 4};
  BYTE idx[6] = {0, 1, 1, 1, 2, 9};
  ramp->PutRow(0, 0, 6, idx);
  ASSERT_TRUE(ComputeLevelsHistograms(ramp.get(), h));
  // Level bins: 0 twice (index 9 lies outside the ramp and counts as level
  // 0), 85 three times, 170 once. The lowering looks at bins 0..count-1 of
  // each histogram: in the level histogram bin 0 is the tallest there and
  // has nothing before it; in the red one (grey palette) bin 1 (3) comes
  // down to bin 0's 1.
  EXPECT_EQ(h[LEVELS_HIST_LEVEL][0], 0);
  EXPECT_EQ(h[LEVELS_HIST_LEVEL][85], 3);
  EXPECT_EQ(h[LEVELS_HIST_LEVEL][170], 1);
  EXPECT_EQ(h[LEVELS_HIST_RED][1], 1);
  EXPECT_EQ(h[LEVELS_HIST_RED][2], 1);
  // The colour histograms go through the palette, so index 9 keeps its own bin here although the
  // level histogram counts it as 0.
  EXPECT_EQ(h[LEVELS_HIST_RED][9], 1);

  // The array still holds the ramp's counts, so the zeros show that a 1-bit layer succeeds with a
  // cleared histogram.
  auto mono = MakeFixture(1, 8, 2);
  ASSERT_TRUE(ComputeLevelsHistograms(mono.get(), h));
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(h[0][i], 0);

  // Esc at the first progress step must make the count report failure.
  bench.Progress().m_nEscAt = 1;
  EXPECT_FALSE(ComputeLevelsHistograms(rgb.get(), h));
}

TEST(LevelsTest, MarkersGammaAndEdits)
{
  EXPECT_EQ(LevelToMarkerX(255, 10, 200), 210);
  // Both directions truncate, so a round trip can lose a level: 128 goes to x 110, which reads
  // back as 127.
  EXPECT_EQ(LevelToMarkerX(128, 10, 200), 110);
  EXPECT_EQ(MarkerXToLevel(110, 10, 200), 127);
  EXPECT_EQ(GammaMarkerX(10, 210, 1.0), 110);
  EXPECT_EQ(NearestInputMarker(60, 10, 110, 210), LEVELS_MARKER_GAMMA) << "tie with black";
  EXPECT_EQ(NearestInputMarker(160, 10, 110, 210), LEVELS_MARKER_GAMMA) << "tie with white";
  EXPECT_EQ(NearestInputMarker(110, 10, 300, 210), LEVELS_MARKER_IN_BLACK) << "black wins over white";
  EXPECT_EQ(NearestOutputMarker(110, 10, 210), LEVELS_MARKER_OUT_BLACK);
  EXPECT_EQ(NearestOutputMarker(111, 10, 210), LEVELS_MARKER_OUT_WHITE);
  EXPECT_EQ(DragInputBlackX(5, 10, 100), 10);
  // Black and white markers stay two pixels short of the limit passed last, which leaves room for
  // the gamma marker between them.
  EXPECT_EQ(DragInputBlackX(99, 10, 100), 98);
  EXPECT_EQ(DragInputWhiteX(50, 210, 49), 51);
  EXPECT_EQ(DragInputWhiteX(400, 210, 49), 210);
  // The position is passed in and out: x 5 is pulled to 11, one pixel inside the black marker, and
  // gamma stops at 9.99.
  int x = 5;
  EXPECT_DOUBLE_EQ(DragGamma(&x, 10, 110), 9.99);
  EXPECT_EQ(x, 11);
  x = 60;
  EXPECT_DOUBLE_EQ(DragGamma(&x, 10, 110), 1.0);
  EXPECT_EQ(FormatGamma(ClampGamma(12.0)), "9.99");
  EXPECT_EQ(FormatGamma(ClampGamma(0.01)), "0.10");
  EXPECT_EQ(FormatGamma(2.5), "2.50");
  // The first argument selects the limits: 1102 ends at 253, 1104 starts at 2 and 1128 ends at
  // 255.
  EXPECT_EQ(ClampLevelsEdit(1102, 254), 253);
  EXPECT_EQ(ClampLevelsEdit(1104, 1), 2);
  EXPECT_EQ(ClampLevelsEdit(1128, 300), 255);
}

TEST(LevelsTest, GammaTextFilter)
{
  GAMMAEDIT e = FilterGammaText("2.5x");
  EXPECT_EQ(e.strText, "2.5");
  EXPECT_EQ(e.nRejected, 3) << "the caret goes where the letter was";
  EXPECT_TRUE(e.bRewrite);
  EXPECT_TRUE(e.bGammaValid);
  EXPECT_DOUBLE_EQ(e.dGamma, 2.5);
  // A bad character in first place leaves the text as typed and asks for a selection instead of
  // removing it.
  e = FilterGammaText("x1");
  EXPECT_TRUE(e.bSelectFirst);
  EXPECT_EQ(e.strText, "x1");
  EXPECT_FALSE(e.bGammaValid);
  e = FilterGammaText("12");
  EXPECT_FALSE(e.bGammaValid) << "above 9.99 the marker stays";
  EXPECT_EQ(e.nRejected, -1);
}

TEST(LevelsTest, OkWithoutActiveLayerChangesNothing)
{
  CToolBench bench;
  CLevelsTool* tool = bench.Start<CLevelsTool>(20007);
  // OK still returns true with nothing to change, but must not leave an empty undo step.
  EXPECT_TRUE(tool->OnOK());
  EXPECT_EQ(AppState().m_undo.GetUndoCount(), 0);
}
