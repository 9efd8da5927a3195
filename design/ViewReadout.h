#pragma once
// The texts the design view writes on the status bar while the pointer
// moves: its position in the program's length unit and, in the pick modes
// and for the fill tools, the colour under it. Plain functions; the view
// draws what they return.
#include "platform/core/Types.h"

#include <string>

// "%6d,%6d Pixel", "%6.2f x %6.2f mm", "%6.3f x %6.3f Cm" or
// "%6.3f x %6.3f Inch" by the low four bits of units, for the layer pixel q
// of a layer of dpi dots per inch (300 when it has none).
std::string FormatPointerPosition(int units, POINT q, int dpi);

// The colour line for a stored-pixel colour (0x00RRGGBB, blue in the low
// byte, as CTiledImage::GetPixelColor gives it): by bits 4 to 7 of units the
// RGB, HLS, HSB and CYMK parts; empty when none is chosen.
std::string FormatColorReadout(int units, DWORD storedColour);

// The rubber-band colour after the "C" key: the next of the eight.
inline int NextRubberLine(int current)
{
  return (current + 1) & 7;
}
