// The distort step's bands of rows on worker threads: the same bytes as the
// spans written one by one into the layer, at every thread count.
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/DistortTool.h"
#include "tools/selection/Warp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace
{
// The step as the spans go straight to the layer, one by one (no clamp at
// the ends: the moves below keep the box inside).
void StepSpanBySpan(CTiledImage& image, POINT o, POINT n, int mx, int my)
{
  const int L = n.x - mx, T = n.y - my, R = n.x + mx, B = n.y + my;
  const int bpp = image.GetBytesPerPixel();
  const std::size_t rowBytes = static_cast<std::size_t>(R - L + 1) * bpp;
  std::vector<BYTE> snap(rowBytes * (B - T + 1));
  for (int y = T; y <= B; ++y)
    image.GetRow(L, y, R - L + 1, snap.data() + rowBytes * (y - T), 0);
  CSnapshotSampler sampler(image, snap.data(), L, T, R - L, B - T);
  const LONG cx = n.x, cy = n.y;
  WarpCell({L, T}, {cx, T}, {L, cy}, o, L, T, cx - L, cy - T, sampler);
  WarpCell({cx, T}, {R, T}, o, {R, cy}, cx, T, R - cx, cy - T, sampler);
  WarpCell(o, {R, cy}, {cx, B}, {R, B}, cx, cy, R - cx, B - cy, sampler);
  WarpCell({L, cy}, o, {L, B}, {cx, B}, L, cy, cx - L, B - cy, sampler);
  if (bpp == 1)
    DropStrayPixelsInLayerBox(image, L, T, R, B);
}

// One step of a drag: from centre o to n, half sizes mx and my.
struct MOVE
{
  POINT o, n;
  int mx, my;
};

void FillRandom(CTiledImage& image, std::mt19937& rng)
{
  std::vector<BYTE> row(static_cast<std::size_t>(image.m_nWidth) * image.GetBytesPerPixel());
  for (int y = 0; y < image.m_nHeight; ++y)
  {
    for (BYTE& b : row)
      b = static_cast<BYTE>(image.m_nBits == 8 ? rng() % 3 : rng());
    image.WriteRow(row.data(), y);
  }
}
} // namespace

TEST(DistortThreadsTest, BandsOnWorkersGiveTheBytesOfTheSpansWrittenOneByOne)
{
  // Moves in every direction, some making reflex quarters (split into
  // triangles that overlap along their diagonal), boxes wider than high and
  // the other way round.
  const MOVE moves[] = {
      {{60, 50}, {66, 52}, 20, 14}, {{60, 50}, {41, 37}, 20, 14}, {{60, 50}, {60, 61}, 12, 25},
      {{60, 50}, {47, 59}, 15, 15}, {{60, 50}, {79, 50}, 20, 3},  {{60, 50}, {60, 50}, 9, 9},
  };
  for (const int bits : {24, 8})
    for (const MOVE& m : moves)
    {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << m.n.x << ", " << m.n.y);
      CToolBench bench;
      std::mt19937 rng(9);
      auto want = MakeFixture(bits, 120, 100);
      FillRandom(*want, rng);
      const std::vector<BYTE> before = ImageBytes(*want);
      StepSpanBySpan(*want, m.o, m.n, m.mx, m.my);
      if (m.o.x != m.n.x || m.o.y != m.n.y)
      {
        ASSERT_NE(ImageBytes(*want), before);
      }
      for (const int threads : {1, 2, 3, 8})
      {
        auto got = MakeFixture(bits, 120, 100);
        rng.seed(9);
        FillRandom(*got, rng);
        ASSERT_TRUE(DistortStep(*got, m.o, m.n, m.mx, m.my, threads));
        EXPECT_EQ(ImageBytes(*got), ImageBytes(*want)) << threads << " threads";
      }
    }
}

// A centre dragged outside the layer (the tool keeps it inside, other
// callers may not) gives spans beyond the clamped box: they are clipped at
// the layer, whatever the thread count.
TEST(DistortThreadsTest, ACentreOutsideTheLayerWritesOnlyInsideIt)
{
  for (const POINT n : {POINT{-5, 50}, POINT{125, 50}, POINT{60, -4}, POINT{60, 104}})
  {
    SCOPED_TRACE(testing::Message() << n.x << ", " << n.y);
    CToolBench bench;
    std::vector<BYTE> first;
    for (const int threads : {1, 4})
    {
      std::mt19937 rng(5);
      auto image = MakeFixture(24, 120, 100);
      FillRandom(*image, rng);
      DistortStep(*image, {20, 50}, n, 20, 20, threads);
      if (first.empty())
        first = ImageBytes(*image);
      else
        EXPECT_EQ(ImageBytes(*image), first);
    }
  }
}

