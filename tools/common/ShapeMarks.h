#pragma once
// Marks the shape tools draw on the view with the DC's current pen, brush and
// raster operation, mostly in XOR so that drawing them again removes them,
// and the view mapping they share.
#include "platform/core/Types.h"

class CDC;
class COstrelView;

// The lines (x - 6, y)-(x + 6, y) and (x, y - 6)-(x, y + 6), end points not
// drawn, as any line of the DC.
void DrawCrossMarker(CDC* dc, int x, int y);
// The ellipse over (x - r, y - r)-(x + r, y + r): a round handle.
void DrawHandleCircle(CDC* dc, int x, int y, int r);
// The client point of view in pixels of the view's active layer (the client
// point itself without a layer).
POINT ViewClientToLayer(COstrelView* view, POINT client);
