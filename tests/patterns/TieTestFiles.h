#pragma once
// Pictures and patterns of the tie arrangement tests, written through
// CImageFile as the program writes them.
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// An 8-bit pattern of the given rows (digits are palette indices) at dpi,
// separated into the ranges {first, count} with the separation type given.
inline void MakeTiePattern(const std::string& path, const std::vector<std::string>& rows, int dpi,
                           const std::vector<SEPRANGE>& ranges, int sepType = 1)
{
  CTiledImage image;
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  image.Create(w, h, 8, 0xFFFFFF);
  for (int y = 0; y < h; ++y)
  {
    std::vector<BYTE> row(w);
    for (int x = 0; x < w; ++x)
      row[x] = static_cast<BYTE>(rows[y][x] - '0');
    image.WriteRow(row.data(), y);
  }
  image.m_nDpi = dpi;
  image.m_nSepType = sepType;
  image.m_nSepColors = static_cast<int>(ranges.size());
  for (std::size_t k = 0; k < ranges.size(); ++k)
    image.m_aSepRange[k] = ranges[k];
  CImageFile().Save(path.c_str(), &image, 0);
}

// A picture of random pixels (1-bit bits, or 8-bit indices 0..9 with a
// palette of its own: red 7i, green 255 - i, blue i); returns the pixels.
inline std::vector<std::vector<int>> MakeTiePicture(const std::string& path, int w, int h, int bits, int dpi,
                                                    unsigned seed = 3)
{
  CTiledImage image;
  image.Create(w, h, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
  image.m_nDpi = dpi;
  std::mt19937 random(seed);
  std::vector<std::vector<int>> pixels(h, std::vector<int>(w));
  for (int y = 0; y < h; ++y)
  {
    std::vector<BYTE> row(w);
    for (int x = 0; x < w; ++x)
    {
      pixels[y][x] = bits == 1 ? static_cast<int>(random() & 1) : static_cast<int>(random() % 10);
      row[x] = static_cast<BYTE>(pixels[y][x]);
    }
    image.WriteRow(row.data(), y);
  }
  if (bits == 8)
  {
    for (int i = 0; i < 256; ++i)
      image.m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
  }
  CImageFile().Save(path.c_str(), &image, 0);
  return pixels;
}

// A whole file's bytes.
inline std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
