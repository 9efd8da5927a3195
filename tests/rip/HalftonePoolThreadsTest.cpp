// The halftone pool: its dots equal those of each channel diffused alone over
// the whole job in one call, whatever the band height and channel count, also
// with bands handed out ahead and a channel that lags; it stops within a
// bound while its workers are busy; a failing worker stops the others and its
// failure comes out once.
#include "rip/HalftonePool.h"

#include "halftone/ErrorDiffusion.h"
#include "platform/core/Exceptions.h"
#include "tests/rip/Eventually.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using riptest::Eventually;
using namespace std::chrono_literals;

std::string SelectorFile()
{
  return ShippedResource(CErrorDiffusion::PARAMETER_FILE);
}

// One job of several channels, laid out as the print job's band blocks are:
// rows of stride bytes of which columns start..end - 1 are diffused; the
// rest (empty margin, test bars) must come through untouched.
struct Job
{
  int stride, end, start, rows, channels;
  std::vector<std::vector<BYTE>> pixels;
  std::vector<std::vector<short>> tables;
  std::vector<const short*> tablePointers;

  Job(int stride_, int end_, int start_, int rows_, int channels_, unsigned seed)
      : stride(stride_), end(end_), start(start_), rows(rows_), channels(channels_)
  {
    std::mt19937 rng(seed);
    for (int c = 0; c < channels; ++c)
    {
      std::vector<BYTE> p(static_cast<std::size_t>(stride) * rows);
      for (BYTE& v : p)
        v = static_cast<BYTE>(rng() & 0xFF);
      pixels.push_back(std::move(p));
      std::vector<short> t(256);
      for (int j = 0; j < 256; ++j)
        t[static_cast<std::size_t>(j)] = static_cast<short>(j * (6 + c) * 10 / 16); // a light ink's share
      tables.push_back(std::move(t));
    }
    // Every third channel without a table (level = value x 10).
    for (int c = 0; c < channels; ++c)
      tablePointers.push_back(c % 3 == 2 ? nullptr : tables[static_cast<std::size_t>(c)].data());
  }

  // Each channel diffused alone, all rows in one call.
  std::vector<std::vector<BYTE>> Reference() const
  {
    std::vector<std::vector<BYTE>> out = pixels;
    for (int c = 0; c < channels; ++c)
    {
      CErrorDiffusion ed;
      ed.SetParameterFile(SelectorFile());
      ed.Init(end, tablePointers[static_cast<std::size_t>(c)]);
      ed.HalftoneRows(out[static_cast<std::size_t>(c)].data(), end, stride, rows, start);
    }
    return out;
  }

  // Through the pool in bands of band rows.
  std::vector<std::vector<BYTE>> Pooled(CHalftonePool& pool, int band) const
  {
    std::vector<std::vector<BYTE>> out = pixels;
    pool.SetParameterFile(SelectorFile());
    pool.Start(end, channels, tablePointers.data());
    for (int row = 0; row < rows; row += band)
    {
      std::vector<BYTE*> buffers;
      for (auto& p : out)
        buffers.push_back(p.data() + static_cast<std::size_t>(row) * stride);
      EXPECT_TRUE(pool.Run(buffers.data(), end, stride, std::min(band, rows - row), start));
    }
    return out;
  }
};

// A pool whose channels take a while per slice, and one of which may fail.
class CSlowPool : public CHalftonePool
{
public:
  ~CSlowPool() override { Stop(); }

  std::chrono::milliseconds m_delay{0};
  int m_nSlowChannel = -1; // -1: every channel takes m_delay a slice
  int m_nFailChannel = -1;
  int m_nFailAtSlice = 0;
  std::atomic<int> m_nSlices{0};
  std::atomic<int> m_anChannelSlices[MAX_CHANNELS] = {};

protected:
  void HalftoneChannel(int channel, BYTE* buffer, int endColumn, int stride, int rows, int startColumn) override
  {
    const int slice = m_nSlices++;
    if (channel == m_nFailChannel && slice >= m_nFailAtSlice)
      throw CMessageException("failed write printerport");
    if (m_nSlowChannel < 0 || channel == m_nSlowChannel)
      std::this_thread::sleep_for(m_delay);
    ++m_anChannelSlices[channel];
    CHalftonePool::HalftoneChannel(channel, buffer, endColumn, stride, rows, startColumn);
  }
};

