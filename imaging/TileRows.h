#pragma once
// CTileRows: a rectangle of an image read straight from its tiles, for the
// turning kernels and the paste transform.
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

// The rows of a rectangle of an image, straight in its tiles: every tile the
// rectangle overlaps stays pinned until the next Pin or the end, and the start
// of each of its rows in the rectangle is kept per tile column.
class CTileRows
{
public:
  // Columns x0 .. x1 - 1 and rows y0 .. y1 - 1, inside the image, not empty.
  void Pin(CTiledImage& image, int x0, int y0, int x1, int y1)
  {
    m_pins.clear();
    const int il = image.m_nInterleave, band = il * image.m_nTileHeight;
    m_tileWidth = image.m_nTileWidth;
    m_firstColumn = x0 / m_tileWidth;
    m_top = y0;
    m_height = y1 - y0;
    const int columns = (x1 - 1) / m_tileWidth - m_firstColumn + 1;
    m_starts.assign(static_cast<std::size_t>(columns) * m_height, nullptr);
    // Tile row k of a band holds the band's rows k, k + il, k + 2 il, ...
    for (int bandTop = y0 - y0 % band; bandTop < y1; bandTop += band)
      for (int k = 0; k < il; ++k)
      {
        const int tileRow = bandTop / band * il + k;
        if (tileRow >= image.m_nTileRows)
          break;
        for (int c = 0; c < columns; ++c)
        {
          IMAGETILE* t = image.GetTile(tileRow * image.m_nTilesX + m_firstColumn + c);
          const int first = y0 > t->y ? (y0 - t->y + il - 1) / il : 0;
          const int last = std::min(t->rows - 1, (y1 - 1 - t->y) / il);
          if (y1 - 1 < t->y || first > last)
            continue;
          const BYTE* data = m_pins.emplace_back(t).Data();
          for (int m = first; m <= last; ++m)
            m_starts[static_cast<std::size_t>(c) * m_height + (t->y + m * il - y0)] =
              data + static_cast<std::size_t>(m) * t->stride;
        }
      }
  }

  // Unpins every tile.
  void Release() { m_pins.clear(); }

  int TileWidth() const { return m_tileWidth; }
  // The starts of the rectangle's rows in tile column c, top row first.
  const BYTE* const* ColumnStarts(int c) const
  {
    return m_starts.data() + static_cast<std::size_t>(c - m_firstColumn) * m_height;
  }

  // Pixel x of row y of the rectangle.
  template <int Bpp>
  const BYTE* At(int x, int y) const
  {
    const int c = x / m_tileWidth;
    return m_starts[static_cast<std::size_t>(c - m_firstColumn) * m_height + (y - m_top)] +
           static_cast<std::size_t>(x - c * m_tileWidth) * Bpp;
  }

  // Asks the cache for columns x0 .. x1 - 1 of row y before they are read.
  // Rows next to each other lie in different tiles, so the hardware does not
  // see a stream to fetch ahead; a run of short reads down the rows would
  // otherwise wait for memory at every row.
  template <int Bpp>
  void Prefetch(int x0, int x1, int y) const
  {
    for (int x = x0; x < x1;)
    {
      const int end = std::min(x1, (x / m_tileWidth + 1) * m_tileWidth);
      const BYTE* p = At<Bpp>(x, y);
      for (std::size_t k = 0; k < static_cast<std::size_t>(end - x) * Bpp; k += 64)
        __builtin_prefetch(p + k);
      __builtin_prefetch(p + static_cast<std::size_t>(end - x) * Bpp - 1);
      x = end;
    }
  }

  // Copies columns x0 .. x1 - 1 of rows y0 .. y1 - 1 (inside the pinned
  // rectangle) to out, rows stride bytes apart (upwards when negative).
  template <int Bpp>
  void Copy(int x0, int y0, int x1, int y1, BYTE* out, std::ptrdiff_t stride) const
  {
    for (int y = y0; y < std::min(y0 + kAhead, y1); ++y)
      Prefetch<Bpp>(x0, x1, y);
    for (int y = y0; y < y1; ++y, out += stride)
    {
      if (y + kAhead < y1)
        Prefetch<Bpp>(x0, x1, y + kAhead);
      for (int x = x0; x < x1;)
      {
        const int end = std::min(x1, (x / m_tileWidth + 1) * m_tileWidth);
        std::memcpy(out + static_cast<std::size_t>(x - x0) * Bpp, At<Bpp>(x, y), static_cast<std::size_t>(end - x) * Bpp);
        x = end;
      }
    }
  }

  static constexpr int kAhead = 8; // rows asked for ahead of the one read

private:
  std::vector<CTilePin> m_pins;
  std::vector<const BYTE*> m_starts;
  int m_tileWidth = 1, m_firstColumn = 0, m_top = 0, m_height = 0;
};
