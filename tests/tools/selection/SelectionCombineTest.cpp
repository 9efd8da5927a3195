// The selection steps every region tool shares: combination by Shift and
// Ctrl, crop, the move drag, the cursors and the popup, on 8 x 8 layers.
#include "imaging/SelectionMask.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/BoxSelectTools.h"
#include "tools/selection/RegionTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Rows = std::vector<std::string>;

class SelectionCombineTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_layer = MakeFixture(8, 8, 8);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 4, 4, 8, 8); // client pixel = layer pixel
    m_bench.App().m_bRegionValid = TRUE;
  }
  CToolHost& Host() { return m_bench.Host(); }
  // The selection as 8 rows of the layer.
  Rows Selection() { return MaskRows(Host().SelectionOnLayer(8, 8), 8, 8); }
  // Combines a full rectangle with the current selection.
  void CombineRect(RECT r, UINT flags)
  {
    auto shape = MakeShapeMask(r);
    for (int y = 0; y < r.bottom - r.top; ++y)
      shape->FillRowSpan(0, y, 0, r.right - r.left);
    CombineWithSelection(std::move(shape), r, flags);
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};

struct COMBINECASE
{
  const char* name;
  RECT old;   // empty: no selection before
  RECT shape;
  UINT flags;
  Rows expected;
  RECT rect; // the selection rectangle afterwards ({0,0,0,0}: none)
};

TEST_F(SelectionCombineTest, ModesAndOverlaps)
{
  const UINT S = REGION_MK_SHIFT, C = REGION_MK_CONTROL;
  const COMBINECASE cases[] = {
      {"replace", {1, 1, 3, 3}, {4, 4, 6, 6}, 0,
       {"........", "........", "........", "........", "....##..", "....##..", "........", "........"},
       {4, 4, 6, 6}},
      {"add overlapping", {1, 1, 4, 4}, {3, 3, 5, 5}, S,
       {"........", ".###....", ".###....", ".####...", "...##...", "........", "........", "........"},
       {1, 1, 5, 5}},
      {"add far spans both, uncropped", {0, 0, 2, 2}, {6, 6, 8, 8}, S,
       {"##......", "##......", "........", "........", "........", "........", "......##", "......##"},
       {0, 0, 8, 8}},
      {"subtract part, cropped", {1, 1, 5, 5}, {1, 1, 5, 3}, C,
       {"........", "........", "........", ".####...", ".####...", "........", "........", "........"},
       {1, 3, 5, 5}},
      {"subtract all leaves none", {2, 2, 4, 4}, {0, 0, 8, 8}, C, Rows(8, "........"), {0, 0, 0, 0}},
      {"intersect overlap, cropped", {0, 0, 4, 4}, {2, 2, 6, 6}, S | C,
       {"........", "........", "..##....", "..##....", "........", "........", "........", "........"},
       {2, 2, 4, 4}},
      {"intersect disjoint leaves none", {0, 0, 2, 2}, {5, 5, 7, 7}, S | C, Rows(8, "........"), {0, 0, 0, 0}},
      {"subtract without selection replaces", {0, 0, 0, 0}, {2, 3, 4, 4}, C,
       {"........", "........", "........", "..##....", "........", "........", "........", "........"},
       {2, 3, 4, 4}},
      {"intersect without selection replaces", {0, 0, 0, 0}, {2, 3, 4, 4}, S | C,
       {"........", "........", "........", "..##....", "........", "........", "........", "........"},
       {2, 3, 4, 4}},
  };
  for (const COMBINECASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    Host().ClearSelection();
    if (c.old.right > c.old.left)
      CombineRect(c.old, 0);
    CombineRect(c.shape, c.flags);
    EXPECT_EQ(Selection(), c.expected);
    const RECT r = Host().SelectionRect();
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}));
    EXPECT_EQ(Host().SelectionMask() != nullptr, c.rect.right > c.rect.left);
  }
}

