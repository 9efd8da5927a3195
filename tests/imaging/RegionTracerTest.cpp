#include "imaging/AppState.h"
#include "imaging/RegionTracer.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <algorithm>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

using RegionTracerTest = TileMemoryTest;

struct Span
{
  int y, x1, x2;
  bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Span& r)
{
  return os << "{" << r.y << ", " << r.x1 << ", " << r.x2 << "}";
}

std::vector<Span> Runs(const CRegionTracer& t)
{
  std::vector<Span> out;
  for (const SCANRUN* r = t.m_pRunStart; r != t.m_pRunEnd; ++r)
    out.push_back({r->y, r->x1, r->x2});
  return out;
}

struct Rect
{
  int left, top, right, bottom;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

Rect ToRect(const RECT& r)
{
  return {r.left, r.top, r.right, r.bottom};
}

// A picture of an 8-bit (or 1-bit) image: '.' is 0, '#' is 1, a digit its value.
int PixelValue(char c)
{
  return c == '.' ? 0 : c == '#' ? 1 : c - '0';
}

void Draw(CTiledImage& img, const std::vector<std::string>& rows)
{
  for (int y = 0; y < static_cast<int>(rows.size()); ++y)
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
      img.SetPixelRaw(static_cast<DWORD>(PixelValue(rows[y][x])), x, y);
}

void MakeImage(CTiledImage& img, const std::vector<std::string>& rows, int bits = 8)
{
  img.Create(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), static_cast<WORD>(bits), 0);
  Draw(img, rows);
}

void SetRepeat(CTiledImage& img, int type, int num = 1, int den = 1)
{
  img.m_bRepeat = TRUE;
  img.m_nRepeatType = type;
  img.m_nDropNum = num;
  img.m_nDropDen = den;
}

using PixelSet = std::set<std::pair<int, int>>; // {x, y}

PixelSet Pixels(const CRegionTracer& t)
{
  PixelSet s;
  for (const SCANRUN* r = t.m_pRunStart; r != t.m_pRunEnd; ++r)
    for (int x = r->x1; x < r->x2; ++x)
      s.insert({x, r->y});
  return s;
}

// Runs sorted by row, then by start, each non-empty, none overlapping or
// meeting the next one of its row end to end (those would have been joined).
void ExpectSortedAndApart(const CRegionTracer& t)
{
  for (const SCANRUN* r = t.m_pRunStart; r != t.m_pRunEnd; ++r)
  {
    EXPECT_LT(r->x1, r->x2);
    if (r + 1 != t.m_pRunEnd)
    {
      const SCANRUN* n = r + 1;
      EXPECT_TRUE(n->y > r->y || (n->y == r->y && n->x1 > r->x2)) << r->y << " " << r->x1 << " " << n->x1;
    }
  }
}

// The reference: a breadth-first 4-connected flood over a plain array of w x h
// pixels, inside(i) telling whether the pixel at index i belongs.
template <class Inside>
PixelSet FloodWhere(int w, int h, int sx, int sy, Inside inside)
{
  PixelSet out;
  if (!inside(sy * w + sx))
    return out;
  std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
  std::deque<std::pair<int, int>> queue{{sx, sy}};
  seen[sy * w + sx] = 1;
  while (!queue.empty())
  {
    auto [x, y] = queue.front();
    queue.pop_front();
    out.insert({x, y});
    const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k)
    {
      int nx = x + dx[k], ny = y + dy[k];
      if (nx >= 0 && ny >= 0 && nx < w && ny < h && !seen[ny * w + nx] && inside(ny * w + nx))
      {
        seen[ny * w + nx] = 1;
        queue.push_back({nx, ny});
      }
    }
  }
  return out;
}

// Closed: every inside neighbour of the region got in the repeat plane shows
// an image pixel that the region already shows (through some copy); inside(i)
// tells of the image pixel at index i.
template <class Inside>
void ExpectClosed(CTiledImage& img, const PixelSet& got, const PixelSet& shown, Inside inside, int type)
{
  for (auto [x, y] : got)
    for (auto [qx, qy] : {std::pair{x + 1, y}, std::pair{x - 1, y}, std::pair{x, y + 1}, std::pair{x, y - 1}})
    {
      int ix = qx, iy = qy;
      if (img.MapRepeat(&ix, &iy) != 4 && inside(iy * img.m_nWidth + ix))
      {
        EXPECT_TRUE(shown.count({ix, iy})) << "type " << type << " stops at " << qx << "," << qy;
      }
    }
}

