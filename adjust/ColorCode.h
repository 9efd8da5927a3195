#pragma once
// Colour codes of the program's colour charts: "Y" codes (40 hue pages of
// 9 degrees with sub-steps of 1 degree, a triangle of saturation and value
// per page) and "Z" codes (24 hues in 9 value rows plus 18 greys). The
// design view's colour card pages print and fill palettes from them, and the
// colour dialogs test typed codes with ColorCodeToRgb. Free functions without
// state, in C integer arithmetic (division truncates toward zero, a
// remainder takes the sign of the dividend).
#include "platform/core/Types.h"

// The colour number of a code (5611 .. 25599 for Y, 31501 .. 31759 for Z),
// -1 for an invalid code. The first character (either case) is the kind;
// the numbers are read as atoi reads them (blanks, a sign, digits), and a
// number whose digits run past the int range makes the code invalid.
int ParseColorCode(const char* code);
// 0 and the colour as blue, green, red; -1 (out untouched) when invalid.
int ColorCodeToRgb(const char* code, BYTE out[3]);
// Integer hue, saturation, value: levels = V | S << 8, hue in degrees
// (0x7FFF: none); out = blue, green, red.
void HueLevelsToRgb(unsigned levels, int hue, BYTE out[3]);
// The two charts' colours of a number ParseColorCode gave (below 31500 Y,
// else Z); out = blue, green, red.
void YCodeToRgb(int number, BYTE out[3]);
void ZCodeToRgb(int number, BYTE out[3]);
