// The mirror operations on whole layers: which rows, columns and triangles
// land where (edge- and pixel-centred), regions crossing the image edges,
// the colour filter, opacity and soft blending, the ellipse, the undo step,
// and symmetry on random layers.
#include "adjust/Mirror.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "tests/adjust/AdjustTestSupport.h"
#include "tools/brushes/SpheroidProfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// Runs each mirror function on a small layer and compares raw pixel values with a copy taken
// before the call. The usual path is Use(), which hands a new layer to the bench, then Copy() or
// an undo check, then the operation with the options in m_o, and last a comparison against a table
// of which pixel should come from where. The copy has to be taken first, because the functions
// change the layer in place. Regions are half-open here: the right and bottom edges lie one past
// the last pixel.
DWORD Px(CTiledImage& img, int x, int y)
{
  DWORD v = 0;
  img.GetPixelRaw(&v, x, y);
  return v;
}

// Returns the raw values as a vector, so that one comparison covers a row and a failure prints its
// pixels.
std::vector<DWORD> Row(CTiledImage& img, int y)
{
  std::vector<DWORD> row;
  for (int x = 0; x < img.m_nWidth; ++x)
    row.push_back(Px(img, x, y));
  return row;
}

// Every pixel a different value where the depth allows, from a fixed seed.
std::unique_ptr<CTiledImage> RandomLayer(LayerKind kind, int width, int height, unsigned seed)
{
  // The same seed gives the same pixels on each run, so a failing case can be repeated. Values are
  // cut to 24 bits for Rgb and to 8 bits for the other kinds.
  auto layer = MakeKindFixture(kind, width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      layer->SetPixelRaw(kind == LayerKind::Rgb ? random() & 0xFFFFFF : random() & 0xFF, x, y);
  return layer;
}

class MirrorTest : public ::testing::Test
{
protected:
  // Makes the layer current. The previous one is freed by the assignment, so pointers from an
  // earlier call must not be used afterwards.
  CTiledImage* Use(std::unique_ptr<CTiledImage> layer)
  {
    m_layer = std::move(layer);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 0, 0);
    return m_layer.get();
  }
  // The rows (columns) of the layer before the operation.
  void Keep() { m_before = ImageBytes(*m_layer); }
  // An independent layer of the same size and depth with the same raw values. The palette is not
  // carried over, so compare pixels with it and not colours.
  std::unique_ptr<CTiledImage> Copy()
  {
    auto copy = MakeKindFixture(LayerKind::GreyRamp, 1, 1);
    copy->Create(m_layer->m_nWidth, m_layer->m_nHeight, m_layer->m_nBits, 0);
    for (int y = 0; y < m_layer->m_nHeight; ++y)
      for (int x = 0; x < m_layer->m_nWidth; ++x)
        copy->SetPixelRaw(Px(*m_layer, x, y), x, y);
    return copy;
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
  std::vector<BYTE> m_before;
  // The framework builds a new fixture for each test, so options set in one test do not reach the
  // next. Within a test they stay set from call to call.
  MIRROROPTIONS m_o;
};

// --- Horizontal and vertical axes -------------------------------------------------

struct ROWCASE
{
  const char* name;
  int top, bottom, axis, direction;
  int from, to, count; // rows from, from - 1, ... land on to, to + 1, ... (up: to, to - 1, ...)
};

TEST_F(MirrorTest, RowsLandOnTheirMirrorRowsAndNothingElseChanges)
{
  // If the region reaches further beyond the axis than before it, the axis row itself stays and
  // pairs add up to twice the axis: pivot 30 of 0 to 100 gives 29 + 31 = 60. Otherwise the axis
  // lies between two rows and pairs add up to one less: pivot 70 gives 69 + 70 = 139. The shorter
  // side limits the count, here to 30 rows.
  const ROWCASE cases[] = {
      {"30-row region, edge-centred", 10, 40, 25, MIRROR_DOWN, 24, 25, 15},
      {"31-row region, middle row fixed", 10, 41, 25, MIRROR_DOWN, 24, 26, 15},
      {"pivot 70, down", 0, 100, 70, MIRROR_DOWN, 69, 70, 30},
      {"pivot 30, down", 0, 100, 30, MIRROR_DOWN, 29, 31, 30},
      {"pivot 70, up", 0, 100, 70, MIRROR_UP, 70, 69, 30},
      {"pivot 30, up", 0, 100, 30, MIRROR_UP, 31, 29, 30},
  };
  for (LayerKind kind : {LayerKind::Indexed, LayerKind::Rgb, LayerKind::GreyRamp})
    for (const ROWCASE& c : cases)
    {
      SCOPED_TRACE(std::string(c.name) + ", kind " + std::to_string(int(kind)));
      CTiledImage* layer = Use(RandomLayer(kind, 12, 100, 7));
      const auto before = Copy();
      ASSERT_TRUE(MirrorHorizontal(layer, c.direction, RECT{0, c.top, 12, c.bottom}, c.axis, m_o));
      const int step = c.direction == MIRROR_DOWN ? 1 : -1;
      // For each row, the row it should now show, with -1 for unchanged. For pivot 70 down, row 70
      // comes from 69 and so on to row 99 from 40.
      std::vector<int> source(100, -1);
      for (int k = 0; k < c.count; ++k)
        source[c.to + step * k] = c.from - step * k;
      for (int y = 0; y < 100; ++y)
        ASSERT_EQ(Row(*layer, y), Row(*before, source[y] < 0 ? y : source[y])) << "row " << y;
    }
}

TEST_F(MirrorTest, UndoGivesBackExactlyTheReflectedRows)
{
  CTiledImage* layer = Use(RandomLayer(LayerKind::Rgb, 8, 100, 3));
  const CUndoCheck check(*layer);
  ASSERT_TRUE(MirrorHorizontal(layer, MIRROR_UP, RECT{0, 0, 8, 100}, 70, m_o));
  // Proves that the operation changed something; otherwise the comparison after the undo would
  // pass without testing anything.
  EXPECT_FALSE(check.Restored());
  m_bench.App().m_undo.Undo();
  EXPECT_EQ(check.Difference(), "");
}

TEST_F(MirrorTest, DownLeavesRowsWhoseSourceIsAboveTheImage)
{
  // Axis between rows 1 and 2 of a box reaching 6 rows above the image:
  // rows 1 and 0 land on 2 and 3; rows 4 .. 9 would come from above it.
  for (LayerKind kind : {LayerKind::Indexed, LayerKind::Rgb})
  {
    SCOPED_TRACE(int(kind));
    CTiledImage* layer = Use(RandomLayer(kind, 8, 20, 13));
    const auto before = Copy();
    // Eight rows lie on each side of the axis, so pairs add up to 3. Row 4 would need row -1 and
    // therefore stays.
    ASSERT_TRUE(MirrorHorizontal(layer, MIRROR_DOWN, RECT{0, -6, 8, 10}, 2, m_o));
    for (int y = 0; y < 20; ++y)
      EXPECT_EQ(Row(*layer, y), Row(*before, y == 2 ? 1 : y == 3 ? 0 : y)) << "row " << y;
  }
}

TEST_F(MirrorTest, UndoSavesOnlyTheReachBeyondTheAxis)
{
  struct CASE
  {
    const char* name;
    bool rows;       // Down on an 8 x 100 layer, else Right on 100 x 8
    int end, axis;   // the box runs from 0 to end along the axis' normal
  };
  const CASE cases[] = {
      {"down, pixel-centred, far edge", true, 100, 10},
      {"down, pixel-centred", true, 21, 10},
      {"down, edge-centred", true, 20, 10},
      {"right, pixel-centred, far edge", false, 100, 10},
      {"right, pixel-centred", false, 21, 10},
      {"right, edge-centred", false, 20, 10},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    CTiledImage* layer = Use(RandomLayer(LayerKind::Rgb, c.rows ? 8 : 100, c.rows ? 100 : 8, 17));
    const CUndoCheck check(*layer);
    const auto before = Copy();
    if (c.rows)
      ASSERT_TRUE(MirrorHorizontal(layer, MIRROR_DOWN, RECT{0, 0, 8, c.end}, c.axis, m_o));
    else
      ASSERT_TRUE(MirrorVertical(layer, MIRROR_RIGHT, RECT{0, 0, c.end, 8}, c.axis, m_o));
    // Read before the undo below, while the mirror's record is still the newest.
    const CUndoRecord* record = m_bench.App().m_undo.GetNewestRecord();
    ASSERT_NE(record, nullptr);
    const int from = c.rows ? record->y : record->x, to = from + (c.rows ? record->cy : record->cx);
    // Every changed line saved, and nothing past the reach (axis + 10).
    EXPECT_GE(from, c.axis);
    // With the axis on row 10, the ten rows above it land on 11 to 20, so the saved part may end
    // at 21. The edge-centred cases end one earlier.
    EXPECT_LE(to, c.axis + 11);
    for (int y = 0; y < layer->m_nHeight; ++y)
      for (int x = 0; x < layer->m_nWidth; ++x)
      {
        const int line = c.rows ? y : x;
        // Random neighbours can be equal by chance, so the test looks at pixels that did change
        // and asks that the record covers them.
        if (Px(*layer, x, y) != Px(*before, x, y))
        {
          ASSERT_TRUE(line >= from && line < to) << x << "," << y;
        }
      }
    m_bench.App().m_undo.Undo();
    EXPECT_EQ(check.Difference(), "");
  }
}

TEST_F(MirrorTest, PivotOnTheTopEdgeHasNoReach)
{
  CTiledImage* layer = Use(RandomLayer(LayerKind::Indexed, 8, 20, 5));
  Keep();
  // There are no rows before the axis to reflect. The call still reports success and leaves the
  // layer as it was, which lets the next call use the same layer.
  ASSERT_TRUE(MirrorHorizontal(layer, MIRROR_DOWN, RECT{0, 0, 8, 20}, 0, m_o));
  EXPECT_EQ(ImageBytes(*layer), m_before);
  ASSERT_TRUE(MirrorVertical(layer, MIRROR_RIGHT, RECT{0, 0, 8, 20}, 0, m_o));
  EXPECT_EQ(ImageBytes(*layer), m_before);
}

TEST_F(MirrorTest, ColumnsPairAboutTheAxisWhenTheRegionCrossesAnImageEdge)
{
  struct CASE
  {
    const char* name;
    int left, right, axis, direction;
    std::vector<std::pair<int, int>> moves; // destination column <- source column
  };
  // The pairing follows the region as given, not its part inside the image. For -4 to 6 with axis
  // 1, pairs add up to 1, so column 1 takes column 0 and column 2 would need -1. For 4 to 12 with
  // axis 8 they add up to 15, and column 5 would need column 10, which a 10-wide layer does not
  // have.
  const CASE cases[] = {
      {"whole width, right", 0, 10, 5, MIRROR_RIGHT, {{5, 4}, {6, 3}, {7, 2}, {8, 1}, {9, 0}}},
      {"whole width, odd, left", 0, 9, 4, MIRROR_LEFT, {{3, 5}, {2, 6}, {1, 7}, {0, 8}}},
      // Sources left of the image take no part; the axis stays between 0 and 1.
      {"crossing the left edge", -4, 6, 1, MIRROR_RIGHT, {{1, 0}}},
      {"crossing the left edge, pixel-centred", -3, 6, 1, MIRROR_RIGHT, {{2, 0}}},
      {"crossing the right edge, left", 4, 12, 8, MIRROR_LEFT, {{7, 8}, {6, 9}}},
      {"crossing the right edge, right", 4, 12, 8, MIRROR_RIGHT, {{8, 7}, {9, 6}}},
  };
  for (LayerKind kind : {LayerKind::Indexed, LayerKind::Rgb})
    for (const CASE& c : cases)
    {
      SCOPED_TRACE(c.name);
      CTiledImage* layer = Use(RandomLayer(kind, 10, 6, 11));
      const auto before = Copy();
      ASSERT_TRUE(MirrorVertical(layer, c.direction, RECT{c.left, 1, c.right, 5}, c.axis, m_o));
      for (int x = 0; x < 10; ++x)
      {
        // A column without an entry in the moves keeps its own pixels.
        int from = x;
        for (auto [to, src] : c.moves)
          if (to == x)
            from = src;
        // The region spans rows 1 to 4, so rows 0 and 5 must keep their pixels even in the
        // mirrored columns.
        for (int y = 0; y < 6; ++y)
          EXPECT_EQ(Px(*layer, x, y), Px(*before, y >= 1 && y < 5 ? from : x, y)) << x << "," << y;
      }
    }
}

// --- Diagonals -----------------------------------------------------------------------

TEST_F(MirrorTest, DiagonalsReflectTheirTrianglesOnly)
{
  struct CASE
  {
    const char* name;
    bool rising;
    int direction;
    std::vector<std::string> rows;
  };
  // The 4 x 4 square at (1, 1) of a 6 x 6 layer; digits name the pixels.
  const std::vector<std::string> layerRows = {"999999", "901239", "945679", "981239", "945679", "999999"};
  const CASE cases[] = {
      {"/ down: (0,0) to (3,3), (1,0) to (3,2), (3,0) fixed", true, MIRROR_DOWN,
       {"999999", "901239", "945629", "981519", "948409", "999999"}},
      {"/ left: the lower-right triangle goes up", true, MIRROR_LEFT,
       {"999999", "973739", "962679", "951239", "945679", "999999"}},
      {"\\ right: the lower-left triangle goes up", false, MIRROR_RIGHT,
       {"999999", "904849", "945159", "981269", "945679", "999999"}},
      {"\\ down: the upper-right triangle goes down", false, MIRROR_DOWN,
       {"999999", "901239", "915679", "926239", "937379", "999999"}},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.name);
    CTiledImage* layer = Use(MakeTextLayer(8, layerRows));
    // The 9s form a frame around the square, so a write outside it would show up.
    const RECT square{1, 1, 5, 5};
    ASSERT_TRUE(c.rising ? MirrorRisingDiagonal(layer, c.direction, square, m_o)
                         : MirrorFallingDiagonal(layer, c.direction, square, m_o));
    EXPECT_EQ(LayerRows(*layer), c.rows);
  }
}

