#pragma once
// Source files for the print source cache and band rendering tests: raw
// cache files (.zut) written directly, with a pixel rule the expectations
// can recompute.
#include "fileio/RawImage.h"
#include "tests/fileio/ImageFileTestSupport.h"

#include <fstream>
#include <string>
#include <vector>

// The byte v of pixel (x, y): distinct for every pixel and byte of small
// images, so a wrong mapping shows.
inline BYTE SourceByte(int x, int y, int v)
{
  return static_cast<BYTE>(x * 7 + y * 31 + v * 101 + 3);
}

inline void WriteZut(const std::string& path, int width, int height, int bytesPerPixel, int kind)
{
  RAWHEADER header;
  header.nWidth = width;
  header.nHeight = height;
  header.nBytesPerPixel = bytesPerPixel;
  header.nKind = kind;
  BYTE head[RAW_HEADER_SIZE];
  EncodeRawHeader(header, head);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(head), RAW_HEADER_SIZE);
  std::vector<BYTE> row(static_cast<std::size_t>(width) * bytesPerPixel);
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
      for (int v = 0; v < bytesPerPixel; ++v)
        row[static_cast<std::size_t>(x) * bytesPerPixel + v] = SourceByte(x, y, v);
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}
