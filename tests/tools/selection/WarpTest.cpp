// Quadrilateral warps and their samplers: classification and splits, the
// span shapes of the triangles, the 8-bit run filter, the 24-bit blend at
// the end of the extent, the clean-up, the neighbour polygon and the
// rectangle skew's shifts; the fast blend and the mesh's band writes
// against the sample and the cell taken one at a time.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/MeshGrid.h"
#include "tools/selection/Warp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{
struct SPAN
{
  int x, y, n;
  double sx, sy, ex, ey;
};

// Records the spans a warp asks for and which call wrote each destination
// pixel last.
class CSpanRecorder : public CWarpSampler
{
public:
  void SampleSpan(int dx, int dy, double sx, double sy, double ex, double ey, int n) override
  {
    m_spans.push_back({dx, dy, n, sx, sy, ex, ey});
  }
  std::vector<SPAN> m_spans;
};

std::vector<BYTE> Row(CTiledImage& image, int y)
{
  std::vector<BYTE> row(static_cast<std::size_t>(image.m_nWidth) * image.GetBytesPerPixel());
  image.ReadRow(row.data(), y);
  return row;
}

std::string Text(const std::vector<BYTE>& bytes)
{
  std::string s;
  for (BYTE b : bytes)
    s += static_cast<char>('0' + b);
  return s;
}
} // namespace

TEST(WarpTest, AnUndistortedCellClassifiesZeroAndWarpsToTheIdentityOn24Bits)
{
  CToolBench bench;
  auto layer = MakeFixture(24, 16, 16);
  EXPECT_EQ(ClassifyQuad({0, 0}, {16, 0}, {0, 16}, {16, 16}), 0);
  std::vector<BYTE> out(16 * 16 * 3, 0);
  CBufferSampler sampler(*layer, TRUE, out.data(), 0, 0, 16, 16);
  sampler.Source().Load(0, 0, 16, 16);
  WarpCell({0, 0}, {16, 0}, {0, 16}, {16, 16}, 0, 0, 16, 16, sampler);
  EXPECT_EQ(out, ImageBytes(*layer));
}

TEST(WarpTest, EachReflexCornerGivesItsNumberAndItsSplit)
{
  // A corner pulled deep into the cell is reflex. P00 and P11 split along
  // P00-P11 (types 1 then 2), P01 and P10 along P10-P01 (types 3 then 4).
  struct CASE
  {
    POINT p00, p10, p01, p11;
    int corner;
    int firstRow;  // row of the first span of the first triangle
    int firstX;    // its start
    bool diagonalDown; // the split's diagonal runs from top-left to bottom-right
  };
  const CASE cases[] = {
      {{12, 12}, {16, 0}, {0, 16}, {16, 16}, 1, 0, 0, true},
      {{0, 0}, {16, 0}, {12, 4}, {16, 16}, 2, 15, 0, false},
      {{0, 0}, {16, 0}, {0, 16}, {4, 4}, 3, 0, 0, true},
      {{0, 0}, {4, 12}, {0, 16}, {16, 16}, 4, 15, 0, false},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.corner);
    EXPECT_EQ(ClassifyQuad(c.p00, c.p10, c.p01, c.p11), c.corner);
    CSpanRecorder rec;
    WarpCell(c.p00, c.p10, c.p01, c.p11, 0, 0, 16, 16, rec);
    ASSERT_EQ(rec.m_spans.size(), 32u); // 16 rows per triangle
    EXPECT_EQ(rec.m_spans[0].y, c.firstRow);
    EXPECT_EQ(rec.m_spans[0].x, c.firstX);
    EXPECT_EQ(rec.m_spans[0].n, 16);
    // Who writes each diagonal pixel last: the second triangle.
    for (int k = 0; k < 16; ++k)
    {
      const int x = c.diagonalDown ? k : 15 - k;
      int last = -1;
      for (int s = 0; s < 32; ++s)
        if (rec.m_spans[s].y == k && x >= rec.m_spans[s].x && x < rec.m_spans[s].x + rec.m_spans[s].n)
          last = s;
      EXPECT_GE(last, 16) << "row " << k;
    }
  }
}

