#pragma once
// The families of the multi-stroke tool: strokes generated from two or three
// edge strokes of 3 or 4 control points each, and their painting as one
// undo step. The generators draw from the paint context's random sequence
// in a fixed order, so a seeded sequence gives the same family every time.
#include "platform/core/Types.h"

#include <vector>

class CTiledImage;
class CLiveStep;

using STROKEFAMILY = std::vector<std::vector<POINT>>;

// count strokes from edge e0 to edge e1 (n points each): stroke i lies at
// i / (count - 1) of the way, the inner ones jittered by -0.3 .. +0.2 of the
// spacing per coordinate; each stroke's last point moved along its
// first-to-last line to 100, 110 or 120 percent of that length.
STROKEFAMILY GenerateBetweenTwoEdges(const POINT* e0, const POINT* e1, int n, int count);

// count strokes along the curves through e0[j], e1[j], e2[j]: stroke k takes
// pixel floor(k (M - 1) / (count - 1)) of the M pixels of curve j. With diff
// (0..4) above 0 each stroke's last point moves to 90 .. 90 + 10 (diff - 1)
// percent of its first-to-last length. Empty (no family) when one of the
// curves cannot be rasterised.
STROKEFAMILY GenerateAlongThreeEdges(const POINT* e0, const POINT* e1, const POINT* e2, int n, int count, int diff);

// The family with the stroke rendering at width in one live step
// (PaintStrokeSpans: the strokes' area saved once, the strokes painted in
// their order). FALSE (nothing painted) when no stroke has an outline or the
// saves did not fit.
BOOL PaintStrokeFamily(CTiledImage& layer, const STROKEFAMILY& family, int width, const std::vector<POINT>& shape,
                       CLiveStep& step);
