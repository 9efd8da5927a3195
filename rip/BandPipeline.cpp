#include "rip/BandPipeline.h"

#include "imaging/EngineLocks.h"

#include <algorithm>
#include <cstring>
#include <deque>

void CAutoResetEvent::Set()
{
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSet = true;
  }
  m_cv.notify_one();
}

bool CAutoResetEvent::Wait(std::chrono::milliseconds timeout)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_cv.wait_for(lock, timeout, [this] { return m_bSet; }))
    return false;
  m_bSet = false;
  return true;
}

void CAutoResetEvent::Reset()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bSet = false;
}

namespace
{

std::int64_t ElapsedNanos(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int CBandPipeline::BandHeight(int width)
{
  return width > 0 ? 10485760 / (3 * width) : 0;
}

CBandPipeline::~CBandPipeline()
{
  RequestStop();
  Join();
}

void CBandPipeline::Start(const BANDJOB& job, CPrinterDevice* device, CBandStages* stages)
{
  Join();
  m_job = job;
  m_job.nChannels = std::clamp(job.nChannels, 0, static_cast<int>(CPrinterDevice::MAX_CHANNELS));
  m_pDevice = device;
  m_pStages = stages;
  m_nBandHeight = job.nBandHeight > 0 ? job.nBandHeight : BandHeight(job.nRowWidth);
  {
    std::lock_guard<std::mutex> lock(m_failureMutex);
    m_failure = nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(g_csPrintBlocks);
    for (BANDBLOCK& block : m_blocks)
    {
      block.nState = BAND_FREE;
      block.nRows = 0;
      block.nBand = 0;
    }
  }
  m_header = PrintRowHeader{};
  m_header.nWidth = job.nRowWidth;
  m_header.nRow = job.nTopOffset - 1;
  m_nCurrentRow = m_header.nRow;
  m_nReaderBlock = m_nHalftoneBlock = m_nWriterBlock = -1;
  m_bStop = false;
  m_bPause = false;
  m_bDone = false;
  m_nReadNanos = 0;
  m_nWriteNanos = 0;
  m_nReaderWaitNanos = 0;
  m_nWriterWaitNanos = 0;
  m_nFirstBandNanos = 0;
  m_started = std::chrono::steady_clock::now();
  m_ended = m_started;
  for (CAutoResetEvent* ev : {&m_evProgress, &m_evRead, &m_evFreed, &m_evHalftoned})
    ev->Reset();
  if (device)
    device->m_bCancel = FALSE;
  // Nothing to print: without this the writer would wait for a last row that
  // never comes, and so would whoever waits for the job to be done.
  if (job.nJobRows <= 0 || job.nRowWidth <= 0 || m_nBandHeight <= 0 || !device || !stages)
  {
    m_bDone = true;
    m_evProgress.Set();
    return;
  }

  try
  {
    m_bHalftoneAlive = true;
    m_halftoner = std::thread([this] { HalftoneThread(); });
    m_bWriterAlive = true;
    m_writer = std::thread([this] { WriterThread(); });
    m_bReaderAlive = true;
    m_reader = std::thread([this] { ReaderThread(); });
  }
  catch (...)
  {
    // The threads not made never clear their registration themselves.
    if (!m_halftoner.joinable())
      m_bHalftoneAlive = false;
    if (!m_writer.joinable())
      m_bWriterAlive = false;
    if (!m_reader.joinable())
      m_bReaderAlive = false;
    RequestStop();
    Join();
    throw;
  }
}

void CBandPipeline::Join()
{
  for (std::thread* t : {&m_writer, &m_halftoner, &m_reader})
    if (t->joinable())
      t->join();
  m_nReaderBlock = m_nHalftoneBlock = m_nWriterBlock = -1;
  for (BANDBLOCK& block : m_blocks)
    for (std::vector<BYTE>& buffer : block.pChannel)
      std::vector<BYTE>().swap(buffer);
  for (std::vector<BYTE>& buffer : m_writerChannel)
    std::vector<BYTE>().swap(buffer);
}

bool CBandPipeline::IsIdle() const
{
  return !m_bReaderAlive && !m_bHalftoneAlive && !m_bWriterAlive;
}

bool CBandPipeline::DeviceStopped() const
{
  return m_bStop || !m_pDevice || m_pDevice->m_bCancel || !m_pDevice->m_bUsable;
}

bool CBandPipeline::ShouldStop() const
{
  return m_bDone || DeviceStopped();
}

std::exception_ptr CBandPipeline::GetFailure() const
{
  std::lock_guard<std::mutex> lock(m_failureMutex);
  return m_failure;
}

void CBandPipeline::Fail(std::exception_ptr failure)
{
  {
    std::lock_guard<std::mutex> lock(m_failureMutex);
    if (!m_failure)
      m_failure = failure;
  }
  if (m_pDevice)
    m_pDevice->m_bCancel = TRUE;
  m_bDone = true;
}

int CBandPipeline::TakeBlock(int wanted, int taken)
{
  std::lock_guard<std::recursive_mutex> lock(g_csPrintBlocks);
  int best = -1;
  for (int i = 0; i < BLOCKS; ++i)
    if (m_blocks[i].nState == wanted && (best < 0 || m_blocks[i].nBand < m_blocks[best].nBand))
      best = i;
  if (best >= 0)
    m_blocks[best].nState = taken;
  return best;
}

void CBandPipeline::SetBlock(int index, int state, int rows, int band)
{
  std::lock_guard<std::recursive_mutex> lock(g_csPrintBlocks);
  m_blocks[index].nState = state;
  m_blocks[index].nRows = rows;
  m_blocks[index].nBand = band;
}

void CBandPipeline::ReaderThread()
{
  try
  {
    const int width = m_job.nRowWidth;
    const int height = m_nBandHeight;
    m_pStages->BeginRead(height);
    const std::size_t size = (static_cast<std::size_t>(height) + 1) * static_cast<std::size_t>(width);
    for (BANDBLOCK& block : m_blocks)
      for (int c = 0; c < m_job.nChannels; ++c)
        block.pChannel[c].assign(size, 0);

    const int rows = m_job.nJobRows;
    const int bands = static_cast<int>((static_cast<long long>(rows) + height - 1) / height);
    for (int k = 0; k < bands && !ShouldStop(); ++k)
    {
      int index;
      const auto waited = std::chrono::steady_clock::now();
      while ((index = TakeBlock(BAND_FREE, BAND_BUSY)) < 0)
      {
        if (ShouldStop())
        {
          m_bReaderAlive = false;
          m_evProgress.Set();
          return;
        }
        m_evFreed.Wait(WAIT_SLICE);
      }
      m_nReaderWaitNanos += ElapsedNanos(waited);
      m_nReaderBlock = index;
      const int first = k * height;
      const int last = std::min(first + height, rows) - 1;
      const auto began = std::chrono::steady_clock::now();
      m_pStages->ReadBand(m_blocks[index], k, first, last);
      m_nReadNanos += ElapsedNanos(began);
      if (k == 0)
        m_nFirstBandNanos = ElapsedNanos(m_started);
      SetBlock(index, BAND_READ, last - first + 1, k);
      m_evProgress.Set();
      m_evRead.Set();
    }
  }
  catch (...)
  {
    Fail(std::current_exception());
  }
  m_bReaderAlive = false;
  m_evProgress.Set();
}

void CBandPipeline::HalftoneThread()
{
  // Blocks taken, oldest first, and whether each is still handed on to the
  // stage's own threads; they go to the writer in this order, so a band done
  // at once never overtakes one handed on before it.
  struct TAKEN
  {
    int nIndex;
    bool bHandedOn;
  };
  std::deque<TAKEN> taken;
  try
  {
    while (!ShouldStop())
    {
      bool progressed = false;
      while (!taken.empty() && (!taken.front().bHandedOn || m_pStages->TakeHalftoned()))
      {
        BANDBLOCK& block = m_blocks[taken.front().nIndex];
        SetBlock(taken.front().nIndex, BAND_HALFTONED, block.nRows, block.nBand);
        taken.pop_front();
        m_evProgress.Set();
        m_evHalftoned.Set();
        progressed = true;
      }
      const int index = TakeBlock(BAND_READ, BAND_BUSY);
      if (index >= 0)
      {
        m_nHalftoneBlock = index;
        taken.push_back({index, m_pStages->StartHalftone(m_blocks[index])});
        continue;
      }
      if (!progressed)
        m_evRead.Wait(WAIT_SLICE);
    }
  }
  catch (...)
  {
    Fail(std::current_exception());
  }
  // The buffers of the blocks handed on are freed after Join: nothing may
  // still write into them then.
  if (std::any_of(taken.begin(), taken.end(), [](const TAKEN& t) { return t.bHandedOn; }))
  {
    try
    {
      m_pStages->AbandonHalftone();
    }
    catch (...)
    {
      Fail(std::current_exception());
    }
  }
  m_bHalftoneAlive = false;
  m_evProgress.Set();
}

void CBandPipeline::WriterThread()
{
  try
  {
    const int width = m_job.nRowWidth;
    const int lastRow = m_job.nTopOffset + m_job.nJobRows - 1;
    // The writer's own channel buffers, zeroed as the reader's are: a
    // halftoned block gives its dots up in exchange for them.
    const std::size_t size = (static_cast<std::size_t>(m_nBandHeight) + 1) * static_cast<std::size_t>(width);
    for (int c = 0; c < m_job.nChannels; ++c)
      m_writerChannel[c].assign(size, 0);
    for (;;)
    {
      int index;
      const auto waited = std::chrono::steady_clock::now();
      while ((index = TakeBlock(BAND_HALFTONED, BAND_BUSY)) < 0)
      {
        if (DeviceStopped())
        {
          m_bWriterAlive = false;
          m_evProgress.Set();
          return;
        }
        m_evHalftoned.Wait(WAIT_SLICE);
      }
      m_nWriterWaitNanos += ElapsedNanos(waited);
      m_nWriterBlock = index;
      // The block goes back to the reader at once, with the writer's zeroed
      // buffers in place of its dots: the rows are written from those, so
      // the reader and the halftoner need not wait for the device.
      BANDBLOCK& block = m_blocks[index];
      const int rows = block.nRows;
      for (int c = 0; c < m_job.nChannels; ++c)
        block.pChannel[c].swap(m_writerChannel[c]);
      SetBlock(index, BAND_FREE, 0, 0);
      m_evFreed.Set();
      const auto began = std::chrono::steady_clock::now();
      for (int r = 0; r < rows; ++r)
      {
        if (DeviceStopped())
        {
          m_bWriterAlive = false;
          m_evProgress.Set();
          return;
        }
        ++m_header.nRow;
        m_nCurrentRow = m_header.nRow;
        const std::size_t offset = static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
        // A device lost in the middle of a row gets none of its other channels.
        for (int c = 0; c < m_job.nChannels && !DeviceStopped(); ++c)
        {
          m_header.byChannel = m_job.byPrinterChannel[c];
          m_header.nPartner = m_job.nPartner[c];
          m_pDevice->WriteRow(m_header, m_writerChannel[c].data() + offset);
        }
        // Zeroed for the next exchange while the row is still in the cache:
        // a pass over the whole band afterwards would read it back from
        // memory (the writer's buffers are the reader's next blank band).
        for (int c = 0; c < m_job.nChannels; ++c)
          std::memset(m_writerChannel[c].data() + offset, 0, static_cast<std::size_t>(width));
        m_evProgress.Set();
        // The cancel question is open: hold between rows, but never past a stop.
        while (m_bPause && !DeviceStopped())
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      m_nWriteNanos += ElapsedNanos(began);
      if (m_header.nRow >= lastRow)
      {
        m_ended = std::chrono::steady_clock::now();
        m_bDone = true;
        // The halftoner waits for a band that never comes: it ends now, not
        // at the end of its wait.
        m_evRead.Set();
        break;
      }
      // The rows past the band's (the spare row, a short last band) too.
      const std::size_t sent = static_cast<std::size_t>(rows) * static_cast<std::size_t>(width);
      for (int c = 0; c < m_job.nChannels; ++c)
        std::fill(m_writerChannel[c].begin() + static_cast<std::ptrdiff_t>(sent), m_writerChannel[c].end(), BYTE{0});
    }
  }
  catch (...)
  {
    Fail(std::current_exception());
  }
  m_bWriterAlive = false;
  m_evProgress.Set();
}