TEST(WarpTest, TriangleSpansShrinkByTheRoundedShareAndKeepTheirAlignment)
{
  // w = 10, h = 4: after k rows the width is 10 - round(2.5 k) = 10, 7, 5, 2.
  struct CASE
  {
    int type;
    int rows[4];
    int starts[4];
  };
  const CASE cases[] = {
      {1, {0, 1, 2, 3}, {0, 3, 5, 8}},
      {2, {3, 2, 1, 0}, {0, 0, 0, 0}},
      {3, {3, 2, 1, 0}, {0, 3, 5, 8}},
      {4, {0, 1, 2, 3}, {0, 0, 0, 0}},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.type);
    CSpanRecorder rec;
    WarpTriangle(c.type, {0, 0}, {10, 4}, {10, 0}, 0, 0, 10, 4, rec);
    ASSERT_EQ(rec.m_spans.size(), 4u);
    const int widths[4] = {10, 7, 5, 2};
    for (int k = 0; k < 4; ++k)
    {
      EXPECT_EQ(rec.m_spans[k].y, c.rows[k]);
      EXPECT_EQ(rec.m_spans[k].x, c.starts[k]);
      EXPECT_EQ(rec.m_spans[k].n, widths[k]);
    }
    // Destination row y0 + k always samples the segment at k / h from the
    // top: the base (y = 0) for the downward types, one step off it for
    // the upward ones, whose first sampled row is the bottom one.
    const double firstY = (c.type == 1 || c.type == 4) ? 0.0 : 1.0;
    EXPECT_DOUBLE_EQ(rec.m_spans[0].sy, firstY);
  }
}

TEST(WarpTest, AZeroSizedDestinationWritesNothing)
{
  CSpanRecorder rec;
  WarpQuadToRect({0, 0}, {4, 0}, {0, 4}, {4, 4}, 0, 0, 0, 4, rec);
  WarpQuadToRect({0, 0}, {4, 0}, {0, 4}, {4, 4}, 0, 0, 4, 0, rec);
  for (int type = 1; type <= 4; ++type)
  {
    WarpTriangle(type, {0, 0}, {4, 4}, {4, 0}, 0, 0, 0, 4, rec);
    WarpTriangle(type, {0, 0}, {4, 4}, {4, 0}, 0, 0, 4, 0, rec);
  }
  EXPECT_TRUE(rec.m_spans.empty());
}

TEST(WarpTest, EightBitSpansReplaceOnePositionInterruptionsOfARun)
{
  // Pixel i shows the sample at S + i * step, except that a sample that
  // breaks a run for one position shows the run.
  struct CASE
  {
    const char* source;
    const char* want;
  };
  const CASE cases[] = {
      {"112111", "11111"},
      {"112211", "11221"},
      {"500000", "00000"}, // the second sample is index 0: written first
      {"123456", "12345"},
  };
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(c.source);
    CToolBench bench;
    auto layer = MakeTextLayer(8, {c.source});
    std::vector<BYTE> out(5, 9);
    CBufferSampler sampler(*layer, TRUE, out.data(), 0, 0, 5, 1);
    sampler.Source().Load(0, 0, 5, 0);
    sampler.SampleSpan(0, 0, 0, 0, 5, 0, 5);
    EXPECT_EQ(Text(out), c.want);
  }
}

TEST(WarpTest, EightBitSpansSkipPixelsPastTheEndOfTheBufferRow)
{
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"1234567"});
  std::vector<BYTE> out(4, 9);
  CBufferSampler sampler(*layer, TRUE, out.data(), 0, 0, 3, 1);
  sampler.SampleSpan(1, 0, 0, 0, 4, 0, 4);
  EXPECT_EQ(Text(out), "9129");
}

TEST(WarpTest, TwentyFourBitSamplesDarkenInProportionToTheMissingWeightAtTheExtentEnd)
{
  CToolBench bench;
  auto layer = MakeTextLayer(24, {"0000"}, {0x00C8C8C8});
  std::vector<BYTE> out(4 * 3, 0);
  CBufferSampler sampler(*layer, TRUE, out.data(), 0, 0, 4, 1);
  // Positions 0.5, 1.5, 2.5, 3.5: the last one's right neighbour lies
  // outside the extent and weighs 0.
  sampler.SampleSpan(0, 0, 0.5, 0, 4.5, 0, 4);
  EXPECT_EQ(out[0], 200);
  EXPECT_EQ(out[6], 200);
  EXPECT_EQ(out[9], 100);
  // Below the last row as well: a quarter of the weight is left.
  std::vector<BYTE> corner(3, 0);
  CBufferSampler below(*layer, TRUE, corner.data(), 3, 0, 1, 1);
  below.SampleSpan(3, 0, 3.5, 0.5, 4.5, 0.5, 1);
  EXPECT_EQ(corner[0], 50);
}

TEST(WarpTest, SkewSamplesOutsideTheExtentReadTheNearestPixelInside)
{
  // Without an extent test the skew's sampler read unset bytes past the
  // end of the extent; it reads the nearest pixel inside instead.
  CToolBench bench;
  auto gray = MakeTextLayer(8, {"123"});
  std::vector<BYTE> out(4, 9);
  CBufferSampler sampler(*gray, FALSE, out.data(), 0, 0, 4, 1);
  sampler.SampleSpan(0, 0, 1, 0, 5, 0, 4);
  EXPECT_EQ(Text(out), "2333");

  auto rgb = MakeTextLayer(24, {"01"}, {0x000A0A0A, 0x00C8C8C8});
  std::vector<BYTE> px(3, 0);
  CBufferSampler blend(*rgb, FALSE, px.data(), 0, 0, 1, 1);
  blend.SampleSpan(0, 0, 1.5, 0.5, 2.5, 0.5, 1);
  EXPECT_EQ(px[0], 200);
  EXPECT_EQ(px[2], 200);
}

