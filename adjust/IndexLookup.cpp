/*
 * Maps rows of palette bytes through a table in blocks of eight, where Repeats spots a block of
 * equal bytes and Fill8 writes its single result, and does the last count % 8 pixels one by one.
 */
#include "adjust/IndexLookup.h"

#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && !defined(__clang__)
#define ORVO_SCALAR_LOOP __attribute__((optimize("no-tree-vectorize")))
#else
#define ORVO_SCALAR_LOOP
#endif

namespace
{

constexpr std::uint64_t kEach = 0x0101010101010101ull;

// Eight bytes from p that all equal p[0]?
bool Repeats(const BYTE* p)
{
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  // The product puts p[0] into all eight bytes: 5 becomes 0x0505050505050505.
  return v == p[0] * kEach;
}

void Fill8(BYTE* p, BYTE value)
{
  const std::uint64_t v = value * kEach;
  // memcpy lets p have any alignment.
  std::memcpy(p, &v, 8);
}

} // namespace

ORVO_SCALAR_LOOP void LookUpIndices(const BYTE* map, const BYTE* src, BYTE* dst, int count)
{
  int x = 0;
  for (; x + 8 <= count; x += 8)
  {
    if (Repeats(src + x))
    {
      Fill8(dst + x, map[src[x]]);
      continue;
    }
    for (int i = x; i < x + 8; ++i)
      dst[i] = map[src[i]];
  }
  for (; x < count; ++x)
    dst[x] = map[src[x]];
}

ORVO_SCALAR_LOOP void LookUpPairs(const BYTE* pair, const BYTE* a, const BYTE* b, BYTE* out, int count)
{
  int x = 0;
  for (; x + 8 <= count; x += 8)
  {
    // Both checked before out, which may be a or b, changes.
    if (Repeats(a + x) && Repeats(b + x))
    {
      // a is the high byte of the entry number: a 2 with b 3 reads entry 515.
      Fill8(out + x, pair[(static_cast<unsigned>(a[x]) << 8) | b[x]]);
      continue;
    }
    for (int i = x; i < x + 8; ++i)
      out[i] = pair[(static_cast<unsigned>(a[i]) << 8) | b[i]];
  }
  for (; x < count; ++x)
    out[x] = pair[(static_cast<unsigned>(a[x]) << 8) | b[x]];
}
