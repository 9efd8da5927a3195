// Eight ink channels diffused on eight worker threads at once, each channel
// with its own object and its bands in order, as the halftone pool runs
// them: every channel's dots equal those of the same channel diffused alone.
// Objects at work at the same time take the lean kernel, one alone the chain
// kernel, so this also holds the automatic choice to the same dots.
#include "halftone/ErrorDiffusion.h"
#include "platform/core/WorkerThread.h"
#include "tests/halftone/ReferenceDiffusion.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

namespace {

constexpr int kWidth = 700, kRows = 96, kBand = 16, kChannels = 8;

void DiffuseChannel(std::vector<unsigned char>& pixels, const short* table)
{
  CErrorDiffusion ed;
  ed.SetParameterFile(ShippedSelectorFile());
  ed.Init(kWidth, table);
  for (int row = 0; row < kRows; row += kBand)
    ed.HalftoneRows(pixels.data() + static_cast<std::size_t>(row) * kWidth, kWidth, kWidth, kBand, 0);
}

} // namespace

TEST(ErrorDiffusionThreadsTest, ChannelsOnTheirOwnThreadsGiveTheDotsOfOneThread)
{
  std::mt19937 rng(99);
  std::vector<std::vector<unsigned char>> input(kChannels);
  std::vector<std::vector<short>> tables(kChannels, std::vector<short>(256));
  for (int c = 0; c < kChannels; ++c)
  {
    input[static_cast<std::size_t>(c)].resize(static_cast<std::size_t>(kWidth) * kRows);
    for (unsigned char& v : input[static_cast<std::size_t>(c)])
      v = static_cast<unsigned char>(rng() & 0xFF);
    for (int j = 0; j < 256; ++j)
      tables[static_cast<std::size_t>(c)][static_cast<std::size_t>(j)] = static_cast<short>(j * 10 * (c + 2) / (kChannels + 1));
  }

  std::vector<std::vector<unsigned char>> together = input;
  std::vector<std::unique_ptr<CWorkerThread>> workers;
  for (int c = 0; c < kChannels; ++c)
  {
    workers.push_back(std::make_unique<CWorkerThread>());
    auto* pixels = &together[static_cast<std::size_t>(c)];
    const short* table = tables[static_cast<std::size_t>(c)].data();
    workers.back()->Start([pixels, table] { DiffuseChannel(*pixels, table); });
  }
  for (auto& worker : workers)
    worker->Join();

  // After the threads, so that they were the first to use the shared tables.
  std::vector<std::vector<unsigned char>> alone = input;
  for (int c = 0; c < kChannels; ++c)
    DiffuseChannel(alone[static_cast<std::size_t>(c)], tables[static_cast<std::size_t>(c)].data());
  for (int c = 0; c < kChannels; ++c)
    EXPECT_EQ(together[static_cast<std::size_t>(c)], alone[static_cast<std::size_t>(c)]) << "channel " << c;
}
