// The stripe and colour pages of the check wizard without their windows:
// the crossing table, when Next skips the colour page, Adjust with its
// zero-sum fallback, unit and resolution changes, Copy Hor./Ver., the
// page's start and the pixel lists Next hands on.
#include "patterns/CheckStripes.h"

#include "imaging/TiledImage.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Gives all items one width, so a test that needs unequal stripes sets dWidth on single items
// afterwards.
std::vector<StripeItem> Items(std::initializer_list<int> colours, double width = 1.0)
{
  std::vector<StripeItem> items;
  for (int c : colours)
    items.push_back({width, static_cast<BYTE>(c)});
  return items;
}

// Takes height before width, the reverse of CTiledImage::Create below. The negative default for
// obliqueWidth stands for a design without oblique stripes.
StripeDesignRecord Record(int height, int width, double obliqueWidth = -1.0)
{
  StripeDesignRecord r;
  r.nHeight = height;
  r.nWidth = width;
  r.dObliqueWidth = obliqueWidth;
  return r;
}

} // namespace

// Pairs run row by row, and a repeated colour adds none: rows 1, 2, 1 with columns 2, 3 give four
// entries, not six. Only a colour found in both directions is held back from the fresh indices,
// which is why 1 and 3 are handed out in the first case although stripes use them.
TEST(CheckStripesTest, CrossingTableGivesFreshIndicesAndReusesSwappedPairs)
{
  const struct
  {
    std::vector<StripeItem> rows, columns;
    std::vector<CrossingColor> expected;
  } cases[] = {
    // Equal colours keep theirs; 2 is in use, so the fresh ones are 0, 1, 3.
    {Items({1, 2, 1}), Items({2, 3}), {{1, 2, 0}, {1, 3, 1}, {2, 2, 2}, {2, 3, 3}}},
    // (3,1) after (1,3) takes its colour.
    {Items({1, 3}), Items({3, 1}), {{1, 3, 0}, {1, 1, 1}, {3, 3, 3}, {3, 1, 0}}},
    // One colour per direction.
    {Items({4, 4}), Items({4}), {{4, 4, 4}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BuildCrossingTable(c.rows, c.columns), c.expected);
}

// The two colour ranges are disjoint, so no pair has equal colours and none is the swap of
// another: each of the 20 * 20 pairs asks for an index of its own.
TEST(CheckStripesTest, CrossingTableGives255OnceFreeIndicesRunOut)
{
  std::vector<StripeItem> rows, columns;
  for (int c = 0; c < 20; ++c)
    rows.push_back({1.0, static_cast<BYTE>(c)});
  for (int c = 100; c < 120; ++c)
    columns.push_back({1.0, static_cast<BYTE>(c)});
  const std::vector<CrossingColor> table = BuildCrossingTable(rows, columns);
  ASSERT_EQ(table.size(), 400u);
  std::set<int> given;
  for (std::size_t k = 0; k < table.size(); ++k)
  {
    // 255 different values below 255 use up 0 to 254 exactly, so the remaining 145 pairs have to
    // share 255.
    if (k < 255)
    {
      EXPECT_TRUE(given.insert(table[k].nObject).second) << "index " << int(table[k].nObject) << " used twice";
      EXPECT_LT(table[k].nObject, 255);
    }
    else
      EXPECT_EQ(table[k].nObject, 255) << k;
  }
}

// One direction with two colours is enough to need the page. The last case has two in both
// directions and still skips it, because its oblique width is positive.
TEST(CheckStripesTest, NextSkipsTheColourPageForOneColourPerDirectionOrObliqueStripes)
{
  const struct
  {
    double obliqueWidth;
    std::vector<StripeItem> rows, columns;
    bool colourPage;
  } cases[] = {
    {-1, Items({3, 3, 3}), Items({7, 7}), false},
    {-1, Items({3, 4}), Items({7, 7}), true},
    {-1, Items({3, 3}), Items({7, 8}), true},
    {10, Items({3, 4}), Items({7, 8}), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NeedsColorPage(Record(10, 10, c.obliqueWidth), c.rows, c.columns), c.colourPage);
}

TEST(CheckStripesTest, AdjustScalesToTheTotalOrMakesZeroSumsEqual)
{
  // The widths sum to 4, so the factor is 100 / 4 = 25.
  std::vector<StripeItem> items = Items({0, 1});
  items[0].dWidth = 1;
  items[1].dWidth = 3;
  EXPECT_EQ(AdjustStripeWidths(items, 100), 0);
  EXPECT_DOUBLE_EQ(items[0].dWidth, 25);
  EXPECT_DOUBLE_EQ(items[1].dWidth, 75);

  std::vector<StripeItem> zero = Items({0, 1, 2, 3}, 0.0);
  // The return value is a message id, not a failure: the widths have already been replaced by 10 /
  // 4 each.
  EXPECT_EQ(AdjustStripeWidths(zero, 10), IDS_CHECK_SUM_ZERO);
  for (const StripeItem& item : zero)
    EXPECT_DOUBLE_EQ(item.dWidth, 2.5);

  CCheckStripeModel model(Record(60, 40, 12), 300, 0);
  model.m_dObliqueWidth1 = model.m_dObliqueWidth2 = 0;
  // The two oblique widths share the record's period of 12, not its height or width.
  EXPECT_EQ(model.AdjustOblique(), IDS_CHECK_SUM_ZERO);
  EXPECT_DOUBLE_EQ(model.m_dObliqueWidth1, 6);
  EXPECT_DOUBLE_EQ(model.m_dObliqueWidth2, 6);
}

TEST(CheckStripesTest, UnitsAndResolutionKeepThePixels)
{
  CCheckStripeModel model(Record(300, 600), 300, 0);
  model.m_rows = Items({0, 0, 0});
  model.m_rows[0].dWidth = 17;
  model.m_rows[1].dWidth = 100;
  model.m_rows[2].dWidth = 183;
  const std::vector<StripeItem> start = model.m_rows;

  model.SetUnit(2);
  // Unit 2 is millimetres: 100 pixels at 300 per inch are about 8.47.
  EXPECT_NEAR(model.m_rows[1].dWidth, 100 * 25.4 / 300, 1e-12);
  model.SetUnit(0);
  for (std::size_t k = 0; k < start.size(); ++k)
    EXPECT_NEAR(model.m_rows[k].dWidth, start[k].dWidth, 1e-9);

  // In inches the stripe is 100 / 300; at 600 per inch the same 100 pixels take half that length.
  model.SetUnit(1);
  const double inch = model.m_rows[1].dWidth;
  EXPECT_TRUE(model.SetResolution(600));
  EXPECT_DOUBLE_EQ(model.m_rows[1].dWidth, inch / 2);
  // A resolution of zero is refused and the previous one stays in force.
  EXPECT_FALSE(model.SetResolution(0));
  EXPECT_EQ(model.m_nResolution, 600u);

  // In pixels a new resolution changes no length.
  model.SetUnit(0);
  const double pixels = model.m_rows[1].dWidth;
  model.SetResolution(100);
  EXPECT_DOUBLE_EQ(model.m_rows[1].dWidth, pixels);
}

TEST(CheckStripesTest, CopyOnlyWithEqualCounts)
{
  CCheckStripeModel model(Record(10, 10), 300, 0);
  model.m_rows = Items({1, 2, 3});
  model.m_columns = Items({4, 5});
  EXPECT_FALSE(model.CopyRowsToColumns());
  EXPECT_FALSE(model.CopyColumnsToRows());
  EXPECT_EQ(model.m_columns, Items({4, 5}));
  model.m_columns = Items({4, 5, 6});
  EXPECT_TRUE(model.CopyRowsToColumns());
  EXPECT_EQ(model.m_columns, Items({1, 2, 3}));
  // The rows need new colours here, otherwise they would equal the columns before the copy and the
  // check would prove nothing.
  model.m_rows = Items({7, 8, 9});
  EXPECT_TRUE(model.CopyColumnsToRows());
  EXPECT_EQ(model.m_rows, Items({1, 2, 3}));
}

TEST(CheckStripesTest, StartTakesTheImageSizeWithoutObliqueStripesAndRefusesTrueColour)
{
  CTiledImage image;
  image.Create(40, 30, 8, 0xFF);
  StripeDesignRecord sheet = Record(500, 700);
  // Set to a nonzero value so that the reset by Start shows.
  sheet.nDropMode = 1;
  CCheckStripeModel block(sheet, 300, 0);
  std::vector<int> messages;
  EXPECT_EQ(block.Start(image, &messages), 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(block.m_record.nHeight, 30);
  EXPECT_EQ(block.m_record.nWidth, 40);
  EXPECT_EQ(block.m_record.nDropMode, 0);
  // Start makes nine stripes of equal width, rows in colour 0 and columns in colour 1.
  ASSERT_EQ(block.m_rows.size(), 9u);
  EXPECT_EQ(block.m_rows[0].nColor, 0);
  EXPECT_EQ(block.m_columns[0].nColor, 1);
  EXPECT_NEAR(block.m_rows[0].dWidth, 30.0 / 9, 1e-12);

  CCheckStripeModel oblique(Record(500, 700, 20), 300, 0);
  EXPECT_EQ(oblique.Start(image, nullptr), 0);
  // With oblique stripes the record keeps its own size instead of the image's 30 rows, and the
  // period of 20 is halved into the two widths.
  EXPECT_EQ(oblique.m_record.nHeight, 500);
  EXPECT_DOUBLE_EQ(oblique.m_dObliqueWidth1, 10);

  CTiledImage rgb;
  rgb.Create(4, 4, 24, 0xFFFFFF);
  // The sizes match, so the colour depth alone causes the refusal.
  CCheckStripeModel refused(Record(4, 4), 300, 0);
  EXPECT_EQ(refused.Start(rgb, nullptr), IDS_CHECK_TRUE_COLOR);
}

TEST(CheckStripesTest, ResizeKeepsItemsAndAdjusts)
{
  CCheckStripeModel model(Record(12, 10), 300, 0);
  // Two rows of 6 already fill the height of 12, so the added rows of width 0 leave the scale at 1
  // and stay at 0.
  model.m_rows = Items({5, 6}, 6.0);
  EXPECT_EQ(model.ResizeRows(4), 0);
  ASSERT_EQ(model.m_rows.size(), 4u);
  EXPECT_EQ(model.m_rows[1].nColor, 6);
  EXPECT_EQ(model.m_rows[2].nColor, 0);
  EXPECT_DOUBLE_EQ(model.m_rows[2].dWidth, 0);
  EXPECT_DOUBLE_EQ(model.m_rows[0].dWidth, 6);
  // Here the sum is zero after resizing, so both columns get 10 / 2, and the message id is passed
  // on.
  model.m_columns = Items({9}, 0.0);
  EXPECT_EQ(model.ResizeColumns(2), IDS_CHECK_SUM_ZERO);
  EXPECT_EQ(model.m_columns[1].nColor, 1);
  EXPECT_DOUBLE_EQ(model.m_columns[1].dWidth, 5);
}

TEST(CheckStripesTest, NextHandsOnPixelsAndKeepsThePageValues)
{
  CCheckStripeModel model(Record(600, 300, 30), 300, 1);
  model.m_rows = Items({1, 2}, 0.5);
  model.m_columns = Items({3}, 0.25);
  model.m_dOffset = 0.1;
  model.m_dObliqueWidth1 = 1;
  model.m_dObliqueWidth2 = 2;
  // At 300 per inch the rows come to 150 pixels each and are scaled to 300 to fill the height. The
  // oblique widths 300 and 600 shrink to 10 and 20 to fit the period of 30, while the offset is
  // only converted: 0.1 * 300 = 30.
  const CHECKPIXELS px = model.ToPixels();
  EXPECT_TRUE(px.messages.empty());
  EXPECT_DOUBLE_EQ(px.rows[0].dWidth + px.rows[1].dWidth, 600);
  EXPECT_DOUBLE_EQ(px.columns[0].dWidth, 300);
  EXPECT_DOUBLE_EQ(px.dObliqueWidth1, 10);
  EXPECT_DOUBLE_EQ(px.dObliqueWidth2, 20);
  EXPECT_DOUBLE_EQ(px.dOffset, 30);
  // The model itself still holds inches, so the page can be shown again with the values entered.
  EXPECT_DOUBLE_EQ(model.m_rows[0].dWidth, 0.5);
  EXPECT_EQ(model.m_nUnit, 1);
  EXPECT_DOUBLE_EQ(model.m_dObliqueWidth1, 1);
}
