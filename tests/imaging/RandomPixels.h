#pragma once
// Raw pixel reads and seeded random pixels for the turning tests, which
// compare whole images pixel by pixel.
#include "imaging/TiledImage.h"

#include <random>

inline DWORD Raw(CTiledImage& img, int x, int y)
{
  DWORD v = 0;
  img.GetPixelRaw(&v, x, y);
  return v;
}

// Every pixel of img set from a generator seeded with `seed`, in row order.
inline void FillRandomPixels(CTiledImage& img, unsigned seed)
{
  std::mt19937 rng(seed);
  const int bits = img.m_nBits;
  for (int y = 0; y < img.m_nHeight; ++y)
    for (int x = 0; x < img.m_nWidth; ++x)
      img.SetPixelRaw(bits == 1 ? rng() & 1 : bits == 8 ? rng() & 0xFF : rng() & 0xFFFFFF, x, y);
}
