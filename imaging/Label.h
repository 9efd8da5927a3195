#pragma once
// Text labels for film marks: a line of text in "Arial" (cell height 200
// pixels, normal weight), measured, or drawn black on white in a 1-bit bitmap
// of its extent and turned a quarter so that it runs along a film's edge.
// Texts are UTF-8.
#include "platform/core/Types.h"

#include <string>
#include <vector>

// The text's extent in pixels; an empty text gives 0 x 0. FALSE when the font
// cannot be made.
BOOL MeasureLabel(const std::string& text, int* height, int* width);

// Empties *bits, draws the text in a bitmap of its extent (height x width)
// and puts it into *bits turned a quarter: width rows of (height + 7) / 8
// bytes, row c holding text column c, bit j of the row (most significant bit
// first) the text pixel in row height - 1 - j, 1 for ink; the bits after
// height in a row's last byte are 0. An empty text gives 0 x 0 and an empty
// *bits. FALSE when the font or the bitmap cannot be made, with *bits empty.
BOOL RenderLabelRotated(const std::string& text, std::vector<BYTE>* bits, int* height, int* width);