PixelSet NaiveFlood(const std::vector<BYTE>& px, int w, int h, int sx, int sy)
{
  const BYTE v = px[sy * w + sx];
  return FloodWhere(w, h, sx, sy, [&](int i) { return px[i] == v; });
}

// Long runs for the scans that compare many pixels at a time and read rows in
// place in their tiles: runs of 1..maxRun pixels of a few values; 24-bit
// values differ from the first in one of blue, green or red, so a run ends at
// any byte of a word.
std::vector<DWORD> RunImage(std::mt19937& rng, int w, int h, int bits, int maxRun)
{
  const DWORD values24[] = {0x405060, 0x405061, 0x405160, 0x415060, 0x405060, 0x405060};
  std::vector<DWORD> px(static_cast<std::size_t>(w) * h);
  for (std::size_t i = 0; i < px.size();)
  {
    const int run = 1 + static_cast<int>(rng() % maxRun);
    const DWORD v = bits == 24  ? values24[rng() % 6]
                    : bits == 8 ? static_cast<DWORD>(rng() % 3)
                                : static_cast<DWORD>(rng() % 2);
    for (int k = 0; k < run && i < px.size(); ++k)
      px[i++] = v;
  }
  return px;
}

void WriteImage(CTiledImage& img, const std::vector<DWORD>& px, int w, int h, int bits)
{
  const int bpp = bits == 24 ? 3 : 1;
  std::vector<BYTE> row(static_cast<std::size_t>(w) * bpp);
  for (int y = 0; y < h; ++y)
  {
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bpp; ++c)
        row[x * bpp + c] = static_cast<BYTE>(px[y * w + x] >> (8 * c));
    img.WriteRow(row.data(), y);
  }
}

} // namespace

TEST_F(RegionTracerTest, AreasTouchingOnlyAtACornerStaySeparate)
{
  CTiledImage img;
  MakeImage(img, {
                   "..####",
                   "..####",
                   "##....",
                   "##....",
                 });
  struct Case
  {
    int x, y;
    std::vector<Span> runs;
    Rect rect;
  } cases[] = {
    {0, 0, {{0, 0, 2}, {1, 0, 2}}, {0, 0, 2, 2}},
    {5, 3, {{2, 2, 6}, {3, 2, 6}}, {2, 2, 6, 4}},
    {3, 0, {{0, 2, 6}, {1, 2, 6}}, {2, 0, 6, 2}},
    {0, 3, {{2, 0, 2}, {3, 0, 2}}, {0, 2, 2, 4}},
  };
  for (const Case& c : cases)
  {
    CRegionTracer t;
    RECT rc;
    EXPECT_EQ(t.TraceSameColor(&rc, &img, c.x, c.y), TRACE_COMPLETE);
    EXPECT_EQ(Runs(t), c.runs) << c.x << "," << c.y;
    EXPECT_EQ(ToRect(rc), c.rect) << c.x << "," << c.y;
  }
}

TEST_F(RegionTracerTest, RingAroundAHoleIsTracedOnceWithoutTheHole)
{
  // The ring is reached from both sides of the hole; each of its runs must
  // still come back once.
  CTiledImage img;
  MakeImage(img, {
                   "#########",
                   "#.......#",
                   "#.#####.#",
                   "#.#...#.#",
                   "#.#####.#",
                   "#.......#",
                   "#########",
                 });
  CRegionTracer t;
  RECT rc;
  ASSERT_EQ(t.TraceSameColor(&rc, &img, 4, 5), TRACE_COMPLETE);
  std::vector<Span> want = {{1, 1, 8}, {2, 1, 2}, {2, 7, 8}, {3, 1, 2}, {3, 7, 8}, {4, 1, 2}, {4, 7, 8}, {5, 1, 8}};
  EXPECT_EQ(Runs(t), want);
  EXPECT_EQ(ToRect(rc), (Rect{1, 1, 8, 6}));
}

