/*
 * Turns mouse, key and panel input into calls of the mirror functions. The handlers keep an image
 * point and a region size; the point is the pivot in full-image mode and otherwise the region's
 * bottom-right corner. Apply copies the settings into MIRROROPTIONS and runs the one function that
 * fits the axis on the active layer. The marker is drawn in XOR mode, so drawing it again erases
 * it, provided view, layer, point, size, axis and shape are still those it was drawn with. Code
 * that changes these therefore hides the marker first and shows it afterwards.
 */
#include "adjust/MirrorTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "tools/brushes/SpheroidProfile.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

namespace
{

constexpr int kXor = 7;
constexpr UINT kLeftHeld = 0x0001, kRightHeld = 0x0002;
constexpr UINT kSpace = 0x20;
constexpr int IDS_POINT_ERROR = 32; // "Point Error"
constexpr int IDS_MEMORY_OUT = 33;  // "Memory OUT"
constexpr UINT ID_CLEAR_ALL_TOOLS = 745;

bool IsDiagonal(int axis) { return axis == MIRROR_AXIS_RISING || axis == MIRROR_AXIS_FALLING; }

} // namespace

// The page is made last, so it is handed a tool that already has its axis, direction, opacity and
// blending state.
CMirrorTool::CMirrorTool() : m_pProfile(std::make_unique<CSpheroidProfile>(40, 40))
{
  m_pToolView = m_pView;
  m_set.nOpacity = AppState().m_nPenOpacity;
  Choose(0);
  m_set.bSoftCapable = IsMirrorSoftCapable(g_paintContext.GetActiveImage(nullptr));
  g_paintContext.EnablePenBar(FALSE, TRUE);
  m_pPage = MakeToolPage("CCmdMirrorProperty", *this);
}

// The marker is erased while view and layer are still set, and the page, which was made from this
// tool, goes before the tool's other members.
CMirrorTool::~CMirrorTool()
{
  ShowMarker(FALSE);
  m_pPage.reset();
}

void CMirrorTool::Changed()
{
  if (m_onChanged)
    m_onChanged();
}

// Choices 0 to 3 are the axes and those from 4 on are directions, offset by 4: choice 6 on a
// vertical axis gives 6 - 4 = 2, MIRROR_RIGHT. A direction the current axis does not allow is
// ignored.
void CMirrorTool::Choose(int choice)
{
  if (choice < 0 || choice >= MIRROR_CHOICES || (choice >= 4 && !IsChoiceEnabled(choice)))
    return;
  // The marker shows the old axis: it goes before the setting changes.
  const BOOL shown = m_bMarkerShown;
  ShowMarker(FALSE);
  if (choice >= 4)
    m_set.nDirection = choice - 4;
  else
  {
    m_set.nAxis = choice;
    // MirrorHorizontal and MirrorVertical refuse directions along their axis, so a new straight
    // axis gets a valid one. The diagonals take all four, so there the previous direction stays.
    if (choice == MIRROR_AXIS_HORIZONTAL)
      m_set.nDirection = MIRROR_DOWN;
    else if (choice == MIRROR_AXIS_VERTICAL)
      m_set.nDirection = MIRROR_RIGHT;
    KeepDiagonalSquare();
  }
  ShowMarker(shown);
  Changed();
  if (m_pToolView)
    PaintHost().InvalidateView(m_pToolView, nullptr, TRUE);
}

// Down and up (4, 5) make no sense across a vertical axis, nor right and left (6, 7) across a
// horizontal one; the diagonals allow them all.
BOOL CMirrorTool::IsChoiceEnabled(int choice) const
{
  if (choice == 4 || choice == 5)
    return m_set.nAxis != MIRROR_AXIS_VERTICAL;
  if (choice == 6 || choice == 7)
    return m_set.nAxis != MIRROR_AXIS_HORIZONTAL;
  return choice >= 0 && choice < MIRROR_CHOICES;
}

