#pragma once
// The plain loop the brush benchmarks measure against: every pixel of a
// rectangle of a 24-bit layer a third of the way to one colour, row by row.
#include "imaging/TiledImage.h"

#include <vector>

inline void BlendRect(CTiledImage& layer, int l, int t, int w, int h, std::vector<BYTE>& row)
{
  row.resize(static_cast<std::size_t>(w) * 3);
  const BYTE c[3] = {0xC0, 0x40, 0x20};
  for (int y = t; y < t + h; ++y)
  {
    layer.ReadRowSpan(row.data(), y, l, w);
    for (int i = 0; i < w * 3; ++i)
      row[i] = static_cast<BYTE>((row[i] * 170 + c[i % 3] * 85) / 255);
    layer.WriteRowSpan(row.data(), y, l, w);
  }
}

// The same over a rectangle (right and bottom exclusive).
inline void BlendRect(CTiledImage& layer, const RECT& r, std::vector<BYTE>& row)
{
  BlendRect(layer, static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
            static_cast<int>(r.bottom - r.top), row);
}
