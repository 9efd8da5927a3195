#pragma once
// What the flip, repeat scroll and split tools share: Space applies them.
#include "platform/core/Types.h"

constexpr UINT VK_SPACE_BAR = 0x20;
constexpr int IDS_PRESS_SPACE = 172; // "Press space bar if ready."

// The layer pixel under the cursor in the tool's view (not clamped).
class COstrelView;
class CTiledImage;
POINT LayerPixelUnderCursor(COstrelView* view, CTiledImage* layer);