// A click on a listed colour removes it and closes the gap: with 4 colours and cell 1, entries 2
// and 3 move to 1 and 2. The cell is remembered even when it holds no colour.
void CMirrorTool::ClickStripCell(int cell)
{
  m_set.nLastCell = cell;
  if (cell < 0 || cell >= m_set.nColors)
    return;
  std::copy(m_set.aColors + cell + 1, m_set.aColors + m_set.nColors, m_set.aColors + cell);
  --m_set.nColors;
  Changed();
}

void CMirrorTool::SetEllipse(BOOL on)
{
  ShowMarker(FALSE);
  m_set.bEllipse = on;
  ShowMarker(TRUE);
}

void CMirrorTool::SetFullImage(BOOL on)
{
  // The marker is a pivot square or the region: the old one goes first.
  const BOOL shown = m_bMarkerShown;
  ShowMarker(FALSE);
  m_set.bFullImage = on;
  ShowMarker(shown);
}

void CMirrorTool::EditShape()
{
  m_pProfile->EditShape();
}

// Blending depends on the layer's format, so it is worked out again whenever the layer changes.
void CMirrorTool::TakeLayer(CTiledImage* layer)
{
  m_pImage = layer;
  m_set.bSoftCapable = IsMirrorSoftCapable(layer);
  Changed();
}

POINT CMirrorTool::ImagePoint(int x, int y) const
{
  const POINT client{x, y};
  POINT c{0, 0};
  PaintHost().ViewClientToImage(m_pToolView, m_pImage, &client, &c);
  return c;
}

// The shorter side wins and the longer one is lost: 90 x 60 becomes 60 x 60 and stays so after a
// return to a straight axis.
void CMirrorTool::KeepDiagonalSquare()
{
  if (IsDiagonal(m_set.nAxis))
    m_nWidth = m_nHeight = std::min(m_nWidth, m_nHeight);
}

// Toggles the marker. The flag flips only once something was drawn, so the early returns leave it
// matching the screen.
void CMirrorTool::DrawMarker()
{
  CPaintHost& host = PaintHost();
  if (!m_pImage || !m_pToolView || !host.IsViewWindow(m_pToolView))
    return;
  CDC* dc = host.GetViewDC(m_pToolView, kXor, host.GetRubberBandColor());
  if (!dc)
    return;
  host.SelectDCPen(dc, DC_PEN_SOLID, 1, host.GetRubberBandColor());
  host.SelectDCBrush(dc, DC_HOLLOW_BRUSH);
  POINT a{0, 0}, b{0, 0};
  // The region extends up and left from the current point, which is its bottom-right corner.
  const POINT pa{m_x, m_y}, pb{m_x - m_nWidth, m_y - m_nHeight};
  host.ViewImageToClient(m_pToolView, m_pImage, &pa, &a);
  host.ViewImageToClient(m_pToolView, m_pImage, &pb, &b);
  RECT r{0, 0, 0, 0};
  host.GetViewClientRect(m_pToolView, &r);
  int m = 0, l = 0;
  if (m_set.bFullImage)
  {
    host.DrawDCRect(dc, a.x - 3, a.y - 3, a.x + 3, a.y + 3);
    m = a.x;
    l = a.y;
  }
  else
  {
    if (m_set.bEllipse)
      host.DrawDCEllipse(dc, b.x, b.y, a.x, a.y);
    else
      host.DrawDCRect(dc, b.x, b.y, a.x, a.y);
    // The axis of a region passes through its centre, unlike the full-image axis, which passes
    // through the pivot.
    m = (b.x + a.x) / 2;
    l = (b.y + a.y) / 2;
  }
  switch (m_set.nAxis)
  {
  case MIRROR_AXIS_HORIZONTAL: host.DrawDCLine(dc, r.left, l, r.right, l); break;
  case MIRROR_AXIS_VERTICAL: host.DrawDCLine(dc, m, r.top, m, r.bottom); break;
  // On "/" x + y is constant and on "\" y - x is, which gives the ends at the view's borders,
  // taking the client area to start at 0. With m = 50 and l = 20, "/" runs from (0, 70) to (70,
  // 0), and "\" starts at (30, 0).
  case MIRROR_AXIS_RISING: host.DrawDCLine(dc, r.left, l + m, l + m, r.top); break;
  default: host.DrawDCLine(dc, m - l, r.top, r.right, r.right + l - m); break;
  }
  host.ReleaseViewDC(m_pToolView, dc);
  m_bMarkerShown = !m_bMarkerShown;
}

