#pragma once
// Waiting in a threaded test for what another thread brings about, with a
// generous limit, so a fault shows as a failed expectation, not a hung test.
#include <chrono>
#include <thread>

namespace riptest
{

// True as soon as condition() holds (looked at every millisecond); false
// when it still does not after limit.
template <class F>
bool Eventually(F condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition())
  {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

} // namespace riptest
