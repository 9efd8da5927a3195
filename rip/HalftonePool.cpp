/*
 * Halftones the bands of a print job on one thread per ink channel. Submit stores a band's buffer
 * pointers in a ring of slots and raises m_nSubmitted; each worker follows with its own counter,
 * diffuses its channel and counts itself off in FinishBand, and Collect or Run takes finished
 * bands from the oldest end. The slots, counters and stored failure are shared under m_mutex,
 * while the diffusion itself runs outside it. Start must come before any band, and Stop joins the
 * workers before it frees what they use.
 */
#include "rip/HalftonePool.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <system_error>

CHalftonePool::CHalftonePool() = default;

CHalftonePool::~CHalftonePool()
{
  Stop();
}

void CHalftonePool::Start(int width, int count, const short* const* tables)
{
  Stop();
  count = std::clamp(count, 0, MAX_CHANNELS);
  // Built in a local list, so an Init that throws leaves the pool empty, with no thread started.
  std::vector<std::unique_ptr<CErrorDiffusion>> diffusion;
  try
  {
    for (int c = 0; c < count; ++c)
    {
      auto ed = std::make_unique<CErrorDiffusion>();
      if (!m_strParameterFile.empty())
        ed->SetParameterFile(m_strParameterFile);
      ed->Init(width, tables ? tables[c] : nullptr);
      diffusion.push_back(std::move(ed));
    }
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }

  {
    std::lock_guard lock(m_mutex);
    m_aDiffusion = std::move(diffusion);
    m_nCount = count;
    m_nWidth = width;
    ResetQueue();
    // Must be cleared before the threads start, or a new worker would see the flag and return at
    // once.
    m_bQuit = false;
    m_bAbort = false;
    m_failure = nullptr;
    m_bFailureReported = false;
  }
  for (auto& nanos : m_anBusyNanos)
    nanos = 0;
  for (auto& nanos : m_anWaitNanos)
    nanos = 0;
  try
  {
    for (int c = 0; c < count; ++c)
    {
      // Each context has its own heap block, so the pointer given to a thread stays valid while
      // m_aContext grows. Its counter starts at 0, as m_nSubmitted does after ResetQueue.
      m_aContext.push_back(std::make_unique<WORKERCONTEXT>(WORKERCONTEXT{c, this, 0}));
      m_aThreads.emplace_back(HalftoneWorkerProc, m_aContext.back().get());
    }
  }
  catch (const std::system_error& e)
  {
    Stop();
    throw CMessageException(e.what());
  }
  catch (const std::bad_alloc&)
  {
    Stop();
    ThrowMemoryException();
  }
}

int CHalftonePool::HalftoneWorkerProc(WORKERCONTEXT* context)
{
  return context->pPool->WorkerLoop(*context);
}

int CHalftonePool::WorkerLoop(WORKERCONTEXT& context)
{
  std::unique_lock lock(m_mutex);
  for (;;)
  {
    const auto waited = std::chrono::steady_clock::now();
    while (!m_bQuit && context.nNext == m_nSubmitted)
      m_cvStart.wait_for(lock, POLL_SLICE);
    if (m_bQuit)
    {
      // Bands handed out but not taken up still count on this worker.
      for (; context.nNext != m_nSubmitted; ++context.nNext)
        FinishBand(context.nNext, true);
      return 1;
    }
    // Advanced when the band is taken up, so the quit loop above counts off only later bands and
    // this one is counted once, by the FinishBand below.
    const unsigned band = context.nNext++;
    // Copied under the lock, because other workers change nPending and bLeft in the slot while
    // this one diffuses.
    const BANDWORK work = Slot(band);
    lock.unlock();

    const int c = context.nChannel;
    const auto began = std::chrono::steady_clock::now();
    m_anWaitNanos[c] += std::chrono::duration_cast<std::chrono::nanoseconds>(began - waited).count();
    bool left = false;
    try
    {
      // Slices keep the wait of a stop short; the diffusion carries its state
      // from call to call, so slicing does not change a dot.
      for (int row = 0; row < work.nRows; row += SLICE_ROWS)
      {
        if (ShouldLeaveBand())
        {
          left = true;
          break;
        }
        // A band of 40 rows goes through as slices of 16, 16 and 8.
        const int rows = std::min(SLICE_ROWS, work.nRows - row);
        HalftoneChannel(c, work.apBuffers[c] + static_cast<std::size_t>(row) * work.nStride, work.nEndColumn,
                        work.nStride, rows, work.nStartColumn);
      }
    }
    catch (...)
    {
      // An exception leaving a thread function would end the program, so it is stored for the
      // collecting thread. The first one is kept, and m_bAbort sends the other workers out of
      // their bands.
      std::lock_guard failLock(m_mutex);
      if (!m_failure)
        m_failure = std::current_exception();
      m_bAbort = true;
      left = true;
    }

    m_anBusyNanos[c] += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began)
                          .count();
    lock.lock();
    FinishBand(band, left);
  }
}

