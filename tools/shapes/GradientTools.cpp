/*
 * Turns mouse and key input into gradients for three tools on a common base. The linear tool
 * renders from press to release; the free tool collects two chains of three-point curves and lays
 * the gradient between them on the space key; the third does the same between two ellipses that
 * can be moved, sized and turned. Feedback is drawn inverted, so drawing the same shape twice
 * removes it, and each change of a shape stands between an erasing and a drawing call. Settings
 * are read from the page just before a render, and positions are kept in layer coordinates.
 */
#include "tools/shapes/GradientTools.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "tools/common/CurveEntry.h"
#include "tools/common/ShapeMarks.h"
#include "tools/shapes/GradientMap.h"
#include "tools/shapes/GradientTemplate.h"
#include "tools/shapes/StatusText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
constexpr int kXor = 7;
constexpr UINT kLButton = 0x0001;
constexpr UINT kShift = 0x0004;
constexpr int kVkShift = 0x10;
constexpr int kClientArea = 1;
constexpr int kHandCursor = 134;
constexpr int kPencilCursor = 144;
constexpr double kPi = 3.14159265358979323846;

// Adds a half and cuts towards zero: 2.5 gives 3, while -1.6 gives -1.
int TruncHalf(double v)
{
  return static_cast<int>(v + 0.5);
}

// The curve through the points (open or closed); empty when it cannot be
// rasterized.
std::vector<POINT> CurveThrough(POINT* pts, int n, BOOL closed)
{
  CPathRaster raster;
  std::vector<POINT> buf;
  if (RasterIntoBuffer(buf, [&](POINT* o, int cap) { return raster.RasterizeThroughPoints(pts, &n, closed, o, cap); }) !=
      TR_SUCCESS)
    return {};
  // The points are copied out because raster and buf end with this function.
  const POINT* p = static_cast<const POINT*>(raster.m_pOut);
  return std::vector<POINT>(p, p + raster.m_nOut);
}

// The feedback of a traced curve: a polyline through every fourth pixel
// point and the last.
void DrawSparsePolyline(CPaintHost& host, CDC* dc, const std::vector<POINT>& p)
{
  if (p.size() < 2)
    return;
  POINT prev = p[0];
  for (std::size_t i = 4; i < p.size(); i += 4)
  {
    host.DrawDCLine(dc, prev.x, prev.y, p[i].x, p[i].y);
    prev = p[i];
  }
  host.DrawDCLine(dc, prev.x, prev.y, p.back().x, p.back().y);
}
} // namespace

// --- Shared -----------------------------------------------------------------

CGradientToolBase::CGradientToolBase(BOOL hideFixPosition)
{
  // Set before the page is made, because the page receives this tool and can read its state.
  m_state.m_bHideFixPosition = hideFixPosition;
  AttachPage(MakeToolPage(GRADIENT_PAGE, *this));
}

CGradientToolBase::~CGradientToolBase()
{
  // Detached in the destructor's body, while the state the page shows still exists.
  AttachPage(nullptr);
}

// Null without a page or when the page is of another kind, so callers test the result.
CGradientPageLink* CGradientToolBase::Page() const
{
  return dynamic_cast<CGradientPageLink*>(GetPage());
}

// Takes over what the page's controls hold at this moment; without a page the stored settings
// stand.
void CGradientToolBase::ReadPage()
{
  if (CGradientPageLink* page = Page())
    page->ReadControls();
}

CTiledImage* CGradientToolBase::ActiveLayer() const
{
  return g_paintContext.GetActiveImage(nullptr);
}

POINT CGradientToolBase::ToLayer(int x, int y) const
{
  const POINT client{x, y};
  // Starts as the client point, so p has a defined value even if the conversion does not write it.
  POINT p{x, y};
  g_paintContext.ClientToImage(&client, &p);
  return p;
}

POINT CGradientToolBase::ToClient(POINT p) const
{
  POINT c = p;
  PaintHost().ViewImageToClient(m_pView, ActiveLayer(), &p, &c);
  return c;
}

// --- Linear -----------------------------------------------------------------

CGradientTool::CGradientTool() : CGradientToolBase(TRUE)
{
  g_paintContext.EnablePenBar(FALSE, TRUE);
}

