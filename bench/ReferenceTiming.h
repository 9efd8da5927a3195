#pragma once
// Timing a benchmark against its reference in the same run. These machines
// are shared, so an absolute time does not repeat from run to run; the ratio
// to a reference doing the same job on the same input does. Each iteration
// runs the job and then the reference, so both meet the same machine load.
#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>

// Runs job() and reference() once per iteration, then untimed() outside
// both timings. The benchmark's own time is the job's alone (register it
// with UseManualTime()); the counter "ratio" is the job's time over the
// reference's, summed over all iterations: 2 means the job takes twice as
// long as the reference. job() returns false when it failed, after calling
// state.SkipWithError; the loop then stops. Answers the job's total seconds,
// for rate counters.
template <class Job, class Reference, class Untimed>
double RunAgainstReference(benchmark::State& state, Job&& job, Reference&& reference, Untimed&& untimed)
{
  using Clock = std::chrono::steady_clock;
  double jobSeconds = 0, referenceSeconds = 0;
  for (auto _ : state)
  {
    const auto t0 = Clock::now();
    if (!job())
      break;
    const auto t1 = Clock::now();
    reference();
    const auto t2 = Clock::now();
    untimed();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    jobSeconds += seconds;
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  if (referenceSeconds > 0)
    state.counters["ratio"] = jobSeconds / referenceSeconds;
  return jobSeconds;
}

template <class Job, class Reference>
double RunAgainstReference(benchmark::State& state, Job&& job, Reference&& reference)
{
  return RunAgainstReference(state, std::forward<Job>(job), std::forward<Reference>(reference), [] {});
}