std::vector<BYTE*> Buffers(std::vector<std::vector<BYTE>>& pixels)
{
  std::vector<BYTE*> buffers;
  for (auto& p : pixels)
    buffers.push_back(p.data());
  return buffers;
}

} // namespace

TEST(HalftonePoolThreadsTest, BandsThroughThePoolGiveTheDotsOfEachChannelDiffusedAlone)
{
  struct Case
  {
    int stride, end, start, rows, channels, band;
  } const cases[] = {
      {300, 300, 0, 40, 1, 40},  // one band, one channel
      {257, 230, 17, 53, 4, 7},  // margins on both sides, bands not a multiple of the slice
      {120, 101, 5, 64, 10, 1},  // the most channels, one-row bands
      {90, 90, 0, 45, 3, 16},    // bands of exactly one slice, the last one short
      {200, 150, 149, 30, 2, 9}, // one diffused column
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "channels " << c.channels << " band " << c.band << " start " << c.start);
    const Job job(c.stride, c.end, c.start, c.rows, c.channels, static_cast<unsigned>(c.stride * 31 + c.band));
    CHalftonePool pool;
    const auto pooled = job.Pooled(pool, c.band);
    const auto reference = job.Reference();
    for (int ch = 0; ch < c.channels; ++ch)
      EXPECT_EQ(pooled[static_cast<std::size_t>(ch)], reference[static_cast<std::size_t>(ch)]) << "channel " << ch;
    ASSERT_EQ(pool.GetCount(), c.channels);
    pool.Stop();
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(pool.GetDiffusion(0), nullptr);
  }
}

TEST(HalftonePoolThreadsTest, EmptyWorkAndStoppedPoolsAnswerAtOnce)
{
  CHalftonePool never;
  never.Stop(); // never started: nothing to do
  EXPECT_EQ(never.GetCount(), 0);
  EXPECT_TRUE(never.Run(nullptr, 100, 100, 10, 0)); // no channels

  CHalftonePool none;
  none.SetParameterFile(SelectorFile());
  none.Start(100, 0, nullptr);
  EXPECT_TRUE(none.Run(nullptr, 100, 100, 10, 0));

  std::vector<std::vector<BYTE>> pixels(2, std::vector<BYTE>(100, 128));
  CHalftonePool pool;
  pool.SetParameterFile(SelectorFile());
  pool.Start(100, 2, nullptr);
  EXPECT_TRUE(pool.Run(Buffers(pixels).data(), 100, 100, 0, 0)); // no rows
  EXPECT_EQ(pixels[0], std::vector<BYTE>(100, 128));
  pool.Stop();
  pool.Stop();
}

TEST(HalftonePoolThreadsTest, ABandOfAnotherWidthIsRefusedNotPassedOnGrey)
{
  std::vector<std::vector<BYTE>> pixels(2, std::vector<BYTE>(400, 128));
  CHalftonePool pool;
  pool.SetParameterFile(SelectorFile());
  pool.Start(100, 2, nullptr);
  EXPECT_THROW(pool.Run(Buffers(pixels).data(), 90, 100, 4, 0), CMessageException);  // end column
  EXPECT_THROW(pool.Run(Buffers(pixels).data(), 100, 90, 4, 0), CMessageException);  // rows overlap
  EXPECT_EQ(pixels[0], std::vector<BYTE>(400, 128));
  EXPECT_TRUE(pool.Run(Buffers(pixels).data(), 100, 100, 4, 0)); // still usable
  EXPECT_LE(*std::max_element(pixels[1].begin(), pixels[1].end()), 1);
}

TEST(HalftonePoolThreadsTest, StopEndsABusyBandWithinABound)
{
  // Each band would take 4 channels x 100 slices x 20 ms = 2 s per channel.
  const int width = 64, rows = 100 * CHalftonePool::SLICE_ROWS;
  std::vector<std::vector<BYTE>> pixels(4, std::vector<BYTE>(static_cast<std::size_t>(width) * rows, 100));
  CSlowPool pool;
  pool.m_delay = 20ms;
  pool.SetParameterFile(SelectorFile());
  pool.Start(width, 4, nullptr);

  auto run = std::async(std::launch::async,
                        [&] { return pool.Run(Buffers(pixels).data(), width, width, rows, 0); });
  std::this_thread::sleep_for(100ms);
  const auto before = Clock::now();
  pool.Stop();
  const auto stopTook = Clock::now() - before;
  ASSERT_EQ(run.wait_for(1s), std::future_status::ready);
  EXPECT_FALSE(run.get());
  EXPECT_LT(stopTook, 1s);
  EXPECT_LT(pool.m_nSlices.load(), 4 * 100 / 2); // far from the whole band
  EXPECT_EQ(pool.GetCount(), 0);
}