// Runs once per channel and band, whether finished or left, so nPending reaches 0 even after a
// stop. The handler is called with m_mutex held, and a call from it into a locking method of the
// pool would deadlock.
void CHalftonePool::FinishBand(unsigned band, bool left)
{
  BANDWORK& slot = Slot(band);
  if (left)
    slot.bLeft = true;
  if (--slot.nPending == 0)
  {
    m_cvDone.notify_all();
    if (m_bandDone)
      m_bandDone();
  }
}

void CHalftonePool::ResetQueue()
{
  for (BANDWORK& slot : m_queue)
    slot = BANDWORK();
  m_nSubmitted = 0;
  m_nCollected = 0;
}

void CHalftonePool::HalftoneChannel(int channel, BYTE* buffer, int endColumn, int stride, int rows,
                                    int startColumn)
{
  m_aDiffusion[channel]->HalftoneRows(buffer, endColumn, stride, rows, startColumn);
}

void CHalftonePool::ThrowUnreportedFailure()
{
  // A failure is reported once, by the first band that learns of it; later
  // ones only learn that the pool has stopped.
  if (m_failure && !m_bFailureReported)
  {
    m_bFailureReported = true;
    std::rethrow_exception(m_failure);
  }
}

// The lock is released around the check so that workers can count off bands meanwhile. The state
// may have changed on return, so callers test their wait condition again.
void CHalftonePool::PollCancel(std::unique_lock<std::mutex>& lock)
{
  if (!m_cancelCheck || m_bAbort || m_bQuit)
    return;
  lock.unlock();
  const bool cancel = m_cancelCheck();
  lock.lock();
  if (cancel)
  {
    m_bAbort = true;
    m_cvStart.notify_all();
  }
}

CHalftonePool::BANDSTATUS CHalftonePool::SubmitLocked(std::unique_lock<std::mutex>& lock, BYTE* const* buffers,
                                                      int endColumn, int stride, int rows, int startColumn)
{
  if (m_bQuit || m_bAbort)
  {
    ThrowUnreportedFailure();
    return BAND_LEFT;
  }
  if (m_nCount == 0 || rows < 1)
    return BAND_DONE;
  if (endColumn != m_nWidth || stride < endColumn)
    throw CMessageException(BAD_BAND);

  // Stop waits for this count to reach 0 before it resets the queue. The lock stays held from the
  // decrement to the return, so the checks in between still see the old state.
  ++m_nRunning;
  // Keeps a slot from being reused too early. With 6 bands submitted and 2 collected, the next is
  // band 6, whose slot 6 % 4 = 2 still holds uncollected band 2.
  while (m_nSubmitted - m_nCollected >= static_cast<unsigned>(QUEUE_BANDS) && !m_bQuit && !m_bAbort)
  {
    m_cvDone.wait_for(lock, POLL_SLICE);
    PollCancel(lock);
  }
  --m_nRunning;
  m_cvDone.notify_all();
  if (m_bQuit || m_bAbort)
  {
    ThrowUnreportedFailure();
    return BAND_LEFT;
  }

  BANDWORK& slot = Slot(m_nSubmitted);
  slot = BANDWORK();
  // Only the pointers are copied: the rows they point to must stay allocated until the band is
  // through.
  for (int c = 0; c < m_nCount; ++c)
    slot.apBuffers[c] = buffers[c];
  slot.nEndColumn = endColumn;
  slot.nStride = stride;
  slot.nRows = rows;
  slot.nStartColumn = startColumn;
  slot.nPending = m_nCount;
  ++m_nSubmitted;
  m_cvStart.notify_all();
  return BAND_PENDING;
}

CHalftonePool::BANDSTATUS CHalftonePool::CollectLocked()
{
  // Looking at the oldest band is enough, since workers take bands in order and no later one can
  // finish before it.
  if (m_nCollected == m_nSubmitted || Slot(m_nCollected).nPending > 0)
    return BAND_PENDING;
  const bool left = Slot(m_nCollected).bLeft;
  // The band leaves the queue before a failure is rethrown, so its slot is freed in that case too.
  ++m_nCollected;
  m_cvDone.notify_all(); // room for a Submit
  if (!left)
    return BAND_DONE;
  ThrowUnreportedFailure();
  return BAND_LEFT;
}

