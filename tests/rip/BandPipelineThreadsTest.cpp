// The band pipeline with stand-in stage work: bands taken in order, rows in
// job order, every stop path bounded, one failure kept, every thread ended.
#include "platform/core/Exceptions.h"
#include "rip/BandPipeline.h"
#include "tests/rip/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using riptest::Eventually;

namespace
{

// What a stand-in renders: row y of channel c.
BYTE Source(int y, int x, int c)
{
  return static_cast<BYTE>(y * 7 + x * 3 + c * 50);
}
// What the stand-in halftoner makes of a byte.
BYTE Dot(BYTE v)
{
  return v & 1;
}

struct WrittenRow
{
  int nRow;
  int nChannel;
  int nPartner;
  std::vector<BYTE> bytes;
};

// A device that keeps what it is sent. It can hold a row until it is
// cancelled (a stalled printer), fail at a row, or be lost in the middle of one.
class RecordingDevice : public CPrinterDevice
{
public:
  RecordingDevice() : CPrinterDevice("BandPipelineTestPrinter", 4) {}

  void WriteRow(const PrintRowHeader& header, const BYTE* row) override
  {
    if (header.nRow == m_nStallAt)
    {
      m_bStalled = true;
      while (!m_bCancel && !m_bRelease)
        std::this_thread::sleep_for(1ms);
      if (m_bCancel)
        return; // a cancelled write sends nothing
    }
    if (header.nRow == m_nThrowAt)
      throw CMessageException("failed write printerport");
    if (header.nRow == m_nLoseAt && header.byChannel == m_nLoseChannel)
    {
      m_bUsable = FALSE;
      return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rows.push_back({header.nRow, header.byChannel, header.nPartner,
                      std::vector<BYTE>(row, row + header.nWidth)});
  }
  std::vector<WrittenRow> Rows()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows;
  }
  std::size_t Count()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows.size();
  }

  int m_nStallAt = -100;
  int m_nThrowAt = -100;
  int m_nLoseAt = -100;
  int m_nLoseChannel = -1;
  std::atomic<bool> m_bStalled{false};
  std::atomic<bool> m_bRelease{false};

private:
  std::mutex m_mutex;
  std::vector<WrittenRow> m_rows;
};

enum class Stall
{
  none,
  reader,
  halftoner,
};

// Stand-in stages: the reader writes Source into the band, the halftoner
// turns each byte into Dot. Either can hold (polling the pipeline's stop, as
// real stage work does) or throw at a chosen band.
class StandInStages : public CBandStages
{
public:
  explicit StandInStages(CBandPipeline& pipeline) : m_pipeline(pipeline) {}

  void BeginRead(int bandHeight) override { m_nBandHeight = bandHeight; }
  void ReadBand(BANDBLOCK& block, int band, int first, int last) override
  {
    m_readOrder.push_back(band);
    Hold(Stall::reader, band);
    if (band == m_nReaderThrowAt)
      throw 215;
    for (int i = 0; i <= last - first; ++i)
      for (int c = 0; c < m_nChannels; ++c)
        for (int x = 0; x < m_nWidth; ++x)
          block.pChannel[c][static_cast<std::size_t>(i * m_nWidth + x)] = Source(first + i, x, c);
  }
  void HalftoneBand(BANDBLOCK& block) override
  {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_halftoneOrder.push_back(block.nBand);
    }
    Hold(Stall::halftoner, block.nBand);
    if (block.nBand == m_nHalftoneThrowAt)
      throw std::runtime_error("halftone");
    for (int c = 0; c < m_nChannels; ++c)
      for (int i = 0; i < block.nRows * m_nWidth; ++i)
        block.pChannel[c][static_cast<std::size_t>(i)] = Dot(block.pChannel[c][static_cast<std::size_t>(i)]);
  }
  std::vector<int> HalftoneOrder()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_halftoneOrder;
  }

  int m_nWidth = 0;
  int m_nChannels = 0;
  int m_nBandHeight = 0;
  Stall m_stall = Stall::none;
  int m_nStallBand = 0;
  int m_nReaderThrowAt = -1;
  int m_nHalftoneThrowAt = -1;
  std::atomic<bool> m_bHolding{false};
  std::vector<int> m_readOrder; // reader thread only, read after Join

private:
  void Hold(Stall stage, int band)
  {
    if (m_stall != stage || band != m_nStallBand)
      return;
    m_bHolding = true;
    while (!m_pipeline.ShouldStop())
      std::this_thread::sleep_for(1ms);
  }

  CBandPipeline& m_pipeline;
  std::mutex m_mutex;
  std::vector<int> m_halftoneOrder;
};

