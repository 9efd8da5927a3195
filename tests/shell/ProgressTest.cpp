/*
 * Checks the status-bar progress display at two levels. The paint tests pass fixed numbers to free
 * functions and need no window, while the fixture tests start the application, show its main
 * window and step real progress objects. The backend obtained from the application links the two
 * sides: through it the tests find the bar widget, count paints and swap the tick flag. Events are
 * queued before stepping begins, and the checks then tell whether the steps acted on them,
 * discarded them or left them for later.
 */
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"
#include "platform/gui/ErrorBoxes.h"
#include "shell/MainFrame.h"
#include "shell/StatusProgress.h"
#include "tests/shell/ShellFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(ProgressPaintTest, PercentTimesAndText)
{
  // The first 50 of 100 steps took 10 s, so the other 50 are expected to take 10 s more; half of
  // the 200 pixels are filled.
  ProgressPaintState half = ComputeProgressPaint(100, 50, 10000, 200, "Saving");
  EXPECT_DOUBLE_EQ(half.dPercent, 50.0);
  EXPECT_EQ(half.nElapsed, 10);
  EXPECT_EQ(half.nRemaining, 10);
  EXPECT_EQ(half.nFilled, 100);
  EXPECT_EQ(half.strText, "Saving  50.0 %  00:00:10 Complete(remain 00:00:10)");
  // 3601499 ms shows as 3601 s, or 01:00:01. One step of 3 is done, so the two left take twice
  // that: 7202 s, or 02:00:02.
  ProgressPaintState bare = ComputeProgressPaint(3, 1, 3601499, 200, nullptr);
  EXPECT_EQ(bare.strText, "  33.3 %  01:00:01 Complete(remain 02:00:02)");

  // A total of 0 counts as 2147483647: the bar stays near 0.
  ProgressPaintState none = ComputeProgressPaint(0, 100, 5000, 200, "");
  EXPECT_LT(none.dPercent, 0.0001);
  EXPECT_EQ(none.nFilled, 0);
  EXPECT_NE(none.strText.find("  0.0 %"), std::string::npos);
  // Scaling 5 s by the 2147483547 steps left over the 100 done would give about 107 million
  // seconds; the text must show zero instead.
  EXPECT_NE(none.strText.find("remain 00:00:00"), std::string::npos);

  ProgressPaintState full = ComputeProgressPaint(7, 7, 1000, 97, "x");
  EXPECT_NE(full.strText.find("100.0 %"), std::string::npos);
  EXPECT_EQ(full.nFilled, 97);
  EXPECT_EQ(full.nRemaining, 0);
  // Columns count from 0, so 96 is the last of 97. Green falls from 255 at column 0 while red
  // stays at 255 at both ends.
  COLORREF last = ProgressColumnColor(96, 97);
  EXPECT_EQ(GetRValue(last), 255);
  EXPECT_LE(GetGValue(last), 131);
  EXPECT_EQ(GetBValue(last), 0);
  EXPECT_EQ(ProgressColumnColor(0, 97), RGB(255, 255, 0));
  // Past the total the gradient stays inside the bar.
  EXPECT_EQ(ComputeProgressPaint(10, 20, 0, 50, "").nFilled, 50);
}

TEST(ProgressPaintTest, BarPlaceAndCaptionLimit)
{
  QRect r = ProgressBarRect(300, 24, 50); // a third of the bar: 100
  EXPECT_EQ(r.left(), 2);
  EXPECT_EQ(r.top(), 3);
  // QRect::right() is left + width - 1, so adding 1 gives the exclusive edge. Here 300 / 3 = 100
  // beats the text's 50 + 40 = 90; with a text of 200, 240 wins.
  EXPECT_EQ(r.right() + 1, 100);
  EXPECT_EQ(r.bottom() + 1, 22);
  EXPECT_EQ(ProgressBarRect(300, 24, 200).right() + 1, 240); // text + 40
  std::string longCaption(400, 'c');
  EXPECT_EQ(CutProgressCaption(longCaption.c_str()).size(), MAX_PROGRESS_CAPTION);
  EXPECT_EQ(CutProgressCaption(nullptr), "");
}

class ProgressTest : public ShellFixture
{
protected:
  void SetUp() override
  {
    ShellFixture::SetUp();
    // A fatal failure here makes GoogleTest skip the test body, so the tests use m_app and its
    // window without checking them.
    ASSERT_TRUE(Start());
    m_app->m_pMainWnd->resize(900, 600);
    m_app->m_pMainWnd->show();
    QApplication::processEvents();
  }
  CStatusProgressBackend* Backend() { return m_app->GetProgressBackend(); }
  QWidget* MainWindow() { return m_app->m_pMainWnd; }

