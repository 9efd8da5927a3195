// Rotate and join on small pictures: the side rule, scaling, the turn's
// threshold, the enlarged result and the sampling of indexed layers.
#include "tests/support/tools/ToolHarness.h"
#include "tests/tools/selection/JoinTestSupport.h"
#include "tools/selection/JoinTool.h"

#include "platform/core/Rounding.h"
#include "tools/selection/JoinMath.h"
#include "tools/selection/JoinSample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The slave's part of rotate and join worked out pixel by pixel, for a
// master of 4 x 4 whose line runs down column 0: every result column right
// of the line samples the slave. Reads go straight to the pixel bytes.
struct PLAINJOIN
{
  int width = 0, height = 0, lineX = 0;
  std::vector<BYTE> bytes;
};

struct PLAINAXIS
{
  int f = 0;
  bool two = false;
  double w0 = 1;
};

bool PlainAxis(double s, int size, PLAINAXIS* a)
{
  if (!(std::fabs(s) < 1e9))
    return false;
  const int i = JoinRound(s);
  if (i - s > -0.1 && i - s < 0.1)
  {
    *a = {i, false, 1};
    return i >= 0 && i < size;
  }
  if (s < 0)
    return false;
  *a = {static_cast<int>(s), true, (static_cast<int>(s) + 1) - s};
  return a->f + 1 < size;
}

PLAINJOIN PlainSlavePart(CTiledImage& S, POINT fs, double r, float angle, BOOL mix)
{
  const int Ws = S.m_nWidth, Hs = S.m_nHeight, bpp = S.m_nBits == 24 ? 3 : 1;
  const std::vector<BYTE> src = ImageBytes(S);
  const double theta = static_cast<double>(angle) * 0.017453292519943295;
  const double cs = std::cos(theta), sn = std::sin(theta);
  const int cx = RoundHalfAway(fs.x / r), cy = RoundHalfAway(fs.y / r);
  const int dw = RoundHalfAway((Ws - 1) / r), dh = RoundHalfAway((Hs - 1) / r);
  const POINT D[4] = {{0, 0}, {dw, 0}, {dw, dh}, {0, dh}};
  int ox = 0, oy = 0, kx = 0, ky = 0;
  for (const POINT& d : D)
  {
    const int x = RoundHalfAway((d.x - cx) * cs - (d.y - cy) * sn), y = RoundHalfAway((d.x - cx) * sn + (d.y - cy) * cs);
    ox = std::max(ox, -x);
    oy = std::max(oy, -y);
    kx = std::max(kx, x);
    ky = std::max(ky, y);
  }
  PLAINJOIN out;
  out.width = std::max(4 + ox, kx + ox + 1);
  out.height = std::max(4 + oy, ky + oy + 1);
  out.lineX = ox;
  out.bytes.assign(static_cast<std::size_t>(out.width) * out.height * bpp, 255);
  const bool turned = std::fabs(angle) > 0.005f;
  const auto at = [&](int x, int y, int c) { return static_cast<double>(src[(static_cast<std::size_t>(y) * Ws + x) * bpp + c]); };
  for (int y = 0; y < out.height; ++y)
    for (int x = ox + 1; x < out.width; ++x)
    {
      const int u = x - ox, v = y - oy;
      BYTE* o = out.bytes.data() + (static_cast<std::size_t>(y) * out.width + x) * bpp;
      if (!mix)
      {
        const int sx = turned ? JoinRound((JoinRound(u * cs + v * sn) + cx) * r) : JoinRound((u + cx) * r);
        const int sy = turned ? JoinRound((JoinRound(-u * sn + v * cs) + cy) * r) : JoinRound((v + cy) * r);
        if (sx >= 0 && sx < Ws && sy >= 0 && sy < Hs)
          for (int c = 0; c < bpp; ++c)
            o[c] = static_cast<BYTE>(at(sx, sy, c));
        continue;
      }
      PLAINAXIS ax, ay;
      const double sx = turned ? (u * cs + v * sn + cx) * r : (u + cx) * r;
      const double sy = turned ? (-u * sn + v * cs + cy) * r : (v + cy) * r;
      if (!PlainAxis(sx, Ws, &ax) || !PlainAxis(sy, Hs, &ay))
        continue;
      for (int c = 0; c < bpp; ++c)
      {
        double rows[2];
        for (int k = 0; k < (ay.two ? 2 : 1); ++k)
          rows[k] = ax.two ? JoinRound(ax.w0 * at(ax.f, ay.f + k, c) + (1 - ax.w0) * at(ax.f + 1, ay.f + k, c))
                           : at(ax.f, ay.f + k, c);
        o[c] = static_cast<BYTE>(ay.two ? JoinRound(ay.w0 * rows[0] + (1 - ay.w0) * rows[1]) : rows[0]);
      }
    }
  return out;
}
} // namespace