TEST(WarpTest, StrayPixelPassRunsRowsThenColumnsAndLeavesTheEndsAlone)
{
  struct CASE
  {
    int w, h;
    std::vector<BYTE> in, want;
  };
  const CASE cases[] = {
      {5, 1, {1, 1, 2, 1, 1}, {1, 1, 1, 1, 1}},
      {5, 1, {2, 1, 1, 1, 2}, {2, 1, 1, 1, 2}},
      {5, 1, {1, 2, 2, 1, 1}, {1, 2, 2, 1, 1}},
      {2, 1, {1, 2}, {1, 2}},
      // Columns first would leave the middle 1 of the second row.
      {3, 3, {2, 1, 2, 1, 1, 2, 1, 2, 2}, {2, 2, 2, 1, 2, 2, 1, 2, 2}},
  };
  for (const CASE& c : cases)
  {
    std::vector<BYTE> buf = c.in;
    DropStrayPixelsInBuffer(buf.data(), c.w, c.h);
    EXPECT_EQ(buf, c.want);
  }
}

TEST(WarpTest, NeighbourPolygonTakesVerticesAndEdgesAndRefusesFolds)
{
  // The eight neighbours of a point of a regular grid of 10-pixel cells
  // around (10, 10).
  const POINT n[8] = {{0, 0}, {0, 10}, {0, 20}, {10, 20}, {20, 20}, {20, 10}, {20, 0}, {10, 0}};
  struct CASE
  {
    POINT p;
    BOOL inside;
  };
  const CASE cases[] = {
      {{10, 10}, TRUE}, {{1, 1}, TRUE},   {{19, 19}, TRUE}, {{0, 0}, TRUE},  // vertex
      {{0, 7}, TRUE},   {{20, 13}, TRUE}, {{5, 0}, TRUE},   {{14, 20}, TRUE}, // on edges
      {{-1, 10}, FALSE}, {{21, 10}, FALSE}, {{10, -1}, FALSE}, {{10, 25}, FALSE}, {{30, 30}, FALSE},
  };
  for (const CASE& c : cases)
    EXPECT_EQ(PointInNeighbourPolygon(c.p, n), c.inside) << c.p.x << "," << c.p.y;
  // A slanted edge: from (20, 0) to (0, 20) through the point's corner.
  const POINT slant[8] = {{0, 0}, {0, 10}, {0, 20}, {10, 20}, {20, 20}, {20, 10}, {20, 0}, {10, 5}};
  EXPECT_FALSE(PointInNeighbourPolygon({10, 2}, slant));
  EXPECT_TRUE(PointInNeighbourPolygon({10, 8}, slant));
}

TEST(WarpTest, ClampsKeepRectanglesAndPointsInsideTheRepeatExtent)
{
  CToolBench bench;
  auto plain = MakeFixture(8, 20, 10);
  POINT tl = {-3, -2}, br = {25, 12};
  BOOL right = FALSE, bottom = FALSE;
  ClampRectToExtent(*plain, &tl, &br, FALSE, &right, &bottom);
  EXPECT_EQ(tl.x, 0);
  EXPECT_EQ(tl.y, 0);
  EXPECT_EQ(br.x, 19);
  EXPECT_EQ(br.y, 9);
  EXPECT_TRUE(right && bottom);

  auto tiled = MakeFixture(8, 20, 10, 3); // 2W x 2H
  POINT p = {39, 25};
  EXPECT_FALSE(ClampPointToExtent(*tiled, &p));
  EXPECT_EQ(p.x, 39);
  EXPECT_EQ(p.y, 19);

  // A drop repeat only limits the size; the centre flag shares the cut.
  auto drop = MakeFixture(8, 20, 10, 1);
  tl = {-5, 0};
  br = {25, 5};
  right = FALSE;
  ClampRectToExtent(*drop, &tl, &br, TRUE, &right, &bottom);
  EXPECT_EQ(tl.x, 0);
  EXPECT_EQ(br.x, 20);
  tl = {-5, 0};
  br = {25, 5};
  ClampRectToExtent(*drop, &tl, &br, FALSE, &right, &bottom);
  EXPECT_EQ(tl.x, -5);
  EXPECT_EQ(br.x, 15);
  EXPECT_FALSE(right);
}

