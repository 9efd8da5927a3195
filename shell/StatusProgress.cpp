/*
 * Shows a running operation's progress in a bar laid over the main window's status bar, with the
 * percentage, the elapsed time and an estimate of the time left. Begin creates the bar and raises
 * the wait cursor count, the operation then calls Step repeatedly, and End undoes both; a map from
 * progress object to bar ties the calls together. Step lets pending events run while holding input
 * back, and repaints the bar when a shared tick flag is set. Painting reads total and position
 * from the progress object and leaves arithmetic and text to free functions. Begin, Step and End
 * belong on the user-interface thread.
 */
#include "shell/StatusProgress.h"

#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/core/Types.h"
#include "platform/gui/ControlBars.h"
#include "platform/gui/Dc.h"
#include "platform/gui/Frame.h"
#include "platform/gui/WaitCursor.h"
#include "platform/gui/WinApp.h"
#include "shell/OstrelApp.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

std::int64_t NowMs()
{
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
long RoundHalfAway(double v)
{
  return static_cast<long>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

// Hours are not wrapped at a day and may take more than two digits: 3661 gives 01:01:01 and 360000
// gives 100:00:00.
std::string Hms(long s)
{
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", s / 3600, s % 3600 / 60, s % 60);
  return buf;
}

// The texts come from our own string tables and take exactly the arguments
// given here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string FormatText(const std::string& format, const char* caption, double percent, const std::string& elapsed,
                       long h, long m, long s)
{
  char buf[1024];
  // The two formats differ only in the leading caption argument. Elapsed time goes in as finished
  // text, the remaining time as three long values, so a changed string table entry must keep this
  // order and these types.
  if (caption)
    CLocaleSnprintf(buf, sizeof buf, format.c_str(), caption, percent, elapsed.c_str(), h, m, s);
  else
    CLocaleSnprintf(buf, sizeof buf, format.c_str(), percent, elapsed.c_str(), h, m, s);
  return buf;
}
#pragma GCC diagnostic pop

// Keeps keyboard and mouse input away while an operation runs; notes Esc.
class CInputSwallower : public QObject
{
public:
  bool eventFilter(QObject* target, QEvent* e) override
  {
    switch (e->type())
    {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
        m_bEscape = true;
      return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
      return true;
    case QEvent::Close:
      // The window manager's close button; the program's own closing goes on.
      return e->spontaneous();
    default:
      return false;
    }
  }
  bool m_bEscape = false;
};

// Widgets and the event queue belong to the user-interface thread.
void RequireUserInterfaceThread(const char* call)
{
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application object there is no thread to compare with, so the check is skipped;
  // otherwise qFatal ends the program.
  if (app && QThread::currentThread() != app->thread())
    qFatal("CTimedProgressCtrl::%s reached the status-bar display from a thread other than the user-interface "
           "thread; a worker's progress belongs to its own sink",
           call);
}

} // namespace

std::string CutProgressCaption(const char* caption)
{
  std::string s = caption ? caption : "";
  if (s.size() > MAX_PROGRESS_CAPTION)
  {
    s.resize(MAX_PROGRESS_CAPTION);
    // The cut counts bytes and may fall inside a UTF-8 character. Trailing continuation bytes
    // (10xxxxxx) go first, then the lead byte before them, so no partial character is left at the
    // end; a plain ASCII last byte stays.
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80)
      s.pop_back();
    if (!s.empty() && (static_cast<unsigned char>(s.back()) & 0x80))
      s.pop_back();
  }
  return s;
}

unsigned int ProgressColumnColor(int i, int width)
{
  const int l[3] = {255, 255, 0}, r[3] = {255, 128, 0};
  int c[3];
  // Runs from yellow at column 0 towards orange, and only green changes. At i = 50 of width 100 it
  // is 255 + (-127 * 50) / 100 = 255 - 63 = 192. A width of 0 or less would break the division, so
  // it gives the start colour.
  for (int k = 0; k < 3; ++k)
    c[k] = width > 0 ? l[k] + ((r[k] - l[k]) * i) / width : l[k];
  return RGB(c[0], c[1], c[2]);
}