// A cross at the start and a line to the end. A second call with unchanged points erases the
// first, so the points may change only between such a pair.
void CGradientTool::DrawRubberLine()
{
  if (!m_pImage)
    return;
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return;
  const POINT s = ToClient(m_ptStart), e = ToClient(m_ptEnd);
  host.DrawDCLine(dc, s.x - 5, s.y, s.x + 5, s.y);
  host.DrawDCLine(dc, s.x, s.y + 5, s.x, s.y - 5);
  host.DrawDCLine(dc, s.x, s.y, e.x, e.y);
  host.ReleaseViewDC(m_pView, dc);
}

void CGradientTool::OnLButtonDown(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.CheckActiveLayerVisible(m_pView))
    return;
  ReadPage();
  const GRADIENTSETTINGS& s = m_state.Settings();
  if (s.nStyle == GRADIENT_STYLE_TEMPLATE && !s.pTemplate)
  {
    host.ShowMessage(GRADIENT_STRING_NO_TEMPLATE);
    return;
  }
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  // A set m_pImage means that a drag is under way; it is set after all the checks, so a refused
  // press leaves the other handlers idle.
  m_pImage = layer;
  m_state.BindImage(layer);
  m_ptStart = m_ptEnd = ToLayer(x, y);
  DrawRubberLine();
  host.SetViewCapture(m_pView);
}

void CGradientTool::OnMouseMove(UINT flags, int x, int y)
{
  if (!m_pImage)
    return;
  const POINT p = ToLayer(x, y);
  if (!(flags & kLButton))
    return;
  // Erases the line at the old end before the end moves, then draws it at the new one.
  DrawRubberLine();
  m_ptEnd = p;
  DrawRubberLine();
  PaintHost().SetStatusText(
      LineStatusText(StatusUnitOf(m_pImage), m_ptEnd.x - m_ptStart.x, m_ptEnd.y - m_ptStart.y).c_str());
}

void CGradientTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  host.ReleaseViewCapture(m_pView);
  if (!m_pImage)
    return;
  // The line must be erased while m_pImage is still set, as DrawRubberLine does nothing without
  // it.
  DrawRubberLine();
  CTiledImage* layer = m_pImage;
  m_pImage = nullptr;
  // Read again at the release, so settings changed since the press count.
  ReadPage();
  const GRADIENTSETTINGS& s = m_state.Settings();
  m_lastResult = RenderLinearGradient(*layer, s, m_ptStart, m_ptEnd, ChooseGradientRenderer(s, *layer));
  host.InvalidateView(m_pView, nullptr, FALSE);
}

void CGradientTool::OnRButtonDown(UINT, int, int)
{
  // The page follows the active layer; a drag is only ever started by the
  // left button.
  CTiledImage* layer = ActiveLayer();
  if (layer && layer != m_pImage)
  {
    // A drag under way carries on with the newly active layer, and the release renders there.
    if (m_pImage)
      m_pImage = layer;
    m_state.BindImage(layer);
    if (CGradientPageLink* page = Page())
      page->Repaint();
  }
}

void CGradientTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (view != m_pView || mode != 1)
    return;
  // The repaint has wiped the line, so one drawing brings it back and the next erasing call
  // matches it.
  DrawRubberLine();
  CTiledImage* layer = ActiveLayer();
  if (m_pImage && layer && layer != m_pImage)
  {
    m_pImage = layer;
    m_state.BindImage(layer);
  }
}

void CGradientTool::OnNotify(int code, int, int b)
{
  if (code == TOOL_NOTIFY_PEN_WIDTH)
    return;
  CGradientPageLink* page = Page();
  if (code == TOOL_NOTIFY_OPACITY)
  {
    // Values still waiting in the controls are taken first; otherwise ShowValues would overwrite
    // them when it shows the new opacity.
    ReadPage();
    m_state.m_settings.nOpacity = AppState().m_nPenOpacity;
    if (page)
      page->ShowValues();
    return;
  }
  const CTiledImage* layer = ActiveLayer();
  // An 8-bit layer repaints the page unless b is -1; a layer of another depth repaints it in
  // either case.
  if (page && layer && (layer->m_nBits != 8 || b != -1))
    page->Repaint();
}

BOOL CGradientTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
  CPaintHost& host = PaintHost();
  if (hitTest == kClientArea && m_pView)
  {
    host.SetResourceCursor(kCursor);
    return TRUE;
  }
  host.SetStandardCursor(IDC_ARROW);
  return FALSE;
}

