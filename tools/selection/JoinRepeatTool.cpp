// The join repeat tool: the repeat rectangle, the seam pieces and the colour
// list of its page.
#include "tools/selection/JoinRepeatTool.h"

#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/PathRaster.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "tools/common/ShapeMarks.h"
#include "tools/selection/ImageInsertTool.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
constexpr int kXorPen = 7;
constexpr int kHandCursor = 134;
constexpr int kSizeNWSE = 32642, kSizeNESW = 32643, kSizeWE = 32644, kSizeNS = 32645, kSizeAll = 32646;
constexpr const char* kSection = "JoinRepeat";

// Opposite handles share a cursor. The default covers the corners 4 and 8, top left and bottom
// right in the numbering of Handles.
int HandleCursor(int handle)
{
  switch (handle)
  {
  case 1: case 5: return kSizeWE;
  case 2: case 6: return kSizeNESW;
  case 3: case 7: return kSizeNS;
  default: return kSizeNWSE;
  }
}

void Square(CPaintHost& host, CDC* dc, int x, int y, int half)
{
  host.DrawDCLine(dc, x - half, y - half, x + half, y - half);
  host.DrawDCLine(dc, x + half, y - half, x + half, y + half);
  host.DrawDCLine(dc, x + half, y + half, x - half, y + half);
  host.DrawDCLine(dc, x - half, y + half, x - half, y - half);
}
} // namespace

int JoinRepeatColorAt(int x, int w, int n)
{
  // Rejecting a w of zero here also keeps the division below from dividing by zero.
  if (n <= 0 || w <= 0 || x < 0 || x >= w)
    return -1;
  // The product is widened so that it cannot overflow an int. With w = 100 and n = 3, x = 33 gives
  // 99 / 100 = cell 0, x = 34 gives 102 / 100 = cell 1 and x = 99 gives cell 2.
  return static_cast<int>(std::min<long long>(static_cast<long long>(x) * n / w, n - 1));
}

CJoinRepeatTool::CJoinRepeatTool()
{
  m_nInclude = static_cast<int>(GetProfileInt(kSection, "m_nInclude", 0)) == 1 ? 1 : 0;
  // The count comes from the profile: only the first 32 keys are ever read.
  const int count = std::clamp(static_cast<int>(GetProfileInt(kSection, "Colors", 0)), 0, JOINREPEAT_MAX_COLORS);
  // The member itself counts the loop, so stopping at an empty or malformed entry leaves it at the
  // number of colours read. If Color2 is missing, two colours remain and later keys are not read.
  for (m_nColors = 0; m_nColors < count; ++m_nColors)
  {
    char key[24];
    std::snprintf(key, sizeof key, "Color%0d", m_nColors);
    const std::string text = GetProfileString(kSection, key, "");
    int r, g, b;
    if (text.empty() || std::sscanf(text.c_str(), "%d %d %d", &r, &g, &b) < 3)
      break;
    // Masking keeps the low byte of each component, so 256 becomes 0 and -1 becomes 255.
    m_aColors[m_nColors] = RGB(r & 255, g & 255, b & 255);
  }
  // Piece k uses points 2k, 2k + 1 and 2k + 2: start, middle and end, the end being shared with
  // the next piece. The full 8999 pieces need 17999 points and 18000 are allocated here, so adding
  // a piece never has to grow the vector.
  m_aSeam.assign(2 * JOINREPEAT_MAX_PIECES + 2, POINT{0, 0});
  AttachPage(MakeToolPage(JOINREPEAT_PAGE, *this));
  if (m_pView)
    PaintHost().InvalidateView(m_pView, nullptr, TRUE);
  m_nMode = -2;
  m_nPieces = 0;
}

CJoinRepeatTool::~CJoinRepeatTool()
{
  WriteProfileInt(kSection, "m_nInclude", m_nInclude);
  // Entries past the count are not erased from the profile; the constructor reads the count first
  // and so ignores them.
  WriteProfileInt(kSection, "Colors", m_nColors);
  for (int i = 0; i < m_nColors; ++i)
  {
    char key[24], value[48];
    std::snprintf(key, sizeof key, "Color%0d", i);
    std::snprintf(value, sizeof value, "%d %d %d", GetRValue(m_aColors[i]), GetGValue(m_aColors[i]),
                  GetBValue(m_aColors[i]));
    WriteProfileString(kSection, key, value);
  }
}

