#pragma once
// Lengths of the layout (centimetres) and of the print (millimetres) as
// counts of printer dots, rows or pixels: the truncation of length x
// resolution / 2.54 (cm) or / 25.4 (mm).
//
// A length that stands for a whole count rarely converts back to it exactly:
// a 64-row image at 72 dpi is 2.2577777... cm long, and 22.577777... mm x 360
// / 25.4 comes out as 319.99999999999994 in doubles, not 320. A plain
// truncation would drop the last row (or dot, or pixel) of such an image.
// Every such truncation in the layout and the print therefore goes through
// TruncateCount, which takes a value within UNIT_ROUNDING_TOLERANCE of a
// whole number as that number; the conversions' own rounding errors are
// many orders of magnitude smaller, and no real length lies that close
// below a whole count without standing for it.

// How far from a whole number a converted count may land and still be it.
constexpr double UNIT_ROUNDING_TOLERANCE = 1e-6;

constexpr double INCHES_PER_MILLIMETRE = 0.03937007874015748;
constexpr double INCHES_PER_CENTIMETRE = 0.39370078740157477;

// v truncated toward zero, except that a value within the tolerance of a
// whole number is that number. Beyond int's range the nearest end; not a
// number 0.
int TruncateCount(double v);

// mm x dpi / 25.4 as a count (TruncateCount).
int MillimetresToDots(double mm, double dpi);
// cm x dpi / 2.54 as a count (TruncateCount).
int CentimetresToPixels(double cm, double dpi);
