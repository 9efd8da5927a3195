/*
 * Lets the user draw and edit the masking line over a view, finish it into a boundary, and turn
 * finished lines into run lists or a cut-out layer. Clicks and keys change m_line; FinishLine
 * stores it per direction in m_savedLines and moves the boundary; ApplySavedLines later builds the
 * runs from the stored lines and the boundary as it then stands. Feedback is XORed onto the view,
 * so a shape must be drawn once with its old data to erase it, then changed, then drawn again.
 * OnSetCursor decides in m_nHit what a right-button drag moves.
 */
#include "adjust/MaskingLineTool.h"

#include "adjust/MaskingCut.h"
#include "adjust/MaskingRuns.h"
#include "adjust/RotateTool.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "tools/common/CurveEntry.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kXor = 7; // R2_XORPEN
constexpr UINT kLeftHeld = 0x0001, kShift = 0x0004, kControl = 0x0008;
constexpr UINT kSpace = 0x20, kEscape = 27;
constexpr int IDS_ARE_YOU_SURE = 57;
constexpr const char* kSection = "KaiLu";

// Layer pixels to client points, linearly over the client rectangle the layer
// covers; the far corner is the layer's outer edge (width, height), so that
// one repeat on the screen is exactly dw x dh client pixels.
struct CLIENTMAP
{
  POINT o{0, 0};
  long long dw = 0, dh = 0, w = 1, h = 1;
  // Multiplies before dividing, in 64 bits, so no precision is lost early: a layer 1000 wide shown
  // over 500 client pixels maps x = 250 to 125 past the origin. w and h must not be zero; the
  // drawing methods return on empty layers before they build a map.
  POINT Map(long long x, long long y) const
  {
    return {static_cast<LONG>(o.x + x * dw / w), static_cast<LONG>(o.y + y * dh / h)};
  }
};

CLIENTMAP MapOf(COstrelView* view, CTiledImage* layer)
{
  CPaintHost& host = PaintHost();
  CLIENTMAP m;
  const POINT a{0, 0}, b{layer->m_nWidth, layer->m_nHeight};
  POINT cb{0, 0};
  host.ViewImageToClient(view, layer, &a, &m.o);
  host.ViewImageToClient(view, layer, &b, &cb);
  m.dw = cb.x - m.o.x;
  m.dh = cb.y - m.o.y;
  m.w = layer->m_nWidth;
  m.h = layer->m_nHeight;
  return m;
}

// Draws the points joined in order, shifted by dx, dy. A single point has no partner to join, so
// it becomes a line one pixel to the right.
void Polyline(CDC* dc, const std::vector<POINT>& pts, long long dx, long long dy)
{
  CPaintHost& host = PaintHost();
  if (pts.size() == 1)
    host.DrawDCLine(dc, static_cast<int>(pts[0].x + dx), static_cast<int>(pts[0].y + dy),
                    static_cast<int>(pts[0].x + dx + 1), static_cast<int>(pts[0].y + dy));
  for (std::size_t i = 1; i < pts.size(); ++i)
    host.DrawDCLine(dc, static_cast<int>(pts[i - 1].x + dx), static_cast<int>(pts[i - 1].y + dy),
                    static_cast<int>(pts[i].x + dx), static_cast<int>(pts[i].y + dy));
}
} // namespace

CMaskingLineTool::CMaskingLineTool()
{
  // The page's construction: the pen width it remembers, the margin text in
  // its unit, converted at the active layer's resolution.
  const int width = static_cast<int>(GetProfileInt(kSection, "m_nWidth", 5));
  if (width < 1 || width > 50)
    g_paintContext.SetPenWidth(5);
  m_page.m_strMargin = GetProfileString(kSection, "strMargin", "2.0");
  int unit = static_cast<int>(GetProfileInt(kSection, "nUnit", 0));
  CTiledImage* layer = ActiveLayer();
  // Without a layer that has a resolution the margin cannot be converted, so the page keeps its
  // default unit and pixel margin beside the remembered text.
  if (layer && layer->m_nDpi > 0)
  {
    if (unit < 0 || unit >= MASKING_UNITS)
      unit = 0;
    m_page.m_nMargin = MarginToPixels(m_page.m_strMargin, unit, layer->m_nDpi);
    m_page.m_nUnit = unit;
  }
  AttachPage(MakeToolPage("CCmdKaiLuProperty", *this));

  m_nHit = -1;
  m_bEndWithPropertyWindow = TRUE;
  m_bShowBoundary = TRUE;
  g_paintContext.EnablePenBar(TRUE, FALSE);
  // Runs already on the layer give the starting boundary, so that work can go on from an earlier
  // session of the tool.
  if (layer)
    m_rcBoundary = BoundaryFromMaskRuns(layer);
  m_line.aPoints.reserve(200);
  m_line.aSegments.reserve(100);
}

