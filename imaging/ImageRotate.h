#pragma once
// Whole-image turns of the Preprocess menu and the 8-to-24-bit expansion of
// the Image menu. Each builds a new image and leaves the source as it was;
// the caller puts the result in place of the layer. Each steps a progress
// window, and Esc there throws IDS_USER_BREAK after the unfinished image is
// freed, so an interrupted operation leaves nothing behind.
#include "platform/core/Types.h"

#include <memory>

class CTiledImage;

// Turned by 180 degrees: destination row i is source row height - 1 - i in
// reverse pixel order. Same depth; the layer settings are copied.
std::unique_ptr<CTiledImage> RotateImage180(CTiledImage* src);

// Turned by 90 degrees into a height x width image. Clockwise, destination row
// i is source column i read from the bottom up; counter-clockwise, source
// column width - 1 - i read from the top down. The layer settings are copied,
// and a horizontal repeat (type 1) becomes a vertical one (type 2) and back.
std::unique_ptr<CTiledImage> RotateImage90(CTiledImage* src, BOOL clockwise);

// The 45-degree turn of an 8-bit image without resampling: the pixel pairs
// (2k, 2i) and (2k + 1, 2i + 1) go to (x, y) and (x, y + 1) with
// x = H/2 - i + k and y = i + k, in an S x S image, S = (W + H) / 2, that is
// white elsewhere. The layer settings are copied once every row is done.
// Null for an image that is not 8-bit.
std::unique_ptr<CTiledImage> RotateImage45Smooth(CTiledImage* src);

// A 24-bit copy of an 8-bit image: each pixel becomes the blue, green and red
// of its palette entry (its index as grey when the image has no palette). The
// layer settings are copied. Progress caption: string 4 "Generating  ".
// Null for an image that is not 8-bit.
std::unique_ptr<CTiledImage> ExpandIndexedTo24Bit(CTiledImage* src);

// Reverses the order of n pixels of bpp bytes each (1 or 3), keeping the
// bytes of a pixel in their order: a row or column read the other way.
void ReversePixels(BYTE* buf, int n, int bpp);

// dst takes the n pixels of src (bpp 1 or 3) in reverse order; the two must
// not overlap. Three-byte pixels go two at a time through one word.
void ReversePixelsInto(BYTE* dst, const BYTE* src, int n, int bpp);
