// The refill of vector files: traces of random layers painted back in place,
// enlarged, mirrored and turned, and the span rules on small fixtures.
#include "tools/text/OutlineRefill.h"
#include "tools/text/OutlineTrace.h"
#include "tools/text/VecFile.h"

#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/tools/text/VecRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

namespace {

using Rows = std::vector<std::string>;

Rows Blank(int w, int h)
{
  return Rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '9'));
}

// Traces rows (polygons, Special step 0) and refills the file into a blank
// layer of w x h through the three points.
struct Refill
{
  CToolBench bench;
  std::string path;
  std::vector<int> colours{128};
  std::vector<int> messages;
  int result = 0;
  int box[4] = {};
  // Runs on the target layer before the refill (its colour mask, say).
  std::function<void(CTiledImage&)> prepare;

  void Trace(const Rows& rows, double difference = 0)
  {
    auto layer = MakeTextLayer(8, rows);
    COutlineEngine engine;
    engine.m_pImage = layer.get();
    engine.m_pColors = colours.data();
    const int w = layer->m_nWidth, h = layer->m_nHeight;
    engine.m_marks.SetRect(0, 0, w, h);
    path = bench.Folder() + "/refill.vec";
    ASSERT_EQ(TraceToVectorFile(engine, path.c_str(), difference, 0, 100, 0, 45, 1.5, OUTLINE_OUTSIDE_CODE,
                                OUTLINE_OUTSIDE_CODE, 0, 0, w, h, OUTLINE_NO_FREE_INDEX),
              0);
  }

  Rows Into(const Rows& target, int x0, int y0, int x1, int y1, int x2, int y2, bool noClip = false)
  {
    auto layer = MakeTextLayer(8, target);
    if (prepare)
      prepare(*layer);
    COutlineEngine engine;
    engine.m_pImage = layer.get();
    engine.m_bNoClip = noClip;
    engine.m_messageSink = [this](int id) { messages.push_back(id); };
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    result = RefillFromVectorFile(engine, f, &x0, &y0, &x1, y1, x2, &y2);
    std::fclose(f);
    box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y2;
    return LayerRows(*layer);
  }
};

Rows Map(int w, int h, const std::function<char(int, int)>& at)
{
  Rows out = Blank(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[std::size_t(y)][std::size_t(x)] = at(x, y);
  return out;
}

TEST(OutlineRefillTest, TracesComeBackInPlaceEnlargedMirroredAndTurned)
{
  std::mt19937 rng(62);
  std::uniform_int_distribution<int> size(1, 40);
  for (int round = 0; round < 8; ++round)
  {
    const int w = size(rng), h = size(rng);
    const Rows src = RandomRows(rng, w, h);
    auto S = [&](int x, int y) { return src[std::size_t(y)][std::size_t(x)]; };
    Refill r;
    r.Trace(src);
    SCOPED_TRACE(::testing::Message() << w << " x " << h);

    EXPECT_EQ(r.Into(Blank(w, h), 0, 0, w, 0, 0, h), src);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ((std::vector<int>(r.box, r.box + 4)), (std::vector<int>{0, 0, w, h}));
    EXPECT_TRUE(r.messages.empty());

    // Pasted at (l, t) twice the size: each pixel becomes a 2 x 2 block.
    const int l = 3, t = 2;
    const Rows big = r.Into(Blank(2 * w + 5, 2 * h + 4), l, t, l + 2 * w, t, l, t + 2 * h);
    EXPECT_EQ(big, Map(2 * w + 5, 2 * h + 4, [&](int x, int y) {
                bool in = x >= l && x < l + 2 * w && y >= t && y < t + 2 * h;
                return in ? S((x - l) / 2, (y - t) / 2) : '9';
              }));

    EXPECT_EQ(r.Into(Blank(w, h), w, 0, 0, 0, w, h), Map(w, h, [&](int x, int y) { return S(w - 1 - x, y); }));
    // A quarter turn clockwise: the top-left corner goes to the top right.
    EXPECT_EQ(r.Into(Blank(h, w), h, 0, h, w, 0, 0), Map(h, w, [&](int x, int y) { return S(y, h - 1 - x); }));
  }
}

TEST(OutlineRefillTest, CurvesChangeOnlyPixelsNearBorders)
{
  std::mt19937 rng(7);
  const Rows src = RandomRows(rng, 48, 40);
  Refill r;
  const double difference = 1.5;
  r.Trace(src, difference);
  const Rows out = r.Into(Blank(48, 40), 0, 0, 48, 0, 0, 40);
  ASSERT_EQ(r.result, 0);
  const int reach = static_cast<int>(difference) + 1;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 48; ++x)
    {
      if (out[std::size_t(y)][std::size_t(x)] == src[std::size_t(y)][std::size_t(x)])
        continue;
      bool nearBorder = false;
      for (int dy = -reach - 1; dy <= reach && !nearBorder; ++dy)
        for (int dx = -reach - 1; dx <= reach && !nearBorder; ++dx)
        {
          const int ax = x + dx, ay = y + dy, bx = ax + 1, by = ay + 1;
          auto in = [](int px, int py) { return px >= 0 && py >= 0 && px < 48 && py < 40; };
          if (in(ax, ay) && in(bx, ay) && src[std::size_t(ay)][std::size_t(ax)] != src[std::size_t(ay)][std::size_t(bx)])
            nearBorder = true;
          if (in(ax, ay) && in(ax, by) && src[std::size_t(ay)][std::size_t(ax)] != src[std::size_t(by)][std::size_t(ax)])
            nearBorder = true;
        }
      EXPECT_TRUE(nearBorder) << x << ", " << y;
    }
}

