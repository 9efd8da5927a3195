// Error diffusion of one 8-bit ink channel of 16384 x 2048 pixels, against a
// plain Floyd-Steinberg loop on the same input in the same run (counter
// `ratio`: the diffusion's time over the loop's; goal 1.5 or less), and
// eight such channels on eight threads, each with its own object as the
// halftone pool runs them, against one channel on one thread (counter
// `speedup`: eight channels' work over their time, in single channels; goal
// 6 or more). Both report samples (pixels) per second.
//
// Each iteration first restores the input (untimed): the diffusion works in
// place.
#include "halftone/ErrorDiffusion.h"
#include "platform/core/WorkerThread.h"
#include "tests/support/SourceTree.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 16384, kRows = 2048, kBand = 64, kChannels = 8;
constexpr std::size_t kPixels = static_cast<std::size_t>(kWidth) * kRows;

std::string SelectorFile()
{
  return ShippedResource(CErrorDiffusion::PARAMETER_FILE);
}

// A photograph-like channel: smooth ramps across and down with a little
// fine-grained texture, every value 0..255 present.
const std::vector<unsigned char>& Input()
{
  static const std::vector<unsigned char> input = [] {
    std::vector<unsigned char> v(kPixels);
    unsigned noise = 12345;
    for (int y = 0; y < kRows; ++y)
      for (int x = 0; x < kWidth; ++x)
      {
        noise = noise * 1103515245u + 12345u;
        const int base = (x * 255 / (kWidth - 1) + y * 255 / (kRows - 1)) / 2;
        const int value = base + static_cast<int>((noise >> 16) % 17) - 8;
        v[static_cast<std::size_t>(y) * kWidth + x] = static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
      }
    return v;
  }();
  return input;
}

// One channel in bands, as a halftone worker diffuses it.
void DiffuseChannel(CErrorDiffusion& ed, unsigned char* pixels)
{
  for (int row = 0; row < kRows; row += kBand)
    ed.HalftoneRows(pixels + static_cast<std::size_t>(row) * kWidth, kWidth, kWidth, kBand, 0);
}

// The reference: the textbook loop, left to right, weights 7, 3, 5 and 1
// sixteenths, threshold at half of 255, two error rows with guard cells.
void FloydSteinberg(unsigned char* pixels)
{
  std::vector<int> cur(kWidth + 2, 0), next(kWidth + 2, 0);
  for (int y = 0; y < kRows; ++y)
  {
    unsigned char* px = pixels + static_cast<std::size_t>(y) * kWidth;
    int* c = cur.data() + 1;
    int* n = next.data() + 1;
    for (int x = 0; x < kWidth; ++x)
    {
      const int v = px[x] + c[x];
      const int dot = v >= 128;
      px[x] = static_cast<unsigned char>(dot);
      const int e = v - (dot ? 255 : 0);
      c[x + 1] += (e * 7) >> 4;
      n[x - 1] += (e * 3) >> 4;
      n[x] += (e * 5) >> 4;
      n[x + 1] += e >> 4;
    }
    std::swap(cur, next);
    std::fill(next.begin(), next.end(), 0);
  }
}

// Times job() and reference() once per iteration, each after its own
// untimed setup(); the benchmark's time is the job's.
template <class Setup, class Job, class Reference>
void Run(benchmark::State& state, Setup setup, Job job, Reference reference, double& jobSeconds,
         double& referenceSeconds)
{
  using Clock = std::chrono::steady_clock;
  jobSeconds = referenceSeconds = 0;
  for (auto _ : state)
  {
    setup();
    const auto t0 = Clock::now();
    job();
    const auto t1 = Clock::now();
    setup();
    const auto t2 = Clock::now();
    reference();
    const auto t3 = Clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    jobSeconds += seconds;
    referenceSeconds += std::chrono::duration<double>(t3 - t2).count();
  }
}