TEST_F(MirrorTest, FullImageSquaresFollowTheLineThroughThePivot)
{
  // x + y = 120 inside 100 x 50: from (70, 50) to (100, 20).
  const RECT r = MirrorRisingSquare(100, 20, 100, 50);
  // RECT has no comparison of its own; as vectors the four edges are compared and printed
  // together.
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{70, 20, 100, 50}));
  // The line leaves the top edge at (20, 0) and meets the bottom at (70, 50), which makes a square
  // with sides of 50.
  const RECT f = MirrorFallingSquare(30, 10, 100, 50); // x - y = 20, down to the bottom
  EXPECT_EQ((std::vector<LONG>{f.left, f.top, f.right, f.bottom}), (std::vector<LONG>{20, 0, 70, 50}));
  const RECT g = MirrorFallingSquare(10, 30, 50, 100); // y - x = 20, out at the right
  EXPECT_EQ((std::vector<LONG>{g.left, g.top, g.right, g.bottom}), (std::vector<LONG>{0, 20, 50, 70}));
}

// --- Filter and blending --------------------------------------------------------------------

TEST_F(MirrorTest, OnlyListedColoursAreReflected)
{
  CTiledImage* layer = Use(MakeTextLayer(8, {"1212", "0000"}));
  // On the 8-bit layer the entry for index 2 lets the 2s through and holds the 1s back, so 1212
  // above 0000 turns the lower row into 0202.
  const MIRRORCOLOR listed[] = {{2, 0x123456}};
  m_o.nCount = 1;
  // The options keep just a pointer, so the array has to live until the mirror call is done.
  m_o.pColors = listed;
  ASSERT_TRUE(MirrorHorizontal(layer, MIRROR_DOWN, RECT{0, 0, 4, 2}, 1, m_o));
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"1212", "0202"}));

  // 24-bit: the source as a colour (red low) must be listed.
  CTiledImage* rgb = Use(MakeTextLayer(24, {"12", "00"}, {0x000000, 0x0000FF, 0xFF0000}));
  const MIRRORCOLOR red[] = {{0, 0x0000FF}}; // COLORREF red is stored 0xFF0000
  m_o.pColors = red;
  ASSERT_TRUE(MirrorHorizontal(rgb, MIRROR_DOWN, RECT{0, 0, 2, 2}, 1, m_o));
  EXPECT_EQ(Row(*rgb, 1), (std::vector<DWORD>{0x000000, 0xFF0000}));
}