// --- Free mode --------------------------------------------------------------

CFreeGradientTool::CFreeGradientTool() : CGradientToolBase(FALSE)
{
  // Both tables have their full size from the start; the counts in m_nSegments tell how much is in
  // use. The segments of the second boundary follow those of the first in one table.
  m_ptVertex.resize(kMaxVertices);
  m_segment.resize(kMaxSegments);
  m_savedSegment.resize(kMaxSegments);
  g_paintContext.EnablePenBar(TRUE, TRUE);
}

CFreeGradientTool::~CFreeGradientTool()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

// The number follows from the last segment, as chained segments share a vertex: {0, 3} and {2, 3}
// give 5. Lowering a segment count therefore drops its vertices too.
int CFreeGradientTool::CountVertices() const
{
  const int total = m_nSegments[0] + m_nSegments[1];
  if (total == 0)
    return 0;
  const SEGMENT& last = m_segment[static_cast<std::size_t>(total - 1)];
  return last.nFirst + last.nCount;
}

void CFreeGradientTool::Repaint()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CFreeGradientTool::OnLButtonDown(UINT flags, int x, int y)
{
  m_nLastFlags = flags;
  CPaintHost& host = PaintHost();
  host.SetWaitCursorOnDraw(m_pView);
  if (!ActiveLayer())
    return;
  m_ptPress = {x, y};
  m_nSelVertex = -1;
  // A press after a gradient was laid starts a new pair of boundaries, and the laid one can no
  // longer be taken back with Escape here.
  if (m_nState == 2)
  {
    m_nSegments[0] = m_nSegments[1] = 0;
    m_nState = 0;
    m_bLaid = FALSE;
  }
  const int b = m_nState == 1 ? 1 : 0;
  const int n = CountVertices();
  // Within a boundary a segment starts where the last one ended, wherever the press was; the first
  // one starts at the press.
  m_ptStart = m_nSegments[b] > 0 && n > 0 ? m_ptVertex[static_cast<std::size_t>(n - 1)] : ToLayer(x, y);
  host.SetViewCapture(m_pView);
}

void CFreeGradientTool::OnLButtonUp(UINT flags, int x, int y)
{
  m_nLastFlags = flags;
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView) || !ActiveLayer())
    return;
  const POINT E = ToLayer(x, y);
  host.ReleaseViewCapture(m_pView);
  Repaint();
  // With a vertex picked up, or a gradient already laid, the release adds nothing.
  if (m_nSelVertex >= 0 || m_nState == 2)
    return;
  if (std::abs(E.x - m_ptStart.x) + std::abs(E.y - m_ptStart.y) == 0)
    return;
  // State 0 or 1 is also the index of the boundary being drawn; state 2 has been left above.
  const int b = m_nState;
  const int n = CountVertices();
  const bool chained = m_nSegments[b] > 0;
  // A chained segment reuses the last vertex: after {0, 3} the next is {2, 3} and writes vertices
  // 2, 3 and 4.
  const int first = chained ? n - 1 : n;
  const int total = m_nSegments[0] + m_nSegments[1];
  // A segment that would pass either table is not added.
  if (first + 3 > kMaxVertices || total + 1 > kMaxSegments)
    return;
  const POINT M{(m_ptStart.x + E.x) / 2, (m_ptStart.y + E.y) / 2};
  m_ptVertex[static_cast<std::size_t>(first)] = m_ptStart;
  m_ptVertex[static_cast<std::size_t>(first + 1)] = M;
  m_ptVertex[static_cast<std::size_t>(first + 2)] = E;
  m_segment[static_cast<std::size_t>(total)] = {first, 3};
  ++m_nSegments[b];
  const int now = CountVertices();
  if (now >= 3)
  {
    // The new middle vertex (3 of 5) is selected and the cursor put on it, so it can be pulled at
    // once to bend the straight segment.
    m_nSelVertex = now - 2;
    host.SetViewCursorPos(m_pView, ToClient(m_ptVertex[static_cast<std::size_t>(m_nSelVertex)]));
    host.SetResourceCursor(kHandCursor);
  }
}

