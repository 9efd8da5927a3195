/*
 * These tests check how an image is cut into columns and rows and how the cuts become overlapping
 * tiles. The first half works on CTileCuts alone, whose pieces are stored without overlap and add
 * up to the image; a printed piece gains half the overlap at each inner edge. The second half
 * takes the cuts from a selected image, edits them, applies them with TileSelectedImage and reads
 * them back from the tiles. An overlap has to be set before the columns are typed, since the
 * limits of a column depend on it.
 */
#include "jobs/JobTiling.h"
#include "tests/jobs/JobBlockSupport.h"

#include <gtest/gtest.h>


namespace {

using Pieces = std::vector<double>;

// Sets the sizes and limits but no pieces. A test then assigns the lists itself or calls Reset,
// which makes one piece of the whole image in each direction.
CTileCuts MakeCuts(double totalH, double totalV, double overlapH, double overlapV, double printable)
{
  CTileCuts cuts;
  cuts.m_dTotalH = totalH;
  cuts.m_dTotalV = totalV;
  cuts.m_dOverlapH = overlapH;
  cuts.m_dOverlapV = overlapV;
  cuts.m_dPrintable = printable;
  return cuts;
}

void ExpectPieces(const Pieces& actual, const Pieces& expected, const char* name, double tolerance = 1e-9)
{
  // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves only this
  // helper, so the calling test goes on with its next case.
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < actual.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], tolerance) << name << " piece " << i;
}

// An end column prints 2.5 more than its width and a middle one 5 more, so with 162 printable they
// may be 159.5 and 157 wide. In the fifth case 159.5 leaves a rest of 1, below the minimum of 2.5.
// Merged, the column would be 160.5 and need 163, so the rest is raised to 2.5 and the column
// gives way to 158.
TEST(JobTilingTest, ATypedColumnKeepsTheColumnsAddingUpToTheImage)
{
  struct
  {
    const char* name;
    double total, printable;
    Pieces from;
    std::size_t column;
    double value;
    Pieces to;
  } const cases[] = {
      {"rest becomes a column", 200, 162, {200}, 0, 150, {150, 50}},
      {"cut to the image, then to the printable width", 200, 162, {200}, 0, 300, {159.5, 40.5}},
      {"a first column is at least half the overlap", 200, 300, {200}, 0, 1, {2.5, 197.5}},
      {"a small rest goes into the last column", 200, 300, {200}, 0, 198.5, {200}},
      {"a last column too wide to print is split", 160.5, 162, {160.5}, 0, 159.5, {158, 2.5}},
      {"the last column gives up what is too much", 200, 300, {100, 60, 40}, 1, 90, {100, 90, 10}},
      {"a last column left too small is merged back", 200, 300, {100, 60, 40}, 1, 99, {100, 100}},
      {"the whole image in one column takes the others off", 200, 300, {100, 60, 40}, 0, 250, {200}},
      {"a middle column prints a whole overlap more", 400, 162, {100, 100, 200}, 1, 200, {100, 157, 143}},
  };
  for (const auto& c : cases)
  {
    CTileCuts cuts = MakeCuts(c.total, 0, 5, 0, c.printable);
    cuts.m_aColWidths = c.from;
    // A wider column takes from the last one, not from its neighbour: 60 to 90 in {100, 60, 40}
    // leaves the last 10. Typing 99 would leave it 1, less than half the overlap, so that goes
    // back into the typed column, which becomes 100.
    cuts.SetColumn(c.column, c.value);
    ExpectPieces(cuts.m_aColWidths, c.to, c.name);
  }
}

// The printable width of 162 is set but must not limit a row, so 250 is accepted. The minimum of
// half the overlap still holds: 299 of 300 leaves 1, less than 2, and the row takes it all.
TEST(JobTilingTest, ATypedRowHasNoPrintableLimitAndEndsTheImage)
{
  struct
  {
    const char* name;
    Pieces from;
    std::size_t row;
    double value;
    Pieces to;
  } const cases[] = {
      {"rest becomes a row", {300}, 0, 100, {100, 200}},
      {"longer than the printable width is fine", {300}, 0, 250, {250, 50}},
      {"a row reaching the end drops the rows after it", {100, 100, 100}, 1, 500, {100, 200}},
      {"a small rest goes into the last row", {300}, 0, 299, {300}},
  };
  for (const auto& c : cases)
  {
    CTileCuts cuts = MakeCuts(0, 300, 0, 4, 162);
    cuts.m_aRowHeights = c.from;
    cuts.SetRow(c.row, c.value);
    ExpectPieces(cuts.m_aRowHeights, c.to, c.name);
  }
}

