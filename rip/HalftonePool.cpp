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
    m_nBand = 0;
    m_nPending = 0;
    m_bQuit = false;
    m_bAbort = false;
    m_failure = nullptr;
    m_bFailureReported = false;
  }
  try
  {
    for (int c = 0; c < count; ++c)
    {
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
    while (!m_bQuit && context.nBandSeen == m_nBand)
      m_cvStart.wait_for(lock, POLL_SLICE);
    if (m_bQuit)
    {
      // A band handed out but not taken up still counts on this worker.
      if (context.nBandSeen != m_nBand)
      {
        context.nBandSeen = m_nBand;
        if (--m_nPending == 0)
          m_cvDone.notify_all();
      }
      return 1;
    }
    context.nBandSeen = m_nBand;
    const BANDWORK work = m_work;
    lock.unlock();

    const int c = context.nChannel;
    try
    {
      // Slices keep the wait of a stop short; the diffusion carries its state
      // from call to call, so slicing does not change a dot.
      for (int row = 0; row < work.nRows && !ShouldLeaveBand(); row += SLICE_ROWS)
      {
        const int rows = std::min(SLICE_ROWS, work.nRows - row);
        HalftoneChannel(c, work.apBuffers[c] + static_cast<std::size_t>(row) * work.nStride, work.nEndColumn,
                        work.nStride, rows, work.nStartColumn);
      }
    }
    catch (...)
    {
      std::lock_guard failLock(m_mutex);
      if (!m_failure)
        m_failure = std::current_exception();
      m_bAbort = true;
    }

    lock.lock();
    if (--m_nPending == 0)
      m_cvDone.notify_all();
  }
}

void CHalftonePool::HalftoneChannel(int channel, BYTE* buffer, int endColumn, int stride, int rows,
                                    int startColumn)
{
  m_aDiffusion[channel]->HalftoneRows(buffer, endColumn, stride, rows, startColumn);
}

BOOL CHalftonePool::Run(BYTE* const* buffers, int endColumn, int stride, int rows, int startColumn)
{
  std::unique_lock lock(m_mutex);
  if (m_bQuit || m_bAbort)
  {
    // A failure is reported by the Run of the band it happened in; a later
    // Run only learns that the pool has stopped.
    if (m_failure && !m_bFailureReported)
    {
      m_bFailureReported = true;
      std::rethrow_exception(m_failure);
    }
    return FALSE;
  }
  if (m_nCount == 0 || rows < 1)
    return TRUE;
  if (endColumn != m_nWidth || stride < endColumn)
    throw CMessageException(BAD_BAND);

  ++m_nRunning;
  for (int c = 0; c < m_nCount; ++c)
    m_work.apBuffers[c] = buffers[c];
  m_work.nEndColumn = endColumn;
  m_work.nStride = stride;
  m_work.nRows = rows;
  m_work.nStartColumn = startColumn;
  m_nPending = m_nCount;
  ++m_nBand;
  m_cvStart.notify_all();

  while (m_nPending > 0)
  {
    m_cvDone.wait_for(lock, POLL_SLICE);
    if (m_cancelCheck && !m_bAbort && !m_bQuit)
    {
      lock.unlock();
      const bool cancel = m_cancelCheck();
      lock.lock();
      if (cancel)
        m_bAbort = true;
    }
  }

  const bool finished = !m_bAbort && !m_bQuit;
  std::exception_ptr failure;
  if (m_failure && !m_bFailureReported)
  {
    m_bFailureReported = true;
    failure = m_failure;
  }
  --m_nRunning;
  m_cvDone.notify_all();
  lock.unlock();
  if (failure)
    std::rethrow_exception(failure);
  return finished ? TRUE : FALSE;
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

  std::unique_lock lock(m_mutex);
  while (m_nRunning > 0)
    m_cvDone.wait_for(lock, POLL_SLICE);
  m_aThreads.clear();
  m_aContext.clear();
  m_aDiffusion.clear();
  m_nCount = 0;
  m_nWidth = 0;
  m_nPending = 0;
  m_work = BANDWORK();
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

const CErrorDiffusion* CHalftonePool::GetDiffusion(int channel) const
{
  std::lock_guard lock(m_mutex);
  return channel >= 0 && channel < static_cast<int>(m_aDiffusion.size()) ? m_aDiffusion[channel].get() : nullptr;
}