void CFreeGradientTool::OnRButtonDown(UINT, int x, int y)
{
  const int n = CountVertices();
  const POINT p = ToLayer(x, y);
  if (m_nSelVertex < 0)
  {
    // Without a selected vertex the nearest inner one is taken; with none to be found the press
    // does nothing.
    m_nSelVertex = CPaintContext::FindNearestInnerPoint(m_ptVertex.data(), n, p.x, p.y);
    if (m_nSelVertex < 0)
      return;
  }
  if (m_nSelVertex < n)
  {
    DrawOutlines();
    // The vertex jumps to the pointer between an erasing and a drawing call; the capture set
    // afterwards lets OnMouseMove go on moving it.
    m_ptVertex[static_cast<std::size_t>(m_nSelVertex)] = p;
    DrawOutlines();
    PaintHost().SetViewCapture(m_pView);
  }
}

void CFreeGradientTool::OnMouseMove(UINT flags, int x, int y)
{
  m_nLastFlags = flags;
  // While a new segment is being dragged no vertex is selected, so the moves of the left button
  // end here.
  if (!PaintHost().HasViewCapture(m_pView) || m_nSelVertex < 0 || m_nSelVertex >= CountVertices())
    return;
  DrawOutlines();
  m_ptVertex[static_cast<std::size_t>(m_nSelVertex)] = ToLayer(x, y);
  DrawOutlines();
}

void CFreeGradientTool::OnRButtonUp(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  // The last position must be applied before the capture goes, since OnMouseMove refuses to work
  // without it.
  if (m_nSelVertex >= 0 && m_nSelVertex < CountVertices())
    OnMouseMove(flags, x, y);
  host.ReleaseViewCapture(m_pView);
}

BOOL CFreeGradientTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  char text[16];
  // With the left button down there is no hit test, so the selection stays as the press left it.
  // Otherwise each call sets m_nSelVertex anew, and the button handlers use that value.
  if (m_nLastFlags & kLButton)
  {
    std::snprintf(text, sizeof text, "%d", m_nSelVertex);
    host.SetStatusText(text);
    host.SetResourceCursor(kPencilCursor);
    return TRUE;
  }
  const POINT cursor = host.GetViewCursorPos(m_pView);
  const POINT p = ToLayer(cursor.x, cursor.y);
  const int t = ControlPointTolerance(host.GetViewZoom(m_pView));
  m_nSelVertex = HitControlPoint(m_ptVertex.data(), CountVertices(), p, t);
  std::snprintf(text, sizeof text, "%d", m_nSelVertex);
  host.SetStatusText(text);
  host.SetResourceCursor(m_nSelVertex >= 0 ? kHandCursor : kPencilCursor);
  return TRUE;
}

// Each segment is traced on its own and appended to its boundary. It is all or nothing: one failed
// trace clears both lists.
BOOL CFreeGradientTool::TraceBoundaries(std::vector<POINT>& first, std::vector<POINT>& second) const
{
  first.clear();
  second.clear();
  for (int b = 0; b < 2; ++b)
  {
    std::vector<POINT>& out = b == 0 ? first : second;
    // The second boundary's segments start right after the first's.
    const int from = b == 0 ? 0 : m_nSegments[0];
    for (int k = from; k < from + m_nSegments[b]; ++k)
    {
      const SEGMENT& seg = m_segment[static_cast<std::size_t>(k)];
      POINT pts[3];
      std::copy_n(m_ptVertex.begin() + seg.nFirst, 3, pts);
      const std::vector<POINT> traced = CurveThrough(pts, 3, FALSE);
      if (traced.empty())
      {
        first.clear();
        second.clear();
        return FALSE;
      }
      out.insert(out.end(), traced.begin(), traced.end());
    }
  }
  return TRUE;
}