  // Steps until the answer comes or a second passed.
  static int StepFor(CTimedProgressCtrl& p, int position, int ms)
  {
    // The limit is ms, tested before each step; a result of 0 means that no step gave an answer in
    // that time.
    QElapsedTimer t;
    t.start();
    int r = 0;
    while (r == 0 && t.elapsed() < ms)
    {
      r = p.Step(position);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return r;
  }
};

TEST_F(ProgressTest, EscBreaksTheOperationWithUserBreak)
{
  // QPointer turns null when the widget is destroyed, so the hook can tell whether the bar was
  // gone before the box came up.
  QPointer<QWidget> bar;
  bool barGoneWhenShown = false;
  // The fixture's TearDown puts the original hook back.
  SetMessageBoxHook([&](const MessageBoxCall& call) {
    m_boxes.push_back(call);
    barGoneWhenShown = bar.isNull();
    return IDOK;
  });
  RunCommand([&] {
    CTimedProgressCtrl progress(1000, "Loading");
    bar = Backend()->GetBarWidget(&progress);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), &static_cast<CMainFrame*>(m_app->m_pMainWnd)->m_wndStatusBar);
    // Posted, not sent: the key stays queued until stepping looks at the queue, which takes
    // ownership of the event.
    QCoreApplication::postEvent(MainWindow(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    for (int i = 0; i < 1000; ++i)
    {
      StepOrBreak(progress, i);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"User Break"});
  EXPECT_TRUE(barGoneWhenShown);
}

TEST_F(ProgressTest, OtherInputIsDiscardedAndDoesNotCancel)
{
  struct Target : QWidget
  {
    int keys = 0, clicks = 0;
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void mousePressEvent(QMouseEvent*) override { ++clicks; }
  } target;
  target.show();
  CTimedProgressCtrl progress(100, "");
  QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
  QCoreApplication::postEvent(&target, new QMouseEvent(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2),
                                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  EXPECT_EQ(StepFor(progress, 5, 100), 0);
  EXPECT_EQ(target.keys, 0);
  EXPECT_EQ(target.clicks, 0);
}

TEST_F(ProgressTest, RepaintsOnlyOnTheTick)
{
  // The test's own tick: the tick thread keeps setting g_bTick, which this
  // bar no longer reads.
  std::atomic<LONG> tick{0};
  Backend()->SetTickSource(&tick);
  CTimedProgressCtrl progress(100, "Working");
  StepFor(progress, 1, 50); // the bar's first paint
  int paints = Backend()->GetPaintCount(&progress);
  for (int i = 0; i < 200; ++i)
    progress.Step(i % 100);
  EXPECT_EQ(Backend()->GetPaintCount(&progress), paints);
  for (int tickCount = 1; tickCount <= 3; ++tickCount)
  {
    tick = 1;
    progress.Step(50);
    progress.Step(51); // the tick is used up: no second paint
    EXPECT_EQ(Backend()->GetPaintCount(&progress), paints + tickCount);
    EXPECT_EQ(tick.load(), 0);
  }
  // The tick is a local variable, so the backend must stop using it before the test returns. The
  // checks above are EXPECTs, so a failed one does not skip this.
  Backend()->SetTickSource(&g_bTick);
}

TEST_F(ProgressTest, TimersPostedWorkAndQuitSurviveALongOperation)
{
  struct Receiver : QObject
  {
    int posted = 0;
    bool event(QEvent* e) override
    {
      if (e->type() == QEvent::User)
      {
        ++posted;
        return true;
      }
      return QObject::event(e);
    }
  } receiver;
  bool timerRan = false;
  bool finished = false;
  bool failsafe = false;
  QEventLoop loop;
  // The operation runs inside a callback of the running loop, because a quit that arrives before
  // exec() has no effect.
  QTimer::singleShot(0, &loop, [&] {
    QTimer::singleShot(0, &loop, [&] { timerRan = true; });
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    CTimedProgressCtrl progress(50, "Long");
    for (int i = 0; i < 50; ++i)
    {
      StepOrBreak(progress, i);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    finished = true;
  });
  // With loop as context, a timer still pending is dropped when loop is destroyed, so the callback
  // cannot touch dead locals.
  QTimer::singleShot(5000, &loop, [&] {
    failsafe = true;
    loop.quit();
  });
  loop.exec();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(failsafe); // the quit request was still there
  EXPECT_TRUE(timerRan);
  EXPECT_EQ(receiver.posted, 1);
}

} // namespace