TEST_F(RegionTracerTest, SeedOutsideEveryCopyGivesNothing)
{
  CTiledImage img;
  MakeImage(img, {"....", "...."});
  CRegionTracer t;
  RECT rc = {1, 2, 3, 4};
  EXPECT_EQ(t.TraceSameColor(&rc, &img, -1, 0), TRACE_EMPTY);
  EXPECT_EQ(ToRect(rc), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(t.GetRunCount(), 0);
  SetRepeat(img, 3);
  EXPECT_EQ(t.TraceSameColor(&rc, &img, 8, 0), TRACE_EMPTY) << "beyond the mirror unit";
  SetRepeat(img, 6); // a quarter turn on a non-square image maps beyond the image
  EXPECT_EQ(t.TraceSameColor(&rc, &img, 0, 3), TRACE_EMPTY);
}

TEST_F(RegionTracerTest, SameColorOnOneBitAndTwentyFourBitImages)
{
  CTiledImage bits;
  MakeImage(bits, {"#..#", "#.##", "##.."}, 1);
  CRegionTracer t;
  RECT rc;
  EXPECT_EQ(t.TraceSameColor(&rc, &bits, 1, 0), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{0, 1, 3}, {1, 1, 2}}));
  EXPECT_EQ(t.TraceSameColor(&rc, &bits, 0, 0), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{0, 0, 1}, {1, 0, 1}, {2, 0, 2}}));

  CTiledImage rgb;
  rgb.Create(5, 2, 24, 0x0000FF); // red everywhere
  rgb.SetPixelRaw(0xFF0001, 2, 0); // red with blue 1: another colour
  rgb.SetPixelRaw(0xFF0001, 2, 1);
  EXPECT_EQ(t.TraceSameColor(&rc, &rgb, 4, 1), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{0, 3, 5}, {1, 3, 5}}));
  EXPECT_EQ(ToRect(rc), (Rect{3, 0, 5, 2}));
}

TEST_F(RegionTracerTest, BoundaryTraces)
{
  CTiledImage img;
  MakeImage(img, {
                   "0230#5",
                   "0#0##5",
                   "00#3.5",
                 });
  struct Case
  {
    std::vector<DWORD> boundary;
    int result;
    std::vector<Span> runs;
  } cases[] = {
    // Everything but index 1 around the seed, whatever its value.
    {{1}, TRACE_COMPLETE, {{0, 0, 4}, {1, 0, 1}, {1, 2, 3}, {2, 0, 2}}},
    {{1, 3}, TRACE_COMPLETE, {{0, 0, 2}, {1, 0, 1}, {2, 0, 2}}},
    {{0}, TRACE_EMPTY, {}},          // the seed's own index
    {{1, 256}, TRACE_EMPTY, {}},     // not an index
    {{}, TRACE_COMPLETE, {{0, 0, 6}, {1, 0, 6}, {2, 0, 6}}},
  };
  for (const Case& c : cases)
  {
    CRegionTracer t;
    RECT rc;
    EXPECT_EQ(t.TraceToBoundary(&rc, &img, 0, 0, c.boundary.data(), static_cast<int>(c.boundary.size())), c.result);
    EXPECT_EQ(Runs(t), c.runs) << c.boundary.size();
  }

  CTiledImage bits;
  MakeImage(bits, {"..#", "#.#"}, 1);
  CRegionTracer t;
  RECT rc;
  DWORD one = 1, zero = 0, both[] = {0, 1};
  EXPECT_EQ(t.TraceToBoundary(&rc, &bits, 0, 0, &one, 1), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{0, 0, 2}, {1, 1, 2}}));
  EXPECT_EQ(t.TraceToBoundary(&rc, &bits, 0, 0, &zero, 1), TRACE_EMPTY) << "the seed's own value";
  EXPECT_EQ(t.TraceToBoundary(&rc, &bits, 0, 0, both, 2), TRACE_EMPTY);

  CTiledImage rgb;
  rgb.Create(4, 1, 24, 0xFFFFFF);
  rgb.SetPixelRaw(0x102030, 2, 0);
  DWORD wall = 0xFF102030; // high byte ignored
  DWORD white = 0xFFFFFF;
  EXPECT_EQ(t.TraceToBoundary(&rc, &rgb, 0, 0, &wall, 1), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{0, 0, 2}}));
  EXPECT_EQ(t.TraceToBoundary(&rc, &rgb, 0, 0, &white, 1), TRACE_EMPTY) << "the seed's own colour";
}