// The boundary stored here is what the G key brings back in a later tool.
CMaskingLineTool::~CMaskingLineTool()
{
  WriteProfileInt(kSection, "BoundaryLeft", m_rcBoundary.left);
  WriteProfileInt(kSection, "BoundaryTop", m_rcBoundary.top);
  WriteProfileInt(kSection, "BoundaryRight", m_rcBoundary.right);
  WriteProfileInt(kSection, "BoundaryBottom", m_rcBoundary.bottom);
  WriteProfileInt(kSection, "m_nWidth", AppState().m_nPenWidth);
  WriteProfileString(kSection, "strMargin", m_page.m_strMargin.c_str());
  WriteProfileInt(kSection, "nUnit", m_page.m_nUnit);
}

// Null when there is no page or it is of another kind, so callers test the result before using it.
CMaskingPageLink* CMaskingLineTool::Page() const
{
  return dynamic_cast<CMaskingPageLink*>(GetPage());
}

CTiledImage* CMaskingLineTool::ActiveLayer() const
{
  return g_paintContext.GetActiveImage(m_pView);
}

void CMaskingLineTool::ReadControls()
{
  if (CMaskingPageLink* page = Page())
    page->ReadControls();
}

void CMaskingLineTool::Repaint()
{
  if (m_pView)
    PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

// --- Feedback ------------------------------------------------------------------------------------

void CMaskingLineTool::DrawLine()
{
  // Toggles the line, its point crosses and its repeat copies: a second call with the same line,
  // direction and view erases the first. Nothing that feeds the drawing may therefore change
  // between a draw and its erasing call.
  CTiledImage* layer = ActiveLayer();
  const int n = m_line.PointCount();
  if (!layer || layer->m_nWidth <= 0 || layer->m_nHeight <= 0 || n < 1)
    return;
  CPaintHost& host = PaintHost();
  std::vector<POINT> pixels;
  try
  {
    pixels = RasterizeMaskingLine(m_line, m_page.m_nDirection, layer->m_nWidth, layer->m_nHeight);
  }
  catch (...)
  {
    return; // no feedback is better than a box in the middle of a drag
  }
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return;
  const CLIENTMAP map = MapOf(m_pView, layer);
  const bool horizontal = m_page.m_nDirection == MASKING_HORIZONTAL;
  // The two strokes meet at the point itself, where XORing twice leaves the pixel as it was, so
  // the exact spot stays visible.
  auto cross = [&](POINT p) {
    const POINT c = map.Map(p.x, p.y);
    host.DrawDCLine(dc, c.x - 6, c.y, c.x + 7, c.y);
    host.DrawDCLine(dc, c.x, c.y - 6, c.x, c.y + 7);
  };
  for (int i = 0; i < n; ++i)
    cross(m_line.aPoints[i]);
  // The closing end point is not stored in the line; it is worked out from the first point, so it
  // follows when that point is dragged.
  POINT end = m_line.aPoints[0];
  (horizontal ? end.x : end.y) += horizontal ? layer->m_nWidth : layer->m_nHeight;
  cross(end);

  std::vector<POINT> client;
  client.reserve(pixels.size());
  for (POINT p : pixels)
  {
    const POINT c = map.Map(p.x, p.y);
    // Zoomed out, neighbouring layer pixels fall on the same client point; dropping these repeats
    // saves line calls of no length.
    if (client.empty() || c.x != client.back().x || c.y != client.back().y)
      client.push_back(c);
  }
  const long long dw = map.dw, dh = map.dh;
  const bool dropped = layer->m_nDropNum != layer->m_nDropDen && layer->m_nDropDen != 0;
  Polyline(dc, client, 0, 0);
  if (horizontal)
  {
    // Sideways shift of the copies one height down. With m_nRepeatType 1, a drop of 1/2 and dw =
    // 400 it is 200, so copies appear 200 to the right and 200 to the left. With type 2 it is dw,
    // which puts the second of them straight below the line.
    const long long drop = layer->m_nRepeatType == 2 ? dw
                           : layer->m_nDropDen != 0  ? layer->m_nDropNum * dw / layer->m_nDropDen
                                                     : 0;
    // With m_nDropNum equal to m_nDropDen the shift would be dw, and this copy would fall on the
    // last one at (dw, dh) and XOR it away.
    if (layer->m_nRepeatType == 1 && dropped)
      Polyline(dc, client, drop, dh);
    Polyline(dc, client, drop - dw, dh);
  }
  else
  {
    // The same for a vertical line with the axes exchanged: the copies stand one width to the
    // right and are shifted down or up, and types 1 and 2 change roles.
    const long long drop = layer->m_nRepeatType == 1 ? dh
                           : layer->m_nDropDen != 0  ? layer->m_nDropNum * dh / layer->m_nDropDen
                                                     : 0;
    if (layer->m_nRepeatType == 2 && dropped)
      Polyline(dc, client, dw, drop);
    Polyline(dc, client, dw, drop - dh);
  }
  Polyline(dc, client, dw, dh);
  host.ReleaseViewDC(m_pView, dc);
}

void CMaskingLineTool::DrawBoundary()
{
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return;
  // Uses the boundary as it is now, so a caller that changes m_rcBoundary has to call this before
  // the change to erase and after it to redraw.
  const RECT& b = m_rcBoundary;
  const POINT corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  POINT c[4];
  for (int i = 0; i < 4; ++i)
    host.ViewImageToClient(m_pView, layer, &corners[i], &c[i]);
  for (int i = 0; i < 4; ++i)
    host.DrawDCLine(dc, c[i].x, c[i].y, c[(i + 1) % 4].x, c[(i + 1) % 4].y);
  host.ReleaseViewDC(m_pView, dc);
}

void CMaskingLineTool::DrawRuns(CTiledImage* layer)
{
  if (!layer || layer->m_nWidth <= 0 || layer->m_nHeight <= 0 ||
      (!layer->m_pMaskRuns[0] && !layer->m_pMaskRuns[1]))
    return;
  CPaintHost& host = PaintHost();
  const int zoom = host.GetViewZoom(m_pView);
  // A zoom of -4 draws only the rows whose y is a multiple of 4. Rows that fell on the same client
  // row would XOR each other out.
  const int every = zoom < 0 ? -zoom : 1;
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return;
  const CLIENTMAP map = MapOf(m_pView, layer);
  for (int list = 0; list < 2; ++list)
  {
    const SCANRUN* runs = layer->m_pMaskRuns[list].get();
    const int count = runs ? layer->m_nMaskRuns[list] : 0;
    for (int i = 0; i < count; ++i)
    {
      const SCANRUN& r = runs[i];
      if (MaskRunY(r) % every != 0)
        continue;
      const POINT a = map.Map(MaskRunX(r), MaskRunY(r));
      // The end is x plus length, one past the last pixel of the run, added in 64 bits so that it
      // cannot wrap.
      const POINT e = map.Map(static_cast<long long>(MaskRunX(r)) + MaskRunLength(r), MaskRunY(r));
      host.DrawDCLine(dc, a.x, a.y, e.x, a.y);
    }
  }
  host.ReleaseViewDC(m_pView, dc);
}

void CMaskingLineTool::OnViewDraw(int mode, COstrelView* view, CDC* dc)
{
  // The view being drawn becomes the one that later mouse and key handling works on.
  m_pView = view;
  CPaintHost& host = PaintHost();
  if (!dc || mode == 2)
  {
    host.InvalidateView(view, nullptr, TRUE);
    return;
  }
  if (mode == 0)
  {
    // The line, its copies and the runs are XORed onto the whole view, not
    // only the part repainted: outside a partial repaint they would be drawn
    // a second time and vanish, so a partial repaint becomes a full one.
    RECT clip, client;
    if (host.GetDCClipBox(dc, &clip) && host.GetViewClientRect(view, &client) &&
        (clip.left != client.left || clip.top != client.top || clip.right != client.right ||
         clip.bottom != client.bottom))
      host.InvalidateView(view, nullptr, TRUE);
    return;
  }
  if (mode != 1)
    return;
  // The overlays go on here under the same conditions that the mouse and key handlers assume. If
  // the line were left out while m_line still had points, the next erasing DrawLine would paint it
  // instead.
  if (m_bShowBoundary)
    DrawBoundary();
  if (m_line.nState != -1 && m_line.PointCount() > 0)
    DrawLine();
  DrawRuns(ActiveLayer());
}

// --- Mouse -----------------------------------------------------------------------------------------

void CMaskingLineTool::OnLButtonDown(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(m_pView, TRUE);
  m_nFlags = flags;
  if (!ActiveLayer())
    return;
  const POINT client{x, y};
  POINT p{0, 0};
  g_paintContext.ClientToImage(&client, &p);
  if (flags & kShift)
    return;
  if (flags & kControl)
  {
    // No state test is needed before erasing, since DrawLine returns by itself when the line has
    // no points. After the removal the line may be gone, hence the test below.
    DrawLine();
    m_line.RemoveLastPoint();
    if (m_line.nState != -1)
      DrawLine();
    return;
  }
  // The closing segment starts at the last point, so a new point changes more than the end of the
  // curve; the whole line is erased and redrawn.
  if (m_line.nState != -1)
    DrawLine();
  m_line.AddPoint(p);
  DrawLine();
}

// The right button drags what OnSetCursor last found under the cursor. The point or corner jumps
// to the cursor at once, and the capture then keeps the drag going outside the view.
void CMaskingLineTool::OnRButtonDown(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  host.SetViewWaitCursorFlag(m_pView, FALSE);
  m_nFlags = flags;
  if (!ActiveLayer() || m_nHit == -1)
    return;
  MoveHit(x, y);
  host.SetViewCapture(m_pView);
}

void CMaskingLineTool::OnMouseMove(UINT flags, int x, int y)
{
  m_nFlags = flags;
  // Capture tells a drag from plain movement; without it a point would follow the cursor as soon
  // as it was hit.
  if (PaintHost().HasViewCapture(m_pView) && m_nHit != -1)
    MoveHit(x, y);
}

void CMaskingLineTool::OnRButtonUp(UINT flags, int x, int y)
{
  m_nFlags = flags;
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  if (m_nHit != -1)
    MoveHit(x, y);
  host.ReleaseViewCapture(m_pView);
}

void CMaskingLineTool::MoveHit(int x, int y)
{
  if (!ActiveLayer())
    return;
  const POINT client{x, y};
  POINT p{0, 0};
  g_paintContext.ClientToImage(&client, &p);
  if (m_nHit >= 0)
  {
    // The hit was found at an earlier cursor position and the line may have lost points since, so
    // the index is checked again.
    if (m_nHit >= m_line.PointCount())
      return;
    DrawLine();
    // A joint point is stored once, so both segments that share it follow the move.
    m_line.aPoints[m_nHit] = p;
    DrawLine();
    return;
  }
  MoveHandle(p);
}

// Moves the whole boundary and keeps its size, whichever corner is held. Dragging the bottom right
// corner of (10, 10, 110, 60) to (200, 100) gives (100, 50, 200, 100). MoveHit gets here only for
// negative codes, so the corner codes must stay below zero and differ from -1.
void CMaskingLineTool::MoveHandle(POINT to)
{
  if (m_bShowBoundary)
    DrawBoundary();
  RECT& b = m_rcBoundary;
  const LONG w = b.right - b.left, h = b.bottom - b.top;
  switch (m_nHit)
  {
  case MASKING_HIT_TOP_LEFT: b.left = to.x, b.top = to.y; break;
  case MASKING_HIT_TOP_RIGHT: b.left = to.x - w, b.top = to.y; break;
  case MASKING_HIT_BOTTOM_RIGHT: b.left = to.x - w, b.top = to.y - h; break;
  case MASKING_HIT_BOTTOM_LEFT: b.left = to.x, b.top = to.y - h; break;
  default: break;
  }
  b.right = b.left + w;
  b.bottom = b.top + h;
  if (m_bShowBoundary)
    DrawBoundary();
}

int CMaskingLineTool::HitTolerance() const
{
  return ControlPointTolerance(PaintHost().GetViewZoom(m_pView));
}

BOOL CMaskingLineTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  // With the left button down the hit test is skipped and m_nHit stays as it was. The flags are
  // those of the last mouse message.
  if (m_nFlags & kLeftHeld)
  {
    host.SetResourceCursor(MASKING_CURSOR_PENCIL);
    return TRUE;
  }
  CTiledImage* layer = ActiveLayer();
  if (!m_pView || !layer)
    return TRUE;
  // Clearing the hit means that neither points nor corners can be dragged on a 24-bit layer.
  if (layer->m_nBits == 24)
  {
    m_nHit = -1;
    return TRUE;
  }
  const POINT client = host.GetViewCursorPos(m_pView);
  POINT p{0, 0};
  g_paintContext.ClientToImage(&client, &p);
  const int t = HitTolerance();
  // Points are tested before the corners, so a point lying on a corner of the boundary is the one
  // that gets dragged.
  m_nHit = HitControlPoint(m_line.aPoints.data(), m_line.PointCount(), p, t);
  if (m_nHit >= 0)
  {
    host.SetResourceCursor(MASKING_CURSOR_HAND);
    return TRUE;
  }
  const RECT& b = m_rcBoundary;
  const POINT corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  const int codes[4] = {MASKING_HIT_TOP_LEFT, MASKING_HIT_TOP_RIGHT, MASKING_HIT_BOTTOM_RIGHT, MASKING_HIT_BOTTOM_LEFT};
  const int corner = HitControlPoint(corners, 4, p, t);
  if (corner >= 0)
  {
    m_nHit = codes[corner];
    host.SetResourceCursor(MASKING_CURSOR_MOVE);
    return TRUE;
  }
  m_nHit = -1;
  host.SetResourceCursor(MASKING_CURSOR_PENCIL);
  return TRUE;
}