TEST(WarpTest, ShiftRowsReadsEachRowFromTheSlantedSideAndWritesItAtA)
{
  // "Hor" (30, 20)-(129, 70) with BL (10, 70): a = 10, slope -0.4; rows 20,
  // 45 and 70 come from x = 30, 20 and 10.
  CToolBench bench;
  auto layer = MakeFixture(8, 160, 80);
  bench.SetLayers({layer.get()});
  CUndoCheck check(*layer);
  auto before = MakeFixture(8, 160, 80);
  ASSERT_TRUE(ShiftRows(*layer, {30, 20, 129, 70}, {30, 20}, {10, 70}, 10));
  const struct
  {
    int y, from;
  } rows[] = {{20, 30}, {45, 20}, {70, 10}};
  for (auto r : rows)
  {
    std::vector<BYTE> want(100), got(100);
    before->GetRow(r.from, r.y, 100, want.data(), 0);
    layer->GetRow(10, r.y, 100, got.data(), 0);
    EXPECT_EQ(got, want) << "row " << r.y;
  }
  EXPECT_EQ(Row(*layer, 19), Row(*before, 19));
  bench.App().m_undo.Undo();
  EXPECT_TRUE(check.Restored());
}

TEST(WarpTest, ShiftColumnsReadsEachColumnFromTheSlantedTop)
{
  // "Ver" with the right edge dragged down by 10: column x comes from
  // top + round((x - left) * 10 / (right - left)).
  CToolBench bench;
  auto layer = MakeFixture(24, 60, 60);
  auto before = MakeFixture(24, 60, 60);
  ASSERT_TRUE(ShiftColumns(*layer, {5, 10, 25, 30}, {5, 10}, {25, 20}, 10));
  for (int x = 5; x <= 25; ++x)
  {
    const int ys = 10 + static_cast<int>((x - 5) * 10.0 / 20 + 0.5);
    for (int k = 0; k <= 20; k += 5)
    {
      BYTE want[3], got[3];
      before->GetRow(x, ys + k, 1, want, 0);
      layer->GetRow(x, 10 + k, 1, got, 0);
      EXPECT_EQ(std::vector<BYTE>(got, got + 3), std::vector<BYTE>(want, want + 3)) << x << "," << k;
    }
  }
}

TEST(WarpTest, ShiftsWithAnUndefinedSlopeOrDepthWriteNothingAndRecordNoStep)
{
  CToolBench bench;
  auto flat = MakeFixture(8, 40, 40);
  const std::vector<BYTE> bytes = ImageBytes(*flat);
  const int before = bench.App().m_undo.GetUndoCount();
  // A zero-height "Hor" rectangle whose bottom edge was moved, and the
  // zero-width "Ver" one: the slope would divide by zero.
  EXPECT_FALSE(ShiftRows(*flat, {10, 5, 30, 5}, {10, 5}, {14, 5}, 10));
  EXPECT_FALSE(ShiftColumns(*flat, {10, 5, 10, 30}, {10, 5}, {10, 9}, 5));
  auto mono = MakeFixture(1, 40, 40);
  EXPECT_FALSE(ShiftRows(*mono, {10, 5, 30, 20}, {10, 5}, {14, 20}, 10));
  EXPECT_EQ(ImageBytes(*flat), bytes);
  EXPECT_EQ(bench.App().m_undo.GetUndoCount(), before);
}

// --- The 24-bit blend against the sample taken pixel by pixel ------------------------------

namespace
{
// One colour at a time, each neighbour read by its own clipped read, as
// the samplers have always computed a sample.
void BlendByColour(const BYTE* px[4], double fx, double fy, BYTE* out)
{
  const double wgt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  for (int c = 0; c < 3; ++c)
  {
    double sum = 0;
    for (int k = 0; k < 4; ++k)
      if (px[k])
        sum += wgt[k] * px[k][c];
    out[c] = static_cast<BYTE>(static_cast<int>(sum + 0.5));
  }
}

// Variants M and K, pixel by pixel: a neighbour outside the extent weighs 0
// (M) or reads the nearest pixel inside (K).
class CPixelByPixelSampler : public CWarpSampler
{
public:
  CPixelByPixelSampler(CTiledImage& image, bool extentTest, BYTE* buffer, int originX, int originY, int width,
                       int height)
      : m_image(image), m_ext(GetWarpExtent(image)), m_bTest(extentTest), m_pBuffer(buffer), m_nX(originX),
        m_nY(originY), m_nW(width), m_nH(height)
  {
  }
  void SampleSpan(int dx, int dy, double sx, double sy, double ex, double ey, int n) override
  {
    const double stepX = (ex - sx) / n, stepY = (ey - sy) / n;
    double x = sx, y = sy;
    for (int i = 0; i < n; ++i, x += stepX, y += stepY)
    {
      const int bx = dx + i - m_nX, by = dy - m_nY;
      if (bx < 0 || bx >= m_nW || by < 0 || by >= m_nH)
        continue;
      const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
      BYTE pixels[4][3] = {};
      const BYTE* px[4] = {};
      for (int k = 0; k < 4; ++k)
      {
        int nx = xi + (k & 1), ny = yi + (k >> 1);
        if (!m_ext.IsInside(nx, ny))
        {
          if (m_bTest)
            continue;
          nx = std::clamp(nx, 0, m_ext.width - 1);
          ny = std::clamp(ny, 0, m_ext.height - 1);
        }
        int cx = nx, count = 1;
        m_image.GetRowClipped(&cx, ny, &count, pixels[k]);
        px[k] = pixels[k];
      }
      BlendByColour(px, x - std::floor(x), y - std::floor(y),
                    m_pBuffer + (static_cast<std::size_t>(by) * m_nW + bx) * 3);
    }
  }

private:
  CTiledImage& m_image;
  WARPEXTENT m_ext;
  bool m_bTest;
  BYTE* m_pBuffer;
  int m_nX, m_nY, m_nW, m_nH;
};

void FillRandom(CTiledImage& image, std::mt19937& rng)
{
  std::vector<BYTE> row(static_cast<std::size_t>(image.m_nWidth) * image.GetBytesPerPixel());
  for (int y = 0; y < image.m_nHeight; ++y)
  {
    for (BYTE& b : row)
      b = static_cast<BYTE>(rng());
    image.WriteRow(row.data(), y);
  }
}

POINT Near(POINT p, std::mt19937& rng, int reach)
{
  std::uniform_int_distribution<int> d(-reach, reach);
  return {p.x + d(rng), p.y + d(rng)};
}
} // namespace

