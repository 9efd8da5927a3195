#include "imaging/ColorIndexOps.h"

#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <new>
#include <vector>

namespace {

using ColorSet = std::array<bool, 256>;

ColorSet MakeColorSet(const BYTE* colors, int ncolors)
{
  ColorSet set{};
  for (int i = 0; colors && i < ncolors; ++i)
    set[colors[i]] = true;
  return set;
}

// A tile that was never written and has no copy anywhere: every pixel is the
// blank byte, and fetching it would only give it memory.
bool IsBlankTile(const IMAGETILE* tile)
{
  return (tile->nFlags & (TILE_IN_MEMORY | TILE_IN_SWAP | TILE_IN_FILE)) == 0;
}

// Maps every pixel of an 8-bit image through map, tile by tile, and the
// preview with it. Touches each tile once and allocates nothing.
void RemapImage(CTiledImage* image, const BYTE (&map)[256])
{
  if (!image || image->m_nBits != 8 || !image->m_bTilesAllocated)
    return;
  bool identity = true;
  for (int v = 0; v < 256 && identity; ++v)
    identity = map[v] == v;
  if (identity)
    return;
  const BYTE blank = image->GetBlankByte();
  bool changed = false;
  for (int i = 0, n = image->GetTileCount(); i < n; ++i)
  {
    IMAGETILE* t = image->GetTile(i);
    if (map[blank] == blank && IsBlankTile(t))
      continue;
    BYTE* data = image->GetTileData(t);
    bool tileChanged = false;
    for (int r = 0; r < t->rows; ++r)
    {
      BYTE* row = data + static_cast<std::size_t>(r) * t->stride;
      for (int c = 0; c < t->width; ++c)
      {
        BYTE v = map[row[c]];
        if (v != row[c])
        {
          row[c] = v;
          tileChanged = true;
        }
      }
    }
    if (tileChanged)
    {
      image->MarkTileWritten(t);
      changed = true;
    }
  }
  if (changed && image->m_pPreview)
    for (BYTE& b : image->m_pPreview->pBits)
      b = map[b];
}

// Number of pixels in a tile that are set (1-bit) or listed (8-bit); the
// bits or bytes of a row's padding are not pixels.
std::int64_t CountTile(CTiledImage* image, IMAGETILE* t, const ColorSet& listed)
{
  const std::int64_t pixels = static_cast<std::int64_t>(t->width) * t->rows;
  if (IsBlankTile(t))
    return image->m_nBits == 1 ? 0 : listed[image->GetBlankByte()] ? pixels : 0;
  const BYTE* data = image->GetTileData(t);
  std::int64_t count = 0;
  for (int r = 0; r < t->rows; ++r)
  {
    const BYTE* row = data + static_cast<std::size_t>(r) * t->stride;
    if (image->m_nBits == 1)
    {
      int whole = t->width / 8;
      for (int b = 0; b < whole; ++b)
        count += std::popcount(static_cast<unsigned>(row[b]));
      if (int rest = t->width % 8)
        count += std::popcount(static_cast<unsigned>(row[whole] & ((0xFF00u >> rest) & 0xFF)));
    }
    else
      for (int c = 0; c < t->width; ++c)
        count += listed[row[c]];
  }
  return count;
}

enum class RegionChange
{
  Shrink,
  Grow,
};

// The span of a row that an operation changed, for putting it back.
struct CHANGEDSPAN
{
  int y;
  int x;
  int count;
};

void ChangeColorRegion(CTiledImage* image, const BYTE* colors, int ncolors, BYTE key, CTimedProgressCtrl* progress,
                       int offset, RegionChange change)
{
  if (!image || image->m_nBits != 8 || !image->m_bTilesAllocated || image->m_nWidth <= 0 || image->m_nHeight <= 0)
    return;
  const ColorSet listed = MakeColorSet(colors, ncolors);
  if (std::none_of(listed.begin(), listed.end(), [](bool b) { return b; }))
    return;
  const int W = image->m_nWidth;
  const int H = image->m_nHeight;
  const std::size_t span = static_cast<std::size_t>(W) + 2;

  // The original pixels of every changed span go to a scratch image of the
  // same size, so that an abort can put them back. It is tiled like any image:
  // only the tiles it needs take memory, and the tile memory may page them
  // out, so the rollback never needs the whole image in memory.
  CTiledImage saved;
  std::vector<CHANGEDSPAN> changed;
  try
  {
    // The neighbours across the edges, read before anything changes: the
    // columns left and right of the image, the rows above and below.
    std::vector<BYTE> left(H), right(H), below(span);
    std::vector<BYTE> prev(span), cur(span), next(span), out(W);
    image->GetRect(-1, 0, 1, H, left.data(), 0xFF);
    image->GetRect(W, 0, 1, H, right.data(), 0xFF);
    image->GetRow(-1, H, W + 2, below.data(), 0xFF);
    image->GetRow(-1, -1, W + 2, cur.data(), 0xFF);
    // Row y of the image with its two edge pixels; only rows below the one
    // being written are read, so they are still the original ones.
    auto readRow = [&](int y, std::vector<BYTE>& row) {
      if (y == H)
      {
        row = below;
        return;
      }
      row[0] = left[y];
      image->ReadRow(row.data() + 1, y);
      row[W + 1] = right[y];
    };
    readRow(0, next);

    for (int y = 0; y < H; ++y)
    {
      if (progress)
        StepOrBreak(*progress, offset + y);
      std::swap(prev, cur);
      std::swap(cur, next);
      readRow(y + 1, next);

      int first = W, last = -1;
      for (int x = 0; x < W; ++x)
      {
        const BYTE c = cur[x + 1];
        BYTE v = c;
        if (change == RegionChange::Shrink)
        {
          if (c == key)
          {
            const BYTE around[4] = {cur[x], cur[x + 2], prev[x + 1], next[x + 1]};
            for (BYTE n : around)
              if (listed[n])
              {
                v = n;
                break;
              }
          }
        }
        else if (listed[c] && (cur[x] == key || cur[x + 2] == key || prev[x + 1] == key || next[x + 1] == key))
          v = key;
        out[x] = v;
        if (v != c)
        {
          first = std::min(first, x);
          last = x;
        }
      }
      if (last < 0)
        continue;
      // Only the changed span is written, so unchanged tiles stay clean.
      const int count = last - first + 1;
      if (!saved.m_bTilesAllocated)
        saved.AllocateTiles(W, H, 8, 4, 0, 0);
      saved.WriteRowSpan(cur.data() + 1 + first, y, first, count);
      changed.push_back({y, first, count});
      image->WriteRowSpan(out.data() + first, y, first, count);
    }
  }
  catch (...)
  {
    // Put back what was changed, the last span first, then pass the failure
    // on; a failed allocation travels as the system's memory exception.
    std::vector<BYTE> row;
    if (!changed.empty())
      row.resize(static_cast<std::size_t>(W));
    for (auto it = changed.rbegin(); it != changed.rend(); ++it)
    {
      saved.ReadRowSpan(row.data(), it->y, it->x, it->count);
      image->WriteRowSpan(row.data(), it->y, it->x, it->count);
    }
    try
    {
      throw;
    }
    catch (const std::bad_alloc&)
    {
      ThrowMemoryException();
    }
  }
}

} // namespace

