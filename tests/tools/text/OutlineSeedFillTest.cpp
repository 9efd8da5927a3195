// The region seed fill against a plain 8-connected flood fill on random
// layers with random mark bits, and the calls that change nothing.
#include "tools/text/OutlineSeedFill.h"

#include "imaging/TiledImage.h"
#include "tools/text/OutlineEngine.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

namespace {

// A random layer and its engine for the fill tests. Colours are 0 to 2; each mark byte is 0x41 or
// 0x80, so bit 0 varies while the higher bits hold noise that a comparison must ignore. The engine
// holds a raw pointer into the layer, which is declared first and so is destroyed last.
struct Fixture
{
  std::unique_ptr<CTiledImage> layer;
  COutlineEngine engine;
  int w, h;

  Fixture(std::mt19937& rng, int width, int height) : w(width), h(height)
  {
    std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '0'));
    std::uniform_int_distribution<int> colour(0, 2);
    for (auto& row : rows)
      for (char& c : row)
        c = static_cast<char>('0' + colour(rng));
    layer = MakeTextLayer(8, rows);
    engine.m_pImage = layer.get();
    engine.m_marks.SetRect(0, 0, w, h);
    std::bernoulli_distribution marked(0.2);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        engine.m_marks.SetAt(x, y, marked(rng) ? 0x41 : 0x80);
  }
  // Joins the colour with mark bit 0 as bit 8, the value by which the fill tells pixels apart:
  // colour 2 under mark 0x41 gives 258, under 0x80 just 2.
  int Value(int x, int y)
  {
    DWORD v = 0;
    layer->GetPixelRaw(&v, x, y);
    BYTE m = 0;
    engine.m_marks.GetAt(x, y, &m);
    return int(v) | ((m & 1) << 8);
  }
  std::vector<int> Values()
  {
    std::vector<int> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        out.push_back(Value(x, y));
    return out;
  }
};

// The expected picture comes from a breadth-first fill over a copy of the values, taken before
// SeedFillValue changes the layer. Pixels, bounds, former colour and the seed's mark byte are then
// compared.
TEST(OutlineSeedFillTest, MatchesAPlainEightConnectedFloodFill)
{
  CToolBench bench;
  std::mt19937 rng(1208);
  std::uniform_int_distribution<int> size(1, 40);
  for (int round = 0; round < 30; ++round)
  {
    Fixture f(rng, size(rng), size(rng));
    // The seed anywhere inside the rectangle.
    const int sx0 = std::uniform_int_distribution<int>(f.w > 3 ? 1 : 0, (f.w > 5 ? f.w - 1 : f.w) - 1)(rng);
    // The range repeats the rectangle's limits below, so the seed is inside even on a layer one
    // pixel high.
    const int sy0 = std::uniform_int_distribution<int>(f.h > 3 ? 1 : 0, f.h - 1)(rng);
    struct
    {
      // Both rectangles are half-open. On larger layers rc leaves out the first column, first row
      // and last column, so regions that run on past it must be cut there. With w = 6 it spans x
      // from 1 to 4. box starts as the seed pixel alone.
      int left, top, right, bottom;
    } rc{f.w > 3 ? 1 : 0, f.h > 3 ? 1 : 0, f.w > 5 ? f.w - 1 : f.w, f.h}, box{sx0, sy0, sx0 + 1, sy0 + 1};
    const int sx = box.left, sy = box.top;
    // Neither value occurs in the fixture, whose colours stop at 2, so a painted pixel can't be
    // mistaken for one still to be filled.
    const int newValue = round % 2 ? OUTLINE_MARKED_VALUE : 7;

    std::vector<int> expect = f.Values();
    const int old = expect[std::size_t(sy * f.w + sx)];
    std::deque<std::pair<int, int>> todo{{sx, sy}};
    // Painting on entry to the queue doubles as the visited flag: the pixel no longer equals old,
    // so it can't be queued twice.
    expect[std::size_t(sy * f.w + sx)] = newValue;
    while (!todo.empty())
    {
      auto [x, y] = todo.front();
      todo.pop_front();
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
          const int nx = x + dx, ny = y + dy;
          if (nx < rc.left || nx >= rc.right || ny < rc.top || ny >= rc.bottom)
            continue;
          int& v = expect[std::size_t(ny * f.w + nx)];
          if (v == old && v != newValue)
            v = newValue, todo.emplace_back(nx, ny);
        }
    }

    // The four bounds go in as the limit of the fill and come back as the tight box of what was
    // painted.
    int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom, former = -5;
    ASSERT_EQ(SeedFillValue(f.engine, sx, sy, &l, &t, &r, &b, newValue, &former), 1);
    EXPECT_EQ(f.Values(), expect) << round;
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{box.left, box.top, box.right, box.bottom}));
    // Only the colour is reported, without the mark bit: an old value of 258 gives 2.
    EXPECT_EQ(former, old & 0xFF);
    // Painted pixels carry no traced edges any more.
    BYTE m = 0xFF;
    f.engine.m_marks.GetAt(sx, sy, &m);
    // The whole byte is compared, so the 0x40 and 0x80 bits must be gone too: 7 leaves 0, the
    // marked value leaves its bit 8 as 1.
    EXPECT_EQ(m, newValue >> 8);
  }
}