// A drag keeps one scratch for all its steps, its buffers and its worker
// threads: boxes growing and shrinking (so more or fewer bands than the
// workers kept), cut at the layer's end, and on a layer with a repeat (the
// direct path) leave the bytes of one-thread steps with fresh buffers.
TEST(DistortThreadsTest, AScratchKeptAcrossStepsGivesTheBytesOfFreshBuffers)
{
  const MOVE steps[] = {
      {{60, 50}, {66, 52}, 20, 14}, {{66, 52}, {70, 49}, 6, 5},   {{70, 49}, {58, 60}, 25, 30},
      {{58, 60}, {110, 60}, 15, 9}, {{110, 60}, {114, 92}, 9, 12}, {{114, 92}, {100, 80}, 3, 3},
  };
  for (const int threads : {2, 5, 8})
    for (const int repeat : {0, 3})
      for (const int bits : {24, 8})
      {
        SCOPED_TRACE(testing::Message() << bits << " bits, repeat " << repeat << ", " << threads << " threads");
        CToolBench bench;
        std::mt19937 rng(12);
        auto kept = MakeFixture(bits, 120, 100, repeat), fresh = MakeFixture(bits, 120, 100, repeat);
        FillRandom(*kept, rng);
        rng.seed(12);
        FillRandom(*fresh, rng);
        DISTORTSCRATCH scratch;
        for (int pass = 0; pass < 2; ++pass)
          for (const MOVE& s : steps)
          {
            ASSERT_TRUE(DistortStep(*kept, s.o, s.n, s.mx, s.my, threads, &scratch));
            ASSERT_TRUE(DistortStep(*fresh, s.o, s.n, s.mx, s.my, 1));
            ASSERT_EQ(ImageBytes(*kept), ImageBytes(*fresh)) << s.n.x << ", " << s.n.y;
          }
      }
}

// The kept workers run every unit exactly once at each run, whatever the
// thread count asked from run to run; a unit that throws on any thread
// reaches the caller, and the workers take the next run as before.
TEST(DistortThreadsTest, KeptWorkersRunEveryUnitOnceAndPassOnAFailure)
{
  CDistortWorkers workers;
  for (int run = 0; run < 60; ++run)
  {
    const int units = 1 + run % 17, threads = 1 + run % 6;
    std::vector<std::atomic<int>> taken(static_cast<std::size_t>(units));
    workers.Run(units, threads, [&](int unit) { taken[static_cast<std::size_t>(unit)].fetch_add(1); });
    for (int u = 0; u < units; ++u)
      ASSERT_EQ(taken[static_cast<std::size_t>(u)].load(), 1) << "run " << run << ", unit " << u;
    if (run % 10 == 9)
    {
      // Whichever thread takes the failing unit, the caller sees it.
      EXPECT_THROW(workers.Run(units + 8, 4,
                               [&](int unit) {
                                 if (unit == units + 7)
                                   throw std::runtime_error("band failed");
                               }),
                   std::runtime_error);
    }
  }
}

// Roles by thread, not by unit, so that each case happens whoever takes
// which unit: a failure on a worker reaches the caller, and a failure on the
// caller's thread comes back only once the units still running on workers
// have ended, since the step frees or reuses their buffers right after.
TEST(DistortThreadsTest, AFailureWaitsForTheUnitsStillRunning)
{
  using namespace std::chrono;
  CDistortWorkers workers;
  const std::thread::id caller = std::this_thread::get_id();
  const auto waitFor = [](const std::atomic<bool>& flag) {
    for (const auto end = steady_clock::now() + seconds(2); !flag && steady_clock::now() < end;)
      std::this_thread::yield();
  };
  for (int round = 0; round < 5; ++round)
  {
    std::atomic<bool> thrown{false};
    EXPECT_THROW(workers.Run(2, 2,
                             [&](int) {
                               if (std::this_thread::get_id() == caller)
                                 return waitFor(thrown);
                               thrown = true;
                               throw std::runtime_error("a worker's band failed");
                             }),
                 std::runtime_error);
    EXPECT_TRUE(thrown) << "round " << round;

    std::atomic<bool> started{false}, done{false};
    try
    {
      workers.Run(2, 2, [&](int) {
        if (std::this_thread::get_id() != caller)
        {
          started = true;
          std::this_thread::sleep_for(milliseconds(20));
          done = true;
          return;
        }
        waitFor(started);
        throw std::runtime_error("the caller's band failed");
      });
      ADD_FAILURE() << "round " << round << ": no failure passed on";
    }
    catch (const std::runtime_error&)
    {
      EXPECT_TRUE(started) << "round " << round;
      EXPECT_TRUE(done) << "round " << round << ": the failure came back while a worker's unit ran";
    }
  }
}