TEST_F(RegionTracerTest, ToleranceOneSelectsExactlyTheSeedsColour)
{
  CTiledImage img;
  MakeImage(img, {
                   "0056",
                   "7060",
                 });
  auto setEntry = [&](int i, BYTE b, BYTE g, BYTE r) { img.m_pPalette[i] = {b, g, r, 0}; };
  setEntry(0, 10, 20, 30);
  setEntry(5, 10, 20, 30); // another index, the same colour
  setEntry(6, 10, 20, 31); // distance 1
  setEntry(7, 11, 21, 31); // distance sqrt(3)
  struct Case
  {
    double tolerance;
    int result;
    std::vector<Span> runs;
  } cases[] = {
    {1.0, TRACE_COMPLETE, {{0, 0, 3}, {1, 1, 2}}},
    {1.5, TRACE_COMPLETE, {{0, 0, 4}, {1, 1, 4}}},
    {2.0, TRACE_COMPLETE, {{0, 0, 4}, {1, 0, 4}}},
    {0.0, TRACE_EMPTY, {}},
    {-3.0, TRACE_EMPTY, {}},
  };
  for (const Case& c : cases)
  {
    CRegionTracer t;
    RECT rc;
    EXPECT_EQ(t.TraceByTolerance(&rc, &img, 0, 0, c.tolerance), c.result) << c.tolerance;
    EXPECT_EQ(Runs(t), c.runs) << c.tolerance;
  }

  CTiledImage rgb;
  rgb.Create(4, 1, 24, 0);
  rgb.SetPixelRaw(0x000001, 1, 0); // distance 1
  rgb.SetPixelRaw(0x000000, 2, 0);
  rgb.SetPixelRaw(0x030400, 3, 0); // distance 5
  CRegionTracer t;
  RECT rc;
  EXPECT_EQ(t.TraceByTolerance(&rc, &rgb, 0, 0, 1.0), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{0, 0, 1}}));
  EXPECT_EQ(t.TraceByTolerance(&rc, &rgb, 0, 0, 5.0), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{0, 0, 3}}));
  EXPECT_EQ(t.TraceByTolerance(&rc, &rgb, 0, 0, 5.000001), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{0, 0, 4}}));
}

TEST_F(RegionTracerTest, HalfDropContinuesIntoTheShiftedCopy)
{
  CTiledImage img;
  MakeImage(img, {
                   "#####.####",
                   "#####.####",
                   "...####...",
                   "##########",
                   ".#########",
                   ".#########",
                 });
  SetRepeat(img, 1, 1, 2); // the copy below is shifted right by 5
  struct Case
  {
    int x, y;
    std::vector<Span> runs;
    Rect rect;
  } cases[] = {
    // Over the right edge into the copy beside: the run there starts right
    // after the first one ends and comes back joined with it.
    {8, 2, {{2, 7, 13}}, {7, 2, 13, 3}},
    // Over the bottom edge into the shifted copy: image column 5 shows below column 0.
    {0, 4, {{4, 0, 1}, {5, 0, 1}, {6, 0, 1}, {7, 0, 1}}, {0, 4, 1, 8}},
    // The same area clicked in the copy below-left.
    {0 - 10 + 5, 4 + 6, {{10, -5, -4}, {11, -5, -4}, {12, -5, -4}, {13, -5, -4}}, {-5, 10, -4, 14}},
  };
  for (const Case& c : cases)
  {
    CRegionTracer t;
    RECT rc;
    EXPECT_EQ(t.TraceSameColor(&rc, &img, c.x, c.y), TRACE_COMPLETE);
    EXPECT_EQ(Runs(t), c.runs) << c.x << "," << c.y;
    EXPECT_EQ(ToRect(rc), c.rect) << c.x << "," << c.y;
  }
}

TEST_F(RegionTracerTest, MirrorRepeatReportsEachImagePixelOnce)
{
  // The area touches the right edge; the mirrored copy beyond shows the same
  // pixels again, so nothing more is reported from there.
  CTiledImage img;
  MakeImage(img, {
                   "########",
                   "####....",
                   "#######.",
                   "#######.",
                   "########",
                   "########",
                 });
  SetRepeat(img, 3);
  CRegionTracer t;
  RECT rc;
  ASSERT_EQ(t.TraceSameColor(&rc, &img, 5, 1), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{1, 4, 8}, {2, 7, 8}, {3, 7, 8}}));
  EXPECT_EQ(ToRect(rc), (Rect{4, 1, 8, 4}));

  // Clicked in the mirrored copy, the area comes back in its coordinates.
  ASSERT_EQ(t.TraceSameColor(&rc, &img, 10, 1), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{1, 8, 12}, {2, 8, 9}, {3, 8, 9}}));
  EXPECT_EQ(ToRect(rc), (Rect{8, 1, 12, 4}));

  // The wall around it touches every edge: the whole image once, through the
  // copy clicked, none of its other three copies.
  ASSERT_EQ(t.TraceSameColor(&rc, &img, 0, 0), TRACE_COMPLETE);
  EXPECT_EQ(static_cast<int>(Pixels(t).size()), 8 * 6 - 6);
  EXPECT_EQ(ToRect(rc), (Rect{0, 0, 8, 6}));
}

