// The image insert tool: the cut line and the split along it.
#include "tools/selection/ImageInsertTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/TimedProgress.h"
#include "tools/common/CurveEntry.h"
#include "tools/common/ShapeMarks.h"

#include <algorithm>
#include <utility>

namespace
{
// Builds a cut line out of joined curve segments and splits the active layer along it, opening a
// band of m_nDistance pixels in the fill colour. Each long enough left drag appends a segment of
// start, middle and end point, a right drag moves one point, and Esc drops the last segment.
// m_nSegments tells how much of the point and segment arrays is in use; entries behind it are
// leftovers. The line is drawn in XOR, so it must be redrawn with unchanged points before they are
// altered. Insert traces the line in layer pixels, copies both sides into a new image and passes
// that to the layer sink.
constexpr int kXorPen = 7; // R2_XORPEN
constexpr int kHandCursor = 134;
constexpr int kCrossCursor = 205;
constexpr UINT kClearAllTools = 745;
constexpr UINT kLeftButton = 1; // MK_LBUTTON

// A function-local static is constructed on its first use, so a sink can be set during static
// initialisation too.
SelectionLayerSink& Sink()
{
  static SelectionLayerSink sink;
  return sink;
}

// While this is null, the pointer stays where the user released it.
PointerMover g_mover = nullptr;

// The 8-connected curve through the points, or an empty list when it cannot
// be made.
std::vector<POINT> CurveThrough(const POINT* points, int n)
{
  std::vector<POINT> pts(points, points + n);
  // A first guess of the curve's length: 16 plus the horizontal and vertical distances between the
  // points. For (0, 0), (30, 40), (60, 0) that is 156, and the first buffer holds 624 points.
  int extent = 16;
  for (int i = 1; i < n; ++i)
    extent += std::abs(points[i].x - points[i - 1].x) + std::abs(points[i].y - points[i - 1].y);
  CPathRaster raster;
  for (int cap = 4 * extent; cap < (1 << 26); cap *= 4)
  {
    std::vector<POINT> out(static_cast<std::size_t>(cap));
    int count = n;
    // The points and the count are handed over as writable, so both are set afresh for each try.
    pts.assign(points, points + n);
    const int result = raster.RasterizeThroughPoints(pts.data(), &count, FALSE, out.data(), cap);
    if (result == TR_SUCCESS)
    {
      out.resize(static_cast<std::size_t>(raster.m_nOut));
      return out;
    }
    // Only a full buffer is helped by a larger one; any other failure ends the search.
    if (result != TR_BUFFER_FULL)
      break;
  }
  return {};
}
} // namespace

// Returns the sink that was set before, so that a caller can put it back.
SelectionLayerSink SetSelectionLayerSink(SelectionLayerSink sink)
{
  return std::exchange(Sink(), std::move(sink));
}

// Takes ownership of the image. With no sink set, it is freed on return.
void AddSelectionResultLayer(COstrelView* view, std::unique_ptr<CTiledImage> image)
{
  if (Sink())
    Sink()(view, std::move(image));
}

PointerMover SetPointerMover(PointerMover mover)
{
  return std::exchange(g_mover, mover);
}

CImageInsertTool::CImageInsertTool()
{
  // Any profile value other than 1 counts as 0, which inserts columns.
  m_nDirection = static_cast<int>(GetProfileInt("Insert", "Direction", 0)) == 1 ? 1 : 0;
  // Both arrays hold an element from the start, since LastPoint reads point 0 and Esc writes
  // segment 0 even when there is no segment.
  m_aPoints.push_back({0, 0});
  m_aSegments.push_back({});
  g_paintContext.EnablePenBar(TRUE, FALSE);
  m_pDialog = MakeToolPage(IMAGEINSERT_DIALOG, *this);
}

CImageInsertTool::~CImageInsertTool() = default;