// States 0 and 1 collect the first and second boundary, state 2 follows a lay. Space goes forward
// once the current boundary has a segment; Escape or X takes back one step at a time.
void CFreeGradientTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (!m_pView)
    return;
  CPaintHost& host = PaintHost();
  if (key == 27 || key == 'X')
  {
    if (m_nState == 0)
    {
      if (m_nSegments[0] > 0)
        --m_nSegments[0];
    }
    else if (m_nState == 1)
    {
      // When the second boundary is empty, the next Escape returns to the first, whose segments
      // can then be removed.
      if (m_nSegments[1] > 0)
        --m_nSegments[1];
      else
        m_nState = 0;
    }
    else
    {
      // Only the gradient this tool laid is taken back: after a lay that
      // drew nothing the newest step belongs to someone else.
      CUndoManager& undo = AppState().m_undo;
      if (m_bLaid && undo.IsNewestStep(m_nLaidToken))
        undo.Undo();
      m_bLaid = FALSE;
      // The lay left the vertices in place and zeroed the counts, so segments and counts are
      // enough to bring the outlines back for editing.
      std::copy(m_savedSegment.begin(), m_savedSegment.end(), m_segment.begin());
      m_nSegments[0] = m_nSavedSegments[0];
      m_nSegments[1] = m_nSavedSegments[1];
      m_nState = 1;
    }
    Repaint();
  }
  else if (key == ' ')
  {
    // Ignored during a drag, as a segment or vertex is still changing.
    if (host.HasViewCapture(m_pView))
      return;
    if (m_nState == 0 && m_nSegments[0] > 0)
      m_nState = 1;
    else if (m_nState == 1 && m_nSegments[1] > 0)
    {
      // Set whether or not a gradient results, so Escape leads back to the boundaries in both
      // cases.
      m_nState = 2;
      std::vector<POINT> U, W;
      ReadPage();
      m_bLaid = FALSE;
      if (TraceBoundaries(U, W))
      {
        CUndoManager& undo = AppState().m_undo;
        // Comparing the token before and after shows whether the render really added an undo step;
        // only such a step may be undone by Escape.
        const int before = undo.GetStepToken();
        if (RenderBetweenBoundaries(ActiveLayer(), m_state.Settings(), U.data(), static_cast<int>(U.size()),
                                    W.data(), static_cast<int>(W.size())) &&
            undo.GetStepToken() != before)
        {
          m_bLaid = TRUE;
          m_nLaidToken = undo.GetStepToken();
        }
      }
      // Saved before the counts are zeroed; with zero counts DrawOutlines shows nothing over the
      // finished gradient.
      std::copy(m_segment.begin(), m_segment.end(), m_savedSegment.begin());
      m_nSavedSegments[0] = m_nSegments[0];
      m_nSavedSegments[1] = m_nSegments[1];
      m_nSegments[0] = m_nSegments[1] = 0;
    }
    else
      return;
    Repaint();
  }
  else if (key == 'D')
  {
    m_bShowSegments = !m_bShowSegments;
    Repaint();
  }
}

// Drawn inverted like the linear tool's line, so callers pair it around each change of a vertex.
void CFreeGradientTool::DrawOutlines()
{
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return;
  const int upto = m_nState == 0 ? m_nSegments[0] : m_nState == 1 ? m_nSegments[0] + m_nSegments[1] : 0;
  if (m_bShowSegments)
    for (int k = 0; k < upto; ++k)
    {
      const SEGMENT& seg = m_segment[static_cast<std::size_t>(k)];
      POINT pts[3];
      // Converted before tracing, so the curve is traced in the view's own pixels.
      for (int i = 0; i < 3; ++i)
        pts[i] = ToClient(m_ptVertex[static_cast<std::size_t>(seg.nFirst + i)]);
      DrawSparsePolyline(host, dc, CurveThrough(pts, 3, FALSE));
    }
  const int n = CountVertices();
  // The crosses are drawn even when the D key has hidden the curves.
  for (int i = 0; i < n; ++i)
  {
    const POINT c = ToClient(m_ptVertex[static_cast<std::size_t>(i)]);
    DrawCrossMarker(dc, c.x, c.y);
  }
  host.ReleaseViewDC(m_pView, dc);
}

void CFreeGradientTool::OnViewDraw(int, COstrelView* view, CDC*)
{
  if (view == m_pView)
    DrawOutlines();
}

// --- Gradient 2 -------------------------------------------------------------