TEST(OutlineRefillTest, SpanRules)
{
  Refill r;
  r.colours = {1, 1}; // only index 1 is traced
  r.Trace({"010", "010", "010", "010"});
  // Collinear points paint nothing.
  EXPECT_EQ(r.Into(Blank(6, 4), 0, 0, 3, 0, 6, 0), Blank(6, 4));
  EXPECT_EQ(r.result, 0);
  // A third of a pixel wide: one pixel per row.
  const Rows thin = r.Into(Blank(8, 4), 5, 0, 6, 0, 5, 4);
  for (const std::string& row : thin)
    EXPECT_EQ(std::count(row.begin(), row.end(), '1'), 1) << row;
  // Past the right edge: the spans stop at the last column.
  EXPECT_EQ(r.Into(Blank(5, 4), 0, 0, 9, 0, 0, 4), Rows(4, "99911"));
  EXPECT_EQ((std::vector<int>(r.box, r.box + 4)), (std::vector<int>{3, 0, 5, 4}));
  EXPECT_EQ(r.Into(Blank(5, 4), 0, 0, 9, 0, 0, 4, true), Rows(4, "99911"));
  EXPECT_EQ((std::vector<int>(r.box, r.box + 4)), (std::vector<int>{3, 0, 6, 4}));
}

TEST(OutlineRefillTest, ProtectedColoursKeepTheirPixels)
{
  std::mt19937 rng(3);
  const Rows src = RandomRows(rng, 12, 10);
  // The target holds colour 8 on its diagonal; 8 is never traced.
  Rows target = Blank(12, 10);
  for (int i = 0; i < 10; ++i)
    target[std::size_t(i)][std::size_t(i)] = '8';
  Rows expected = src;
  for (int i = 0; i < 10; ++i)
    expected[std::size_t(i)][std::size_t(i)] = '8';
  struct CASE
  {
    const char* name;
    int mode;
    BYTE colour; // protected (mode 2) or the one target (mode 1)
    Rows result;
  } cases[] = {
    {"8 protected", 2, 8, expected},
    {"only 9 painted over", 1, 9, expected},
    {"no colour mask", 0, 8, src},
  };
  Refill r;
  r.Trace(src);
  for (const CASE& c : cases)
  {
    r.prepare = [&c](CTiledImage& layer) {
      layer.m_nColorMaskMode = c.mode;
      layer.m_nProtectCount = layer.m_nTargetCount = 1;
      layer.m_aProtectColors[0] = layer.m_aTargetColors[0] = c.colour;
    };
    EXPECT_EQ(r.Into(target, 0, 0, 12, 0, 0, 10), c.result) << c.name;
    EXPECT_EQ(r.result, 0);
  }
}

