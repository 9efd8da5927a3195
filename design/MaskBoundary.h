#pragma once
// The outline of a selection mask: the points the design view draws as
// marching ants around the selection.
#include "platform/core/Types.h"

#include <vector>

class CTiledImage;

// Outline points kept at most: the tracer stops adding once it holds more
// than 500.
constexpr int MAX_OUTLINE_POINTS = 501;

// Scans mask (0 = selected, anything else not selected) row by row and
// appends (left + x, top + y) for every selected pixel that lies on the
// mask's edge or has a 4-neighbour of another value. The mask covers
// left..right-1 and top..bottom-1; only the part both the rectangle and the
// mask cover is scanned. outline grows when it is too short; *count is the
// number of points stored. Returns 0, or -1 when no selected pixel was found.
// Esc at the progress display throws IDS_USER_BREAK.
int TraceMaskBoundary(CTiledImage* mask, int left, int top, int right, int bottom, std::vector<POINT>& outline,
                      int* count);
