// The XOR feedback of the curve tools: control points, figures of pieces and
// the freehand trail.
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "tools/common/CurveEntry.h"
#include "tools/common/ShapeMarks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kXorPen = 7;   // R2_XORPEN
constexpr int kCopyPen = 13; // R2_COPYPEN

// With the XOR pen, drawing the same figure a second time restores the pixels, so the callers
// erase by repeating the call with unchanged arguments. A non-null result has to go back through
// ReleaseViewDC.
CDC* FeedbackDC(COstrelView* view)
{
  CPaintHost& host = PaintHost();
  const COLORREF colour = host.GetRubberBandColor();
  CDC* dc = host.GetViewDC(view, kXorPen, colour);
  if (dc)
    host.SelectDCPen(dc, DC_PEN_SOLID, 1, colour);
  return dc;
}

// A polyline through pixels 0, 4, 8, ... and the last one.
void DrawEveryFourth(CDC* dc, const POINT* pixels, int n)
{
  if (n < 1)
    return;
  g_paintContext.MoveTo(pixels[0].x, pixels[0].y, dc);
  // The loop stops short of the last pixel, which is drawn once below: 10 pixels give 0, 4, 8, 9
  // and 9 pixels give 0, 4, 8. Drawing it twice would add an empty line segment.
  for (int i = 4; i < n - 1; i += 4)
    g_paintContext.LineTo(pixels[i].x, pixels[i].y, dc);
  if (n > 1)
    g_paintContext.LineTo(pixels[n - 1].x, pixels[n - 1].y, dc);
}

// The spline through the client points, every fourth pixel and the last.
void DrawSplineThrough(CDC* dc, std::vector<POINT> client, BOOL closed)
{
  // The rasterizer gets the points and their count through non-const pointers, so each call of the
  // lambda starts again from this untouched copy.
  const std::vector<POINT> in = client;
  int n = 0;
  CPathRaster raster;
  std::vector<POINT> buf;
  if (RasterIntoBuffer(buf, [&](POINT* out, int cap) {
        client = in;
        n = static_cast<int>(client.size());
        return raster.RasterizeThroughPoints(client.data(), &n, closed, out, cap);
      }) != TR_SUCCESS ||
      raster.m_nOut < 1)
    return;
  DrawEveryFourth(dc, static_cast<const POINT*>(raster.m_pOut), raster.m_nOut);
}

// The count must not be negative, as it is cast to an unsigned size for the reservation; the
// callers return or skip the piece below 1.
std::vector<POINT> ClientPoints(COstrelView* view, CTiledImage* layer, const POINT* points, int count)
{
  std::vector<POINT> client;
  client.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    client.push_back(LayerToClient(view, layer, points[i]));
  return client;
}

// A curve piece: nothing for one point, a line for two, else the spline.
void DrawCurvePoints(CDC* dc, const std::vector<POINT>& client, BOOL closed)
{
  // Two points make a plain line whether or not the curve is closed; the closed flag matters from
  // three points on.
  if (client.size() == 2)
  {
    g_paintContext.MoveTo(client[0].x, client[0].y, dc);
    g_paintContext.LineTo(client[1].x, client[1].y, dc);
  }
  else if (client.size() > 2)
    DrawSplineThrough(dc, client, closed);
}
} // namespace

POINT LayerToClient(COstrelView* view, CTiledImage* layer, POINT p)
{
  POINT c{0, 0};
  PaintHost().ViewImageToClient(view, layer, &p, &c);
  return c;
}

void DrawControlFeedback(COstrelView* view, CTiledImage* layer, const POINT* points, int count, BOOL closed,
                         BOOL crosses)
{
  if (!view || !layer || count < 1)
    return;
  CDC* dc = FeedbackDC(view);
  if (!dc)
    return;
  const std::vector<POINT> client = ClientPoints(view, layer, points, count);
  if (crosses)
    for (const POINT& c : client)
      DrawCrossMarker(dc, c.x, c.y);
  DrawCurvePoints(dc, client, closed);
  PaintHost().ReleaseViewDC(view, dc);
}

void DrawFigureFeedback(COstrelView* view, CTiledImage* layer, const CCurveFigure& figure)
{
  if (!view || !layer || figure.m_nPoints < 1)
    return;
  CDC* dc = FeedbackDC(view);
  if (!dc)
    return;
  // The count is cut to the points the figure really holds, and a piece left with none is skipped.
  // Curve pieces are drawn open here, each on its own, so a closing join does not show in the
  // feedback.
  for (int k = 0; k <= figure.m_nCurrent; ++k)
  {
    const CURVEPIECE& piece = figure.m_pieces[static_cast<std::size_t>(k)];
    const int count = std::min(piece.nCount, figure.m_nPoints - piece.nStart);
    if (count < 1)
      continue;
    const std::vector<POINT> client = ClientPoints(view, layer, figure.m_points.data() + piece.nStart, count);
    if (piece.bCurve)
      DrawCurvePoints(dc, client, FALSE);
    else if (client.size() > 1)
    {
      g_paintContext.MoveTo(client[0].x, client[0].y, dc);
      for (std::size_t i = 1; i < client.size(); ++i)
        g_paintContext.LineTo(client[i].x, client[i].y, dc);
    }
  }
  // Raw points of a freehand stroke in progress are not part of the figure.
  const CURVEPIECE& cur = figure.m_pieces[static_cast<std::size_t>(figure.m_nCurrent)];
  // With the current piece at nStart 3 and nCount 1, a stroke that has grown the figure to 20
  // points still gives 4. The lower bound of 1 covers the first stroke, where nothing is counted
  // yet but client[0] is read below.
  const int counted = std::max(1, std::min(figure.m_nPoints, cur.nStart + cur.nCount));
  const std::vector<POINT> client = ClientPoints(view, layer, figure.m_points.data(), counted);
  DrawCrossMarker(dc, client[0].x, client[0].y);
  for (std::size_t i = 1; i < client.size(); ++i)
  {
    const long long dx = client[i].x - client[i - 1].x, dy = client[i].y - client[i - 1].y;
    // A point gets a cross only when it lies more than 16 client pixels from the point before it
    // (16 * 16 = 256, so exactly 16 is too near). The distance is measured to the previous point
    // even if that one got no cross, and it grows with the zoom.
    if (dx * dx + dy * dy > 256)
      DrawCrossMarker(dc, client[i].x, client[i].y);
  }
  PaintHost().ReleaseViewDC(view, dc);
}