// Draws only when the state differs, since a second XOR drawing would undo the first. Both sides
// are reduced to truth values because a BOOL may hold any non-zero number.
void CMirrorTool::ShowMarker(BOOL shown)
{
  if ((shown != FALSE) != (m_bMarkerShown != FALSE))
    DrawMarker();
}

void CMirrorTool::OnLButtonDown(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  COstrelView* view = m_pToolView ? m_pToolView : host.GetActiveView();
  if (!view)
    return;
  host.SetViewWaitCursorFlag(view, TRUE);
  if (!host.CheckActiveLayerVisible(view))
    return;
  CTiledImage* layer = g_paintContext.GetActiveImage(view);
  if (!layer)
    return;
  m_pToolView = view;
  if (layer == m_pImage)
  {
    const POINT c = ImagePoint(x, y);
    m_x = c.x;
    m_y = c.y;
    ShowMarker(FALSE); // hidden while the button is held
  }
  else
  {
    // The erase needs the old layer's coordinates, so it comes before TakeLayer.
    ShowMarker(FALSE);
    TakeLayer(layer);
  }
  host.SetViewCapture(view);
}

void CMirrorTool::OnMouseMove(UINT flags, int x, int y)
{
  if (!m_pToolView || !m_pImage)
    return;
  const POINT c = ImagePoint(x, y);
  // With the left button held only the point follows; the marker stays hidden until the release.
  if (flags & kLeftHeld)
  {
    m_x = c.x;
    m_y = c.y;
    return;
  }
  PaintHost().SetViewWaitCursorFlag(m_pToolView, FALSE);
  ShowMarker(FALSE);
  if (flags & kRightHeld)
  {
    // Uses the previous point, so it must run before m_x and m_y are updated. The top-left corner
    // then stays put: at x = 100 with width 40, a move to 110 gives width 50 and the left edge
    // remains 60. The minimum of 3 and the square rule for diagonals can shift it.
    m_nWidth = std::max(3, m_nWidth + static_cast<int>(c.x) - m_x);
    m_nHeight = std::max(3, m_nHeight + static_cast<int>(c.y) - m_y);
    KeepDiagonalSquare();
    m_bResized = TRUE;
  }
  m_x = c.x;
  m_y = c.y;
  ShowMarker(TRUE);
}

void CMirrorTool::OnLButtonUp(UINT, int x, int y)
{
  PaintHost().ReleaseViewCapture(m_pToolView);
  if (!m_pImage)
    return;
  const POINT c = ImagePoint(x, y);
  m_x = c.x;
  m_y = c.y;
  ShowMarker(TRUE);
}

// On a known layer this opens a gesture: a release without a move toggles the ellipse, a drag
// resizes the region instead.
void CMirrorTool::OnRButtonDown(UINT, int x, int y)
{
  if (m_pImage)
  {
    const POINT c = ImagePoint(x, y);
    m_x = c.x;
    m_y = c.y;
    m_bResized = FALSE;
    return;
  }
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  if (!m_pToolView)
    m_pToolView = PaintHost().GetActiveView();
  // ImagePoint converts through m_pImage, so the layer is taken first.
  TakeLayer(layer);
  const POINT c = ImagePoint(x, y);
  m_x = c.x;
  m_y = c.y;
  ShowMarker(TRUE);
  // The click that takes the layer counts as a resize, so its release does not toggle the ellipse.
  m_bResized = TRUE;
}

