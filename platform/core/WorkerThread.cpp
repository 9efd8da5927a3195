/*
 * Runs one job on its own thread and carries its progress, cancellation and failure between that
 * thread and the one that joins it. Run installs the progress sink for the worker, so progress
 * objects made there land on a mutex-guarded stack that the joining side polls. Completion and the
 * caught exception are published together under a second mutex, and Join rethrows the exception.
 */
#include "platform/core/WorkerThread.h"

#include <memory>
#include <stdexcept>
#include <utility>

void CWorkerProgress::Begin(CTimedProgressCtrl* progress)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  // The caption is copied here: the worker owns its text and may change it
  // while the joining thread polls.
  const char* caption = progress->GetCaption();
  m_stack.push_back({progress, progress->GetTotal(), progress->GetPosition(), caption != nullptr,
                     caption ? caption : ""});
  // Not cleared by Reset, so a number is not reused by the next run.
  ++m_nGeneration;
}

int CWorkerProgress::Step(CTimedProgressCtrl* progress)
{
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Searched from the innermost end, where the stepping object normally is. An unknown object
    // records nothing but still gets the cancel answer.
    for (auto it = m_stack.rbegin(); it != m_stack.rend(); ++it)
      if (it->pProgress == progress)
      {
        it->nPosition = progress->GetPosition();
        break;
      }
  }
  return m_bCancel ? VK_ESCAPE : 0;
}

void CWorkerProgress::End(CTimedProgressCtrl* progress)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto it = m_stack.begin(); it != m_stack.end(); ++it)
    if (it->pProgress == progress)
    {
      // Removed by identity rather than popped, so objects may end in any order.
      m_stack.erase(it);
      break;
    }
}

WORKERPROGRESS CWorkerProgress::Poll() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  WORKERPROGRESS p;
  p.nGeneration = m_nGeneration;
  if (!m_stack.empty())
  {
    const Entry& e = m_stack.back();
    p.bActive = true;
    p.nTotal = e.nTotal;
    p.nPosition = e.nPosition;
    p.bCaption = e.bCaption;
    p.strCaption = e.strCaption;
  }
  return p;
}

// Start calls this before the thread exists, so a Cancel given earlier does not carry into the new
// run.
void CWorkerProgress::Reset()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_stack.clear();
  m_bCancel = false;
}

CWorkerThread::~CWorkerThread()
{
  if (m_thread.joinable())
  {
    Cancel();
    // Joins the thread directly because Join could rethrow the failure, and destroying a joinable
    // std::thread would terminate the program.
    m_thread.join();
  }
}

void CWorkerThread::Start(std::function<void()> fn)
{
  if (m_thread.joinable())
    throw std::logic_error("worker started again before it was joined");
  m_progress.Reset();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failure = nullptr;
    m_bDone = false;
  }
  try
  {
    m_thread = std::thread([this, f = std::move(fn)] { Run(f); });
  }
  catch (...)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // No thread will ever report the end, so without this Join would wait for good.
    m_bDone = true;
    throw;
  }
}

void CWorkerThread::Run(const std::function<void()>& fn)
{
  CProgressBackend* old = SetThreadProgressBackend(&m_progress);
  std::exception_ptr failure;
  try
  {
    fn();
  }
  catch (...)
  {
    failure = std::current_exception();
  }
  SetThreadProgressBackend(old);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the same lock as m_bDone: whoever sees the run done also sees its failure.
    m_failure = std::move(failure);
    m_bDone = true;
  }
  m_done.notify_all();
}

bool CWorkerThread::WaitFor(std::chrono::milliseconds timeout)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_done.wait_for(lock, timeout, [this] { return m_bDone; });
}

void CWorkerThread::Join()
{
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [this] { return m_bDone; });
  }
  if (m_thread.joinable())
    m_thread.join();
  // No lock is needed once the thread has been joined. The exchange empties m_failure, so a second
  // Join does not throw again.
  std::exception_ptr failure = std::exchange(m_failure, nullptr);
  if (failure)
    std::rethrow_exception(failure);
}

void CWorkerThread::JoinShowingProgress(const std::function<bool()>& confirmBreak)
{
  // The display of this thread stands for the worker's innermost progress; a
  // new progress object of the worker gets a new display (its own caption,
  // total and clock). Before the worker shows any, an empty one keeps the
  // joining thread's events and its Esc going.
  std::string caption;
  std::unique_ptr<CTimedProgressCtrl> shown;
  unsigned generation = 0;
  while (!WaitFor(POLL_SLICE))
  {
    WORKERPROGRESS p = m_progress.Poll();
    // With generation 1 on display, a nested object begun by the worker polls as 2 and gets a
    // fresh display. When the worker has no active progress the current one stays.
    if (!shown || (p.bActive && p.nGeneration != generation))
    {
      // The old display was given a pointer into caption, so it goes before the text is replaced.
      shown.reset();
      caption = p.strCaption;
      generation = p.nGeneration;
      shown = std::make_unique<CTimedProgressCtrl>(p.bActive ? p.nTotal : 0,
                                                   p.bActive && p.bCaption ? caption.c_str() : nullptr);
    }
    // Without active progress the display is stepped at its own position, just to keep it running.
    // Once cancelled, confirmBreak is not asked again.
    if (shown->Step(p.bActive ? p.nPosition : shown->GetPosition()) == VK_ESCAPE && !IsCancelled() &&
        (!confirmBreak || confirmBreak()))
      Cancel();
  }
  // The display goes before anyone shows the worker's failure.
  shown.reset();
  Join();
}
