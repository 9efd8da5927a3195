#include "color/MinoltaMeter.h"

#include "tests/color/TestMeterMessages.h"
#include "tests/support/PtyPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The instrument keeps measuring (and now and then sends a broken line, whose
// box the worker waits on) while the user connects, measures and disconnects
// again and again: every Disconnect ends within a bound, with results and
// boxes handed over at that moment left unhandled by the busy user-interface
// thread.
TEST(ColorMeterThreadsTest, DisconnectStaysBoundedWhileResultsArrive)
{
  TestMeterMessages messages;
  PtyPeer peer;
  ASSERT_TRUE(peer.Ok());
  std::atomic<bool> stop{false};
  std::thread instrument([&] {
    int n = 0;
    while(!stop)
    {
      peer.Send(++n % 7 == 0 ? "L 1 a 2\r\n" : "L 1 a 2 b 3\r\n");
      peer.Drain(0);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });

  RecordingOwner owner;
  auto slowest = std::chrono::steady_clock::duration::zero();
  for(int cycle = 0; cycle < 200; ++cycle)
  {
    CMinoltaMeter meter;
    meter.SetOwner(owner.Owner());
    ASSERT_EQ(meter.Connect("Minolta_CR-10", "Com1"), 1) << "cycle " << cycle;
    size_t before = owner.results.size();
    ASSERT_TRUE(messages.RunUntil([&] { return owner.results.size() > before; })) << "cycle " << cycle;
    // Let more results and boxes pile up unhandled.
    std::this_thread::sleep_for(std::chrono::milliseconds(cycle % 3));
    auto start = std::chrono::steady_clock::now();
    meter.Disconnect();
    auto took = std::chrono::steady_clock::now() - start;
    slowest = std::max(slowest, took);
    // Half the serial write's 2 s deadline: a Disconnect that waits for a
    // write to time out or for the owner's thread still fails, while a busy
    // machine running the thread checker (0.45 s seen) passes.
    EXPECT_LT(took, std::chrono::milliseconds(1000)) << "cycle " << cycle;
    EXPECT_FALSE(meter.IsRunning());
  }
  // Calls posted by meters that are gone run harmlessly.
  messages.RunPending();
  stop = true;
  instrument.join();
  for(const auto& result : owner.results)
    EXPECT_DOUBLE_EQ(result.record.samples[0].b, 3);
  RecordProperty("slowest_disconnect_us",
                 static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(slowest).count()));
}
