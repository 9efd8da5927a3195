/*
 * Turns mouse input into a brush stroke that stays editable through its control points. Dragging
 * collects points, which are kept or reduced to three or four, while mode 3 adds one point per
 * click; Render then saves the undo area and has the stroke object paint the active layer. As long
 * as m_bPending is set, the last stroke can be taken back, so moving a point means undoing and
 * painting again. m_nDrag is shared by cursor hover, right-button dragging and marker display. The
 * point outline is drawn with an XOR pen, so drawing it twice with the same points removes it.
 */
#include "tools/brushes/DryPenTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "platform/core/Profile.h"
#include "tools/common/ShapeMarks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace
{
const char* const kSection = "DryPen";
const char* const kDefaultCurve = "2 0 100 100 0";
constexpr int kXorPen = 7;
constexpr UINT kLeftButton = 0x0001;
// Size of the buffers that receive rasterized curve pixels: 65536 points.
constexpr int kPointCap = 1 << 16;

int ReadInt(const char* key, int value)
{
  // The result has to be signed, because a stored zoom step can be below zero.
  return static_cast<int>(GetProfileInt(kSection, key, value));
}
} // namespace

CDryPenTool::CDryPenTool() : CBrushTool(TRUE, FALSE)
{
  m_nCursor = DRYPEN_CURSOR_PEN;
  // Stored numbers come from outside the program, so those used as a mode, slot or step are forced
  // into range before use.
  m_nMode = std::clamp(ReadInt("m_nType", 0), 0, 3);
  m_paint.m_nDither = std::clamp(ReadInt("m_nDiff", 2), 0, 100);
  m_paint.m_nStyle = ReadInt("m_nDryPenStyle", DRYPEN_GRADIENT);
  m_nShape = std::clamp(ReadInt("m_nSelect", 0), 0, 7);
  m_nZoomStep = std::clamp(ReadInt("m_nZoomT", 1), -BRUSH_TEMPLATE_MAX_STEP, BRUSH_TEMPLATE_MAX_STEP);
  m_bInvert = ReadInt("TempInvert", 0) != 0;
  m_nWidth = AppState().m_nPenWidth;
  m_paint.m_shape = CBrushCurve(GetProfileString(kSection, ShapeKey(m_nShape).c_str(), kDefaultCurve));
  m_paint.m_grey = CBrushCurve(GetProfileString(kSection, "GrayScale", kDefaultCurve));
  // Needs m_bInvert and m_nZoomStep from above, since the reload applies both to the picture.
  ReloadTemplate();
  PreparePaint();
  AttachNamedPage(DRYPEN_PAGE);
}