TEST_F(MirrorTest, OpacityBlendsLevelsLayersAndCopiesPaletteIndices)
{
  m_o.bSoftCapable = TRUE;
  m_o.nOpacity = 50;
  CTiledImage* rgb = Use(MakeTextLayer(24, {"1", "0"}, {0x0A0B0C, 0xFF6403}));
  ASSERT_TRUE(MirrorHorizontal(rgb, MIRROR_DOWN, RECT{0, 0, 1, 2}, 1, m_o));
  // Each byte half and half, rounded down: (255 + 10) / 2, (100 + 11) / 2, (3 + 12) / 2.
  EXPECT_EQ(Px(*rgb, 0, 1), 0x843707u);

  CTiledImage* indexed = Use(MakeKindFixture(LayerKind::Indexed, 1, 2));
  // The mean of two palette indices is itself an index with no relation to either colour. An
  // indexed layer is therefore not soft capable, and the 200 is copied whole in spite of the 50
  // percent opacity.
  m_o.bSoftCapable = IsMirrorSoftCapable(indexed);
  EXPECT_FALSE(m_o.bSoftCapable);
  indexed->SetPixelRaw(200, 0, 0);
  indexed->SetPixelRaw(10, 0, 1);
  ASSERT_TRUE(MirrorHorizontal(indexed, MIRROR_DOWN, RECT{0, 0, 1, 2}, 1, m_o));
  EXPECT_EQ(Px(*indexed, 0, 1), 200u);
  // Switched back on for the grey layer, whose values are levels and can be averaged.
  m_o.bSoftCapable = TRUE;

  CTiledImage* grey = Use(MakeKindFixture(LayerKind::GreyRamp, 1, 2));
  EXPECT_TRUE(IsMirrorSoftCapable(grey));
  grey->SetPixelRaw(201, 0, 0);
  grey->SetPixelRaw(10, 0, 1);
  ASSERT_TRUE(MirrorHorizontal(grey, MIRROR_DOWN, RECT{0, 0, 1, 2}, 1, m_o));
  // (201 + 10) / 2 = 105.5, and the fraction is dropped.
  EXPECT_EQ(Px(*grey, 0, 1), 105u);
}

