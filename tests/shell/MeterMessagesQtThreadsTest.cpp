// The meters' message service on the toolkit: a worker's result arrives as a
// call on the user-interface thread, a worker's box is shown there and its
// answer travels back, and a stopped meter's box wait ends without a box.
#include "platform/gui/MessageBox.h"
#include "shell/MeterMessagesQt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Checks the meter message service across real threads, with the test's own thread acting as the
// user-interface thread. The fixture installs the service before each test and afterwards removes
// it along with the message box hook. Nothing posted runs until this thread handles events, so
// tests pump them through ProcessUntil or Pause, or hold them back on purpose. Answers cross
// threads in atomics.
struct QtMeterMessagesFixture : ::testing::Test
{
  void SetUp() override { InstallQtMeterMessages(); }
  void TearDown() override
  {
    RemoveQtMeterMessages();
    SetMessageBoxHook(nullptr);
  }
  static bool ProcessUntil(const std::function<bool()>& done, int timeoutMs = 2000)
  {
    QElapsedTimer timer;
    timer.start();
    while(!done() && timer.elapsed() < timeoutMs)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  }
};
} // namespace

using MeterMessagesQtThreadsTest = QtMeterMessagesFixture;

TEST_F(MeterMessagesQtThreadsTest, WorkerPostsRunOnTheUserInterfaceThread)
{
  CMeterMessages* messages = GetMeterMessages();
  ASSERT_NE(messages, nullptr);
  EXPECT_TRUE(messages->IsUiThread());
  std::atomic<bool> ran{false};
  std::atomic<bool> onUi{false};
  std::thread worker([&] {
    EXPECT_FALSE(messages->IsUiThread());
    messages->Post([&] {
      onUi = QThread::currentThread() == QApplication::instance()->thread();
      ran = true;
    });
  });
  // Joining first is fine here because Post does not wait for its call to run; the call stays
  // queued until ProcessUntil handles events.
  worker.join();
  EXPECT_TRUE(ProcessUntil([&] { return ran.load(); }));
  EXPECT_TRUE(onUi);
}

TEST_F(MeterMessagesQtThreadsTest, WorkerBoxIsAnsweredOnTheUserInterfaceThread)
{
  std::vector<std::string> shown;
  std::atomic<bool> shownOnUi{false};
  SetMessageBoxHook([&](const MessageBoxCall& call) {
    shown.push_back(call.text);
    shownOnUi = QThread::currentThread() == QApplication::instance()->thread();
    // The low four bits hold the button set, so IDYES comes back only if METERBOX_YESNO arrived as
    // MB_YESNO.
    return (call.nType & 0xF) == MB_YESNO ? IDYES : IDOK;
  });
  METERWAKE wake;
  wake.bRunning = true;
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = MeterBox("question", METERBOX_YESNO, wake); });
  // Events must be handled before the join: the worker waits for a box that only this thread can
  // show. 0 means no answer yet.
  EXPECT_TRUE(ProcessUntil([&] { return answer.load() != 0; }));
  worker.join();
  EXPECT_EQ(answer, IDYES);
  EXPECT_EQ(shown, std::vector<std::string>{"question"});
  EXPECT_TRUE(shownOnUi);
}

TEST_F(MeterMessagesQtThreadsTest, StoppingTheMeterEndsTheBoxWaitAndDropsTheBox)
{
  int boxes = 0;
  SetMessageBoxHook([&](const MessageBoxCall&) { return ++boxes, IDOK; });
  METERWAKE wake;
  wake.bRunning = true;
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = MeterBox("data error", METERBOX_OK, wake); });
  // The user-interface thread is busy and never handles the posted box.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  wake.Stop();
  worker.join();
  EXPECT_EQ(answer, IDCANCEL);
  // The abandoned box may still be queued; handling events now shows that it was dropped, not just
  // delayed.
  QApplication::processEvents();
  EXPECT_EQ(boxes, 0);
}

TEST_F(MeterMessagesQtThreadsTest, PauseKeepsEventsRunningForItsTime)
{
  std::atomic<bool> ran{false};
  GetMeterMessages()->Post([&] { ran = true; });
  QElapsedTimer timer;
  timer.start();
  GetMeterMessages()->Pause(50);
  EXPECT_GE(timer.elapsed(), 45);
  EXPECT_TRUE(ran) << "posted results are handled during a calibration wait";
}