TEST_F(RegionTracerTest, TransposedCopyIsFilledAlongImageColumns)
{
  // Type 12: the copy below shows pixel (Y - H, X) at (X, Y).
  CTiledImage img;
  MakeImage(img, {
                   "#####",
                   "#...#",
                   "#.###",
                   "#.###",
                   "#####",
                 });
  SetRepeat(img, 12);
  CRegionTracer t;
  RECT rc;
  ASSERT_EQ(t.TraceSameColor(&rc, &img, 1, 5 + 1), TRACE_COMPLETE);
  EXPECT_EQ(Runs(t), (std::vector<Span>{{6, 1, 4}, {7, 1, 2}, {8, 1, 2}}));
  EXPECT_EQ(ToRect(rc), (Rect{1, 6, 4, 9}));
}

TEST_F(RegionTracerTest, RunCapEndsTheTraceAndSaysSo)
{
  // Ten rows of one run each.
  CTiledImage img;
  img.Create(30, 10, 8, 0);
  for (int y = 0; y < 10; ++y)
    img.SetPixelRaw(1, 20, y);

  {
    CRegionTracer exact(10);
    RECT rc;
    EXPECT_EQ(exact.TraceSameColor(&rc, &img, 0, 0), TRACE_COMPLETE) << "exactly the cap is still whole";
    EXPECT_EQ(exact.GetRunCount(), 10);
  }
  CRegionTracer t(4);
  RECT rc;
  EXPECT_EQ(t.TraceSameColor(&rc, &img, 0, 0), TRACE_INCOMPLETE);
  EXPECT_EQ(t.m_nResult, TRACE_INCOMPLETE);
  ASSERT_EQ(t.GetRunCount(), 4);
  // The rectangle is that of the runs delivered, which are sorted and whole.
  int top = t.m_pRunStart[0].y, bottom = t.m_pRunStart[3].y;
  EXPECT_EQ(bottom - top, 3);
  for (const Span& r : Runs(t))
    EXPECT_EQ(r.x2 - r.x1, 20);
  EXPECT_EQ(ToRect(rc), (Rect{0, top, 20, bottom + 1}));
}

TEST_F(RegionTracerTest, RunsLiveInTheirOwnBufferCappedByTheScreenBuffer)
{
  // The cap comes from the screen buffer's size, but the runs are not written
  // there: a repaint of the views between trace and use cannot spoil them.
  CAppState& app = AppState();
  app.AllocateScreenBuffer(12 * 5);
  std::memset(app.m_pScreenBuf, 0xAB, 12 * 5);
  CTiledImage img;
  img.Create(6, 8, 8, 0);
  CRegionTracer t;
  EXPECT_EQ(t.m_nRunCap, 5);
  RECT rc;
  EXPECT_EQ(t.TraceSameColor(&rc, &img, 2, 2), TRACE_INCOMPLETE);
  EXPECT_EQ(t.GetRunCount(), 5);
  EXPECT_TRUE(std::all_of(app.m_pScreenBuf, app.m_pScreenBuf + 12 * 5, [](BYTE b) { return b == 0xAB; }));
  std::memset(app.m_pScreenBuf, 0, 12 * 5); // a view paints
  for (const Span& r : Runs(t))
    EXPECT_EQ(r, (Span{r.y, 0, 6}));
  app.AllocateScreenBuffer(0);
  EXPECT_EQ(CRegionTracer().m_nRunCap, CRegionTracer::kDefaultRunCap);
}

TEST_F(RegionTracerTest, AFailedTileReadIsAFailureNotAPartialRegion)
{
  // Tile 0 (columns 0..1023 of every fourth row from row 0) comes from a file
  // cut short; the seed lies in the next tile of the same row.
  CTiledImage img;
  img.AllocateTiles(2048, 8, 8, 4, 0, 0);
  IMAGETILE* tile = img.GetTile(0);
  auto file = std::make_unique<CMemoryTiledFile>(std::vector<BYTE>(1000, 0xFF));
  tile->nFileOffset = 0;
  tile->nFileLen = tile->nBytes;
  tile->nFlags = TILE_IN_FILE;
  img.m_pImageFile = std::move(file);

  CRegionTracer t;
  RECT rc;
  EXPECT_EQ(t.TraceSameColor(&rc, &img, 1500, 0), TRACE_FAILED);
  EXPECT_EQ(t.GetRunCount(), 0);
  EXPECT_EQ(ToRect(rc), (Rect{0, 0, 0, 0}));
  EXPECT_FALSE(t.m_strError.empty());
  EXPECT_EQ(t.TraceSameColor(&rc, &img, 10, 0), TRACE_FAILED) << "the seed itself unreadable";
}

