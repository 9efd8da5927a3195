#pragma once
// The design the outline engine's benchmarks share: 8000 x 8000 pixels of
// 30 colours, ten of slanted stripes under 600 lumpy blobs of twenty more.
// Build it through BenchInput, which keeps one large input at a time.
#include "bench/BenchInput.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

constexpr int kOutlineDesignSize = 8000;

struct COutlineBenchDesign
{
  COutlineBenchDesign()
  {
    constexpr int kSize = kOutlineDesignSize;
    StartBenchTileMemory();
    image.Create(kSize, kSize, 8, 0);
    struct BLOB
    {
      int cx, cy, r;
      BYTE colour;
    };
    std::mt19937 rng(8000);
    std::vector<BLOB> blobs;
    for (int i = 0; i < 600; ++i)
      blobs.push_back({static_cast<int>(rng() % kSize), static_cast<int>(rng() % kSize),
                       40 + static_cast<int>(rng() % 260), static_cast<BYTE>(10 + rng() % 20)});
    std::vector<BYTE> row(kSize);
    for (int y = 0; y < kSize; ++y)
    {
      for (int x = 0; x < kSize; ++x)
        row[static_cast<std::size_t>(x)] = static_cast<BYTE>(((x + y / 3) / 211) % 10);
      for (const BLOB& b : blobs)
      {
        const int dy = y - b.cy;
        if (dy * dy > b.r * b.r)
          continue;
        // A lumpy disc: the half-width wobbles with the row.
        int half = static_cast<int>(std::sqrt(double(b.r * b.r - dy * dy)));
        half += (y / 7 + b.cx) % 5 - 2;
        for (int x = std::max(0, b.cx - half); x < std::min(kSize, b.cx + half); ++x)
          row[static_cast<std::size_t>(x)] = b.colour;
      }
      image.WriteRow(row.data(), y);
    }
  }
  CTiledImage image;
};