TEST_F(SelectionCombineTest, ShapeMaskDecidesPixelsAndEmptyRectChangesNothing)
{
  CombineRect({0, 0, 8, 8}, 0);
  // A ring: only its 0 bytes subtract.
  auto ring = MakeMask({"###", "#.#", "###"});
  CombineWithSelection(std::move(ring), {2, 2, 5, 5}, REGION_MK_CONTROL);
  EXPECT_EQ(Selection(), (Rows{"########", "########", "##...###", "##.#.###", "##...###", "########", "########",
                               "########"}));
  const int sets = Host().m_nSelectionSets;
  CombineWithSelection(nullptr, {3, 3, 3, 3}, REGION_MK_SHIFT);
  CombineWithSelection(nullptr, {3, 3, 3, 3}, 0);
  EXPECT_EQ(Host().m_nSelectionSets, sets);
  EXPECT_EQ(Host().CountOf("InvalidateView erase"), 4); // every combination repaints the view
}

// Patterned masks in every arrangement of the two boxes (one inside the
// other, overlapping, side by side, far apart) against the rule pixel by
// pixel: add selects where either does, intersect where both do; a partly
// selected old byte (the '?' of 128) keeps its value where the shape is not 0.
TEST_F(SelectionCombineTest, AddAndIntersectFollowThePixelRuleInEveryArrangement)
{
  const UINT S = REGION_MK_SHIFT, C = REGION_MK_CONTROL;
  const struct
  {
    const char* name;
    RECT old, shape;
  } boxes[] = {
      {"shape holds old", {2, 2, 5, 5}, {1, 1, 7, 7}},   {"old holds shape", {0, 0, 7, 7}, {2, 1, 5, 6}},
      {"same box", {1, 1, 6, 6}, {1, 1, 6, 6}},         {"overlapping", {0, 1, 5, 5}, {3, 3, 8, 7}},
      {"side by side", {0, 2, 3, 5}, {5, 0, 8, 8}},     {"far corners", {0, 0, 2, 2}, {6, 6, 8, 8}},
      {"shape left of old", {5, 1, 8, 4}, {0, 3, 3, 8}},
  };
  // A checker with a partly selected byte for the old mask, stripes for the
  // shape, both in layer coordinates.
  auto oldByte = [](int x, int y) -> BYTE { return x == 2 && y == 2 ? 128 : (x + y) % 2 ? 0 : 255; };
  auto shapeByte = [](int x, int) -> BYTE { return x % 3 == 1 ? 255 : 0; };
  auto inside = [](const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
  auto make = [](const RECT& r, auto byte) {
    auto mask = MakeShapeMask(r);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        mask->SetPixelRaw(byte(x, y), x - r.left, y - r.top);
    return mask;
  };
  for (const auto& b : boxes)
    for (UINT flags : {S, S | C})
    {
      SCOPED_TRACE(std::string(b.name) + (flags & C ? " intersect" : " add"));
      Host().SetSelection(make(b.old, oldByte), b.old);
      CombineWithSelection(make(b.shape, shapeByte), b.shape, flags);
      std::vector<BYTE> expected(64, 255);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
          const BYTE o = inside(b.old, x, y) ? oldByte(x, y) : 255;
          const bool t = inside(b.shape, x, y) && shapeByte(x, y) == 0;
          expected[y * 8 + x] = flags & C ? (t ? o : 255) : (t ? 0 : o);
        }
      EXPECT_EQ(MaskRows(Host().SelectionOnLayer(8, 8), 8, 8), MaskRows(expected, 8, 8));
      if (flags == S)
      {
        // An add is not cropped: the rectangle spans both boxes.
        const RECT r = Host().SelectionRect();
        EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
                  (std::vector<LONG>{std::min(b.old.left, b.shape.left), std::min(b.old.top, b.shape.top),
                                     std::max(b.old.right, b.shape.right), std::max(b.old.bottom, b.shape.bottom)}));
      }
    }
}

