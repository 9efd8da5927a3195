/*
 * Checks how points of an endless plane fall back onto an image drawn as a repeat, and how rows of
 * pixels are written and read through it. The early tests set a repeat with SetRepeat, map single
 * points with Map and compare them with values worked out by hand. The middle ones use
 * CRepeatMapper directly: MapPoint records which copy was hit, and UnmapPoints or UnmapRuns then
 * lead back from that record, so mapping has to come first. The last ones compare whole spans with
 * a slow pixel-by-pixel result. Return code 4 means outside throughout.
 */
#include "imaging/RepeatMapper.h"
#include "imaging/RepeatBits.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <algorithm>
#include <random>

namespace {

using RepeatTest = TileMemoryTest;

// Equality covers the code as well as the point, so one EXPECT_EQ checks both, and the printer
// below shows all three on failure.
struct Mapped
{
  int x, y, code;
  bool operator==(const Mapped&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Mapped& m)
{
  return os << "(" << m.x << ", " << m.y << ") code " << m.code;
}

// MapRepeat rewrites the coordinates through the pointers. They are this function's own copies, so
// the caller's values stay, and the call has to come before the result is put together.
Mapped Map(CTiledImage& img, int x, int y)
{
  int code = img.MapRepeat(&x, &y);
  return {x, y, code};
}

// Also switches the repeat on. The default drop of 1/1 shifts by a whole image, which for types 1
// and 2 is the same as plain tiling.
void SetRepeat(CTiledImage& img, int type, int num = 1, int den = 1)
{
  img.m_bRepeat = TRUE;
  img.m_nRepeatType = type;
  img.m_nDropNum = num;
  img.m_nDropDen = den;
}

} // namespace

TEST_F(RepeatTest, PointsInsideTheImageAreNeverMoved)
{
  CTiledImage img;
  img.AllocateTiles(10, 7, 8, 4, 0, 0);
  // The range runs past both ends of the types that cover anything, so that unknown types too
  // leave inner points alone.
  for (int type = -1; type <= 22; ++type)
    for (BOOL on : {FALSE, TRUE})
    {
      img.m_bRepeat = on;
      img.m_nRepeatType = type;
      EXPECT_EQ(Map(img, 9, 6), (Mapped{9, 6, 0})) << type;
      EXPECT_EQ(Map(img, 0, 0), (Mapped{0, 0, 0})) << type;
    }
}

TEST_F(RepeatTest, WithRepeatOffEveryOutsidePointIsOutside)
{
  CTiledImage img;
  img.AllocateTiles(10, 7, 8, 4, 0, 0);
  // Set directly, because SetRepeat would switch the repeat on; type 1 would then cover the whole
  // plane.
  img.m_nRepeatType = 1;
  EXPECT_EQ(Map(img, 10, 0).code, 4);
  EXPECT_EQ(Map(img, -1, 3).code, 4);
  SetRepeat(img, 21);
  EXPECT_EQ(Map(img, 10, 0).code, 4) << "types above 20 cover nothing";
}

TEST_F(RepeatTest, HalfDropShiftsEachRowOfCopiesByTheDrop)
{
  CTiledImage img;
  img.AllocateTiles(101, 50, 8, 4, 0, 0);
  // Half of 101 is 50.5, taken as 51. Below, 60 - 51 = 9; above, the shift goes the other way, so
  // x = 0 reads column 51 and y = -1 reads row 49.
  SetRepeat(img, 1, 1, 2);
  EXPECT_EQ(Map(img, 60, 50 + 3), (Mapped{9, 3, 0})) << "copy below: shifted right by 51";
  EXPECT_EQ(Map(img, 60, 100 + 3), (Mapped{60, 3, 0})) << "two rows down: 101, no shift at all";
  EXPECT_EQ(Map(img, 0, -1), (Mapped{51, 49, 0}));
  EXPECT_EQ(Map(img, 101 * 5 + 7, 20), (Mapped{7, 20, 0})) << "side by side: no shift";

  CTiledImage third;
  third.AllocateTiles(100, 40, 8, 4, 0, 0);
  // 100 / 3 is taken as 33, so the copy above shows column 33 at x = 0.
  SetRepeat(third, 1, 1, 3);
  EXPECT_EQ(Map(third, 0, -1), (Mapped{33, 39, 0}));
}

TEST_F(RepeatTest, BrickShiftsEachColumnOfCopiesByTheDrop)
{
  CTiledImage img;
  img.AllocateTiles(40, 100, 8, 4, 0, 0);
  // The drop is now a part of the height: 70 - 50 = 20 to the right, and 70 + 50 = 120 to the
  // left, which wraps round to 20 as well.
  SetRepeat(img, 2, 1, 2);
  EXPECT_EQ(Map(img, 40 + 5, 70), (Mapped{5, 20, 0})) << "copy to the right: shifted down by 50";
  EXPECT_EQ(Map(img, -1, 70), (Mapped{39, 20, 0})) << "copy to the left: shifted up by 50";
}

TEST_F(RepeatTest, PlainAndDamagedDropsTileThePlane)
{
  struct Case
  {
    // No drop, a drop of one whole image and a zero denominator all have to come out as unshifted
    // tiling: y = -35 lies in row -2 of copies, and -35 + 40 = 5.
    int num, den;
  } cases[] = {{1, 1}, {0, 1}, {3, 3}, {1, 0}, {5, 0}};
  for (int type : {1, 2})
    for (const Case& c : cases)
    {
      CTiledImage img;
      img.AllocateTiles(30, 20, 8, 4, 0, 0);
      SetRepeat(img, type, c.num, c.den);
      EXPECT_EQ(Map(img, 30 * 3 + 4, 20 * -2 + 5), (Mapped{4, 5, 0})) << type << ": " << c.num << "/" << c.den;
      EXPECT_EQ(Map(img, -1, -1), (Mapped{29, 19, 0})) << type << ": " << c.num << "/" << c.den;
    }
}

// Every copy of every fixed-unit type, at one point each, from the tables of
// copies: a 10 x 7 image for the types that keep rows as rows, a 9 x 9 image
// for those that turn them.
TEST_F(RepeatTest, EveryCopyOfEveryTypeShowsTheRightPixel)
{
  struct Case
  {
    int type;
    int w, h;
    int x, y;
    // The code tells where one step to the right in the plane leads in the image: 0 is x + 1, 1 is
    // x - 1, 2 is y + 1, 3 is y - 1. A copy flipped only top to bottom therefore keeps code 0. For
    // type 4 at (2, 10), x = 17 - 10 = 7 and y = 2, with code 2.
    Mapped expect;
  } cases[] = {
    // Mirror: right, below, diagonal.
    {3, 10, 7, 12, 3, {7, 3, 1}},
    {3, 10, 7, 2, 9, {2, 4, 0}},
    {3, 10, 7, 19, 13, {0, 0, 1}},
    {3, 10, 7, 10, 0, {9, 0, 1}},
    {3, 10, 7, 0, 7, {0, 6, 0}},
    // Quarter turns: below (2H-1-y, x), right (y, 2W-1-x), diagonal.
    {4, 9, 9, 2, 10, {7, 2, 2}},
    {4, 9, 9, 10, 2, {2, 7, 3}},
    {4, 9, 9, 10, 12, {7, 5, 1}},
    // Second copy below: y' = y - H.
    {5, 10, 7, 2, 8, {2, 1, 0}},
    {6, 9, 9, 2, 10, {1, 6, 3}},
    {7, 10, 7, 2, 8, {7, 5, 1}},
    {8, 9, 9, 2, 10, {7, 2, 2}},
    {9, 10, 7, 2, 8, {2, 5, 0}},
    {10, 9, 9, 2, 10, {7, 6, 3}},
    {11, 10, 7, 2, 8, {7, 1, 1}},
    {12, 9, 9, 2, 10, {1, 2, 2}},
    // Second copy to the right: x' = x - W.
    {13, 10, 7, 12, 3, {2, 3, 0}},
    {14, 9, 9, 11, 3, {3, 6, 3}},
    {15, 10, 7, 12, 3, {7, 3, 1}},
    {16, 9, 9, 11, 3, {5, 2, 2}},
    {17, 10, 7, 12, 3, {7, 3, 1}},
    {18, 9, 9, 11, 3, {3, 2, 2}},
    {19, 10, 7, 12, 3, {2, 3, 0}},
    {20, 9, 9, 11, 3, {5, 6, 3}},
  };
  for (const Case& c : cases)
  {
    CTiledImage img;
    img.AllocateTiles(c.w, c.h, 8, 4, 0, 0);
    SetRepeat(img, c.type);
    EXPECT_EQ(Map(img, c.x, c.y), c.expect) << "type " << c.type;
  }
}

TEST_F(RepeatTest, PointsBeyondTheUnitAreOutside)
{
  struct Case
  {
    // Mostly the first coordinate past an edge: type 3 fills 20 x 14, type 5 fills 10 x 14, type
    // 13 fills 20 x 7, and type 0 only the image itself.
    int type, x, y;
  } cases[] = {{0, 10, 0}, {3, 20, 0}, {3, 0, 14}, {3, -1, 0}, {5, 10, 7}, {5, 0, 14}, {12, 0, -1}, {13, 0, 7}, {13, 20, 0}};
  for (const Case& c : cases)
  {
    CTiledImage img;
    img.AllocateTiles(10, 7, 8, 4, 0, 0);
    SetRepeat(img, c.type);
    EXPECT_EQ(Map(img, c.x, c.y).code, 4) << "type " << c.type << " at " << c.x << "," << c.y;
  }
}

TEST_F(RepeatTest, TurnedCopiesOfANonSquareImageShowNothingOutsideIt)
{
  CTiledImage img;
  img.AllocateTiles(12, 5, 8, 4, 0, 0);
  for (int type : {4, 6, 8, 10, 12, 14, 16, 18, 20})
  {
    SetRepeat(img, type);
    RECT e = img.GetRepeatExtent();
    for (int y = e.top; y < e.bottom; ++y)
      for (int x = e.left; x < e.right; ++x)
      {
        Mapped m = Map(img, x, y);
        // A turned copy takes the source row from x, and x = 7 would ask for row 7 of an image
        // with 5. Such holes may answer 4, but every other answer must name a real pixel.
        if (m.code != 4)
        {
          ASSERT_TRUE(m.x >= 0 && m.x < 12 && m.y >= 0 && m.y < 5) << "type " << type << " at " << x << "," << y;
        }
      }
  }
}

TEST_F(RepeatTest, MapperRecordsTheCopyAndKeepsItForOutsidePoints)
{
  CTiledImage img;
  img.AllocateTiles(10, 7, 8, 4, 0, 0);
  SetRepeat(img, 15);
  CRepeatMapper mapper;
  int x = 12, y = 3;
  EXPECT_EQ(mapper.MapPoint(&img, &x, &y), 1);
  EXPECT_EQ(mapper.m_nTransform, 12);
  x = 25;
  y = 3;
  EXPECT_EQ(mapper.MapPoint(&img, &x, &y), 4);
  EXPECT_EQ(mapper.m_nTransform, 12) << "an outside point leaves the record";
  x = 1;
  y = 1;
  mapper.MapPoint(&img, &x, &y);
  EXPECT_EQ(mapper.m_nTransform, 0);

  SetRepeat(img, 1, 1, 2);
  x = 3;
  y = 7 + 2;
  mapper.MapPoint(&img, &x, &y);
  EXPECT_EQ(mapper.m_nTransform, 1);
  // The offsets are plane minus image. The drop is 5, so x = 3 becomes -2, wraps to 8, and m_dx is
  // -5.
  EXPECT_EQ(mapper.m_dx, 3 - x);
  EXPECT_EQ(mapper.m_dy, 7);
}

TEST_F(RepeatTest, UnmapRunsCarriesRunsBackIntoTheirCopy)
{
  CTiledImage img;
  img.AllocateTiles(10, 7, 8, 4, 0, 0);
  CRepeatMapper mapper;
  // Set by hand, since unmapping needs only the recorded transform; 12 is the copy turned by 180
  // degrees that type 15 gave above.
  mapper.m_nTransform = 12;
  // The fields are row, then both ends. Row 5 becomes 6 - 5 = 1, and the ends become 19 - 10 = 9
  // and 19 - 20 = -1: they are neither clipped nor swapped back into ascending order.
  SCANRUN run{5, 10, 20};
  mapper.UnmapRuns(&img, &run, 1);
  EXPECT_EQ(run.y, 7 - 6);
  EXPECT_EQ(run.x1, 20 - 11);
  EXPECT_EQ(run.x2, 20 - 21);
}

// For every type and every point of its unit: mapping into the image and back
// by the recorded transform returns the point (UnmapPoints), and a run's ends
// come back where UnmapPoints puts them (UnmapRuns; transposing copies take
// column runs).
TEST_F(RepeatTest, MappingAndUnmappingAgreeForEveryCopy)
{
  for (int type = 1; type <= 20; ++type)
  {
    CTiledImage img;
    // Square, so that turned copies have no holes and every point in the extent must map.
    img.AllocateTiles(9, 9, 8, 4, 0, 0);
    SetRepeat(img, type, 1, 3);
    RECT e = img.GetRepeatExtent();
    // Types 1 and 2 cover the whole plane, so a window with several copies on each side of the
    // image stands in for the extent.
    if (type <= 2)
      e = {-20, -20, 30, 30};
    for (int Y = e.top; Y < e.bottom; ++Y)
      for (int X = e.left; X < e.right; ++X)
      {
        // A new mapper for each point, so that no record from an earlier point can hide a missing
        // one.
        CRepeatMapper mapper;
        int x = X, y = Y;
        int code = mapper.MapPoint(&img, &x, &y);
        ASSERT_NE(code, 4) << type;
        POINT p{x, y};
        mapper.UnmapPoints(&img, &p, 1);
        ASSERT_EQ(p.x, X) << "type " << type << " transform " << mapper.m_nTransform;
        ASSERT_EQ(p.y, Y) << "type " << type << " transform " << mapper.m_nTransform;

        // Transform 1 is odd too but only shifts, hence the lower limit of 3. For a transposing
        // copy the run goes in as a column, x first, and comes out as a row of the plane.
        bool transposed = mapper.m_nTransform >= 3 && mapper.m_nTransform <= 17 && mapper.m_nTransform % 2 == 1;
        SCANRUN run = transposed ? SCANRUN{x, y, y} : SCANRUN{y, x, x};
        mapper.UnmapRuns(&img, &run, 1);
        ASSERT_EQ(run.y, Y) << "type " << type << " transform " << mapper.m_nTransform;
        ASSERT_EQ(run.x1, X) << "type " << type << " transform " << mapper.m_nTransform;
      }
  }
}

TEST(ScanRuns, CompareOrdersByFirstThenSecondField)
{
  std::vector<SCANRUN> runs = {{3, 5, 9}, {1, 7, 8}, {3, 1, 2}, {1, 2, 3}};
  std::sort(runs.begin(), runs.end(), [](const SCANRUN& a, const SCANRUN& b) { return CompareScanRuns(&a, &b) < 0; });
  EXPECT_EQ(runs[0].x1, 2);
  EXPECT_EQ(runs[1].x1, 7);
  EXPECT_EQ(runs[2].x1, 1);
  EXPECT_EQ(runs[3].x1, 5);
  // The difference of -4000000000 does not fit in 32 bits; wrapped round it would be 294967296 and
  // turn the order about.
  SCANRUN lo{-2000000000, 0, 0}, hi{2000000000, 0, 0};
  EXPECT_LT(CompareScanRuns(&lo, &hi), 0) << "no overflow of the difference";
}

// The fast repeat-following writers against a naive reference: every pixel of
// a random span mapped one at a time and written with SetPixelRawRepeat.
TEST_F(RepeatTest, SpansThroughTheRepeatMatchPixelByPixelReference)
{
  // A fixed seed gives the same spans on each run, so a failure can be repeated.
  std::mt19937 rng(20);
  for (int bits : {1, 8, 24})
    for (int type = 0; type <= 20; ++type)
    {
      const int size = 37;
      CTiledImage fast, naive;
      for (CTiledImage* img : {&fast, &naive})
      {
        img->Create(size, size, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
        SetRepeat(*img, type, 1, 3);
      }
      const int bpp = bits == 24 ? 3 : 1;
      for (int trial = 0; trial < 30; ++trial)
      {
        int x = static_cast<int>(rng() % 200) - 60;
        int y = static_cast<int>(rng() % 120) - 30;
        int count = 1 + rng() % 150;
        std::vector<BYTE> src(count * bpp);
        for (BYTE& b : src)
          b = bits == 1 ? rng() % 2 : static_cast<BYTE>(rng());
        // PutRow works on a copy, so the reference reads the source bytes as they were filled
        // whatever happens to that buffer.
        std::vector<BYTE> copy = src;
        fast.PutRow(x, y, count, copy.data());
        int cx = x, cc = count;
        // Clipping may move the start and shorten the count. If x = -10 is moved to 0, the first
        // pixel written comes from src[10], which is why cx - x is added below.
        naive.ClipRowToRepeat(&cx, y, &cc);
        // A span can be longer than the image and hit one pixel through several copies. Going left
        // to right lets the last write win, and PutRow must end with the same result.
        for (int i = 0; i < cc; ++i)
        {
          const BYTE* p = &src[(cx - x + i) * bpp];
          DWORD raw = bpp == 3 ? p[0] | (p[1] << 8) | (p[2] << 16) : p[0];
          naive.SetPixelRawRepeat(cx + i, y, raw);
        }
      }
      std::vector<BYTE> a(size * bpp), b(size * bpp);
      for (int y = 0; y < size; ++y)
      {
        fast.ReadRow(a.data(), y);
        naive.ReadRow(b.data(), y);
        ASSERT_EQ(a, b) << bits << " bits, type " << type << ", row " << y;
      }
      // And reading through the repeat agrees with mapping pixel by pixel.
      for (int trial = 0; trial < 20; ++trial)
      {
        int x = static_cast<int>(rng() % 200) - 60;
        int y = static_cast<int>(rng() % 120) - 30;
        int count = 1 + rng() % 150;
        std::vector<BYTE> row(count * bpp);
        // One-byte pixels get the fill's low byte, 0xEF, which a 1-bit image's own values 0 and 1
        // can't be confused with.
        fast.GetRow(x, y, count, row.data(), 0x00ABCDEF);
        for (int i = 0; i < count; ++i)
        {
          // Outside the repeat's extent: the fill; inside: the mapped pixel.
          DWORD expect = 0x00ABCDEF & (bpp == 3 ? 0xFFFFFF : 0xFF);
          // Clipping a span of one pixel serves as the test for lying in the extent: the count
          // stays 1 only inside.
          int px = x + i, cc = 1;
          fast.ClipRowToRepeat(&px, y, &cc);
          if (cc == 1)
          {
            ASSERT_EQ(fast.GetPixelRawRepeat(x + i, y, &expect), 0);
          }
          const BYTE* p = &row[i * bpp];
          DWORD got = bpp == 3 ? p[0] | (p[1] << 8) | (p[2] << 16) : p[0];
          ASSERT_EQ(got, expect) << bits << " bits, type " << type << " at " << x + i << "," << y;
        }
      }
    }
}

// Packed 1-bit rows through the repeat against GetRow's bytes: every type, a
// non-square image (turned copies leave holes) and a drop whose shifts fall
// between bytes, at bit offsets of every kind.
TEST_F(RepeatTest, PackedRowsThroughTheRepeatMatchTheBytes)
{
  std::mt19937 rng(110);
  for (int type = 0; type <= 20; ++type)
  {
    CTiledImage img;
    // Neither size is a multiple of 8, and a third of 45 is 15, so copies begin in the middle of
    // bytes.
    const int w = 45, h = 29;
    img.Create(w, h, 1, 0);
    std::vector<BYTE> row(w);
    for (int y = 0; y < h; ++y)
    {
      for (BYTE& b : row)
        b = rng() % 2;
      img.WriteRow(row.data(), y);
    }
    SetRepeat(img, type, 1, 3);
    for (int trial = 0; trial < 40; ++trial)
    {
      const int x = static_cast<int>(rng() % 260) - 110, y = static_cast<int>(rng() % 140) - 50;
      const int count = 1 + static_cast<int>(rng() % 200);
      // Filled with 0xA5 rather than zeros, so that bits GetRowBits fails to write don't all pass
      // for background.
      std::vector<BYTE> bytes(count), bits((count + 7) / 8 + 1, 0xA5);
      // Holes and points outside read as 0 here, and the packed row has to give 0 bits for them
      // too.
      img.GetRow(x, y, count, bytes.data(), 0);
      GetRowBits(img, x, y, count, bits.data());
      // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
      for (int i = 0; i < count; ++i)
        ASSERT_EQ((bits[i / 8] >> (7 - i % 8)) & 1, bytes[i]) << "type " << type << " at " << x + i << "," << y;
    }
  }
}