// The point the next segment starts from: the end of the last live segment or, before there is
// one, the start set by the first press.
POINT CImageInsertTool::LastPoint() const
{
  if (m_nSegments == 0)
    return m_aPoints[0];
  const INSERTSEGMENT& s = m_aSegments[m_nSegments - 1];
  return m_aPoints[s.start + s.count - 1];
}

void CImageInsertTool::OnNotify(int code, int a, int b)
{
  if (code != TOOL_NOTIFY_FORE_COLOR)
    return;
  // Both forms are kept: Insert uses the colour for 24-bit layers and the index for 8-bit ones.
  m_crFill = static_cast<COLORREF>(a);
  m_nFillIndex = b;
  m_bFillSet = TRUE;
  if (auto* link = dynamic_cast<CImageInsertLink*>(m_pDialog.get()))
    link->RefreshDialog();
}

// The points are mapped to the client area first and the curve is made there, so its smoothness
// follows the screen and not the zoomed layer pixels. A curve that cannot be made is not drawn.
void CImageInsertTool::DrawSegment(const POINT* points, int n, CDC* dc)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  CPaintHost& host = PaintHost();
  std::vector<POINT> client(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    host.ViewImageToClient(m_pView, layer, &points[i], &client[i]);
  if (n < 2)
    return;
  if (n == 2)
  {
    host.DrawDCLine(dc, client[0].x, client[0].y, client[1].x, client[1].y);
    return;
  }
  const std::vector<POINT> curve = CurveThrough(client.data(), n);
  if (curve.empty())
    return;
  // A polyline through every fourth curve pixel and the last one.
  POINT from = curve[0];
  const std::size_t last = curve.size() - 1;
  // Stops short of the last pixel, which the line after the loop draws: with last at 10 the lines
  // end at 4, 8 and 10.
  for (std::size_t i = 4; i < last; i += 4)
  {
    host.DrawDCLine(dc, from.x, from.y, curve[i].x, curve[i].y);
    from = curve[i];
  }
  if (last > 0)
    host.DrawDCLine(dc, from.x, from.y, curve[last].x, curve[last].y);
}

// Calling this twice with the same points and view mapping removes the line, which MoveSelected
// and OnKeyDown rely on.
void CImageInsertTool::DrawLine()
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!layer)
    return;
  CDC* dc = host.GetViewDC(m_pView, kXorPen, host.GetRubberBandColor());
  if (!dc)
    return;
  for (int k = 0; k < m_nSegments; ++k)
    DrawSegment(&m_aPoints[m_aSegments[k].start], m_aSegments[k].count, dc);
  if (m_bShowMarkers && m_nSegments > 0)
  {
    POINT before = {0, 0};
    for (int i = 0; i < LivePointCount(); ++i)
    {
      POINT c;
      host.ViewImageToClient(m_pView, layer, &m_aPoints[i], &c);
      const long dx = c.x - before.x, dy = c.y - before.y;
      // A point within 16 client pixels of the one before (256 is 16 squared) gets no marker; the
      // first one always does. The distance is taken from the previous point, whether or not that
      // one was marked.
      if (i == 0 || dx * dx + dy * dy > 256)
        DrawCrossMarker(dc, c.x, c.y);
      before = c;
    }
  }
  host.ReleaseViewDC(m_pView, dc);
}

void CImageInsertTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  // The view composes into its back buffer: the line is drawn once, after.
  if (mode == 2)
    PaintHost().InvalidateView(view, nullptr, TRUE);
  else if (mode == 1)
    DrawLine();
}

void CImageInsertTool::OnLButtonDown(UINT flags, int x, int y)
{
  m_nMouseFlags = flags;
  CPaintHost& host = PaintHost();
  host.SetWaitCursorOnDraw(m_pView);
  // Only the first press sets a start point. Later segments go on from the end of the line,
  // wherever the button is pressed.
  if (m_nSegments == 0)
    m_aPoints[0] = ViewClientToLayer(m_pView, {x, y});
  host.SetViewCapture(m_pView);
  m_nSelected = -1;
}

