#pragma once
// Whole-layer pixel snapshots for the tests of changes made in place.
#include "imaging/TiledImage.h"

#include <random>
#include <vector>

inline std::vector<BYTE> ReadPixels(CTiledImage& img)
{
  const std::size_t row = static_cast<std::size_t>(img.m_nWidth) * img.GetBytesPerPixel();
  std::vector<BYTE> px(row * img.m_nHeight);
  for (int y = 0; y < img.m_nHeight; ++y)
    img.ReadRow(px.data() + row * y, y);
  return px;
}

// Random bytes with a fixed seed in every pixel.
inline void FillNoise(CTiledImage& img, unsigned seed)
{
  std::mt19937 rng(seed);
  std::vector<BYTE> row(static_cast<std::size_t>(img.m_nWidth) * img.GetBytesPerPixel());
  for (int y = 0; y < img.m_nHeight; ++y)
  {
    for (BYTE& b : row)
      b = static_cast<BYTE>(rng());
    img.WriteRow(row.data(), y);
  }
}

// One pixel of a three-byte layer.
inline RGBQUAD PixelAt(CTiledImage& img, int x, int y)
{
  BYTE p[3];
  img.ReadRowSpan(p, y, x, 1);
  return {p[0], p[1], p[2], 0};
}