TEST(JoinRotateTest, TheSlavePartMatchesThePixelByPixelMapping)
{
  CToolBench bench;
  struct CASE
  {
    int bits;
    double r;
    float angle;
    BOOL mix;
  };
  // Turns that cross several tile-wide strips, row bands and chunks, with
  // ratios that scale up and down; snapped and mixed axes; grey layers.
  const CASE cases[] = {{24, 1.0, 30, TRUE},     {24, 0.7, -47.5f, TRUE}, {24, 2.3, 121, TRUE}, {24, 1.0, 0, TRUE},
                        {24, 1.5, 0.004f, TRUE}, {24, 1.3, 30, FALSE},    {24, 0.8, 180, TRUE}, {8, 1.1, 63, TRUE},
                        {8, 0.9, -10, FALSE},    {24, 1.0, 90, TRUE}};
  auto M = MakeFixture(24, 4, 4);
  auto M8 = MakeFixture(8, 4, 4);
  auto S = MakeFixture(24, 700, 260);
  auto S8 = MakeFixture(8, 700, 260);
  M8->m_nSepType = S8->m_nSepType = 2;
  // Both builds of the 24-bit mix: the widest the processor offers, and SSE2.
  for (const bool widest : {true, false})
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, ratio " << c.r << ", " << c.angle << " degrees, mix " << c.mix
                                    << ", widest build " << widest);
    const bool before = AllowJoinSampleAvx2(widest);
    CTiledImage& slave = c.bits == 24 ? *S : *S8;
    const POINT fs = {350, 130};
    auto R = RotateJoinImages(c.bits == 24 ? M.get() : M8.get(), &slave, {0, 0}, {0, 3}, fs, c.r, c.angle, c.mix);
    AllowJoinSampleAvx2(before);
    const PLAINJOIN plain = PlainSlavePart(slave, fs, c.r, c.angle, c.mix);
    ASSERT_EQ(R->m_nWidth, plain.width);
    ASSERT_EQ(R->m_nHeight, plain.height);
    const std::vector<BYTE> got = ImageBytes(*R);
    const int bpp = c.bits == 24 ? 3 : 1;
    // Columns up to the line's are the master's (and the softened seam).
    int mismatches = 0;
    for (int y = 0; y < plain.height; ++y)
      for (int x = plain.lineX + 1; x < plain.width && mismatches < 5; ++x)
      {
        const std::size_t i = (static_cast<std::size_t>(y) * plain.width + x) * bpp;
        if (!std::equal(got.begin() + i, got.begin() + i + bpp, plain.bytes.begin() + i))
        {
          ADD_FAILURE() << "pixel " << x << "," << y;
          ++mismatches;
        }
      }
  }
}

