#pragma once
// Create New Image of the masking page: the boundary rectangle of a layer,
// read through its repeat, as a new layer; with run lists, every pixel
// outside the masking band replaced by a pen colour. The source layer is left
// as it was (its repeat flag is switched on only while it is read).
#include "platform/core/Types.h"

#include <memory>

class CTiledImage;

// grey(i) = 0.59 G + 0.30 R + 0.11 B of palette entry i, rounded half up; the
// foreground index when it is darker than the background, else the
// background index (also when they are equally light).
int DarkerPenIndex(const CTiledImage* layer, int foreIndex, int backIndex);

// The new layer for a 1- or 8-bit layer (null for 24 bits), of the size of
// boundary (right and bottom inclusive):
// - without run lists, a copy in the layer's depth;
// - with lists, an 8-bit layer with the layer's palette (a 1-bit layer's two
//   colours at 0 and 1, white elsewhere): inside both bands (or the one band
//   there is) the layer's pixel; outside a horizontal band the foreground
//   index, outside a vertical band the background index, outside both the
//   darker of the two.
// Throws CMemoryException.
std::unique_ptr<CTiledImage> CreateMaskingCutImage(CTiledImage* layer, const RECT& boundary, int foreIndex,
                                                   int backIndex);