CTiledImage* CJoinRepeatTool::Layer() { return g_paintContext.GetActiveImage(m_pView); }

POINT CJoinRepeatTool::ToLayer(int x, int y)
{
  const POINT client = {x, y};
  POINT layer = client;
  PaintHost().ViewClientToImage(m_pView, Layer(), &client, &layer);
  return layer;
}

void CJoinRepeatTool::Refresh()
{
  // The cast gives null when there is no page or the page lacks the link interface, and the
  // refresh is then skipped.
  if (auto* link = dynamic_cast<CJoinRepeatLink*>(GetPage()))
    link->RefreshPage();
}

void CJoinRepeatTool::Invalidate()
{
  if (m_pView)
    PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

// The numbers run anticlockwise from the middle of the right side: 1 right, 2 top right, 3 top, 4
// top left, 5 left, 6 bottom left, 7 bottom, 8 bottom right. Entry 0 merely repeats the top left
// corner, so loops over handles start at 1.
void CJoinRepeatTool::Handles(POINT out[9])
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = Layer();
  const POINT a = {m_nLeft, m_nTop}, b = {m_nLeft + m_nWidth, m_nTop + m_nHeight};
  POINT ca = a, cb = b;
  host.ViewImageToClient(m_pView, layer, &a, &ca);
  host.ViewImageToClient(m_pView, layer, &b, &cb);
  const int mx = ca.x + (cb.x - ca.x) / 2, my = ca.y + (cb.y - ca.y) / 2;
  out[0] = ca;
  out[1] = {cb.x, my};
  out[2] = {cb.x, ca.y};
  out[3] = {mx, ca.y};
  out[4] = {ca.x, ca.y};
  out[5] = {ca.x, my};
  out[6] = {ca.x, cb.y};
  out[7] = {mx, cb.y};
  out[8] = {cb.x, cb.y};
}

void CJoinRepeatTool::DrawFrame(CDC* dc)
{
  CPaintHost& host = PaintHost();
  POINT h[9];
  Handles(h);
  const POINT tl = h[4], br = h[8];
  host.DrawDCLine(dc, tl.x, tl.y, br.x, tl.y);
  host.DrawDCLine(dc, br.x, tl.y, br.x, br.y);
  host.DrawDCLine(dc, br.x, br.y, tl.x, br.y);
  host.DrawDCLine(dc, tl.x, br.y, tl.x, tl.y);
  for (int i = 1; i <= 8; ++i)
    Square(host, dc, h[i].x, h[i].y, 4);
}

// Drawing the same frame a second time erases it. Code that changes the rectangle therefore calls
// this once with the old values and again with the new ones; a change between the calls that is
// not paired leaves a stale frame on screen.
void CJoinRepeatTool::XorFrame()
{
  CPaintHost& host = PaintHost();
  if (CDC* dc = host.GetViewDC(m_pView, kXorPen, host.GetRubberBandColor()))
  {
    DrawFrame(dc);
    host.ReleaseViewDC(m_pView, dc);
  }
}