TEST(WarpTest, EveryBlendBuildGivesTheBytesOfTheBlendTakenColourByColour)
{
  // Positions and steps are fractions with small denominators, as the
  // warps' are: their blends land on x.5 often, where an operation taken
  // out of order shows.
  std::mt19937 rng(7);
  auto fraction = [&rng](int lo, int hi) {
    const int den = 2 + static_cast<int>(rng() % 10);
    return static_cast<double>(lo * den + static_cast<int>(rng() % ((hi - lo) * den + 1))) / den;
  };
  const int w = 9, h = 6;
  std::vector<BYTE> pixels(w * h * 3);
  for (const WARPBLENDBUILD& build : WarpBlendBuilds())
  {
    SCOPED_TRACE(build.name);
    for (int run = 0; run < 2000; ++run)
    {
      for (BYTE& b : pixels)
        b = static_cast<BYTE>(rng());
      // Window at layer (20, 30); positions wander in and out of it.
      const WARPWINDOW window = {pixels.data(), w * 3, 20, 30, w, h};
      double x = 20 + fraction(-1, 9), y = 30 + fraction(-1, 6);
      const double sx = fraction(-1, 1) / 3, sy = fraction(-1, 1) / 7;
      const int n = 1 + static_cast<int>(rng() % 30);
      std::vector<BYTE> got(n * 3 + 1, 0xA5), want(n * 3 + 1, 0xA5);
      double gx = x, gy = y;
      const int done = build.run(window, &gx, &gy, sx, sy, n, got.data());
      int expected = 0;
      for (; expected < n; ++expected, x += sx, y += sy)
      {
        const int wx = static_cast<int>(std::floor(x)) - 20, wy = static_cast<int>(std::floor(y)) - 30;
        if (wx < 0 || wy < 0 || wx + 1 >= w || wy + 1 >= h)
          break;
        const BYTE* p = pixels.data() + (wy * w + wx) * 3;
        const BYTE* px[4] = {p, p + 3, p + w * 3, p + w * 3 + 3};
        BlendByColour(px, x - std::floor(x), y - std::floor(y), want.data() + expected * 3);
      }
      ASSERT_EQ(done, expected) << "run " << run;
      EXPECT_EQ(gx, x);
      EXPECT_EQ(gy, y);
      EXPECT_EQ(got, want) << "run " << run; // nothing written past the samples taken
    }
  }
}

