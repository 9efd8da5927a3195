// Workers next to the user-interface thread: their progress reaches the
// status bar only through the joining thread, Esc there stops them, and
// their failures show the box a command's failure shows.
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"
#include "platform/core/WorkerThread.h"
#include "platform/gui/ErrorBoxes.h"
#include "shell/MainFrame.h"
#include "shell/StatusProgress.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

class ProgressThreadsTest : public ShellFixture
{
protected:
  void SetUp() override
  {
    ShellFixture::SetUp();
    ASSERT_TRUE(Start());
    m_app->m_pMainWnd->resize(900, 600);
    m_app->m_pMainWnd->show();
    QApplication::processEvents();
  }
};

// Passes everything on to the status-bar display and notes the bars it made.
class DisplaySpy : public CProgressBackend
{
public:
  explicit DisplaySpy(CStatusProgressBackend* display) : m_pDisplay(display) { m_pOld = SetProgressBackend(this); }
  ~DisplaySpy() override { SetProgressBackend(m_pOld); }
  void Begin(CTimedProgressCtrl* p) override
  {
    m_pDisplay->Begin(p);
    m_bar = m_pDisplay->GetBarWidget(p);
    m_captions.push_back(p->GetCaption() ? p->GetCaption() : "(none)");
    m_bShown = true;
  }
  int Step(CTimedProgressCtrl* p) override { return m_pDisplay->Step(p); }
  void End(CTimedProgressCtrl* p) override { m_pDisplay->End(p); }

  QPointer<QWidget> m_bar;
  std::vector<std::string> m_captions;
  std::atomic<bool> m_bShown{false};

private:
  CStatusProgressBackend* m_pDisplay;
  CProgressBackend* m_pOld;
};

TEST_F(ProgressThreadsTest, WorkerFailuresAndEscShowTheirBoxOnTheUserInterfaceThread)
{
  enum Ending
  {
    escape,
    stringId,
    file
  };
  struct
  {
    Ending ending;
    const char* box;
  } cases[] = {{escape, "User Break"}, {stringId, "FILE  BAD DATA"}, {file, "The disk is full.\nFile: /spool/band.zut"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.box);
    m_boxes.clear();
    DisplaySpy spy(m_app->GetProgressBackend());
    std::atomic<int> lastStep{-1};
    std::atomic<bool> parked{false};
    bool barGoneWhenShown = false;
    SetMessageBoxHook([&](const MessageBoxCall& call) {
      m_boxes.push_back(call);
      barGoneWhenShown = spy.m_bar.isNull();
      return IDOK;
    });
    CWorkerThread worker;
    worker.Start([&] {
      CTimedProgressCtrl progress(100, "Converting");
      for (int i = 0; i < 100; ++i)
      {
        StepOrBreak(progress, i);
        lastStep = i;
        if (i == 3)
        {
          parked = true;
          // Parked until the user-interface thread shows the bar, and for
          // Esc until it cancels; bounded, so that a broken join fails
          // instead of hanging.
          for (int wait = 0; wait < 10000 && (c.ending == escape ? !worker.IsCancelled() : !spy.m_bShown); ++wait)
            std::this_thread::sleep_for(1ms);
          if (c.ending == stringId)
            throw IDS_FILE_BAD_DATA;
          if (c.ending == file)
            ThrowFileException(CFileException::diskFull, "/spool/band.zut");
        }
      }
    });
    while (!parked)
      std::this_thread::sleep_for(1ms);
    if (c.ending == escape)
      QCoreApplication::postEvent(m_app->m_pMainWnd, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(RunCommand([&] { worker.JoinShowingProgress(); }));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_EQ(lastStep.load(), 3);
    ASSERT_FALSE(spy.m_captions.empty());
    EXPECT_EQ(spy.m_captions.back(), "Converting");
    EXPECT_TRUE(barGoneWhenShown);
  }
}

// The status-bar display belongs to the user-interface thread; a progress
// object on a thread that was not started as a worker would reach it, and
// that ends the program loudly instead of touching widgets from the wrong
// thread.
TEST_F(ProgressThreadsTest, TheStatusBarDisplayRefusesOtherThreads)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test from the start, program folder and all, and
  // dies before its folder can be removed: below ours, it goes with ours.
  TempFolderOverride childTemp(m_dir.Path());
  EXPECT_DEATH(
    {
      std::thread stray([] { CTimedProgressCtrl progress(10, "stray"); });
      stray.join();
    },
    "user-interface thread");
}

// Each run of the shell tests used to leave one test folder behind: the
// death test's child runs the test from the start, folder and all, and dies
// before the folder can go. Run on its own with a temporary folder of its
// own, the death test leaves that folder empty.
TEST(ProgressDeathThreadsTest, TheDeathTestLeavesNoFolderBehind)
{
  TempDir temp;
  // The death test starts its child from argv[0].
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  pid_t child = -1;
  {
    TempFolderOverride useTemp(temp.Path());
    child = ::fork();
    if (child == 0)
    {
      ::execl(self.c_str(), self.c_str(), "--gtest_filter=ProgressThreadsTest.TheStatusBarDisplayRefusesOtherThreads",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the death test itself failed";
  // (Qt may make its runtime folder there too.)
  std::vector<std::string> left;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(temp.Path()))
    if (e.path().filename().string().starts_with("orvo-test-"))
      left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}

} // namespace
