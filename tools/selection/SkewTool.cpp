// The skew correction tool: rectangle, reference lines and the strips.
#include "tools/selection/SkewTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "imaging/UndoManager.h"
#include "tools/selection/Warp.h"

#include <algorithm>

// Straightens slanted content by resampling the strips between reference lines that the user has
// laid along it. The handlers run in two phases told apart by m_bRectMode: first the rectangle,
// then, after Space, the lines, which are added, dragged and removed. OnSetCursor picks the hot
// line end, and the mouse handlers act on that choice. Lines are drawn with an XOR pen, so a
// second identical draw erases them. OK passes the rectangle and lines to ApplySkewStrips, and the
// tool then starts over.
BOOL ApplySkewStrips(CTiledImage& image, RECT rect, int direction, const std::vector<SKEWLINE>& lines)
{
  if (lines.empty() || (image.m_nBits != 8 && image.m_nBits != 24))
    return FALSE;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const int bpp = image.GetBytesPerPixel();
  // The strips are collected here and written only after the last one, so no strip samples pixels
  // that another has already changed.
  std::vector<BYTE> result(static_cast<std::size_t>(std::max(w, 0)) * std::max(h, 0) * bpp, 0);
  CBufferSampler sampler(image, FALSE, result.data(), rect.left, rect.top, w, h);
  sampler.Source().Load(rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1);
  const LONG first = direction == 0 ? rect.left : rect.top, last = direction == 0 ? rect.right : rect.bottom;
  SKEWLINE prev{first, first, first};
  // The rectangle's own edges act as first and last line, so n lines give n + 1 strips. With left
  // 0, right 100 and one line a 40, b 60, o 50, the top row's source 0 .. 40 is stretched over
  // columns 0 .. 49, while near the bottom about 0 .. 60 is squeezed into them.
  for (std::size_t k = 0; k <= lines.size(); ++k)
  {
    const SKEWLINE next = k < lines.size() ? lines[k] : SKEWLINE{last, last, last};
    if (direction == 0)
      WarpQuadToRect({prev.a, rect.top}, {next.a, rect.top}, {prev.b, rect.bottom}, {next.b, rect.bottom}, prev.o,
                     rect.top, next.o - prev.o, h, sampler);
    else
      WarpQuadToRect({rect.left, prev.a}, {rect.right, prev.b}, {rect.left, next.a}, {rect.right, next.b}, rect.left,
                     prev.o, w, next.o - prev.o, sampler);
    prev = next;
  }
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  undo.SaveRectLTRB(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
  undo.EndStep();
  const std::size_t rowBytes = static_cast<std::size_t>(std::max(w, 0)) * bpp;
  if (w > 0)
    for (int k = 0; k < h; ++k)
      image.PutRow(rect.left, rect.top + k, w, result.data() + rowBytes * k);
  return TRUE;
}

CSkewTool::CSkewTool() : CWarpDirectionTool(FALSE, WARP_R2_XORPEN)
{
  m_pDialog = MakeToolPage(SKEW_DIALOG, *this);
}

CSkewTool::~CSkewTool()
{
  m_lines.clear();
  InvalidateOwnView();
  m_pDialog.reset();
}

void CWarpDirectionTool::ReadDialog()
{
  if (auto* link = dynamic_cast<CWarpDialogLink*>(m_pDialog.get()))
    link->ReadDialog();
}

void CWarpDirectionTool::RefreshDialog()
{
  if (auto* link = dynamic_cast<CWarpDialogLink*>(m_pDialog.get()))
    link->RefreshDialog();
}

void CWarpDirectionTool::DirectionClicked(int direction)
{
  if (m_bRectMode)
    m_nDirection = direction;
  // Once the rectangle is fixed, this writes the unchanged direction back over the click.
  RefreshDialog();
}

void CWarpDirectionTool::ChangeThenReset(const std::function<void(CTiledImage& image)>& change)
{
  CHostWaitCursor wait;
  // In the rectangle phase no pixel changes, but the Reset below still drops the rectangle.
  if (!m_bRectMode && m_rect.m_pImage)
  {
    try
    {
      change(*m_rect.m_pImage);
    }
    catch (...)
    {
      ReportCaughtException();
    }
  }
  Reset();
}

void CSkewTool::DrawLine(const SKEWLINE& line)
{
  // The far end one pixel further, so that the line's last pixel shows.
  const RECT r = m_rect.Rect();
  POINT ends[2];
  if (m_nDirection == 0)
  {
    ends[0] = {line.a, r.top};
    ends[1] = {line.b, r.bottom};
  }
  else
  {
    ends[0] = {r.left, line.a};
    ends[1] = {r.right, line.b};
  }
  CTiledImage* image = m_rect.m_pImage;
  if (!image)
    return;
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, WARP_R2_XORPEN, host.GetRubberBandColor());
  if (!dc)
    return;
  const POINT from = WarpLayerToClient(m_pView, image, ends[0]);
  POINT to = WarpLayerToClient(m_pView, image, ends[1]);
  // Added after the conversion to client coordinates, so the extension is one screen pixel at any
  // zoom.
  if (m_nDirection == 0)
    ++to.y;
  else
    ++to.x;
  host.DrawDCLine(dc, from.x, from.y, to.x, to.y);
  host.ReleaseViewDC(m_pView, dc);
}

void CSkewTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (DrawRectPhase(mode, view))
    return;
  m_rect.Draw();
  for (const SKEWLINE& line : m_lines)
    DrawLine(line);
}

void CSkewTool::OnViewDestroyed(COstrelView* view)
{
  if (ForgetView(view))
    Close();
}

void CSkewTool::OnLButtonDown(UINT, int x, int y)
{
  PressLeft(x, y);
}

void CSkewTool::OnMouseMove(UINT, int x, int y)
{
  if (!m_bLButtonDown || DragRect(x, y))
    return;
  if (m_nHotLine < 0 || m_nHotLine >= static_cast<int>(m_lines.size()))
    return;
  const POINT p = ToLayer(x, y);
  const RECT r = m_rect.Rect();
  const LONG v = m_nDirection == 0 ? p.x : p.y;
  const LONG lo = m_nDirection == 0 ? r.left : r.top, hi = m_nDirection == 0 ? r.right : r.bottom;
  // An end stays strictly inside the rectangle; a move onto or past an edge leaves it at its last
  // place.
  if (v <= lo || v >= hi)
    return;
  SKEWLINE& line = m_lines[static_cast<std::size_t>(m_nHotLine)];
  // Erases the line at its old place before the value changes. Only a or b moves, never o, so the
  // list keeps its order.
  DrawLine(line);
  (m_nHotEnd == 0 ? line.a : line.b) = v;
  DrawLine(line);
}

void CSkewTool::OnLButtonUp(UINT, int, int)
{
  ReleaseLeft();
}

void CSkewTool::OnRButtonDown(UINT, int x, int y)
{
  // A press on a hot end adds no line, which leaves a double-click there free to remove one.
  if (m_bRectMode || m_nHotLine >= 0)
    return;
  const POINT p = ToLayer(x, y);
  ReadDialog();
  const RECT r = m_rect.Rect();
  const LONG v = m_nDirection == 0 ? p.x : p.y;
  const LONG lo = m_nDirection == 0 ? r.left : r.top, hi = m_nDirection == 0 ? r.right : r.bottom;
  if (v <= lo || v >= hi)
    return;
  const SKEWLINE line{v, v, v};
  // Keeps the list in rising o, as the strip loop needs: with lines at 20 and 60, a click at 40
  // goes between them. A second line at the same o gives a strip of width 0, which WarpQuadToRect
  // skips.
  auto at = std::find_if(m_lines.begin(), m_lines.end(), [v](const SKEWLINE& l) { return l.o >= v; });
  m_lines.insert(at, line);
  DrawLine(line);
}

void CSkewTool::OnRButtonDblClk(UINT, int, int)
{
  if (m_bRectMode || m_nHotLine < 0 || m_nHotLine >= static_cast<int>(m_lines.size()))
    return;
  // Erased from the screen while the line is still in the list; after the removal the old index
  // would name its successor, hence the -1.
  DrawLine(m_lines[static_cast<std::size_t>(m_nHotLine)]);
  m_lines.erase(m_lines.begin() + m_nHotLine);
  m_nHotLine = -1;
}

BOOL CSkewTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  // The hot end is not searched again while the button is down, so a fast drag cannot lose it.
  if (m_bLButtonDown)
  {
    if (!m_bRectMode)
      m_rect.m_nHandle = 0;
    host.SetStandardCursor(IDC_ARROW);
    return TRUE;
  }
  const POINT client = host.GetViewCursorPos(m_pView);
  if (SetRectCursor(client))
    return TRUE;
  const POINT lo = ToLayer(client.x - 5, client.y - 5), hi = ToLayer(client.x + 5, client.y + 5);
  const RECT r = m_rect.Rect();
  m_nHotLine = -1;
  for (std::size_t k = 0; k < m_lines.size() && m_nHotLine < 0; ++k)
  {
    const SKEWLINE& line = m_lines[k];
    const POINT ends[2] = {m_nDirection == 0 ? POINT{line.a, r.top} : POINT{r.left, line.a},
                           m_nDirection == 0 ? POINT{line.b, r.bottom} : POINT{r.right, line.b}};
    for (int e = 0; e < 2; ++e)
      if (ends[e].x >= lo.x && ends[e].x < hi.x && ends[e].y >= lo.y && ends[e].y < hi.y)
      {
        m_nHotLine = static_cast<int>(k);
        m_nHotEnd = e;
        break;
      }
  }
  if (m_nHotLine >= 0)
    host.SetResourceCursor(WARP_HAND_CURSOR);
  else
    host.SetStandardCursor(IDC_ARROW);
  return TRUE;
}

void CSkewTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key != 32 || !m_bRectMode || !m_rect.m_bDone)
    return;
  m_rect.Order();
  m_bRectMode = FALSE;
  ReadDialog();
}

void CSkewTool::Apply()
{
  // Without lines ApplySkewStrips returns FALSE and writes nothing; the tool is reset all the
  // same.
  ChangeThenReset([this](CTiledImage& image) { ApplySkewStrips(image, m_rect.Rect(), m_nDirection, m_lines); });
}

void CSkewTool::Reset()
{
  ResetRect();
  m_lines.clear();
  m_nHotLine = -1;
}

void CSkewTool::Close()
{
  PaintHost().PostToolCommand(WARP_CLEAR_ALL_TOOLS);
}