// --- Keys ------------------------------------------------------------------------------------------

void CMaskingLineTool::OnKeyDown(UINT key, UINT, UINT flags)
{
  switch (key)
  {
  case kEscape:
  case 'X': DeselectLine(); return;
  case kSpace:
    if (m_line.nState == 1)
    {
      // Ending a segment adds one of a single point, which changes the rasterized pixels, so the
      // line is erased with the old segments and drawn with the new.
      DrawLine();
      m_line.EndSegment();
      DrawLine();
    }
    else if (m_line.nState == 2)
    {
      // A second Space, with no click between, offers to finish the line. A line of one click is
      // in state 0, where Space does nothing.
      int answer = IDCANCEL;
      if (CMaskingPageLink* page = Page())
        answer = page->AskOkCancel(IDS_ARE_YOU_SURE);
      else
        answer = PaintHost().AskYesNoCancel(IDS_ARE_YOU_SURE) == IDYES ? IDOK : IDCANCEL;
      if (answer == IDOK)
        FinishLine();
    }
    return;
  case 'B':
    m_bShowBoundary = !m_bShowBoundary;
    Repaint();
    return;
  case 'G':
  {
    // Only a call that passes -1 as flags goes on to restore the boundary; other values leave it
    // alone.
    if (flags != static_cast<UINT>(-1))
      return;
    const int l = static_cast<int>(GetProfileInt(kSection, "BoundaryLeft", -1));
    const int t = static_cast<int>(GetProfileInt(kSection, "BoundaryTop", -1));
    const int r = static_cast<int>(GetProfileInt(kSection, "BoundaryRight", -1));
    const int b = static_cast<int>(GetProfileInt(kSection, "BoundaryBottom", -1));
    // -1 is the default for a missing entry, so four of them mean that no boundary was stored. A
    // single -1 is an ordinary coordinate.
    if (l == -1 && t == -1 && r == -1 && b == -1)
      return;
    m_rcBoundary = {l, t, r, b};
    m_bShowBoundary = TRUE;
    Repaint();
    return;
  }
  default: return;
  }
}

