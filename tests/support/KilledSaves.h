#pragma once
// A save killed at random points, many times over: each round puts the old
// bytes back, runs the save in a forked child whose file size limit stops it
// at a random byte (tests/support/SaveStoppedMidWrite.h), kills the child
// there and reads the file. A save that replaces its file whole leaves the
// old bytes or the new ones after every kill, never anything else.
#include "tests/support/SaveStoppedMidWrite.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

struct KILLEDSAVES
{
  int rounds = 0;
  int stopped = 0;     // kills that found the save in the middle of a write
  int broken = 0;      // files neither old nor new after a kill
  std::string example; // the first of them
};

inline std::string KilledSaveBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// save writes path; the new bytes are what it leaves when it runs to the end.
inline KILLEDSAVES KillSavesAtRandom(const std::string& path, const std::string& old,
                                     const std::function<void()>& save, int rounds, unsigned seed = 96)
{
  auto putOld = [&] { std::ofstream(path, std::ios::binary | std::ios::trunc) << old; };
  putOld();
  save();
  const std::string fresh = KilledSaveBytes(path);
  std::mt19937 rng(seed);
  // Up to the largest file the save writes on its way (a profile written key
  // by key passes through files of every size up to the last).
  std::uniform_int_distribution<rlim_t> limit(0, std::max(old.size(), fresh.size()) + 1);
  KILLEDSAVES r;
  for (int i = 0; i < rounds; ++i)
  {
    putOld();
    CSaveStoppedMidWrite stop(save, limit(rng));
    r.stopped += stop.Stopped() ? 1 : 0;
    stop.Kill();
    ++r.rounds;
    const std::string now = KilledSaveBytes(path);
    if (now != old && now != fresh && r.broken++ == 0)
      r.example = now;
  }
  return r;
}
