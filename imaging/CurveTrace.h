#pragma once
// The curve tracer of the curve editors and curve dialogs, and the text form
// in which their owners keep control points in the profile file.
#include "platform/core/Types.h"

// Pixel points of the smooth curve (the open interpolating spline) through the
// control points, in curve order and 8-connected. Consecutive repeated points
// are removed from points in place; the freed slots at the end take copies of
// the last point left, so the caller's nPoints entries still describe the same
// curve. With out NULL, returns an upper bound of the pixel count (for sizing
// out). Otherwise writes at most nMax points and returns their number, or -1
// when fewer than two distinct points are given (out then gets the first
// point), when the curve has more than nMax pixels (the first nMax are
// written) or when the fit fails. Uses the application's screen scratch
// buffer as working memory.
int TraceCurve(int nPoints, POINT* points, int nMax, POINT* out);

// Reads "count x y x y ..." (tokens separated by blanks or commas, cut in
// place) into count and points. A pair without its y gets y = 0; count is
// lowered to the pairs read. Never reads more than capacity pairs: the count
// comes from a profile value and may be damaged.
constexpr int kCurvePointCapacity = 16;
void ParseCurvePoints(char* text, int* count, POINT* points, int capacity = kCurvePointCapacity);
