/*
 * Turns control points into a tone table and supplies the numbers shown beside the curve.
 * BuildCurveTable scales the points to levels, has TraceCurve connect them and writes the traced
 * points into the table, which CurveTableMap narrows to bytes for the adjustment code. The readout
 * functions translate editor positions, sampled levels and table outputs into one another, with
 * ink running opposite to level: level 0 is 100% ink.
 */
#include "adjust/Curves.h"

#include "imaging/ColorModels.h"
#include "imaging/CurveTrace.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

BOOL BuildCurveTable(const POINT* points, int count, int table[257])
{
  count = std::clamp(count, 0, CURVE_MAX_POINTS);
  if (count < 2)
    return FALSE;
  POINT scaled[CURVE_MAX_POINTS];
  for (int i = 0; i < count; ++i)
  {
    const int y = points[i].y > 96 ? 100 : points[i].y;
    // Integer division truncates, so the point (50, 50) becomes (127, 128) and not two equal
    // values.
    scaled[i] = POINT{points[i].x * 255 / 100, 255 - y * 255 / 100};
  }
  const int capacity = count * 255;
  std::vector<POINT> traced(size_t(capacity) + 1);
  const int n = TraceCurve(count, scaled, capacity, traced.data());
  if (n <= 0)
    return FALSE;
  auto clamp = [](int v) { return std::clamp(v, 0, 255); };
  const int firstX = clamp(traced[0].x);
  for (int v = 0; v < firstX; ++v)
    table[v] = clamp(traced[0].y);
  // Runs after the left fill and before the right fill, so a traced point overrides the former and
  // the end point's output overrides the traced points from its x onward. In between, an entry is
  // written only where a traced point lands.
  for (int i = 0; i < n; ++i)
    table[clamp(traced[size_t(i)].x)] = clamp(traced[size_t(i)].y);
  for (int v = clamp(traced[size_t(n - 1)].x); v < 256; ++v)
    table[v] = clamp(traced[size_t(n - 1)].y);
  table[256] = table[255];
  return TRUE;
}

CToneTableMap CurveTableMap(const int table[257], int channel)
{
  BYTE bytes[256];
  for (int v = 0; v < 256; ++v)
    bytes[v] = BYTE(table[v] & 0xFF);
  return CToneTableMap(bytes, channel);
}

namespace
{

int RoundHalfAway(double v)
{
  return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5));
}

std::string InkText(int percent)
{
  return std::to_string(100 - percent) + "%";
}

} // namespace

CURVEREADOUT CurveCursorReadout(int x, int y, int w, int h)
{
  CURVEREADOUT r;
  if (w <= 0 || h <= 0)
    return r;
  // In a 200 x 200 area the cursor (50, 50) reads input 64, output 191, and inks 75% and 25%. The
  // levels are not clamped, so a cursor outside the area can leave 0..255, while the ink
  // percentages stay within 0..100.
  r.nInput = int(x * 255.0 / w + 0.5);
  r.nOutput = int((h - y) * 255.0 / h + 0.5);
  const int d = std::clamp(RoundHalfAway(x * 100.0 / w), 0, 100);
  const int e = std::clamp(RoundHalfAway((h - y) * 100.0 / h), 0, 100);
  r.strInputInk = InkText(d);
  r.strOutputInk = InkText(e);
  return r;
}

CURVEREADOUT CurveLevelReadout(int level, const int table[257])
{
  CURVEREADOUT r;
  level = std::clamp(level, 0, 255);
  r.nInput = level;
  r.nOutput = table[level];
  r.strInputInk = InkText(RoundHalfAway(level * 100.0 / 255));
  r.strOutputInk = InkText(RoundHalfAway(r.nOutput * 100.0 / 255));
  return r;
}

POINT CurveMarkerCentre(int level, int output, int w, int h)
{
  // Reverses the cursor readout: level 64 with output 191 in a 200 x 200 area lands on (50, 50)
  // again.
  return POINT{int(level * w / 255.0 + 0.5), int((255 - output) * h / 255.0 + 0.5)};
}

int SampleLevel(CTiledImage& image, int x, int y)
{
  DWORD pixel = 0;
  if (image.GetPixel(x, y, &pixel) != 0)
    return -1;
  if (image.m_nBits == 24)
    return GetLightness(pixel);
  if (AdjustKindOf(image) == AdjustKind::GreyRamp)
    return int(pixel & 0xFF);
  // Without a palette the index itself serves as the tone, which also keeps the lookup below from
  // going through a null pointer.
  if (!image.m_pPalette)
    return int(pixel & 0xFF);
  const RGBQUAD& q = image.m_pPalette[pixel & 0xFF];
  return GetLightness(q.rgbBlue | q.rgbGreen << 8 | q.rgbRed << 16);
}