void CImageInsertTool::OnLButtonUp(UINT flags, int x, int y)
{
  m_nMouseFlags = flags;
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  if (CTiledImage* layer = g_paintContext.GetActiveImage(m_pView))
  {
    const POINT p = LastPoint(), r = ViewClientToLayer(m_pView, {x, y});
    const long dx = r.x - p.x, dy = r.y - p.y;
    // A release less than 10 layer pixels from the line's end (100 is 10 squared) adds nothing, so
    // a plain click there does not create a tiny segment.
    if (dx * dx + dy * dy >= 100)
    {
      // Neighbouring segments share a point, so each adds two: segment 0 uses points 0 to 2 and
      // segment 1 points 2 to 4.
      const int start = 2 * m_nSegments;
      // The middle point starts on the straight line: (10, 10) and (50, 30) give (30, 20). Moving
      // it bends the segment.
      const POINT m = {(p.x + r.x) / 2, (p.y + r.y) / 2};
      if (m_aPoints.size() < static_cast<std::size_t>(start + 3))
        m_aPoints.resize(static_cast<std::size_t>(start + 3));
      m_aPoints[start + 1] = m;
      m_aPoints[start + 2] = r;
      // One entry more than needed, so that an empty segment can follow the last live one.
      if (m_aSegments.size() < static_cast<std::size_t>(m_nSegments + 2))
        m_aSegments.resize(static_cast<std::size_t>(m_nSegments + 2));
      m_aSegments[m_nSegments] = {start, 3};
      m_aSegments[m_nSegments + 1] = {};
      ++m_nSegments;
      POINT client;
      host.ViewImageToClient(m_pView, layer, &m, &client);
      if (g_mover)
        g_mover(host.ViewClientToScreen(m_pView, client));
      // With the middle point selected and the pointer moved onto it, a right drag can bend the
      // new segment at once.
      m_nSelected = start + 1;
      host.SetResourceCursor(kHandCursor);
    }
  }
  host.ReleaseViewCapture(m_pView);
  host.InvalidateView(m_pView, nullptr, TRUE);
}

BOOL CImageInsertTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  if (m_nMouseFlags & kLeftButton)
  {
    host.SetResourceCursor(kCrossCursor);
    return TRUE;
  }
  const POINT at = ViewClientToLayer(m_pView, host.GetViewCursorPos(m_pView));
  // The selection follows the pointer here, and OnRButtonDown then moves whatever point was
  // selected last. While the left button is down the selection is left alone.
  m_nSelected = HitControlPoint(m_aPoints.data(), LivePointCount(), at,
                                ControlPointTolerance(host.GetViewZoom(m_pView)));
  host.SetResourceCursor(m_nSelected >= 0 ? kHandCursor : kCrossCursor);
  return TRUE;
}

// The first DrawLine removes the old line and must run before the point changes. The caller makes
// sure that m_nSelected is a live point. Moving a point shared by two segments bends both.
void CImageInsertTool::MoveSelected(int x, int y)
{
  DrawLine();
  m_aPoints[m_nSelected] = ViewClientToLayer(m_pView, {x, y});
  DrawLine();
}

void CImageInsertTool::OnRButtonDown(UINT flags, int x, int y)
{
  m_nMouseFlags = flags;
  // A stale or empty selection starts no drag.
  if (m_nSelected < 0 || m_nSelected >= LivePointCount() || !g_paintContext.GetActiveImage(m_pView))
    return;
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  MoveSelected(x, y);
  host.SetViewCapture(m_pView);
}

void CImageInsertTool::OnMouseMove(UINT flags, int x, int y)
{
  m_nMouseFlags = flags;
  if (PaintHost().HasViewCapture(m_pView) && m_nSelected >= 0 && m_nSelected < LivePointCount() &&
      !(flags & kLeftButton))
    MoveSelected(x, y);
}

