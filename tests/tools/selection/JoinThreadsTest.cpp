// The joins share their result tiles out to threads: every path gives the
// bytes of a single thread, the progress is stepped as often, and Esc in it
// stops the join. The pictures span several tiles each way.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/JoinSample.h"
#include "tools/selection/JoinTool.h"
#include "tools/selection/JoinTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// The join run with threads, and the progress steps it took.
struct RUN
{
  std::vector<BYTE> bytes;
  int width = 0, height = 0, steps = 0;
};

RUN RunWith(int threads, CToolBench& bench, const std::function<std::unique_ptr<CTiledImage>()>& join)
{
  const int old = SetJoinThreads(threads);
  bench.Progress().m_nSteps = 0;
  std::unique_ptr<CTiledImage> R = join();
  SetJoinThreads(old);
  RUN run;
  if (!R)
    return run;
  run.bytes = ImageBytes(*R);
  run.width = R->m_nWidth;
  run.height = R->m_nHeight;
  run.steps = bench.Progress().m_nSteps;
  return run;
}

void ExpectSameAsOneThread(CToolBench& bench, const std::function<std::unique_ptr<CTiledImage>()>& join)
{
  const RUN one = RunWith(1, bench, join);
  ASSERT_FALSE(one.bytes.empty());
  for (int threads : {3, 8})
  {
    const RUN many = RunWith(threads, bench, join);
    EXPECT_EQ(many.width, one.width);
    EXPECT_EQ(many.height, one.height);
    EXPECT_EQ(many.steps, one.steps) << threads << " threads";
    EXPECT_TRUE(many.bytes == one.bytes) << threads << " threads";
  }
}

std::unique_ptr<CTiledImage> Picture(int bits, int width, int height, BYTE twist)
{
  auto image = MakeFixture(bits, width, height);
  if (bits == 8)
    image->m_nSepType = 2;
  for (int y = 0; y < height; y += 7)
    for (int x = 0; x < width; x += 5)
      image->SetPixelRaw(static_cast<DWORD>((x * 31 + y * 17 + twist) * 0x010305u) & (bits == 24 ? 0xFFFFFFu : 0xFFu),
                         x, y);
  return image;
}
} // namespace

TEST(JoinThreadsTest, SeamWarpGivesTheBytesOfOneThread)
{
  CToolBench bench;
  struct CASE
  {
    int bits;
    BOOL horizontal, antiAlias;
  } cases[] = {{24, FALSE, TRUE}, {24, FALSE, FALSE}, {24, TRUE, TRUE}, {8, FALSE, TRUE}, {8, TRUE, FALSE}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, horizontal " << c.horizontal << ", anti-alias " << c.antiAlias);
    // Two 1300 x 700 images stacked (or 700 x 1300 side by side); the pairs
    // scale and turn the second one and bend it at the middle pair.
    JOINGEOMETRY g;
    g.bHorizontal = c.horizontal;
    g.nFirstWidth = g.nSecondWidth = c.horizontal ? 700 : 1300;
    g.nFirstHeight = g.nSecondHeight = c.horizontal ? 1300 : 700;
    g.ptSecondOrigin = c.horizontal ? POINT{700, 0} : POINT{0, 700};
    auto S = Picture(c.bits, c.horizontal ? 1400 : 1300, c.horizontal ? 1300 : 1400, 0);
    std::vector<POINT> P = {{20, 690}, {650, 694}, {1280, 690}}, Q = {{25, 712}, {650, 722}, {1270, 735}};
    if (c.horizontal)
      for (std::vector<POINT>* v : {&P, &Q})
        for (POINT& p : *v)
          p = {p.y, p.x};
    ExpectSameAsOneThread(bench, [&] { return WarpJoinSeam(S.get(), g, P.data(), Q.data(), 3, c.antiAlias); });
  }
}