TEST(HalftonePoolThreadsTest, CancelCheckEndsTheBandAndKeepsThePoolStopped)
{
  const int width = 64, rows = 100 * CHalftonePool::SLICE_ROWS;
  std::vector<std::vector<BYTE>> pixels(3, std::vector<BYTE>(static_cast<std::size_t>(width) * rows, 100));
  std::atomic<bool> cancel{false};
  CSlowPool pool;
  pool.m_delay = 20ms;
  pool.SetCancelCheck([&] { return cancel.load(); });
  pool.SetParameterFile(SelectorFile());
  pool.Start(width, 3, nullptr);

  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    cancel = true;
  });
  const auto before = Clock::now();
  EXPECT_FALSE(pool.Run(Buffers(pixels).data(), width, width, rows, 0));
  EXPECT_LT(Clock::now() - before, 1500ms);
  canceller.join();
  // The channels are no longer in step: the pool does no further band.
  const int slices = pool.m_nSlices.load();
  EXPECT_FALSE(pool.Run(Buffers(pixels).data(), width, width, CHalftonePool::SLICE_ROWS, 0));
  EXPECT_EQ(pool.m_nSlices.load(), slices);
}

TEST(HalftonePoolThreadsTest, AFailingWorkerStopsTheOthersAndIsReportedOnce)
{
  const int width = 64, rows = 100 * CHalftonePool::SLICE_ROWS;
  std::vector<std::vector<BYTE>> pixels(4, std::vector<BYTE>(static_cast<std::size_t>(width) * rows, 100));
  CSlowPool pool;
  pool.m_delay = 10ms;
  pool.m_nFailChannel = 2;
  pool.m_nFailAtSlice = 8;
  pool.SetParameterFile(SelectorFile());
  pool.Start(width, 4, nullptr);

  const auto before = Clock::now();
  try
  {
    pool.Run(Buffers(pixels).data(), width, width, rows, 0);
    ADD_FAILURE() << "the failure did not come out";
  }
  catch (const CMessageException& e)
  {
    EXPECT_EQ(e.GetErrorMessage(), "failed write printerport");
  }
  EXPECT_LT(Clock::now() - before, 1s);
  EXPECT_LT(pool.m_nSlices.load(), 4 * 100 / 2);
  // Reported once: later bands only say the pool has stopped.
  EXPECT_FALSE(pool.Run(Buffers(pixels).data(), width, width, rows, 0));
  EXPECT_FALSE(pool.Run(Buffers(pixels).data(), width, width, rows, 0));

  // Started again, the pool works as new.
  pool.m_nFailChannel = -1;
  pool.m_delay = 0ms;
  const Job job(80, 80, 0, 20, 4, 7);
  const auto pooled = job.Pooled(pool, 6);
  EXPECT_EQ(pooled, job.Reference());
}

TEST(HalftonePoolThreadsTest, AStartThatFailsLeavesNoWorker)
{
  CHalftonePool pool;
  pool.SetParameterFile("/nonexistent/EDPar.txt");
  EXPECT_THROW(pool.Start(100, 4, nullptr), CFileException);
  EXPECT_EQ(pool.GetCount(), 0);
  std::vector<std::vector<BYTE>> pixels(4, std::vector<BYTE>(100, 77));
  EXPECT_TRUE(pool.Run(Buffers(pixels).data(), 100, 100, 1, 0));
  EXPECT_EQ(pixels[0], std::vector<BYTE>(100, 77));
}

