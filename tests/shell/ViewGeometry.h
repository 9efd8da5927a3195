#pragma once
// A view's geometry from its zoom, client size and scroll positions, as the
// view and mapping tests build it.
#include "design/ViewMapping.h"

inline VIEWGEOMETRY Geo(int zoom, int cx, int cy, int hpos, int vpos)
{
  VIEWGEOMETRY g;
  g.nZoom = zoom;
  g.cx = cx;
  g.cy = cy;
  g.hpos = hpos;
  g.vpos = vpos;
  return g;
}