TEST(JoinThreadsTest, RotateAndJoinGivesTheBytesOfOneThread)
{
  CToolBench bench;
  struct CASE
  {
    int bits;
    float angle;
    double ratio;
    BOOL antiAlias;
  } cases[] = {{24, 30, 1.0, TRUE}, {24, 30, 1.0, FALSE}, {24, 0, 1.5, TRUE}, {24, -12.5f, 0.8, TRUE}, {8, 30, 1.0, TRUE}};
  for (const CASE& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.angle << " degrees, ratio " << c.ratio
                                    << ", anti-alias " << c.antiAlias);
    auto M = Picture(c.bits, 1300, 1250, 0);
    auto S = Picture(c.bits, 1250, 1300, 91);
    ExpectSameAsOneThread(bench, [&] {
      return RotateJoinImages(M.get(), S.get(), {650, 600}, {700, 1200}, {600, 650}, c.ratio, c.angle, c.antiAlias);
    });
  }
}

TEST(JoinThreadsTest, EscInTheProgressStopsEveryThread)
{
  CToolBench bench;
  const int old = SetJoinThreads(4);
  auto M = Picture(24, 1300, 1300, 0);
  auto S = Picture(24, 1300, 1300, 91);
  bench.Progress().m_nEscAt = 3;
  EXPECT_ANY_THROW(RotateJoinImages(M.get(), S.get(), {650, 650}, {650, 1250}, {650, 650}, 1.0, 30, TRUE));
  JOINGEOMETRY g;
  g.nFirstWidth = g.nSecondWidth = 1300;
  g.nFirstHeight = g.nSecondHeight = 650;
  g.ptSecondOrigin = {0, 650};
  const POINT P[2] = {{10, 640}, {1290, 640}}, Q[2] = {{10, 660}, {1290, 665}};
  bench.Progress().m_nSteps = 0;
  EXPECT_ANY_THROW(WarpJoinSeam(M.get(), g, P, Q, 2, TRUE));
  EXPECT_EQ(bench.Progress().m_nSteps, 3);
  bench.Progress().m_nEscAt = 0;
  SetJoinThreads(old);
}

// Plain placements whose every pixel is known: the units together cover
// every tile of the result, each row once.
TEST(JoinThreadsTest, SharedUnitsCoverEveryTileOfTheResult)
{
  CToolBench bench;
  auto S = Picture(24, 1300, 1400, 0);
  // The second image only moved up by 15 rows.
  JOINGEOMETRY g;
  g.nFirstWidth = g.nSecondWidth = 1300;
  g.nFirstHeight = g.nSecondHeight = 700;
  g.ptSecondOrigin = {0, 700};
  const POINT P[2] = {{10, 690}, {1290, 690}}, Q[2] = {{10, 705}, {1290, 705}};
  auto R = WarpJoinSeam(S.get(), g, P, Q, 2, FALSE);
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->m_nWidth, 1300);
  ASSERT_EQ(R->m_nHeight, 1385);
  const std::vector<BYTE> source = ImageBytes(*S), result = ImageBytes(*R);
  for (int y = 0; y < 1385; ++y)
  {
    const int from = y < 690 ? y : y + 15;
    ASSERT_TRUE(std::equal(result.begin() + y * 3900, result.begin() + (y + 1) * 3900, source.begin() + from * 3900))
        << "row " << y;
  }

  // Rotate and join without a turn: the master left of column 650, the
  // slave (placed over it) right of it.
  auto M = Picture(24, 1300, 1300, 0);
  auto T = Picture(24, 1300, 1300, 91);
  R = RotateJoinImages(M.get(), T.get(), {650, 0}, {650, 1299}, {650, 0}, 1.0, 0, FALSE);
  ASSERT_EQ(R->m_nWidth, 1300);
  ASSERT_EQ(R->m_nHeight, 1300);
  const std::vector<BYTE> master = ImageBytes(*M), slave = ImageBytes(*T), joined = ImageBytes(*R);
  for (int y = 0; y < 1300; ++y)
  {
    const std::size_t row = static_cast<std::size_t>(y) * 3900, seam = 651 * 3;
    ASSERT_TRUE(std::equal(joined.begin() + row, joined.begin() + row + seam, master.begin() + row)) << "row " << y;
    ASSERT_TRUE(std::equal(joined.begin() + row + seam, joined.begin() + row + 3900, slave.begin() + row + seam))
        << "row " << y;
  }
}
