// The layer smudge: ink moved between two grey layers, copies in and out,
// darkening, the layers it refuses, the two-layer undo step, Esc and the
// type every session starts with.
#include "tools/brushes/SmudgeLayerTool.h"

#include "imaging/TileMemory.h"
#include "platform/core/Profile.h"
#include "tools/brushes/BrushTools.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unistd.h>
#include <vector>

namespace
{
// Two 120 x 120 grey layers, the first (current) filled with cur, the
// second with other; a hard rectangular box at opacity 100.
class CLayerBench : public CToolBench
{
public:
  // curBits varies the current layer alone, which lets a test offer the tool a current layer that
  // is not grey; the other layer is 8 bit in every test.
  CLayerBench(BYTE cur, BYTE other, int curBits = 8)
  {
    App().AllocateScreenBuffer(1 << 20);
    m_cur.Create(120, 120, static_cast<WORD>(curBits), cur);
    m_other.Create(120, 120, 8, other);
    for (int y = 0; y < 120; ++y)
    {
      m_cur.FillRowSpan(cur, y, 0, 120);
      m_other.FillRowSpan(other, y, 0, 120);
    }
    SetLayers({&m_cur, &m_other});
    // At scale 1 a 120 x 120 view centred on (60, 60) lays client coordinates over layer
    // coordinates, so the scripts below can name layer pixels directly.
    SetView(1, 60, 60, 120, 120);
    App().m_nPenOpacity = 100;
  }
  // The settings are written after Start, which loads stored ones such as the type from the
  // profile. Item 0 is the current layer itself and 1 the other one; direction 1 works from the
  // current layer into the other, 0 the opposite way. Opacity is left to the caller.
  CSmudgeLayerTool* Tool(int type, int direction, int item, bool soft = false)
  {
    auto* tool = Start<CSmudgeLayerTool>(SMUDGELAYER_COMMAND);
    tool->m_nType = type;
    tool->m_nDirection = direction;
    tool->m_nLayerItem = item;
    tool->m_bSoft = soft;
    tool->m_bEllipse = FALSE;
    tool->m_nBoxW = tool->m_nBoxH = 10;
    return tool;
  }
  DWORD At(CTiledImage& layer, int x, int y)
  {
    DWORD v = 0;
    layer.GetPixel(x, y, &v);
    return v;
  }
  CTiledImage m_cur, m_other;
};

TEST(SmudgeLayerTest, MoveToGivesAllTheInkTheOtherLayerCanTake)
{
  // Ink is the distance from white: 55 holds 255 - 55 = 200 and 255 holds none. The other layer
  // has room for all 200, so the two values change places.
  CLayerBench b(55, 255);
  b.Tool(SMUDGELAYER_MOVE, 1, 1);
  b.Play(Script().Click({50, 50}).Leave());
  EXPECT_EQ(b.At(b.m_cur, 45, 45), 255u);
  EXPECT_EQ(b.At(b.m_other, 45, 45), 55u);
  // The box's lower-right pixel is the point.
  EXPECT_EQ(b.At(b.m_cur, 50, 50), 255u);
  // With the point at 50 and a width of 10 the box runs from 50 - 10 + 1 = 41 to 50, so 40 and 51
  // lie just outside and keep their 55.
  EXPECT_EQ(b.At(b.m_cur, 41, 41), 255u);
  EXPECT_EQ(b.At(b.m_cur, 51, 45), 55u);
  EXPECT_EQ(b.At(b.m_cur, 40, 45), 55u);
  EXPECT_TRUE(b.Canvas().Clean());
}

TEST(SmudgeLayerTest, EveryOperationKeepsValuesInRangeAndMoveKeepsTheInk)
{
  // The fixed seed gives the same sixty cases in each run. At most one draw stands among the
  // arguments of a call, because C++ leaves the order of evaluating arguments open and the cases
  // could differ between compilers.
  std::mt19937 rng(7);
  for (int k = 0; k < 60; ++k)
  {
    const BYTE cur = static_cast<BYTE>(rng() % 256), other = static_cast<BYTE>(rng() % 256);
    const int type = static_cast<int>(rng() % 5), direction = static_cast<int>(rng() % 2);
    CLayerBench b(cur, other);
    b.App().m_nPenOpacity = static_cast<int>(rng() % 101);
    CSmudgeLayerTool* tool = b.Tool(type, direction, 1, rng() % 2 == 0);
    tool->Operate({{50, 50}, {53, 52}});
    // The boxes at the two points span 41 to 50 and 44 to 53 across, so the square from 35 to 55
    // holds the stroke and a margin around it, where the checks must hold as well.
    for (int y = 35; y < 56; ++y)
      for (int x = 35; x < 56; ++x)
      {
        const int c = static_cast<int>(b.At(b.m_cur, x, y)), o = static_cast<int>(b.At(b.m_other, x, y));
        ASSERT_TRUE(c >= 0 && c <= 255 && o >= 0 && o <= 255);
        if (type == SMUDGELAYER_MOVE)
        {
          // The sum stays exact only if the same rounded amount leaves one layer and enters the
          // other; rounding each side by itself could lose or add one. The BYTE values are added
          // as int, so 200 + 100 is 300 and does not wrap.
          ASSERT_EQ(c + o, cur + other) << int(cur) << " " << int(other) << " " << direction;
        }
      }
  }
}

// Patterned layers, a drag that runs diagonally and out over two edges, and
// boxes of odd sizes: the results are pinned as hashes of both layers, and
// one Undo gives both layers back byte for byte.
TEST(SmudgeLayerTest, DiagonalDragsKeepTheirResultsAndUndoGivesBothLayersBack)
{
  struct Case
  {
    int type, direction, item;
    bool soft, ellipse;
    int opacity, w, h;
    std::uint64_t hash;
    int repeat = 0; // the layers' repeat type; brick repeat drags across x < 0 and y < 0
  } cases[] = {
    {SMUDGELAYER_MOVE, 1, 1, true, false, 70, 13, 9, 11224984984588449805ull},
    {SMUDGELAYER_MOVE, 0, 1, false, true, 100, 11, 14, 9653908069205923841ull},
    {SMUDGELAYER_COPY_GRAY, 1, 1, false, false, 60, 10, 10, 14258988637807095320ull},
    {SMUDGELAYER_COPY_COLOR, 0, 1, true, true, 45, 17, 12, 15041686376924286480ull},
    {SMUDGELAYER_DARKEN, 0, 1, true, false, 80, 12, 12, 12132952665692251639ull},
    {SMUDGELAYER_LIGHTEN, 0, 0, false, true, 90, 15, 7, 14299494176045303473ull},
    // The boxes at the top reach above row 0, which the brick repeat
    // shows too: those rows are worked as well.
    {SMUDGELAYER_MOVE, 1, 1, true, false, 70, 13, 9, 13174271245214744389ull, 2},
  };
  // The first point already puts part of the box off the layer: at x 4 a box 13 wide starts at 4 -
  // 13 + 1 = -8. Without repeat that part has no pixels to work on.
  const std::vector<POINT> inside = {{4, 6}, {30, 30}, {45, 40}, {60, 58}, {90, 95}, {119, 118}, {118, 20}};
  const std::vector<POINT> leftOfZero = {{10, 6}, {-12, 30}, {-30, 50}, {5, 70}, {-6, 100}};
  for (const Case& c : cases)
  {
    CLayerBench b(0, 0);
    std::vector<BYTE> row(120);
    for (int y = 0; y < 120; ++y)
    {
      // The two layers get different patterns that vary in both x and y, so ink taken from a wrong
      // row, column or layer shows in the hash. A flat fill would hide such a shift.
      for (int x = 0; x < 120; ++x)
        row[x] = static_cast<BYTE>((x * 7 + y * 3) & 255);
      b.m_cur.WriteRowSpan(row.data(), y, 0, 120);
      for (int x = 0; x < 120; ++x)
        row[x] = static_cast<BYTE>((x * 5 ^ y * 11) & 255);
      b.m_other.WriteRowSpan(row.data(), y, 0, 120);
    }
    b.m_cur.m_nSepType = b.m_other.m_nSepType = 2;
    for (CTiledImage* layer : {&b.m_cur, &b.m_other})
    {
      layer->m_bRepeat = c.repeat != 0;
      layer->m_nRepeatType = c.repeat;
    }
    const std::vector<POINT>& points = c.repeat ? leftOfZero : inside;
    const auto pixels = [&](CTiledImage& layer) {
      std::vector<BYTE> all(120 * 120);
      for (int y = 0; y < 120; ++y)
        layer.ReadRowSpan(all.data() + y * 120, y, 0, 120);
      return all;
    };
    const std::vector<BYTE> cur = pixels(b.m_cur), other = pixels(b.m_other);
    CSmudgeLayerTool* tool = b.Tool(c.type, c.direction, c.item, c.soft);
    tool->m_bEllipse = c.ellipse ? TRUE : FALSE;
    tool->m_nOpacity = c.opacity;
    tool->m_nBoxW = c.w;
    tool->m_nBoxH = c.h;
    // Taken before the stroke and compared after a single Undo: if the stroke had recorded one
    // step for each layer, the count would still be one too high at that point.
    const int undos = b.App().m_undo.GetUndoCount();
    tool->Operate(points);
    // Each byte is mixed in by an exclusive or and a multiplication that wraps at 64 bits, so the
    // result depends on the order of the bytes. The current layer goes first, row by row; changing
    // that order would invalidate the pinned values.
    std::uint64_t hash = 1469598103934665603ull;
    for (const std::vector<BYTE>& layer : {pixels(b.m_cur), pixels(b.m_other)})
      for (BYTE v : layer)
        hash = (hash ^ v) * 1099511628211ull;
    EXPECT_EQ(hash, c.hash) << c.type << " " << c.direction;
    b.App().m_undo.Undo();
    EXPECT_EQ(b.App().m_undo.GetUndoCount(), undos);
    EXPECT_TRUE(pixels(b.m_cur) == cur) << c.type << " " << c.direction;
    EXPECT_TRUE(pixels(b.m_other) == other) << c.type << " " << c.direction;
  }
}

TEST(SmudgeLayerTest, SingleLayerDarkenDropsByHalfTheCoverage)
{
  CLayerBench b(200, 255);
  b.Tool(SMUDGELAYER_DARKEN, 0, 0);
  b.Play(Script().Click({50, 50}));
  // Full coverage is 255 and half of it, cut to a whole number, is 127: 200 - 127 = 73. With item
  // 0 the current layer is worked by itself, so the other one keeps its 255.
  EXPECT_EQ(b.At(b.m_cur, 45, 45), 73u);
  EXPECT_EQ(b.At(b.m_other, 45, 45), 255u);
}

TEST(SmudgeLayerTest, WithoutRoomForTheUndoRecordNothingIsPainted)
{
  for (int direction : {0, 1})
  {
    CLayerBench b(30, 220);
    b.Tool(SMUDGELAYER_COPY_GRAY, direction, 1);
    UNDOCONFIG config = b.App().m_undo.GetConfig();
    // Adding is turned off before the pool is shrunk, and both come after the tool has started, so
    // the stroke itself is what meets the lack of room. Both directions are tried because each
    // makes a different layer the target.
    config.m_bEnableAdd = FALSE;
    b.App().m_undo.ApplyConfig(config);
    b.App().m_undo.ResizePool(64);
    b.Play(Script().Drag({40, 40}, {60, 50}));
    EXPECT_EQ(b.At(b.m_cur, 45, 40), 30u) << direction;
    EXPECT_EQ(b.At(b.m_other, 45, 40), 220u) << direction;
  }
}

// A layer whose tiles cannot be read back from the swap file fails on a
// worker thread: the file box is shown and the view updated like any other
// failed dab, and the exception goes no further.
TEST(SmudgeLayerTest, AFileErrorOnAWorkerShowsTheFileBox)
{
  CLayerBench b(30, 220);
  CSmudgeLayerTool* tool = b.Tool(SMUDGELAYER_COPY_GRAY, 0, 1);
  // The tiles must leave memory before the file is emptied; a tile still held there could be read
  // without touching the file. Direction 0 makes the stroke read this layer, so it runs into the
  // missing data.
  for (int i = 0; i < b.m_other.GetTileCount(); ++i)
    g_tileMemory.EvictTile(b.m_other.GetTile(i));
  ASSERT_EQ(::truncate(g_tileMemory.GetSwapPath().c_str(), 0), 0);
  const int invalidated = b.Host().CountOf("InvalidateView");
  EXPECT_NO_THROW(tool->Operate({{50, 50}, {53, 52}}));
  // The whole list is compared, so a second box from another failing worker would fail the test
  // too.
  EXPECT_EQ(b.Host().m_messages, std::vector<int>{HARNESS_FILE_ERROR_BOX});
  EXPECT_EQ(b.Host().CountOf("InvalidateView"), invalidated + 1);
}

TEST(SmudgeLayerTest, CopyToChangesOnlyTheOtherLayerAndOneUndoRestoresIt)
{
  CLayerBench b(30, 220);
  b.Tool(SMUDGELAYER_COPY_GRAY, 1, 1);
  const int undos = b.App().m_undo.GetUndoCount();
  b.Play(Script().Drag({40, 40}, {60, 50}));
  // A hard box at full opacity replaces the value outright, 220 by 30. The pixel lies in the path
  // of the drag and not in the box at its first point, which ends at x 40.
  EXPECT_EQ(b.At(b.m_other, 45, 40), 30u);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x)
      ASSERT_EQ(b.At(b.m_cur, x, y), 30u);
  b.App().m_undo.Undo();
  EXPECT_EQ(b.At(b.m_other, 45, 40), 220u);
  EXPECT_EQ(b.App().m_undo.GetUndoCount(), undos);
}

