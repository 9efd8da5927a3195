// The select-and-merge-colour tool.
#include "tools/selection/MergeColorTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace
{
// The selection in force: the document's, while "Enable the region" is on and
// it has a mask; null otherwise.
const SELECTIONSTATE* SelectionInForce()
{
  CAppState& app = AppState();
  if (!app.m_bRegionValid || !app.m_pSelectionSource)
    return nullptr;
  const SELECTIONSTATE* sel = app.m_pSelectionSource->GetActiveSelection();
  return sel && sel->m_pSelectionMask ? sel : nullptr;
}

constexpr int kXorPen = 7; // R2_XORPEN
constexpr UINT kClearAllTools = 745;

// The rubber rectangle between two client points, in XOR: drawing it again
// removes it.
void DrawRubberRect(COstrelView* view, POINT a, POINT b)
{
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(view, kXorPen, host.GetRubberBandColor());
  if (!dc)
    return;
  host.DrawDCLine(dc, a.x, a.y, b.x, a.y);
  host.DrawDCLine(dc, b.x, a.y, b.x, b.y);
  host.DrawDCLine(dc, b.x, b.y, a.x, b.y);
  host.DrawDCLine(dc, a.x, b.y, a.x, a.y);
  host.ReleaseViewDC(view, dc);
}
} // namespace

CSelectMergeColorTool::CSelectMergeColorTool()
{
  const CAppState& app = AppState();
  m_nTargetIndex = app.m_nForeIndex >= 0 && app.m_nForeIndex <= 255 ? app.m_nForeIndex : 0;
  m_crTarget = app.m_crForeColor;
  m_crWork = app.m_crBackColor;
  // Closing the tool property window ends the tool.
  m_bEndWithPropertyWindow = TRUE;
  AttachPage(MakeToolPage("CCmdSelectMergeColorProperty", *this));
}

void CSelectMergeColorTool::RefreshPage(BOOL erase)
{
  if (auto* link = dynamic_cast<CMergeColorPageLink*>(GetPage()))
    link->RefreshPage(erase);
}

void CSelectMergeColorTool::RepaintActiveView()
{
  CPaintHost& host = PaintHost();
  if (COstrelView* view = host.GetActiveView())
    host.InvalidateView(view, nullptr, TRUE);
}

void CSelectMergeColorTool::StartRubber(int x, int y)
{
  m_ptDown = m_ptLast = {x, y};
  CPaintHost& host = PaintHost();
  DrawRubberRect(m_pView, m_ptDown, m_ptLast);
  host.SetViewCapture(m_pView);
}

void CSelectMergeColorTool::OnLButtonDown(UINT, int x, int y)
{
  StartRubber(x, y);
}

void CSelectMergeColorTool::OnRButtonDown(UINT, int x, int y)
{
  StartRubber(x, y);
}

void CSelectMergeColorTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  DrawRubberRect(m_pView, m_ptDown, m_ptLast);
  m_ptLast = {x, y};
  DrawRubberRect(m_pView, m_ptDown, m_ptLast);
}

BOOL CSelectMergeColorTool::EndRubber(int, int)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return FALSE;
  host.ReleaseViewCapture(m_pView);
  host.SetWaitCursorOnDraw(m_pView);
  return TRUE;
}

void CSelectMergeColorTool::Collect(int x, int y, BOOL add)
{
  if (CTiledImage* layer = g_paintContext.GetActiveImage(nullptr))
  {
    POINT a, b;
    const POINT down = m_ptDown, up = {x, y};
    g_paintContext.ClientToImage(&down, &a);
    g_paintContext.ClientToImage(&up, &b);
    CollectMergeColors(m_set, layer, a, b, add);
  }
  RefreshPage(TRUE);
  RepaintActiveView();
}

void CSelectMergeColorTool::OnLButtonUp(UINT, int x, int y)
{
  if (EndRubber(x, y))
    Collect(x, y, TRUE);
}

void CSelectMergeColorTool::OnRButtonUp(UINT, int x, int y)
{
  if (EndRubber(x, y))
    Collect(x, y, FALSE);
}

void CSelectMergeColorTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key == 32)
    Merge();
  else if (key == 27 || key == 'X')
    RepaintActiveView();
}

void CSelectMergeColorTool::OnNotify(int code, int a, int b)
{
  if (code == TOOL_NOTIFY_FORE_COLOR)
  {
    // A colour picked without a palette index (a true-colour swatch) has no
    // index to merge into: taking it would merge the set into index 255.
    if (b < 0 || b > 255)
      return;
    m_nTargetIndex = b;
    m_crTarget = static_cast<COLORREF>(a);
    RefreshPage(TRUE);
  }
  else if (code == TOOL_NOTIFY_BACK_COLOR)
  {
    m_crWork = static_cast<COLORREF>(a);
    RefreshPage(TRUE);
  }
}