TEST_F(RegionTracerTest, MatchesANaiveFloodOnRandomImages)
{
  // Small tiles make the scans cross many tile pieces per row and column.
  std::mt19937 rng(1234);
  for (int round = 0; round < 60; ++round)
  {
    int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 30);
    int colours = 2 + static_cast<int>(rng() % 3);
    CTiledImage img;
    if (round % 2)
      img.AllocateTiles(w, h, 8, 4, 4, 2);
    else
      img.Create(w, h, 8, 0);
    std::vector<BYTE> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
    {
      for (int x = 0; x < w; ++x)
        px[y * w + x] = static_cast<BYTE>(rng() % colours);
      img.WriteRow(&px[y * w], y);
    }
    for (int k = 0; k < 5; ++k)
    {
      int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
      CRegionTracer t;
      RECT rc;
      ASSERT_EQ(t.TraceSameColor(&rc, &img, sx, sy), TRACE_COMPLETE);
      PixelSet want = NaiveFlood(px, w, h, sx, sy);
      ASSERT_EQ(Pixels(t), want) << "round " << round << " seed " << sx << "," << sy;
      ExpectSortedAndApart(t);
      int l = w, tp = h, r = -1, b = -1;
      for (auto [x, y] : want)
        l = std::min(l, x), tp = std::min(tp, y), r = std::max(r, x), b = std::max(b, y);
      EXPECT_EQ(ToRect(rc), (Rect{l, tp, r + 1, b + 1}));
    }
  }
}

TEST_F(RegionTracerTest, AcrossEveryRepeatEachImagePixelComesOnce)
{
  // Whatever the repeat: the region is connected in the repeat plane through
  // the seed, every pixel of it shows an inside pixel, it holds the seed's
  // whole area of the image, and it shows no image pixel twice.
  std::mt19937 rng(99);
  const int n = 7; // square: the turned copies fit
  for (int type = 1; type <= 20; ++type)
    for (int round = 0; round < 8; ++round)
    {
      CTiledImage img;
      img.AllocateTiles(n, n, 8, 4, 4, 2);
      std::vector<BYTE> px(n * n);
      for (int y = 0; y < n; ++y)
      {
        for (int x = 0; x < n; ++x)
          px[y * n + x] = static_cast<BYTE>(rng() % 4 == 0);
        img.WriteRow(&px[y * n], y);
      }
      SetRepeat(img, type, 1 + static_cast<int>(rng() % 3), 2 + static_cast<int>(rng() % 3));
      int X = static_cast<int>(rng() % (2 * n)), Y = static_cast<int>(rng() % (2 * n));
      if (type <= 2)
        X -= n, Y -= n; // the plane types: any copy around the image
      int mx = X, my = Y;
      if (img.MapRepeat(&mx, &my) == 4)
        continue;
      BYTE v = px[my * n + mx];

      CRegionTracer t;
      RECT rc;
      ASSERT_EQ(t.TraceSameColor(&rc, &img, X, Y), TRACE_COMPLETE) << type;
      ExpectSortedAndApart(t);
      PixelSet got = Pixels(t);
      std::set<std::pair<int, int>> imagePixels;
      for (auto [x, y] : got)
      {
        int ix = x, iy = y;
        ASSERT_NE(img.MapRepeat(&ix, &iy), 4) << "type " << type << " at " << x << "," << y;
        EXPECT_EQ(px[iy * n + ix], v) << "type " << type << " at " << x << "," << y;
        EXPECT_TRUE(imagePixels.insert({ix, iy}).second) << "type " << type << " shows " << ix << "," << iy << " twice";
      }
      for (auto p : NaiveFlood(px, n, n, mx, my))
        EXPECT_TRUE(imagePixels.count(p)) << "type " << type << " misses " << p.first << "," << p.second;
      ExpectClosed(img, got, imagePixels, [&](int i) { return px[i] == v; }, type);

      // Connected through the seed.
      ASSERT_TRUE(got.count({X, Y})) << type;
      PixelSet reached{{X, Y}};
      std::deque<std::pair<int, int>> queue{{X, Y}};
      while (!queue.empty())
      {
        auto [x, y] = queue.front();
        queue.pop_front();
        for (auto q : {std::pair{x + 1, y}, std::pair{x - 1, y}, std::pair{x, y + 1}, std::pair{x, y - 1}})
          if (got.count(q) && reached.insert(q).second)
            queue.push_back(q);
      }
      EXPECT_EQ(reached.size(), got.size()) << "type " << type << " round " << round;
    }
}