TEST_F(MirrorTest, SoftFadesFromTheAxisTowardsTheReach)
{
  CSpheroidProfile profile(40, 40);
  m_o.bSoftCapable = TRUE;
  m_o.bSoft = TRUE;
  m_o.nOpacity = 100;
  m_o.pProfile = &profile;
  CTiledImage* grey = Use(MakeKindFixture(LayerKind::GreyRamp, 20, 20));
  // With 0 in the lower half the target adds nothing to the blend, so each result is simply the
  // weight times 250.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      grey->SetPixelRaw(y < 10 ? 250 : 0, x, y);
  ASSERT_TRUE(MirrorHorizontal(grey, MIRROR_DOWN, RECT{0, 0, 20, 20}, 10, m_o));
  // The band is 20 x 20; row 10 + k takes weight (x, 10 - k).
  ASSERT_EQ(profile.Width(), 20);
  ASSERT_EQ(profile.Height(), 20);
  for (int k : {0, 4, 9})
    for (int x : {0, 10})
    {
      // A low profile weight means a strong reflection. The constant is 1 / 255, which brings the
      // weight to the range 0 to 1, and the factor 1.0 is the full opacity.
      const double alpha = (255 - profile.GetWeight(x, 10 - k)) * 1.0 * 0.00392156862745098;
      EXPECT_EQ(Px(*grey, x, 10 + k), DWORD(int(alpha * 250))) << x << "," << k;
    }
  // Strong next to the middle of the axis, faded at the band's rim.
  EXPECT_GT(Px(*grey, 10, 10), 200u);
  // Both pixels lie in the row farthest from the axis; the one at the side is nearer the rim and
  // must be fainter.
  EXPECT_LT(Px(*grey, 0, 19), Px(*grey, 10, 19));
}

