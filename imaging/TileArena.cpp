#include "imaging/TileArena.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ORVO_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVO_ARENA_ASAN 1
#endif
#endif

#ifdef ORVO_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr std::size_t kPage = 0x1000;
constexpr std::size_t kHugePage = 0x200000;

std::size_t RoundUp(std::size_t n, std::size_t to)
{
  return (n + to - 1) / to * to;
}

// The address sanitizer sees arena memory as the heap it is: buffers handed
// out are open for exactly their size, everything else in a region is closed,
// so reading past a tile or after its release is caught as with malloc.
void Close(const BYTE* p, std::size_t bytes)
{
#ifdef ORVO_ARENA_ASAN
  ASAN_POISON_MEMORY_REGION(p, bytes);
#else
  (void)p;
  (void)bytes;
#endif
}

void Open(const BYTE* p, std::size_t bytes)
{
#ifdef ORVO_ARENA_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
  (void)p;
  (void)bytes;
#endif
}

// length bytes at a huge-page boundary, or nullptr.
BYTE* MapAligned(std::size_t length)
{
  const std::size_t padded = length + kHugePage;
  void* raw = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED)
    return nullptr;
  auto* start = static_cast<BYTE*>(raw);
  const auto addr = reinterpret_cast<std::uintptr_t>(start);
  BYTE* base = start + (RoundUp(addr, kHugePage) - addr);
  if (base > start)
    ::munmap(start, static_cast<std::size_t>(base - start));
  BYTE* end = start + padded;
  if (end > base + length)
    ::munmap(base + length, static_cast<std::size_t>(end - (base + length)));
  // Only a hint: without transparent huge pages the region still works.
  ::madvise(base, length, MADV_HUGEPAGE);
  return base;
}

} // namespace

CTileArena::~CTileArena()
{
  for (auto& [base, region] : m_regions)
  {
    Open(region.base, region.bytes);
    ::munmap(region.base, region.bytes);
  }
  for (auto [base, bytes] : m_kept)
  {
    Open(base, bytes);
    ::munmap(base, bytes);
  }
}

std::size_t CTileArena::SlotFor(std::size_t bytes)
{
  return RoundUp(std::max<std::size_t>(bytes, 1), kPage);
}

CTileArena::REGION* CTileArena::MapRegion(std::size_t slot)
{
  std::size_t bytes = std::max(kRegionBytes, RoundUp(slot, kHugePage));
  BYTE* base;
  // The smallest kept region that holds the slot, the newest of those.
  auto kept = m_kept.end();
  for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
    if (it->second >= bytes && (kept == m_kept.end() || it->second <= kept->second))
      kept = it;
  if (kept != m_kept.end())
  {
    base = kept->first;
    bytes = kept->second;
    m_nKeptBytes -= bytes;
    m_kept.erase(kept);
  }
  else
  {
    base = MapAligned(bytes);
    if (!base)
      return nullptr;
    Close(base, bytes);
  }
  REGION& region = m_regions[base];
  region.base = base;
  region.bytes = bytes;
  region.slot = slot;
  m_open[slot].push_back(&region);
  return &region;
}

void CTileArena::RetireRegion(REGION* region)
{
  auto open = m_open.find(region->slot);
  if (open != m_open.end())
  {
    std::erase(open->second, region);
    if (open->second.empty())
      m_open.erase(open);
  }
  BYTE* base = region->base;
  const std::size_t bytes = region->bytes;
  m_regions.erase(base);
  Close(base, bytes);
  // Kept regions are resident and outside the tile budget: their total is
  // bounded, and what does not fit goes back to the system.
  if (m_nKeptBytes + bytes <= kKeptBytes)
  {
    m_kept.emplace_back(base, bytes);
    m_nKeptBytes += bytes;
    return;
  }
  Open(base, bytes);
  ::munmap(base, bytes);
}

BYTE* CTileArena::Alloc(std::size_t bytes)
{
  const std::size_t slot = SlotFor(bytes);
  std::lock_guard<std::mutex> lock(m_mutex);
  auto open = m_open.find(slot);
  REGION* region = open != m_open.end() && !open->second.empty() ? open->second.back() : MapRegion(slot);
  if (!region)
    return nullptr;
  BYTE* p;
  if (!region->free.empty())
  {
    p = region->free.back();
    region->free.pop_back();
  }
  else
  {
    p = region->base + region->bumped;
    region->bumped += slot;
  }
  ++region->live;
  // A region with nothing left to hand out leaves the open list until a
  // buffer comes back.
  if (region->free.empty() && region->bumped + slot > region->bytes)
  {
    auto& list = m_open[slot];
    std::erase(list, region);
    if (list.empty())
      m_open.erase(slot);
  }
  Open(p, bytes);
  return p;
}

bool CTileArena::Free(BYTE* p)
{
  if (!p)
    return true;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_regions.upper_bound(p);
  if (it == m_regions.begin())
    return false;
  --it;
  REGION& region = it->second;
  if (p >= region.base + region.bytes)
    return false;
  const bool wasFull = region.free.empty() && region.bumped + region.slot > region.bytes;
  --region.live;
  if (region.live == 0)
  {
    RetireRegion(&region);
    return true;
  }
  Close(p, region.slot);
  region.free.push_back(p);
  if (wasFull)
    m_open[region.slot].push_back(&region);
  return true;
}

std::size_t CTileArena::GetRegionCount() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_regions.size() + m_kept.size();
}
