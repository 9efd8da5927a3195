// The smudge tool: the pen bar's diameter, the dab profile, strength and
// hardness, Lighten and Dark in place, the row order of a step, the edge
// fill, the layers it refuses and one undo step per drag; the smudge stroke
// tool's rectangles and its beep.
#include "tools/brushes/SmudgeTool.h"
#include "tools/brushes/SmudgeStrokeTool.h"

#include "platform/core/Profile.h"
#include "tests/tools/brushes/BrushTestBench.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// An 8-bit separation layer (the smudge's indexed kind) with pixel value f(x, y).
class CSmudgeBench : public CBrushBench
{
public:
  // With 8 bits, separation type 2 is the kind the smudge paints on; IndexedLayersAreRefused
  // passes 0 to get the refusal instead.
  CSmudgeBench(int bits = 8, int sepType = 2) : CBrushBench(bits, 100, 100, 0)
  {
    Layer().m_nSepType = sepType;
    // The soft edge of the dab draws on the paint context's random numbers. A fixed seed, set
    // before the tool is started, gives the same dab on each run.
    g_paintContext.SeedRandom(5);
  }
  template <class F>
  void Paint(F f)
  {
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        Layer().SetPixel(x, y, f(x, y));
  }
  // The settings reach the tool through the profile, so they have to be written before Start. The
  // strength goes under the key m_nPressure, not under its own name.
  CSmudgeTool* Tool(int diameter, int hardness, int strength, int mode = SMUDGE_NORMAL)
  {
    WriteProfileInt("Smudge", "m_nDiameter", diameter);
    WriteProfileInt("Smudge", "m_nHardness", hardness);
    WriteProfileInt("Smudge", "m_nPressure", strength);
    WriteProfileInt("Smudge", "m_nMode", mode);
    return Start<CSmudgeTool>(SMUDGE_COMMAND);
  }
};

// The remainder by 251 keeps values in 0..250, so they fit a byte. One step right changes a pixel
// by 7 and one step down by 13, both modulo 251, so a copy from the wrong place shows: (50, 50)
// gives 1000 % 251 = 247 and (53, 50) gives 1021 % 251 = 17.
DWORD Ramp(int x, int y) { return static_cast<DWORD>((x * 7 + y * 13) % 251); }

TEST(SmudgeTest, PenBarShowsTheDiameterTheDabUses)
{
  CSmudgeBench b;
  // A bar value unlike the stored 40 proves that starting the tool writes its own diameter into
  // the bar.
  b.App().m_nPenWidth = 9;
  CSmudgeTool* tool = b.Tool(40, 0, 100);
  EXPECT_EQ(b.App().m_nPenWidth, 40);
  EXPECT_EQ(tool->m_nProfile, 40);
  // The diameter keeps the odd 21 while the side of the dab table comes out even, 20. Code that
  // indexes m_profile has to use m_nProfile as the row length, not m_nDiameter.
  b.App().m_nPenWidth = 21;
  tool->OnNotify(TOOL_NOTIFY_PEN_WIDTH, 21, 21);
  EXPECT_EQ(tool->m_nDiameter, 21);
  EXPECT_EQ(tool->m_nProfile, 20);
}

TEST(SmudgeTest, AStoredDiameterOutsideThePenBarsRangeIsBoundedToIt)
{
  // The bar runs from 1 to 200: a huge stored value ends at 200 and a negative one at 1.
  for (auto [stored, used] : {std::pair{1 << 30, 200}, std::pair{-5, 1}})
  {
    CSmudgeBench b;
    EXPECT_EQ(b.Tool(stored, 0, 100)->m_nDiameter, used) << stored;
  }
}

TEST(SmudgeTest, StrengthZeroAndDiameterOneChangeNothing)
{
  // Each pair disables one factor and leaves the other working, so an unchanged layer can be put
  // down to that factor alone.
  for (auto [diameter, strength] : {std::pair{20, 0}, std::pair{1, 100}})
  {
    CSmudgeBench b;
    b.Paint(Ramp);
    const std::vector<BYTE> before = ImageBytes(b.Layer());
    b.Tool(diameter, 50, strength);
    b.Play(Script().Drag({30, 30}, {60, 45}, 6));
    EXPECT_EQ(ImageBytes(b.Layer()), before) << diameter << " " << strength;
  }
}

