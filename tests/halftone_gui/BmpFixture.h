/*
 * Assembles the file in memory, low byte first, as headers, a grey palette for 8 bits only, then
 * the pixel rows, and writes it in one go.
 */
#pragma once
// Small BMP files for the dialogs that take pictures.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// A 4 x 4 BMP of the given depth (8 or 24) and resolution.
inline void WriteBmp(const std::string& path, int bits, int dpi)
{
  const int w = 4, h = 4;
  // Rows are padded to a multiple of 4 bytes: 4 at 8 bits, 12 at 24.
  const int stride = ((w * bits + 31) / 32) * 4;
  const int colours = bits == 8 ? 256 : 0;
  const uint32_t offset = 14 + 40 + colours * 4;
  const uint32_t size = offset + stride * h;
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xffff);
    u16(v >> 16);
  };
  b.push_back('B');
  b.push_back('M');
  u32(size);
  u32(0);
  u32(offset);
  u32(40);
  u32(w);
  u32(h);
  u16(1);
  u16(static_cast<uint32_t>(bits));
  u32(0);
  u32(static_cast<uint32_t>(stride * h));
  // The header wants pixels per metre, and an inch is 0.0254 m: 300 dpi gives 11811.
  const uint32_t ppm = static_cast<uint32_t>(dpi * 10000 / 254);
  u32(ppm);
  u32(ppm);
  u32(static_cast<uint32_t>(colours));
  u32(0);
  for (int i = 0; i < colours; ++i)
  {
    for (int c = 0; c < 3; ++c)
      b.push_back(static_cast<uint8_t>(i));
    b.push_back(0);
  }
  for (int i = 0; i < stride * h; ++i)
    b.push_back(static_cast<uint8_t>(i * 16));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}
