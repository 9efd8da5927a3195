// The threshold builders: the offset lists of the growing dots, the tile
// sizes and per-level cell counts of every builder, the rotated tile's
// wrap, the pattern picture's scaling, and that every build ends.
#include "halftone/Screening.h"
#include "tests/halftone/ScreenFixture.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds screens and dot offset lists and checks the thresholds they leave behind, mostly by
// counting cells per level against an exact share of the tile's area. The fixture catches what a
// build reports: it swaps CScreening's static message, notice and failure handlers for ones that
// append to static lists, which the tests read after Generate or BuildPatternFromPixels returns.
// Tests that build several screens share those lists, so they clear them between builds where a
// count matters. TearDown puts the former handlers back.
class QuietScreening : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The handlers are plain function pointers, so these lambdas can't capture the fixture. That
    // is why the lists are function-local statics reached through static methods.
    m_oldMessage = CScreening::SetMessageHandler([](const char* text) { Messages().emplace_back(text); });
    m_oldNotice = CScreening::SetNoticeHandler([](const char* text) { Notices().emplace_back(text); });
    m_oldFailure = CScreening::SetFailureHandler([](std::exception_ptr failure) {
      try
      {
        // Rethrowing is the way to learn what an exception_ptr holds: a thrown int is kept as its
        // id, and other types fall through to -1.
        std::rethrow_exception(failure);
      }
      catch (int id)
      {
        Failures().push_back(id);
      }
      catch (...)
      {
        Failures().push_back(-1);
      }
    });
    // The static lists outlive a single test, so entries from the test before must go first.
    Failures().clear();
    Messages().clear();
    Notices().clear();
  }
  void TearDown() override
  {
    CScreening::SetMessageHandler(m_oldMessage);
    CScreening::SetNoticeHandler(m_oldNotice);
    CScreening::SetFailureHandler(m_oldFailure);
  }
  // Thrown string ids of failed builds, -1 for other exceptions.
  static std::vector<int>& Failures()
  {
    static std::vector<int> failures;
    return failures;
  }
  CScreening::FailureHandler m_oldFailure = nullptr;
  static std::vector<std::string>& Messages()
  {
    static std::vector<std::string> messages;
    return messages;
  }
  static std::vector<std::string>& Notices()
  {
    static std::vector<std::string> notices;
    return notices;
  }
  CScreening::MessageHandler m_oldMessage = nullptr;
  CScreening::MessageHandler m_oldNotice = nullptr;
};

using GrowingDotTest = QuietScreening;

