// Recording a print in a RIP file: the halftoned rows of a 1.6 m wide job at
// 720 dpi (45354 dots a row) in 8 ink channels are packed one bit per dot
// and written with CRipFile, as the printer device records them. The
// reference copies the same 1-bit rows, unpacked and uncompressed, from one
// file to another with cat in the same run (counter `ratio`: the recording's
// time over cat's). Both rates count the bytes of the 1-bit rows. Goal: the
// recording is never the print's bottleneck, at least 300 MB/s.
#include "bench/BenchFolder.h"
#include "bench/ReferenceTiming.h"
#include "rip/PackBits.h"
#include "rip/RipFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDots = 45354;     // 1600 mm at 720 dpi
constexpr int kChannels = 8;
constexpr int kRows = 720;       // one inch of the job
constexpr int kDistinctRows = 64; // rows of dots cycled through
constexpr std::size_t kRowBytes = (kDots + 7) / 8;

// Halftoned channels: coverage ramps across the media from none to full, so
// a row has blank stretches that pack to runs, mid-tones that stay literals
// and solid ink; each channel's ramp starts elsewhere.
const std::vector<BYTE>& Dots()
{
  static const std::vector<BYTE> dots = [] {
    std::vector<BYTE> d(static_cast<std::size_t>(kDistinctRows) * kChannels * kDots);
    unsigned noise = 2024;
    for (int r = 0; r < kDistinctRows * kChannels; ++r)
      for (int x = 0; x < kDots; ++x)
      {
        noise = noise * 1103515245u + 12345u;
        const int coverage = ((x + r % kChannels * kDots / kChannels) % kDots) * 256 / kDots;
        d[static_cast<std::size_t>(r) * kDots + x] = static_cast<BYTE>(static_cast<int>((noise >> 16) & 255) < coverage);
      }
    return d;
  }();
  return dots;
}

const BYTE* DotRow(int row, int channel)
{
  return Dots().data() + (static_cast<std::size_t>(row % kDistinctRows) * kChannels + channel) * kDots;
}

std::unique_ptr<CRipFileHeader> JobHeader()
{
  auto h = std::make_unique<CRipFileHeader>();
  h->m_strPrinter = "BenchPrinter";
  h->m_strJobName = "bench";
  h->m_strMode = "720*720";
  h->m_dXRes = h->m_dYRes = 720;
  h->m_dWidth = 1600;
  h->m_dHeight = kRows * 25.4 / 720;
  h->m_nWidth = kDots;
  h->m_nRows = kRows;
  h->m_nChannels = kChannels;
  const char* inks[kChannels] = {"C", "M", "Y", "K", "LC", "LM", "O", "B"};
  for (int c = 0; c < kChannels; ++c)
    h->m_strChannel[c] = inks[c];
  return h;
}

// The same rows as the reference copies them: packed, uncompressed.
const std::string& RawRowsFile()
{
  static const std::string path = [] {
    std::string p = BenchFolder() + "/rows.bin";
    std::ofstream out(p, std::ios::binary);
    std::vector<BYTE> bits(kRowBytes);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kChannels; ++c)
      {
        PackDotsToBits(DotRow(r, c), kDots, bits.data());
        out.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
      }
    return p;
  }();
  return path;
}

void BM_RecordRipFile(benchmark::State& state)
{
  const std::string target = BenchFolder() + "/job.rip";
  const std::string copy = BenchFolder() + "/rows-copy.bin";
  const std::string command = "cat '" + RawRowsFile() + "' > '" + copy + "'";
  std::vector<BYTE> bits(kRowBytes);
  RunAgainstReference(
    state,
    [&] {
      CRipFile rip;
      if (!rip.Open(target, JobHeader()))
      {
        state.SkipWithError("the RIP file was refused");
        return false;
      }
      for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kChannels; ++c)
        {
          PackDotsToBits(DotRow(r, c), kDots, bits.data());
          rip.WriteRow(bits.data());
        }
      rip.FinishWrite();
      return true;
    },
    [&] {
      if (std::system(command.c_str()) != 0)
        state.SkipWithError("cat failed");
    });
  const auto bytes = static_cast<std::int64_t>(kRowBytes) * kRows * kChannels;
  state.counters["MB"] = benchmark::Counter(static_cast<double>(bytes) / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordRipFile)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference on its own, for its rate.
void BM_CatRows(benchmark::State& state)
{
  const std::string command = "cat '" + RawRowsFile() + "' > '" + BenchFolder() + "/rows-copy.bin'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0)
      state.SkipWithError("cat failed");
  const double bytes = static_cast<double>(kRowBytes) * kRows * kChannels;
  state.counters["MB"] = benchmark::Counter(bytes / 1e6 * static_cast<double>(state.iterations()),
                                              benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CatRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
