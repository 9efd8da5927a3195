#pragma once
// Small layers of the shape tools' tests, as rows of palette digits, and a
// grey layer's value read back.
#include "imaging/TiledImage.h"

#include <string>
#include <vector>

// h rows of w zeros.
inline std::vector<std::string> Blank(int w, int h)
{
  return std::vector<std::string>(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), '0'));
}

inline int Grey(CTiledImage& img, int x, int y)
{
  DWORD v = 0;
  img.GetPixelRaw(&v, x, y);
  return static_cast<int>(v & 0xFF);
}