BANDJOB MakeJob(int width, int rows, int top, int channels, int bandHeight)
{
  BANDJOB job;
  job.nRowWidth = width;
  job.nJobRows = rows;
  job.nTopOffset = top;
  job.nChannels = channels;
  job.nBandHeight = bandHeight;
  for (int c = 0; c < channels; ++c)
  {
    job.byPrinterChannel[c] = static_cast<BYTE>(channels - 1 - c);
    job.nPartner[c] = c == 1 ? 3 : -1;
  }
  return job;
}

// The user-interface thread's side: wait on progress until the job is done,
// cancelled or lost, within a generous limit.
bool WaitForEnd(CBandPipeline& pipeline, CPrinterDevice& device, std::chrono::milliseconds limit = 20s)
{
  const auto end = Clock::now() + limit;
  while (!pipeline.IsDone() && !device.m_bCancel && device.m_bUsable)
  {
    if (Clock::now() > end)
      return false;
    pipeline.WaitProgress(100ms);
  }
  return true;
}

class BandPipelineThreadsTest : public ::testing::Test
{
protected:
  void Start(int width, int rows, int top, int channels, int bandHeight)
  {
    m_stages.m_nWidth = width;
    m_stages.m_nChannels = channels;
    m_pipeline.Start(MakeJob(width, rows, top, channels, bandHeight), &m_device, &m_stages);
  }
  // Joins, and tells how long it took.
  std::chrono::milliseconds Join()
  {
    const auto start = Clock::now();
    m_pipeline.Join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  }

  RecordingDevice m_device;
  CBandPipeline m_pipeline;
  StandInStages m_stages{m_pipeline};
};

} // namespace

TEST_F(BandPipelineThreadsTest, TakeBlockTakesTheLowestBandTiesToTheLowerIndex)
{
  struct Case
  {
    int state[4];
    int band[4];
    int wanted;
    int expected;
  } cases[] = {
    {{0, 0, 0, 0}, {0, 0, 0, 0}, BAND_FREE, 0},
    {{3, 0, 0, 0}, {0, 0, 0, 0}, BAND_FREE, 1},
    {{1, 1, 1, 1}, {7, 5, 6, 8}, BAND_READ, 1},
    {{1, 2, 1, 1}, {9, 1, 4, 4}, BAND_READ, 2},
    {{2, 1, 2, 3}, {3, 1, 2, 0}, BAND_HALFTONED, 2},
    {{3, 3, 3, 3}, {0, 1, 2, 3}, BAND_FREE, -1},
    {{0, 1, 1, 0}, {0, 65534999, 65534998, 0}, BAND_READ, 2},
  };
  for (const Case& c : cases)
  {
    for (int i = 0; i < 4; ++i)
      m_pipeline.SetBlock(i, c.state[i], 1, c.band[i]);
    EXPECT_EQ(c.expected, m_pipeline.TakeBlock(c.wanted, BAND_BUSY));
    if (c.expected >= 0)
    {
      EXPECT_EQ(BAND_BUSY, m_pipeline.Block(c.expected).nState);
    }
  }
}

TEST_F(BandPipelineThreadsTest, BandHeightIsTenMegabytesOfTrueColourRows)
{
  EXPECT_EQ(10485760 / 3, CBandPipeline::BandHeight(1));
  EXPECT_EQ(92, CBandPipeline::BandHeight(37795));
  EXPECT_EQ(0, CBandPipeline::BandHeight(0));
}

// Every row of every channel reaches the device once, in job order and
// channel order, with the job's row numbers, printer channels and partners,
// halftoned; bands pass every stage in order, the last one possibly short.
TEST_F(BandPipelineThreadsTest, RowsReachTheDeviceInJobOrder)
{
  struct Case
  {
    int width, rows, top, channels, band, bands;
  } cases[] = {
    {13, 40, 0, 4, 10, 4},  // an exact multiple of the band height
    {13, 41, 5, 4, 10, 5},  // one row more adds a one-row band
    {7, 3, 2, 1, 10, 1},    // shorter than a band
    {5, 57, 0, 2, 3, 19},   // many more bands than blocks
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.rows);
    RecordingDevice device;
    CBandPipeline pipeline;
    StandInStages stages(pipeline);
    stages.m_nWidth = c.width;
    stages.m_nChannels = c.channels;
    pipeline.Start(MakeJob(c.width, c.rows, c.top, c.channels, c.band), &device, &stages);
    ASSERT_TRUE(WaitForEnd(pipeline, device));
    pipeline.Join();
    EXPECT_TRUE(pipeline.IsIdle());
    EXPECT_TRUE(pipeline.IsDone());
    EXPECT_FALSE(pipeline.GetFailure());
    EXPECT_EQ(c.band, stages.m_nBandHeight);
    EXPECT_EQ(c.top + c.rows - 1, pipeline.GetCurrentRow());

    std::vector<int> bands(static_cast<std::size_t>(c.bands));
    for (int k = 0; k < c.bands; ++k)
      bands[static_cast<std::size_t>(k)] = k;
    EXPECT_EQ(bands, stages.m_readOrder);
    EXPECT_EQ(bands, stages.HalftoneOrder());

    const std::vector<WrittenRow> rows = device.Rows();
    ASSERT_EQ(static_cast<std::size_t>(c.rows * c.channels), rows.size());
    for (int y = 0; y < c.rows; ++y)
      for (int ch = 0; ch < c.channels; ++ch)
      {
        const WrittenRow& w = rows[static_cast<std::size_t>(y * c.channels + ch)];
        ASSERT_EQ(c.top + y, w.nRow);
        EXPECT_EQ(c.channels - 1 - ch, w.nChannel);
        EXPECT_EQ(ch == 1 ? 3 : -1, w.nPartner);
        ASSERT_EQ(static_cast<std::size_t>(c.width), w.bytes.size());
        for (int x = 0; x < c.width; ++x)
          ASSERT_EQ(Dot(Source(y, x, ch)), w.bytes[static_cast<std::size_t>(x)]) << y << "," << x;
      }
  }
}

