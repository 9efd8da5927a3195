/*
 * Paints a stroke of varying width along a smooth curve. Paint flattens the curve, places a left
 * and a right edge point at each sample, and closes the strip between neighbouring samples with
 * four runs of outline points. Those points carry their position across and along the strip in
 * units of 1/10000; FillSegment interpolates them over the rows, and PixelValue decides by style
 * what a pixel gets. PrepareDryPenPaint has to fill the colours and the texture before Paint;
 * DryPenPreview calls it itself. The random numbers come from the shared g_paintContext, so the
 * order of the calls affects the result.
 */
#include "tools/brushes/DryPenStroke.h"

#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cmath>

// Read as 3 rows of 6, entry cx + 6 x cy, by the stroke and the preview alike.
const BYTE g_abDryPenDither[18] = {160, 117, 234, 123, 74, 193, 117, 34, 143,
                                   160, 126, 181, 193, 109, 159, 171, 146, 235};

namespace
{
// Run parameters: a fixed 0, a fixed 10000 or rising k x 10000 / n.
enum
{
  RUN_ZERO,
  RUN_FULL,
  RUN_RISING,
};
constexpr int kSampleCap = 1 << 18;
constexpr int kChainCap = 1 << 20;

// The remainder is always in 0..n - 1 for a positive n: -1 with 6 gives 5, where % alone gives -1.
// Patterns thus go on evenly left of and above the layer's origin.
int Mod(int v, int n)
{
  const int m = v % n;
  return m < 0 ? m + n : m;
}

// COLORREF order, red in the lowest byte.
COLORREF Rgb(const BYTE rgb[3])
{
  return static_cast<COLORREF>(rgb[0] | (rgb[1] << 8) | (rgb[2] << 16));
}

// The curve through the points, flattened: position, tangent, arc length.
std::vector<PATHSAMPLE> Flatten(const std::vector<DPOINT>& pts)
{
  CPathRaster raster;
  const int n = static_cast<int>(pts.size());
  const int m = CPathRaster::SplineControlPointCount(pts.data(), n, FALSE);
  std::vector<DPOINT> ctrl(static_cast<std::size_t>(std::max(m, 4)));
  // A curve that cannot be solved or flattened leaves here as a thrown result code. Paint does not
  // catch it, so its caller has to be ready for it.
  if (m < 4 || raster.SolveSplineControlPoints(pts.data(), n, ctrl.data(), m, FALSE) != TR_SUCCESS)
    throw TR_DEGENERATE;
  // The buffer is on the heap because of its length, 262144 samples; the result copies just the
  // m_nOut that were filled.
  std::unique_ptr<PATHSAMPLE[]> buffer(new PATHSAMPLE[kSampleCap]);
  const int r = raster.FlattenBSpline(ctrl.data(), m, buffer.get(), kSampleCap, 1);
  if (r != TR_SUCCESS)
    throw static_cast<TranslateResult>(r);
  return std::vector<PATHSAMPLE>(buffer.get(), buffer.get() + raster.m_nOut);
}

// The 8-connected chain through the points.
std::vector<POINT> Chain(std::vector<POINT> pts)
{
  CPathRaster raster;
  int n = static_cast<int>(pts.size());
  std::unique_ptr<POINT[]> out(new POINT[kChainCap]);
  // A failure gives an empty chain, which brings the number of segments in Paint down to none.
  if (raster.RasterizeThroughPoints(pts.data(), &n, FALSE, out.get(), kChainCap) != TR_SUCCESS)
    return {};
  return std::vector<POINT>(out.get(), out.get() + raster.m_nOut);
}
} // namespace

std::vector<DPOINT> CDryPenStroke::PreparePoints(const POINT* pts, int n)
{
  std::vector<DPOINT> d;
  for (int i = 0; i < n; ++i)
    d.push_back({static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)});
  // Two points get their midpoint between them: (0, 0) and (10, 4) gain (5, 2).
  if (n == 2)
    d.insert(d.begin() + 1, {(d[0].x + d[1].x) / 2, (d[0].y + d[1].y) / 2});
  // When the third point falls on the first, it is moved by (1, 1). This also catches a stroke of
  // two equal points, whose midpoint is the same point again.
  if (d.size() == 3 && d[2].x == d[0].x && d[2].y == d[0].y)
  {
    d[2].x += 1;
    d[2].y += 1;
  }
  return d;
}