TEST_F(MirrorTest, TheEllipseNarrowsEachRow)
{
  CTiledImage* layer = Use(RandomLayer(LayerKind::Indexed, 10, 10, 21));
  const auto before = Copy();
  std::vector<int> table(12);
  CPaintContext::EllipseSpanTable(table.data(), 10, 10);
  m_o.pEllipse = table.data();
  ASSERT_TRUE(MirrorHorizontal(layer, MIRROR_DOWN, RECT{0, 0, 10, 10}, 5, m_o));
  for (int k = 0; k < 5; ++k)
  {
    // The table gives how many pixels are left out at each end of a row. It is read for source row
    // 4 - k, and the target row 5 + k has the same width because the ellipse is symmetric about
    // the axis.
    const int e = table[4 - k];
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(Px(*layer, x, 5 + k), Px(*before, x, x >= e && x < 10 - e ? 4 - k : 5 + k)) << x << "," << k;
  }
  EXPECT_GT(table[0], 0); // the corners are outside
}

TEST_F(MirrorTest, EscStopsBetweenRowsAndUndoRestores)
{
  CTiledImage* layer = Use(RandomLayer(LayerKind::Rgb, 6, 40, 9));
  const CUndoCheck check(*layer);
  const auto before = Copy();
  // The third progress step reports Esc, which leaves two rows finished: 19 on 20 and 18 on 21.
  m_bench.Progress().m_nEscAt = 3;
  // Stopping early still counts as success, and the undo step below covers the rows already
  // written.
  ASSERT_TRUE(MirrorHorizontal(layer, MIRROR_DOWN, RECT{0, 0, 6, 40}, 20, m_o));
  EXPECT_EQ(Row(*layer, 21), Row(*before, 18)); // two rows done
  EXPECT_EQ(Row(*layer, 22), Row(*before, 22));
  m_bench.App().m_undo.Undo();
  EXPECT_TRUE(check.Restored());
}

