/*
 * Records a pointer path in view coordinates and turns it into a soft stroke when the button is
 * released. OnLButtonUp converts the points to layer pixels, StampStroke walks them and adds dabs
 * to the coverage, and Composite mixes that coverage into the layer. The dabs are resampled from a
 * strength profile that must be rebuilt when diameter or hardness changes. Stamping comes before
 * the undo step and compositing after it, so running out of memory while stamping leaves the layer
 * untouched.
 */
#include "tools/brushes/PenBrushTool.h"

#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
const char* const kSection = "PenBrush";
constexpr int kCopyPen = 13;

double Distance(double x0, double y0, double x1, double y1)
{
  return std::hypot(x1 - x0, y1 - y0);
}
} // namespace

// --- CPenBrushSettings -----------------------------------------------------------------

CPenBrushSettings::CPenBrushSettings()
{
  const CAppState& app = AppState();
  m_nDiameter = app.m_nPenWidth;
  m_nOpacity = app.m_nPenOpacity;
  m_nSpacing = static_cast<int>(GetProfileInt(kSection, "m_nSpacing", 25));
  m_nHardness = static_cast<int>(GetProfileInt(kSection, "m_nHardness", 0));
  m_bSize = GetProfileInt(kSection, "m_bSize", 0) != 0;
  // The profile depends on the diameter and hardness, so it is built after both are read.
  BuildHardnessProfile();
}

void CPenBrushSettings::Save() const
{
  WriteProfileInt(kSection, "m_nHardness", m_nHardness);
  WriteProfileInt(kSection, "m_nSpacing", m_nSpacing);
  WriteProfileInt(kSection, "m_nMode", m_nMode);
  WriteProfileInt(kSection, "m_bSize", m_bSize);
}

void CPenBrushSettings::BuildHardnessProfile()
{
  // The table is centred on (r, r), so index 0 lies at distance r and the last index at r - 1.
  // Diameter 20 with hardness 50 gives r = 10 and a core of 4: strength is 255 up to distance 4,
  // about 16 at distance 7 and 0 at 10. A diameter of 1 gives an empty table, which BuildDab
  // handles.
  const int r = std::max(0, m_nDiameter / 2);
  const int side = 2 * r;
  m_nProfileSide = side;
  m_profile.assign(static_cast<std::size_t>(side) * side, 0.0);
  // The full-strength core ends at hardness / 110 of the radius, so even the
  // hardest brush keeps a soft rim.
  const int core = static_cast<int>(m_nHardness * r * (1.0 / 110.0));
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
    {
      const int dist = static_cast<int>(std::sqrt(static_cast<double>((i - r) * (i - r) + (j - r) * (j - r))));
      double v;
      if (dist < core)
        v = 255.0;
      else if (dist > r)
        v = 0.0;
      else
      {
        // With hardness up to 100 the core stays below r, so the divisor isn't zero. The fourth
        // root makes the strength drop quickly just outside the core and level out towards the
        // rim.
        const double t = static_cast<double>(dist - core) / (r - core);
        v = std::min(255.0, (1.0 + std::cos(std::numbers::pi * std::pow(t, 0.25))) * 127.5);
      }
      m_profile[static_cast<std::size_t>(i) * side + j] = v;
    }
}

// --- CStrokeCoverage ----------------------------------------------------------------------

void CStrokeCoverage::Reset(int w, int h)
{
  // Clearing the maps frees their tiles, and shrinking gives back the row array too. The row count
  // is rounded up, so a height of 65 needs two tile rows.
  m_rows.clear();
  m_rows.shrink_to_fit();
  m_nTiles = 0;
  m_nWidth = std::max(0, w);
  m_nHeight = std::max(0, h);
  if (HasArea())
    m_rows.resize(static_cast<std::size_t>((m_nHeight + kTileSide - 1) / kTileSide));
}

