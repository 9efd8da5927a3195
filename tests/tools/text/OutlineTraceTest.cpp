// Boundary tracing and curve fitting: vertex codes, the stage rules on small
// layers and properties of whole traces on random layers.
#include "tools/text/CurveFit.h"
#include "tools/text/OutlineTrace.h"

#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/tools/text/VecRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <tuple>

namespace {

constexpr int OUT = OUTLINE_OUTSIDE_CODE;

TEST(OutlineTraceTest, VertexCodes)
{
  struct CASE
  {
    int tl, tr, bl, br, code;
  } cases[] = {
    {1, 1, 1, 1, 0},       {1, 1, 1, 2, 0x44},   {1, 1, 2, 1, 0x48},   {1, 2, 1, 1, 0x42},
    {2, 1, 1, 1, 0x41},    {1, 1, 2, 2, 0x50},   {1, 2, 1, 2, 0x60},   {1, 2, 3, 1, 0x4A},
    {2, 1, 1, 3, 0x45},    {OUT, 1, 1, OUT, 0x45}, {1, OUT, OUT, 1, 0x4A}, {1, 2, 2, 1, 0x8F},
    {1, 1, 2, 3, 0x8D},    {1, 2, 1, 3, 0x8E},   {2, 3, 1, 1, 0x87},   {2, 1, 3, 1, 0x8B},
    {1, 2, 3, 4, 0x8F},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(ClassifyVertexWindow(c.tl, c.tr, c.bl, c.br), c.code) << c.tl << " " << c.tr << " " << c.bl << " " << c.br;
}

std::unique_ptr<CTiledImage> Layer(const std::vector<std::string>& rows)
{
  return MakeTextLayer(8, rows);
}

RECT Whole(CTiledImage& layer)
{
  return RECT{0, 0, layer.m_nWidth, layer.m_nHeight};
}

// Polygon points of a record in doubled pixels.
std::vector<std::pair<int, int>> Points(const VECRECORD& r)
{
  std::vector<std::pair<int, int>> p;
  for (std::size_t i = 0; i + 1 < r.values.size(); i += 2)
    p.emplace_back(r.values[i], r.values[i + 1]);
  return p;
}

TEST(OutlineTraceTest, SinglePixel)
{
  CToolBench bench;
  auto layer = Layer({"000", "010", "000"});
  using P = std::vector<std::pair<int, int>>;
  struct CASE
  {
    double difference;
    int omissible, specialStep;
    int records;
    P points; // polygon mode
  } cases[] = {
    // Polygon mode writes it always: the square of its corners, or the
    // diamond through the middles of its edges.
    {0, 3, 0, 1, {{4, 3}, {4, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 3}}},
    {0, 3, 1, 1, {{4, 3}, {3, 4}, {2, 3}, {3, 2}, {4, 3}}},
    // Curve mode: a 4-step outline is dropped with Omissible circle 4.
    {1, 3, 1, 1, {}},
    {1, 4, 1, 0, {}},
  };
  for (const CASE& c : cases)
  {
    OutlineTraceRun run;
    run.colours = {1, 1};
    run.Run(layer.get(), bench.Folder() + "/one.vec", c.difference, c.omissible, 100, c.specialStep, 45, 1.5,
            Whole(*layer));
    ASSERT_EQ(run.result, 0);
    ASSERT_EQ(static_cast<int>(run.file.list.size()), c.records) << c.difference << " " << c.omissible;
    if (c.records && c.difference == 0)
    {
      ASSERT_FALSE(run.file.list.empty());
      EXPECT_EQ(Points(run.file.list[0]), c.points);
      EXPECT_EQ(run.file.list[0].leftCode, OUT);
      EXPECT_EQ(run.file.list[0].rightCode, 1);
    }
    if (c.records && c.difference > 0)
    {
      EXPECT_EQ(run.file.list[0].kind, 2);
    }
    EXPECT_EQ(run.file.bytes[3], c.records ? 'U' : 0xAA);
  }
}

TEST(OutlineTraceTest, OneColourRectangleGivesTheFourBorderRecordsOnly)
{
  CToolBench bench;
  auto layer = Layer({"5555", "5555", "5555"});
  for (double difference : {0.0, 1.0})
  {
    OutlineTraceRun run;
    run.Run(layer.get(), bench.Folder() + "/r.vec", difference, 3, 100, 1, 45, 1.5, Whole(*layer));
    ASSERT_EQ(run.file.list.size(), 4u);
    for (const VECRECORD& r : run.file.list)
      EXPECT_EQ(r.length, difference > 0 ? 38 : 30);
    EXPECT_EQ(run.file.records, 4);
    EXPECT_EQ(run.file.segments, 4);
    if (difference == 0)
    {
      // Top left to right with the colour on the right; bottom with it on the left.
      EXPECT_EQ(run.file.list[0].values, (std::vector<int>{0, 0, 8, 0}));
      EXPECT_EQ(run.file.list[0].leftCode, OUT);
      EXPECT_EQ(run.file.list[0].rightCode, 5);
      EXPECT_EQ(run.file.list[1].values, (std::vector<int>{0, 6, 8, 6}));
      EXPECT_EQ(run.file.list[1].leftCode, 5);
      EXPECT_EQ(run.file.list[3].values, (std::vector<int>{8, 0, 8, 6}));
      EXPECT_EQ(run.file.list[3].rightCode, 5);
    }
  }
}

TEST(OutlineTraceTest, BorderBetweenUntracedColoursIsNoOutline)
{
  CToolBench bench;
  auto layer = Layer({"1122", "1122", "1122"});
  OutlineTraceRun run;
  run.colours = {2, 3, 4}; // neither 1 nor 2
  run.Run(layer.get(), bench.Folder() + "/n.vec", 0, 3, 100, 0, 45, 1.5, Whole(*layer));
  EXPECT_EQ(run.result, 0);
  EXPECT_TRUE(run.file.list.empty());
  EXPECT_EQ(run.file.bytes[3], 0xAA);
}

TEST(OutlineTraceTest, ChainsLeaveAJunctionLeftUpRightDown)
{
  CToolBench bench;
  auto layer = Layer({"01", "23"});
  OutlineTraceRun run;
  run.Run(layer.get(), bench.Folder() + "/j.vec", 0, 3, 100, 0, 45, 1.5, Whole(*layer));
  ASSERT_EQ(run.file.list.size(), 12u); // 8 border runs, 4 inner edges
  using P = std::vector<std::pair<int, int>>;
  // The top border's junction starts down first; the centre keeps right and
  // down, in that order, after the left border started its chain right.
  const P expected[] = {{{2, 0}, {2, 2}}, {{0, 2}, {2, 2}}, {{2, 2}, {4, 2}}, {{2, 2}, {2, 4}}};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Points(run.file.list[static_cast<std::size_t>(8 + i)]), expected[i]) << i;
}

TEST(OutlineTraceTest, StaircaseAndSpecialStep)
{
  CToolBench bench;
  auto layer = Layer({"1000000", "1100000", "1110000", "1111000", "1111100", "1111110", "1111111"});
  for (int step : {0, 1})
  {
    OutlineTraceRun run;
    run.colours = {1, 1};
    run.Run(layer.get(), bench.Folder() + "/s.vec", 0, 3, 100, step, 45, 1.5, Whole(*layer));
    // Border records, then the staircase as one chain from the top border to the right one.
    const VECRECORD& stair = run.file.list.back();
    const auto points = Points(stair);
    if (step == 1)
    {
      // One straight line: its start, the middles of the steps collapsed, its end.
      // One straight line through the middles of the steps, between the
      // start, the first middle, the last middle and the end.
      using P = std::vector<std::pair<int, int>>;
      EXPECT_EQ(points, (P{{2, 0}, {2, 1}, {13, 12}, {14, 12}}));
    }
    else
    {
      ASSERT_EQ(points.size(), 13u); // every corner of the six steps and both ends
      for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_EQ(std::abs(points[i].first - points[i - 1].first) + std::abs(points[i].second - points[i - 1].second), 2);
    }
  }
}

TEST(OutlineTraceTest, ColourPairRecordsTheFormerColourAndRepaintsTheRegion)
{
  CToolBench bench;
  // A taken-over region: index 63 with the mark bit (319) in a field of 2.
  auto layer = Layer({"22222", "2oo22", "2ooo2", "22222"});
  COutlineEngine engine;
  engine.m_pImage = layer.get();
  engine.m_marks.SetRect(0, 0, 5, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
    {
      DWORD v = 0;
      layer->GetPixelRaw(&v, x, y);
      if (v == 'o' - '0')
      {
        layer->SetPixelRaw(63, x, y);
        engine.m_marks.SetAt(x, y, OUTLINE_MARK_BIT);
      }
    }
  struct CASE
  {
    int colour2;
    std::vector<std::string> after;
    BYTE regionMark;
  } cases[] = {
    // An unmarked colour 2 paints the traced pixels as their rows are passed.
    {5, {"22222", "25522", "25552", "22222"}, 0},
    // 319 leaves them marked for the refill; the edge marks go either way.
    {OUTLINE_MARKED_VALUE, {"22222", "2..22", "2...2", "22222"}, OUTLINE_MARK_BIT},
  };
  for (const CASE& c : cases)
  {
    std::vector<int> colours = {1, OUTLINE_MARKED_VALUE};
    engine.m_pColors = colours.data();
    const std::string path = bench.Folder() + "/pair.vec";
    ASSERT_EQ(TraceToVectorFile(engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, 5, c.colour2, 0, 0, 5, 4, 10000), 0);
    const VECFILEDATA f = ReadVec(path);
    ASSERT_EQ(f.list.size(), 1u);
    EXPECT_EQ(f.list[0].leftCode, OUT);
    EXPECT_EQ(f.list[0].rightCode, 5) << "colour 1 stands for the marked value";
    std::vector<std::string> rows = LayerRows(*layer);
    for (auto& r : rows)
      for (auto& ch : r)
        if (ch == char('0' + 63))
          ch = '.';
    EXPECT_EQ(rows, c.after);
    BYTE mark = 0;
    engine.m_marks.GetAt(2, 2, &mark);
    EXPECT_EQ(mark, c.regionMark);
    engine.m_marks.GetAt(3, 2, &mark);
    EXPECT_EQ(mark & (OUTLINE_MARK_BOTTOM | OUTLINE_MARK_RIGHT), 0);
    if (c.colour2 == 5)
    {
      // Put the region back for the next case.
      for (auto [x, y] : {std::pair{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}})
      {
        layer->SetPixelRaw(63, x, y);
        engine.m_marks.SetAt(x, y, OUTLINE_MARK_BIT);
      }
    }
  }
}

TEST(OutlineTraceTest, FailuresReportTheirMessageAndRestoreTheSelectionFlag)
{
  CToolBench bench;
  auto layer = Layer({"01", "10"});
  struct CASE
  {
    std::string path;
    std::vector<int> messages;
  } cases[] = {
    {bench.Folder() + "/no/such/folder/x.vec", {OUTLINE_MSG_CANNOT_OPEN}},
    {"/dev/full", {OUTLINE_MSG_DISK_OVERFLOW}}, // every write fails once it reaches the device
  };
  for (const CASE& c : cases)
  {
    bench.App().m_bRegionValid = TRUE;
    COutlineEngine engine;
    std::vector<int> messages, colours = {128};
    engine.m_pImage = layer.get();
    engine.m_pColors = colours.data();
    engine.m_messageSink = [&](int id) { messages.push_back(id); };
    engine.m_marks.SetRect(0, 0, 2, 2);
    // Not read back: /dev/full reads as zeros without end.
    EXPECT_EQ(TraceToVectorFile(engine, c.path.c_str(), 0, 3, 100, 0, 45, 1.5, OUT, OUT, 0, 0, 2, 2, 10000), -1);
    EXPECT_EQ(messages, c.messages) << c.path;
    EXPECT_TRUE(bench.App().m_bRegionValid);
  }
  // Without a layer the palette cannot be fetched for the header.
  {
    COutlineEngine engine;
    std::vector<int> messages;
    engine.m_messageSink = [&](int id) { messages.push_back(id); };
    const std::string path = bench.Folder() + "/nolayer.vec";
    EXPECT_EQ(TraceToVectorFile(engine, path.c_str(), 0, 3, 100, 0, 45, 1.5, OUT, OUT, 0, 0, 2, 2, 10000), -1);
    EXPECT_EQ(messages, std::vector<int>{OUTLINE_MSG_DATA_ERROR});
  }
  // An empty rectangle fails without a message.
  OutlineTraceRun run;
  run.Run(layer.get(), bench.Folder() + "/empty.vec", 0, 3, 100, 0, 45, 1.5, RECT{1, 0, 1, 2});
  EXPECT_EQ(run.result, -1);
  EXPECT_TRUE(run.messages.empty());
}

// --- Properties on random layers -----------------------------------------------------

// 8 colours in blobs: each pixel mostly repeats its left or upper neighbour.
std::unique_ptr<CTiledImage> RandomLayer(std::mt19937& rng, int w, int h)
{
  return Layer(RandomRows(rng, w, h));
}

const std::vector<int> kTracedList = {5, 0, 2, 3, 5, 6}; // 1, 4 and 7 untraced

int CodeAt(CTiledImage& layer, RECT rc, int x, int y)
{
  if (x < rc.left || x >= rc.right || y < rc.top || y >= rc.bottom)
    return OUT;
  DWORD v = 0;
  layer.GetPixelRaw(&v, x, y);
  return std::find(kTracedList.begin() + 1, kTracedList.end(), static_cast<int>(v)) != kTracedList.end()
           ? static_cast<int>(v)
           : OUT;
}

TEST(OutlineTraceTest, PolygonRecordsAreExactlyThePixelEdgesBetweenValues)
{
  CToolBench bench;
  std::mt19937 rng(5150);
  std::uniform_int_distribution<int> size(1, 64);
  for (int round = 0; round < 12; ++round)
  {
    const int w = size(rng), h = size(rng);
    auto layer = RandomLayer(rng, w, h);
    // A rectangle inside the layer: pixels beyond it count as outside.
    const RECT rc{w > 4 ? 1 : 0, h > 4 ? 2 : 0, w, h > 6 ? h - 1 : h};
    OutlineTraceRun run;
    run.colours = kTracedList;
    run.Run(layer.get(), bench.Folder() + "/p.vec", 0, 3, 100, 0, 45, 1.5, rc);
    ASSERT_EQ(run.result, 0);
    ASSERT_TRUE(run.messages.empty());
    // Unit edges as (x, y, horizontal) in pixels: the edge right of or below vertex (x, y).
    std::map<std::tuple<int, int, bool>, int> halves;
    int segments = 0;
    for (const VECRECORD& r : run.file.list)
    {
      ASSERT_EQ(r.kind, 1);
      const auto pts = Points(r);
      segments += static_cast<int>(pts.size()) - 1;
      for (std::size_t i = 1; i < pts.size(); ++i)
      {
        int ax = pts[i - 1].first, ay = pts[i - 1].second;
        const int bx = pts[i].first, by = pts[i].second;
        ASSERT_TRUE(ax == bx || ay == by);
        const int dx = (bx > ax) - (bx < ax), dy = (by > ay) - (by < ay);
        // Half steps in doubled pixels: each unit edge is covered by two.
        while (ax != bx || ay != by)
        {
          int lx, ly, rx, ry;
          std::tuple<int, int, bool> key;
          if (dx)
          {
            ASSERT_EQ(ay % 2, 0);
            const int x = std::min(ax, ax + dx) / 2, y = ay / 2;
            key = {x, y, true};
            lx = x, ly = dx > 0 ? y - 1 : y, rx = x, ry = dx > 0 ? y : y - 1;
          }
          else
          {
            ASSERT_EQ(ax % 2, 0);
            const int x = ax / 2, y = std::min(ay, ay + dy) / 2;
            key = {x, y, false};
            lx = dy < 0 ? x - 1 : x, ly = y, rx = dy < 0 ? x : x - 1, ry = y;
          }
          EXPECT_EQ(r.leftCode, CodeAt(*layer, rc, lx, ly));
          EXPECT_EQ(r.rightCode, CodeAt(*layer, rc, rx, ry));
          ++halves[key];
          ax += dx, ay += dy;
        }
      }
    }
    std::set<std::tuple<int, int, bool>> found;
    for (const auto& [key, count] : halves)
    {
      EXPECT_EQ(count, 2) << "an edge written twice or in part";
      found.insert(key);
    }
    EXPECT_EQ(run.file.segments, segments);
    std::set<std::tuple<int, int, bool>> expected;
    for (int y = rc.top; y <= rc.bottom; ++y)
      for (int x = rc.left; x <= rc.right; ++x)
      {
        if (x < rc.right && CodeAt(*layer, rc, x, y - 1) != CodeAt(*layer, rc, x, y))
          expected.insert({x, y, true});
        if (y < rc.bottom && CodeAt(*layer, rc, x - 1, y) != CodeAt(*layer, rc, x, y))
          expected.insert({x, y, false});
      }
    EXPECT_EQ(found, expected) << w << " x " << h;
  }
}

// The quadratic (p0, c, p1) sampled finely.
double DistanceToCurve(double px, double py, double x0, double y0, double cx, double cy, double x1, double y1)
{
  double best = 1e300;
  for (int i = 0; i <= 400; ++i)
  {
    const double t = i / 400.0, u = 1 - t;
    const double x = u * u * x0 + 2 * u * t * cx + t * t * x1, y = u * u * y0 + 2 * u * t * cy + t * t * y1;
    best = std::min(best, std::hypot(px - x, py - y));
  }
  return best;
}

struct CURVE
{
  double x0, y0, cx, cy, x1, y1;
};

std::vector<CURVE> CurvesInPixels(const VECFILEDATA& f, RECT rc)
{
  const double sx = 32767.0 / (rc.right - rc.left), sy = 32767.0 / (rc.bottom - rc.top);
  auto X = [&](int v) { return (v + 16384.0) / sx + rc.left; };
  auto Y = [&](int v) { return (v + 16384.0) / sy + rc.top; };
  std::vector<CURVE> curves;
  for (const VECRECORD& r : f.list)
  {
    double px = X(r.values[0]), py = Y(r.values[1]);
    for (std::size_t i = 2; i + 3 < r.values.size(); i += 4)
    {
      CURVE c{px, py, X(r.values[i]), Y(r.values[i + 1]), X(r.values[i + 2]), Y(r.values[i + 3])};
      curves.push_back(c);
      px = c.x1, py = c.y1;
    }
  }
  return curves;
}

double NearestCurve(const std::vector<CURVE>& curves, double x, double y)
{
  double best = 1e300;
  for (const CURVE& c : curves)
    if (std::min({c.x0, c.cx, c.x1}) - 3 <= x && x <= std::max({c.x0, c.cx, c.x1}) + 3 &&
        std::min({c.y0, c.cy, c.y1}) - 3 <= y && y <= std::max({c.y0, c.cy, c.y1}) + 3)
      best = std::min(best, DistanceToCurve(x, y, c.x0, c.y0, c.cx, c.cy, c.x1, c.y1));
  return best;
}

TEST(OutlineTraceTest, CurvesStayWithinDifferenceOfTheOutline)
{
  CToolBench bench;
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> size(8, 48);
  // Direction Angle 180 makes every vertex smooth: the longest segments.
  for (auto [difference, angle] : {std::pair{0.5, 45}, {1.0, 45}, {2.5, 45}, {1.0, 180}, {0.5, 0}})
  {
    const int w = size(rng), h = size(rng);
    auto layer = RandomLayer(rng, w, h);
    const RECT rc = Whole(*layer);
    OutlineTraceRun run;
    run.colours = kTracedList;
    // Omissible circle 3 drops nothing of the boundaries but outlines of 3 steps, which do not exist.
    run.Run(layer.get(), bench.Folder() + "/c.vec", difference, 3, 20, 1, angle, 1.5, rc);
    ASSERT_EQ(run.result, 0);
    const std::vector<CURVE> curves = CurvesInPixels(run.file, rc);
    // Every vertex on a boundary lies within Difference of the curves (1 pixel
    // for straight pieces, plus the files' rounding).
    const double limit = std::max(difference, 1.0) + 0.01;
    for (int y = 0; y <= h; ++y)
      for (int x = 0; x <= w; ++x)
      {
        const int tl = CodeAt(*layer, rc, x - 1, y - 1), tr = CodeAt(*layer, rc, x, y - 1);
        const int bl = CodeAt(*layer, rc, x - 1, y), br = CodeAt(*layer, rc, x, y);
        if (ClassifyVertexWindow(tl, tr, bl, br) != 0)
        {
          EXPECT_LE(NearestCurve(curves, x, y), limit) << "vertex " << x << "," << y << " difference " << difference;
        }
      }
  }
}

// A trace record over a file of its own, with a ring filled from points.
struct FitFixture
{
  COutlineEngine engine;
  OutlineCtxPtr ctx;
  std::string path;
  FitFixture(const std::string& folder, int angle, double difference = 1.0)
  {
    auto layer = MakeTextLayer(8, {"0"});
    m_layer = std::move(layer);
    engine.m_pImage = m_layer.get();
    path = folder + "/fit.vec";
    ctx = CreateVectorFile(engine, path.c_str(), difference, 1.5, angle, 100, 1, 3, OUT, OUT, 0, 0, 1000, 1000);
  }
  void Fill(const std::vector<std::pair<int, int>>& pts)
  {
    RingReset(ctx.get());
    for (auto [x, y] : pts)
      RingPush(ctx.get(), x, y);
  }
  std::unique_ptr<CTiledImage> m_layer;
};

// A staircase outline: n steps right, then n steps down, from (x, y).
std::vector<std::pair<int, int>> Corner(int x, int y, int n)
{
  std::vector<std::pair<int, int>> p;
  for (int i = 0; i <= n; ++i)
    p.emplace_back(x + i, y);
  for (int i = 1; i <= n; ++i)
    p.emplace_back(x + n, y + i);
  return p;
}

TEST(OutlineTraceTest, DirectionAngleClassifiesVertices)
{
  CToolBench bench;
  std::vector<std::pair<int, int>> line;
  for (int i = 0; i < 41; ++i)
    line.emplace_back(i, 5);
  struct CASE
  {
    int angle;
    bool corner; // the fixture: a right-angle corner or a straight line
    int expected;
  } cases[] = {{0, false, 7}, {0, true, 3}, {180, true, 7}, {180, false, 7}, {45, true, 3}, {100, true, 7}};
  for (const CASE& c : cases)
  {
    FitFixture fx(bench.Folder(), c.angle);
    fx.Fill(c.corner ? Corner(0, 0, 20) : line);
    double m1 = 0, m2 = 0;
    EXPECT_EQ(ClassifyVertex(fx.ctx.get(), 20, &m1, &m2), c.expected) << c.angle << " " << c.corner;
    // Too near the head for a backward tangent: the vertex cannot end a segment.
    EXPECT_EQ(ClassifyVertex(fx.ctx.get(), 3, &m1, &m2), 1);
  }
}

TEST(OutlineTraceTest, SolveSymmetricSolvesAndReportsRank)
{
  const double a[6] = {4, 2, 0.6, 5, 1, 3}; // SPD
  const double x0[3] = {1, -2, 0.5};
  const double b[3] = {4 * 1 + 2 * -2 + 0.6 * 0.5, 2 * 1 + 5 * -2 + 1 * 0.5, 0.6 * 1 + 1 * -2 + 3 * 0.5};
  double x[3] = {};
  ASSERT_EQ(SolveSymmetric(a, b, x), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(x[i], x0[i], 1e-12);
  const double singular[6] = {1, 1, 1, 1, 1, 1};
  EXPECT_LT(SolveSymmetric(singular, b, x), 3);
}

TEST(OutlineTraceTest, LongOutlineComesInPiecesThatJoin)
{
  CToolBench bench;
  // A disc of radius 330: its staircase outline has more than 2000 vertices.
  const int n = 700, r = 330;
  std::vector<std::string> rows(static_cast<std::size_t>(n), std::string(static_cast<std::size_t>(n), '0'));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if ((x - 350) * (x - 350) + (y - 350) * (y - 350) <= r * r)
        rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '1';
  auto layer = Layer(rows);
  OutlineTraceRun run;
  run.colours = {1, 1};
  run.Run(layer.get(), bench.Folder() + "/disc.vec", 1.0, 3, 100, 1, 45, 1.5, Whole(*layer));
  ASSERT_EQ(run.result, 0);
  ASSERT_EQ(run.file.list.size(), 1u);
  const std::vector<CURVE> curves = CurvesInPixels(run.file, Whole(*layer));
  // Closed, and no piece strays from the circle.
  EXPECT_NEAR(curves.front().x0, curves.back().x1, 0.01);
  EXPECT_NEAR(curves.front().y0, curves.back().y1, 0.01);
  for (const CURVE& c : curves)
    EXPECT_NEAR(std::hypot(c.x1 - 350, c.y1 - 350), r, 1.5);

  // A partial fit keeps at most 1000 points and stores where it stopped: the
  // end point and slope of the last written segment start the next piece.
  FitFixture fx(bench.Folder(), 45);
  std::vector<std::pair<int, int>> arc;
  int x = 0, y = 0;
  for (int i = 0; i < VEC_RING_POINTS; ++i)
  {
    // A staircase that bends slowly: runs grow by one every 200 points.
    const int steps = 1 + i / 200;
    arc.emplace_back(x, y);
    if (i % (steps + 1) == steps)
      ++y;
    else
      ++x;
  }
  fx.Fill(arc);
  ASSERT_EQ(BeginVectorRecord(fx.ctx.get()), 0);
  ASSERT_EQ(FitOutlineCurves(fx.ctx.get(), 0), 0);
  EXPECT_LE(fx.ctx->count, 1000);
  EXPECT_GT(fx.ctx->count, 1);
  const FITPOINT head = RingAt(fx.ctx.get(), 0);
  if (fx.ctx->fitFlags & 1)
  {
    EXPECT_NEAR(fx.ctx->startX, head.x, 1.0);
    EXPECT_NEAR(fx.ctx->startY, head.y, 1.0);
  }
  // The next filling continues the record from the stored point.
  std::fflush(fx.ctx->file);
  const std::vector<BYTE> bytes = ReadWholeFile(fx.path);
  const std::size_t last = bytes.size() - 8;
  EXPECT_EQ(VecInt(bytes, last), CurveFileX(fx.ctx.get(), fx.ctx->startX));
  EXPECT_EQ(VecInt(bytes, last + 4), CurveFileY(fx.ctx.get(), fx.ctx->startY));
}

} // namespace