void CMaskingLineTool::OnNotify(int code, int, int)
{
  CMaskingPageLink* page = Page();
  if (!page)
    return;
  if (code == TOOL_NOTIFY_FORE_COLOR || code == TOOL_NOTIFY_BACK_COLOR)
    page->RepaintPage();
  else if (code == TOOL_NOTIFY_PEN_WIDTH)
  {
    page->ReadControls();
    page->ShowControls();
  }
}

// --- The line --------------------------------------------------------------------------------------

void CMaskingLineTool::DeselectLine()
{
  // The points stay in the arrays, but state -1 makes PointCount return 0 and the next click
  // starts afresh. Lines in m_savedLines are not touched.
  m_line.nState = -1;
  if (m_pView && PaintHost().IsViewWindow(m_pView))
    Repaint();
}

// Stores the line for its direction, sets the boundary from it and takes it off the screen. No
// runs are built yet, so the other direction can still be drawn and the boundary dragged before
// ApplySavedLines.
void CMaskingLineTool::FinishLine()
{
  ReadControls();
  const int d = m_page.m_nDirection;
  if (d != MASKING_HORIZONTAL && d != MASKING_VERTICAL)
  {
    m_line.nState = -1;
    return;
  }
  const int n = m_line.PointCount();
  if (m_line.nState == -1 || n < 1)
    return;
  // One line is kept per direction, and a newly finished one replaces it. Only the points and
  // segments in use are copied, without leftovers of removed ones.
  MASKINGLINE& saved = m_savedLines[d];
  saved.aPoints.assign(m_line.aPoints.begin(), m_line.aPoints.begin() + n);
  saved.aSegments.assign(m_line.aSegments.begin(), m_line.aSegments.begin() + m_line.nLastSegment + 1);
  saved.nLastSegment = m_line.nLastSegment;
  saved.nState = 2;
  // The finished line leaves the screen with its state.
  DrawLine();
  if (m_bShowBoundary)
    DrawBoundary();
  // This moves two opposite edges only, so a horizontal and a vertical line finished in turn set
  // all four. In this mode it returns before its repaint, which leaves the erase and redraw around
  // it in step.
  BuildRuns(ActiveLayer(), TRUE, d);
  if (m_bShowBoundary)
    DrawBoundary();
  if (CMaskingPageLink* page = Page())
    page->EnableMasking(TRUE);
  // Comes last because BuildRuns rasterizes m_line, which has no points in state -1.
  m_line.nState = -1;
}

