#pragma once
// The progress bar of long operations, drawn inside the main frame's status
// bar: a yellow-to-orange gradient over a grey hatch, with the percentage,
// the elapsed time and an estimate of the time left. It is the backend of
// CTimedProgressCtrl (platform/core/TimedProgress.h) that the application
// installs at start-up.
//
// Step is the cancel point of the operation: it lets pending events run, but
// keeps keyboard and mouse input (and the window manager's close requests)
// from reaching the program, which would change what the operation works on;
// an Esc press makes it answer VK_ESCAPE. Timers, posted work and quit
// requests are delivered, not lost. The bar repaints at most once per tick of
// the application's 100 ms tick thread (g_bTick).
//
// Only the user-interface thread may reach this backend: a progress object on
// a worker reports to the worker's own sink (platform/core/WorkerThread.h).
// A call from any other thread ends the program with a message, so a worker
// that reaches the display is found at once, in tests too.
#include "platform/core/TimedProgress.h"
#include "platform/core/Types.h"

#include <QImage>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CStatusBar;

// What one paint of the bar shows; computed apart from drawing so that it can
// be checked without a screen.
struct ProgressPaintState
{
  double dPercent = 0;   // position x 100 / total, not clamped
  int nElapsed = 0;      // seconds
  int nRemaining = 0;    // seconds, 0 below 0.0001 %
  int nFilled = 0;       // gradient columns, 0..inner width
  std::string strText;   // the line of text
};

// Longest caption shown; the bar's measurement text adds a 21-character
// suffix to it.
constexpr size_t MAX_PROGRESS_CAPTION = 234;

ProgressPaintState ComputeProgressPaint(int total, int position, std::int64_t elapsedMs, int innerWidth,
                                        const char* caption);
// Colour (COLORREF) of gradient column i of width columns.
unsigned int ProgressColumnColor(int i, int width);
// Bar rectangle in status-bar client coordinates (left, top, right, bottom)
// for a status bar of that size and a measured caption text width.
QRect ProgressBarRect(int barWidth, int barHeight, int textWidth);
std::string CutProgressCaption(const char* caption);

class CStatusProgressBackend : public CProgressBackend
{
public:
  CStatusProgressBackend();
  ~CStatusProgressBackend() override;

  void Begin(CTimedProgressCtrl* progress) override;
  int Step(CTimedProgressCtrl* progress) override;
  void End(CTimedProgressCtrl* progress) override;

  // The flag whose ticks let the bar repaint: the tick thread's g_bTick
  // unless a test drives a flag of its own. Not owned.
  void SetTickSource(std::atomic<LONG>* tick) { m_pTick = tick; }

  // For tests: the bar widget of a running progress and its paint count.
  QWidget* GetBarWidget(CTimedProgressCtrl* progress) const;
  int GetPaintCount(CTimedProgressCtrl* progress) const;

  class CBar;

private:
  std::map<CTimedProgressCtrl*, CBar*> m_bars;
  std::atomic<LONG>* m_pTick;
};