void BM_DiffuseOneChannel(benchmark::State& state)
{
  const std::vector<unsigned char>& input = Input();
  std::vector<unsigned char> work(kPixels);
  CErrorDiffusion ed;
  ed.SetParameterFile(SelectorFile());
  ed.Init(kWidth, nullptr);
  double jobSeconds = 0, referenceSeconds = 0;
  Run(
    state, [&] { std::memcpy(work.data(), input.data(), kPixels); },
    [&] {
      DiffuseChannel(ed, work.data());
      benchmark::DoNotOptimize(work.data());
    },
    [&] {
      FloydSteinberg(work.data());
      benchmark::DoNotOptimize(work.data());
    },
    jobSeconds, referenceSeconds);
  state.counters["ratio"] = jobSeconds / referenceSeconds;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kPixels));
}
BENCHMARK(BM_DiffuseOneChannel)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DiffuseEightChannelsOnEightThreads(benchmark::State& state)
{
  const std::vector<unsigned char>& input = Input();
  std::vector<std::vector<unsigned char>> work(kChannels, std::vector<unsigned char>(kPixels));
  std::vector<std::unique_ptr<CErrorDiffusion>> objects;
  for (int c = 0; c < kChannels; ++c)
  {
    objects.push_back(std::make_unique<CErrorDiffusion>());
    objects.back()->SetParameterFile(SelectorFile());
    objects.back()->Init(kWidth, nullptr);
  }
  CErrorDiffusion single;
  single.SetParameterFile(SelectorFile());
  single.Init(kWidth, nullptr);
  double jobSeconds = 0, referenceSeconds = 0;
  Run(
    state,
    [&] {
      for (auto& w : work)
        std::memcpy(w.data(), input.data(), kPixels);
    },
    [&] {
      CWorkerThread workers[kChannels];
      for (int c = 0; c < kChannels; ++c)
      {
        CErrorDiffusion* ed = objects[static_cast<std::size_t>(c)].get();
        unsigned char* pixels = work[static_cast<std::size_t>(c)].data();
        workers[c].Start([ed, pixels] { DiffuseChannel(*ed, pixels); });
      }
      for (CWorkerThread& w : workers)
        w.Join();
      benchmark::DoNotOptimize(work.data());
    },
    [&] {
      DiffuseChannel(single, work[0].data());
      benchmark::DoNotOptimize(work[0].data());
    },
    jobSeconds, referenceSeconds);
  state.counters["speedup"] = kChannels * referenceSeconds / jobSeconds;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kChannels *
                          static_cast<std::int64_t>(kPixels));
}
BENCHMARK(BM_DiffuseEightChannelsOnEightThreads)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The diffusion over the rows of a print job: channels of a 1.6 m wide job
// at 600 dpi (37795 dots) in bands of 92 rows, one thread a channel as the
// halftone pool runs them, against a plain serpentine Floyd-Steinberg kernel
// on the same rows, one thread a channel, in the same run. Counter `ratio`:
// the diffusion's time over the plain kernel's (goal 1.2 or less); both with
// 4 and with 8 channels, so the channels meet each other in the caches and
// memory as they do in a job.
constexpr int kJobWidth = 37795, kJobBand = 10485760 / (3 * kJobWidth), kJobBands = 6;
constexpr std::size_t kJobPixels = static_cast<std::size_t>(kJobWidth) * kJobBand * kJobBands;