// Rasterizes m_line, then either sets the boundary from the pixels or replaces the layer's run
// list for the direction. Callers must give m_line a state other than -1 first.
void CMaskingLineTool::BuildRuns(CTiledImage* layer, BOOL boundaryOnly, int direction)
{
  if (!layer || (direction != MASKING_HORIZONTAL && direction != MASKING_VERTICAL))
    return;
  try
  {
    const std::vector<POINT> pixels = RasterizeMaskingLine(m_line, direction, layer->m_nWidth, layer->m_nHeight);
    if (pixels.empty())
      return;
    if (boundaryOnly)
    {
      SetBoundaryFromLine(m_rcBoundary, pixels, direction, layer->m_nWidth, layer->m_nHeight, m_page.m_nMargin);
      return;
    }
    MASKBUILD build;
    build.nDirection = direction;
    build.rcBoundary = m_rcBoundary;
    build.nPenWidth = AppState().m_nPenWidth;
    build.nWidth = layer->m_nWidth;
    build.nHeight = layer->m_nHeight;
    build.nRepeatType = layer->m_nRepeatType;
    build.nDropNum = layer->m_nDropNum;
    build.nDropDen = layer->m_nDropDen;
    BOOL seed = FALSE;
    // The old list stays until the new one is complete, so a failed build
    // loses nothing.
    const std::vector<SCANRUN> runs = BuildMaskRuns(pixels, build, &seed);
    // Without a seed there is no usable band, so the layer ends up with no list of this direction
    // instead of the old one.
    if (seed)
      SetMaskRuns(layer, direction, runs);
    else
    {
      layer->m_pMaskRuns[direction].reset();
      layer->m_nMaskRuns[direction] = 0;
    }
  }
  catch (...)
  {
    ReportCaughtException();
    return;
  }
  Repaint();
}

