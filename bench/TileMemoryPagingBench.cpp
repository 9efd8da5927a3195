// Paging at disk speed: a 24-bit 30000 x 30000 image (2.7 GB) written row by
// row and read back through a 1 GB tile budget, so most of it goes through
// the swap file and comes back. The reference, in the same run and the same
// folder: the same bytes written to a plain file in tile-sized pieces and read
// back. The counter `ratio` is paging time over reference time. Neither run
// waits for its data to reach the disk.
//
// Two benchmarks: the first pass, which a user opening a big design meets (a
// new process state and a new swap file per iteration: each pass runs in a
// child process of its own), and the repeated pass inside one process, which
// reuses the swap file and the tile buffers of the pass before.
//
// Needs about 3 GB free in the temporary folder.
#include "bench/TileBudget.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "platform/core/File.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSize = 30000;
constexpr std::size_t kRowBytes = 3 * static_cast<std::size_t>(kSize);
constexpr std::int64_t kImageBytes = static_cast<std::int64_t>(kRowBytes) * kSize;
using PagingBudget = TileBudget<1024>;

// Wall and processor seconds of one run. The machines these run on are
// shared and often loaded: the wall time then mostly measures waiting for a
// processor, so the processor time (user and system, this process only) is
// reported beside it.
struct PassTime
{
  double wall = -1; // negative: the pass failed
  double cpu = 0;
};

double ProcessCpuSeconds()
{
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// How long fn() takes. Every timed run starts with the page cache written
// out: whichever run came second would otherwise wait for the first one's
// 2.7 GB to reach the disk.
template <class Fn>
PassTime TimeFromCleanCache(Fn fn)
{
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  const double cpu = ProcessCpuSeconds();
  fn();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), ProcessCpuSeconds() - cpu};
}

// Row y's bytes: a pattern that differs per row, cheap to make and to check.
void MakeRow(std::vector<BYTE>& row, int y)
{
  std::memset(row.data(), static_cast<BYTE>(y * 7), row.size());
  std::memcpy(row.data(), &y, sizeof y);
}

bool RowMatches(const std::vector<BYTE>& row, int y)
{
  int stored;
  std::memcpy(&stored, row.data(), sizeof stored);
  return stored == y && row[kRowBytes / 2] == static_cast<BYTE>(y * 7) && row[kRowBytes - 1] == static_cast<BYTE>(y * 7);
}

// One image written and read back; false when a row came back changed.
bool PagedWriteRead()
{
  std::vector<BYTE> row(kRowBytes);
  bool ok = true;
  {
    CTiledImage img;
    img.Create(kSize, kSize, 24, 0xFFFFFF);
    for (int y = 0; y < kSize; ++y)
    {
      MakeRow(row, y);
      img.WriteRow(row.data(), y);
    }
    for (int y = 0; y < kSize && ok; ++y)
    {
      img.ReadRow(row.data(), y);
      ok = RowMatches(row, y);
    }
  }
  return ok;
}

// The same bytes through a plain file: tile-sized writes, then tile-sized
// reads. The file is removed after the timing, as the swap file is.
PassTime PlainWriteRead()
{
  CTiledImage layout;
  layout.AllocateTiles(kSize, kSize, 24, 4, 0, 0);
  const std::int64_t piece = layout.GetTile(0)->nBytes;
  std::vector<BYTE> buffer(static_cast<std::size_t>(piece), 0x5A);
  std::string path = BenchFolder() + "/reference.bin";
  const PassTime time = TimeFromCleanCache([&] {
    CFile f;
    f.Open(path, CFile::modeCreate | CFile::modeReadWrite);
    for (std::int64_t done = 0; done < kImageBytes; done += piece)
      f.Write(buffer.data(), static_cast<UINT>(std::min(piece, kImageBytes - done)));
    f.SeekToBegin();
    for (std::int64_t done = 0; done < kImageBytes; done += piece)
      f.ReadExact(buffer.data(), static_cast<UINT>(std::min(piece, kImageBytes - done)));
  });
  std::filesystem::remove(path);
  return time;
}

// One paged write and read in a new process: a fresh heap, a fresh tile
// memory and a new swap file of its own.
PassTime FirstPassInChild()
{
  int fds[2];
  if (::pipe(fds) != 0)
    return {};
  const pid_t pid = ::fork();
  if (pid == 0)
  {
    ::close(fds[0]);
    PassTime time;
    {
      PagingBudget budget;
      bool ok = true;
      time = TimeFromCleanCache([&] { ok = PagedWriteRead(); });
      if (!ok)
        time.wall = -1;
    }
    g_tileMemory.Shutdown();
    const bool sent = ::write(fds[1], &time, sizeof time) == static_cast<ssize_t>(sizeof time);
    ::_exit(sent ? 0 : 1); // no static destructors: the benchmark folder is the parent's
  }
  ::close(fds[1]);
  PassTime time;
  if (pid < 0 || ::read(fds[0], &time, sizeof time) != static_cast<ssize_t>(sizeof time))
    time = {};
  ::close(fds[0]);
  int status = 0;
  if (pid > 0)
    ::waitpid(pid, &status, 0);
  return time;
}

// Runs pass() and the plain reference once per iteration. "ratio" is wall
// time over wall time, "cpu_ratio" processor time over processor time (the
// kernel's writeback threads count for neither side).
template <class Pass>
void RunPaging(benchmark::State& state, Pass pass)
{
  BenchInput<PagingBudget>(); // no other benchmark's image is paged out into these figures
  PassTime paged{0, 0}, plain{0, 0};
  for (auto _ : state)
  {
    const PassTime one = pass();
    if (one.wall < 0)
    {
      state.SkipWithError("a row came back changed, or the pass failed");
      break;
    }
    state.SetIterationTime(one.wall);
    paged.wall += one.wall;
    paged.cpu += one.cpu;
    const PassTime reference = PlainWriteRead();
    plain.wall += reference.wall;
    plain.cpu += reference.cpu;
  }
  const double mb = 2.0 * static_cast<double>(kImageBytes) / (1 << 20) * static_cast<double>(state.iterations());
  state.counters["paged_MBps"] = mb / paged.wall;
  state.counters["plain_MBps"] = mb / plain.wall;
  state.counters["ratio"] = paged.wall / plain.wall;
  state.counters["cpu_ratio"] = paged.cpu / plain.cpu;
}

// The first pass: what a user opening a big design meets.
void BM_PagingFirstPass30000(benchmark::State& state)
{
  RunPaging(state, [&] { return FirstPassInChild(); });
}
BENCHMARK(BM_PagingFirstPass30000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

// Later passes in one process: the tile memory lives on from run to run, as
// it does in the program, so the swap file is rewritten in place and the
// buffers of one run's image serve the next one's.
void BM_PagingWriteRead30000(benchmark::State& state)
{
  RunPaging(state, [&] {
    bool ok = true;
    PassTime time = TimeFromCleanCache([&] { ok = PagedWriteRead(); });
    if (!ok)
      time.wall = -1;
    return time;
  });
  state.counters["swap_writes"] = static_cast<double>(g_tileMemory.GetSwapWrites());
}
BENCHMARK(BM_PagingWriteRead30000)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)->Repetitions(3);

} // namespace