QRect ProgressBarRect(int barWidth, int barHeight, int textWidth)
{
  // A third of the status bar, or more if the text with 40 pixels to spare needs it. A 900 by 24
  // bar with a text width of 200 gives third = 300 and q = 3, so the rectangle covers x 2 to 299
  // and y 3 to 21.
  int third = barWidth / 3;
  if (third < textWidth + 40)
    third = textWidth + 40;
  int q = barHeight / 8;
  // As left, top, right, bottom: the right edge is the value "third" itself.
  int left = q - 1, top = q, right = third, bottom = barHeight + 1 - q;
  // QRect takes its second corner as the last pixel inside, hence the -1 on both exclusive edges.
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

ProgressPaintState ComputeProgressPaint(int total, int position, std::int64_t elapsedMs, int innerWidth,
                                        const char* caption)
{
  ProgressPaintState st;
  // Avoids dividing by zero. With so large a total the percentage stays near 0: position 1000 is
  // about 0.00005 percent, too little for an estimate below.
  if (total == 0)
    total = 2147483647;
  const double scale = 6553600.0 / total;
  st.nElapsed = static_cast<int>((elapsedMs + 500) / 1000);
  // The scale cancels out to position * 100 / total. With total 200, position 50, 10400 ms and an
  // inner width of 400: 25 percent, 10 seconds elapsed, 100 columns filled and 10 * 100 / 25 - 10
  // = 30 seconds remaining.
  st.dPercent = position * scale / 65536.0;
  long filled = RoundHalfAway(innerWidth * st.dPercent / 100.0);
  // Past the total (or before 0) the gradient stays inside the bar.
  st.nFilled = static_cast<int>(std::clamp<long>(filled, 0, std::max(innerWidth, 0)));
  // Below this threshold, which includes zero and negative positions, nRemaining keeps its initial
  // value. Past the total the estimate turns negative and is clamped to 0, while the percentage
  // shown may exceed 100.
  if (st.dPercent >= 0.0001)
  {
    double remaining = st.nElapsed * 100.0 / st.dPercent - st.nElapsed;
    st.nRemaining = static_cast<int>(std::clamp<long>(RoundHalfAway(remaining), 0, 2147483647L));
  }
  long r = st.nRemaining;
  std::string elapsed = Hms(st.nElapsed);
  std::string cut = CutProgressCaption(caption);
  st.strText = caption ? FormatText(LoadString(75), cut.c_str(), st.dPercent, elapsed, r / 3600, r % 3600 / 60, r % 60)
                       : FormatText(LoadString(76), nullptr, st.dPercent, elapsed, r / 3600, r % 3600 / 60, r % 60);
  return st;
}

// The bar: a child of the status bar over the rectangle the bar takes.
class CStatusProgressBackend::CBar : public QWidget
{
public:
  CBar(CTimedProgressCtrl* progress, QWidget* statusBar) : QWidget(statusBar), m_pProgress(progress)
  {
    m_nStart = NowMs();
    m_strCaption = CutProgressCaption(progress->GetCaption());
    QFontMetrics fm(statusBar->font());
    // Measures the caption with a sample of the text after it, to size the bar once; later paints
    // do not resize it.
    std::string measure = m_strCaption + "   99.9 % Complete   ";
    int textWidth = fm.horizontalAdvance(QString::fromStdString(measure));
    setGeometry(ProgressBarRect(statusBar->width(), statusBar->height(), textWidth));
    // Tells Qt not to erase the background first, since paintEvent copies a full-size image over
    // the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    show();
    raise();
  }

  void paintEvent(QPaintEvent*) override
  {
    ++m_nPaints;
    const int w = width(), h = height();
    if (w <= 2 || h <= 2)
      return;
    // Composed off-screen and copied in one transfer.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(palette().color(QPalette::Window));
    CDC dc(&img);
    const QRect inner(1, 1, w - 2, h - 2);
    CPen grey(PS_SOLID, 1, RGB(192, 192, 192));
    CBrush hatch(HS_DIAGCROSS, RGB(192, 192, 192));
    dc.SelectObject(&grey);
    dc.SelectObject(&hatch);
    dc.SetBkColor(RGB(255, 255, 255));
    dc.SetBkMode(OPAQUE);
    // QRect's right and bottom are the last pixels inside, while Rectangle and LineTo stop short
    // of their end coordinate, hence the +1 here and in the columns.
    dc.Rectangle(inner.left(), inner.top(), inner.right() + 1, inner.bottom() + 1);
    // m_strCaption is empty both for a null and for an empty caption, so the progress object is
    // asked again to choose the right format.
    ProgressPaintState st = ComputeProgressPaint(m_pProgress->GetTotal(), m_pProgress->GetPosition(),
                                                 NowMs() - m_nStart, inner.width(),
                                                 m_pProgress->GetCaption() ? m_strCaption.c_str() : nullptr);
    for (int i = 0; i < st.nFilled; ++i)
    {
      CPen column(PS_SOLID, 1, ProgressColumnColor(i, inner.width()));
      dc.SelectObject(&column);
      dc.MoveTo(inner.left() + i, inner.top());
      dc.LineTo(inner.left() + i, inner.bottom() + 1);
    }
    // The last column pen went out of scope with the loop, so a pen that still exists is selected
    // again.
    dc.SelectObject(&grey);
    QPainter p(this);
    p.drawImage(0, 0, img);
    p.setPen(Qt::black);
    p.setFont(parentWidget()->font());
    p.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, QString::fromStdString(st.strText));
    m_lastState = st;
  }

  // Read at each paint, so the progress object must live until End has deleted the bar.
  CTimedProgressCtrl* m_pProgress;
  std::int64_t m_nStart = 0;
  std::string m_strCaption;
  int m_nPaints = 0;
  // Lies far enough back for the first Step to run events at once.
  std::int64_t m_nLastPump = -1000;
  ProgressPaintState m_lastState;
};