void CMaskingLineTool::ApplySavedLines()
{
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  for (int d = 0; d < 2; ++d)
  {
    // A direction in which no line was finished is passed over, and its existing runs stay.
    const MASKINGLINE& saved = m_savedLines[d];
    if (saved.nLastSegment < 0 || saved.aPoints.empty() || saved.aSegments.empty())
      continue;
    // The page's direction and m_line are overwritten here, so a line still being drawn is lost
    // once a stored one is applied.
    m_page.m_nDirection = d;
    m_line = saved;
    // BuildRuns needs a live state to see any points; afterwards -1 keeps the line from being
    // drawn again.
    m_line.nState = 2;
    BuildRuns(layer, FALSE, d);
    m_line.nState = -1;
  }
}

void CMaskingLineTool::DeleteRuns()
{
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  // The page is read first so that its current direction decides which list goes. The list of the
  // other direction remains.
  ReadControls();
  if (m_page.m_nDirection == MASKING_HORIZONTAL || m_page.m_nDirection == MASKING_VERTICAL)
    DeleteMaskRuns(layer, m_page.m_nDirection);
  DeselectLine();
}

void CMaskingLineTool::CopyRunsToVisibleLayers()
{
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = m_pView ? host.GetViewDocument(m_pView) : nullptr;
  CTiledImage* active = ActiveLayer();
  if (!doc || !active)
    return;
  ReadControls();
  const int d = m_page.m_nDirection;
  if (d != MASKING_HORIZONTAL && d != MASKING_VERTICAL)
    return;
  for (int index : host.GetVisibleLayerList(m_pView))
  {
    CTiledImage* target = host.GetLayer(doc, index);
    // The active layer is the source and must not be copied onto itself.
    if (!target || target == active)
      continue;
    try
    {
      CopyMaskRuns(target, active, d);
    }
    catch (...)
    {
      // The target is left without a list of this direction.
    }
  }
}

