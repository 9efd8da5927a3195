#pragma once
// Images and display buffers for the separation tests.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/TimedProgress.h"
#include "separation/SeparationCommon.h"
#include "tests/imaging/TileMemoryFixture.h"
#include "tests/support/EscAtStep.h"

#include <cstring>
#include <memory>
#include <vector>

class SeparationTest : public TileMemoryTest
{
protected:
  void SetUp() override
  {
    TileMemoryTest::SetUp();
    SetAppState(&m_app);
    g_paintContext.Reset();
  }
  void TearDown() override
  {
    g_paintContext.Reset();
    SetAppState(nullptr);
  }

  // A 24-bit image whose pixels come row by row as B, G, R triples.
  static std::unique_ptr<CTiledImage> Make24(int w, int h, const std::vector<BYTE>& bgr)
  {
    auto img = std::make_unique<CTiledImage>();
    img->Create(w, h, 24, 0xFFFFFF);
    std::vector<BYTE> copy(bgr);
    img->PutRect(0, 0, w, h, copy.data());
    return img;
  }
  static std::unique_ptr<CTiledImage> Make8(int w, int h, const std::vector<BYTE>& idx)
  {
    auto img = std::make_unique<CTiledImage>();
    img->Create(w, h, 8, 0xFF);
    std::vector<BYTE> copy(idx);
    img->PutRect(0, 0, w, h, copy.data());
    return img;
  }
  static std::vector<BYTE> Pixels(CTiledImage& img)
  {
    std::vector<BYTE> out(static_cast<size_t>(img.m_nWidth) * img.m_nHeight * img.GetBytesPerPixel());
    img.GetRect(0, 0, img.m_nWidth, img.m_nHeight, out.data(), 0);
    return out;
  }

  CAppState m_app;
};

// A display buffer with room for a 256-entry palette, rows padded to 4 bytes.
struct TestDib
{
  TestDib(int w, int h, int bitCount)
  {
    std::memset(&block, 0, sizeof(block));
    block.hdr.biSize = sizeof(BITMAPINFOHEADER);
    block.hdr.biWidth = w;
    block.hdr.biHeight = h;
    block.hdr.biBitCount = static_cast<WORD>(bitCount);
    block.hdr.biPlanes = 1;
    bits.assign(static_cast<size_t>(DibStride(block.hdr)) * h, 0);
  }
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(&block); }
  BYTE* Px(int x, int y) { return &bits[static_cast<size_t>(y) * DibStride(block.hdr) + x * (block.hdr.biBitCount / 8)]; }
  void Set(int x, int y, BYTE b, BYTE g, BYTE r)
  {
    BYTE* p = Px(x, y);
    p[0] = b, p[1] = g, p[2] = r;
  }
  struct
  {
    BITMAPINFOHEADER hdr;
    RGBQUAD palette[256];
  } block;
  std::vector<BYTE> bits;
};
