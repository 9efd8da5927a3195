#pragma once
// The reference of the separation passes that make layers: a walk over the
// source's tile blocks that reads each block (GetRect), gives every pixel to
// one of `layers` 8-bit buffers filled with white and writes them all
// (PutRect) into new layers of the source's size.
#include "imaging/TiledImage.h"
#include "separation/SeparationCommon.h"

#include <memory>
#include <vector>

inline void PlainWalkLayers(CTiledImage& src, int layers)
{
  std::vector<std::unique_ptr<CTiledImage>> out;
  for (int k = 0; k < layers; ++k)
  {
    out.push_back(std::make_unique<CTiledImage>());
    out.back()->Create(src.m_nWidth, src.m_nHeight, 8, 0xFF);
  }
  std::vector<BYTE> in;
  std::vector<std::vector<BYTE>> o(static_cast<size_t>(layers));
  ForEachSourceBlock(src, [&](int x, int y, int w, int h) {
    const size_t n = size_t(w) * h;
    in.resize(n * 3);
    src.GetRect(x, y, w, h, in.data(), 0xFFFFFF);
    for (auto& buffer : o)
      buffer.assign(n, 255);
    for (size_t i = 0; i < n; ++i)
      o[in[i * 3] % layers][i] = in[i * 3 + 2];
    for (int k = 0; k < layers; ++k)
      out[size_t(k)]->PutRect(x, y, w, h, o[size_t(k)].data());
  });
}