CGradient2Tool::CGradient2Tool() : CGradientToolBase(FALSE)
{
  CPaintHost& host = PaintHost();
  POINT centre{0, 0};
  RECT rc{};
  // Without a view the frames are centred on 0, 0.
  if (m_pView && host.GetViewClientRect(m_pView, &rc))
    centre = ToLayer((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  m_ellipse[0] = {centre.x, centre.y, 0.0, 100, 100};
  m_ellipse[1] = {centre.x, centre.y, 0.0, 200, 200};
  host.InvalidateView(m_pView, nullptr, TRUE);
  m_pMenu = MakeToolPage(GRADIENT_MENU, *this);
}

CGradient2Tool::~CGradient2Tool()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

// Points at every 10 degrees, turned about the centre. A circle of 100 around (50, 50) begins at
// (100, 50) and reaches (50, 100) at k = 9.
std::vector<POINT> CGradient2Tool::EllipsePoints(const ELLIPSEFRAME& e)
{
  std::vector<POINT> pts;
  const double c = std::cos(e.angle), s = std::sin(e.angle);
  for (int k = 0; k < 36; ++k)
  {
    const double t = k * 10 * kPi / 180;
    const double x = e.width / 2.0 * std::cos(t), y = e.height / 2.0 * std::sin(t);
    pts.push_back({TruncHalf(e.cx + c * x - s * y), TruncHalf(e.cy + s * x + c * y)});
  }
  return pts;
}

// Handle 0 is the centre; 1 to 8 run round the box from the middle of the right side over the top,
// so odd numbers are side middles and even ones corners. Entry 9 is a placeholder that DrawFrame
// replaces by the turning grip.
void CGradient2Tool::Handles(const ELLIPSEFRAME& e, POINT out[10])
{
  const int l = TruncHalf(e.cx - e.width / 2.0), r = TruncHalf(e.cx + e.width / 2.0);
  const int t = TruncHalf(e.cy - e.height / 2.0), b = TruncHalf(e.cy + e.height / 2.0);
  const POINT raw[9] = {{e.cx, e.cy}, {r, e.cy}, {r, t}, {e.cx, t}, {l, t}, {l, e.cy}, {l, b}, {e.cx, b}, {r, b}};
  const double c = std::cos(e.angle), s = std::sin(e.angle);
  out[0] = raw[0];
  for (int h = 1; h < 9; ++h)
  {
    const double dx = raw[h].x - e.cx, dy = raw[h].y - e.cy;
    out[h] = {TruncHalf(e.cx + c * dx - s * dy), TruncHalf(e.cy + s * dx + c * dy)};
  }
  out[9] = out[1];
}

// Besides drawing, this stores the handles in client pixels for OnSetCursor, so a frame must be
// drawn after a change before its handles can be hit in their new place.
void CGradient2Tool::DrawFrame(int k)
{
  CTiledImage* layer = ActiveLayer();
  CPaintHost& host = PaintHost();
  CDC* dc = layer ? host.GetViewDC(m_pView, kXor, host.GetRubberBandColor()) : nullptr;
  if (!dc)
    return;
  const ELLIPSEFRAME& e = m_ellipse[k];
  // The outline: the 36 turned points in client pixels, the closed curve
  // through them drawn through every fourth pixel.
  std::vector<POINT> pts = EllipsePoints(e);
  for (POINT& p : pts)
    p = ToClient(p);
  DrawSparsePolyline(host, dc, CurveThrough(pts.data(), static_cast<int>(pts.size()), TRUE));
  POINT h[10];
  Handles(e, h);
  POINT* c = m_ptHandle + 10 * k;
  for (int i = 0; i < 9; ++i)
    c[i] = ToClient(h[i]);
  // The grip stands 40 client pixels beyond handle 1 along the frame's angle, the same distance at
  // each zoom.
  c[9] = {c[1].x + TruncHalf(40 * std::cos(e.angle)), c[1].y + TruncHalf(40 * std::sin(e.angle))};
  // From the grip to the right side's middle, round the four corners and back, which closes the
  // box in six lines.
  const int order[] = {9, 1, 2, 4, 6, 8, 1};
  for (int i = 0; i + 1 < 7; ++i)
    host.DrawDCLine(dc, c[order[i]].x, c[order[i]].y, c[order[i + 1]].x, c[order[i + 1]].y);
  // The first frame has smaller handle boxes than the second, so the two can be told apart.
  const int half = k == 0 ? 4 : 6;
  for (int i = 1; i <= 9; ++i)
  {
    const int x = c[i].x, y = c[i].y;
    host.DrawDCLine(dc, x - half, y - half, x + half, y - half);
    host.DrawDCLine(dc, x + half, y - half, x + half, y + half);
    host.DrawDCLine(dc, x + half, y + half, x - half, y + half);
    host.DrawDCLine(dc, x - half, y + half, x - half, y - half);
  }
  host.ReleaseViewDC(m_pView, dc);
}

void CGradient2Tool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (mode != 1 || !view)
    return;
  m_pView = view;
  DrawFrame(0);
  DrawFrame(1);
}

BOOL CGradient2Tool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  const POINT p = host.GetViewCursorPos(m_pView);
  const auto hit = [&](int i) {
    const POINT h = m_ptHandle[i];
    return h.x >= p.x - 4 && h.x < p.x + 4 && h.y >= p.y - 4 && h.y < p.y + 4;
  };
  // The first hit wins, so the inner numbers 1 to 9 go before 11 to 19. The centres 0 and 10 are
  // missing because they are reached through the box sides below.
  const int order[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  m_nHitHandle = -1;
  for (int i : order)
    if (hit(i))
    {
      m_nHitHandle = i;
      break;
    }
  if (m_nHitHandle == 9 || m_nHitHandle == 19)
    host.SetResourceCursor(kTurnCursor);
  else if (m_nHitHandle >= 0)
  {
    const POINT c = m_ptHandle[m_nHitHandle >= 10 ? 10 : 0];
    const POINT h = m_ptHandle[m_nHitHandle];
    double deg = std::atan2(static_cast<double>(h.y - c.y), static_cast<double>(h.x - c.x)) * 180 / kPi;
    if (deg < 0)
      deg += 360;
    // Rounds the direction from the centre to the nearest eighth of a turn: 45 degrees gives 1,
    // while 350 gives 8, which means the same as 0.
    const int s = static_cast<int>((deg + 22.5) / 45);
    // The standard sizing cursors as the system numbers them.
    constexpr int kSizeNWSE = 32642, kSizeNESW = 32643, kSizeWE = 32644, kSizeNS = 32645;
    int cursor = IDC_ARROW;
    if (s == 1 || s == 5)
      cursor = kSizeNWSE;
    else if (s == 2 || s == 6)
      cursor = kSizeNS;
    else if (s == 3 || s == 7)
      cursor = kSizeNESW;
    else if (s == 0 || s == 4 || s == 8)
      cursor = kSizeWE;
    host.SetStandardCursor(cursor);
  }
  else
  {
    // A pointer near a side of the box, with no handle hit, selects the centre handle and so moves
    // the frame.
    const auto nearBox = [&](int k) {
      const POINT* c = m_ptHandle + 10 * k;
      const int corners[] = {2, 4, 6, 8, 2};
      for (int i = 0; i < 4; ++i)
        if (CPaintContext::SegmentHitsSquare(p.x, p.y, c[corners[i]].x, c[corners[i]].y, c[corners[i + 1]].x,
                                             c[corners[i + 1]].y, 8))
          return true;
      return false;
    };
    constexpr int kSizeAll = 32646;
    if (nearBox(0))
      m_nHitHandle = 0;
    else if (nearBox(1))
      m_nHitHandle = 10;
    host.SetStandardCursor(m_nHitHandle >= 0 ? kSizeAll : IDC_ARROW);
  }
  return TRUE;
}

void CGradient2Tool::OnLButtonDown(UINT, int x, int y)
{
  // Uses the handle found by the last OnSetCursor; m_ptLast is the base for the first move.
  if (m_nHitHandle >= 0 && m_nHitHandle <= 19)
  {
    m_ptLast = {x, y};
    PaintHost().SetViewCapture(m_pView);
  }
  else
    m_nHitHandle = -1;
}

void CGradient2Tool::Drag(int x, int y, UINT flags)
{
  // Handle 14 is corner 4 of the second frame.
  const int k = m_nHitHandle / 10, h = m_nHitHandle % 10;
  ELLIPSEFRAME& e = m_ellipse[k];
  const POINT M = ToLayer(x, y);
  const bool both = h == 0 && m_bMoveTogether;
  // Each frame about to change is erased at its old place here and drawn again at the end; a
  // missing half of the pair would leave a ghost.
  if (both)
    DrawFrame(1 - k);
  DrawFrame(k);
  const double dx = M.x - e.cx, dy = M.y - e.cy;
  const double r = std::sqrt(dx * dx + dy * dy);
  if (h == 0)
  {
    // Both positions are converted to the layer first, so the shift is in layer pixels.
    const POINT a = ToLayer(m_ptLast.x, m_ptLast.y);
    const int mx = M.x - a.x, my = M.y - a.y;
    e.cx += mx;
    e.cy += my;
    if (both)
    {
      m_ellipse[1 - k].cx += mx;
      m_ellipse[1 - k].cy += my;
    }
  }
  else if (h == 1 || h == 5)
  {
    // The centre stays, so the side is twice the pointer's distance: 60 gives 120. The lower limit
    // of 2 also keeps the divisions of the corner case away from zero.
    e.width = std::max(2, TruncHalf(2 * r));
    e.height = std::max(2, e.height);
  }
  else if (h == 3 || h == 7)
  {
    e.height = std::max(2, TruncHalf(2 * r));
    e.width = std::max(2, e.width);
  }
  else if (h == 9)
  {
    double A = std::atan2(dy, dx);
    if ((flags & kShift) || (PaintHost().GetKeyState(kVkShift) & 0x8000))
    {
      // Made positive so that the cut to q goes downwards. With Shift the angle snaps to steps of
      // 45 degrees: 100 gives 90, and 120 gives 135.
      if (A < 0)
        A += 2 * kPi;
      int q = static_cast<int>(A * 4 / kPi);
      if (A - q * kPi / 4 > kPi / 8)
        ++q;
      A = q * kPi / 4;
    }
    e.angle = A;
  }
  else
  {
    // The pointer's direction in the frame's own axes, so a turned frame sizes along its sides.
    const double B = std::atan2(dy, dx) - e.angle;
    const double ratio = static_cast<double>(e.width) / e.height;
    int w = std::max(2, TruncHalf(e.width * std::fabs(r * std::cos(B) / (e.width / 2.0))));
    int hh = std::max(2, TruncHalf(e.height * std::fabs(r * std::sin(B) / (e.height / 2.0))));
    // Keeps the proportions, with the longer side following the shorter. For 200 x 100 and a
    // pointer 120 across and 80 down, w is 240 and hh is 160, and the frame becomes 320 x 160.
    if (ratio > 1)
      w = std::max(2, TruncHalf(ratio * hh));
    else
      hh = std::max(2, TruncHalf(w / ratio));
    e.width = w;
    e.height = hh;
  }
  DrawFrame(k);
  if (both)
    DrawFrame(1 - k);
  // Kept in client pixels for the shift of the next move.
  m_ptLast = {x, y};
}

void CGradient2Tool::OnMouseMove(UINT flags, int x, int y)
{
  if (PaintHost().HasViewCapture(m_pView) && m_nHitHandle >= 0)
    Drag(x, y, flags);
}

void CGradient2Tool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  if (host.HasViewCapture(m_pView))
  {
    host.ReleaseViewCapture(m_pView);
    host.InvalidateView(m_pView, nullptr, TRUE);
  }
}