TEST_F(BandPipelineThreadsTest, AJobWithoutRowsIsDoneAtOnce)
{
  Start(10, 0, 3, 2, 4);
  EXPECT_TRUE(m_pipeline.IsDone());
  EXPECT_TRUE(m_pipeline.IsIdle());
  Join();
  EXPECT_EQ(0u, m_device.Count());
}

// Cancel while one stage is held: every thread ends within a bound, nothing
// after the stop reaches the device, and a cancel is no failure.
TEST_F(BandPipelineThreadsTest, CancelWhileAStageIsHeldEndsEveryThread)
{
  enum Where
  {
    reader,
    halftoner,
    writer,
    readerWaitsForABlock,
  };
  for (Where where : {reader, halftoner, writer, readerWaitsForABlock})
  {
    SCOPED_TRACE(where);
    RecordingDevice device;
    CBandPipeline pipeline;
    StandInStages stages(pipeline);
    stages.m_nWidth = 8;
    stages.m_nChannels = 3;
    if (where == reader)
      stages.m_stall = Stall::reader, stages.m_nStallBand = 2;
    if (where == halftoner)
      stages.m_stall = Stall::halftoner, stages.m_nStallBand = 1;
    if (where == writer)
      device.m_nStallAt = 5;
    if (where == readerWaitsForABlock)
      device.m_nStallAt = 0; // the writer holds band 0; the reader fills the other blocks
    pipeline.Start(MakeJob(8, 200, 0, 3, 4), &device, &stages);
    const bool deviceHolds = where == writer || where == readerWaitsForABlock;
    ASSERT_TRUE(Eventually([&] { return deviceHolds ? device.m_bStalled.load() : stages.m_bHolding.load(); }));
    if (where == readerWaitsForABlock)
    {
      ASSERT_TRUE(Eventually([&] { return pipeline.TakeBlock(BAND_FREE, BAND_FREE) < 0; }));
    }

    device.m_bCancel = TRUE;
    const auto start = Clock::now();
    pipeline.Join();
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_TRUE(pipeline.IsIdle());
    EXPECT_FALSE(pipeline.GetFailure());
    // Bands 0 and 1 at most: a stage held at band 2 or 1 lets nothing later through.
    for (const WrittenRow& w : device.Rows())
      EXPECT_LT(w.nRow, 8);
  }
}

// The owner's own stop (RequestStop) ends a run whose device goes on; the
// device's cancel flag is left alone.
TEST_F(BandPipelineThreadsTest, RequestStopEndsARunWithoutCancellingTheDevice)
{
  m_stages.m_stall = Stall::reader;
  m_stages.m_nStallBand = 1;
  Start(6, 100, 0, 2, 5);
  ASSERT_TRUE(Eventually([&] { return m_stages.m_bHolding.load(); }));
  m_pipeline.RequestStop();
  EXPECT_LT(Join(), 2s);
  EXPECT_TRUE(m_pipeline.IsIdle());
  EXPECT_FALSE(m_device.m_bCancel);
}

