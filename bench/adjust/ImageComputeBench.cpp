// The palette-index layer tools on 10000 x 10000 layers: MASK, AND, OR (8-
// and 24-bit sources, 50 listed colours in each list) and MERGE (8-bit) into
// a new layer, the monochrome layer of 8 colours and the palette-merge remap
// of two layers, each against a plain walk over the same rows in the same
// run: the sources' rows read with GetRow and a row put with PutRow into a
// new layer of the destination's size. The counter "ratio" is the command's
// processor time over the walk's (both run on this thread alone; on a loaded
// machine the wall time mostly measures the wait for a processor), and
// "wall_ratio" the same for wall time. Goal: within 2.
#include "adjust/ImageCompute.h"
#include "adjust/Monochrome.h"
#include "adjust/PaletteMerge.h"
#include "bench/BenchInput.h"
#include "bench/OneLayerHost.h"
#include "imaging/TiledImage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

namespace
{

constexpr int kSide = 10000;

double ThreadCpuSeconds()
{
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs job() and reference() once per iteration, as RunAgainstReference does,
// but the iteration time and "ratio" are processor time.
template <class Job, class Reference>
void RunAgainstReferenceCpu(benchmark::State& state, Job&& job, Reference&& reference)
{
  using Clock = std::chrono::steady_clock;
  double jobCpu = 0, referenceCpu = 0, jobWall = 0, referenceWall = 0;
  for (auto _ : state)
  {
    const auto w0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    if (!job())
      break;
    const auto w1 = Clock::now();
    const double c1 = ThreadCpuSeconds();
    reference();
    const auto w2 = Clock::now();
    const double c2 = ThreadCpuSeconds();
    state.SetIterationTime(c1 - c0);
    jobCpu += c1 - c0;
    referenceCpu += c2 - c1;
    jobWall += std::chrono::duration<double>(w1 - w0).count();
    referenceWall += std::chrono::duration<double>(w2 - w1).count();
  }
  if (referenceCpu > 0)
    state.counters["ratio"] = jobCpu / referenceCpu;
  if (referenceWall > 0)
    state.counters["wall_ratio"] = jobWall / referenceWall;
}

template <int Bits>
struct ComputeInput
{
  ComputeInput() : work(16, 16)
  {
    for (int k = 0; k < 2; ++k)
    {
      CTiledImage& image = layer[k];
      image.Create(kSide, kSide, Bits, 0xFFFFFF);
      image.m_nRepeatType = 0;
      const int bpp = Bits == 24 ? 3 : 1;
      std::vector<BYTE> row(static_cast<std::size_t>(kSide) * bpp);
      for (int y = 0; y < kSide; ++y)
      {
        // Patches of 100 colours (indices 0 .. 99, or as many colours).
        for (int x = 0; x < kSide; ++x)
        {
          const int c = (x / 97 + y / 89 * 7 + k) % 100;
          for (int b = 0; b < bpp; ++b)
            row[static_cast<std::size_t>(x) * bpp + b] = static_cast<BYTE>(Bits == 24 ? c * (b + 3) : c);
        }
        image.WriteRow(row.data(), y);
      }
      for (int c = 0; c < 50; ++c)
      {
        const COLORREF colour = Bits == 24 ? RGB(c * 5, c * 4, c * 3) : 0;
        lists[k].push_back({0, c * 2, colour});
      }
    }
    // Source 2 of MERGE: a separated grey layer of two small sets.
    layer[1].m_nSepType = 2;
    layer[1].m_nSepColors = 2;
    layer[1].m_aSepRange[0] = {0, 50};
    layer[1].m_aSepRange[1] = {50, 50};
    for (int i = 0; i < 256 && Bits == 8; ++i)
      layer[1].m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  }
  COneLayerWorkspace work;
  CTiledImage layer[2];
  std::vector<PICKEDCOLOR> lists[2];
};

// The reference: both sources' rows read, a row put into a new layer.
template <int Bits>
void Walk(CTiledImage& s1, CTiledImage& s2)
{
  const int bpp = Bits == 24 ? 3 : 1;
  auto dst = std::make_unique<CTiledImage>();
  dst->Create(kSide, kSide, Bits, 0xFFFFFF);
  std::vector<BYTE> a(static_cast<std::size_t>(kSide) * bpp), b(a.size());
  for (int y = 0; y < kSide; ++y)
  {
    s1.GetRow(0, y, kSide, a.data(), 0xFF);
    s2.GetRow(0, y, kSide, b.data(), 0xFF);
    dst->PutRow(0, y, kSide, a.data());
  }
  benchmark::DoNotOptimize(dst.get());
}

template <int Bits>
void Compute(benchmark::State& state, int command)
{
  ComputeInput<Bits>& in = BenchInput<ComputeInput<Bits>>();
  auto job = [&] {
    std::vector<PICKEDCOLOR> list1 = in.lists[0];
    // MERGE takes at most 20 colour sets: 2 of source 2 and 18 colours.
    if (command == COMPUTE_MERGE)
      list1.resize(18);
    IMAGECOMPUTE args;
    args.pSource1 = &in.layer[0];
    args.pSource2 = &in.layer[1];
    args.nWriteTo = COMPUTE_TO_NEW_LAYER;
    args.pSource1Colors = &list1;
    args.pSource2Colors = &in.lists[1];
    args.nPaletteStart = 100;
    COMPUTERESULT r = RunImageCompute(command, args);
    if (!r.pNewLayer)
    {
      state.SkipWithError("no layer");
      return false;
    }
    benchmark::DoNotOptimize(r.pNewLayer.get());
    return true;
  };
  auto walk = [&] { Walk<Bits>(in.layer[0], in.layer[1]); };
  job();
  walk();
  RunAgainstReferenceCpu(state, job, walk);
}

void BM_Mask8(benchmark::State& s) { Compute<8>(s, COMPUTE_MASK); }
void BM_And8(benchmark::State& s) { Compute<8>(s, COMPUTE_AND); }
void BM_Or8(benchmark::State& s) { Compute<8>(s, COMPUTE_OR); }
void BM_Merge8(benchmark::State& s) { Compute<8>(s, COMPUTE_MERGE); }
void BM_Mask24(benchmark::State& s) { Compute<24>(s, COMPUTE_MASK); }
void BM_And24(benchmark::State& s) { Compute<24>(s, COMPUTE_AND); }
void BM_Or24(benchmark::State& s) { Compute<24>(s, COMPUTE_OR); }

void BM_Monochrome(benchmark::State& state)
{
  ComputeInput<8>& in = BenchInput<ComputeInput<8>>();
  const std::vector<int> colors = {0, 3, 9, 27, 40, 55, 70, 99};
  auto job = [&] {
    auto r = GenerateMonochrome(&in.layer[0], colors);
    benchmark::DoNotOptimize(r.get());
    return r != nullptr;
  };
  auto walk = [&] {
    auto dst = std::make_unique<CTiledImage>();
    dst->Create(kSide, kSide, 8, 0xFFFFFF);
    std::vector<BYTE> row(kSide);
    for (int y = 0; y < kSide; ++y)
    {
      in.layer[0].GetRow(0, y, kSide, row.data(), 0xFF);
      dst->PutRow(0, y, kSide, row.data());
    }
    benchmark::DoNotOptimize(dst.get());
  };
  job();
  walk();
  RunAgainstReferenceCpu(state, job, walk);
}

void BM_MergeRemap(benchmark::State& state)
{
  ComputeInput<8>& in = BenchInput<ComputeInput<8>>();
  RGBQUAD palette[256];
  for (int i = 0; i < 256; ++i)
    palette[i] = in.layer[0].m_pPalette[i];
  // The remap maps each index to itself: the layers stay the benchmark's input.
  auto job = [&] {
    for (CTiledImage& image : in.layer)
      for (int i = 0; i < 256; ++i)
        image.m_pPalette[i].rgbReserved = static_cast<BYTE>(i);
    RemapMergedPalette(&in.layer[0], &in.layer[1], palette);
    return true;
  };
  auto walk = [&] {
    std::vector<BYTE> row(kSide);
    for (CTiledImage& image : in.layer)
      for (int y = 0; y < kSide; ++y)
      {
        image.GetRow(0, y, kSide, row.data(), 0xFF);
        image.PutRow(0, y, kSide, row.data());
      }
  };
  job();
  walk();
  RunAgainstReferenceCpu(state, job, walk);
}

BENCHMARK(BM_Mask8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_And8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Or8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Merge8)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Monochrome)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_MergeRemap)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Mask24)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_And24)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Or24)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