void CMirrorTool::OnRButtonUp(UINT, int, int)
{
  if (m_bResized || !m_pImage)
    return;
  SetEllipse(!m_set.bEllipse);
  Changed();
}

void CMirrorTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key == kSpace)
    Apply();
  else if (key == static_cast<UINT>(VK_ESCAPE))
    PaintHost().PostToolCommand(ID_CLEAR_ALL_TOOLS);
}

// Gives the pivot alone, or the region's top-left, centre and bottom-right. For c = (100, 80) and
// a 40 x 20 region that is (60,60), (80,70), (100,80).
std::string CMirrorTool::StatusText(POINT c) const
{
  char text[96];
  if (m_set.bFullImage)
    std::snprintf(text, sizeof text, "(%d,%d)", static_cast<int>(c.x), static_cast<int>(c.y));
  else
    std::snprintf(text, sizeof text, "(%d,%d), (%d,%d), (%d,%d)", static_cast<int>(c.x) - m_nWidth,
                  static_cast<int>(c.y) - m_nHeight, (2 * static_cast<int>(c.x) - m_nWidth) / 2,
                  (2 * static_cast<int>(c.y) - m_nHeight) / 2, static_cast<int>(c.x), static_cast<int>(c.y));
  return text;
}

BOOL CMirrorTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  COstrelView* view = m_pToolView ? m_pToolView : host.GetActiveView();
  if (CTiledImage* layer = g_paintContext.GetActiveImage(view))
  {
    const POINT client = host.GetViewCursorPos(view);
    POINT c{0, 0};
    host.ViewClientToImage(view, layer, &client, &c);
    g_paintContext.SetStatusText(StatusText(c).c_str());
  }
  host.SetStandardCursor(IDC_ARROW);
  return TRUE;
}

void CMirrorTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (view != m_pToolView || mode == 2)
    return;
  KeepDiagonalSquare();
  // Only the flag is cleared: ShowMarker(FALSE) would draw a new marker onto the repainted view.
  m_bMarkerShown = FALSE; // the view paints over it
  if (mode != 1)
    return;
  // Parked where no marker shows until the mouse moves again; the "\" line
  // would still cross the view from (-1, -1), so it parks beyond the right.
  m_x = -1;
  // A negative y also makes Apply answer "Point Error" in full-image mode until the mouse has
  // moved.
  m_y = -1;
  if (m_set.nAxis == MIRROR_AXIS_FALLING)
  {
    CPaintHost& host = PaintHost();
    RECT r{0, 0, 0, 0};
    host.GetViewClientRect(view, &r);
    m_x = host.ViewClientToScreen(view, POINT{r.right, 0}).x + 2;
  }
}

// The window is going, so nothing is erased; the next click in a view takes view and layer anew.
void CMirrorTool::OnViewDestroyed(COstrelView* view)
{
  if (view != m_pToolView)
    return;
  m_pToolView = nullptr;
  m_pImage = nullptr;
  m_bMarkerShown = FALSE;
}

void CMirrorTool::OnNotify(int code, int a, int b)
{
  if (code == TOOL_NOTIFY_PEN_WIDTH)
    return;
  if (code == TOOL_NOTIFY_OPACITY)
  {
    m_set.nOpacity = AppState().m_nPenOpacity;
    Changed();
    return;
  }
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  const bool indexed = layer->m_nBits != 24;
  // Indexed layers filter by palette index, so a pick without one is of no use there.
  if (indexed && b == -1)
    return;
  // Once MIRROR_MAX_COLORS are listed, further picks are dropped.
  if (code == TOOL_NOTIFY_FORE_COLOR && m_set.nColors < MIRROR_MAX_COLORS)
  {
    const int index = b & 0xFF;
    const COLORREF colour = static_cast<COLORREF>(a);
    // A true-colour pick has no palette index, so only its colour tells.
    const bool listed = std::any_of(m_set.aColors, m_set.aColors + m_set.nColors, [&](const MIRRORCOLOR& c) {
      return c.cr == colour || (indexed && c.nIndex == index);
    });
    if (!listed)
      m_set.aColors[m_set.nColors++] = MIRRORCOLOR{index, colour};
  }
  Changed();
}