std::vector<DPOINT> CDryPenStroke::WidthProfile(const CBrushCurve& shape, int w)
{
  std::vector<DPOINT> profile;
  // Heights become half widths in pixels: 100 percent of a pen 20 wide gives 10, the distance from
  // the centre line to either edge.
  for (const POINT& p : shape.Points())
    profile.push_back({static_cast<double>(p.x), p.y * w * 0.005});
  if (profile.size() == 2)
    profile.insert(profile.begin() + 1, {(profile[0].x + profile[1].x) / 2, (profile[0].y + profile[1].y) / 2});
  return profile;
}

RECT CDryPenStroke::Bounds(const POINT* pts, int n, int w, const CBrushCurve& shape)
{
  if (n < 2)
    return {0, 0, 0, 0};
  const std::vector<DPOINT> d = PreparePoints(pts, n);
  const std::vector<DPOINT> profile = WidthProfile(shape, w);
  CPathRaster raster;
  // No output buffer is passed, as just the bounds are wanted. A failure gives the empty
  // rectangle, the same answer as for fewer than two points.
  if (raster.RasterizeVariableWidthStroke(d.data(), static_cast<int>(d.size()), profile.data(),
                                          static_cast<int>(profile.size()), nullptr, 0) != TR_SUCCESS)
    return {0, 0, 0, 0};
  // Half the pen width and one pixel more on all sides: 11 for a width of 20.
  const int grow = w / 2 + 1;
  const RECT& b = raster.m_rcBounds;
  return {b.left - grow, b.top - grow, b.right + grow, b.bottom + grow};
}

void CDryPenStroke::Record(int x, int y)
{
  // Points are taken just while TraceRun has switched recording on, and those beyond kOutlineCap
  // are dropped.
  if (m_bRecording && static_cast<int>(m_outline.size()) < kOutlineCap)
    m_outline.push_back({x, y});
}

void CDryPenStroke::AddRun(const POINT* run, int n, int acrossKind, int alongKind)
{
  // A rising run starts at 0 and stops short of 10000: four points get 0, 2500, 5000 and 7500. The
  // end value comes from the fixed value of the run it meets.
  const auto value = [n](int kind, int k) { return kind == RUN_ZERO ? 0 : kind == RUN_FULL ? 10000 : k * 10000 / n; };
  for (int k = 0; k < n && static_cast<int>(m_points.size()) < kOutlineCap; ++k)
    m_points.push_back({static_cast<int>(run[k].x), static_cast<int>(run[k].y), value(acrossKind, k), value(alongKind, k)});
}

void CDryPenStroke::TraceRun(POINT a, POINT b, int alongKind, CPaintTool* tracer)
{
  // The line from edge to edge is collected in m_outline while recording is on, then tagged as
  // rising across. Clearing first keeps the previous line out of this one.
  m_outline.clear();
  m_bRecording = true;
  const int traced = g_paintContext.TraceLineToTool(static_cast<int>(a.x), static_cast<int>(a.y),
                                                    static_cast<int>(b.x), static_cast<int>(b.y), tracer);
  m_bRecording = false;
  if (traced < 0)
  {
    // Without a current tool to trace through, the same line straight.
    CPathRaster raster;
    const POINT ends[2] = {a, b};
    POINT line[4096];
    if (raster.RasterizePolyline(ends, 2, line, 4096) == TR_SUCCESS)
      m_outline.assign(line, line + std::min(raster.m_nOut, static_cast<int>(kOutlineCap)));
  }
  AddRun(m_outline.data(), static_cast<int>(m_outline.size()), RUN_RISING, alongKind);
}