TEST_F(MirrorTest, WritesHonourTheSelection)
{
  CTiledImage* layer = Use(MakeTextLayer(8, {"1234", "5678", "0000", "0000"}));
  auto mask = MakeMask({"#.#.", "#.#."});
  // The mask is laid over the rectangle, so its first row stands for row 2 of the layer.
  m_bench.Host().SetSelection(std::move(mask), RECT{0, 2, 4, 4});
  m_bench.App().m_bRegionValid = TRUE;
  ASSERT_TRUE(MirrorRisingDiagonal(layer, MIRROR_DOWN, RECT{0, 0, 4, 4}, m_o));
  // Only columns 0 and 2 of rows 2 and 3 are selected: (1,1) -> (2,2) and
  // (0,1) -> (2,3) are written, (0,0) -> (3,3) and (1,0) -> (3,2) are not.
  EXPECT_EQ(LayerRows(*layer), (std::vector<std::string>{"1234", "5678", "0060", "0050"}));
}

// --- Random layers ----------------------------------------------------------------------------

TEST_F(MirrorTest, RegionsAreSymmetricAfterwardsAndOutsideIsUntouched)
{
  std::mt19937 random(1234);
  for (int round = 0; round < 40; ++round)
  {
    const LayerKind kind = round % 2 ? LayerKind::Rgb : LayerKind::Indexed;
    CTiledImage* layer = Use(RandomLayer(kind, 23, 19, round));
    const auto before = Copy();
    const int axis = round % 4, direction = int(random() % 4);
    // The region starts at -3 at the lowest and can end past the right or bottom edge, so many
    // rounds cross an image edge.
    const int l = int(random() % 18) - 3, t = int(random() % 14) - 3;
    int w = 3 + int(random() % 12), h = 3 + int(random() % 12);
    // The diagonal mirrors are given squares.
    if (axis >= 2)
      h = w;
    const RECT r{l, t, l + w, t + h};
    SCOPED_TRACE("round " + std::to_string(round));
    // A function may refuse a direction that does not suit its axis. The layer must then be
    // unchanged everywhere, not just outside the region.
    bool ran = false;
    switch (axis)
    {
    case 0: ran = MirrorHorizontal(layer, direction, r, t + h / 2, m_o); break;
    case 1: ran = MirrorVertical(layer, direction, r, l + w / 2, m_o); break;
    case 2: ran = MirrorRisingDiagonal(layer, direction, r, m_o); break;
    default: ran = MirrorFallingDiagonal(layer, direction, r, m_o); break;
    }
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < 23 && y < 19; };
    for (int y = 0; y < 19; ++y)
      for (int x = 0; x < 23; ++x)
      {
        const bool inRect = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (!inRect || !ran)
        {
          ASSERT_EQ(Px(*layer, x, y), Px(*before, x, y)) << x << "," << y;
          continue;
        }
        // The mirror position of (x, y).
        int mx = x, my = y;
        // An odd height has a middle row that maps to itself: t = 0 and h = 5 give 4 - y. An even
        // height has its axis between rows: h = 4 gives 3 - y.
        if (axis == 0)
          my = (h % 2 ? 2 * (t + h / 2) : 2 * (t + h / 2) - 1) - y;
        else if (axis == 1)
          mx = (w % 2 ? 2 * (l + w / 2) : 2 * (l + w / 2) - 1) - x;
        else if (axis == 2)
        {
          // Reflection about /: the distance from the bottom becomes the distance from the left,
          // and the distance from the right becomes the distance from the top. In a 4 x 4 square
          // at the origin (0, 0) pairs with (3, 3).
          mx = l + (t + h - 1 - y);
          my = t + (l + w - 1 - x);
        }
        else
        {
          mx = l + (y - t);
          my = t + (x - l);
        }
        // Both ends inside the image: the pair is equal, whichever side won.
        if (inside(mx, my))
        {
          ASSERT_EQ(Px(*layer, x, y), Px(*layer, mx, my)) << x << "," << y << " ~ " << mx << "," << my;
        }
      }
  }
}

} // namespace