CDryPenTool::~CDryPenTool()
{
  AttachPage(nullptr);
  // The curves, the shape slot and the template name are missing here because they are written at
  // the moment they change.
  WriteProfileInt(kSection, "m_nType", m_nMode);
  WriteProfileInt(kSection, "m_nDiff", m_paint.m_nDither);
  WriteProfileInt(kSection, "m_nDryPenStyle", m_paint.m_nStyle);
  WriteProfileInt(kSection, "m_nZoomT", m_nZoomStep);
  WriteProfileInt(kSection, "TempInvert", m_bInvert);
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

// --- Settings --------------------------------------------------------------------------------

std::string CDryPenTool::ShapeKey(int n)
{
  return "PS_Shape" + std::to_string(n);
}

void CDryPenTool::SelectShape(int n)
{
  // There are eight shape slots, stored as PS_Shape0 to PS_Shape7. Selecting one replaces the
  // current shape curve with the stored text, or with the default curve for a slot not yet stored.
  m_nShape = std::clamp(n, 0, 7);
  m_paint.m_shape = CBrushCurve(GetProfileString(kSection, ShapeKey(m_nShape).c_str(), kDefaultCurve));
  WriteProfileInt(kSection, "m_nSelect", m_nShape);
}

// The shape goes into the selected slot only, whereas the grey curve has a single entry shared by
// the eight slots.
void CDryPenTool::StoreCurves(const CBrushCurve& shape, const CBrushCurve& grey)
{
  m_paint.m_shape = shape;
  m_paint.m_grey = grey;
  WriteProfileString(kSection, ShapeKey(m_nShape).c_str(), shape.Text().c_str());
  WriteProfileString(kSection, "GrayScale", grey.Text().c_str());
}

void CDryPenTool::LoadDryTemplate(const std::string& path)
{
  // Both the owner and the borrowed pointer in m_paint are cleared first, so each early return
  // below leaves no template rather than a dangling pointer.
  m_pTemplate.reset();
  m_paint.m_pTemplate = nullptr;
  if (path.empty())
    return;
  std::unique_ptr<CTiledImage> image = LoadTemplatePicture(path.c_str());
  if (!image)
    return;
  if (image->m_nBits != 8)
  {
    PaintHost().ShowMessage(DRYPEN_STRING_8BIT);
    return;
  }
  try
  {
    g_paintContext.ConvertIndexedToGray(image.get());
  }
  catch (...)
  {
    return;
  }
  // Only a picture that is 8-bit and converted to grey gets this far. m_paint borrows it, so its
  // pointer must be set again whenever m_pTemplate changes.
  m_pTemplate = std::move(image);
  m_paint.m_pTemplate = m_pTemplate.get();
}

void CDryPenTool::ReloadTemplate()
{
  // Starts again from the picture file, so repeated zooming does not pile up scaling losses.
  // Inversion and scale are then reapplied from the stored settings.
  LoadDryTemplate(GetWindowsProfileString(kSection, "TemplateName", ""));
  if (!m_pTemplate)
    return;
  if (m_bInvert)
    InvertTemplate(m_pTemplate.get());
  m_pTemplate = RescaleTemplate(std::move(m_pTemplate), m_nZoomStep);
  m_paint.m_pTemplate = m_pTemplate.get();
}

void CDryPenTool::ChooseTemplate(const std::string& path)
{
  // A newly chosen picture starts uninverted and at step 1. Its path is stored because
  // ReloadTemplate reads it from the profile.
  m_bInvert = FALSE;
  LoadDryTemplate(path);
  m_nZoomStep = 1;
  WriteWindowsProfileString(kSection, "TemplateName", path.c_str());
}

BOOL CDryPenTool::ZoomTemplate(int direction)
{
  // Steps run from -BRUSH_TEMPLATE_MAX_STEP to BRUSH_TEMPLATE_MAX_STEP. With a maximum of 5, for
  // example, zooming in is refused at 5 and zooming out at -5, as -5 < 1 - 5.
  if (m_paint.m_nStyle != DRYPEN_TEMPLATE || !m_pTemplate ||
      (direction > 0 ? m_nZoomStep >= BRUSH_TEMPLATE_MAX_STEP : m_nZoomStep < 1 - BRUSH_TEMPLATE_MAX_STEP))
    return FALSE;
  // The old picture is held aside because the reload empties m_pTemplate; it is put back if the
  // file can no longer be loaded.
  std::unique_ptr<CTiledImage> previous = std::move(m_pTemplate);
  m_nZoomStep += direction > 0 ? 1 : -1;
  ReloadTemplate();
  if (!m_pTemplate)
  {
    m_pTemplate = std::move(previous);
    m_paint.m_pTemplate = m_pTemplate.get();
  }
  return TRUE;
}

void CDryPenTool::ToggleInvert()
{
  if (m_paint.m_nStyle != DRYPEN_TEMPLATE)
    return;
  // The loaded picture is inverted in place, and the flag lets a later reload give the same
  // result.
  m_bInvert = !m_bInvert;
  InvertTemplate(m_pTemplate.get());
}

// --- Engine ----------------------------------------------------------------------------------

std::vector<POINT> CDryPenTool::ReducePoints(std::vector<POINT> pts, int mode)
{
  // Lays a curve through the dragged points and picks pixels evenly along it, so the result
  // depends on curve length and not on mouse speed. With 100 pixels, mode 0 takes indexes 0, 50
  // and 99, and otherwise 0, 33, 66 and 99. A curve under 11 pixels gives no points, which makes
  // Render paint nothing.
  CPathRaster raster;
  int n = static_cast<int>(pts.size());
  std::vector<POINT> out(kPointCap);
  if (n < 2 || raster.RasterizeThroughPoints(pts.data(), &n, FALSE, out.data(), kPointCap) != TR_SUCCESS ||
      raster.m_nOut < 11)
    return {};
  const int k = raster.m_nOut;
  if (mode == 0)
    return {out[0], out[k / 2], out[k - 1]};
  return {out[0], out[k / 3], out[2 * k / 3], out[k - 1]};
}

std::string CDryPenTool::PointFilePath()
{
  const std::filesystem::path profile(GetProfilePath());
  return (profile.parent_path() / "curve.txt").string();
}

void CDryPenTool::WritePointFile(const std::vector<POINT>& pts)
{
  // The file is emptied on each open, so it holds the latest drag only. OnLButtonUp calls this
  // before reducing, so these are the points as dragged.
  FILE* file = std::fopen(PointFilePath().c_str(), "w+");
  if (!file)
    return;
  for (std::size_t i = 0; i < pts.size(); ++i)
    std::fprintf(file, "m_ptControl[%d].x=%d,m_ptControl[%d].y=%d;\n", static_cast<int>(i), static_cast<int>(pts[i].x),
                 static_cast<int>(i), static_cast<int>(pts[i].y));
  std::fprintf(file, "m_nControl = %0d\n", static_cast<int>(pts.size()));
  std::fclose(file);
}

// Gives the pick distance in layer pixels so that it stays near 8 screen pixels: zoom -4 gives 32
// and zoom 4 gives 2. From zoom 8 up it stays at 1, and unlisted values below that, such as 3,
// give 8.
int CDryPenTool::HitTolerance(int zoom)
{
  switch (zoom)
  {
  case -1: case -2: case -4: case -8: case -16: case -32: case -64: return -8 * zoom;
  case 1: return 8;
  case 2: return 4;
  case 4: return 2;
  default: return zoom >= 8 ? 1 : 8;
  }
}

void CDryPenTool::Render()
{
  CTiledImage* layer = ActiveLayer();
  const int n = static_cast<int>(m_points.size());
  if (!layer || n < 2)
  {
    m_bPending = FALSE;
    return;
  }
  // From here the previous stroke is permanent. A caller that wants to replace it must call
  // UndoPending before Render.
  m_bPending = FALSE;
  try
  {
    const int w = std::max(m_nWidth, 3);
    // The saved area comes from the same points, width and shape as the painting below; if they
    // differed, undo could leave paint behind.
    const RECT rc = CDryPenStroke::Bounds(m_points.data(), n, w, m_paint.m_shape);
    CUndoManager& undo = AppState().m_undo;
    undo.BeginStep(FALSE);
    // A stroke that cannot be taken back is not painted.
    const BOOL saved = rc.right > rc.left && rc.bottom > rc.top && undo.SaveRectLTRB(rc.left, rc.top, rc.right, rc.bottom) == 0;
    undo.EndStep();
    if (!saved)
      return;
    // Pending before painting, so a stroke that stops half-way is taken back.
    m_bPending = TRUE;
    m_paint.m_pTemplate = m_pTemplate.get();
    // The tool passes itself as tracer, so traced pixels come back through OnTracePoint into
    // m_stroke.
    m_stroke.Paint(layer, m_points.data(), n, w, m_paint, this);
  }
  catch (...)
  {
    // Does nothing if the failure came before painting began, because m_bPending is still false
    // then.
    UndoPending();
    ReportCaughtException();
  }
}

void CDryPenTool::UndoPending()
{
  if (!m_bPending)
    return;
  AppState().m_undo.Undo();
  // Cleared so that a second call cannot take back an older, unrelated undo step.
  m_bPending = FALSE;
}

void CDryPenTool::ClearPoints()
{
  m_points.clear();
  m_nDrag = -1;
}

POINT CDryPenTool::ToImage(int x, int y) const
{
  return ToLayer(x, y);
}

// --- Hooks -----------------------------------------------------------------------------------

void CDryPenTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (m_points.empty())
    return;
  m_pView = view;
  if (mode == 1)
    DrawPolygon();
  else if (mode == 2)
    PaintHost().InvalidateView(view, nullptr, TRUE);
}

