// The halftone pool: its dots equal those of each channel diffused alone over
// the whole job in one call, whatever the band height and channel count; it
// stops within a bound while its workers are busy; a failing worker stops the
// others and its failure comes out once.
#include "rip/HalftonePool.h"

#include "halftone/ErrorDiffusion.h"
#include "platform/core/Exceptions.h"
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
  int m_nFailChannel = -1;
  int m_nFailAtSlice = 0;
  std::atomic<int> m_nSlices{0};

protected:
  void HalftoneChannel(int channel, BYTE* buffer, int endColumn, int stride, int rows, int startColumn) override
  {
    const int slice = m_nSlices++;
    if (channel == m_nFailChannel && slice >= m_nFailAtSlice)
      throw CMessageException("failed write printerport");
    std::this_thread::sleep_for(m_delay);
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