void CMaskingLineTool::CreateCutImage()
{
  CTiledImage* layer = ActiveLayer();
  if (!layer || layer->m_nBits == 24)
    return;
  CPaintHost& host = PaintHost();
  try
  {
    const CAppState& app = AppState();
    // Gives null for a boundary without area, in which case no layer is added. The pen indices
    // fill what lies outside the bands.
    std::unique_ptr<CTiledImage> image =
      CreateMaskingCutImage(layer, m_rcBoundary, app.m_nForeIndex, app.m_nBackIndex);
    if (image)
      AddResultLayer(host.GetActiveView(), std::move(image));
  }
  catch (...)
  {
    ReportCaughtException();
  }
}

// --- The page's margin -----------------------------------------------------------------------------

void CMaskingLineTool::OnMarginEntered()
{
  CTiledImage* layer = ActiveLayer();
  if (!layer)
    return;
  ReadControls();
  // Only the pixel margin changes here. The boundary takes it up when the next line is finished.
  if (layer->m_nDpi > 0 && m_page.m_nUnit >= 0 && m_page.m_nUnit < MASKING_UNITS)
    m_page.m_nMargin = MarginToPixels(m_page.m_strMargin, m_page.m_nUnit, layer->m_nDpi);
}

void CMaskingLineTool::OnUnitChanged()
{
  CTiledImage* layer = ActiveLayer();
  if (!layer || layer->m_nDpi <= 0)
    return;
  ReadControls();
  // The pixel margin is the fixed value and the text is rewritten from it: 24 pixels at 300 dpi
  // read 2.032 in millimetres and 0.08000 in inches. Switching units back and forth therefore
  // never shifts the margin.
  m_page.m_strMargin = MarginText(m_page.m_nMargin, m_page.m_nUnit, layer->m_nDpi);
  if (CMaskingPageLink* page = Page())
    page->ShowControls();
}