int CDryPenTool::OnTracePoint(int x, int y, int)
{
  // Called back during m_stroke.Paint; the stroke itself decides whether it is recording.
  m_stroke.Record(x, y);
  return 1;
}

void CDryPenTool::OnNotify(int code, int, int b)
{
  if (code == TOOL_NOTIFY_PEN_WIDTH)
  {
    // The new width is used by the next Render; a stroke already painted is not redone.
    m_nWidth = AppState().m_nPenWidth;
    return;
  }
  if (code == TOOL_NOTIFY_OPACITY)
    return;
  CTiledImage* layer = ActiveLayer();
  if (!layer || (layer->m_nBits == 8 && b == -1))
    return;
  // Other notifications may change the colours or the layer, on which the paint tables depend, so
  // these are rebuilt before the page is refreshed.
  PreparePaint();
  RefreshPage();
}

void CDryPenTool::OnLButtonDown(UINT flags, int x, int y)
{
  m_nLastFlags = flags;
  CPaintHost& host = PaintHost();
  if (m_paint.m_nStyle == DRYPEN_TEMPLATE && !m_pTemplate)
  {
    host.ShowMessage(DRYPEN_STRING_NO_TEMPLATE);
    return;
  }
  if (!VisibleActiveLayer())
    return;
  const POINT p = ToImage(x, y);
  // Hovering may have left a point index here, and OnMouseMove would then move that point instead
  // of adding new ones.
  m_nDrag = -1;
  if (m_nMode < 3)
  {
    // The drag modes begin a new stroke and take the capture, which OnMouseMove and OnLButtonUp
    // require. Mode 3 takes none, so those two ignore its clicks.
    m_points.assign(1, p);
    m_ptLastClient = {x, y};
    host.SetViewCapture(m_pView);
  }
  else
  {
    if (static_cast<int>(m_points.size()) < kMaxPoints)
      m_points.push_back(p);
    // A first point begins a new curve, so the stroke painted before it is kept. From the second
    // point on, each click replaces the pending stroke with one through all the points.
    if (m_points.size() < 2)
      m_bPending = FALSE;
    else
    {
      UndoPending();
      Render();
    }
  }
  host.InvalidateView(m_pView, nullptr, TRUE);
}

