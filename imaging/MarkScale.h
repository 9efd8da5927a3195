#pragma once
// Marks (register crosses, trade marks, labels) are drawn once at about
// 600 dpi and scaled to the output resolution by a whole factor so their
// printed size stays roughly the same.
#include "platform/core/Types.h"

#include <vector>

// The mark scale of a resolution: -4 and -2 shrink by 4 and 2, 2 and 4
// widen by 2 and 4, 1 keeps the mark as drawn.
int MarkScaleForDpi(int dpi);

// A 1-bit mark (rows of (w + 7) / 8 bytes, first pixel in the top bit)
// scaled by s: a negative s keeps every |s|-th bit of every |s|-th row
// (sizes rounded down), s > 1 widens every bit to s bits and repeats every
// row s times, 0 and 1 copy it. Gives the scaled rows and their size; an
// empty mark, too few bytes or a scale that leaves nothing gives no rows and
// a size of 0 x 0.
std::vector<BYTE> ScaleMarkBits(const BYTE* bits, std::size_t bytes, int w, int h, int s, int& outW, int& outH);
