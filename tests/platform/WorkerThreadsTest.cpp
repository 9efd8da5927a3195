#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"
#include "platform/core/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A one-shot signal between the test and its worker; waits are bounded so
// that a broken worker fails the test instead of hanging it.
class Gate
{
public:
  void Open()
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bOpen = true;
    }
    m_cv.notify_all();
  }
  bool Wait()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, 10s, [this] { return m_bOpen; });
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_bOpen = false;
};

// The display of the joining thread: records what it was shown and from which
// thread, and answers Esc at a chosen step.
class RecordingDisplay : public CProgressBackend
{
public:
  RecordingDisplay() { m_pOld = SetProgressBackend(this); }
  ~RecordingDisplay() override { SetProgressBackend(m_pOld); }
  void Begin(CTimedProgressCtrl* p) override
  {
    Note();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_captions.push_back(p->GetCaption() ? p->GetCaption() : "(none)");
    m_totals.push_back(p->GetTotal());
  }
  int Step(CTimedProgressCtrl* p) override
  {
    Note();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nLastPosition = p->GetPosition();
    return m_escapeWhen && m_escapeWhen(p) ? VK_ESCAPE : 0;
  }
  void End(CTimedProgressCtrl*) override { Note(); }

  std::function<bool(CTimedProgressCtrl*)> m_escapeWhen;
  std::mutex m_mutex;
  std::vector<std::string> m_captions;
  std::vector<int> m_totals;
  int m_nLastPosition = -1;
  std::atomic<bool> m_bOtherThread{false};

private:
  void Note()
  {
    if (std::this_thread::get_id() != m_owner)
      m_bOtherThread = true;
  }
  std::thread::id m_owner = std::this_thread::get_id();
  CProgressBackend* m_pOld;
};

TEST(WorkerThreadsTest, FailuresKeepTheirKindOnTheJoiningThread)
{
  struct Case
  {
    const char* name;
    std::function<void()> fail;
    std::function<void(std::exception_ptr)> check;
  } cases[] = {
    {"string id", [] { throw IDS_FILE_BAD_DATA; },
     [](std::exception_ptr e) {
       try
       {
         std::rethrow_exception(e);
       }
       catch (int id)
       {
         EXPECT_EQ(id, IDS_FILE_BAD_DATA);
       }
     }},
    {"file", [] { throw CFileException(CFileException::diskFull, "/data/out.tif", 28); },
     [](std::exception_ptr e) {
       try
       {
         std::rethrow_exception(e);
       }
       catch (const CFileException& f)
       {
         EXPECT_EQ(f.m_cause, CFileException::diskFull);
         EXPECT_EQ(f.m_strFileName, "/data/out.tif");
         EXPECT_EQ(f.m_lOsError, 28);
       }
     }},
    {"memory", [] { ThrowMemoryException(); },
     [](std::exception_ptr e) {
       try
       {
         std::rethrow_exception(e);
       }
       catch (const CMemoryException&)
       {
         SUCCEED();
       }
     }},
    {"std", [] { throw std::runtime_error("codec"); },
     [](std::exception_ptr e) {
       try
       {
         std::rethrow_exception(e);
       }
       catch (const std::runtime_error& r)
       {
         EXPECT_STREQ(r.what(), "codec");
       }
     }},
    {"anything", [] { throw 2.5; },
     [](std::exception_ptr e) {
       try
       {
         std::rethrow_exception(e);
       }
       catch (double d)
       {
         EXPECT_EQ(d, 2.5);
       }
     }},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    CWorkerThread worker;
    worker.Start(c.fail);
    std::exception_ptr caught;
    try
    {
      worker.Join();
    }
    catch (...)
    {
      caught = std::current_exception();
    }
    ASSERT_TRUE(caught);
    // Anything of another kind escapes the check and fails the test.
    EXPECT_NO_THROW(c.check(caught));
    // The failure is raised once; the worker can run again.
    EXPECT_NO_THROW(worker.Join());
    worker.Start([] {});
    EXPECT_NO_THROW(worker.Join());
  }
}

// Cancel reaches the worker as a flag its next step sees: the step after the
// cancel throws the user break there, and no later step runs.
TEST(WorkerThreadsTest, CancelStopsTheWorkerAtItsNextStep)
{
  Gate parked, resume;
  std::atomic<int> lastStep{-1};
  CWorkerThread worker;
  worker.Start([&] {
    CTimedProgressCtrl progress(100, "Converting");
    for (int i = 0; i < 100; ++i)
    {
      StepOrBreak(progress, i);
      lastStep = i;
      if (i == 5)
      {
        parked.Open();
        resume.Wait();
      }
    }
  });
  ASSERT_TRUE(parked.Wait());
  EXPECT_FALSE(worker.WaitFor(0ms)); // still running: the wait is bounded
  worker.Cancel();
  resume.Open();
  try
  {
    worker.Join();
    ADD_FAILURE() << "the worker finished despite the cancel";
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_USER_BREAK);
  }
  EXPECT_EQ(lastStep.load(), 5);
  EXPECT_TRUE(worker.WaitFor(0ms));
}