BYTE* CStrokeCoverage::Tile(int tx, int ty)
{
  // The lookup inserts a null entry before the tile is allocated. If the allocation throws, that
  // entry stays and the readers don't test for it, so the coverage must be cleared after
  // bad_alloc, as OnLButtonUp does.
  std::unique_ptr<BYTE[]>& tile = m_rows[static_cast<std::size_t>(ty)][tx];
  if (!tile)
  {
    tile = std::make_unique<BYTE[]>(static_cast<std::size_t>(kTileSide) * kTileSide); // zeroed
    ++m_nTiles;
  }
  return tile.get();
}

// The span is cut at tile borders: x = 60 with n = 10 writes 4 bytes at the end of tile 0 and 6 at
// the start of tile 1. Overlapping dabs add up, so 200 plus 100 is held at 255.
void CStrokeCoverage::AddSpan(int x, int y, const BYTE* src, int n)
{
  const int ty = y / kTileSide, row = y % kTileSide;
  while (n > 0)
  {
    const int tx = x / kTileSide, col = x % kTileSide;
    const int piece = std::min(n, kTileSide - col);
    BYTE* dst = Tile(tx, ty) + static_cast<std::size_t>(row) * kTileSide + col;
    for (int k = 0; k < piece; ++k)
    {
      const int sum = dst[k] + src[k];
      dst[k] = static_cast<BYTE>(sum > 255 ? 255 : sum);
    }
    x += piece;
    src += piece;
    n -= piece;
  }
}

int CStrokeCoverage::At(int x, int y) const
{
  if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
    return 0;
  const TileRow& tiles = m_rows[static_cast<std::size_t>(y / kTileSide)];
  // A find rather than an index keeps reading from creating entries.
  const auto it = tiles.find(x / kTileSide);
  return it == tiles.end() ? 0 : it->second[static_cast<std::size_t>(y % kTileSide) * kTileSide + x % kTileSide];
}

// The range runs from the first tile to the last and may contain gaps. Tiles 1 and 3 in a
// rectangle 230 wide give 64 to 230, because the last tile is cut at the width.
bool CStrokeCoverage::TileColumns(int y, int* lo, int* hi) const
{
  if (y < 0 || y >= m_nHeight)
    return false;
  const TileRow& tiles = m_rows[static_cast<std::size_t>(y / kTileSide)];
  if (tiles.empty())
    return false;
  *lo = tiles.begin()->first * kTileSide;
  *hi = std::min(m_nWidth, (tiles.rbegin()->first + 1) * kTileSide);
  return true;
}

// The caller must pass a row inside the rectangle, since y isn't checked here. The zero fill comes
// first so that gaps between tiles read as no coverage.
void CStrokeCoverage::ReadSpan(int x, int y, int n, BYTE* dst) const
{
  std::fill(dst, dst + n, BYTE{0});
  const TileRow& tiles = m_rows[static_cast<std::size_t>(y / kTileSide)];
  const std::size_t row = static_cast<std::size_t>(y % kTileSide) * kTileSide;
  // The search starts at the tile holding x, or the next one present, and each tile is cut to the
  // part that overlaps the span.
  for (auto it = tiles.lower_bound(x / kTileSide); it != tiles.end() && it->first * kTileSide < x + n; ++it)
  {
    const int from = std::max(x, it->first * kTileSide), to = std::min(x + n, (it->first + 1) * kTileSide);
    std::copy(it->second.get() + row + (from - it->first * kTileSide),
              it->second.get() + row + (to - it->first * kTileSide), dst + (from - x));
  }
}

// --- CPenBrushTool -----------------------------------------------------------------------

CPenBrushTool::CPenBrushTool() : CBrushTool(TRUE, TRUE)
{
  AttachNamedPage(PENBRUSH_PAGE);
}

CPenBrushTool::~CPenBrushTool()
{
  m_settings.Save();
}

void CPenBrushTool::OnNotify(int code, int, int)
{
  // A new width changes the profile, while opacity is applied in Composite and needs no rebuild.
  if (code == TOOL_NOTIFY_PEN_WIDTH)
  {
    m_settings.m_nDiameter = AppState().m_nPenWidth;
    m_settings.BuildHardnessProfile();
    RefreshPage();
  }
  else if (code == TOOL_NOTIFY_OPACITY)
  {
    m_settings.m_nOpacity = AppState().m_nPenOpacity;
    RefreshPage();
  }
}