TEST(OutlineRefillTest, FineCheckerboardsWithManyEdgesInARow)
{
  for (auto [w, h] : {std::pair{200, 200}, std::pair{1100, 3}})
  {
    Rows src = Blank(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        src[std::size_t(y)][std::size_t(x)] = (x + y) % 2 ? '1' : '2';
    Refill r;
    r.Trace(src);
    EXPECT_EQ(r.Into(Blank(w, h), 0, 0, w, 0, 0, h), src);
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.messages.empty());
  }
}

TEST(OutlineRefillTest, UnfinishedFileGivesMinusOne)
{
  Refill r;
  r.Trace({"12", "21"});
  std::vector<BYTE> bytes = ReadWholeFile(r.path);
  bytes[3] = 0xAA;
  FILE* f = std::fopen(r.path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_EQ(r.Into(Blank(2, 2), 0, 0, 2, 0, 0, 2), Blank(2, 2));
  EXPECT_EQ(r.result, -1);
}

TEST(OutlineRefillTest, UnpairedCodesCostTheirRowNotItsSquare)
{
  // A damaged polygon file: 40000 vertical edges across 30 rows, every edge
  // with codes of its own, so that no edge finds its partner. Searching the
  // rest of the row for each would take hours; the refill must end, report
  // the damage once and paint the row.
  constexpr int kEdges = 40000, kRows = 30;
  std::vector<BYTE> bytes(VEC_HEADER_BYTES, 0);
  auto put = [&bytes](int v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k)
      bytes.push_back(static_cast<BYTE>(u >> (8 * k)));
  };
  auto putAt = [&bytes](std::size_t at, int v) {
    for (int k = 0; k < 4; ++k)
      bytes[at + std::size_t(k)] = static_cast<BYTE>(static_cast<std::uint32_t>(v) >> (8 * k));
  };
  std::memcpy(bytes.data(), "GGSU", 4);
  bytes[4] = 1;
  putAt(8, 0), putAt(12, 0), putAt(16, kEdges), putAt(20, kRows);
  putAt(24, kEdges), putAt(28, kEdges);
  for (int k = 0; k < kEdges; ++k)
  {
    put(1), put(36), put(static_cast<int>(bytes.size()) + 32);
    put(1000 + 2 * k), put(1001 + 2 * k);
    put(2 * k), put(0), put(2 * k), put(2 * kRows);
  }
  put(OUTLINE_NO_FREE_INDEX);
  CToolBench bench;
  const std::string path = bench.Folder() + "/damaged.vec";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  auto layer = MakeFixture(8, kEdges, kRows);
  COutlineEngine engine;
  engine.m_pImage = layer.get();
  std::vector<int> messages;
  engine.m_messageSink = [&messages](int id) { messages.push_back(id); };
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  int x0 = 0, y0 = 0, x1 = kEdges, y2 = kRows;
  EXPECT_EQ(RefillFromVectorFile(engine, f, &x0, &y0, &x1, 0, 0, &y2), 0);
  std::fclose(f);
  EXPECT_EQ(messages, std::vector<int>{OUTLINE_MSG_DATA_ERROR});
  // Each edge's plus side paints the pixel after it: code 1000 + 2k.
  for (int y : {0, kRows - 1})
  {
    std::vector<BYTE> row(kEdges);
    layer->GetRow(0, y, kEdges, row.data(), 0);
    for (int x : {0, 1, 777, kEdges - 2})
      EXPECT_EQ(row[std::size_t(x)], BYTE((1000 + 2 * x) & 0xFF)) << x << ", " << y;
  }
}

} // namespace