TEST(WarpTest, LongBlendRunsGiveThePlainBuildsPositionsAndBytes)
{
  // Long runs over a wide window, where a wide build may take positions
  // without the chain of additions: across powers of two (where the
  // additions round differently), with steps halfway between two multiples
  // of the spacing, backwards, and leaving the window part way.
  struct RUN
  {
    double x, y, stepX, stepY;
    int n;
  };
  const RUN runs[] = {
      {1000.3, 40.1, 0.37, 0.001, 120},           {1020.0, 50.5, 1.0 / 3, 1.0 / 7, 100},
      {1030.25, 45.0, -0.37, 0.0, 60},            {1001.5, 40.0, 0.5, 0.25, 90},
      {1030.0 + 0x1p-42, 40.0 + 0x1p-47, 0.25 + 0x1p-43, 0x1p-48, 64}, {1030.123, 40.77, 0.731, -0.0123, 500},
      {1500.2, 60.0, 0.9, 0.2, 200},              {1100.0, 31.5, 0.0, 0.0, 40},
      // A distort's rows: steps near one pixel with a little drift down or
      // up, so that blocks start on one row or two (or, steeper, spread too
      // wide to be read as rows), the last one reaching the window's end.
      {1000.3, 40.1, 1.07, 0.02, 300},            {1680.9, 60.5, -1.07, 0.03, 300},
      {1010.7, 65.9, 1.3, -0.06, 100},            {1600.5, 50.2, 1.05, 0.01, 200},
  };
  std::mt19937 rng(21);
  const int left = 990, top = 30, w = 700, h = 40;
  std::vector<BYTE> pixels(static_cast<std::size_t>(w) * h * 3);
  for (BYTE& b : pixels)
    b = static_cast<BYTE>(rng());
  const WARPWINDOW window = {pixels.data(), static_cast<std::size_t>(w) * 3, left, top, w, h};
  const std::vector<WARPBLENDBUILD> builds = WarpBlendBuilds();
  for (const RUN& r : runs)
  {
    SCOPED_TRACE(testing::Message() << r.x << ", " << r.y);
    std::vector<BYTE> want(static_cast<std::size_t>(r.n) * 3 + 1, 0xA5);
    double wx = r.x, wy = r.y;
    const int expected = builds.front().run(window, &wx, &wy, r.stepX, r.stepY, r.n, want.data());
    EXPECT_GT(expected, 0);
    for (const WARPBLENDBUILD& build : builds)
    {
      SCOPED_TRACE(build.name);
      std::vector<BYTE> got(want.size(), 0xA5);
      double gx = r.x, gy = r.y;
      EXPECT_EQ(build.run(window, &gx, &gy, r.stepX, r.stepY, r.n, got.data()), expected);
      EXPECT_EQ(gx, wx);
      EXPECT_EQ(gy, wy);
      EXPECT_EQ(got, want);
    }
  }
}