// The textbook kernel, serpentine: weights 7, 3, 5 and 1 sixteenths mirrored
// on right-to-left rows, threshold at half of 255.
void SerpentineFloydSteinberg(unsigned char* pixels, int width, int rows, std::vector<int>& cur, std::vector<int>& next,
                              int& direction)
{
  for (int y = 0; y < rows; ++y)
  {
    direction = -direction;
    unsigned char* px = pixels + static_cast<std::size_t>(y) * width;
    int* c = cur.data() + 1;
    int* n = next.data() + 1;
    const int d = direction;
    for (int i = 0; i < width; ++i)
    {
      const int x = d > 0 ? i : width - 1 - i;
      const int v = px[x] + c[x];
      const int dot = v >= 128;
      px[x] = static_cast<unsigned char>(dot);
      const int e = v - (dot ? 255 : 0);
      c[x + d] += (e * 7) >> 4;
      n[x - d] += (e * 3) >> 4;
      n[x] += (e * 5) >> 4;
      n[x + d] += e >> 4;
    }
    std::swap(cur, next);
    std::fill(next.begin(), next.end(), 0);
  }
}

// Channel c's rows: ramps across with texture, each channel its own.
const std::vector<unsigned char>& JobInput(int c)
{
  static std::vector<std::vector<unsigned char>> inputs(8);
  std::vector<unsigned char>& v = inputs[static_cast<std::size_t>(c)];
  if (v.empty())
  {
    v.resize(kJobPixels);
    unsigned noise = 777u + static_cast<unsigned>(c);
    for (std::size_t i = 0; i < kJobPixels; ++i)
    {
      noise = noise * 1103515245u + 12345u;
      const int x = static_cast<int>(i % kJobWidth);
      const int value = x * 255 / (kJobWidth - 1) / (1 + c % 3) + static_cast<int>((noise >> 16) % 9) - 4;
      v[i] = static_cast<unsigned char>(value < 0 ? 0 : value > 255 ? 255 : value);
    }
  }
  return v;
}

void BM_DiffuseJobRows(benchmark::State& state)
{
  const int channels = static_cast<int>(state.range(0));
  std::vector<std::vector<unsigned char>> work(static_cast<std::size_t>(channels), std::vector<unsigned char>(kJobPixels));
  std::vector<std::unique_ptr<CErrorDiffusion>> objects;
  for (int c = 0; c < channels; ++c)
  {
    JobInput(c);
    objects.push_back(std::make_unique<CErrorDiffusion>());
    objects.back()->SetParameterFile(SelectorFile());
    objects.back()->Init(kJobWidth, nullptr);
  }
  auto onEveryChannel = [&](auto&& channelJob) {
    std::vector<CWorkerThread> workers(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c)
      workers[static_cast<std::size_t>(c)].Start([&, c] { channelJob(c, work[static_cast<std::size_t>(c)].data()); });
    for (CWorkerThread& w : workers)
      w.Join();
    benchmark::DoNotOptimize(work.data());
  };
  double jobSeconds = 0, referenceSeconds = 0;
  Run(
    state,
    [&] {
      for (int c = 0; c < channels; ++c)
        std::memcpy(work[static_cast<std::size_t>(c)].data(), JobInput(c).data(), kJobPixels);
    },
    [&] {
      onEveryChannel([&](int c, unsigned char* pixels) {
        for (int band = 0; band < kJobBands; ++band)
          objects[static_cast<std::size_t>(c)]->HalftoneRows(
            pixels + static_cast<std::size_t>(band) * kJobBand * kJobWidth, kJobWidth, kJobWidth, kJobBand, 0);
      });
    },
    [&] {
      onEveryChannel([&](int, unsigned char* pixels) {
        std::vector<int> cur(kJobWidth + 2, 0), next(kJobWidth + 2, 0);
        int direction = 1;
        for (int band = 0; band < kJobBands; ++band)
          SerpentineFloydSteinberg(pixels + static_cast<std::size_t>(band) * kJobBand * kJobWidth, kJobWidth, kJobBand,
                                   cur, next, direction);
      });
    },
    jobSeconds, referenceSeconds);
  state.counters["ratio"] = jobSeconds / referenceSeconds;
  state.counters["ns_per_px"] = jobSeconds * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(kJobPixels);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * channels * static_cast<std::int64_t>(kJobPixels));
}
BENCHMARK(BM_DiffuseJobRows)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
