/*
 * Swaps listed colours for a replacement colour under a box dragged over the active layer. A left
 * press opens an undo step and captures the view, captured moves call EraseAt, and the release
 * closes the step. The outline is drawn in XOR mode by PaintBox, so the handlers hide it before
 * the box moves, changes size or erases, and show it again afterwards. Colour notifications from
 * outside feed the list and the replacement that EraseAt reads.
 */
#include "tools/brushes/EraserTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <new>

namespace
{
const char* const kSection = "Eraser";
constexpr int kXor = 7;
constexpr UINT kLeft = 0x0001, kRight = 0x0002;
} // namespace

// Duplicates are judged by the field that counts for the layer. Entries with indexes 5 and 9 but
// the same red are one colour on a 24-bit layer and two on an indexed one.
void AddBoxColor(std::vector<BOXCOLOR>& list, const BOXCOLOR& c, bool trueColour)
{
  if (static_cast<int>(list.size()) >= kBoxColorMax)
    return;
  for (const BOXCOLOR& e : list)
    if (trueColour ? e.m_cr == c.m_cr : e.m_nIndex == c.m_nIndex)
      return;
  list.push_back(c);
}

bool IsBoxColor(const std::vector<BOXCOLOR>& list, const BYTE* p, bool trueColour)
{
  // Without true colour just p[0] is read, so a one-byte pixel is enough.
  for (const BOXCOLOR& c : list)
    if (trueColour ? (p[0] == GetBValue(c.m_cr) && p[1] == GetGValue(c.m_cr) && p[2] == GetRValue(c.m_cr))
                   : p[0] == c.m_nIndex)
      return true;
  return false;
}

CEraserTool::CEraserTool() : CBoxTool(FALSE, 30, FALSE)
{
  const CAppState& app = AppState();
  m_bMulti = GetProfileInt(kSection, "IsMultipleColors", 1) != 0;
  m_colors.push_back({static_cast<BYTE>(app.m_nForeIndex), app.m_crForeColor});
  m_replace = {static_cast<BYTE>(app.m_nBackIndex), app.m_crBackColor};
  m_pLayer = ActiveLayer();
  m_nCursor = 0;
  AttachNamedPage(ERASER_PAGE);
}

CEraserTool::~CEraserTool()
{
  WriteProfileInt(kSection, "IsMultipleColors", m_bMulti);
}

BOOL CEraserTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetStandardCursor(IDC_ARROW);
  return TRUE;
}

bool CEraserTool::PaintBox()
{
  // An empty list shows no box; one already shown can still be taken off.
  if (!m_pLayer || !m_pView || (m_colors.empty() && !BoxShown()))
    return false;
  CPaintHost& host = PaintHost();
  // m_ptBox is the bottom-right corner, so the box extends left and up from it.
  const POINT a = m_ptBox, b = {m_ptBox.x - m_nBoxW, m_ptBox.y - m_nBoxH};
  POINT ca = a, cb = b;
  host.ViewImageToClient(m_pView, m_pLayer, &a, &ca);
  host.ViewImageToClient(m_pView, m_pLayer, &b, &cb);
  // Drawing the same outline a second time in XOR mode restores the view, so hiding and showing
  // can share this code.
  CDC* dc = host.GetViewDC(m_pView, kXor, host.GetRubberBandColor());
  if (!dc)
    return false;
  const int l = static_cast<int>(std::min(ca.x, cb.x)), r = static_cast<int>(std::max(ca.x, cb.x));
  const int t = static_cast<int>(std::min(ca.y, cb.y)), btm = static_cast<int>(std::max(ca.y, cb.y));
  if (m_bEllipse)
    host.DrawDCEllipse(dc, l, t, r, btm);
  else
    host.DrawDCRect(dc, l, t, r, btm);
  host.ReleaseViewDC(m_pView, dc);
  return true;
}

void CEraserTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  // The first view drawn becomes the tool's view; later calls for other views are ignored.
  if (mode == 2 || (m_pView && view != m_pView))
    return;
  m_pView = view;
  // 0x01 is the left button. While it is down the outline stays hidden, so a repaint during a drag
  // must not bring it back.
  if (!(PaintHost().GetKeyState(0x01) & 0x8000))
    RestoreBox(mode);
}

void CEraserTool::OnNotify(int code, int a, int b)
{
  CTiledImage* layer = ActiveLayer();
  // An index of -1 names no palette entry, so an 8-bit layer can't use the colour.
  if (!layer || (layer->m_nBits == 8 && b == -1))
    return;
  const BOXCOLOR c = {static_cast<BYTE>(b), static_cast<COLORREF>(a)};
  if (code == TOOL_NOTIFY_FORE_COLOR)
  {
    if (!m_bMulti)
      m_colors.assign(1, c);
    else
      AddBoxColor(m_colors, c, layer->m_nBits == 24);
  }
  else
    m_replace = c;
  RefreshPage();
}

