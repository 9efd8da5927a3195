#pragma once
// Layers of the retouch filter tests: random pixels with a fixed seed, in
// the tile geometry asked for (small tiles give many blocks and bands).
#include "imaging/TiledImage.h"

#include <memory>
#include <random>
#include <vector>

// An 8-bit grey layer (separation state 2, grey ramp) or a 24-bit layer of
// random bytes; whiteShare of the 8-bit pixels are 255, the background of
// the grey filters. tileWidth / tileHeight 0 take the default geometry.
inline std::unique_ptr<CTiledImage> RandomFilterLayer(int bits, int width, int height, unsigned seed,
                                                      int whiteShare = 0, int tileWidth = 0, int tileHeight = 0)
{
  auto layer = std::make_unique<CTiledImage>();
  layer->Create(width, height, WORD(bits), bits == 8 ? 255 : 0xFFFFFF);
  if (tileWidth || tileHeight)
  {
    // Keeps the settings Create gave (grey ramp, separation state 2).
    const int sepType = layer->m_nSepType;
    layer->AllocateTiles(width, height, bits, 4, tileWidth, tileHeight);
    layer->m_nSepType = sepType;
  }
  std::mt19937 random(seed);
  const int bpp = bits == 24 ? 3 : 1;
  std::vector<BYTE> row(size_t(width) * size_t(bpp));
  for (int y = 0; y < height; ++y)
  {
    for (BYTE& b : row)
      b = BYTE(random() % 100 < unsigned(whiteShare) ? 255 : random() % 256);
    layer->WriteRowSpan(row.data(), y, 0, width);
  }
  layer->m_bModified = FALSE;
  return layer;
}
