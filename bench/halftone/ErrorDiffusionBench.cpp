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

// One row of the textbook Floyd-Steinberg kernel in direction D (+1 left
// to right): weights 7, 3, 5 and 1 sixteenths (mirrored right to left),
// threshold at half of 255, errors as arithmetic right shifts. c holds the
// errors carried into the row, n receives those of the row below; both have a
// guard cell on either side of columns 0 .. width - 1.
//
// Written as fast as a plain kernel goes: the direction is fixed at compile
// time, the error sent ahead stays in a register, and each cell of the row
// below collects its three shares in registers and is stored once, whole, so
// the row below needs no clearing. The dots are the textbook loop's
// (TextbookRows checks them before the timing).
template <int D>
void PlainRow(unsigned char* px, int width, const int* c, int* n)
{
  int x = D > 0 ? 0 : width - 1;
  // The shares so far of the cell below the pixel before and of the cell
  // below this one.
  int ahead = 0, belowBehind = 0, below = 0;
  for (int i = 0; i < width; ++i, x += D)
  {
    const int v = px[x] + c[x] + ahead;
    const int dot = v >= 128;
    px[x] = static_cast<unsigned char>(dot);
    const int e = v - (dot ? 255 : 0);
    ahead = (e * 7) >> 4;
    n[x - D] = belowBehind + ((e * 3) >> 4);
    belowBehind = below + ((e * 5) >> 4);
    below = e >> 4;
  }
  n[x - D] = belowBehind;
  n[x] = below; // the guard cell beyond the row
}

// Rows of width pixels through PlainRow; direction is that of the row before
// (+1 left to right) and becomes that of the last row. serpentine: rows
// alternate direction, else all run left to right. cur and next are the two
// error rows (width + 2 cells), kept from call to call.
void PlainRows(unsigned char* pixels, int width, int rows, bool serpentine, std::vector<int>& cur,
               std::vector<int>& next, int& direction)
{
  for (int y = 0; y < rows; ++y)
  {
    direction = serpentine ? -direction : 1;
    unsigned char* px = pixels + static_cast<std::size_t>(y) * width;
    if (direction > 0)
      PlainRow<1>(px, width, cur.data() + 1, next.data() + 1);
    else
      PlainRow<-1>(px, width, cur.data() + 1, next.data() + 1);
    std::swap(cur, next);
  }
}

// The same dots the slow way, pixel by pixel through memory, as the textbook
// writes it: the check that PlainRow's registers change no dot.
void TextbookRows(unsigned char* pixels, int width, int rows, bool serpentine)
{
  std::vector<int> cur(static_cast<std::size_t>(width) + 2, 0), next(cur);
  int d = 1;
  for (int y = 0; y < rows; ++y)
  {
    d = serpentine ? -d : 1;
    unsigned char* px = pixels + static_cast<std::size_t>(y) * width;
    int* c = cur.data() + 1;
    int* n = next.data() + 1;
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

// Whether PlainRows gives the textbook's dots on the first rows of input
// (width pixels a row); a reference that did not would time other work.
bool PlainRowsMatchTextbook(const unsigned char* input, int width, bool serpentine)
{
  constexpr int kRowsChecked = 16;
  const std::vector<unsigned char> rows(input, input + static_cast<std::size_t>(width) * kRowsChecked);
  std::vector<unsigned char> plain = rows, textbook = rows;
  std::vector<int> cur(static_cast<std::size_t>(width) + 2, 0), next(cur);
  int direction = 1;
  PlainRows(plain.data(), width, kRowsChecked, serpentine, cur, next, direction);
  TextbookRows(textbook.data(), width, kRowsChecked, serpentine);
  return plain == textbook;
}

// The reference of one channel: the plain kernel left to right.
void FloydSteinberg(unsigned char* pixels)
{
  std::vector<int> cur(kWidth + 2, 0), next(kWidth + 2, 0);
  int direction = 1;
  PlainRows(pixels, kWidth, kRows, false, cur, next, direction);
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
  if (!PlainRowsMatchTextbook(input.data(), kWidth, false))
  {
    state.SkipWithError("the plain kernel's dots differ from the textbook loop's");
    return;
  }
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
// memory as they do in a job. Argument kernel: 0 the automatic choice (what
// a job runs), 1 the chain kernel, 2 the lean kernel, side by side so that
// the choice can be checked on the machine at hand.
constexpr int kJobWidth = 37795, kJobBand = 10485760 / (3 * kJobWidth), kJobBands = 6;
constexpr std::size_t kJobPixels = static_cast<std::size_t>(kJobWidth) * kJobBand * kJobBands;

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
  const auto kernel = static_cast<CErrorDiffusion::Kernel>(state.range(1));
  if (!PlainRowsMatchTextbook(JobInput(0).data(), kJobWidth, true))
  {
    state.SkipWithError("the plain kernel's dots differ from the textbook loop's");
    return;
  }
  std::vector<std::vector<unsigned char>> work(static_cast<std::size_t>(channels), std::vector<unsigned char>(kJobPixels));
  std::vector<std::unique_ptr<CErrorDiffusion>> objects;
  for (int c = 0; c < channels; ++c)
  {
    JobInput(c);
    objects.push_back(std::make_unique<CErrorDiffusion>());
    objects.back()->SetParameterFile(SelectorFile());
    objects.back()->Init(kJobWidth, nullptr);
    objects.back()->SetKernel(kernel);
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
          PlainRows(pixels + static_cast<std::size_t>(band) * kJobBand * kJobWidth, kJobWidth, kJobBand, true, cur,
                    next, direction);
      });
    },
    jobSeconds, referenceSeconds);
  state.counters["ratio"] = jobSeconds / referenceSeconds;
  state.counters["ns_per_px"] = jobSeconds * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(kJobPixels);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * channels * static_cast<std::int64_t>(kJobPixels));
}
BENCHMARK(BM_DiffuseJobRows)
  ->ArgNames({"channels", "kernel"})
  ->ArgsProduct({{4, 8}, {static_cast<int>(CErrorDiffusion::Kernel::Auto), static_cast<int>(CErrorDiffusion::Kernel::Chain),
                          static_cast<int>(CErrorDiffusion::Kernel::Lean)}})
  ->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