void CDryPenTool::DrawRubberLine(int x, int y)
{
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, kXorPen, host.GetRubberBandColor());
  if (dc)
  {
    // Works in client coordinates, unlike m_points. The pieces are not erased one by one; the
    // invalidation on button release clears them.
    g_paintContext.MoveTo(static_cast<int>(m_ptLastClient.x), static_cast<int>(m_ptLastClient.y), dc);
    g_paintContext.LineTo(x, y, dc);
    host.ReleaseViewDC(m_pView, dc);
  }
  m_ptLastClient = {x, y};
}

void CDryPenTool::OnMouseMove(UINT flags, int x, int y)
{
  m_nLastFlags = flags;
  if (!PaintHost().HasViewCapture(m_pView) || !ActiveLayer())
    return;
  const POINT p = ToImage(x, y);
  const int n = static_cast<int>(m_points.size());
  if (m_nDrag >= 0 && m_nDrag < n)
  {
    // The first call erases the outline at the old position and the second draws it at the new
    // one, so the point must change between them.
    DrawPolygon();
    m_points[m_nDrag] = p;
    DrawPolygon();
    return;
  }
  if (n == 0 || n >= kMaxPoints - 1)
    return;
  const POINT& last = m_points.back();
  const long long dx = p.x - last.x, dy = p.y - last.y;
  // Mode 2 keeps its points as control points, so they must lie more than 8 * kSpacing layer
  // pixels apart; squares are compared to avoid a root. The other modes take each changed
  // position, since they are reduced later.
  const bool add = m_nMode == 2 ? dx * dx + dy * dy > 64LL * kSpacing * kSpacing : (dx != 0 || dy != 0);
  if (!add)
    return;
  m_points.push_back(p);
  DrawRubberLine(x, y);
}