// Bands handed out ahead: the fast channels finish every band out while the
// slow one is still on the first, the queue holds no more than QUEUE_BANDS,
// bands come back in order, and the dots are those of each channel alone.
TEST(HalftonePoolThreadsTest, FastChannelsRunAheadOfASlowOneWithTheSameDots)
{
  const int band = 2 * CHalftonePool::SLICE_ROWS, bands = CHalftonePool::QUEUE_BANDS + 2;
  const Job job(96, 90, 3, band * bands, 3, 11);
  std::vector<std::vector<BYTE>> out = job.pixels;
  auto bandBuffers = [&](int k) {
    std::vector<BYTE*> buffers;
    for (auto& p : out)
      buffers.push_back(p.data() + static_cast<std::size_t>(k) * band * job.stride);
    return buffers;
  };
  CSlowPool pool;
  pool.m_delay = 40ms;
  pool.m_nSlowChannel = 1;
  std::atomic<int> done{0};
  pool.SetBandDoneHandler([&] { ++done; });
  pool.SetParameterFile(SelectorFile());
  pool.Start(job.end, job.channels, job.tablePointers.data());

  for (int k = 0; k < CHalftonePool::QUEUE_BANDS; ++k)
    ASSERT_EQ(CHalftonePool::BAND_PENDING, pool.Submit(bandBuffers(k).data(), job.end, job.stride, band, job.start));
  const int slicesOut = CHalftonePool::QUEUE_BANDS * band / CHalftonePool::SLICE_ROWS;
  ASSERT_TRUE(Eventually([&] {
    return pool.m_anChannelSlices[0] == slicesOut && pool.m_anChannelSlices[2] == slicesOut;
  }));
  EXPECT_LT(pool.m_anChannelSlices[1].load(), slicesOut / 2);
  EXPECT_EQ(CHalftonePool::QUEUE_BANDS, pool.GetQueued());

  // A band more waits for room, which the first band collected makes.
  auto fifth = std::async(std::launch::async, [&] {
    return pool.Submit(bandBuffers(CHalftonePool::QUEUE_BANDS).data(), job.end, job.stride, band, job.start);
  });
  EXPECT_EQ(std::future_status::timeout, fifth.wait_for(50ms));
  int collected = 0;
  while (collected < bands)
  {
    const CHalftonePool::BANDSTATUS status = pool.Collect();
    ASSERT_NE(CHalftonePool::BAND_LEFT, status);
    if (status == CHalftonePool::BAND_PENDING)
    {
      std::this_thread::sleep_for(2ms);
      continue;
    }
    ++collected;
    if (collected == 1)
    {
      EXPECT_EQ(CHalftonePool::BAND_PENDING, fifth.get());
    }
    else if (collected == 2)
    {
      ASSERT_EQ(CHalftonePool::BAND_PENDING,
                pool.Submit(bandBuffers(bands - 1).data(), job.end, job.stride, band, job.start));
    }
  }
  EXPECT_EQ(0, pool.GetQueued());
  EXPECT_EQ(bands, done.load());
  EXPECT_EQ(CHalftonePool::BAND_PENDING, pool.Collect()); // nothing out
  EXPECT_EQ(out, job.Reference());
}

// Cancel with bands out and a channel that lags: every worker leaves them
// within a slice, nothing is out afterwards, and the pool takes no further
// band until started again.
TEST(HalftonePoolThreadsTest, CancelLeavesEveryBandOutWithinABound)
{
  const int width = 64, band = 10 * CHalftonePool::SLICE_ROWS;
  std::vector<std::vector<BYTE>> pixels(
    3, std::vector<BYTE>(static_cast<std::size_t>(width) * band * CHalftonePool::QUEUE_BANDS, 100));
  CSlowPool pool;
  pool.m_delay = 20ms;
  pool.m_nSlowChannel = 0;
  pool.SetParameterFile(SelectorFile());
  pool.Start(width, 3, nullptr);
  for (int k = 0; k < CHalftonePool::QUEUE_BANDS; ++k)
  {
    std::vector<BYTE*> buffers = Buffers(pixels);
    for (BYTE*& b : buffers)
      b += static_cast<std::size_t>(k) * band * width;
    ASSERT_EQ(CHalftonePool::BAND_PENDING, pool.Submit(buffers.data(), width, width, band, 0));
  }
  std::this_thread::sleep_for(60ms);
  const auto before = Clock::now();
  pool.Cancel();
  EXPECT_LT(Clock::now() - before, 1s);
  const int slices = pool.m_nSlices.load();
  EXPECT_LT(pool.m_anChannelSlices[0].load(), 10);
  EXPECT_EQ(0, pool.GetQueued());
  EXPECT_EQ(CHalftonePool::BAND_PENDING, pool.Collect());
  EXPECT_EQ(CHalftonePool::BAND_LEFT, pool.Submit(Buffers(pixels).data(), width, width, band, 0));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(slices, pool.m_nSlices.load()); // no worker touched a band after Cancel
}
