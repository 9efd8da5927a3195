#pragma once
// Sharing numbered units of work out to threads, with progress and Esc kept
// on the calling thread.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// Runs run(unit, scratch) for units 0 .. units - 1 on up to `threads`
// threads, the calling one included, each with a scratch of its own made by
// makeScratch() on that thread. Units go to whichever thread is free next.
// Only the calling thread calls step(unit), in order, for every unit taken so
// far (its progress steps, which throw at Esc), so Esc there or a failure on
// any thread stops the others at their next unit; every thread is joined
// before the failure goes on from the calling thread. A thread that cannot be
// started leaves its share to the others.
template <class MakeScratch, class Run, class Step>
void ShareUnits(int units, int threads, MakeScratch makeScratch, Run run, Step step)
{
  std::atomic<int> next{0};
  std::atomic<bool> stop{false};
  auto take = [&] { return stop.load(std::memory_order_relaxed) ? units : next.fetch_add(1); };
  threads = std::max(std::min(threads, units), 1);
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
  auto work = [&](int t) {
    try
    {
      auto s = makeScratch();
      for (int unit = take(); unit < units; unit = take())
        run(unit, s);
    }
    catch (...)
    {
      failures[static_cast<std::size_t>(t)] = std::current_exception();
      stop = true;
    }
  };
  std::vector<std::thread> workers;
  // Reserved, so that adding a started thread never reallocates: a throw
  // there would drop joinable threads while they write.
  workers.reserve(static_cast<std::size_t>(threads - 1));
  auto joinAll = [&] {
    stop = true;
    for (std::thread& worker : workers)
      worker.join();
    workers.clear();
  };
  try
  {
    for (int t = 1; t < threads; ++t)
      workers.emplace_back(work, t);
  }
  catch (const std::system_error&)
  {
    // Fewer threads to be had: the others share the work.
  }
  catch (...)
  {
    joinAll();
    throw;
  }
  int stepped = 0;
  auto stepTo = [&](int claimed) {
    for (; stepped < std::min(claimed, units) && !stop.load(std::memory_order_relaxed); ++stepped)
      step(stepped);
  };
  try
  {
    auto s = makeScratch();
    for (;;)
    {
      const int unit = take();
      stepTo(unit + 1);
      if (unit >= units)
        break;
      run(unit, s);
    }
    stepTo(units);
  }
  catch (...)
  {
    joinAll();
    throw;
  }
  joinAll();
  for (const std::exception_ptr& failure : failures)
    if (failure)
      std::rethrow_exception(failure);
}

// Runs work(from, to) over rows 0 .. rows - 1 cut into bands on up to
// `threads` threads, the calling one included, and step(to) on the calling
// thread for the bands taken, in order (progress; it throws at Esc). Every
// row is handled by exactly one call, so work that touches only its own rows
// (reading others' freely) gives the bytes of one pass from top to bottom. A
// band is a whole number of `align` rows (the rows of a tile band of the
// image written), so each thread writes the rows of its tiles in order; a
// few bands go to each thread, so one held back leaves its bands to others.
template <class Work, class Step>
void ForRowBands(int rows, int align, int threads, Work work, Step step)
{
  if (rows <= 0)
    return;
  threads = std::max(threads, 1);
  align = std::max(align, 1);
  const int wanted = threads * 4;
  const int units = (rows + align - 1) / align;
  const int per = std::max(1, (units + wanted - 1) / wanted) * align;
  const int bands = (rows + per - 1) / per;
  ShareUnits(
      bands, threads, [] { return 0; }, [&](int k, int&) { work(k * per, std::min(rows, (k + 1) * per)); },
      [&](int k) { step(std::min(rows, (k + 1) * per)); });
}