// Each cut is widened by 2.5 to both sides, so a cut at 150 gives ranges ending at 152.5 and
// starting at 147.5. The outer edges of the image are not widened. The middle column of 80
// therefore prints 85, from 57.5 to 142.5.
TEST(JobTilingTest, RangesOverlapByTheOverlapAndStayInTheImage)
{
  CTileCuts cuts = MakeCuts(200, 80, 5, 2, 162);
  cuts.Reset();
  // One piece is the whole image, no overlap added.
  EXPECT_EQ(cuts.RowRanges(), (std::vector<std::pair<double, double>>{{0, 80}}));
  cuts.SetColumn(0, 150);
  EXPECT_EQ(cuts.ColumnRanges(), (std::vector<std::pair<double, double>>{{0, 152.5}, {147.5, 200}}));
  cuts.m_aColWidths = {60, 80, 60};
  EXPECT_EQ(cuts.ColumnRanges(), (std::vector<std::pair<double, double>>{{0, 62.5}, {57.5, 142.5}, {137.5, 200}}));
}

// The overlap across must be less than the image width and at most half the printable width, so 81
// passes and 81.5 does not. The overlap along only has to be less than the image length. Zero is
// allowed in both directions.
TEST(JobTilingTest, OverlapsThatCannotBeCutAreRefused)
{
  struct
  {
    double overlapH, overlapV;
    bool can;
  } const cases[] = {{5, 2, true}, {200, 2, false}, {81, 2, true}, {81.5, 2, false}, {5, 80, false}, {0, 0, true}};
  for (const auto& c : cases)
  {
    EXPECT_EQ(MakeCuts(200, 80, c.overlapH, c.overlapV, 162).CanApply(), c.can) << c.overlapH << " " << c.overlapV;
  }
}

// With overlap 10 an end column may be 157 wide and a middle one 152. In {160, 90, 155} the first
// gives up 3; the last also gives up 3, because the excess becomes a new column after it and makes
// it a middle one. The new end column is 6, above the minimum of 5. In {2, 150, 46, 2} the first
// needs 3 more: the last column supplies 2 and disappears, and the one before it supplies 1.
TEST(JobTilingTest, ANewOverlapKeepsTheColumnsPrintableAndTheEndsAtHalfTheOverlap)
{
  struct
  {
    const char* name;
    double total, overlap;
    Pieces from, to;
    bool can;
  } const cases[] = {
      {"nothing to change", 200, 6, {150, 50}, {150, 50}, true},
      {"a first column too wide gives up the excess at the end", 200, 10, {165, 35}, {157, 35, 8}, true},
      {"the excess merged when below half the overlap", 200, 6, {160, 40}, {159, 41}, true},
      {"a last column is no end once others were cut", 405, 10, {160, 90, 155}, {157, 90, 152, 6}, true},
      {"a first column raised takes from the last", 200, 10, {2, 150, 48}, {5, 150, 45}, true},
      {"a first column raised takes the last away", 200, 10, {2, 150, 46, 2}, {5, 150, 45}, true},
      {"a last column below half the overlap merged back", 200, 10, {100, 96, 4}, {100, 100}, true},
      {"an overlap as large as the image is refused", 200, 200, {150, 50}, {150, 50}, false},
      {"an overlap above half the printable width is refused", 200, 82, {150, 50}, {150, 50}, false},
  };
  for (const auto& c : cases)
  {
    CTileCuts cuts = MakeCuts(c.total, 100, 5, 0, 162);
    cuts.m_aColWidths = c.from;
    EXPECT_EQ(cuts.OnOverlapHChange(c.overlap), c.can) << c.name;
    // The new overlap is stored even when it is refused; only the columns stay as they were.
    // CanApply and TileSelectedImage must therefore cope with such a value.
    EXPECT_DOUBLE_EQ(cuts.m_dOverlapH, c.overlap) << c.name;
    ExpectPieces(cuts.m_aColWidths, c.to, c.name);
  }
}