void CDryPenTool::OnLButtonUp(UINT flags, int x, int y)
{
  m_nLastFlags = flags;
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView) || m_nDrag >= 0)
    return;
  const POINT p = ToImage(x, y);
  const int n = static_cast<int>(m_points.size());
  // The release point follows the same spacing and count rules as the moves, so a drag ends with
  // at most kMaxPoints - 1 points.
  if (n > 0 && n < kMaxPoints - 1)
  {
    const long long dx = p.x - m_points.back().x, dy = p.y - m_points.back().y;
    if (m_nMode == 2 ? dx * dx + dy * dy > 64LL * kSpacing * kSpacing : (dx != 0 || dy != 0))
      m_points.push_back(p);
  }
  if (m_nMode != 2)
  {
    WritePointFile(m_points);
    m_points = ReducePoints(m_points, m_nMode);
  }
  Render();
  host.ReleaseViewCapture(m_pView);
  host.InvalidateView(m_pView, nullptr, TRUE);
}

void CDryPenTool::OnRButtonDown(UINT flags, int x, int y)
{
  m_nLastFlags = flags;
  if (!ActiveLayer())
    return;
  const POINT p = ToImage(x, y);
  const int n = static_cast<int>(m_points.size());
  // A point already found by OnSetCursor is preferred; the nearest-point search runs only when the
  // cursor was not over one.
  if (m_nDrag < 0 || m_nDrag >= n)
    m_nDrag = CPaintContext::FindNearestInnerPoint(m_points.data(), n, static_cast<int>(p.x), static_cast<int>(p.y));
  if (m_nDrag < 0)
    return;
  DrawPolygon();
  m_points[m_nDrag] = p;
  DrawPolygon();
  PaintHost().SetViewCapture(m_pView);
}

void CDryPenTool::OnRButtonUp(UINT flags, int x, int y)
{
  m_nLastFlags = flags;
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView) || m_nDrag < 0 || m_nDrag >= static_cast<int>(m_points.size()))
    return;
  DrawPolygon();
  m_points[m_nDrag] = ToImage(x, y);
  DrawPolygon();
  // The old stroke has to go before the new one is painted, or both would remain on the layer.
  UndoPending();
  Render();
  m_nDrag = -1;
  host.ReleaseViewCapture(m_pView);
  host.InvalidateView(m_pView, nullptr, TRUE);
}