TEST(SmudgeLayerTest, RefusedLayersAndEscPaintNothing)
{
  struct Case
  {
    int type, item, curBits;
    // The messages expected for one click, compared as a whole list: a refusal has to speak once
    // and not again on release. The third case does choose another layer and is refused for the 24
    // bit depth of the current one.
    std::vector<int> messages;
  } cases[] = {
    {SMUDGELAYER_MOVE, 0, 8, {SMUDGELAYER_STRING_ANOTHER}},
    {SMUDGELAYER_COPY_COLOR, 0, 8, {SMUDGELAYER_STRING_ANOTHER}},
    {SMUDGELAYER_COPY_COLOR, 1, 24, {SMUDGELAYER_STRING_8BIT}},
  };
  for (const Case& c : cases)
  {
    CLayerBench b(55, 255, c.curBits);
    b.Tool(c.type, 0, c.item);
    b.Play(Script().Click({50, 50}));
    EXPECT_EQ(b.Host().m_messages, c.messages) << c.type;
    EXPECT_EQ(b.At(b.m_other, 45, 45), 255u);
  }
  CLayerBench b(55, 255);
  b.Tool(SMUDGELAYER_MOVE, 1, 1);
  // Esc comes while the button is still down, and the release after it must not bring the stroke
  // back. A finished move would have left 255 at (45, 45), as in the first test; unlike a refusal,
  // giving up shows no message.
  b.Play(Script().Down(50, 50).Move(55, 55).Key(27).Up(55, 55));
  EXPECT_EQ(b.At(b.m_cur, 45, 45), 55u);
  EXPECT_TRUE(b.Host().m_messages.empty());
}

TEST(SmudgeLayerTest, EverySessionStartsWithMove)
{
  CLayerBench b(55, 255);
  WriteProfileInt(SMUDGELAYER_SECTION, "TypeSel", SMUDGELAYER_DARKEN);
  EXPECT_EQ(b.Start<CSmudgeLayerTool>(SMUDGELAYER_COMMAND)->m_nType, SMUDGELAYER_DARKEN);
  // The first Start shows that the stored type is honoured, so it is the registration in between
  // that brings back Move, not the start of a tool.
  RegisterBrushTools();
  EXPECT_EQ(b.Start<CSmudgeLayerTool>(SMUDGELAYER_COMMAND)->m_nType, SMUDGELAYER_MOVE);
}
} // namespace