TEST(WarpTest, BlendBuildsGiveThePlainBytesWhereSamplesLieOnOrNearARoundingBoundary)
{
  // A build working in narrower numbers must take again every sample whose
  // sum lies near a whole number after the + 0.5. Pixels of a few values
  // next to 0, 128 and 255 with fractions of halves, quarters, sevenths,
  // powers of two down to 2^-40 and just below 1 make blends land on x.5
  // exactly and next to it; random pixels and fractions fill in the rest.
  std::mt19937 rng(29);
  const int left = 100, top = 200, w = 40, h = 12;
  std::vector<BYTE> pixels(static_cast<std::size_t>(w) * h * 3);
  const WARPWINDOW window = {pixels.data(), static_cast<std::size_t>(w) * 3, left, top, w, h};
  const BYTE values[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
  auto fraction = [&rng]() -> double {
    switch (rng() % 5)
    {
    case 0: return static_cast<double>(rng() % 8) / 8;
    case 1: return static_cast<double>(rng() % 7) / 7;
    case 2: return std::ldexp(1.0, -static_cast<int>(rng() % 41));
    case 3: return 1 - std::ldexp(1.0, -static_cast<int>(20 + rng() % 34));
    default: return std::uniform_real_distribution<double>(0, 1)(rng);
    }
  };
  auto sign = [&rng] { return rng() % 2 ? 1.0 : -1.0; };
  const std::vector<WARPBLENDBUILD> builds = WarpBlendBuilds();
  for (int run = 0; run < 3000; ++run)
  {
    for (BYTE& b : pixels)
      b = run % 3 ? values[rng() % std::size(values)] : static_cast<BYTE>(rng());
    const double x = left + static_cast<int>(rng() % 12) + fraction(), y = top + static_cast<int>(rng() % 8) + fraction();
    const double stepX = rng() % 4 ? sign() * fraction() : 0.0, stepY = rng() % 4 ? sign() * fraction() / 16 : 0.0;
    const int n = 8 + static_cast<int>(rng() % 41);
    std::vector<BYTE> want(static_cast<std::size_t>(n) * 3 + 1, 0xA5);
    double wx = x, wy = y;
    const int expected = builds.front().run(window, &wx, &wy, stepX, stepY, n, want.data());
    for (const WARPBLENDBUILD& build : builds)
    {
      std::vector<BYTE> got(want.size(), 0xA5);
      double gx = x, gy = y;
      ASSERT_EQ(build.run(window, &gx, &gy, stepX, stepY, n, got.data()), expected) << build.name << ", run " << run;
      ASSERT_EQ(gx, wx) << build.name << ", run " << run;
      ASSERT_EQ(gy, wy) << build.name << ", run " << run;
      ASSERT_EQ(got, want) << build.name << ", run " << run;
    }
  }
}

TEST(WarpTest, MeshAndSkewSamplersGiveTheBytesOfThePixelByPixelMapping)
{
  // Random cells, reflex ones among them, over the whole layer and across
  // its ends, with and without a repeat, through the window the mesh loads
  // for a band and through no window at all.
  std::mt19937 rng(11);
  for (const int repeat : {0, 3})
    for (const bool test : {true, false})
    {
      SCOPED_TRACE(testing::Message() << "repeat " << repeat << (test ? " M" : " K"));
      CToolBench bench;
      auto layer = MakeFixture(24, 40, 30, repeat);
      FillRandom(*layer, rng);
      for (int run = 0; run < 40; ++run)
      {
        const int x0 = static_cast<int>(rng() % 70) - 10, y0 = static_cast<int>(rng() % 50) - 10;
        const int cw = 3 + static_cast<int>(rng() % 14), ch = 3 + static_cast<int>(rng() % 14);
        const int reach = 1 + static_cast<int>(rng() % 8);
        const POINT p00 = Near({x0, y0}, rng, reach), p10 = Near({x0 + cw, y0}, rng, reach),
                    p01 = Near({x0, y0 + ch}, rng, reach), p11 = Near({x0 + cw, y0 + ch}, rng, reach);
        std::vector<BYTE> got(cw * ch * 3, 0), want(cw * ch * 3, 0);
        CBufferSampler sampler(*layer, test, got.data(), x0, y0, cw, ch);
        if (run % 3 != 0)
          sampler.Source().Load(x0 - 12, y0 - 12, x0 + cw + 12, y0 + ch + 12);
        CPixelByPixelSampler reference(*layer, test, want.data(), x0, y0, cw, ch);
        WarpCell(p00, p10, p01, p11, x0, y0, cw, ch, sampler);
        WarpCell(p00, p10, p01, p11, x0, y0, cw, ch, reference);
        ASSERT_EQ(got, want) << "run " << run;
      }
    }
}

TEST(WarpTest, DistortSamplerGivesTheBytesOfThePixelByPixelMapping)
{
  // The snapshot's corner is clamped into it and a neighbour past its right
  // or bottom end weighs 0; positions run past every side of it.
  std::mt19937 rng(5);
  CToolBench bench;
  auto layer = MakeFixture(24, 50, 50), expected = MakeFixture(24, 50, 50);
  std::mt19937 fill(3);
  FillRandom(*layer, fill);
  fill.seed(3);
  FillRandom(*expected, fill);
  const int L = 10, T = 12, snapW = 20, snapH = 16, rowLen = snapW + 1;
  std::vector<BYTE> snap(rowLen * (snapH + 1) * 3);
  for (BYTE& b : snap)
    b = static_cast<BYTE>(rng());
  std::uniform_real_distribution<double> pos(-3.0, 3.0);
  for (int run = 0; run < 200; ++run)
  {
    const double sx = L + pos(rng) * 8, sy = T + 8 + pos(rng) * 4;
    const double ex = sx + pos(rng) * 12, ey = sy + pos(rng) * 3;
    const int n = 1 + static_cast<int>(rng() % 30), dy = static_cast<int>(rng() % 50);
    CSnapshotSampler sampler(*layer, snap.data(), L, T, snapW, snapH);
    sampler.SampleSpan(5, dy, sx, sy, ex, ey, n);
    std::vector<BYTE> row(n * 3);
    const double stepX = (ex - sx) / n, stepY = (ey - sy) / n;
    double x = sx, y = sy;
    for (int i = 0; i < n; ++i, x += stepX, y += stepY)
    {
      const int xi = std::clamp(static_cast<int>(std::floor(x)) - L, 0, snapW);
      const int yi = std::clamp(static_cast<int>(std::floor(y)) - T, 0, snapH);
      const BYTE* px[4] = {};
      for (int k = 0; k < 4; ++k)
      {
        const int cx = xi + (k & 1), cy = yi + (k >> 1);
        if (cx <= snapW && cy <= snapH)
          px[k] = snap.data() + (cy * rowLen + cx) * 3;
      }
      BlendByColour(px, x - std::floor(x), y - std::floor(y), row.data() + i * 3);
    }
    expected->PutRow(5, dy, n, row.data());
    ASSERT_EQ(ImageBytes(*layer), ImageBytes(*expected)) << "run " << run;
  }
}

TEST(WarpTest, MeshEscInPassTwoKeepsExactlyTheCellsBeforeIt)
{
  // Pass two writes a band of cells at a time; Esc at a cell must still
  // leave the cells before it written and the rest as they were, at the
  // start of a band and inside one.
  CToolBench bench;
  auto full = MakeFixture(24, 40, 30);
  MESHGRID grid;
  ASSERT_TRUE(LayMeshGrid(*full, {6, 5}, {36, 25}, 3, 2, grid));
  for (int r = 1; r <= grid.nRows - 2; ++r)
    for (int c = 1; c <= grid.nCols - 2; ++c)
      grid.At(c, r) = {grid.At(c, r).x + 1, grid.At(c, r).y + 1};
  const std::vector<BYTE> before = ImageBytes(*full);
  ASSERT_TRUE(ApplyMeshGrid(*full, grid, nullptr, nullptr));
  const std::vector<BYTE> after = ImageBytes(*full);
  const std::vector<int> xs = grid.ColumnEdges(), ys = grid.RowEdges();
  const int cellsX = grid.nCols - 1, cellsY = grid.nRows - 1, total = cellsX * cellsY;
  for (const int escAt : {cellsX, cellsX + 2})
  {
    SCOPED_TRACE(escAt);
    auto layer = MakeFixture(24, 40, 30);
    bench.Progress().m_nSteps = 0;
    bench.Progress().m_nEscAt = total + escAt + 1;
    EXPECT_THROW(ApplyMeshGrid(*layer, grid, nullptr, nullptr), int);
    const std::vector<BYTE> got = ImageBytes(*layer);
    for (int i = 0; i < cellsY; ++i)
      for (int j = 0; j < cellsX; ++j)
      {
        const std::vector<BYTE>& want = i * cellsX + j < escAt ? after : before;
        for (int y = ys[i]; y < ys[i + 1]; ++y)
        {
          const std::size_t at = (static_cast<std::size_t>(y) * 40 + xs[j]) * 3;
          const std::size_t len = static_cast<std::size_t>(xs[j + 1] - xs[j]) * 3;
          ASSERT_TRUE(std::equal(got.begin() + at, got.begin() + at + len, want.begin() + at))
              << "cell " << j << ", " << i << " row " << y;
        }
      }
  }
  EXPECT_NE(after, before);
}

TEST(WarpTest, MeshApplyGivesTheBytesOfTheCellByCellPixelByPixelMapping)
{
  // The whole apply (band windows, the fast blend, the result started only
  // where the warp may leave pixels, band writes) against the plain
  // mapping: a buffer started as the outer rectangle, every changed cell
  // sampled pixel by pixel, the changed cells written back. Reflex cells
  // (split into triangles) are among them.
  std::mt19937 rng(9);
  for (int run = 0; run < 6; ++run)
  {
    SCOPED_TRACE(run);
    CToolBench bench;
    auto layer = MakeFixture(24, 90, 70);
    FillRandom(*layer, rng);
    MESHGRID grid;
    ASSERT_TRUE(LayMeshGrid(*layer, {8 + run, 6 + run}, {70, 50}, 4, 3, grid));
    ASSERT_FALSE(grid.bClampedRight || grid.bClampedBottom);
    std::uniform_int_distribution<int> d(-5, 5);
    for (int r = 1; r <= grid.nRows - 2; ++r)
      for (int c = 1; c <= grid.nCols - 2; ++c)
        if (rng() % 3 != 0)
          grid.At(c, r) = {grid.At(c, r).x + d(rng), grid.At(c, r).y + d(rng)};
    // One point pulled deep into its neighbour cell makes reflex corners.
    grid.At(2, 2) = {grid.At(3, 3).x - 2, grid.At(3, 3).y - 2};
    const int L = grid.outerTopLeft.x, T = grid.outerTopLeft.y;
    const int W = grid.outerBottomRight.x - L, H = grid.outerBottomRight.y - T;
    std::vector<BYTE> buffer(static_cast<std::size_t>(W) * H * 3);
    for (int y = 0; y < H; ++y)
      layer->GetRow(L, T + y, W, buffer.data() + static_cast<std::size_t>(W) * 3 * y, 0);
    CPixelByPixelSampler reference(*layer, true, buffer.data(), L, T, W, H);
    const std::vector<int> xs = grid.ColumnEdges(), ys = grid.RowEdges();
    auto expected = MakeFixture(24, 90, 70);
    for (int y = 0; y < 70; ++y)
    {
      std::vector<BYTE> row(90 * 3);
      layer->ReadRow(row.data(), y);
      expected->WriteRow(row.data(), y);
    }
    int reflex = 0;
    for (int i = 0; i + 1 < grid.nRows; ++i)
      for (int j = 0; j + 1 < grid.nCols; ++j)
      {
        const POINT p00 = grid.At(j, i), p10 = grid.At(j + 1, i), p01 = grid.At(j, i + 1), p11 = grid.At(j + 1, i + 1);
        if (p00.x == xs[j] && p00.y == ys[i] && p10.x == xs[j + 1] && p10.y == ys[i] && p01.x == xs[j] &&
            p01.y == ys[i + 1] && p11.x == xs[j + 1] && p11.y == ys[i + 1])
          continue;
        reflex += ClassifyQuad(p00, p10, p01, p11) != 0;
        WarpCell(p00, p10, p01, p11, xs[j], ys[i], xs[j + 1] - xs[j], ys[i + 1] - ys[i], reference);
        for (int y = ys[i]; y < ys[i + 1]; ++y)
          expected->PutRow(xs[j], y, xs[j + 1] - xs[j],
                           buffer.data() + (static_cast<std::size_t>(y - T) * W + (xs[j] - L)) * 3);
      }
    EXPECT_GT(reflex, 0);
    ASSERT_TRUE(ApplyMeshGrid(*layer, grid, nullptr, nullptr));
    EXPECT_EQ(ImageBytes(*layer), ImageBytes(*expected));
  }
}