// The joining thread shows the worker's progress through its own display and
// the worker's progress never reaches that display itself; Esc on the joining
// thread cancels the worker.
TEST(WorkerThreadsTest, EscOnTheJoiningThreadCancelsTheWorker)
{
  RecordingDisplay display;
  Gate parked;
  std::atomic<int> lastStep{-1};
  CWorkerThread worker;
  worker.Start([&] {
    {
      CTimedProgressCtrl first(10, "Reading");
      for (int i = 0; i <= 10; ++i)
        StepOrBreak(first, i);
    }
    CTimedProgressCtrl progress(400, "Halftoning");
    for (int i = 0; i < 400; ++i)
    {
      StepOrBreak(progress, i);
      lastStep = i;
      if (i == 7)
      {
        parked.Open();
        // Parked until the joining thread cancels.
        while (!worker.IsCancelled())
          std::this_thread::sleep_for(1ms);
      }
    }
  });
  ASSERT_TRUE(parked.Wait());
  // Esc once the display shows the parked position of the second progress.
  display.m_escapeWhen = [](CTimedProgressCtrl* p) { return p->GetPosition() == 7 && p->GetTotal() == 400; };
  int confirmations = 0;
  try
  {
    worker.JoinShowingProgress([&] {
      ++confirmations;
      return true;
    });
    ADD_FAILURE() << "the worker finished despite Esc";
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_USER_BREAK);
  }
  EXPECT_EQ(confirmations, 1);
  EXPECT_EQ(lastStep.load(), 7);
  EXPECT_FALSE(display.m_bOtherThread);
  ASSERT_FALSE(display.m_captions.empty());
  EXPECT_EQ(display.m_captions.back(), "Halftoning");
  EXPECT_EQ(display.m_totals.back(), 400);
}

// A refused confirmation lets the worker go on to its end.
TEST(WorkerThreadsTest, EscWithoutConfirmationLetsTheWorkerFinish)
{
  RecordingDisplay display;
  display.m_escapeWhen = [](CTimedProgressCtrl*) { return true; };
  std::atomic<bool> finished{false};
  CWorkerThread worker;
  Gate asked;
  worker.Start([&] {
    CTimedProgressCtrl progress(3, nullptr);
    StepOrBreak(progress, 0);
    EXPECT_TRUE(asked.Wait());
    StepOrBreak(progress, 1);
    finished = true;
  });
  EXPECT_NO_THROW(worker.JoinShowingProgress([&] {
    asked.Open();
    return false;
  }));
  EXPECT_TRUE(finished);
  EXPECT_FALSE(worker.IsCancelled());
}

// Nested progress objects on the worker: the sink shows the innermost, and
// the outer one again when the inner ends.
TEST(WorkerThreadsTest, TheSinkShowsTheInnermostProgress)
{
  Gate innerShown, outerShown, checked, checkedAgain;
  CWorkerThread worker;
  worker.Start([&] {
    CTimedProgressCtrl outer(50, "Job");
    StepOrBreak(outer, 20);
    {
      CTimedProgressCtrl inner(8, nullptr);
      StepOrBreak(inner, 3);
      innerShown.Open();
      checked.Wait();
    }
    outerShown.Open();
    checkedAgain.Wait();
  });
  ASSERT_TRUE(innerShown.Wait());
  WORKERPROGRESS p = worker.GetProgress().Poll();
  EXPECT_TRUE(p.bActive);
  EXPECT_EQ(p.nTotal, 8);
  EXPECT_EQ(p.nPosition, 3);
  EXPECT_FALSE(p.bCaption);
  EXPECT_EQ(p.nGeneration, 2u);
  checked.Open();
  ASSERT_TRUE(outerShown.Wait());
  p = worker.GetProgress().Poll();
  EXPECT_EQ(p.nTotal, 50);
  EXPECT_EQ(p.nPosition, 20);
  EXPECT_EQ(p.strCaption, "Job");
  checkedAgain.Open();
  worker.Join();
  EXPECT_FALSE(worker.GetProgress().Poll().bActive);
}

// Destroying a running worker cancels it and waits for it: nothing it uses
// is gone while it still runs.
TEST(WorkerThreadsTest, DestroyingARunningWorkerCancelsAndJoinsIt)
{
  std::atomic<bool> unwound{false};
  Gate running;
  {
    CWorkerThread worker;
    worker.Start([&] {
      struct Flag
      {
        std::atomic<bool>* p;
        ~Flag() { *p = true; }
      } flag{&unwound};
      CTimedProgressCtrl progress(0, nullptr);
      running.Open();
      for (int i = 0;; ++i)
      {
        StepOrBreak(progress, i);
        std::this_thread::sleep_for(1ms);
      }
    });
    ASSERT_TRUE(running.Wait());
  }
  EXPECT_TRUE(unwound);
}

} // namespace