void CJoinRepeatTool::DrawSeam(CDC* dc)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = Layer();
  const auto client = [&](POINT p) {
    POINT c = p;
    host.ViewImageToClient(m_pView, layer, &p, &c);
    return c;
  };
  for (int k = 0; k < m_nPieces; ++k)
  {
    POINT pts[3] = {client(m_aSeam[2 * k]), client(m_aSeam[2 * k + 1]), client(m_aSeam[2 * k + 2])};
    int n = 3;
    CPathRaster raster;
    std::vector<POINT> out(4096);
    // A piece that cannot be rasterised is left out while the others are still drawn.
    if (raster.RasterizeThroughPoints(pts, &n, FALSE, out.data(), static_cast<int>(out.size())) != 0 ||
        raster.m_nOut < 1)
      continue;
    const int count = raster.m_nOut;
    POINT last = out[0];
    // Every fourth curve point is joined by a line, and the check after the loop adds the
    // remainder. With 10 points the lines end at points 4 and 8, then at 9.
    for (int i = 4; i < count; i += 4)
    {
      host.DrawDCLine(dc, last.x, last.y, out[i].x, out[i].y);
      last = out[i];
    }
    if (last.x != out[count - 1].x || last.y != out[count - 1].y)
      host.DrawDCLine(dc, last.x, last.y, out[count - 1].x, out[count - 1].y);
  }
  // Without the check for pieces, i = 0 would pass and mark a point although there is no seam.
  for (int i = 0; m_nPieces > 0 && i <= 2 * m_nPieces; ++i)
  {
    const POINT c = client(m_aSeam[i]);
    DrawCrossMarker(dc, c.x, c.y);
  }
}

void CJoinRepeatTool::XorSeam()
{
  CPaintHost& host = PaintHost();
  if (CDC* dc = host.GetViewDC(m_pView, kXorPen, host.GetRubberBandColor()))
  {
    DrawSeam(dc);
    host.ReleaseViewDC(m_pView, dc);
  }
}

void CJoinRepeatTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (mode == 2)
  {
    Invalidate();
    return;
  }
  // The layers are composed over whatever mode 0 would draw: the feedback
  // goes on once they are on screen.
  if (mode != 1 || view != m_pView || !Layer())
    return;
  if (m_nMode != -2)
    XorFrame();
  XorSeam();
}

void CJoinRepeatTool::OnNotify(int code, int a, int)
{
  if (code != TOOL_NOTIFY_FORE_COLOR || m_nColors >= JOINREPEAT_MAX_COLORS)
    return;
  const COLORREF colour = static_cast<COLORREF>(a);
  if (std::find(m_aColors, m_aColors + m_nColors, colour) != m_aColors + m_nColors)
    return;
  m_aColors[m_nColors++] = colour;
  Refresh();
}

// Hovering decides what the next press does: this stores the part under the pointer in m_nMode,
// and the button handlers act on it. While the view has the capture the mode is left alone, so a
// drag keeps its target.
BOOL CJoinRepeatTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  if (m_nMode == -2 || !Layer() || host.HasViewCapture(m_pView))
  {
    if (m_nMode == -2)
      host.SetStandardCursor(IDC_ARROW);
    return TRUE;
  }
  const POINT p = host.GetViewCursorPos(m_pView);
  const auto inside = [&](POINT c) { return c.x >= p.x - 4 && c.x <= p.x + 4 && c.y >= p.y - 4 && c.y <= p.y + 4; };
  POINT h[9];
  Handles(h);
  // Handles are tested before the sides they sit on; otherwise a press on a handle would move the
  // rectangle instead of resizing it. The reach of 4 matches the squares drawn by DrawFrame.
  for (int i = 1; i <= 8; ++i)
    if (inside(h[i]))
    {
      m_nMode = i;
      host.SetStandardCursor(HandleCursor(i));
      return TRUE;
    }
  const POINT tl = h[4], br = h[8];
  const int sides[4][4] = {{tl.x, tl.y, br.x, tl.y}, {tl.x, tl.y, tl.x, br.y}, {tl.x, br.y, br.x, br.y},
                           {br.x, tl.y, br.x, br.y}};
  for (const auto& s : sides)
    if (CPaintContext::SegmentHitsSquare(p.x, p.y, s[0], s[1], s[2], s[3], 8))
    {
      m_nMode = 0;
      host.SetStandardCursor(kSizeAll);
      return TRUE;
    }
  CTiledImage* layer = Layer();
  for (int i = 0; m_nPieces > 0 && i <= 2 * m_nPieces; ++i)
  {
    POINT c = m_aSeam[i];
    host.ViewImageToClient(m_pView, layer, &m_aSeam[i], &c);
    if (inside(c))
    {
      m_nMode = 10 + i;
      host.SetResourceCursor(kHandCursor);
      return TRUE;
    }
  }
  m_nMode = -1;
  host.SetStandardCursor(IDC_ARROW);
  return TRUE;
}