CStatusProgressBackend::CStatusProgressBackend() : m_pTick(&g_bTick) {}

CStatusProgressBackend::~CStatusProgressBackend()
{
  // Deletes bars whose End never came; entries without a bar hold null, which delete ignores.
  for (auto& b : m_bars)
    delete b.second;
}

void CStatusProgressBackend::Begin(CTimedProgressCtrl* progress)
{
  RequireUserInterfaceThread("Begin");
  DoWaitCursor(1);
  CMDIFrameWnd* frame = AfxGetMainWnd();
  CStatusBar* bar = frame ? frame->GetMessageBar() : nullptr;
  // Without a frame or status bar a null entry is still stored, so that End finds it and lowers
  // the wait cursor count.
  m_bars[progress] = bar ? new CBar(progress, bar) : nullptr;
}

int CStatusProgressBackend::Step(CTimedProgressCtrl* progress)
{
  RequireUserInterfaceThread("Step");
  auto it = m_bars.find(progress);
  CBar* bar = it == m_bars.end() ? nullptr : it->second;
  if (QCoreApplication::instance())
  {
    // Let pending events run about every 10 ms, without the user's input.
    std::int64_t now = NowMs();
    std::int64_t* last = bar ? &bar->m_nLastPump : nullptr;
    // Shared by all progress objects that have no bar, which therefore share one 10 ms interval.
    static std::int64_t s_nLastPump = -1000;
    if (!last)
      last = &s_nLastPump;
    if (now - *last >= 10)
    {
      *last = now;
      CInputSwallower swallow;
      QCoreApplication::instance()->installEventFilter(&swallow);
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QCoreApplication::instance()->removeEventFilter(&swallow);
      // Returns before the tick is looked at, so a tick already set stays for the next Step.
      if (swallow.m_bEscape)
        return VK_ESCAPE;
    }
  }
  // The exchange reads and clears the flag in one step, and does so even without a bar. Of several
  // bars, only the one whose Step takes the tick repaints. repaint draws at once, without waiting
  // for the event loop.
  if (m_pTick->exchange(0) && bar)
    bar->repaint();
  return 0;
}

void CStatusProgressBackend::End(CTimedProgressCtrl* progress)
{
  RequireUserInterfaceThread("End");
  auto it = m_bars.find(progress);
  // An unknown or already ended progress leaves the wait cursor count alone.
  if (it == m_bars.end())
    return;
  CBar* bar = it->second;
  m_bars.erase(it);
  DoWaitCursor(0);
  if (bar)
  {
    // The status bar repaints its panes where the bar was.
    if (QWidget* parent = bar->parentWidget())
      parent->update();
    // update only queued the status bar's repaint, so it is drawn after the bar is gone.
    delete bar;
  }
  DoWaitCursor(-1);
}

QWidget* CStatusProgressBackend::GetBarWidget(CTimedProgressCtrl* progress) const
{
  auto it = m_bars.find(progress);
  // Null means either an unknown progress or one begun without a status bar.
  return it == m_bars.end() ? nullptr : it->second;
}

int CStatusProgressBackend::GetPaintCount(CTimedProgressCtrl* progress) const
{
  auto it = m_bars.find(progress);
  return it == m_bars.end() || !it->second ? 0 : it->second->m_nPaints;
}