TEST_F(SelectionCombineTest, PartlySelectedBytesSurviveIntersection)
{
  auto mask = MakeMask({"####", "####"});
  mask->SetPixelRaw(128, 1, 0);
  Host().SetSelection(std::move(mask), {0, 0, 4, 2});
  CombineRect({1, 0, 3, 2}, REGION_MK_SHIFT | REGION_MK_CONTROL);
  EXPECT_EQ(MaskRows(*Host().SelectionMask()), (Rows{"?#", "##"}));
}

TEST(CropMaskToSelectionTest, Table)
{
  CToolBench bench; // tile memory for the masks
  struct CASE
  {
    Rows mask;
    RECT in;
    Rows out;
    RECT rect;
  };
  const CASE cases[] = {
      {{"....", ".#..", "..#.", "...."}, {10, 20, 14, 24}, {"#.", ".#"}, {11, 21, 13, 23}},
      {{"#...", "....", "....", "...#"}, {0, 0, 4, 4}, {"#...", "....", "....", "...#"}, {0, 0, 4, 4}},
      {{"....", "...."}, {5, 5, 9, 7}, {"....", "...."}, {5, 5, 9, 7}}, // nothing selected: unchanged
      {{"...", "..#"}, {-3, -2, 0, 0}, {"#"}, {-1, -1, 0, 0}},
  };
  for (const CASE& c : cases)
  {
    auto mask = MakeMask(c.mask);
    RECT r = c.in;
    CropMaskToSelection(mask.get(), &r);
    EXPECT_EQ(MaskRows(*mask), c.out);
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}));
  }
}

TEST_F(SelectionCombineTest, CursorByModifiersAndPlace)
{
  Host().SetSelection(MakeMask({"#.", ".#"}), {2, 2, 4, 4});
  CMarqueeTool* tool = m_bench.Start<CMarqueeTool>(603);
  struct CASE
  {
    UINT mods;
    POINT at;
    int cursor;
    BOOL move;
  } cases[] = {
      {0, {2, 2}, 218, TRUE},                                    // selected pixel
      {0, {3, 2}, 205, FALSE},                                   // inside the box, not selected
      {0, {6, 6}, 205, FALSE},                                   // outside
      {HARNESS_MK_SHIFT, {2, 2}, 216, FALSE},                    // add
      {HARNESS_MK_CONTROL, {2, 2}, 217, FALSE},                  // subtract
      {HARNESS_MK_SHIFT | HARNESS_MK_CONTROL, {2, 2}, 219, FALSE}, // intersect
  };
  for (const CASE& c : cases)
  {
    Script s;
    if (c.mods & HARNESS_MK_SHIFT)
      s.Shift();
    if (c.mods & HARNESS_MK_CONTROL)
      s.Ctrl();
    m_bench.Play(s.Move(c.at.x, c.at.y));
    EXPECT_EQ(Host().Cursor(), c.cursor) << c.at.x << "," << c.at.y << " mods " << c.mods;
    EXPECT_EQ(tool->m_bMoveSelection, c.move);
  }
  // Shift going down shows the add cursor at once, without a move.
  m_bench.Play(Script().Move(6, 6));
  m_bench.Play(Script().KeyDown(16));
  EXPECT_EQ(Host().Cursor(), 216);
  m_bench.Play(Script().KeyUp(16));
  EXPECT_EQ(Host().Cursor(), 205);
  const std::size_t shown = Host().m_cursors.size();
  m_bench.Play(Script().KeyUp(65)); // other keys leave the cursor alone
  EXPECT_EQ(Host().m_cursors.size(), shown);
}

