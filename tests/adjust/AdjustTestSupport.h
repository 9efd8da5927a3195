#pragma once
// Shared fixtures of the adjustment tests: layers of the three kinds and the
// view's display buffer of a single layer, rendered with the harness view's
// own mapping, so a preview can be compared with the layer after a commit.
#include "tests/support/tools/ToolHarness.h"

#include <memory>
#include <vector>

enum class LayerKind
{
  Rgb,      // 24-bit
  GreyRamp, // 8-bit, 256-entry grey ramp from index 0
  Indexed,  // 8-bit with a colourful palette
};

std::unique_ptr<CTiledImage> MakeKindFixture(LayerKind kind, int width, int height);

// A bottom-up display buffer of the client area cx x cy (the layer must
// cover it), in the layer's depth with its palette.
struct DISPLAY
{
  std::vector<BYTE> header; // BITMAPINFOHEADER + 256 RGBQUAD
  std::vector<BYTE> bits;
  BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(header.data()); }
  // Colour shown at client (x, y) as 0x00RRGGBB.
  DWORD ColourAt(int x, int y);
  int cx = 0, cy = 0;
};
DISPLAY RenderDisplay(CToolHost& host, CTiledImage& layer, int cx, int cy);
