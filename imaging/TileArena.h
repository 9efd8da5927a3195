// Memory for tile buffers.
//
// A big design's first pass fills the whole tile budget with new memory, and
// what makes new memory slow is not the copying but the kernel mapping it in
// one 4 KB page at a time: on some virtual machines each of those faults costs
// more than writing the page to the swap file. The arena takes memory in large
// regions that ask the kernel for huge pages, so a 1 GB budget is mapped in a
// few hundred faults instead of a quarter of a million, and it hands out
// buffers of one size from each region. Small buffers (packed tiles, narrow
// tiles) go to malloc as before.
#pragma once

#include "platform/core/Types.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

class CTileArena
{
public:
  // Buffers of at least this many bytes come from the arena's regions.
  static constexpr std::size_t kMinArenaBytes = 0x10000;  // 64 KB
  static constexpr std::size_t kRegionBytes = 0x2000000; // 32 MB, a multiple of the 2 MB huge page

  CTileArena() = default;
  CTileArena(const CTileArena&) = delete;
  CTileArena& operator=(const CTileArena&) = delete;
  ~CTileArena();

  // bytes of memory, or nullptr when none is left. Thread-safe.
  BYTE* Alloc(std::size_t bytes);
  // Gives back a buffer Alloc returned; false when p is not the arena's (a
  // malloc'd buffer), true for nullptr. A region whose buffers are all back
  // is kept mapped for the next region needed while the kept regions hold
  // at most kKeptBytes, and returned to the system otherwise.
  bool Free(BYTE* p);

  // Empty regions kept mapped at most, in bytes. An operation that makes a
  // large image or buffer and drops it (a correction's result, a warp's
  // buffer, the undo pool grown for a big step) finds its memory already
  // mapped the next time instead of faulting every page in again, which on
  // some virtual machines costs more than the operation itself.
  static constexpr std::size_t kKeptBytes = 0x20000000; // 512 MB

  // Regions mapped now, the kept empty ones included (for tests).
  std::size_t GetRegionCount() const;

private:
  struct REGION
  {
    BYTE* base = nullptr;
    std::size_t bytes = 0;  // mapped length
    std::size_t slot = 0;   // size of each buffer it hands out
    std::size_t bumped = 0; // bytes handed out at least once, from base on
    std::size_t live = 0;   // buffers out now
    std::vector<BYTE*> free;
  };

  static std::size_t SlotFor(std::size_t bytes);
  REGION* MapRegion(std::size_t slot);
  void RetireRegion(REGION* region);

  mutable std::mutex m_mutex;
  std::map<const BYTE*, REGION> m_regions; // by base address
  // Per slot size, the regions that may still hand out a buffer.
  std::map<std::size_t, std::vector<REGION*>> m_open;
  // Empty regions kept mapped (base, mapped length), newest last, so that
  // what is made and dropped over and over is not mapped and faulted in
  // each time.
  std::vector<std::pair<BYTE*, std::size_t>> m_kept;
  std::size_t m_nKeptBytes = 0;
};
