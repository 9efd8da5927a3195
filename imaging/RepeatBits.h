#pragma once
// Packed 1-bit rows through an image's repeat.
#include "imaging/TiledImage.h"

// GetRow of a 1-bit image as packed bits from bit 0 of dst, 0 where no copy
// of the repeat reaches: the pieces that show an image row as it stands go
// as bits, mirrored and turned ones through bytes.
void GetRowBits(CTiledImage& image, int x, int y, int count, BYTE* dst);