TEST(SmudgeTest, FullHardnessAndStrengthCopyTheSourceCore)
{
  CSmudgeBench b;
  b.Paint(Ramp);
  CSmudgeTool* tool = b.Tool(20, 100, 100);
  // A move of 3 pixels is one step from (50, 50) to (53, 50).
  tool->Move(&b.Layer(), {50, 50}, {53, 50}, 255, 255);
  // The block of 11 x 11 pixels lies well inside the dab: its corner is about 7.1 from the centre
  // against a radius of 10. The weight there is 255, so the blend (dst * 0 + src * 255 + 127) /
  // 255 returns the source exactly.
  for (int dy = -5; dy <= 5; ++dy)
    for (int dx = -5; dx <= 5; ++dx)
      EXPECT_EQ(b.Pixel(53 + dx, 50 + dy), Ramp(50 + dx, 50 + dy)) << dx << "," << dy;
}

TEST(SmudgeTest, LightenAndDarkJudgeEachPixelInItsOwnColumn)
{
  struct Case
  {
    int mode;
    DWORD at51, at52; // a black and a white column after a step of one to the right
  } cases[] = {{SMUDGE_LIGHTEN, 0xFFFFFF, 0xFFFFFF}, {SMUDGE_DARK, 0, 0}, {SMUDGE_NORMAL, 0xFFFFFF, 0}};
  for (const Case& c : cases)
  {
    CSmudgeBench b(24);
    // Odd columns are black and even ones white. After one step to the right column 51 meets the
    // white of 50 and column 52 the black of 51. Lighten keeps the brighter of the two in each
    // column, Dark the darker, and Normal simply takes the source.
    b.Paint([](int x, int) { return x % 2 ? 0u : 0xFFFFFFu; });
    CSmudgeTool* tool = b.Tool(20, 100, 100, c.mode);
    tool->Move(&b.Layer(), {50, 50}, {51, 50}, 255, 255);
    EXPECT_EQ(b.Pixel(51, 50), c.at51) << c.mode;
    EXPECT_EQ(b.Pixel(52, 50), c.at52) << c.mode;
  }
}

TEST(SmudgeTest, SourceLeftOfTheLayerTakesTheRowsLeftmostPixel)
{
  CSmudgeBench b;
  b.Paint([](int x, int) { return static_cast<DWORD>(100 + x); });
  CSmudgeTool* tool = b.Tool(20, 100, 100);
  tool->Move(&b.Layer(), {2, 50}, {5, 50}, 255, 255);
  // The shift is 3, so column x reads column x - 3. Columns 0 to 2 would read from -3 to -1 and
  // take column 0's value 100 instead; column 3 reads column 0 itself, and 4 and 5 read 101 and
  // 102.
  const DWORD want[] = {100, 100, 100, 100, 101, 102};
  for (int x = 0; x < 6; ++x)
    EXPECT_EQ(b.Pixel(x, 50), want[x]) << x;
}

TEST(SmudgeTest, DownwardStepReadsNoRowItHasWritten)
{
  CSmudgeBench b;
  b.Paint(Ramp);
  CSmudgeTool* tool = b.Tool(20, 30, 70);
  CTiledImage& layer = b.Layer();
  // The copy holds the layer as it was before the step. Source rows 30..49 and target rows 35..54
  // overlap, so a step that worked from the top down would read rows it had already changed and
  // differ from this copy.
  std::vector<DWORD> before(100 * 100);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      before[y * 100 + x] = b.Pixel(x, y);
  tool->Step(&layer, {40, 40}, {42, 45}, 20, 70);
  const int s = 20;
  for (int r = 0; r < s; ++r)
    for (int c = 0; c < s; ++c)
    {
      // The strength scales the profile with rounding, then the blend rounds again: a profile
      // value of 255 at strength 70 gives w = 17900 / 100 = 179, and with dst 100 and src 200 the
      // result is (7600 + 35800 + 127) / 255 = 170. The offsets 30, 32 and 35 are the centres less
      // half the side of 20.
      const int w = (tool->m_profile[r * s + c] * 70 + 50) / 100;
      const int src = static_cast<int>(before[(30 + r) * 100 + 30 + c]);
      const int dst = static_cast<int>(before[(35 + r) * 100 + 32 + c]);
      ASSERT_EQ(static_cast<int>(b.Pixel(32 + c, 35 + r)), (dst * (255 - w) + src * w + 127) / 255) << r << "," << c;
    }
}

