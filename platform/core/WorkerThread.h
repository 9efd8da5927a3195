#pragma once
// CWorkerThread: one background job, and the one way the program runs work
// off the user-interface thread (source conversion, the band reader, the
// halftone workers, the printer writer).
//
// Contract:
// - Start(fn) runs fn on a new thread. Whatever fn throws is caught at the
//   top of that thread and kept with its kind: CMemoryException,
//   CFileException with its cause and path, a thrown string id,
//   std::exception, anything. Join rethrows it on the joining thread, so a
//   command handler shows it through the same catch row as its own failures.
// - A CTimedProgressCtrl made on the worker reports to the worker's progress
//   sink (GetProgress), never to the user-interface thread's display: it
//   touches no widget and pumps no events. The joining thread polls the sink.
// - Cancel sets a flag that the worker sees at its next progress step: Step
//   answers VK_ESCAPE there, so StepOrBreak throws IDS_USER_BREAK and Join
//   rethrows that id. Work without a progress object polls IsCancelled.
// - Waits are bounded or have a cancellation path: WaitFor returns after its
//   time limit at the latest; Join waits for the end, which Cancel brings at
//   the worker's next step; JoinShowingProgress waits in short slices,
//   mirrors the worker's progress on the joining thread and turns Esc there
//   into Cancel. The destructor cancels and joins, and never throws: a
//   failure nobody joined is dropped.
// - Start, Join, JoinShowingProgress and the destructor belong to the thread
//   that owns the object; Cancel, IsCancelled, WaitFor and the sink's Poll may
//   be called from any thread.
#include "platform/core/TimedProgress.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What the worker's innermost running progress shows, as polled.
struct WORKERPROGRESS
{
  bool bActive = false;     // a progress object is alive on the worker
  int nTotal = 0;           // as given to its constructor (0: 2147483647)
  int nPosition = 0;        // last position stepped
  bool bCaption = false;    // it has a caption
  std::string strCaption;
  unsigned nGeneration = 0; // counts the progress objects begun so far
};

// The worker's progress sink: the backend of the CTimedProgressCtrl objects
// of the worker thread, and the cancel flag their steps answer.
class CWorkerProgress : public CProgressBackend
{
public:
  // Worker side, through CTimedProgressCtrl.
  void Begin(CTimedProgressCtrl* progress) override;
  int Step(CTimedProgressCtrl* progress) override;
  void End(CTimedProgressCtrl* progress) override;

  // Any thread.
  WORKERPROGRESS Poll() const;
  void Cancel() { m_bCancel = true; }
  bool IsCancelled() const { return m_bCancel; }
  // Clears the cancel flag and the progress record (before a new run).
  void Reset();

private:
  struct Entry
  {
    CTimedProgressCtrl* pProgress;
    int nTotal;
    int nPosition;
    bool bCaption;
    std::string strCaption;
  };
  mutable std::mutex m_mutex;
  std::vector<Entry> m_stack; // nested progress objects, innermost last
  unsigned m_nGeneration = 0;
  std::atomic<bool> m_bCancel{false};
};

class CWorkerThread
{
public:
  CWorkerThread() = default;
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Runs fn on a new thread. A previous run must have been joined.
  void Start(std::function<void()> fn);
  void Cancel() { m_progress.Cancel(); }
  bool IsCancelled() const { return m_progress.IsCancelled(); }
  // True when the worker has ended (or was never started), waiting at most
  // timeout for it. Rethrows nothing.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Waits for the end and rethrows the worker's failure, if any.
  void Join();
  // Join on a thread with a progress display (the user-interface thread):
  // every slice of waiting steps a CTimedProgressCtrl of this thread with the
  // worker's caption, total and position, a new one for each progress object
  // the worker begins. When that step answers VK_ESCAPE the worker is
  // cancelled, after confirmBreak agrees when one is given.
  void JoinShowingProgress(const std::function<bool()>& confirmBreak = nullptr);

  CWorkerProgress& GetProgress() { return m_progress; }

  // How long JoinShowingProgress waits between two steps of its display.
  static constexpr std::chrono::milliseconds POLL_SLICE{10};

private:
  void Run(const std::function<void()>& fn);

  CWorkerProgress m_progress;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_done;
  bool m_bDone = true;
  std::exception_ptr m_failure;
};