TEST(JoinRotateTest, TheMasterKeepsTheRightHandSideOfItsLine)
{
  CToolBench bench;
  auto M = MakeFixture(24, 200, 200);
  auto S = MakeFixture(24, 200, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      S->SetPixelRaw(Raw(*S, x, y) ^ 0x808080, x, y);
  // A line pointing down: side 1, the master keeps x <= 100; the slave
  // (placed exactly over the master) fills the columns to the right.
  auto R = RotateJoinImages(M.get(), S.get(), {100, 50}, {100, 150}, {100, 50}, 1.0, 0, FALSE);
  ASSERT_EQ(R->m_nWidth, 200);
  EXPECT_EQ(Raw(*R, 100, 70), Raw(*M, 100, 70));
  EXPECT_EQ(Raw(*R, 101, 70), Raw(*S, 101, 70));
  EXPECT_EQ(Raw(*R, 30, 190), Raw(*M, 30, 190));
  // A level line pointing right: side 0, rows above it from the slave.
  R = RotateJoinImages(M.get(), S.get(), {0, 100}, {200, 100}, {0, 100}, 1.0, 0, FALSE);
  EXPECT_EQ(Raw(*R, 5, 99), Raw(*S, 5, 99));
  EXPECT_EQ(Raw(*R, 5, 100), Raw(*M, 5, 100));
}

TEST(JoinRotateTest, RatioTwoTakesEverySecondPixelUnmixed)
{
  CToolBench bench;
  auto M = MakeFixture(24, 60, 60);
  auto S = MakeFixture(24, 120, 120);
  auto R = RotateJoinImages(M.get(), S.get(), {0, 30}, {60, 30}, {0, 60}, 2.0, 0, TRUE);
  // c = (0, 30): result (x, y) above the line samples S at 2 (x, y).
  for (int y = 1; y < 29; ++y)
    for (int x = 0; x < 60; ++x)
      ASSERT_EQ(Raw(*R, x, y), Raw(*S, 2 * x, 2 * y)) << x << "," << y;
}

TEST(JoinRotateTest, TurnsBelowFiveThousandthsOfADegreeCountAsNone)
{
  CToolBench bench;
  auto M = MakeFixture(24, 1200, 20);
  auto S = MakeFixture(24, 1200, 20);
  // At u = 1100 a turn of 0.006 degrees moves the sample 0.115 rows: mixed.
  auto still = RotateJoinImages(M.get(), S.get(), {0, 10}, {1199, 10}, {0, 10}, 1.0, 0.004f, TRUE);
  auto turned = RotateJoinImages(M.get(), S.get(), {0, 10}, {1199, 10}, {0, 10}, 1.0, 0.006f, TRUE);
  EXPECT_EQ(Raw(*still, 1100, 5), Raw(*S, 1100, 5));
  EXPECT_NE(Raw(*turned, 1100, 5), Raw(*S, 1100, 5));
}

TEST(JoinRotateTest, CornersLeftOfTheMasterEnlargeTheResult)
{
  CToolBench bench;
  auto M = MakeFixture(24, 50, 50);
  auto S = MakeFixture(24, 50, 50);
  auto R = RotateJoinImages(M.get(), S.get(), {10, 10}, {10, 40}, {40, 40}, 1.0, 0, FALSE);
  // The slave's corner lands at (-30, -30): everything moves by (30, 30).
  EXPECT_EQ(R->m_nWidth, 80);
  EXPECT_EQ(R->m_nHeight, 80);
  EXPECT_EQ(Raw(*R, 35, 45), Raw(*M, 5, 15));
  EXPECT_EQ(Raw(*R, 45, 45), Raw(*S, 45, 45));
  // Outside both pictures: white.
  EXPECT_EQ(Raw(*R, 79, 5), 0xFFFFFFu);
}

TEST(JoinRotateTest, ColourPaletteIndicesAreNeverMixed)
{
  CToolBench bench;
  for (int sepType : {0, 2})
  {
    SCOPED_TRACE(sepType);
    auto M = MakeFixture(8, 60, 60);
    auto S = MakeFixture(8, 90, 90);
    M->m_nSepType = S->m_nSepType = sepType;
    // A ratio of 1.5 and a turn put the samples between pixels.
    auto mixed = RotateJoinImages(M.get(), S.get(), {0, 30}, {60, 31}, {0, 45}, 1.5, 10, TRUE);
    auto nearest = RotateJoinImages(M.get(), S.get(), {0, 30}, {60, 31}, {0, 45}, 1.5, 10, FALSE);
    EXPECT_EQ(ImageBytes(*mixed) == ImageBytes(*nearest), sepType == 0);
    EXPECT_EQ(mixed->m_nSepType, sepType);
  }
}

TEST(JoinRotateTest, SeamsOnTheEdgeAreNotSoftened)
{
  CToolBench bench;
  auto M = MakeFixture(24, 40, 40);
  auto S = MakeFixture(24, 40, 40);
  // A level line on the first row and a vertical one in column 0 have no
  // neighbour beyond the edge: the joins run and leave the seam as sampled.
  auto level = RotateJoinImages(M.get(), S.get(), {0, 0}, {30, 0}, {0, 0}, 1.0, 0, TRUE);
  auto plain = RotateJoinImages(M.get(), S.get(), {0, 0}, {30, 0}, {0, 0}, 1.0, 0, FALSE);
  EXPECT_EQ(ImageBytes(*level), ImageBytes(*plain));
  auto column = RotateJoinImages(M.get(), S.get(), {0, 5}, {0, 35}, {0, 5}, 1.0, 0, TRUE);
  auto flat = RotateJoinImages(M.get(), S.get(), {0, 5}, {0, 35}, {0, 5}, 1.0, 0, FALSE);
  EXPECT_EQ(ImageBytes(*column), ImageBytes(*flat));
}