// 255 yields the full diameter in DabDiameter. Pressure strokes never go below 32, which is also
// the value used without tablet data.
int CPenBrushTool::PointPressure() const
{
  if (!m_settings.m_bSize)
    return 255;
  return m_bTabletData ? std::max(m_nTabletPressure, 32) : 32;
}

void CPenBrushTool::OnLButtonDown(UINT, int x, int y)
{
  // Without a visible layer no capture is taken, and the move and release handlers then ignore the
  // gesture.
  if (!VisibleActiveLayer())
    return;
  m_bFirstDab = FALSE;
  m_points.clear();
  AddPoint(x, y, PointPressure());
  PaintHost().SetViewCapture(m_pView);
}

void CPenBrushTool::OnMouseMove(UINT, int x, int y)
{
  if (!PaintHost().HasViewCapture(m_pView))
    return;
  // Pressure strokes ignore moves that carry no tablet data, so with a plain mouse just the
  // pressed point remains.
  if (m_settings.m_bSize && !m_bTabletData)
    return;
  AddPoint(x, y, PointPressure());
}

void CPenBrushTool::AddPoint(int x, int y, int pressure)
{
  CPaintHost& host = PaintHost();
  // At the limit further points are dropped with a beep; the stroke recorded so far is kept.
  if (static_cast<int>(m_points.size()) >= kMaxPoints)
  {
    host.MessageBeep();
    return;
  }
  m_points.push_back({x, y, pressure});
  if (m_points.size() < 2)
    return;
  // The line goes to the view only; the layer isn't touched before the release.
  const BRUSHPOINT& prev = m_points[m_points.size() - 2];
  if (CDC* dc = host.GetViewDC(m_pView, kCopyPen, 0))
  {
    g_paintContext.MoveTo(prev.x, prev.y, dc);
    g_paintContext.LineTo(x, y, dc);
    host.ReleaseViewDC(m_pView, dc);
  }
}

void CPenBrushTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  // The release ends the capture the press took, whatever becomes of the
  // stroke: a layer gone in between drops it.
  host.ReleaseViewCapture(m_pView);
  std::vector<BRUSHPOINT> points;
  // Swapping empties the member at once, so an early return below leaves no old points.
  points.swap(m_points);
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  for (BRUSHPOINT& p : points)
  {
    const POINT q = ToLayer(p.x, p.y);
    p.x = static_cast<int>(q.x);
    p.y = static_cast<int>(q.y);
  }
  try
  {
    StampStroke(std::move(points));
  }
  catch (const std::bad_alloc&)
  {
    m_coverage.Clear();
    host.ShowMemoryError();
    return;
  }
  // The cached dab was built from the current settings, which may change before the next stroke.
  m_dab.clear();
  m_nDab = -1;
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  // The rectangle must be saved before Composite writes into it.
  undo.SaveRectLTRB(m_rcStroke.left, m_rcStroke.top, m_rcStroke.right, m_rcStroke.bottom);
  undo.EndStep();
  Composite(layer);
  host.InvalidateView(m_pView, nullptr, FALSE);
}

// Maps pressure linearly between the minimum and the full diameter in integer steps. With diameter
// 20 and a minimum of 30 percent, pressure 255 gives 20 and pressure 32 gives 6 + 14 * 32 / 255 =
// 7.
int CPenBrushTool::DabDiameter(int pressure) const
{
  const int d = m_settings.m_nDiameter;
  const int dmin = d * m_settings.m_nMinDiameter / 100;
  return dmin + (d - dmin) * pressure / 255;
}