// Overlap 20 asks for at least 10 at both ends. A first row of 4 is raised by 6 at the cost of the
// last, 296 to 290, and a last row of 5 is joined to the one before it.
TEST(JobTilingTest, ANewOverlapAlongRaisesTheFirstRowAndMergesASmallLastOne)
{
  struct
  {
    const char* name;
    double overlap;
    Pieces from, to;
    bool can;
  } const cases[] = {
      {"rows stay", 4, {100, 200}, {100, 200}, true},
      {"first row raised", 20, {4, 296}, {10, 290}, true},
      {"last row merged, no printable limit", 20, {100, 195, 5}, {100, 200}, true},
      {"two rows merge into one", 20, {295, 5}, {300}, true},
      {"overlap as long as the image", 300, {100, 200}, {100, 200}, false},
  };
  for (const auto& c : cases)
  {
    CTileCuts cuts = MakeCuts(200, 300, 5, 0, 162);
    cuts.m_aRowHeights = c.from;
    EXPECT_EQ(cuts.OnOverlapVChange(c.overlap), c.can) << c.name;
    ExpectPieces(cuts.m_aRowHeights, c.to, c.name);
  }
}

TEST(JobTilingTest, PiecesOfATileSetBecomeWidthsWithoutTheOverlap)
{
  // Starts in pixels, sizes in cm with the overlaps the tiles print.
  const std::vector<std::pair<int, double>> pieces = {{14750, 52.5}, {0, 152.5}};
  // The pieces are given out of order and are sorted by their start. An end piece loses half the
  // overlap, 152.5 to 150, and a middle one the whole, 85 to 80. The flag turns the order round
  // for frames that run against the source.
  ExpectPieces(CJobLayout::LoadTileCuts(pieces, 5, FALSE), {150, 50}, "ascending");
  ExpectPieces(CJobLayout::LoadTileCuts(pieces, 5, TRUE), {50, 150}, "descending");
  ExpectPieces(CJobLayout::LoadTileCuts({{0, 62.5}, {5750, 85}, {13750, 62.5}}, 5, FALSE), {60, 80, 60}, "three");
}

class JobTileApplyTest : public JobBlockTest
{
};

TEST_F(JobTileApplyTest, TheCutsReplaceTheImageByOverlappingTilesAndCutAgainFromTheSet)
{
  CPlacedImage* p = Add(200, 50);
  // The cuts take their overlap from the record, so it has to be set before SelectedImageCuts is
  // called.
  p->m_dTileOverlapX = 5;
  Select(p);
  CTileCuts cuts = m_layout->SelectedImageCuts();
  EXPECT_EQ(cuts.m_aColWidths, Pieces{200});
  cuts.SetColumn(0, 150);
  const std::string before = Text();
  m_layout->TileSelectedImage(cuts);
  ASSERT_EQ(Count(), 2);
  CPlacedImage* first = m_layout->m_pSelImage;
  // The selected tile is the first column, but the place of the two tiles in the list is left
  // open. The other one is whichever record is not selected.
  CPlacedImage* second = m_layout->m_pImages == first ? first->m_pNext : m_layout->m_pImages;
  EXPECT_EQ(first->m_pTileHead, first);
  EXPECT_EQ(second->m_pTileHead, first);
  EXPECT_DOUBLE_EQ(first->m_dWidth, 152.5);
  EXPECT_DOUBLE_EQ(second->m_dWidth, 52.5);
  // 100 pixels a centimetre: the tiles share 5 cm of the image.
  EXPECT_EQ(first->m_nSrcRight - second->m_nSrcLeft + 1, 500);
  // The image is 20000 pixels wide and the right edge is inclusive. The tiles cover 0 to 15249 and
  // 14750 to 19999, so they share 500 columns.
  EXPECT_EQ(second->m_nSrcRight, 19999);
  EXPECT_DOUBLE_EQ(second->m_dTileOverlapX, 5);
  ExpectOneUndoStep(before);

  // A tile opens with the columns of its set and is cut again from them;
  // the old set goes whole.
  const std::string tiled = Text();
  CTileCuts again = m_layout->SelectedImageCuts();
  ExpectPieces(again.m_aColWidths, {150, 50}, "read back");
  again.SetColumn(0, 100); // the columns after it stay: 100, 50, 50
  m_layout->TileSelectedImage(again);
  ASSERT_EQ(Count(), 3);
  EXPECT_DOUBLE_EQ(m_layout->m_pSelImage->m_dWidth, 102.5);
  EXPECT_EQ(m_layout->m_pSelImage->m_nSrcLeft, 0);
  // The first column is 100 wide plus 2.5 of overlap: 10250 pixels, 0 to 10249.
  EXPECT_EQ(m_layout->m_pSelImage->m_nSrcRight, 10249);
  // One undo must bring back the two old tiles together, not the uncut image.
  m_layout->OnUndo();
  EXPECT_EQ(Text(), tiled);
}

