#pragma once
// Reading a glyph's native outline (platform/core/FontRaster.h has the
// records): one contour at a time, its points mapped by the caller, lines and
// quadratic curves handed to a sink. The points implied between two
// consecutive off-curve points of a spline record are the midpoints of the
// mapped points, so a warped outline stays smooth.
//
// The outline comes from the font and may be damaged: every size is checked
// against the bytes there are before it is used.
#include "imaging/PathRaster.h"
#include "platform/core/FontRaster.h"

#include <cstddef>
#include <cstring>

// Sink: Start(DPOINT), Line(DPOINT), Quad(DPOINT control, DPOINT end),
// Close() (the closing line back to the start). Map: DPOINT(double gx,
// double gy) in design units.
// Returns the contour's byte size, or 0 when it is not a polygon contour or
// its records do not fit in it (nothing more is handed to the sink then).
template <class Map, class Sink>
std::size_t WalkGlyphContour(const BYTE* data, std::size_t bytes, Map&& map, Sink& sink)
{
  TTPOLYGONHEADER header;
  if (bytes < sizeof header)
    return 0;
  std::memcpy(&header, data, sizeof header);
  if (header.dwType != TT_POLYGON_TYPE || header.cb < sizeof header || header.cb > bytes)
    return 0;
  const auto point = [&](const BYTE* at) {
    POINTFX p;
    std::memcpy(&p, at, sizeof p);
    return map(FixedToDouble(p.x), FixedToDouble(p.y));
  };
  sink.Start(map(FixedToDouble(header.pfxStart.x), FixedToDouble(header.pfxStart.y)));
  std::size_t at = sizeof header;
  while (at < header.cb)
  {
    TTPOLYCURVE_HEAD record;
    if (header.cb - at < sizeof record)
      return 0;
    std::memcpy(&record, data + at, sizeof record);
    at += sizeof record;
    const std::size_t n = record.cpfx;
    if ((header.cb - at) / sizeof(POINTFX) < n)
      return 0;
    const BYTE* p = data + at;
    at += n * sizeof(POINTFX);
    if (record.wType == TT_PRIM_LINE || (record.wType == TT_PRIM_QSPLINE && n < 2))
    {
      for (std::size_t k = 0; k < n; ++k)
        sink.Line(point(p + k * sizeof(POINTFX)));
    }
    else if (record.wType == TT_PRIM_QSPLINE)
    {
      DPOINT control = point(p);
      for (std::size_t k = 1; k + 1 < n; ++k)
      {
        const DPOINT next = point(p + k * sizeof(POINTFX));
        sink.Quad(control, DPOINT{(control.x + next.x) / 2.0, (control.y + next.y) / 2.0});
        control = next;
      }
      sink.Quad(control, point(p + (n - 1) * sizeof(POINTFX)));
    }
    else
      return 0;
  }
  sink.Close();
  return header.cb;
}