TEST(SmudgeTest, IndexedLayersAreRefused)
{
  CSmudgeBench b(8, 0);
  b.Paint(Ramp);
  const std::vector<BYTE> before = ImageBytes(b.Layer());
  b.Tool(20, 0, 100);
  b.Play(Script().Drag({30, 30}, {60, 45}));
  // Comparing the whole list asks for exactly one message for the drag, not one for each mouse
  // move.
  EXPECT_EQ(b.Host().m_messages, std::vector<int>{SMUDGE_STRING_INDEXED});
  EXPECT_EQ(ImageBytes(b.Layer()), before);
}

TEST(SmudgeTest, OneDragIsOneUndoStep)
{
  CSmudgeBench b;
  b.Paint(Ramp);
  const std::vector<BYTE> before = ImageBytes(b.Layer());
  b.Tool(20, 0, 100);
  const int undos = b.App().m_undo.GetUndoCount();
  b.Play(Script().Drag({30, 30}, {70, 60}, 8));
  // Without this check the undo comparison below would also pass for a drag that painted nothing.
  EXPECT_NE(ImageBytes(b.Layer()), before);
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undos + 1);
  b.App().m_undo.Undo();
  EXPECT_EQ(ImageBytes(b.Layer()), before);
  EXPECT_TRUE(b.Canvas().Clean());

  // Without room for the undo record nothing is painted.
  UNDOCONFIG config = b.App().m_undo.GetConfig();
  config.m_bEnableAdd = FALSE;
  b.App().m_undo.ApplyConfig(config);
  b.App().m_undo.ResizePool(64);
  b.Play(Script().Drag({30, 30}, {70, 60}, 8));
  EXPECT_EQ(ImageBytes(b.Layer()), before);
}
} // namespace

namespace
{
// The stroke tool on a 200 x 200 layer of index 9 at zoom 1 and 2.
TEST(SmudgeStrokeTest, FillsTheBrushRectangleEndingAtEachPointWithIndexZero)
{
  for (int zoom : {1, 2})
  {
    CBrushBench b(8, 200, 200, 9);
    b.SetView(zoom, 100, 100, 200, 200);
    b.Start<CSmudgeStrokeTool>(SMUDGESTROKE_COMMAND);
    b.Play(Script().Down(100, 100).Up(100, 100));
    // The brush is 30 pixels wide on the screen, which is 30 layer pixels at zoom 1 and 15 at zoom
    // 2. The rectangle ends just before the point: columns 70..99 or 85..99, so (100, 100) keeps
    // index 9.
    const int side = 30 / zoom;
    // The start value 999 lies beyond the layer, so if no pixel is filled the checks of left and
    // top fail as well.
    int zeros = 0, l = 999, t = 999;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x)
        if (b.Pixel(x, y) == 0)
        {
          ++zeros;
          l = std::min(l, x);
          t = std::min(t, y);
        }
    EXPECT_EQ(zeros, side * side) << zoom;
    EXPECT_EQ(l, 100 - side) << zoom;
    EXPECT_EQ(t, 100 - side) << zoom;
    EXPECT_EQ(b.Pixel(100, 100), 9u) << zoom;
  }
}

TEST(SmudgeStrokeTest, ClicksOffTheInnerLayerBeep)
{
  CBrushBench b(8, 200, 200, 9);
  b.Start<CSmudgeStrokeTool>(SMUDGESTROKE_COMMAND);
  // One click has x = 0 and the other y = 0; either is enough for a beep. (1, 1) is the nearest
  // point that is accepted, so the count stays at 2.
  b.Play(Script().Click({0, 50}).Click({50, 0}));
  EXPECT_EQ(b.Host().m_nBeeps, 2);
  EXPECT_EQ(b.Pixel(0, 40), 9u);
  b.Play(Script().Click({1, 1}));
  EXPECT_EQ(b.Host().m_nBeeps, 2);
}
} // namespace