// A failure in any stage stops the others; the first failure is kept, the
// device is cancelled and the job marked done.
TEST_F(BandPipelineThreadsTest, AFailureInAnyStageStopsTheOthersAndIsKeptOnce)
{
  enum Where
  {
    reader,
    halftoner,
    writer,
    readerAndHalftoner,
  };
  for (Where where : {reader, halftoner, writer, readerAndHalftoner})
  {
    SCOPED_TRACE(where);
    RecordingDevice device;
    CBandPipeline pipeline;
    StandInStages stages(pipeline);
    stages.m_nWidth = 8;
    stages.m_nChannels = 2;
    if (where == reader || where == readerAndHalftoner)
      stages.m_nReaderThrowAt = 3;
    if (where == halftoner || where == readerAndHalftoner)
      stages.m_nHalftoneThrowAt = 2;
    if (where == writer)
      device.m_nThrowAt = 9;
    pipeline.Start(MakeJob(8, 400, 0, 2, 4), &device, &stages);
    ASSERT_TRUE(WaitForEnd(pipeline, device));
    const auto start = Clock::now();
    pipeline.Join();
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_TRUE(pipeline.IsIdle());
    EXPECT_TRUE(pipeline.IsDone());
    EXPECT_TRUE(device.m_bCancel);
    const std::exception_ptr failure = pipeline.GetFailure();
    ASSERT_TRUE(failure);
    try
    {
      std::rethrow_exception(failure);
    }
    catch (int id)
    {
      EXPECT_TRUE(where == reader || where == readerAndHalftoner);
      EXPECT_EQ(215, id);
    }
    catch (const CMessageException& e)
    {
      EXPECT_EQ(writer, where);
      EXPECT_EQ("failed write printerport", e.m_strMessage);
    }
    catch (const std::runtime_error&)
    {
      // Band 2 is halftoned before band 3 is read only when the halftoner is
      // quick; when both throw, whichever came first is the one kept.
      EXPECT_TRUE(where == halftoner || where == readerAndHalftoner);
    }
    EXPECT_LT(device.Count(), 400u * 2u);
  }
}

TEST_F(BandPipelineThreadsTest, ADeviceLostInTheMiddleOfARowGetsNoMoreChannels)
{
  m_device.m_nLoseAt = 7;
  m_device.m_nLoseChannel = 2; // printer channel 2 is job channel 1 of 4
  Start(9, 30, 0, 4, 4);
  ASSERT_TRUE(WaitForEnd(m_pipeline, m_device));
  EXPECT_LT(Join(), 2s);
  EXPECT_TRUE(m_pipeline.IsIdle());
  EXPECT_FALSE(m_pipeline.GetFailure());
  EXPECT_FALSE(m_pipeline.IsDone());
  EXPECT_EQ(7, m_pipeline.GetCurrentRow());
  const std::vector<WrittenRow> rows = m_device.Rows();
  ASSERT_EQ(7u * 4u + 1u, rows.size());
  EXPECT_EQ(7, rows.back().nRow);
  EXPECT_EQ(3, rows.back().nChannel);
}

TEST_F(BandPipelineThreadsTest, ThePauseHoldsTheWriterBetweenRowsUntilCleared)
{
  m_device.m_nStallAt = 3;
  Start(6, 40, 0, 2, 8);
  ASSERT_TRUE(Eventually([&] { return m_device.m_bStalled.load(); }));
  m_pipeline.SetPause(true);
  m_device.m_bRelease = true;
  // The writer finishes row 3 and then holds.
  ASSERT_TRUE(Eventually([&] { return m_device.Count() == 4u * 2u; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(4u * 2u, m_device.Count());
  EXPECT_EQ(3, m_pipeline.GetCurrentRow());
  m_pipeline.SetPause(false);
  ASSERT_TRUE(WaitForEnd(m_pipeline, m_device));
  Join();
  EXPECT_EQ(40u * 2u, m_device.Count());
}

// Cancel while the writer is paused: the pause does not keep it.
TEST_F(BandPipelineThreadsTest, CancelEndsAPausedWriter)
{
  m_device.m_nStallAt = 2;
  Start(6, 40, 0, 2, 8);
  ASSERT_TRUE(Eventually([&] { return m_device.m_bStalled.load(); }));
  m_pipeline.SetPause(true);
  m_device.m_bRelease = true;
  ASSERT_TRUE(Eventually([&] { return m_device.Count() == 3u * 2u; }));
  m_device.m_bCancel = TRUE;
  EXPECT_LT(Join(), 2s);
  EXPECT_TRUE(m_pipeline.IsIdle());
  EXPECT_EQ(3u * 2u, m_device.Count());
}

// A run after a finished one starts clean: flags, blocks and the row count.
TEST_F(BandPipelineThreadsTest, ASecondRunStartsClean)
{
  Start(5, 12, 0, 1, 4);
  ASSERT_TRUE(WaitForEnd(m_pipeline, m_device));
  Join();
  m_device.m_bCancel = TRUE;
  Start(5, 9, 2, 1, 4);
  EXPECT_FALSE(m_device.m_bCancel);
  ASSERT_TRUE(WaitForEnd(m_pipeline, m_device));
  Join();
  EXPECT_EQ(12u + 9u, m_device.Count());
  EXPECT_EQ(10, m_pipeline.GetCurrentRow());
}
