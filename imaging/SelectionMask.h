#pragma once
// Whole-mask steps of the selection commands. A selection mask is an 8-bit
// image placed at a rectangle of the layer: 0 selected, 255 not selected,
// values between partly selected.
#include "platform/core/Types.h"

#include <memory>

class CTiledImage;

// The inverse of a selection as a mask the size of the layer (width x
// height): inside the part of rect that lies on the layer, a byte 0 of mask
// becomes 255 and any other byte 0; everywhere else the new mask is 0.
std::unique_ptr<CTiledImage> InvertSelectionMask(CTiledImage* mask, RECT rect, int width, int height);

// Crops mask to the bounding box of its bytes that are not 255 and moves
// rect (the mask's placement) to match. A mask without such a byte stays as
// it is, and so does rect.
void CropMaskToSelection(CTiledImage* mask, RECT* rect);