void CImageInsertTool::OnRButtonUp(UINT flags, int x, int y)
{
  m_nMouseFlags = flags;
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  host.ReleaseViewCapture(m_pView);
  if (m_nSelected >= 0 && m_nSelected < LivePointCount())
    MoveSelected(x, y);
}

void CImageInsertTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key != 27)
    return;
  // Removed with the old segment count and drawn again below with the new one. Without segments
  // the count stays 0.
  DrawLine();
  m_nSegments = std::max(m_nSegments - 1, 0);
  m_aSegments[m_nSegments] = {};
  m_nSelected = -1;
  DrawLine();
}

void CImageInsertTool::Apply()
{
  // A distance of 0 is accepted: the layer is split and joined again without a band.
  if (m_nDistance < 0)
    return;
  if (m_nDirection == 0)
    InsertColumns();
  else
    InsertRows();
}

void CImageInsertTool::Cancel()
{
  PaintHost().PostToolCommand(kClearAllTools);
}

void CImageInsertTool::InsertColumns()
{
  Insert(false);
}

void CImageInsertTool::InsertRows()
{
  Insert(true);
}

// Both directions share this code through the (u, v) coordinates. For columns, a 100 x 80 layer
// with D 20 gives a 120 x 80 result: the part left of the cut stays and the right part moves by
// 20.
void CImageInsertTool::Insert(bool rows)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!layer || !g_paintContext.GetDocument(m_pView))
    return;
  const int w = layer->m_nWidth, h = layer->m_nHeight, D = m_nDistance;
  // (u, v): v runs across the cut's direction from border to border, u along
  // the direction the band opens; for rows the two are exchanged.
  auto xy = [rows](int u, int v) { return rows ? POINT{v, u} : POINT{u, v}; };
  auto uOf = [rows](POINT p) { return rows ? p.y : p.x; };
  auto vOf = [rows](POINT p) { return rows ? p.x : p.y; };
  const int across = rows ? w : h, along = rows ? h : w;
  const int bpp = layer->GetBytesPerPixel();
  auto result = std::make_unique<CTiledImage>();
  result->Create(rows ? w : w + D, rows ? h + D : h, layer->m_nBits, 0xFFFFFF);
  CPaintContext::CopyImageSettings(result.get(), layer);
  // One byte of palette index for 8-bit layers; 24-bit pixels are stored blue, green, red.
  BYTE fill[3] = {static_cast<BYTE>(m_nFillIndex), 0, 0};
  if (bpp == 3)
  {
    fill[0] = GetBValue(m_crFill);
    fill[1] = GetGValue(m_crFill);
    fill[2] = GetRValue(m_crFill);
  }
  {
    const int resultRows = result->m_nHeight;
    CTimedProgressCtrl progress(3 * resultRows, nullptr);
    std::vector<BYTE> row(static_cast<std::size_t>(result->m_nWidth) * bpp);
    // The whole result is filled first, so the band is simply what the two copied parts leave
    // uncovered.
    for (int x = 0; x < result->m_nWidth; ++x)
      std::copy_n(fill, bpp, &row[static_cast<std::size_t>(x) * bpp]);
    for (int y = 0; y < resultRows; ++y)
    {
      progress.Step(y);
      result->WriteRow(row.data(), y);
    }
  }
  // Only the live points belong to the line: Esc leaves the points of the
  // removed segments behind in the array.
  const int live = LivePointCount();
  // Makes the line run from the v = 0 border to the far one, as the search for its ends expects.
  // Segments still match after the reversal, because each covers three points and shares its ends.
  if (vOf(m_aPoints[live - 1]) < vOf(m_aPoints[0]))
    std::reverse(m_aPoints.begin(), m_aPoints.begin() + live);
  std::vector<POINT> path;
  for (int k = 0; k < m_nSegments; ++k)
  {
    const std::vector<POINT> part = CurveThrough(&m_aPoints[m_aSegments[k].start], m_aSegments[k].count);
    if (part.empty())
      return;
    path.insert(path.end(), part.begin(), part.end());
  }
  auto first = [&](int v) {
    for (std::size_t i = 0; i < path.size(); ++i)
      if (vOf(path[i]) == v)
        return static_cast<int>(i);
    return -1;
  };
  // The line has to touch both borders, v = 0 and v = across - 1 (79 for a height of 80), and
  // reach the near one first; otherwise the layer cannot be split.
  const int s = first(0), e = first(across - 1);
  if (s < 0 || e < 0 || e < s)
  {
    host.ShowMessage(IDS_CANNOT_SPLIT);
    return;
  }
  const int su = uOf(path[s]), eu = uOf(path[e]);
  // Copies the spans of the closed outline from the layer, moved by (dx, dy).
  auto copyPart = [&](const std::vector<POINT>& outline, int dx, int dy) {
    CPathRaster raster;
    std::vector<SCANRUN> runs(outline.size() * 4 + static_cast<std::size_t>(along + across) * 4 + 64);
    int n = -1;
    // The first size is an estimate from the outline and the layer's borders; a full buffer is
    // made four times larger, for at most six tries.
    for (int tries = 0; tries < 6; ++tries)
    {
      n = raster.OutlineToSpans(outline.data(), static_cast<int>(outline.size()), runs.data(),
                                static_cast<int>(runs.size()));
      if (raster.m_nResult != TR_BUFFER_FULL)
        break;
      runs.resize(runs.size() * 4);
    }
    if (raster.m_nResult != TR_SUCCESS)
      return;
    n = raster.m_nOut;
    std::vector<BYTE> pixels;
    for (int i = 0; i < n; ++i)
    {
      const SCANRUN& r = runs[i];
      // The run covers x1 up to but not including x2.
      const int count = r.x2 - r.x1;
      if (count <= 0)
        continue;
      pixels.resize(static_cast<std::size_t>(count) * bpp);
      layer->GetRow(r.x1, r.y, count, pixels.data(), 0xFFFFFFFF);
      result->PutRow(r.x1 + dx, r.y + dy, count, pixels.data());
    }
  };
  // Both outlines begin with the cut and return along the layer's borders. With su 40 and eu 60 on
  // a 100 x 80 layer, kept goes down the cut to (60, 79), left to (0, 79), up to (0, 0) and right
  // to (39, 0). The moved one goes right to (99, 79), up to (99, 0) and left to (41, 0).
  std::vector<POINT> kept(path.begin() + s, path.begin() + e + 1), moved = kept;
  for (int u = eu - 1; u >= 0; --u)
    kept.push_back(xy(u, across - 1));
  for (int v = across - 1; v >= 0; --v)
    kept.push_back(xy(0, v));
  for (int u = 0; u <= su - 1; ++u)
    kept.push_back(xy(u, 0));
  for (int u = eu + 1; u <= along - 1; ++u)
    moved.push_back(xy(u, across - 1));
  for (int v = across - 1; v >= 0; --v)
    moved.push_back(xy(along - 1, v));
  for (int u = along - 1; u >= su + 1; --u)
    moved.push_back(xy(u, 0));
  copyPart(kept, 0, 0);
  copyPart(moved, rows ? 0 : D, rows ? D : 0);
  // The cut belongs to both outlines, so its shifted copy is painted over with the fill colour.
  // With D 0 there is no shift, and this would draw the line across the joined picture.
  if (D > 0)
    for (int i = s; i <= e; ++i)
      result->PutRow(path[i].x + (rows ? 0 : D), path[i].y + (rows ? D : 0), 1, fill);
  AddSelectionResultLayer(m_pView, std::move(result));
  if (COstrelView* view = host.GetActiveView())
    host.InvalidateView(view, nullptr, TRUE);
}