BOOL CDryPenTool::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
  CPaintHost& host = PaintHost();
  if (!m_pView)
    return CBrushTool::OnSetCursor(wnd, hitTest, message);
  // A point being dragged stays the dragged one.
  if (!(m_nLastFlags & kLeftButton) && !host.HasViewCapture(m_pView))
  {
    // While nothing is pressed or captured, the first point within a square of t layer pixels
    // around the cursor becomes m_nDrag, ready for the right button; -1 means none.
    const POINT c = host.GetViewCursorPos(m_pView);
    const POINT p = ToImage(static_cast<int>(c.x), static_cast<int>(c.y));
    const int t = HitTolerance(host.GetViewZoom(m_pView));
    m_nDrag = -1;
    for (int i = 0; i < static_cast<int>(m_points.size()); ++i)
      if (std::abs(m_points[i].x - p.x) <= t && std::abs(m_points[i].y - p.y) <= t)
      {
        m_nDrag = i;
        break;
      }
  }
  host.SetStatusText(std::to_string(m_nDrag).c_str());
  host.SetResourceCursor(m_nDrag >= 0 && !(m_nLastFlags & kLeftButton) ? DRYPEN_CURSOR_POINT : DRYPEN_CURSOR_PEN);
  return TRUE;
}

void CDryPenTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (!m_pView)
    return;
  CPaintHost& host = PaintHost();
  switch (key)
  {
  // Ctrl makes the painted stroke permanent but keeps its points, so moving one afterwards paints
  // a further stroke instead of replacing this one.
  case 17: m_bPending = FALSE; break;
  case 27:
  case 88:
  case 120:
    if (m_points.empty())
      break;
    // Removes the pending paint together with the points, whereas the space key below drops the
    // points and leaves the paint.
    UndoPending();
    ClearPoints();
    host.InvalidateView(m_pView, nullptr, TRUE);
    break;
  case 32:
    ClearPoints();
    host.InvalidateView(m_pView, nullptr, TRUE);
    break;
  case 51:
  case 52:
  case 53:
  case 54:
    // Keys 3 to 6 select modes 0 to 3; key code 53, for example, gives mode 2. The points are
    // dropped because the modes collect them differently.
    m_nMode = static_cast<int>(key) - 51;
    ClearPoints();
    host.InvalidateView(m_pView, nullptr, TRUE);
    RefreshPage();
    break;
  case 68:
  case 100:
    m_bShowPolygon = !m_bShowPolygon;
    host.InvalidateView(m_pView, nullptr, TRUE);
    break;
  default: break;
  }
}

void CDryPenTool::DrawPolygon()
{
  const int n = static_cast<int>(m_points.size());
  CTiledImage* layer = ActiveLayer();
  if (!m_bShowPolygon || n == 0 || !layer)
    return;
  CPaintHost& host = PaintHost();
  // The points are converted to client coordinates first, so the curve is rasterized at screen
  // resolution whatever the zoom.
  std::vector<POINT> client(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    host.ViewImageToClient(m_pView, layer, &m_points[i], &client[i]);
  CDC* dc = host.GetViewDC(m_pView, kXorPen, host.GetRubberBandColor());
  if (!dc)
    return;
  for (const POINT& c : client)
    DrawCrossMarker(dc, static_cast<int>(c.x), static_cast<int>(c.y));
  if (n == 2)
    host.DrawDCLine(dc, static_cast<int>(client[0].x), static_cast<int>(client[0].y), static_cast<int>(client[1].x),
                    static_cast<int>(client[1].y));
  else if (n >= 3)
  {
    CPathRaster raster;
    // The count is passed by address, so a copy protects n.
    int k = n;
    std::vector<POINT> out(kPointCap);
    if (raster.RasterizeThroughPoints(client.data(), &k, FALSE, out.data(), kPointCap) == TR_SUCCESS)
    {
      const int m = raster.m_nOut;
      g_paintContext.MoveTo(static_cast<int>(out[0].x), static_cast<int>(out[0].y), dc);
      // Every fourth pixel is enough for a smooth line, and the last one is added separately so
      // the curve reaches its end: 11 pixels give indexes 0, 4, 8 and 10.
      for (int i = 4; i < m; i += 4)
        g_paintContext.LineTo(static_cast<int>(out[i].x), static_cast<int>(out[i].y), dc);
      g_paintContext.LineTo(static_cast<int>(out[m - 1].x), static_cast<int>(out[m - 1].y), dc);
    }
  }
  host.ReleaseViewDC(m_pView, dc);
}
