#include "tools/shapes/StrokeGenerators.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PathRaster.h"
#include "imaging/ScanRun.h"
#include "imaging/UndoManager.h"
#include "tools/common/CurveEntry.h"
#include "tools/shapes/Stroke.h"

#include <algorithm>
#include <cmath>

namespace
{
// The last point moved onto the line from the first through it at factor
// times their distance, truncated.
void Stretch(std::vector<POINT>& s, double factor)
{
  const POINT a = s.front(), b = s.back();
  s.back() = {static_cast<LONG>(std::trunc(a.x + (b.x - a.x) * factor)),
              static_cast<LONG>(std::trunc(a.y + (b.y - a.y) * factor))};
}
} // namespace

STROKEFAMILY GenerateBetweenTwoEdges(const POINT* e0, const POINT* e1, int n, int count)
{
  STROKEFAMILY family;
  if (n < 2 || count < 2)
    return family;
  const double span = count - 1;
  for (int i = 0; i < count; ++i)
  {
    std::vector<POINT> s(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
    {
      const auto at = [&](LONG a, LONG b) {
        const int r = g_paintContext.RandomOffset(3);
        const double t = i + (i > 0 && i < count - 1 ? 0.1 * r : 0.0);
        return static_cast<LONG>(std::trunc(t * (b - a) / span + a));
      };
      s[static_cast<std::size_t>(j)].x = at(e0[j].x, e1[j].x);
      s[static_cast<std::size_t>(j)].y = at(e0[j].y, e1[j].y);
    }
    Stretch(s, 1.0 + 0.1 * g_paintContext.Random(3));
    g_paintContext.RandomOffset(5); // drawn and not used, so later draws follow the same sequence
    family.push_back(std::move(s));
  }
  return family;
}

STROKEFAMILY GenerateAlongThreeEdges(const POINT* e0, const POINT* e1, const POINT* e2, int n, int count, int diff)
{
  STROKEFAMILY family;
  if (n < 2 || count < 2)
    return family;
  family.assign(static_cast<std::size_t>(count), std::vector<POINT>(static_cast<std::size_t>(n)));
  std::vector<POINT> buf;
  for (int j = 0; j < n; ++j)
  {
    POINT ctrl[3] = {e0[j], e1[j], e2[j]};
    CPathRaster raster;
    int m = 3;
    const int r = RasterIntoBuffer(buf, [&](POINT* out, int cap) {
      ctrl[0] = e0[j], ctrl[1] = e1[j], ctrl[2] = e2[j];
      m = 3;
      return raster.RasterizeThroughPoints(ctrl, &m, FALSE, out, cap);
    });
    if (r != TR_SUCCESS || raster.m_nOut <= 0)
      return {}; // no family rather than strokes with made-up points
    const POINT* px = static_cast<const POINT*>(raster.m_pOut);
    const long pixels = raster.m_nOut;
    for (int k = 0; k < count; ++k)
      family[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)] = px[k * (pixels - 1) / (count - 1)];
  }
  diff = std::clamp(diff, 0, 4);
  if (diff > 0)
    for (std::vector<POINT>& s : family)
      Stretch(s, 0.9 + 0.1 * g_paintContext.Random(static_cast<unsigned>(diff)));
  for (std::size_t k = 0; k < family.size(); ++k)
    g_paintContext.RandomOffset(5); // one per stroke, drawn and not used
  return family;
}

BOOL PaintStrokeFamily(CTiledImage& layer, const STROKEFAMILY& family, int width, const std::vector<POINT>& shape,
                       CLiveStep& step)
{
  // Every outline is made once; the area of all of them is saved, the
  // pixels where strokes overlap once, as they are painted.
  std::vector<std::vector<SCANRUN>> spans(family.size());
  std::vector<const std::vector<SCANRUN>*> made;
  for (std::size_t i = 0; i < family.size(); ++i)
    if (StrokeOutline(family[i].data(), static_cast<int>(family[i].size()), width, shape, &spans[i], nullptr))
      made.push_back(&spans[i]);
  if (made.empty())
    return FALSE; // nothing to paint opens no step to eat the next Undo
  return PaintStrokeSpans(layer, made.data(), static_cast<int>(made.size()), step);
}