TEST(OutlineSeedFillTest, EmptyOrOutsideChangesNothing)
{
  CToolBench bench;
  std::mt19937 rng(3);
  Fixture f(rng, 6, 5);
  const std::vector<int> before = f.Values();
  struct CASE
  {
    // In order: no width, no height, left, right and bottom beyond the 6 x 5 layer, two seeds off
    // the layer, and a seed on the layer but outside the rectangle.
    int x, y, l, t, r, b;
  } cases[] = {
    {2, 2, 3, 0, 3, 5}, {2, 2, 0, 4, 6, 4}, {2, 2, -1, 0, 6, 5}, {2, 2, 0, 0, 7, 5},
    {2, 2, 0, 0, 6, 6}, {6, 2, 0, 0, 6, 5}, {2, -1, 0, 0, 6, 5}, {0, 0, 1, 1, 6, 5},
  };
  for (const CASE& c : cases)
  {
    int l = c.l, t = c.t, r = c.r, b = c.b, former = -5;
    EXPECT_EQ(SeedFillValue(f.engine, c.x, c.y, &l, &t, &r, &b, 7, &former), 0);
    // The bounds and the -5 put into former must survive a refused call.
    EXPECT_EQ((std::vector<int>{l, t, r, b, former}), (std::vector<int>{c.l, c.t, c.r, c.b, -5}));
  }
  EXPECT_EQ(f.Values(), before);
}

TEST(OutlineSeedFillTest, ImageFillGrowsTheBoxAndDefinesASeedOutside)
{
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"00000", "01100", "00100", "00000"});
  COutlineEngine engine;
  engine.m_pImage = layer.get();
  int l, t, r, b, former = -5;
  ASSERT_EQ(SeedFillImage(engine, 2, 1, &l, &t, &r, &b, &former), 1);
  // The three pixels of colour 1 span 1, 1 to 3, 3; the box returned is one pixel wider on each
  // side.
  EXPECT_EQ((std::vector<int>{l, t, r, b, former}), (std::vector<int>{0, 0, 4, 4, 1}));
  DWORD v = 0;
  layer->GetPixelRaw(&v, 2, 2);
  EXPECT_EQ(v, 63u);
  // x = 5 is just past the last column. The call still succeeds, with -1 as the former colour and
  // a box that stops at the layer's edges.
  ASSERT_EQ(SeedFillImage(engine, 5, 0, &l, &t, &r, &b, &former), 1);
  EXPECT_EQ((std::vector<int>{l, t, r, b, former}), (std::vector<int>{0, 0, 5, 4, -1}));
}

// Rows of digits with 'M' for the marked value 319; colours 3 traced.
std::vector<std::string> Fine(std::vector<std::string> rows, int left, int top, int right, int bottom)
{
  CToolBench bench;
  std::vector<std::string> digits = rows;
  // The layer is built from digits, so marked pixels start as 0 and get their real colour 63
  // below.
  for (auto& row : digits)
    std::replace(row.begin(), row.end(), 'M', '0');
  auto layer = MakeTextLayer(8, digits);
  COutlineEngine engine;
  // The first entry is the count, followed by the traced indices.
  std::vector<int> colours{1, 3};
  engine.m_pImage = layer.get();
  engine.m_pColors = colours.data();
  const int w = layer->m_nWidth, h = layer->m_nHeight;
  engine.m_marks.SetRect(0, 0, w, h);
  const BYTE marked = 63;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rows[std::size_t(y)][std::size_t(x)] == 'M')
      {
        engine.ImageWrite(0, OUTLINE_PIXEL_OFFSET + y * w + x, &marked, 1);
        // Colour 63 together with mark bit 0 makes 256 + 63 = 319.
        engine.m_marks.SetAt(x, y, 1);
      }
  EXPECT_EQ(FinishRefillGaps(engine, left, top, right, bottom), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      DWORD v = 0;
      layer->GetPixelRaw(&v, x, y);
      BYTE m = 0;
      engine.m_marks.GetAt(x, y, &m);
      // Both halves are needed for an M. A 63 that lost its mark would show as 'o' and fail the
      // comparison.
      rows[std::size_t(y)][std::size_t(x)] = (m & 1) && v == 63 ? 'M' : static_cast<char>('0' + v);
    }
  return rows;
}

// Each patch takes one colour for all its pixels. In the fourth case the first column has traced 3
// above and below, the second has 4 above and 5 below, so both pixels become 4.
TEST(OutlineSeedFillTest, FinishingColoursEachMarkedPatchFromAnUntracedNeighbour)
{
  using R = std::vector<std::string>;
  struct CASE
  {
    R rows;
    // First row of the rectangle; the other sides are the layer's own. With 1, the 4s in row 0 lie
    // outside and the patch takes the 5 below.
    int top;
    R expect;
  } cases[] = {
    {{"3MM2"}, 0, {"3222"}},                     // right first
    {{"2MM3"}, 0, {"2223"}},                     // then left
    {{"3333", "3MM3", "3353"}, 0, {"3333", "3553", "3353"}}, // below when above is traced
    {{"3343", "3MM3", "3353"}, 0, {"3343", "3443", "3353"}}, // above before below, column by column
    {{"3343", "3MM3", "3MM3", "3333"}, 0, {"3343", "3443", "3443", "3333"}}, // the whole patch
    {{"3333", "3MM3", "3333"}, 0, {"3333", "3MM3", "3333"}},                 // enclosed: kept
    {{"3M33", "3MM3", "3333"}, 0, {"3M33", "3MM3", "3333"}},                 // 63 counts as traced
    {{"3443", "3MM3", "3353"}, 1, {"3443", "3553", "3353"}}, // top row: never from above
  };
  for (const CASE& c : cases)
    EXPECT_EQ(Fine(c.rows, 0, c.top, int(c.rows[0].size()), int(c.rows.size())), c.expect) << c.rows[0];
}

} // namespace
