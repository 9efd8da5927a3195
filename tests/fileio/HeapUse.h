#pragma once
// How much a reader allocates: every heap allocation made while a callable
// runs, summed (what was freed meanwhile is not subtracted, so the sum bounds
// the peak from above). The sanitizer runtimes the tests run under report
// each allocation to a hook, libtiff's, libjpeg's and Little CMS's included;
// without such a runtime the sum is unknown (-1).
#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" {
// The sanitizer runtimes' allocator interface, declared weak so that the
// tests also link without one.
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                              void (*freeHook)(const volatile void*)) __attribute__((weak));
}

namespace heap_use {

inline std::atomic<bool> g_counting{false};
inline std::atomic<std::uint64_t> g_bytes{0};

inline void OnMalloc(const volatile void*, std::size_t bytes)
{
  if (g_counting.load(std::memory_order_relaxed))
    g_bytes.fetch_add(bytes, std::memory_order_relaxed);
}

inline void OnFree(const volatile void*)
{
}

// The hooks stay installed for the process's life (the runtime cannot take
// them back); they count only while a measurement runs.
inline bool Installed()
{
  static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return installed;
}

} // namespace heap_use

// Bytes allocated while run() ran, or -1 when nothing reports allocations.
template <class Run>
std::int64_t BytesAllocatedBy(Run&& run)
{
  const bool known = heap_use::Installed();
  heap_use::g_bytes = 0;
  heap_use::g_counting = true;
  struct Stop
  {
    ~Stop() { heap_use::g_counting = false; }
  } stop;
  run();
  return known ? static_cast<std::int64_t>(heap_use::g_bytes.load()) : -1;
}