BOOL CMirrorTool::Apply()
{
  // The undo step saves the active layer, so that is the one painted, even
  // when the Layers panel chose it after the last click in the view.
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image)
    return FALSE;
  CPaintHost& host = PaintHost();
  if (image != m_pImage)
  {
    // The erase needs the old view and layer. The point is kept and applies to the new layer as it
    // stands.
    ShowMarker(FALSE);
    m_pToolView = host.GetActiveView();
    TakeLayer(image);
  }
  MIRROROPTIONS o;
  // A count of 0 switches the colour filter off, so every pixel may be reflected.
  o.nCount = m_set.bSelectColor ? m_set.nColors : 0;
  o.pColors = m_set.aColors;
  o.bSoftCapable = m_set.bSoftCapable;
  o.bSoft = m_set.bSoft;
  o.nOpacity = m_set.nOpacity;
  o.pProfile = m_pProfile.get();
  const int W = image->m_nWidth, H = image->m_nHeight, x = m_x, y = m_y;
  const int dir = m_set.nDirection;
  BOOL done = FALSE;
  ShowMarker(FALSE);
  if (m_set.bFullImage)
  {
    // W and H themselves are allowed: with y = H the reach is 0 and no rows pair up.
    if (x < 0 || x > W || y < 0 || y > H)
    {
      host.ShowMessage(IDS_POINT_ERROR);
      return FALSE;
    }
    switch (m_set.nAxis)
    {
    case MIRROR_AXIS_HORIZONTAL: done = MirrorHorizontal(image, dir, RECT{0, 0, W, H}, y, o); break;
    case MIRROR_AXIS_VERTICAL: done = MirrorVertical(image, dir, RECT{0, 0, W, H}, x, o); break;
    case MIRROR_AXIS_RISING: done = MirrorRisingDiagonal(image, dir, MirrorRisingSquare(x, y, W, H), o); break;
    default: done = MirrorFallingDiagonal(image, dir, MirrorFallingSquare(x, y, W, H), o); break;
    }
  }
  else
  {
    const int left = x - m_nWidth, top = y - m_nHeight;
    // The options only borrow the table, so it must outlive the mirror calls below.
    std::vector<int> ellipse;
    if (m_set.bEllipse)
    {
      try
      {
        ellipse.assign(static_cast<std::size_t>(m_nHeight) + 2, 0);
      }
      catch (const std::bad_alloc&)
      {
        host.ShowMessage(IDS_MEMORY_OUT);
        return FALSE;
      }
      CPaintContext::EllipseSpanTable(ellipse.data(), m_nWidth, m_nHeight);
      o.pEllipse = ellipse.data();
    }
    switch (m_set.nAxis)
    {
    // The parity of the height decides how the axis falls. Rows 60 to 79 give a = 70 and reach 10,
    // so rows 69 and 70 pair; rows 59 to 79 give a = 69, and row 69 maps onto itself.
    case MIRROR_AXIS_HORIZONTAL: done = MirrorHorizontal(image, dir, RECT{left, top, x, y}, (top + y) / 2, o); break;
    case MIRROR_AXIS_VERTICAL: done = MirrorVertical(image, dir, RECT{left, top, x, y}, (left + x) / 2, o); break;
    case MIRROR_AXIS_RISING:
    {
      const int s = std::min(m_nWidth, m_nHeight);
      done = MirrorRisingDiagonal(image, dir, RECT{left, top, left + s, top + s}, o);
      break;
    }
    // The diagonal code takes its side from right - left, so the width serves for both;
    // KeepDiagonalSquare has made the sides equal.
    default: done = MirrorFallingDiagonal(image, dir, RECT{left, top, x, top + m_nWidth}, o); break;
    }
  }
  // The marker stays hidden here and returns with the next mouse move.
  host.InvalidateView(m_pToolView, nullptr, TRUE);
  return done;
}