BOOL CHalftonePool::Run(BYTE* const* buffers, int endColumn, int stride, int rows, int startColumn)
{
  std::unique_lock lock(m_mutex);
  const BANDSTATUS submitted = SubmitLocked(lock, buffers, endColumn, stride, rows, startColumn);
  if (submitted != BAND_PENDING)
    return submitted == BAND_DONE ? TRUE : FALSE;

  // The lock has been held since the band was queued, so the last number handed out is this
  // band's.
  const unsigned band = m_nSubmitted - 1;
  ++m_nRunning;
  // Every channel takes its bands in order, so once this band is through,
  // every earlier one is too.
  while (Slot(band).nPending > 0)
  {
    m_cvDone.wait_for(lock, POLL_SLICE);
    PollCancel(lock);
  }
  --m_nRunning;
  m_cvDone.notify_all();
  BANDSTATUS status = BAND_DONE;
  while (status == BAND_DONE && m_nCollected != m_nSubmitted)
    status = CollectLocked();
  return status == BAND_DONE ? TRUE : FALSE;
}

CHalftonePool::BANDSTATUS CHalftonePool::Submit(BYTE* const* buffers, int endColumn, int stride, int rows,
                                                int startColumn)
{
  std::unique_lock lock(m_mutex);
  return SubmitLocked(lock, buffers, endColumn, stride, rows, startColumn);
}

CHalftonePool::BANDSTATUS CHalftonePool::Collect()
{
  std::lock_guard lock(m_mutex);
  return CollectLocked();
}

int CHalftonePool::GetQueued() const
{
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_nSubmitted - m_nCollected);
}

void CHalftonePool::Cancel()
{
  std::unique_lock lock(m_mutex);
  m_bAbort = true;
  m_cvStart.notify_all();
  // Workers go through the bands they have not taken up without touching
  // them, and leave the one they are on after its current slice.
  for (;;)
  {
    bool through = true;
    for (unsigned band = m_nCollected; band != m_nSubmitted; ++band)
      through = through && Slot(band).nPending == 0;
    if (through)
      break;
    m_cvDone.wait_for(lock, POLL_SLICE);
  }
  // The results are discarded unread. A failure not yet reported stays stored, and the next Submit
  // or Run rethrows it.
  m_nCollected = m_nSubmitted;
  m_cvDone.notify_all();
}

void CHalftonePool::Stop()
{
  {
    std::lock_guard lock(m_mutex);
    m_bQuit = true;
    m_cvStart.notify_all();
    m_cvDone.notify_all();
  }
  // Every worker sees the flag within one slice of its band.
  for (std::thread& t : m_aThreads)
    if (t.joinable())
      t.join();

  // Taken again only after the joins, because workers need the mutex to count off their bands and
  // exit. The contexts can be freed now that no thread points to them.
  std::unique_lock lock(m_mutex);
  while (m_nRunning > 0)
    m_cvDone.wait_for(lock, POLL_SLICE);
  m_aThreads.clear();
  m_aContext.clear();
  m_aDiffusion.clear();
  m_nCount = 0;
  m_nWidth = 0;
  ResetQueue();
  m_failure = nullptr;
  m_bFailureReported = false;
  m_bAbort = false;
  m_bQuit = false;
}

int CHalftonePool::GetCount() const
{
  std::lock_guard lock(m_mutex);
  return m_nCount;
}

// The pool keeps ownership: the pointer is invalid after Stop or another Start, and a worker may
// be changing the object while a band is out.
const CErrorDiffusion* CHalftonePool::GetDiffusion(int channel) const
{
  std::lock_guard lock(m_mutex);
  return channel >= 0 && channel < static_cast<int>(m_aDiffusion.size()) ? m_aDiffusion[channel].get() : nullptr;
}

double CHalftonePool::GetChannelSeconds(int channel) const
{
  // The counters are atomic, so no lock is taken. They outlast Stop and are zeroed by the next
  // Start.
  return channel >= 0 && channel < MAX_CHANNELS ? static_cast<double>(m_anBusyNanos[channel].load()) * 1e-9 : 0.0;
}

double CHalftonePool::GetChannelWaitSeconds(int channel) const
{
  return channel >= 0 && channel < MAX_CHANNELS ? static_cast<double>(m_anWaitNanos[channel].load()) * 1e-9 : 0.0;
}
