#pragma once
// A plain reading of serpentine error diffusion, written for the tests
// without the object's guard cells, row swapping or kernels: one error per
// pixel of the whole image plus a margin, every row of the image in one go.
// The object diffusing the same image in bands must match it dot for dot.
#include "halftone/ErrorDiffusion.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <string>
#include <vector>

// The selector data the program ships.
inline std::string ShippedSelectorFile()
{
  return ShippedResource(CErrorDiffusion::PARAMETER_FILE);
}

namespace refdiffusion {

// levels: rows x width levels 0..2550; columns before start are left alone
// (0 in the result). Returns 1 / 0 per pixel (or 255 / 0 for gray).
// rowStarts, when given, holds each row's own start in place of start.
inline std::vector<int> Diffuse(const std::vector<int>& levels, int width, int rows, int start,
                                const std::vector<unsigned char>& selector, bool gray,
                                int firstDirection = -1, unsigned firstSelector = 0,
                                const std::vector<int>* rowStarts = nullptr)
{
  const int margin = 2;
  const int w = width + 2 * margin;
  std::vector<int> err(static_cast<std::size_t>(w) * (rows + 1), 0);
  auto at = [&](int x, int y) -> int& { return err[static_cast<std::size_t>(y) * w + x + margin]; };
  std::vector<int> out(levels.size(), 0);
  unsigned pos = firstSelector;
  int d = firstDirection;
  for (int y = 0; y < rows; ++y, d = -d)
  {
    if (rowStarts)
      start = (*rowStarts)[static_cast<std::size_t>(y)];
    for (int i = 0; i < width - start; ++i)
    {
      const int x = d > 0 ? start + i : width - 1 - i;
      const int v = levels[static_cast<std::size_t>(y) * width + x];
      int e = at(x, y) + v;
      const bool dot = e >= 1280;
      out[static_cast<std::size_t>(y) * width + x] = dot ? (gray ? 255 : 1) : 0;
      if (dot)
        e -= 2550;
      const int s = selector[pos % 65536u];
      pos = (pos + 1) % 65536u;
      const bool pair = (s & 0x18) != 0 && ((GetPairSplitMask(v) >> (s & 31)) & 1u) != 0;
      if (pair)
      {
        const int h = gray ? (e * 31101) >> 16 : e >> 1;
        at(x + d, y) += h;
        at(x + 2 * d, y) += e - h;
      }
      else
      {
        const DIFFUSIONWEIGHTS& wt = GetDiffusionWeights(v);
        const int a = (e * wt.nRight) >> 16, b = (e * wt.nDownBack) >> 16;
        at(x + d, y) += a;
        at(x - d, y + 1) += b;
        at(x, y + 1) += e - a - b;
      }
    }
    // Errors that left the row's columns, or went before start, are lost.
    for (int x = -margin; x < width + margin; ++x)
      if (x < start || x >= width)
        at(x, y + 1) = 0;
  }
  return out;
}

// A selector file of the given bytes, repeated to the full two blocks.
inline std::string WriteSelectorFile(const TempDir& dir, const std::vector<unsigned char>& pattern,
                                     std::size_t size = 2 * 65535)
{
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<char>(pattern[i % pattern.size()]);
  const std::string path = dir.File("EDPar.txt");
  std::ofstream(path, std::ios::binary) << data;
  return path;
}

inline std::vector<unsigned char> ReadSelector(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
  data.resize(65536);
  return data;
}

} // namespace refdiffusion