void PackColorMask1(BYTE* dst, const BYTE* src, int count, const BYTE* colors, int ncolors)
{
  if (count <= 0)
    return;
  const ColorSet listed = MakeColorSet(colors, ncolors);
  for (int i = 0; i < count; i += 8)
  {
    unsigned b = 0;
    for (int k = 0; k < 8; ++k)
      b = (b << 1) | (i + k < count && listed[src[i + k]] ? 1u : 0u);
    dst[i / 8] = static_cast<BYTE>(b);
  }
}

void PackColorMask2(BYTE* dst, const BYTE* src, int count, const BYTE* colors, int ncolors)
{
  if (count <= 0)
    return;
  const ColorSet listed = MakeColorSet(colors, ncolors);
  for (int i = 0; i < count; i += 4)
  {
    unsigned b = 0;
    for (int k = 0; k < 4; ++k)
      b = (b << 2) | (i + k < count && listed[src[i + k]] ? 3u : 0u);
    dst[i / 4] = static_cast<BYTE>(b);
  }
}

int GetColorCoverage(CTiledImage* image, const BYTE* colors, int ncolors)
{
  if (!image || !image->m_bTilesAllocated || (image->m_nBits != 1 && image->m_nBits != 8) || image->m_nWidth <= 0 ||
      image->m_nHeight <= 0)
    return 0;
  const ColorSet listed = MakeColorSet(colors, ncolors);
  std::uint64_t count = 0;
  for (int i = 0, n = image->GetTileCount(); i < n; ++i)
    count += static_cast<std::uint64_t>(CountTile(image, image->GetTile(i), listed));
  const std::uint64_t total = static_cast<std::uint64_t>(image->m_nWidth) * static_cast<std::uint64_t>(image->m_nHeight);
  // count <= total, and an image whose pixels all have tile records holds far
  // fewer than 2^56 of them, so 200 x count fits.
  const std::uint64_t percent = (200 * count + total) / (2 * total);
  return static_cast<int>(std::min<std::uint64_t>(percent, 100));
}

void MergeColors(CTiledImage* image, const BYTE* colors, int count)
{
  if (!colors || count <= 1)
    return;
  BYTE map[256];
  for (int v = 0; v < 256; ++v)
    map[v] = static_cast<BYTE>(v);
  for (int i = 1; i < count; ++i)
    map[colors[i]] = colors[0];
  RemapImage(image, map);
}

void ReplaceColors(CTiledImage* image, const BYTE* from, const BYTE* to, int count)
{
  if (!from || !to || count <= 0)
    return;
  BYTE map[256];
  for (int v = 0; v < 256; ++v)
    map[v] = static_cast<BYTE>(v);
  // Backwards, so the first entry for an index is the one that stays.
  for (int i = count - 1; i >= 0; --i)
    map[from[i]] = to[i];
  RemapImage(image, map);
}

void ShrinkColorRegion(CTiledImage* image, const BYTE* colors, int ncolors, BYTE key, CTimedProgressCtrl* progress,
                       int offset)
{
  ChangeColorRegion(image, colors, ncolors, key, progress, offset, RegionChange::Shrink);
}

void GrowColorRegion(CTiledImage* image, const BYTE* colors, int ncolors, BYTE key, CTimedProgressCtrl* progress,
                     int offset)
{
  ChangeColorRegion(image, colors, ncolors, key, progress, offset, RegionChange::Grow);
}