void CJoinRepeatTool::OnLButtonDown(UINT, int x, int y)
{
  if (!Layer())
    return;
  const POINT p = ToLayer(x, y);
  m_ptPressClient = m_ptLastClient = {x, y};
  m_ptLastImage = p;
  // The first press makes a 1 by 1 rectangle and takes its bottom right handle, so the same drag
  // sizes it. Later presses only note where a new piece would start: at the seam's end, or at the
  // press point when there is no seam yet.
  if (m_nMode == -2)
  {
    m_nLeft = p.x;
    m_nTop = p.y;
    m_nWidth = m_nHeight = 1;
    m_ptSeamStart = p;
    m_nMode = 8;
    XorFrame();
    Refresh();
  }
  else if (m_nMode == -1)
    m_ptSeamStart = m_nPieces > 0 ? m_aSeam[2 * m_nPieces] : p;
  else if (m_nMode == 10 && m_nPieces > 1)
    m_ptSeamStart = m_aSeam[2 * m_nPieces];
  // OnMouseMove and OnLButtonUp do nothing without this capture.
  PaintHost().SetViewCapture(m_pView);
}

void CJoinRepeatTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView) || !Layer())
    return;
  const POINT p = ToLayer(x, y);
  if (m_nMode >= 1 && m_nMode <= 8)
  {
    // Erases the old frame, so it must come before the members change.
    XorFrame();
    int l = m_nLeft, t = m_nTop, r = m_nLeft + m_nWidth, b = m_nTop + m_nHeight;
    const int m = m_nMode;
    if (m == 1 || m == 2 || m == 8)
      r = p.x;
    if (m == 4 || m == 5 || m == 6)
      l = p.x;
    if (m == 2 || m == 3 || m == 4)
      t = p.y;
    if (m == 6 || m == 7 || m == 8)
      b = p.y;
    // Past the opposite side the rectangle flips and the drag goes on
    // with the mirrored handle.
    static const int kMirrorX[9] = {0, 5, 4, 3, 2, 1, 8, 7, 6};
    static const int kMirrorY[9] = {0, 1, 8, 7, 6, 5, 4, 3, 2};
    if (r < l)
    {
      std::swap(l, r);
      m_nMode = kMirrorX[m_nMode];
    }
    if (b < t)
    {
      std::swap(t, b);
      // This looks up the mode already mirrored in x, so a corner dragged past both opposite sides
      // in one move goes from 8 to 6 to 4. The swaps keep width and height from going negative.
      m_nMode = kMirrorY[m_nMode];
    }
    // OnSetCursor returns early during a capture, so the cursor for the mirrored handle has to be
    // set here.
    if (m_nMode != m)
      host.SetStandardCursor(HandleCursor(m_nMode));
    m_nLeft = l;
    m_nTop = t;
    m_nWidth = r - l;
    m_nHeight = b - t;
    Refresh();
    XorFrame();
  }
  else if (m_nMode == 0)
  {
    XorFrame();
    // Moves by the step since the last mouse position, which is why m_ptLastImage is updated at
    // the end of each move.
    m_nLeft += p.x - m_ptLastImage.x;
    m_nTop += p.y - m_ptLastImage.y;
    Refresh();
    XorFrame();
  }
  else if (m_nMode >= 10 && m_nMode - 10 <= 2 * m_nPieces)
  {
    host.SetViewWaitCursorFlag(m_pView, FALSE);
    XorSeam();
    // An even index is a joint, and moving it changes both pieces that meet there; an odd one
    // bends a single piece.
    m_aSeam[m_nMode - 10] = p;
    XorSeam();
  }
  m_ptLastImage = p;
  m_ptLastClient = {x, y};
}

