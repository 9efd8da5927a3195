#pragma once
// The large inputs of the image-model benchmarks (images of up to a gigabyte
// and flat copies of their pixels) are built once and shared by every run of
// the benchmarks that use them. Only one is kept at a time: asking for another
// frees the last one first, so the program holds one input, never all of them.
// The benchmarks of one source file run one after another, so each input is
// built once.
#include "bench/BenchFolder.h"
#include "imaging/TileMemory.h"
#include "platform/core/SystemInfo.h"

#include <memory>

// The tile memory the inputs' images live in: the machine's memory as the
// budget, the swap file in the program's own folder (never in the shared
// temporary folder, where the program's own swap file lies). Started once:
// starting it again would forget tiles of images still alive.
inline void StartBenchTileMemory()
{
  static const bool started = [] {
    g_tileMemory.Init(GetTotalPhysicalMemory(), 25, BenchFolder());
    return true;
  }();
  (void)started;
}

struct BenchInputSlot
{
  const void* key = nullptr; // identifies the type held
  std::shared_ptr<void> object;
};

inline BenchInputSlot& TheBenchInputSlot()
{
  static BenchInputSlot slot;
  return slot;
}

// The input of type T, built by its default constructor on first use after
// another input was held.
template <class T>
T& BenchInput()
{
  static const char key = 0; // one address per type
  BenchInputSlot& slot = TheBenchInputSlot();
  if (slot.key != &key)
  {
    slot.object.reset(); // free the last input before building the next
    slot.key = nullptr;
    slot.object = std::make_shared<T>();
    slot.key = &key;
  }
  return *static_cast<T*>(slot.object.get());
}
