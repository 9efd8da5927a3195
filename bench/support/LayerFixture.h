#pragma once
// Inputs the pass and preview benchmarks of several subsystems share: the
// 24-bit 10000 x 10000 layer their passes walk, and the 1920 x 1080 24-bit
// display buffer their previews rewrite.
#include "bench/BenchInput.h"
#include "imaging/TiledImage.h"
#include "platform/core/Types.h"

#include <vector>

constexpr int kBenchLayerSize = 10000;

// Bytes x * 7 + y * 3 along each row: neighbouring pixels differ, so every
// colour path of a pass is taken. Build it through BenchInput, which keeps
// one large input at a time.
struct BenchLayer24
{
  BenchLayer24()
  {
    StartBenchTileMemory();
    image.Create(kBenchLayerSize, kBenchLayerSize, 24, 0xFFFFFF);
    std::vector<BYTE> row(size_t(kBenchLayerSize) * 3);
    for (int y = 0; y < kBenchLayerSize; ++y)
    {
      for (int x = 0; x < kBenchLayerSize * 3; ++x)
        row[size_t(x)] = BYTE(x * 7 + y * 3);
      image.WriteRow(row.data(), y);
    }
  }
  CTiledImage image;
};

// A display buffer as the view composes it (bottom-up rows padded to 4
// bytes) with a palette's room after the header; Restore() puts the
// original pixels back before each frame, as a fresh composition would.
struct BenchDisplay24
{
  static constexpr int kWidth = 1920, kHeight = 1080;
  BenchDisplay24() : header(sizeof(BITMAPINFOHEADER) + 1024)
  {
    BITMAPINFOHEADER& h = Info()->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = kWidth;
    h.biHeight = kHeight;
    h.biBitCount = 24;
    const size_t size = size_t((kWidth * 24 + 31) / 32 * 4) * kHeight;
    original.resize(size);
    for (size_t i = 0; i < size; ++i)
      original[i] = BYTE(i * 13 + i / 7);
    bits = original;
  }
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(header.data()); }
  void Restore() { bits = original; }
  std::vector<BYTE> header, original, bits;
};