void CJoinRepeatTool::OnLButtonUp(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  host.ReleaseViewCapture(m_pView);
  // A piece is added after a drag from empty space, or after a press on the first point once there
  // are two pieces, which closes the seam. Other modes have done their work in OnMouseMove.
  if (!Layer() || !(m_nMode == -1 || (m_nMode == 10 && m_nPieces > 1)) || m_nPieces >= JOINREPEAT_MAX_PIECES)
    return;
  const POINT start = m_ptSeamStart;
  const POINT end = m_nMode == 10 ? m_aSeam[0] : ToLayer(x, y);
  // A click without movement, or closing a seam whose ends already meet, adds nothing.
  if (end.x == start.x && end.y == start.y)
    return;
  // With one piece present k is 2: points 2, 3 and 4 are written, point 2 being the old end, and
  // the mode becomes 13 for middle point 3.
  const int k = 2 * m_nPieces;
  m_aSeam[k] = start;
  m_aSeam[k + 1] = {(start.x + end.x) / 2, (start.y + end.y) / 2};
  m_aSeam[k + 2] = end;
  ++m_nPieces;
  // The pointer goes onto the new middle point, so that the next drag
  // bends the new piece.
  POINT client = m_aSeam[k + 1];
  host.ViewImageToClient(m_pView, Layer(), &m_aSeam[k + 1], &client);
  // The setter hands back the installed mover, so it is read by swapping in null and then put back
  // at once.
  const PointerMover mover = SetPointerMover(nullptr);
  SetPointerMover(mover);
  if (mover)
    mover(host.ViewClientToScreen(m_pView, client));
  m_nMode = 10 + k + 1;
  host.SetResourceCursor(kHandCursor);
  Invalidate();
}

void CJoinRepeatTool::OnRButtonDown(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  const POINT p = ToLayer(x, y);
  m_ptLastImage = p;
  m_ptLastClient = {x, y};
  // Away from any marker, a right press picks a seam point by nearness, so the pointer need not be
  // on it.
  if (m_nMode == -1)
    m_nMode = 10 + CPaintContext::FindNearestInnerPoint(m_aSeam.data(), 2 * m_nPieces + 1, p.x, p.y);
  // The upper bound skips a mode that still names a point of a piece since taken back with Esc.
  if (m_nMode > 9 && m_nMode - 10 <= 2 * m_nPieces && m_nMode >= 10)
  {
    host.SetViewWaitCursorFlag(m_pView, FALSE);
    XorSeam();
    m_aSeam[m_nMode - 10] = p;
    XorSeam();
  }
  host.SetViewCapture(m_pView);
}

void CJoinRepeatTool::OnRButtonUp(UINT, int, int) { PaintHost().ReleaseViewCapture(m_pView); }

void CJoinRepeatTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key == 27)
  {
    // Only the count drops; the points stay in the vector and are overwritten by the next piece.
    if (m_nPieces > 0)
      --m_nPieces;
  }
  else if (key == 'J')
  {
    // Closes the seam by moving its last point onto the first, adding no piece. A single piece is
    // left alone, as its two ends would coincide.
    if (m_nPieces > 1)
      m_aSeam[2 * m_nPieces] = m_aSeam[0];
  }
  else
    return;
  Invalidate();
}

void CJoinRepeatTool::SpinField(int field, int delta)
{
  // Only the sign of delta counts: zero or less raises the field by one, more lowers it by one.
  int* values[4] = {&m_nLeft, &m_nTop, &m_nWidth, &m_nHeight};
  if (field < 0 || field > 3)
    return;
  *values[field] += delta <= 0 ? 1 : -1;
  Refresh();
  Invalidate();
}

void CJoinRepeatTool::TypedValues(int left, int top, int width, int height)
{
  const bool shown = m_nMode != -2;
  // The old frame is erased before the values change and the new one drawn after. Refresh is not
  // called, as the values come from the page itself.
  if (shown)
    XorFrame();
  m_nLeft = left;
  m_nTop = top;
  m_nWidth = std::clamp(width, 0, 32766);
  m_nHeight = std::clamp(height, 0, 32766);
  if (shown)
    XorFrame();
}

void CJoinRepeatTool::RemoveColor(int index)
{
  if (index < 0 || index >= m_nColors)
    return;
  // Closes the gap and keeps the order: removing index 1 of 4 moves entries 2 and 3 down to 1 and
  // 2.
  std::copy(m_aColors + index + 1, m_aColors + m_nColors, m_aColors + index);
  --m_nColors;
  Refresh();
}