TEST_F(RegionTracerTest, LongRunsAgreeWithAPixelFloodAtEveryDepthAndTileWidth)
{
  // Tile width 0 is the default layout; the others (4 rows, interleave 2)
  // cut rows into pieces that runs cross.
  std::mt19937 rng(4321);
  for (int bits : {1, 8, 24})
    for (int tileWidth : {0, 8, 24, 64})
      for (int round = 0; round < 6; ++round)
      {
        const int w = 1 + static_cast<int>(rng() % 150), h = 1 + static_cast<int>(rng() % 20);
        const std::vector<DWORD> px = RunImage(rng, w, h, bits, 1 + static_cast<int>(rng() % 60));
        CTiledImage img;
        if (tileWidth == 0)
          img.Create(w, h, static_cast<WORD>(bits), 0);
        else
          img.AllocateTiles(w, h, bits, 2, tileWidth, 4);
        WriteImage(img, px, w, h, bits);
        for (int k = 0; k < 6; ++k)
        {
          const int sx = static_cast<int>(rng() % w), sy = static_cast<int>(rng() % h);
          const DWORD seed = px[sy * w + sx];
          const auto where = ::testing::Message()
                             << bits << "-bit, tiles " << tileWidth << ", " << w << "x" << h << ", seed " << sx << ","
                             << sy;
          CRegionTracer t;
          RECT rc;
          t.TraceSameColor(&rc, &img, sx, sy);
          ASSERT_EQ(Pixels(t), FloodWhere(w, h, sx, sy, [&](int i) { return px[i] == seed; })) << where;

          if (bits == 1)
            continue;
          // A boundary of another value found in the image (a raw value is
          // 0x00RRGGBB): the pixel-by-pixel scans.
          const DWORD other = px[rng() % px.size()];
          if (other != seed)
          {
            t.TraceToBoundary(&rc, &img, sx, sy, &other, 1);
            ASSERT_EQ(Pixels(t), FloodWhere(w, h, sx, sy, [&](int i) { return px[i] != other; })) << where;
          }
          if (bits == 24)
          {
            t.TraceByTolerance(&rc, &img, sx, sy, 1.5);
            const auto near = [&](int i) {
              int d = 0;
              for (int c = 0; c < 3; ++c)
              {
                const int e = static_cast<int>((px[i] >> (8 * c)) & 0xFF) - static_cast<int>((seed >> (8 * c)) & 0xFF);
                d += e * e;
              }
              return d < 3; // below 1.5 squared
            };
            ASSERT_EQ(Pixels(t), FloodWhere(w, h, sx, sy, near)) << where;
          }
        }
      }
}

TEST_F(RegionTracerTest, LongRunsAcrossEveryRepeatShowEachImagePixelOnce)
{
  // Square 24-bit images with tiles narrower than a row: the region reaches
  // across the repeat edge from runs found by the word scans. Every pixel it
  // shows is inside, each image pixel comes once, and it holds the seed's
  // whole area of the image and is closed under its inside neighbours.
  std::mt19937 rng(77);
  const int n = 40;
  for (int type = 1; type <= 20; ++type)
    for (int round = 0; round < 3; ++round)
    {
      const std::vector<DWORD> px = RunImage(rng, n, n, 24, 30);
      CTiledImage img;
      img.AllocateTiles(n, n, 24, 2, 16, 4);
      WriteImage(img, px, n, n, 24);
      SetRepeat(img, type, 1, 2 + round);
      const int X = static_cast<int>(rng() % (2 * n)) - (type <= 2 ? n : 0);
      const int Y = static_cast<int>(rng() % (2 * n)) - (type <= 2 ? n : 0);
      int mx = X, my = Y;
      if (img.MapRepeat(&mx, &my) == 4)
        continue;
      const DWORD seed = px[my * n + mx];

      CRegionTracer t;
      RECT rc;
      ASSERT_EQ(t.TraceSameColor(&rc, &img, X, Y), TRACE_COMPLETE) << type;
      PixelSet shown;
      const PixelSet got = Pixels(t);
      for (auto [x, y] : got)
      {
        int ix = x, iy = y;
        ASSERT_NE(img.MapRepeat(&ix, &iy), 4) << "type " << type << " at " << x << "," << y;
        ASSERT_EQ(px[iy * n + ix], seed) << "type " << type << " at " << x << "," << y;
        ASSERT_TRUE(shown.insert({ix, iy}).second) << "type " << type << " shows " << ix << "," << iy << " twice";
      }
      for (auto p : FloodWhere(n, n, mx, my, [&](int i) { return px[i] == seed; }))
        ASSERT_TRUE(shown.count(p)) << "type " << type << " misses " << p.first << "," << p.second;
      ExpectClosed(img, got, shown, [&](int i) { return px[i] == seed; }, type);
    }
}