void CPenBrushTool::StampStroke(std::vector<BRUSHPOINT> points)
{
  m_dabs.clear();
  m_coverage.Clear();
  m_nDab = -1;
  m_rcStroke = {0, 0, 0, 0};
  if (points.empty())
    return;
  // Growing by the whole diameter leaves more room than the dab radius needs. Points from x = 100
  // to 150 with diameter 20 give a rectangle from 80 to 170.
  const int grow = m_settings.m_nDiameter;
  int l = points[0].x, t = points[0].y, r = l, b = t;
  for (const BRUSHPOINT& p : points)
  {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    r = std::max(r, p.x);
    b = std::max(b, p.y);
  }
  m_rcStroke = {l - grow, t - grow, r + grow, b + grow};
  m_coverage.Reset(static_cast<int>(m_rcStroke.right - m_rcStroke.left),
                   static_cast<int>(m_rcStroke.bottom - m_rcStroke.top));
  // The cleared flag makes the next call stamp a single dab at the first point, so a click without
  // movement also leaves a mark.
  m_bFirstDab = FALSE;
  PaintSegment(points[0], points[0]);
  // PaintSegment may move points[i] back to the last dab placed, and the next pass starts from
  // that changed point. The order of the points therefore matters.
  for (std::size_t i = 1; i < points.size(); ++i)
    PaintSegment(points[i - 1], points[i]);
}