void CDryPenStroke::Paint(CTiledImage* layer, const POINT* pts, int n, int w, const DRYPENPAINT& paint,
                          CPaintTool* tracer)
{
  // The paint must already have been through PrepareDryPenPaint; here it is read and not changed.
  if (n < 2 || !layer)
    return;
  const std::vector<DPOINT> d = PreparePoints(pts, n);
  const std::vector<DPOINT> profile = WidthProfile(paint.m_shape, w);
  int texture[1024];
  // The gradient takes a constant 100, so texture times strength is a percentage. The other two
  // styles use the prepared 0..255 texture, and an unknown style gets 0.
  for (int i = 0; i < 1024; ++i)
    texture[i] = paint.m_nStyle == DRYPEN_GRADIENT ? 100
                 : paint.m_nStyle == DRYPEN_DRYPEN || paint.m_nStyle == DRYPEN_TEMPLATE ? paint.m_anTexture[i]
                                                                                       : 0;
  // The flattened samples are solved and flattened once more.
  std::vector<PATHSAMPLE> first = Flatten(d);
  std::vector<DPOINT> again;
  for (const PATHSAMPLE& s : first)
    if (again.empty() || again.back().x != s.x || again.back().y != s.y)
      again.push_back({s.x, s.y});
  std::vector<PATHSAMPLE> samples = again.size() >= 2 ? Flatten(again) : first;
  const int ns = static_cast<int>(samples.size());
  CPathRaster raster;
  raster.ApplyProfileAlongPath(samples.data(), ns, profile.data(), static_cast<int>(profile.size()));

  std::vector<POINT> A(static_cast<std::size_t>(ns)), B(static_cast<std::size_t>(ns));
  std::vector<double> strength(static_cast<std::size_t>(ns));
  const double total = samples[ns - 1].s;
  for (int i = 0; i < ns; ++i)
  {
    const PATHSAMPLE& s = samples[i];
    const double len = std::sqrt(s.dx * s.dx + s.dy * s.dy);
    // s.t serves as the half width; dividing by the tangent's length makes the offset independent
    // of that length. A zero tangent puts both edges on the centre line.
    const double k = len > 0 ? s.t / len : 0.0;
    // The edges lie at right angles to the tangent. Sample (10, 10) with tangent (2, 0) and half
    // width 3 gives k = 1.5, A = (10, 7) and B = (10, 13). A is rounded while B is floored, so at
    // 10.6 they land on 11 and 10.
    A[i] = {static_cast<int>(std::floor(s.x + k * s.dy + 0.5)), static_cast<int>(std::floor(s.y - k * s.dx + 0.5))};
    B[i] = {static_cast<int>(std::floor(s.x - k * s.dy)), static_cast<int>(std::floor(s.y + k * s.dx))};
    // Strength follows arc length and not the sample number: 30 of 120 pixels reads the grey curve
    // at 25 percent.
    const int at = total > 0 ? static_cast<int>(std::floor(s.s / total * 100 + 0.5)) : 0;
    strength[i] = paint.m_grey.ValueAt(at) * 0.01;
  }
  const std::vector<POINT> chainA = Chain(A), chainB = Chain(B);
  const int segments = std::min({ns, static_cast<int>(chainA.size()), static_cast<int>(chainB.size())});
  // Each segment walks on along both chains from where the last one stopped.
  const auto walk = [](const std::vector<POINT>& chain, std::size_t& from, POINT to) {
    for (std::size_t i = from; i < chain.size(); ++i)
      if (chain[i].x == to.x && chain[i].y == to.y)
      {
        // The range includes both ends, and the next search starts on the pixel just found, so
        // neighbouring runs share it. If the target is not ahead, the range is empty and `from`
        // stays put.
        const std::size_t start = from;
        from = i;
        return std::make_pair(start, i + 1);
      }
    return std::make_pair(std::size_t{0}, std::size_t{0});
  };
  std::size_t atA = 0, atB = 0;
  for (int R = 1; R < segments; ++R)
  {
    m_points.clear();
    const auto runB = walk(chainB, atB, B[R]);
    // An edge point missing from its chain ends the stroke here; the segments already filled
    // remain.
    if (runB.second == 0)
      return;
    // The four sides of the strip: edge B at across 10000, the line at sample R at along 10000,
    // edge A at across 0 and the line at sample R - 1 at along 0. The values agree with these
    // places, which makes the interpolation run evenly over the strip.
    AddRun(chainB.data() + runB.first, static_cast<int>(runB.second - runB.first), RUN_FULL, RUN_RISING);
    TraceRun(A[R], B[R], RUN_FULL, tracer);
    const auto runA = walk(chainA, atA, A[R]);
    if (runA.second == 0)
      return;
    AddRun(chainA.data() + runA.first, static_cast<int>(runA.second - runA.first), RUN_ZERO, RUN_RISING);
    TraceRun(A[R - 1], B[R - 1], RUN_ZERO, tracer);
    FillSegment(layer, w, strength[R - 1], strength[R], paint, texture);
  }
}