void CSelectMergeColorTool::OnActiveLayerChanged(CTiledImage*)
{
  RefreshPage(TRUE);
}

void CSelectMergeColorTool::Merge()
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer || layer->m_nBits != 8 || !g_paintContext.GetDocument(nullptr))
    return;
  RECT area = {0, 0, layer->m_nWidth, layer->m_nHeight};
  if (const SELECTIONSTATE* sel = SelectionInForce())
    area = sel->m_rcSelection;
  MergeColorsInArea(m_set, m_nTargetIndex, layer, area);
  RepaintActiveView();
}

void CSelectMergeColorTool::OnPageOk()
{
  Merge();
  m_set.Reset();
  RefreshPage(TRUE);
}

void CSelectMergeColorTool::OnPageCancel()
{
  RepaintActiveView();
  m_set.Reset();
  RefreshPage(TRUE);
}

void CSelectMergeColorTool::OnSheetCancel()
{
  RepaintActiveView();
  PaintHost().PostToolCommand(kClearAllTools);
}

void CSelectMergeColorTool::RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits,
                                          int left, int top, int right, int bottom)
{
  if (!image || image->m_nBits != 8 || view != m_pView || !info || !bits || !m_bPreview)
    return;
  auto* link = dynamic_cast<CMergeColorPageLink*>(GetPage());
  if (link && !link->IsPageVisible())
    return;
  BITMAPINFOHEADER& header = info->bmiHeader;
  const SELECTIONSTATE* sel = SelectionInForce();
  if (!sel)
  {
    // The display palette: every index of the set shows in the work colour.
    for (int i = 0; i < 256; ++i)
      if (m_set.GetState(i) == MERGE_ON)
        info->bmiColors[i] = {static_cast<BYTE>(m_crWork >> 16), static_cast<BYTE>(m_crWork >> 8),
                              static_cast<BYTE>(m_crWork), 0};
    return;
  }
  // Inside the selection only: the set's display pixels take the background
  // index. The display covers the client rectangle left..right, top..bottom;
  // each of its pixels shows the layer pixel the view maps its client point
  // to (one layer pixel per zoom step at n:1, every n-th at 1:n), and the
  // mapping is separable: a client column gives the layer column, a client
  // row the layer row.
  const int width = header.biWidth, height = std::abs(header.biHeight);
  if (header.biBitCount != 8 || width <= 0 || height <= 0 || right <= left || bottom <= top)
    return;
  const RECT& rc = sel->m_rcSelection;
  CPaintHost& host = PaintHost();
  const int cols = std::min(width, right - left), rows = std::min(height, bottom - top);
  std::vector<int> column(static_cast<std::size_t>(cols));
  int spanLeft = INT_MAX, spanRight = INT_MIN; // selection columns shown
  for (int dx = 0; dx < cols; ++dx)
  {
    POINT client{left + dx, top}, pixel;
    host.ViewClientToImage(view, image, &client, &pixel);
    column[dx] = pixel.x;
    if (pixel.x >= rc.left && pixel.x < rc.right)
    {
      spanLeft = std::min<int>(spanLeft, pixel.x);
      spanRight = std::max<int>(spanRight, pixel.x);
    }
  }
  if (spanLeft > spanRight)
    return;
  const int stride = (width + 3) & ~3;
  const BYTE back = static_cast<BYTE>(AppState().m_nBackIndex);
  std::vector<BYTE> mask(static_cast<std::size_t>(spanRight - spanLeft + 1));
  int maskRow = INT_MIN;
  for (int dy = 0; dy < rows; ++dy)
  {
    POINT client{left, top + dy}, pixel;
    host.ViewClientToImage(view, image, &client, &pixel);
    if (pixel.y < rc.top || pixel.y >= rc.bottom)
      continue;
    if (pixel.y != maskRow)
    {
      sel->m_pSelectionMask->GetRow(spanLeft - rc.left, pixel.y - rc.top, static_cast<int>(mask.size()),
                                    mask.data(), 255);
      maskRow = pixel.y;
    }
    BYTE* row = bits + static_cast<std::size_t>(header.biHeight > 0 ? height - 1 - dy : dy) * stride;
    for (int dx = 0; dx < cols; ++dx)
    {
      const int x = column[dx];
      if (x >= spanLeft && x <= spanRight && mask[x - spanLeft] != 255 && m_set.GetState(row[dx]) == MERGE_ON)
        row[dx] = back;
    }
  }
}