void CGradient2Tool::OnRButtonDown(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  const POINT screen = host.ViewClientToScreen(m_pView, POINT{x, y});
  UINT command = 0;
  if (auto* menu = dynamic_cast<CGradientMenuLink*>(m_pMenu.get()))
    command = menu->Track(screen, m_bMoveTogether);
  else
    command = host.TrackPopupMenu(kMenu, screen);
  // Both kinds of menu return the chosen command, and the switch is turned here in one place.
  if (command == kMoveTogether)
    m_bMoveTogether = !m_bMoveTogether;
}

void CGradient2Tool::OnKeyDown(UINT key, UINT, UINT)
{
  CTiledImage* layer = ActiveLayer();
  if (key != ' ' || !layer)
    return;
  layer->m_bModified = TRUE;
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
  // The first frame gives the boundary U and the second W, each closed through its 36 points;
  // nothing is laid when either cannot be traced.
  std::vector<POINT> inner = EllipsePoints(m_ellipse[0]), outer = EllipsePoints(m_ellipse[1]);
  const std::vector<POINT> U = CurveThrough(inner.data(), static_cast<int>(inner.size()), TRUE);
  const std::vector<POINT> W = CurveThrough(outer.data(), static_cast<int>(outer.size()), TRUE);
  ReadPage();
  if (!U.empty() && !W.empty())
    RenderBetweenBoundaries(layer, m_state.Settings(), U.data(), static_cast<int>(U.size()), W.data(),
                            static_cast<int>(W.size()));
}
