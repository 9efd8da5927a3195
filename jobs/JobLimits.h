#pragma once
// The ranges of the values a job (.pjf) or template (.ptf) file carries. The
// reader refuses anything outside them as damage; every setting and command
// that gives the layout such a value keeps it inside them, so that whatever
// the layout writes reads back.
//
// Lengths are centimetres unless a name says otherwise.

// A positive size below a millionth would be written as 0 ("%lf" keeps six
// decimals) and refused when read back.
constexpr double JOB_MIN_LENGTH = 1e-6;
// Positions and sizes of records, their frames and crop sizes. Upper bounds
// are inclusive, since a value just below one is written rounded up to it.
constexpr double JOB_MAX_POSITION = 1e7;
// The media width, its margins, tile overlaps and image margins (which may
// be negative: a negative margin lets neighbours come closer).
constexpr double JOB_MAX_MARGIN = 1e6;
// Width and distance of the test bar, millimetres; its room in the media
// margins (0.6 x width + 0.1 x distance, cm) stays within JOB_MAX_MARGIN.
constexpr double JOB_MAX_TEST_BAR_MM = 1e6;
// The test bar's tint, percent.
constexpr int JOB_MAX_TEST_BAR_COLOR = 100;
// Pixel coordinates and pixel counts of a source image are below this: far
// beyond any image a reader accepts, and small enough that sums of two and
// a pixel more stay within int.
constexpr int JOB_MAX_PIXEL = 1 << 30;
// The canvas length in canvas pixels: far beyond any roll at any screen's
// resolution, and far enough from INT_MAX that a view can add a page of
// scrolling to it.
constexpr int JOB_MAX_CANVAS_HEIGHT = 1 << 30;

// v kept within lo..hi; a value that is no number becomes lo.
inline double JobClampLength(double v, double lo, double hi)
{
  return v >= lo ? (v <= hi ? v : hi) : lo;
}
