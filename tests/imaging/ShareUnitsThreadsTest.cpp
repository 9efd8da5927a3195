// Sharing units out to threads: every unit runs once on a scratch of its
// thread, the calling thread steps every unit in order, and Esc or a failure
// on any thread ends the run with every thread joined.
#include "imaging/ShareUnits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{

TEST(ShareUnitsThreadsTest, RunsEachUnitOnceAndStepsThemInOrder)
{
  for (const int threads : {1, 3, 8})
    for (const int units : {0, 1, 2, 50})
    {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << units << " units");
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(units));
      std::atomic<int> scratches{0};
      std::mutex mutex;
      std::set<std::thread::id> owners;
      std::vector<int> steps;
      ShareUnits(
        units, threads,
        [&] {
          ++scratches;
          return std::this_thread::get_id();
        },
        [&](int unit, std::thread::id& owner) {
          EXPECT_EQ(owner, std::this_thread::get_id());
          ++runs[static_cast<std::size_t>(unit)];
          std::lock_guard<std::mutex> lock(mutex);
          owners.insert(owner);
        },
        [&](int unit) { steps.push_back(unit); });
      for (const std::atomic<int>& r : runs)
        EXPECT_EQ(r, 1);
      std::vector<int> inOrder(static_cast<std::size_t>(units));
      for (int k = 0; k < units; ++k)
        inOrder[static_cast<std::size_t>(k)] = k;
      EXPECT_EQ(steps, inOrder);
      EXPECT_LE(scratches, std::max(std::min(threads, units), 1));
      EXPECT_LE(owners.size(), static_cast<std::size_t>(std::max(std::min(threads, units), 1)));
    }
}

// A step that throws (Esc) or a unit that fails on any thread: the first
// failure comes out once every thread has stopped, and no unit starts after.
TEST(ShareUnitsThreadsTest, EscOrAFailureStopsEveryThread)
{
  struct
  {
    int escAt, failAt; // -1: none
  } const cases[] = {{0, -1}, {7, -1}, {-1, 0}, {-1, 5}, {-1, 39}};
  for (const int threads : {1, 4})
    for (const auto& c : cases)
    {
      SCOPED_TRACE(testing::Message() << threads << " threads, Esc at " << c.escAt << ", failure at " << c.failAt);
      constexpr int kUnits = 40;
      std::atomic<int> running{0}, ran{0};
      try
      {
        ShareUnits(
          kUnits, threads, [] { return 0; },
          [&](int unit, int&) {
            ++running;
            ++ran;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            --running;
            if (unit == c.failAt)
              throw 2;
          },
          [&](int unit) {
            if (unit == c.escAt)
              throw 1;
          });
        ADD_FAILURE() << "not stopped";
      }
      catch (int id)
      {
        EXPECT_EQ(id, c.escAt >= 0 ? 1 : 2);
      }
      const int after = ran;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_EQ(running, 0);
      EXPECT_EQ(ran, after);
      // On one thread the stop is exact: Esc before the unit it steps, a
      // failure right after its unit.
      if (threads == 1)
      {
        EXPECT_EQ(after, c.escAt >= 0 ? c.escAt : c.failAt + 1);
      }
    }
}

} // namespace
