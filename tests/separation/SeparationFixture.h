/*
 * Gives the separation tests an application state, a cleared paint context and helpers that turn
 * packed byte arrays into tiled images and back.
 */
#pragma once
// Images for the separation tests; their display buffers are the tool
// harness's (CDisplayBuffer).
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/TimedProgress.h"
#include "separation/SeparationCommon.h"
#include "tests/imaging/TileMemoryFixture.h"
#include "tests/support/EscAtStep.h"
#include "tests/support/tools/ToolHarness.h"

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
    // m_app dies with the fixture, so the global pointer to it must be cleared first.
    SetAppState(nullptr);
  }

  // A 24-bit image whose pixels come row by row as B, G, R triples.
  static std::unique_ptr<CTiledImage> Make24(int w, int h, const std::vector<BYTE>& bgr)
  {
    // Rows follow each other without padding, so bgr must hold w x h x 3 bytes.
    auto img = std::make_unique<CTiledImage>();
    img->Create(w, h, 24, 0xFFFFFF);
    std::vector<BYTE> copy(bgr);
    img->PutRect(0, 0, w, h, copy.data());
    return img;
  }
  static std::unique_ptr<CTiledImage> Make8(int w, int h, const std::vector<BYTE>& idx)
  {
    // One index per pixel; tests that need certain colours fill m_pPalette afterwards.
    auto img = std::make_unique<CTiledImage>();
    img->Create(w, h, 8, 0xFF);
    std::vector<BYTE> copy(idx);
    img->PutRect(0, 0, w, h, copy.data());
    return img;
  }
  static std::vector<BYTE> Pixels(CTiledImage& img)
  {
    // An 8-bit layer yields one byte per pixel, so pixel (x, y) is at y x width + x.
    std::vector<BYTE> out(static_cast<size_t>(img.m_nWidth) * img.m_nHeight * img.GetBytesPerPixel());
    img.GetRect(0, 0, img.m_nWidth, img.m_nHeight, out.data(), 0);
    return out;
  }

  CAppState m_app;
};