// TileSelectedImage checks the cuts itself, whatever a caller has put into the fields. A refusal
// must leave neither a changed layout nor an undo step.
TEST_F(JobTileApplyTest, CutsThatCannotBeAppliedChangeNothing)
{
  Select(Add(100, 50));
  // An overlap as long as the image, and overlaps below nothing (tiles with
  // gaps between them).
  const std::pair<double, double> overlaps[] = {{0, 50}, {-1, 0}, {0, -0.5}};
  for (const auto& [across, along] : overlaps)
  {
    CTileCuts cuts = m_layout->SelectedImageCuts();
    cuts.m_dOverlapH = across;
    cuts.m_dOverlapV = along;
    const std::string before = Text();
    m_layout->TileSelectedImage(cuts);
    EXPECT_EQ(Text(), before) << across << " " << along;
    EXPECT_EQ(m_layout->m_undo.m_nCount, 0) << across << " " << along;
  }
}

TEST_F(JobTileApplyTest, ATileSetOpensWithItsColumnsAndRowsAtEveryTurnAndMirror)
{
  for (int angle : {0, 90, 180, 270})
    for (BOOL mirror : {FALSE, TRUE})
    {
      // A new layout for each turn and mirror, so that the count of 6 includes no tiles of the
      // round before.
      m_layout = MakeLayout();
      CPlacedImage* p = Add(150, 50);
      p->m_nImageAngle = p->m_nAngle = angle;
      p->m_bMirror = mirror;
      Select(p);
      CTileCuts cuts = m_layout->SelectedImageCuts();
      // The overlaps come first because changing one may cut the pieces anew. The lists assigned
      // below then stand as written, three columns by two rows.
      cuts.OnOverlapHChange(4);
      cuts.OnOverlapVChange(2);
      cuts.m_aColWidths = {90, 35, 25};
      cuts.m_aRowHeights = {30, 20};
      m_layout->TileSelectedImage(cuts);
      ASSERT_EQ(Count(), 6) << angle;
      // Any tile of the set opens with the cuts it was made by.
      Select(m_layout->m_pImages);
      const CTileCuts again = m_layout->SelectedImageCuts();
      const std::string name = std::to_string(angle) + (mirror ? " mirrored" : "");
      EXPECT_DOUBLE_EQ(again.m_dOverlapH, 4) << name;
      EXPECT_DOUBLE_EQ(again.m_dOverlapV, 2) << name;
      // Tile sizes are whole pixels of the frame.
      ExpectPieces(again.m_aColWidths, {90, 35, 25}, name.c_str(), 0.05);
      ExpectPieces(again.m_aRowHeights, {30, 20}, name.c_str(), 0.05);
    }
}

