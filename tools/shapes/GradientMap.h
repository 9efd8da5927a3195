#pragma once
// The gradient between two boundaries (free mode and Gradient 2): the region
// between the first boundary (fore colour, t = 0) and the second (back
// colour, t = 1) reduced to an 8-bit map whose pixels hold table values
// (255 outside), filled quadrilateral by quadrilateral between rungs that
// join the two boundaries at the same proportional speed; then the layer
// pass is a look-up and a blend per pixel.
#include "platform/core/Types.h"
#include "tools/shapes/Gradient.h"

#include <memory>
#include <vector>

class CTiledImage;

struct EDGEPOINT
{
  int x;
  int y;
  double t;
};

// The pixels of the straight edge A to B in map coordinates (origin o) with
// t from tA to tB by the distance from A; appended to out. Returns the
// number of points added (0 when the edge cannot be rasterized).
int RasterizeEdge(std::vector<EDGEPOINT>& out, POINT A, POINT B, POINT origin, double tA, double tB);

// Fills the map between the points: sorted by row and column, every two
// neighbours on one row make a span whose t runs from the first towards the
// second (one step short of it); each pixel takes table[round(t x 254)],
// jittered by dither, limited to 0..254. points is sorted in place.
void FillEdgeSpans(CTiledImage& map, std::vector<EDGEPOINT>& points, const std::vector<int>& table, int dither);

// The map of the region between U and W and its rectangle R (right and
// bottom exclusive); null when it cannot be made.
std::unique_ptr<CTiledImage> BuildGradientMap(RECT* R, const POINT* U, int nU, const POINT* W, int nW, double t0,
                                              double t1, const std::vector<int>& table, int dither);

// Lays the gradient between the boundaries over the layer with the page's
// settings and the pen bar's opacity: one undo step for R. Nothing happens
// (FALSE) on a 1-bit layer, without boundaries, in the Template style
// without a template, or when table or map cannot be made.
BOOL RenderBetweenBoundaries(CTiledImage* layer, const GRADIENTSETTINGS& s, const POINT* U, int nU, const POINT* W,
                             int nW);