void CDryPenStroke::FillSegment(CTiledImage* layer, int w, double s0, double s1, const DRYPENPAINT& paint,
                                const int* texture)
{
  // Sorted by row and then by x, the outline points of a row lie together with its left and right
  // ends first and last. The points between those two have no influence on the fill.
  std::sort(m_points.begin(), m_points.end(),
            [](const OUTLINEPOINT& a, const OUTLINEPOINT& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  const int bpp = layer->m_nBits == 24 ? 3 : 1;
  for (std::size_t i = 0; i < m_points.size();)
  {
    std::size_t j = i;
    while (j + 1 < m_points.size() && m_points[j + 1].y == m_points[i].y)
      ++j;
    const OUTLINEPOINT& l = m_points[i];
    const OUTLINEPOINT& r = m_points[j];
    const int span = r.x - l.x;
    // At least 1, since a row of a single pixel would otherwise divide by zero below.
    const int L = std::max(span, 1);
    // The row is read once, its pixels decided left to right (so the random
    // numbers come in pixel order) and written back through the masked span.
    int lx = l.x, len = span + 1;
    layer->ClipRowToRepeat(&lx, l.y, &len);
    // The number of pixels clipped off on the left, which turns a strip position k into an index
    // of m_row.
    const int skip = lx - l.x;
    m_row.resize(static_cast<std::size_t>(std::max(len, 0)) * bpp);
    if (len > 0)
      layer->ReadRowRepeat(lx, l.y, len, m_row.data());
    // Clipped pixels are still worked out and then dropped, so a row uses the same random numbers
    // however much of it is visible.
    for (int k = 0; k <= span; ++k)
    {
      const int across = l.across + k * (r.across - l.across) / L;
      const int along = l.along + k * (r.along - l.along) / L;
      // The texture is indexed by pixel distance from edge A plus 128: half way across a width of
      // 40 gives 148. The clamp to 1022 keeps entry t + 1 inside the table.
      const double m = across * w * 0.0001 + 128;
      const int t = std::clamp(static_cast<int>(m), 0, 1022);
      const double f = m - t;
      const double T = f * texture[t + 1] + (1 - f) * texture[t];
      // From 0.2 to 0.6, an along of 5000 gives 0.4. The next strip starts with this one's end
      // strength, so there is no step between them.
      const double strength = s0 + (s1 - s0) * along * 0.0001;
      const int value = PixelValue(layer, l.x + k, l.y, static_cast<int>(T * strength), paint);
      const int at = k - skip;
      // A negative value means that the pixel keeps what was read from the layer.
      if (value < 0 || at < 0 || at >= len)
        continue;
      BYTE* px = m_row.data() + static_cast<std::size_t>(at) * bpp;
      if (bpp == 3)
      {
        // The value is a COLORREF with blue in its third byte, whereas 24-bit rows store blue
        // first.
        px[0] = static_cast<BYTE>((value >> 16) & 0xFF);
        px[1] = static_cast<BYTE>((value >> 8) & 0xFF);
        px[2] = static_cast<BYTE>(value & 0xFF);
      }
      else
        px[0] = static_cast<BYTE>(value);
    }
    if (len > 0)
      CPaintContext::PutSpanMasked(layer, lx, l.y, len, m_row.data());
    i = j + 1;
  }
}

int CDryPenStroke::PixelValue(CTiledImage* layer, int x, int y, int c, const DRYPENPAINT& paint)
{
  // Returns a COLORREF for 24-bit layers, an index for the others, or -1 to leave the pixel alone.
  // c is a percentage for the gradient and a 0..255 level for the dry pen and the template.
  const bool rgb = layer->m_nBits == 24;
  const int fore = rgb ? static_cast<int>(paint.m_crFore) : paint.m_nForeIndex;
  switch (paint.m_nStyle)
  {
  case DRYPEN_GRADIENT:
  {
    if (paint.m_nDither != 0)
      c += g_paintContext.RandomOffset(paint.m_nDither);
    // The clamp comes after the random offset, so dithering cannot leave the range between the two
    // end colours.
    c = std::clamp(c, 0, 100);
    // Start 10, difference 40 and c 50 give index 30.
    if (!rgb)
      return (paint.m_nStart + c * paint.m_nDiff / 100) & 0xFF;
    BYTE out[3];
    HslToRgb(paint.m_nH0 + c * paint.m_nDH / 100, paint.m_nS0 + c * paint.m_nDS / 100,
             paint.m_nL0 + c * paint.m_nDL / 100, out);
    return static_cast<int>(Rgb(out));
  }
  case DRYPEN_DRYPEN:
  {
    // The random shift is drawn anew for each pixel, x before y, so the table's cells do not show
    // as a regular pattern.
    const int cx = Mod(x + g_paintContext.Random(6), 6);
    const int cy = Mod(y + g_paintContext.Random(3), 3);
    return DryPenPaints(c, g_abDryPenDither[cx + 6 * cy]) ? fore : -1;
  }
  case DRYPEN_TEMPLATE:
  {
    const CTiledImage* tpl = paint.m_pTemplate;
    if (!tpl)
      return -1;
    DWORD t = 0;
    const_cast<CTiledImage*>(tpl)->GetPixel(Mod(x, tpl->m_nWidth), Mod(y, tpl->m_nHeight), &t);
    // The dither setting is scaled to the 0..255 range of c and truncated: 10 gives 25.
    const int amount = static_cast<int>(paint.m_nDither * 2.55);
    if (amount != 0)
      c += g_paintContext.RandomOffset(amount);
    c = std::clamp(c, 0, 255);
    return TemplatePaints(static_cast<int>(t & 0xFF), c) ? fore : -1;
  }
  default: return -1;
  }
}

void PrepareDryPenPaint(DRYPENPAINT& paint, const CTiledImage* layer)
{
  const CAppState& app = AppState();
  paint.m_crFore = app.m_crForeColor;
  paint.m_nForeIndex = app.m_nForeIndex;
  if (paint.m_nStyle == DRYPEN_DRYPEN)
    for (int& v : paint.m_anTexture)
      v = g_paintContext.Random(256);
  else if (paint.m_nStyle == DRYPEN_TEMPLATE)
    std::fill(std::begin(paint.m_anTexture), std::end(paint.m_anTexture), 255);
  else if (paint.m_nStyle == DRYPEN_GRADIENT && layer)
  {
    // Differences run from foreground to background, so 0 percent is the foreground and 100 the
    // background; they may be negative. Without a layer the gradient fields keep their old values.
    if (layer->m_nBits == 24)
    {
      int f[3], b[3];
      RgbToHsl(app.m_crForeColor, f);
      RgbToHsl(app.m_crBackColor, b);
      paint.m_nH0 = f[0];
      paint.m_nS0 = f[1];
      paint.m_nL0 = f[2];
      paint.m_nDH = b[0] - f[0];
      paint.m_nDS = b[1] - f[1];
      paint.m_nDL = b[2] - f[2];
    }
    else
    {
      paint.m_nStart = app.m_nForeIndex;
      paint.m_nDiff = app.m_nBackIndex - app.m_nForeIndex;
    }
  }
}

std::vector<BYTE> DryPenPreview(DRYPENPAINT& paint, const CTiledImage* layer, int w, int h)
{
  // Rows are packed without padding, three bytes a pixel, on a grey of 192. That plain grey is
  // also the answer without a layer.
  std::vector<BYTE> out(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0) * 3, 192);
  if (!layer || w <= 0 || h <= 0)
    return out;
  // This changes the caller's paint, its random texture included.
  PrepareDryPenPaint(paint, layer);
  std::vector<int> grey(static_cast<std::size_t>(w) + 1);
  for (int i = 0; i < w; ++i)
    grey[i] = paint.m_grey.ValueAt(static_cast<int>(std::floor(i * 100.0 / w + 0.5)));
  // The extra entry serves the dithered column below, which is clamped to 0..w and may equal w.
  grey[w] = grey[w - 1];
  const auto put = [&](int x, int y, COLORREF c) {
    BYTE* px = out.data() + (static_cast<std::size_t>(y) * w + x) * 3;
    px[0] = static_cast<BYTE>((c >> 16) & 0xFF);
    px[1] = static_cast<BYTE>((c >> 8) & 0xFF);
    px[2] = static_cast<BYTE>(c & 0xFF);
  };
  const COLORREF silver = 0xC0C0C0;
  const COLORREF fore = AppState().m_crForeColor;
  switch (paint.m_nStyle)
  {
  case DRYPEN_GRADIENT:
    for (int i = 0; i < w; ++i)
      for (int j = 0; j < h; ++j)
      {
        if (layer->m_nBits == 24)
        {
          int u = grey[i];
          if (paint.m_nDither != 0)
            u = std::clamp(u + g_paintContext.RandomOffset(paint.m_nDither), 0, w);
          int s0[3], s1[3];
          RgbToHsl(AppState().m_crForeColor, s0);
          RgbToHsl(AppState().m_crBackColor, s1);
          // With a saturation below 5 at either end the hue says little, so it is held at the
          // foreground's instead of sweeping through unrelated colours.
          const double dh = (s0[1] < 5 || s1[1] < 5) ? 0.0 : static_cast<double>(paint.m_nDH) / w;
          BYTE rgb[3];
          HslToRgb(static_cast<int>(u * dh + paint.m_nH0), static_cast<int>(u * static_cast<double>(paint.m_nDS) / w + paint.m_nS0),
                   static_cast<int>(u * static_cast<double>(paint.m_nDL) / w + paint.m_nL0), rgb);
          put(i, j, Rgb(rgb));
        }
        else
        {
          int d = i;
          // On an indexed layer the column is dithered and not the level, so neighbouring grey
          // values mix.
          if (paint.m_nDither != 0)
            d = std::clamp(i + g_paintContext.RandomOffset(paint.m_nDither), 0, w);
          const int index = std::clamp(grey[d] * paint.m_nDiff / 100 + paint.m_nStart, 0, 255);
          const RGBQUAD q = layer->m_pPalette ? layer->m_pPalette[index] : RGBQUAD{0, 0, 0, 0};
          put(i, j, static_cast<COLORREF>(q.rgbRed | (q.rgbGreen << 8) | (q.rgbBlue << 16)));
        }
      }
    break;
  case DRYPEN_DRYPEN:
    for (int i = 0; i < w; ++i)
      for (int j = 0; j < h; ++j)
      {
        // The texture runs down the height, repeating after 1024 rows. Grey 50 with texture 200
        // gives 100.
        const int c = static_cast<int>(std::floor(grey[i] * paint.m_anTexture[j % 1024] * 0.01 + 0.5));
        const int cx = (i + g_paintContext.Random(6)) % 6;
        const int cell = g_abDryPenDither[cx + 6 * ((j + g_paintContext.Random(3)) % 3)];
        // Foreground where cell + c is at most 189: cell 117 paints with c 50 and stays silver
        // with c 100.
        put(i, j, 389 - cell - c >= 200 ? fore : silver);
      }
    break;
  case DRYPEN_TEMPLATE:
  {
    const CTiledImage* tpl = paint.m_pTemplate;
    if (!tpl)
      break;
    // Percent to 0..255, rounded: 50 becomes 128.
    for (int& g : grey)
      g = static_cast<int>(std::floor(255 * g * 0.01 + 0.5));
    const int amount = static_cast<int>(paint.m_nDither * 2.55);
    for (int b = 0; b < w; ++b)
      for (int i = 0; i < h; ++i)
      {
        int d = grey[b];
        if (amount != 0)
          d = std::clamp(d + g_paintContext.RandomOffset(amount), 0, 255);
        DWORD t = 0;
        const_cast<CTiledImage*>(tpl)->GetPixel(b % tpl->m_nWidth, i % tpl->m_nHeight, &t);
        // Foreground where d and the template's level add up to less than 255: with d 128, level
        // 126 paints and 127 does not.
        put(b, i, 510 - d - static_cast<int>(t & 0xFF) > 255 ? fore : silver);
      }
    break;
  }
  default: break;
  }
  return out;
}