TEST_F(GrowingDotTest, SandDiscHasFixedStartThenNearestFirst)
{
  CGrowingDot dot;
  dot.BuildSandDisc(3); // raised to 5: radius 6
  ASSERT_EQ(dot.m_nCount, 113);
  const DOTOFFSET start[21] = {{0, 0},  {-1, 0}, {-1, 1}, {0, 1},  {-1, -1}, {0, -1}, {1, -1},
                               {1, 0},  {1, 1},  {0, 2},  {0, -2}, {-2, 0},  {2, 0},  {1, 2},
                               {-1, 2}, {1, -2}, {-1, -2}, {2, 1}, {2, -1},  {-2, 1}, {-2, -1}};
  for (int i = 0; i < 21; ++i)
  {
    EXPECT_EQ(dot.m_pOffsets[i].dx, start[i].dx) << i;
    EXPECT_EQ(dot.m_pOffsets[i].dy, start[i].dy) << i;
  }
  // The 21 fixed offsets are exactly the cells with a squared distance up to 5, so the
  // nearest-first order takes over from that value. The next possible distance is 8, from (2, 2).
  int previous = 5;
  std::vector<std::pair<int, int>> seen;
  for (int i = 0; i < dot.m_nCount; ++i)
  {
    const DOTOFFSET& o = dot.m_pOffsets[i];
    const int d = o.dx * o.dx + o.dy * o.dy;
    EXPECT_LE(d, 36);
    if (i >= 21)
    {
      EXPECT_GE(d, previous) << i;
      previous = d;
    }
    seen.emplace_back(o.dx, o.dy);
  }
  // Sorting brings equal offsets together so that unique can find them. With 113 lattice points
  // within radius 6 and 113 offsets without a repeat, the disc is covered completely.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

TEST_F(GrowingDotTest, DiscAndEllipsesGrowFromTheirCentres)
{
  CGrowingDot disc;
  disc.BuildDisc(8, 0.4, -0.3);
  EXPECT_EQ(disc.m_nCount, 253); // dx^2 + dy^2 <= 81
  // The start below zero lets the first offset pass whatever its distance. Membership goes by the
  // distance from the whole-numbered origin, but the order goes by the distance from the shifted
  // centre (0.4, -0.3).
  double previous = -1.0;
  for (int i = 0; i < disc.m_nCount; ++i)
  {
    const double dx = disc.m_pOffsets[i].dx - 0.4, dy = disc.m_pOffsets[i].dy + 0.3;
    // The small tolerance lets cells at equal distance stand in either order when rounding makes
    // their sums differ in the last digits.
    ASSERT_GE(dx * dx + dy * dy, previous - 1e-12);
    previous = dx * dx + dy * dy;
  }

  // Long axis along the rows: the ellipse reaches further across than down.
  CGrowingDot ellipse;
  ellipse.BuildEllipse(9);
  int maxX = 0, maxY = 0;
  for (int i = 0; i < ellipse.m_nCount; ++i)
  {
    maxX = std::max(maxX, ellipse.m_pOffsets[i].dx);
    maxY = std::max(maxY, ellipse.m_pOffsets[i].dy);
  }
  EXPECT_EQ(maxX, 12);
  EXPECT_EQ(maxY, 9);

  // Turned by 90 degrees the long axis stands along the columns.
  CGrowingDot turned;
  turned.BuildRotatedEllipse(9, 0.0, 0.0, 90.0);
  maxX = maxY = 0;
  for (int i = 0; i < turned.m_nCount; ++i)
  {
    maxX = std::max(maxX, turned.m_pOffsets[i].dx);
    maxY = std::max(maxY, turned.m_pOffsets[i].dy);
  }
  EXPECT_EQ(maxX, 9);
  EXPECT_EQ(maxY, 12);
}

TEST(DotGrowthTest, LevelsEndWhenEveryDotHasRunOut)
{
  // Two dots of three offsets each cannot fill 50 cells of a 10 x 10 tile:
  // the level ends short instead of spinning, and so do the ones after it.
  std::vector<BYTE> matrix(100, 254);
  // Level 0 takes (0,0) from the first dot and (5,5) from the second. Level 1 takes (1,0) and
  // (6,5), then meets the two repeated offsets and runs out. Level 2 finds nothing left, which
  // makes two short levels and 96 cells still at 254.
  CGrowingDot dots[2];
  for (CGrowingDot& dot : dots)
  {
    dot.m_nCount = 3;
    dot.m_pOffsets = std::make_unique<DOTOFFSET[]>(3);
    dot.m_pOffsets[0] = {0, 0};
    dot.m_pOffsets[1] = {1, 0};
    dot.m_pOffsets[2] = {0, 0}; // taken already: consumed without a cell
  }
  dots[1].m_nCx = 5;
  dots[1].m_nCy = 5;
  CDotGrowth growth(matrix.data(), 10, dots, 2, 254);
  // Adding 10 before the remainder keeps coordinates down to -10 from giving a negative index.
  auto wrap = [](int& x, int& y) {
    x = (x + 10) % 10;
    y = (y + 10) % 10;
  };
  auto any = [](const DOTOFFSET&) { return true; };
  growth.Level(0, 2, wrap, any);
  EXPECT_EQ(growth.ShortLevels(), 0);
  growth.Level(1, 50, wrap, any);
  growth.Level(2, 60, wrap, any);
  EXPECT_EQ(growth.ShortLevels(), 2);
  EXPECT_EQ(std::count(matrix.begin(), matrix.end(), 0), 2);
  EXPECT_EQ(std::count(matrix.begin(), matrix.end(), 1), 2);
  EXPECT_EQ(std::count(matrix.begin(), matrix.end(), 254), 96);

  // A clip that refuses every offset still uses them up.
  CGrowingDot clipped[1];
  clipped[0].BuildDisc(5, 0.0, 0.0);
  std::vector<BYTE> other(100, 254);
  CDotGrowth none(other.data(), 10, clipped, 1, 254);
  // The clip is asked about offsets, not cells. Refused offsets must still advance m_nNext, or a
  // level whose clip refuses everything would never end.
  none.Level(0, 10, wrap, [](const DOTOFFSET&) { return false; });
  EXPECT_EQ(none.ShortLevels(), 1);
  EXPECT_EQ(clipped[0].m_nNext, clipped[0].m_nCount);
}

// The number of cells whose threshold is at most k, for every k.
std::vector<long long> CumulativeCounts(const CScreening& s)
{
  std::vector<long long> counts(256, 0);
  for (int y = 0; y < s.m_nMatrixHeight; ++y)
    for (int x = 0; x < s.m_nMatrixWidth; ++x)
      ++counts[s.MatrixAt(x, y)];
  // The running sum turns the histogram into cumulative counts. The last entry is then the whole
  // matrix rectangle, and the difference of two entries is the number of cells on the levels
  // between them.
  for (int k = 1; k < 256; ++k)
    counts[k] += counts[k - 1];
  return counts;
}

// One builder setup with its expected fill. For a 39 x 39 tile with divisor 255 the area is 1521,
// so level 0 holds 1521 * 1 / 255 = 5 cells and level 253 reaches 1515, rounded down at each
// level.
struct BUILDCASE
{
  const char* what;
  SCREENSETUP setup;
  int width, height; // 0: not checked
  int lastLevel;     // cells up to it follow area x (k + 1) / divisor
  int divisor;
};

using ScreenBuildersTest = QuietScreening;

TEST_F(ScreenBuildersTest, TileSizesAndCellsPerLevel)
{
  const BUILDCASE cases[] = {
    {"standard 0 deg", {1, 0.0, 50.0, 0, 0}, 39, 39, 253, 255},
    {"standard 0.5 deg is unrotated", {1, 0.5, 50.0, 0, 0}, 39, 39, 253, 255},
    {"standard ellipse", {1, 0.0, 50.0, 0, 1}, 39, 39, 253, 255},
    {"bee nest", {3, 0.0, 60.0, 0, 0}, 30, 17, 253, 255},
    {"N series", {2, 0.0, 50.0, 0, 0}, 0, 0, 253, 255},
    {"standard 45 deg", {1, 45.0, 50.0, 0, 0}, 0, 0, 253, 255},
    {"standard 15 deg ellipse", {1, 15.0, 50.0, 0, 1}, 0, 0, 253, 255},
    {"N series 30 deg", {2, 30.0, 40.0, 0, 0}, 0, 0, 253, 255},
    {"N series 60 deg", {2, 60.0, 40.0, 0, 0}, 0, 0, 253, 255},
    {"bee nest 20 deg", {3, 20.0, 60.0, 0, 0}, 0, 0, 252, 254},
  };
  for (const BUILDCASE& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<CScreening> screen = MakeScreen(c.setup);
    const CScreening& s = *screen;
    ASSERT_EQ(s.m_bMatrixReady, 1);
    EXPECT_EQ(s.GetShortLevels(), 0);
    // Angles below one degree count as unrotated, so the 0.5 degree case must give the plain 39 x
    // 39 tile.
    EXPECT_EQ(s.HasRotatedTile(), c.setup.angle >= 1.0);
    if (c.width)
    {
      EXPECT_EQ(s.m_nMatrixWidth, c.width);
      EXPECT_EQ(s.m_nMatrixHeight, c.height);
    }
    // A rotated tile is a parallelogram inside the matrix rectangle, so its own area is the base
    // for the shares. The corners outside it hold 254 and don't disturb the counts, which are
    // compared up to level 253 at most.
    const long long area = s.HasRotatedTile() ? s.GetTile().Area()
                                              : static_cast<long long>(s.m_nMatrixWidth) * s.m_nMatrixHeight;
    const std::vector<long long> counts = CumulativeCounts(s);
    for (int k = 0; k <= c.lastLevel; ++k)
      ASSERT_EQ(counts[k], area * (k + 1) / c.divisor) << "level " << k;
    if (!s.HasRotatedTile())
    {
      // For the 39 x 39 tile this is 1521 - 1515 = 6 cells above level 253.
      EXPECT_EQ(counts[255] - counts[253], area - area * 254 / 255) << "the rest stays unset";
    }
  }
}

TEST_F(ScreenBuildersTest, UnrotatedDotPlaces)
{
  // Reversed standard at 600 dpi, 50 lpi: a = 12, five black cells at level 0,
  // the first dot's centre black first, the first hole's centre lightest.
  const std::unique_ptr<CScreening> reversed = MakeScreen({1, 0.0, 50.0, 1, 0});
  const CScreening& rev = *reversed;
  ASSERT_EQ(rev.m_bMatrixReady, 1);
  EXPECT_EQ(rev.m_nMatrixWidth, 36);
  EXPECT_EQ(rev.m_nMatrixHeight, 36);
  // The tile has 36 * 36 = 1296 cells, 648 for each half. The dots are spread over 128 levels and
  // the holes over 127, so the first step on either side is 5 cells: 648 / 128 and 648 / 127, both
  // rounded down.
  const std::vector<long long> counts = CumulativeCounts(rev);
  // Half the tile in black dots over levels 0..127, the other half in
  // holes from 254 down to 128.
  for (int k = 0; k <= 127; ++k)
    ASSERT_EQ(counts[k], 648 * (k + 1) / 128) << "level " << k;
  for (int j = 1; j <= 127; ++j)
    ASSERT_EQ(counts[254] - counts[254 - j], 648 * j / 127) << "hole level " << 255 - j;
  EXPECT_EQ(counts[0], 5);
  EXPECT_EQ(counts[255] - counts[253], 5) << "the hole centres carry 254";
  EXPECT_EQ(rev.MatrixAt(0, 0), 0);
  EXPECT_EQ(rev.MatrixAt(6, 6), 254);
  EXPECT_EQ(counts[255] - counts[254], 0) << "no cell left at 255";

  // Bee nest at 600 dpi, 60 lpi: six dots at (0,0), (5,9), (15,9), (25,9),
  // (20,0), (10,0), two cells per level, in dot order.
  const std::unique_ptr<CScreening> nest = MakeScreen({CScreening::METHOD_BEENEST, 0.0, 60.0, 0, 0});
  const CScreening& bee = *nest;
  ASSERT_EQ(bee.m_bMatrixReady, 1);
  // The order of the places matters: 510 cells over 255 levels give two per level, so the dots'
  // centres are blackened in pairs and i / 2 yields 0, 0, 1, 1, 2, 2.
  const int places[6][2] = {{0, 0}, {5, 9}, {15, 9}, {25, 9}, {20, 0}, {10, 0}};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(bee.MatrixAt(places[i][0], places[i][1]), i / 2) << "dot " << i;
}

TEST_F(ScreenBuildersTest, Rotated45DegreeStandardTile)
{
  const std::unique_ptr<CScreening> screen = MakeScreen({1, 45.0, 50.0, 0, 0});
  const CScreening& s = *screen;
  ASSERT_EQ(s.m_bMatrixReady, 1);
  ASSERT_TRUE(s.HasRotatedTile());
  // L = 8: the 24 x 24 tile turned by 45 degrees.
  POINT expected[4];
  // The corners are computed with the same static function and the angle in radians, then compared
  // one by one, because the order of the corners is part of what the tile relies on.
  CScreenTile::RotatedCorners(24, 24, 45.0 * 0.017453292222, expected);
  const CScreenTile& tile = s.GetTile();
  for (int i = 0; i < 4; ++i)
  {
    EXPECT_EQ(tile.Corner(i).x, expected[i].x) << i;
    EXPECT_EQ(tile.Corner(i).y, expected[i].y) << i;
  }
  // Corner 3 is the leftmost and corner 0 the topmost, both moved to zero. Corners 1 and 2 then
  // give the right and bottom ends, and the extra 1 in the sizes is there because both ends are
  // included.
  EXPECT_EQ(tile.Corner(3).x, 0);
  EXPECT_EQ(tile.Corner(0).y, 0);
  EXPECT_EQ(s.m_nMatrixWidth, tile.Corner(1).x - tile.Corner(3).x + 1);
  EXPECT_EQ(s.m_nMatrixHeight, tile.Corner(2).y + 1);
  // Outside the parallelogram nothing was written.
  for (int y = 0; y < s.m_nMatrixHeight; ++y)
  {
    // A row record holds the first and last column inside the tile, both inclusive. Cells beyond
    // them must keep the starting value 254.
    const int* rec = tile.Row(y);
    for (int x = 0; x < s.m_nMatrixWidth; ++x)
      if (x < rec[CScreenTile::ROW_LEFT] || x > rec[CScreenTile::ROW_RIGHT])
      {
        ASSERT_EQ(s.MatrixAt(x, y), 254) << x << "," << y;
      }
  }
}

TEST_F(ScreenBuildersTest, RotatedReversedDotsBelowHolesAbove)
{
  const std::unique_ptr<CScreening> screen = MakeScreen({1, 30.0, 50.0, 1, 0});
  const CScreening& s = *screen;
  ASSERT_EQ(s.m_bMatrixReady, 1);
  ASSERT_TRUE(s.HasRotatedTile());
  const std::vector<long long> counts = CumulativeCounts(s);
  // The dots fill from level 0, the holes from 254 down; both take cells.
  EXPECT_GT(counts[0], 0);
  EXPECT_GT(counts[254] - counts[253], 0);
}

TEST(ScreenTileTest, WrappedPointsLieInsideAndWrapSeamlessly)
{
  // The fixed seed makes a failing point come up again on the next run.
  std::mt19937 rng(20261215);
  for (double angle : {1.0, 7.5, 22.0, 45.0, 63.0, 85.0})
    for (int size : {9, 24, 51})
    {
      SCOPED_TRACE(::testing::Message() << "angle " << angle << " size " << size);
      POINT corners[4];
      // The second side is 9, 19 or 37 for sizes 9, 24 and 51, so both square and oblong tiles are
      // turned.
      CScreenTile::RotatedCorners(size, size * 2 / 3 + 3, angle * 0.017453292222, corners);
      CScreenTile tile;
      tile.Setup(corners);
      // Points reach five sizes out in both directions, which makes Wrap deal with negative
      // coordinates and with moves over several tiles.
      std::uniform_int_distribution<int> coord(-5 * size, 5 * size);
      for (int n = 0; n < 2000; ++n)
      {
        int x = coord(rng), y = coord(rng);
        const int x0 = x, y0 = y;
        tile.Wrap(x, y);
        ASSERT_GE(y, 0);
        ASSERT_LE(y, tile.GetPeriodRows());
        const int* rec = tile.Row(y);
        ASSERT_GE(x, rec[CScreenTile::ROW_LEFT]);
        ASSERT_LE(x, rec[CScreenTile::ROW_RIGHT]);
        // A step on the plane is the same step from the wrapped point.
        for (const POINT step : {POINT{1, 0}, POINT{0, 1}, POINT{-1, 0}, POINT{0, -1}})
        {
          // One neighbour is taken from the original point and one from its wrapped place, and
          // both are wrapped again. They must land on the same cell, or the pattern would break
          // where two tiles meet.
          int ax = x0 + step.x, ay = y0 + step.y;
          int bx = x + step.x, by = y + step.y;
          tile.Wrap(ax, ay);
          tile.Wrap(bx, by);
          ASSERT_EQ(ax, bx) << "from " << x0 << "," << y0;
          ASSERT_EQ(ay, by) << "from " << x0 << "," << y0;
        }
      }
    }
}

// A loader that makes pictures in memory: "8bit" gives a 100 x 50 grey ramp
// at 72 dpi, anything else a 24-bit picture.
int FakePictureLoader(const char* path, CTiledImage* image, std::unique_ptr<CTiledFileBinding>*)
{
  const bool eight = std::string(path) == "8bit";
  image->Create(100, 50, eight ? 8 : 24, 0);
  image->m_nDpi = 72;
  if (eight)
  {
    // With this grey palette a pixel's index is also its grey, so the thresholds can be told from
    // the ramp directly. The 24-bit picture gets no pixels, as it is refused for its depth.
    for (int i = 0; i < 256; ++i)
      image->m_pPalette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    std::vector<BYTE> row(100);
    for (int y = 0; y < 50; ++y)
    {
      for (int x = 0; x < 100; ++x)
        row[x] = static_cast<BYTE>((x * 5 + y) % 256);
      image->WriteRow(row.data(), y);
    }
  }
  return 1;
}

TEST_F(ScreenBuildersTest, PatternPictureScalesAndRefusesOtherDepths)
{
  TempDir swap;
  // The tile memory is set up before Generate, because the loader creates a tiled image during the
  // build.
  g_tileMemory.Init(std::int64_t(1) << 30, 25, swap.Path());
  SetImageFileLoader(FakePictureLoader);
  CScreening s;
  s.m_nMethod = CScreening::METHOD_PATTERN;
  s.m_strPatternFile = "8bit";
  s.Generate(1);
  ASSERT_EQ(s.m_bMatrixReady, 1) << (Failures().empty() ? 0 : Failures()[0]);
  // 100 pixels at 72 dpi become 100 * 600 / 72 = 833.3 cells, and 50 become 416.7. Both are
  // rounded to the nearest whole cell.
  EXPECT_EQ(s.m_nMatrixWidth, 833);
  EXPECT_EQ(s.m_nMatrixHeight, 417);
  EXPECT_EQ(s.MatrixAt(0, 0), 0);

  CScreening other;
  other.m_nMethod = CScreening::METHOD_PATTERN;
  other.m_strPatternFile = "24bit";
  Messages().clear();
  other.Generate(1);
  EXPECT_EQ(other.m_bMatrixReady, 0);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Invalid\tPattern File");
  SetImageFileLoader(nullptr);
}

TEST_F(ScreenBuildersTest, PatternPixelsKeepTheirGreysAtTheirOwnSize)
{
  RGBQUAD palette[256];
  // RGBQUAD lists blue, green, red. The three channels differ so that swapped weights would show:
  // index 10 has blue 10, green 245 and red 5, which gives grey 147.
  for (int i = 0; i < 256; ++i)
    palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
  const BYTE pixels[2 * 3] = {0, 10, 255, 128, 200, 7};
  CScreening s;
  s.m_nDpiOut = 600;
  ASSERT_TRUE(s.BuildPatternFromPixels(pixels, 3, 2, 3, palette, 600));
  ASSERT_EQ(s.m_nMatrixWidth, 3);
  ASSERT_EQ(s.m_nMatrixHeight, 2);
  for (int i = 0; i < 6; ++i)
  {
    const RGBQUAD& p = palette[pixels[i]];
    int grey = static_cast<int>(0.11 * p.rgbBlue + 0.59 * p.rgbGreen + 0.30 * p.rgbRed + 0.5);
    if (grey == 255)
      grey = 254;
    EXPECT_EQ(s.MatrixAt(i % 3, i / 3), grey) << i;
  }
  // A white picture has no 255 left.
  RGBQUAD white[256];
  std::fill(std::begin(white), std::end(white), RGBQUAD{255, 255, 255, 0});
  // A 300 dpi picture on a 600 dpi output doubles, so 3 pixels become 6 cells. The second build on
  // the same object replaces the first matrix.
  ASSERT_TRUE(s.BuildPatternFromPixels(pixels, 3, 2, 3, white, 300));
  EXPECT_EQ(s.m_nMatrixWidth, 6);
  for (int y = 0; y < s.m_nMatrixHeight; ++y)
    for (int x = 0; x < s.m_nMatrixWidth; ++x)
      ASSERT_EQ(s.MatrixAt(x, y), 254);
}

TEST_F(ScreenBuildersTest, PatternSizesFromTheFileAreBounded)
{
  RGBQUAD palette[256] = {};
  const BYTE pixels[4] = {};
  struct
  {
    int dpi;
    double ratio;
  } const refused[] = {{0, 1.0}, {-72, 1.0}, {1, 5.0}, {20000, 0.2}};
  // The cases are zero and negative dpi, then 2 * 5000 / 1 * 5 = 50000 cells across, which is too
  // large, and 2 * 5000 / 20000 * 0.2 = 0.1 cells, which rounds to none. Each refusal gives one
  // message and leaves the width at 0.
  for (const auto& c : refused)
  {
    CScreening s;
    s.m_nDpiOut = 5000;
    s.m_dRatioX = s.m_dRatioY = c.ratio;
    Messages().clear();
    EXPECT_FALSE(s.BuildPatternFromPixels(pixels, 2, 2, 2, palette, c.dpi)) << c.dpi;
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(s.m_nMatrixWidth, 0);
  }
}

// Stands in for a user pressing Esc: Step answers 0 until the progress position reaches the given
// step, and VK_ESCAPE from then on.
class BreakAtStep : public CProgressBackend
{
public:
  explicit BreakAtStep(int step) : m_nStep(step) {}
  void Begin(CTimedProgressCtrl*) override {}
  int Step(CTimedProgressCtrl* progress) override { return progress->GetPosition() >= m_nStep ? VK_ESCAPE : 0; }
  void End(CTimedProgressCtrl*) override {}

private:
  int m_nStep;
};

TEST_F(ScreenBuildersTest, SandFillsEveryLevelAndEscLeavesNoMatrix)
{
  CScreening s;
  s.m_nMethod = CScreening::METHOD_SAND;
  s.m_nSandSizeMin = 5;
  s.m_nSandSizeMax = 40;
  s.SetRandomSeed(7);
  s.Generate(0);
  ASSERT_EQ(s.m_bMatrixReady, 1);
  EXPECT_EQ(s.m_nMatrixWidth, 300);
  // The 300 x 300 tile has 90000 cells, so level 0 takes 90000 / 255 = 352 of them.
  const std::vector<long long> counts = CumulativeCounts(s);
  for (int k = 0; k <= 253; ++k)
    ASSERT_EQ(counts[k], 90000LL * (k + 1) / 255) << k;

  // The same seed gives the same grain.
  CScreening again;
  again.m_nMethod = CScreening::METHOD_SAND;
  again.m_nSandSizeMin = 5;
  again.m_nSandSizeMax = 40;
  again.SetRandomSeed(7);
  again.Generate(0);
  EXPECT_TRUE(std::equal(s.GetMatrix(), s.GetMatrix() + 90000, again.GetMatrix()));

  BreakAtStep breaker(40);
  // The backend belongs to the thread, not to the screening, so the former one is put back right
  // after the build and before the local breaker goes away.
  CProgressBackend* old = SetThreadProgressBackend(&breaker);
  CScreening broken;
  broken.m_nMethod = CScreening::METHOD_SAND;
  broken.Generate(0);
  SetThreadProgressBackend(old);
  // The break arrives as one thrown int. As the list was last cleared in SetUp, the equality also
  // shows that the two sand builds before it reported no failure.
  EXPECT_EQ(Failures(), std::vector<int>{57370});
  EXPECT_EQ(broken.m_bMatrixReady, 0);
  EXPECT_EQ(broken.m_bRegenerate, 0);
  EXPECT_EQ(broken.m_nMatrixWidth, 0);
}

} // namespace