void CEraserTool::OnViewDestroyed(COstrelView* view)
{
  if (view != m_pView)
    return;
  // Both pointers go together; OnMouseMove does nothing until they are set again.
  m_pView = nullptr;
  m_pLayer = nullptr;
}

void CEraserTool::RemoveColor(int i)
{
  if (i < 0 || i >= static_cast<int>(m_colors.size()))
    return;
  m_colors.erase(m_colors.begin() + i);
  RefreshPage();
}

void CEraserTool::EraseAt(CTiledImage* layer, int x, int y)
{
  CPaintHost& host = PaintHost();
  const int w = m_nBoxW, h = m_nBoxH;
  // The box is half open: with x = 100 and w = 9 it covers columns 91 to 99.
  const POINT a = {x, y}, b = {x - w, y - h};
  POINT ca = a, cb = b;
  host.ViewImageToClient(m_pView, layer, &a, &ca);
  host.ViewImageToClient(m_pView, layer, &b, &cb);
  const RECT area = {static_cast<int>(std::min(ca.x, cb.x)) - 2, static_cast<int>(std::min(ca.y, cb.y)) - 2,
                     static_cast<int>(std::max(ca.x, cb.x)) + 2, static_cast<int>(std::max(ca.y, cb.y)) + 2};
  host.InvalidateView(m_pView, &area, FALSE);
  if (m_colors.empty())
    return;
  RECT saved;
  // The area is saved before a pixel changes, and a failed save leaves the layer as it was.
  if (AppState().m_undo.SavePolygonAreaEx(&a, 1, w, h, 0, 0, &saved) != 0)
    return;
  try
  {
    // Each offset is an inset taken from both ends of its row. Zeros give the full rectangle; for
    // the ellipse an inset of 3 in a box 10 wide leaves columns 3 to 6.
    std::vector<int> offsets(static_cast<size_t>(h) + 2, 0);
    if (m_bEllipse)
      CPaintContext::EllipseSpanTable(offsets.data(), w, h);
    const int bpp = layer->m_nBits == 24 ? 3 : 1;
    std::vector<BYTE> row(static_cast<size_t>(w) * bpp);
    for (int j = 0; j < h; ++j)
    {
      // Rows and columns beyond the layer are read and written through its
      // repeat (and clipped to the repeat's extent).
      const int ry = y - h + j;
      layer->GetRow(x - w, ry, w, row.data(), 0);
      bool changed = false;
      for (int i = offsets[j]; i < w - offsets[j]; ++i)
      {
        BYTE* p = &row[static_cast<size_t>(i) * bpp];
        if (!IsBoxColor(m_colors, p, bpp == 3))
          continue;
        if (bpp == 3)
        {
          p[0] = GetBValue(m_replace.m_cr);
          p[1] = GetGValue(m_replace.m_cr);
          p[2] = GetRValue(m_replace.m_cr);
        }
        else
          p[0] = m_replace.m_nIndex;
        changed = true;
      }
      if (changed)
        layer->PutRow(x - w, ry, w, row.data());
    }
  }
  catch (const std::bad_alloc&)
  {
    return;
  }
  host.UpdateView(m_pView);
}

void CEraserTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = VisibleActiveLayer();
  if (!layer)
    return;
  CPaintHost& host = PaintHost();
  // The outline stays off while the box erases.
  ShowBox(false);
  m_pLayer = layer;
  // The step has to be open before the first EraseAt saves its area, and it stays open for the
  // moves that follow.
  AppState().m_undo.BeginStep(FALSE);
  const POINT at = ToLayer(x, y);
  EraseAt(layer, static_cast<int>(at.x), static_cast<int>(at.y));
  m_ptBox = at;
  host.SetViewCapture(m_pView);
}

void CEraserTool::OnRButtonDown(UINT, int x, int y)
{
  // The outline must come off at its old place before m_ptBox changes, or the XOR would leave it
  // behind.
  ShowBox(false);
  m_ptBox = ToLayer(x, y);
  ShowBox(true);
  m_ptMouse = m_ptBox;
  m_bResized = false;
}

void CEraserTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  // A press without a visible layer took no capture, so this also keeps EndStep paired with
  // BeginStep.
  if (!host.HasViewCapture(m_pView))
    return;
  host.ReleaseViewCapture(m_pView);
  AppState().m_undo.EndStep();
  ShowBox(true);
  host.InvalidateView(m_pView, nullptr, TRUE);
}

void CEraserTool::OnMouseMove(UINT flags, int x, int y)
{
  if (!m_pView || !m_pLayer)
    return;
  const POINT at = ToLayer(x, y);
  if (flags & kLeft)
  {
    // A left button held without capture belongs to a press that started no erasing here.
    if (!PaintHost().HasViewCapture(m_pView))
      return;
    m_ptBox = at;
    EraseAt(m_pLayer, static_cast<int>(at.x), static_cast<int>(at.y));
    return;
  }
  ShowBox(false);
  if (flags & kRight)
    ResizeBox(at, 2);
  m_ptBox = at;
  ShowBox(true);
}