void DrawFreehandTrail(COstrelView* view, POINT from, POINT to)
{
  CPaintHost& host = PaintHost();
  // Unlike the other feedback this is drawn with the copy pen, so repeating it does not erase it;
  // the view has to be repainted to remove the trail. Both points are client coordinates already.
  CDC* dc = host.GetViewDC(view, kCopyPen, 0);
  if (!dc)
    return;
  host.SelectDCPen(dc, DC_PEN_SOLID, 1, 0);
  g_paintContext.MoveTo(from.x, from.y, dc);
  g_paintContext.LineTo(to.x, to.y, dc);
  host.ReleaseViewDC(view, dc);
}

void DrawParallelPreview(COstrelView* view, CTiledImage* layer, const CCurveFigure& figure, int offset)
{
  if (!view || !layer || figure.m_nPoints < 2)
    return;
  CDC* dc = FeedbackDC(view);
  if (!dc)
    return;
  const int zoom = PaintHost().GetViewZoom(view);
  // The offset is in layer pixels and d in client pixels. A positive zoom multiplies and a
  // negative one divides: offset 3 gives 12 at zoom 4 and 1.5 at zoom -2.
  const double d = zoom > 0 ? static_cast<double>(offset) * zoom : static_cast<double>(offset) / -zoom;
  // Moves a segment by d at right angles to its direction. From (10,20) to (30,20) the angle is 0,
  // so d = 12 gives (10,8) to (30,8); a negative d goes to the other side. Each segment is shifted
  // alone, so neighbours are not joined at a corner.
  auto shifted = [&](POINT a, POINT b) {
    const double angle = std::atan2(static_cast<double>(b.y - a.y), static_cast<double>(b.x - a.x));
    const double dx = d * std::sin(angle), dy = -d * std::cos(angle);
    // Half away from zero.
    auto round = [](double v) { return static_cast<int>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); };
    g_paintContext.MoveTo(round(a.x + dx), round(a.y + dy), dc);
    g_paintContext.LineTo(round(b.x + dx), round(b.y + dy), dc);
  };
  for (int k = 0; k <= figure.m_nCurrent; ++k)
  {
    const CURVEPIECE& piece = figure.m_pieces[static_cast<std::size_t>(k)];
    const int count = std::min(piece.nCount, figure.m_nPoints - piece.nStart);
    if (count < 2)
      continue;
    const std::vector<POINT> client = ClientPoints(view, layer, figure.m_points.data() + piece.nStart, count);
    // A curve piece of two points is a straight line, as in DrawCurvePoints, and takes the same
    // path as a polyline.
    if (!piece.bCurve || count == 2)
    {
      for (std::size_t i = 0; i + 1 < client.size(); ++i)
        shifted(client[i], client[i + 1]);
      continue;
    }
    CPathRaster raster;
    // A piece that cannot be rasterized is left out and the others are still drawn; returning here
    // would leave the DC unreleased.
    if (raster.RasterizeOffsetCurve(client.data(), count, d) != TR_SUCCESS || raster.m_nOut < 1)
      continue;
    // The pixels leave the shared buffer before anything else uses it.
    const POINT* p = static_cast<const POINT*>(raster.m_pOut);
    const std::vector<POINT> pixels(p, p + raster.m_nOut);
    DrawEveryFourth(dc, pixels.data(), static_cast<int>(pixels.size()));
  }
  PaintHost().ReleaseViewDC(view, dc);
}

void DrawPenOutline(COstrelView* view, CTiledImage* layer, POINT client, int width, BOOL square)
{
  CPaintHost& host = PaintHost();
  POINT p{0, 0};
  host.ViewClientToImage(view, layer, &client, &p);
  // The square is laid out in layer pixels and then converted back, so the outline follows the
  // pixel grid and the zoom. Around x = 100, width 5 spans 98 to 103 and width 4 spans 98 to 102.
  const POINT a{p.x - width / 2, p.y - width / 2}, b{a.x + width, a.y + width};
  const POINT ca = LayerToClient(view, layer, a), cb = LayerToClient(view, layer, b);
  CDC* dc = FeedbackDC(view);
  if (!dc)
    return;
  const int l = static_cast<int>(ca.x), t = static_cast<int>(ca.y), r = static_cast<int>(cb.x),
            btm = static_cast<int>(cb.y);
  if (square)
    host.DrawDCRect(dc, l, t, r, btm);
  else
  {
    // Two arcs between the same opposite corners, with start and end exchanged, together make the
    // whole ellipse.
    host.DrawDCArc(dc, l, t, r, btm, l, t, r, btm);
    host.DrawDCArc(dc, l, t, r, btm, r, btm, l, t);
  }
  host.ReleaseViewDC(view, dc);
}