std::vector<BYTE> CPenBrushTool::BuildDab(int n) const
{
  if (n <= 0)
    return {};
  std::vector<BYTE> dab(static_cast<std::size_t>(n) * n);
  const int side = m_settings.m_nProfileSide;
  const int c = n / 2;
  // A one-pixel dab has no left half to stretch (and a one-pixel brush no
  // profile): it is the profile's centre, full strength.
  if (c == 0 || side == 0)
  {
    std::fill(dab.begin(), dab.end(), BYTE{255});
    return dab;
  }
  // The two halves of the dab are stretched separately onto the two halves
  // of the profile, so the centre pixel always reads the profile's centre.
  const double s1 = static_cast<double>(side) / c * 0.5;
  // For n = 5 and a profile side of 20, c is 2, s1 is 5 and s2 about 3.33, so the five positions
  // read profile indexes 0, 5, 10, 13 and 16. Index 10 is the profile's centre.
  const double s2 = static_cast<double>(side) / (n - c) * 0.5;
  std::vector<int> index(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
  {
    const int v = k <= c ? static_cast<int>(k * s1) : static_cast<int>((k - c) * s2 + c * s1);
    index[k] = std::clamp(v, 0, side - 1);
  }
  for (int i = 0; i < n; ++i)
  {
    const double* row = m_settings.m_profile.data() + static_cast<std::size_t>(index[i]) * side;
    for (int j = 0; j < n; ++j)
      dab[static_cast<std::size_t>(i) * n + j] = static_cast<BYTE>(row[index[j]] + 0.5);
  }
  return dab;
}

void CPenBrushTool::StampDab(int x, int y, int n)
{
  // Light pressure on a very thin brush can round the diameter down to 0, which stamps nothing.
  if (n <= 0)
    return;
  // The cache is keyed by diameter alone, so StampStroke resets m_nDab to pick up a changed
  // profile.
  if (n != m_nDab)
  {
    m_dab = BuildDab(n);
    m_nDab = n;
  }
  const std::vector<BYTE>& dab = m_dab;
  m_dabs.push_back({x, y, n});
  const int w = static_cast<int>(m_rcStroke.right - m_rcStroke.left);
  const int h = static_cast<int>(m_rcStroke.bottom - m_rcStroke.top);
  const int left = x - n / 2 - static_cast<int>(m_rcStroke.left);
  const int top = y - n / 2 - static_cast<int>(m_rcStroke.top);
  // AddSpan needs spans inside the rectangle, so the dab is clipped here. With left = -3 and n =
  // 10 its columns 3 to 9 remain.
  const int j0 = std::max(0, -left), j1 = std::min(n, w - left);
  if (j0 >= j1)
    return;
  for (int i = std::max(0, -top); i < n && top + i < h; ++i)
    m_coverage.AddSpan(left + j0, top + i, dab.data() + static_cast<std::size_t>(i) * n + j0, j1 - j0);
}

int CPenBrushTool::CoverageAt(int x, int y) const
{
  return m_coverage.At(x - static_cast<int>(m_rcStroke.left), y - static_cast<int>(m_rcStroke.top));
}

void CPenBrushTool::PaintSegment(const BRUSHPOINT& a, BRUSHPOINT& b)
{
  if (!m_bFirstDab)
  {
    StampDab(b.x, b.y, DabDiameter(b.pressure));
    m_bFirstDab = TRUE;
    return;
  }
  WalkSegment(a, b);
}

// Places dabs from a towards b at steps of the diameter times the spacing over two. Diameter 20 at
// 25 percent steps 2.5 pixels: from 0 to 10 along x the dabs land on 3, 5, 8 and 10. On return b
// holds the start for the next segment.
void CPenBrushTool::WalkSegment(const BRUSHPOINT& a, BRUSHPOINT& b)
{
  const double h = Distance(a.x, a.y, b.x, b.y);
  // A repeated point has no direction and would divide by zero in the slope.
  if (h == 0)
    return;
  const int d0 = DabDiameter(a.pressure), d1 = DabDiameter(b.pressure);
  const double slope = (d1 - d0) / h;
  const double f = m_settings.m_nSpacing * 0.01;
  const double theta = std::atan2(static_cast<double>(b.y - a.y), static_cast<double>(b.x - a.x));
  const double cs = std::cos(theta), sn = std::sin(theta);
  double x = a.x, y = a.y, t = 0;
  bool placed = false;
  // The bound also ends a walk whose step is zero, as with a spacing or diameter of 0.
  for (int iter = 0; iter < kMaxWalk; ++iter)
  {
    const double w = t * slope + d0;
    const double nx = x + w * cs * f / 2, ny = y + w * sn * f / 2;
    // A step that stays within the same pixel moves on without a dab. A brush of diameter 1 at 25
    // percent advances 0.125 pixels at a time, so it would otherwise stamp one pixel repeatedly.
    if (static_cast<int>(nx) == static_cast<int>(x) && static_cast<int>(ny) == static_cast<int>(y))
    {
      x = nx;
      y = ny;
      continue;
    }
    // The distance is measured from a, and it both sets the next diameter and stops the walk
    // before a dab beyond b.
    t = Distance(a.x, a.y, static_cast<int>(nx), static_cast<int>(ny));
    if (t > h)
      break;
    StampDab(static_cast<int>(nx + 0.5), static_cast<int>(ny + 0.5), static_cast<int>(w));
    x = nx;
    y = ny;
    placed = true;
  }
  // The next segment starts at the last dab, so spacing stays even across
  // the recorded points; without a dab, short moves add up.
  if (!placed)
  {
    // The pressure of a is kept as well, so the next segment still ramps from the last dab.
    b = a;
    return;
  }
  const BRUSHPOINT nb = {static_cast<int>(x), static_cast<int>(y), b.pressure};
  // Pressure is interpolated at the new start: from 100 to 200 over 10 pixels, a last dab at
  // distance 8 gives 180.
  if (a.pressure != b.pressure)
    b.pressure = static_cast<int>(Distance(a.x, a.y, nb.x, nb.y) * (b.pressure - a.pressure) / h + a.pressure);
  b.x = nb.x;
  b.y = nb.y;
}

void CPenBrushTool::Composite(CTiledImage* layer)
{
  if (!layer || !m_coverage.HasArea())
    return;
  layer->m_bModified = TRUE;
  const int bits = layer->m_nBits;
  if (bits != 24 && bits != 8)
  {
    m_coverage.Clear();
    return;
  }
  const int paint = PaintValue(*layer);
  const int opacity = m_settings.m_nOpacity;
  const int mode = m_settings.m_nMode;
  const int left = static_cast<int>(m_rcStroke.left), top = static_cast<int>(m_rcStroke.top);
  const int h = static_cast<int>(m_rcStroke.bottom - m_rcStroke.top);
  const int bpp = bits / 8;
  // The strength c' for every coverage value.
  int strength[256];
  // Opacity scales the summed coverage, not the single dabs, so overlaps within a stroke can't
  // exceed it: at 50 percent, full coverage gives 127.
  for (int c = 0; c < 256; ++c)
    strength[c] = static_cast<int>(c * opacity * 0.01);
  std::vector<BYTE> row, covered;
  // Rows are read and written once through the painting primitive that
  // honours the selection and the protected colours, from the first covered
  // pixel of the row to its last; pixels between without coverage are
  // written back unchanged.
  for (int i = 0; i < h; ++i)
  {
    int lo, hi;
    if (!m_coverage.TileColumns(i, &lo, &hi))
      continue;
    const int y = i + top;
    int x0 = left + lo, len = hi - lo;
    layer->ClipRowToRepeat(&x0, y, &len);
    if (len <= 0)
      continue;
    covered.resize(static_cast<std::size_t>(len));
    // Clipping may have moved x0, so the coverage column is worked out again from it.
    m_coverage.ReadSpan(x0 - left, i, len, covered.data());
    int first = 0, last = len;
    while (first < len && covered[static_cast<std::size_t>(first)] == 0)
      ++first;
    if (first == len)
      continue;
    // The check above guarantees a covered pixel, so this loop stops without a bounds test.
    while (covered[static_cast<std::size_t>(last) - 1] == 0)
      --last;
    x0 += first;
    len = last - first;
    const BYTE* cov = covered.data() + first;
    row.resize(static_cast<std::size_t>(len) * bpp);
    layer->ReadRowRepeat(x0, y, len, row.data());
    for (int k = 0; k < len; ++k)
    {
      const int c = cov[k];
      if (c == 0)
        continue;
      // In Normal mode a strength of 127 moves a channel from 100 towards 200 as (127 * 200 + 128
      // * 100) / 255 = 149.
      const int cc = strength[c];
      BYTE* px = row.data() + static_cast<std::size_t>(k) * bpp;
      if (bpp == 3)
      {
        if (mode == 0)
        {
          // Row bytes are blue, green, red; the paint is red low.
          px[0] = static_cast<BYTE>((cc * ((paint >> 16) & 0xFF) + px[0] * (255 - cc)) / 255);
          px[1] = static_cast<BYTE>((cc * ((paint >> 8) & 0xFF) + px[1] * (255 - cc)) / 255);
          px[2] = static_cast<BYTE>((cc * (paint & 0xFF) + px[2] * (255 - cc)) / 255);
        }
        else
        {
          int hsl[3];
          RgbToHsl(static_cast<COLORREF>(px[2] | (px[1] << 8) | (px[0] << 16)), hsl);
          // Only lightness changes; hue and saturation are passed through. At strength 255 the
          // factor is about 1.249 or 0.751, so a lightness of 100 becomes 124 or 75.
          const double k2 = mode == 1 ? 1.0 + cc / 1024.0 : 1.0 - cc / 1024.0;
          const int l = std::min(255, static_cast<int>(k2 * hsl[2]));
          BYTE rgb[3];
          HslToRgb(hsl[0], hsl[1], l, rgb);
          px[0] = rgb[2];
          px[1] = rgb[1];
          px[2] = rgb[0];
        }
      }
      else
      {
        const int v = px[0];
        if (mode == 0)
          px[0] = static_cast<BYTE>((cc * (paint & 0xFF) + (255 - cc) * v) / 255);
        else
        {
          // On 8-bit layers the pixel byte itself is scaled, with the same factors as the
          // lightness above.
          const double k2 = mode == 1 ? 1.0 + cc / 1024.0 : 1.0 - cc / 1024.0;
          px[0] = static_cast<BYTE>(std::min(255, static_cast<int>(k2 * v)));
        }
      }
    }
    CPaintContext::PutSpanMasked(layer, x0, y, len, row.data());
  }
  // After this CoverageAt returns 0 and StrokeRect still gives the last rectangle, so coverage has
  // to be inspected between StampStroke and Composite.
  m_coverage.Clear();
}