// Regions of a large image are traced by threads once they outgrow what the
// plain fill finds first: the same runs as a pixel flood. The maze winds
// through walls with a gap at alternate ends, so that the region meets
// itself across many bands of rows only far from where it started; random
// specks cut its rows into many runs, and a walled box of the region's value
// stays out.
TEST_F(RegionTracerTest, LargeRegionsTracedByThreadsMatchAPixelFlood)
{
  constexpr int w = 4096, h = 2048;
  std::vector<BYTE> px(static_cast<std::size_t>(w) * h, 0);
  std::mt19937 rng(77);
  for (BYTE& p : px)
    p = rng() % 10 == 0 ? 2 : 0;
  for (int wall = 128; wall < w; wall += 256)
    for (int y = 0; y < h; ++y)
    {
      const bool gap = (wall / 256) % 2 ? y >= h - 3 : y < 3;
      px[static_cast<std::size_t>(y) * w + wall] = gap ? 0 : 1;
    }
  for (int y = 1000; y <= 1100; ++y)
    for (int x = 1000; x <= 1100; ++x)
      px[static_cast<std::size_t>(y) * w + x] = y == 1000 || y == 1100 || x == 1000 || x == 1100 ? 1 : 0;
  CTiledImage img;
  img.Create(w, h, 8, 0);
  for (int y = 0; y < h; ++y)
    img.WriteRow(&px[static_cast<std::size_t>(y) * w], y);

  // The flood's pixels as sorted runs {y, x1, x2 exclusive}.
  const auto flood = [&](int sx, int sy, auto inside) {
    std::vector<char> seen(px.size(), 0);
    std::vector<int> todo{sy * w + sx};
    seen[static_cast<std::size_t>(todo[0])] = 1;
    while (!todo.empty())
    {
      const int i = todo.back();
      todo.pop_back();
      const int x = i % w, y = i / w;
      for (const int j : {x > 0 ? i - 1 : -1, x + 1 < w ? i + 1 : -1, y > 0 ? i - w : -1, y + 1 < h ? i + w : -1})
        if (j >= 0 && !seen[static_cast<std::size_t>(j)] && inside(px[static_cast<std::size_t>(j)]))
        {
          seen[static_cast<std::size_t>(j)] = 1;
          todo.push_back(j);
        }
    }
    std::vector<Span> runs;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (seen[static_cast<std::size_t>(y) * w + x] && (x == 0 || !seen[static_cast<std::size_t>(y) * w + x - 1]))
        {
          int e = x;
          while (e < w && seen[static_cast<std::size_t>(y) * w + e])
            ++e;
          runs.push_back({y, x, e});
        }
    return runs;
  };

  RECT rc;
  CRegionTracer same(1 << 21);
  ASSERT_EQ(same.TraceSameColor(&rc, &img, 5, 5), TRACE_COMPLETE);
  const std::vector<Span> want = flood(5, 5, [](BYTE v) { return v == 0; });
  ASSERT_GT(want.size(), 100000u);
  EXPECT_TRUE(Runs(same) == want) << Runs(same).size() << " runs against " << want.size();
  EXPECT_EQ(ToRect(rc), (Rect{0, 0, w, h}));

  // Up to the walls only: the specks and the box's inside belong too.
  const DWORD wall = 1;
  CRegionTracer bounded(1 << 21);
  ASSERT_EQ(bounded.TraceToBoundary(&rc, &img, 5, 5, &wall, 1), TRACE_COMPLETE);
  EXPECT_TRUE(Runs(bounded) == flood(5, 5, [](BYTE v) { return v != 1; }));

  // A run cap the region passes after the plain fill's first pixels: the
  // plain fill's part up to the cap, said to be so.
  CRegionTracer capped(300000);
  EXPECT_EQ(capped.TraceSameColor(&rc, &img, 5, 5), TRACE_INCOMPLETE);
  EXPECT_EQ(capped.GetRunCount(), 300000);
}
