#pragma once
// The status texts of the shape and measuring tools, all in one unit rule:
// lengths and coordinates in the program's unit (AppState().m_nUnits, low four
// bits as a signed number: 1 millimetres with one decimal, 2 centimetres with
// two, 3 inches with three, anything else whole pixels) at the layer's
// resolution.
#include "platform/core/Types.h"

#include <string>

class CTiledImage;

struct STATUSUNIT
{
  int nUnit = 0;     // 1 mm, 2 cm, 3 inch, any other value pixels
  double dDpi = 0.0; // the layer's resolution
};

// The program's unit with the layer's resolution. A layer without a
// resolution (or no layer) has no physical length: it is measured in pixels.
STATUSUNIT StatusUnitOf(const CTiledImage* layer);

// A pixel length in the unit (pixels unchanged in the pixel unit).
double StatusLength(const STATUSUNIT& unit, double pixels);

// Straight line: "dx = %6.2f, dy = %6.2f, Len = %6.2f", each value converted.
std::string LineStatusText(const STATUSUNIT& unit, double dx, double dy);

// Block whose bottom-right corner is p and size w x h: top-left, middle
// (integer halves), bottom-right and size, then " " for a rectangle or the
// radius (w == h) or semi-axes of an ellipse.
std::string BlockStatusText(const STATUSUNIT& unit, POINT p, int w, int h, bool ellipse);

// Rotatable ellipse: the angle in degrees, width and height in the unit.
std::string EllipseStatusText(const STATUSUNIT& unit, double radians, int w, int h);

// Ruler from image point s to e: both points, dX, dY and the length.
std::string RulerStatusText(const STATUSUNIT& unit, POINT s, POINT e);
