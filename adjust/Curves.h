#pragma once
// The curves adjustment: a smooth curve through up to ten control points
// (percent, y 100 at the bottom = output 0) becomes a 256-entry tone table,
// and the readouts of the curves dialog.
#include "adjust/AdjustMap.h"

#include <string>

class CTiledImage;

constexpr int CURVE_MAX_POINTS = 10;

// Builds table (257 entries, 0..255 used) from the control points: a point
// within 4 % of the bottom edge outputs 0; entries left of the first traced
// point take its output, right of the last its output; where the curve runs
// back in x the later point wins. FALSE when the trace fails, table then
// untouched.
BOOL BuildCurveTable(const POINT* points, int count, int table[257]);

// The table as a tone map (each entry's low byte).
CToneTableMap CurveTableMap(const int table[257], int channel);

struct CURVEREADOUT
{
  int nInput = 0;
  int nOutput = 0;
  std::string strInputInk;  // "%d%%" of 100 - input percent
  std::string strOutputInk;
};
// Under the editor's cursor: (x, y) in inner pixels of a w x h area.
CURVEREADOUT CurveCursorReadout(int x, int y, int w, int h);
// For a sampled level through the table (level clamped to 0..255).
CURVEREADOUT CurveLevelReadout(int level, const int table[257]);
// Centre of the level marker in the editor's inner w x h area.
POINT CurveMarkerCentre(int level, int output, int w, int h);

// The tone under a layer pixel: lightness of a 24-bit pixel, the index of a
// grey-ramp pixel, lightness of the palette entry otherwise; -1 outside.
int SampleLevel(CTiledImage& image, int x, int y);