TEST_F(JobTileApplyTest, AnAutomaticSplitOpensWithItsColumnsAndOverlap)
{
  CPlacedImage* wide = Add(240, 30);
  // The default layout prints 162 cm, media 164 less two margins of 1, so an image of 240 has to
  // be split.
  m_layout->FitToPrintableWidth(wide);
  Select(m_layout->m_pImages);
  const CTileCuts cuts = m_layout->SelectedImageCuts();
  EXPECT_DOUBLE_EQ(cuts.m_dOverlapH, m_layout->m_dAutoTileOverlap);
  ASSERT_GT(cuts.m_aColWidths.size(), 1u);
  double sum = 0;
  for (double w : cuts.m_aColWidths)
    sum += w;
  // Tile edges fall on whole pixels, so the widths add up to the image only within a small
  // tolerance.
  EXPECT_NEAR(sum, 240, 0.02);
  EXPECT_EQ(cuts.m_aRowHeights, Pieces{30});
}

// Applying the cuts unedited gives one tile for the whole image, and that tile carries the request
// for a bar. Once the image is cut in two, no tile may carry it.
TEST_F(JobTileApplyTest, ASingleTileAsksForItsColourBar)
{
  CPlacedImage* p = Add(100, 50);
  p->m_nBarPatchWidth = 5;
  Select(p);
  m_layout->TileSelectedImage(m_layout->SelectedImageCuts());
  EXPECT_TRUE(m_layout->m_pSelImage->m_bColorBarToMake);
  CTileCuts cuts = m_layout->SelectedImageCuts();
  cuts.SetColumn(0, 50);
  m_layout->TileSelectedImage(cuts);
  for (CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
    EXPECT_FALSE(v->m_bColorBarToMake);
}

} // namespace

// With no overlap, a column typed so that only a sliver of the image is left
// for the next one: a sliver that rounds to no pixel makes no tile (the tile
// before it prints every pixel), one that rounds to a pixel makes a tile of
// that pixel's width. Every tile prints part of the image, and the job saved
// with them opens again.
TEST_F(JobTileApplyTest, NoTileIsMadeOfASliverThatRoundsToNoPixel)
{
  const struct
  {
    double column; // of an image 0.5 cm, 50 pixels wide
    int tiles;
    int lastLeft, lastRight;
  } cases[] = {
      {0.498, 1, 0, 49}, // a fifth of a pixel left: source columns 50..49 would be no tile
      {0.49, 2, 49, 49}, // one pixel left
  };
  // The job is saved and read back below, so its record names an image file that exists.
  const std::string file = WriteImage("a.pcx", 10, 10, 8);
  for (const auto& c : cases)
  {
    m_layout = MakeLayout();
    CPlacedImage* p = Add(0.5, 0.2);
    p->m_pszFileName = std::make_shared<std::string>(file);
    Select(p);
    CTileCuts cuts = m_layout->SelectedImageCuts();
    // With any overlap above zero the rest would be held to at least half of it. Only at zero can
    // a typed column leave a sliver.
    ASSERT_TRUE(cuts.OnOverlapHChange(0));
    // At 100 pixels a centimetre 0.498 ends at 49.8, rounded to 50, and nothing is left. 0.49 ends
    // at 49 and leaves source column 49 for a second tile.
    cuts.SetColumn(0, c.column);
    m_layout->TileSelectedImage(cuts);
    ASSERT_EQ(Count(), c.tiles) << c.column;
    // Finds the rightmost tile by its source edge, since the test does not rely on the order of
    // the list.
    const CPlacedImage* last = m_layout->m_pImages;
    for (const CPlacedImage* v = m_layout->m_pImages; v; v = v->m_pNext)
    {
      EXPECT_GT(v->m_dWidth, 0) << c.column;
      EXPECT_LE(v->m_nSrcLeft, v->m_nSrcRight) << c.column;
      if (v->m_nSrcLeft > last->m_nSrcLeft)
        last = v;
    }
    EXPECT_EQ(last->m_nSrcLeft, c.lastLeft) << c.column;
    EXPECT_EQ(last->m_nSrcRight, c.lastRight) << c.column;
    EXPECT_NEAR(last->m_dWidth, (c.lastRight - c.lastLeft + 1) * 0.01, 1e-12) << c.column;

    const std::string path = File("tiles.pjf");
    m_layout->WriteJobFile(path);
    auto read = MakeLayout();
    read->ReadJobFile(path, FALSE);
    // Formatting what was read must give the bytes of the saved file, so no tile was dropped or
    // altered on the way in.
    EXPECT_EQ(read->FormatJobFile(), ReadText(path)) << c.column;
  }
}
