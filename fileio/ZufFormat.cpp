// Records of the tiled layer format and the space bookkeeping of its saves
// (layout in detail/ZufFormat.h).
#include "fileio/detail/ZufFormat.h"

#include "platform/core/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace zuf_detail {

// Packs the header, directory entries and tile records into little-endian blocks, computes tile
// counts, and finds free file ranges for a save. An encoder and its decoder must agree on each
// field's offset. CZufSpace collects ranges through Take in whatever order they come; Allocate and
// End sort and merge them before relying on them.
void EncodeZufHeader(int entries, std::uint32_t directoryOffset, BYTE out[ZUF_HEADER_SIZE])
{
  std::memset(out, 0, ZUF_HEADER_SIZE);
  PutLE32(out, ZUF_MAGIC);
  PutLE32(out + 4, static_cast<std::uint32_t>(entries));
  PutLE32(out + 8, directoryOffset);
}

void EncodeDirEntry(const ZUFDIRENTRY& e, BYTE out[ZUF_DIRENTRY_SIZE])
{
  PutLE32(out, static_cast<std::uint32_t>(e.tag));
  PutLE32(out + 4, static_cast<std::uint32_t>(e.count));
  PutLE32(out + 8, e.offset);
  for (int i = 0; i < 4; ++i)
    PutLE32(out + 12 + 4 * i, static_cast<std::uint32_t>(e.values[i]));
}

ZUFDIRENTRY DecodeDirEntry(const BYTE in[ZUF_DIRENTRY_SIZE])
{
  ZUFDIRENTRY e;
  e.tag = GetLE32s(in);
  e.count = GetLE32s(in + 4);
  e.offset = GetLE32(in + 8);
  for (int i = 0; i < 4; ++i)
    e.values[i] = GetLE32s(in + 12 + 4 * i);
  return e;
}

void EncodeTileRec(const ZUFTILEREC& r, BYTE out[ZUF_TILEREC_SIZE])
{
  std::memset(out, 0, ZUF_TILEREC_SIZE);
  PutLE32(out, static_cast<std::uint32_t>(r.present));
  PutLE32(out + 4, static_cast<std::uint32_t>(r.length));
  PutLE32(out + 8, static_cast<std::uint32_t>(r.slot));
  PutLE32(out + 12, static_cast<std::uint32_t>(r.packed));
  PutLE32(out + 16, r.offset);
}

ZUFTILEREC DecodeTileRec(const BYTE in[ZUF_TILEREC_SIZE])
{
  ZUFTILEREC r;
  r.present = GetLE32s(in);
  r.length = GetLE32s(in + 4);
  r.slot = GetLE32s(in + 8);
  r.packed = GetLE32s(in + 12);
  r.offset = GetLE32(in + 16);
  return r;
}

std::int64_t ZufTilesPerRow(std::int64_t width, std::int64_t tileWidth)
{
  return (width + tileWidth - 1) / tileWidth;
}

// Full bands give interleave tile rows each; a remainder adds one per leftover line, up to
// interleave. Height 514, interleave 4, tileHeight 64: two bands of 256 give 8, the 2 lines left
// give 2, so 10.
std::int64_t ZufTileRows(std::int64_t height, std::int64_t interleave, std::int64_t tileHeight)
{
  std::int64_t band = interleave * tileHeight;
  return interleave * (height / band) + std::min(height % band, interleave);
}

void CZufSpace::Take(std::int64_t begin, std::int64_t length)
{
  if (length <= 0 || begin < 0)
    return;
  m_taken.push_back({begin, begin + length});
  m_bSorted = false;
}

// Const, yet it reorders m_taken, so iterators into the list do not survive it.
void CZufSpace::Normalize() const
{
  if (m_bSorted)
    return;
  std::sort(m_taken.begin(), m_taken.end(), [](const EXTENT& a, const EXTENT& b) { return a.begin < b.begin; });
  std::vector<EXTENT> merged;
  for (const EXTENT& e : m_taken)
  {
    // Touching ranges merge too; max keeps a contained range from shortening the result.
    if (!merged.empty() && e.begin <= merged.back().end)
      merged.back().end = std::max(merged.back().end, e.end);
    else
      merged.push_back(e);
  }
  m_taken.swap(merged);
  m_bSorted = true;
}

std::int64_t CZufSpace::Allocate(std::int64_t length)
{
  Normalize();
  std::int64_t pos = ZUF_HEADER_SIZE;
  for (const EXTENT& e : m_taken)
  {
    if (e.end <= pos)
      continue;
    // First fit: with pos at 100 and the next range at 150, a length of 50 fits but 60 moves on
    // past that range.
    if (e.begin >= pos + length)
      break;
    pos = std::max(pos, e.end);
  }
  // Reserved at once, so the next call cannot return the same bytes.
  Take(pos, length);
  return pos;
}

std::int64_t CZufSpace::End() const
{
  Normalize();
  // After merging, the last range has the highest end.
  return m_taken.empty() ? ZUF_HEADER_SIZE : std::max<std::int64_t>(ZUF_HEADER_SIZE, m_taken.back().end);
}

namespace {
ZufWriteHook g_pZufWriteHook = nullptr;
} // namespace

// Returns the previous hook so that the caller can restore it.
ZufWriteHook SetZufWriteHook(ZufWriteHook hook)
{
  ZufWriteHook old = g_pZufWriteHook;
  g_pZufWriteHook = hook;
  return old;
}

ZufWriteHook GetZufWriteHook()
{
  return g_pZufWriteHook;
}

} // namespace zuf_detail
