#pragma once
// Colour codes of the program's colour charts: "Y" codes (40 hue pages of
// 9 degrees with sub-steps of 1 degree, a triangle of saturation and value
// per page) and "Z" codes (24 hues in 9 value rows plus 18 greys). The
// colour card pages print them; free functions without state.
#include "platform/core/Types.h"

// The colour number of a code (5611 .. 25599 for Y, 31501 .. 31759 for Z),
// -1 for an invalid code.
int ParseColorCode(const char* code);
// 0 and the colour as blue, green, red; -1 (out untouched) when invalid.
int ColorCodeToRgb(const char* code, BYTE out[3]);
// Integer hue, saturation, value: levels = V | S << 8, hue in degrees
// (0x7FFF: none); out = blue, green, red.
void HueLevelsToRgb(unsigned levels, int hue, BYTE out[3]);
void YCodeToRgb(int number, BYTE out[3]);
void ZCodeToRgb(int number, BYTE out[3]);