TEST_F(SelectionCombineTest, MoveDragMovesOnlyTheRectangle)
{
  for (int zoom : {1, 2, -2})
  {
    SCOPED_TRACE(zoom);
    m_bench.SetView(zoom, 4, 4);
    Host().SetSelection(MakeMask({"##.", ".##"}), {2, 2, 5, 4});
    m_bench.Start<CMarqueeTool>(603);
    const int z = zoom > 0 ? zoom : 1;
    const int step = zoom < 0 ? 2 : 1; // a reduced view moves by whole client pixels
    const POINT from = Host().ClientOf(2, 2);
    const POINT to = {from.x + 2 * z, from.y + 1 * z};
    m_bench.Play(Script().Drag(from, to));
    const RECT r = Host().SelectionRect();
    EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
              (std::vector<LONG>{2 + 2 * step, 2 + step, 5 + 2 * step, 4 + step}));
    EXPECT_EQ(MaskRows(*Host().SelectionMask()), (Rows{"##.", ".##"}));
    EXPECT_EQ(Host().m_nSelectionSets, 0);
    EXPECT_GT(Host().CountOf("DrawSelectionOutline"), 0);
    EXPECT_TRUE(Host().m_bWaitCursorOnDraw); // cleared only during the update
    EXPECT_TRUE(m_bench.Canvas().Clean());
    Host().m_calls.clear();
  }
}

TEST_F(SelectionCombineTest, InvalidateSelectionAreaCoversShiftedBoxWithinGrownClient)
{
  m_bench.SetView(2, 4, 4); // client 200 x 160: layer pixel 0 at client (98, 78)
  Host().SetSelection(MakeMask({"##", "##"}), {1, 1, 3, 3});
  m_bench.Start<CMarqueeTool>(603);
  const POINT tl = Host().ImageToClient({1, 1});
  InvalidateSelectionArea(Host().View(), 10, -4);
  ASSERT_EQ(Host().m_invalidated.size(), 1u);
  const RECT r = Host().m_invalidated[0];
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
            (std::vector<LONG>{tl.x + 10, tl.y - 4, tl.x + 4 + 10, tl.y + 4 - 4}));
  EXPECT_EQ(Host().CountOf("UpdateView"), 1);
  // Far off screen the area is clipped to the client rectangle grown by the
  // zoom.
  InvalidateSelectionArea(Host().View(), -1000, -1000);
  const RECT c = Host().m_invalidated[1];
  EXPECT_GE(c.left, -2);
  EXPECT_GE(c.top, -2);
  m_bench.App().m_bRegionValid = FALSE;
  InvalidateSelectionArea(Host().View(), 0, 0);
  EXPECT_EQ(Host().m_invalidated.size(), 2u);
}

TEST_F(SelectionCombineTest, PopupOnlyWithRegionOnAndMask)
{
  std::vector<UINT> handled;
  SetSelectionPopupHandler([&](CPaintTool&, UINT command) { handled.push_back(command); });
  m_bench.Start<CMarqueeTool>(603);
  m_bench.Play(Script().RDown(3, 3).RUp(3, 3)); // no mask
  EXPECT_TRUE(Host().m_popups.empty());
  Host().SetSelection(MakeMask({"#"}), {1, 1, 2, 2});
  m_bench.App().m_bRegionValid = FALSE;
  m_bench.Play(Script().RDown(3, 3).RUp(3, 3)); // region off, mask kept
  EXPECT_TRUE(Host().m_popups.empty());
  m_bench.App().m_bRegionValid = TRUE;
  Host().m_popupAnswers = {ID_CANCEL_SELECTION};
  m_bench.Play(Script().RDown(3, 4).RUp(3, 4));
  ASSERT_EQ(Host().m_popups.size(), 1u);
  EXPECT_EQ(Host().m_popups[0].first, IDR_SELECTION_POPUP);
  EXPECT_EQ(Host().m_popups[0].second.x, 1003); // the screen point of the click
  EXPECT_EQ(handled, std::vector<UINT>{ID_CANCEL_SELECTION});
  m_bench.Play(Script().RDown(3, 4).RUp(3, 4)); // nothing picked: nothing handled
  EXPECT_EQ(handled.size(), 1u);
  SetSelectionPopupHandler({});
}

} // namespace
