#pragma once
// Shared fixtures of the adjustment tests: layers of the three kinds. The
// previews are rendered into the harness's display buffer (CToolBench::
// RenderPreview) and compared with the view of the layer after a commit.
#include "tests/support/tools/ToolHarness.h"

#include <memory>

constexpr UINT kSpace = 0x20;

// A palette entry as the layer's colour.
inline COLORREF Color(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

enum class LayerKind
{
  Rgb,      // 24-bit
  GreyRamp, // 8-bit, 256-entry grey ramp from index 0
  Indexed,  // 8-bit with a colourful palette
};

std::unique_ptr<CTiledImage> MakeKindFixture(LayerKind kind, int width, int height);
