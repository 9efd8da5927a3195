/*
 * Connects mouse picking, preview and commit through one shared m_state. A press picks a point,
 * moves under capture replace that pick with the average of the dragged rectangle, and the release
 * removes the rectangle and repaints the view. Both RenderPreview and OnOK build a fresh
 * CColorReplaceMap from m_state, so they apply the same mapping. m_onSourceChanged may be empty
 * and is tested before each call.
 */
#include "adjust/ColorReplaceTool.h"

#include "adjust/AdjustCommit.h"
#include "adjust/AdjustPreview.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <vector>

CColorReplaceTool::CColorReplaceTool()
{
  m_pDialog = MakeToolPage("CColorReplaceDlg", *this);
}

CColorReplaceTool::~CColorReplaceTool()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
  // The page was created with a reference to this tool, so it is released here in the body, while
  // the tool's members still exist.
  m_pDialog.reset();
}

void CColorReplaceTool::RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left,
                                      int top, int right, int bottom)
{
  if (!image || !m_bPreview || image->m_nBits != 24)
    return;
  RenderAdjustPreview(view, image, info, bits, RECT{left, top, right, bottom}, CColorReplaceMap(m_state));
}

void CColorReplaceTool::OnOK()
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image || image->m_nBits != 24)
    return;
  // m_bPreview is not consulted, so OK commits with the preview switched off too.
  CommitAdjustmentInView(m_pView, image, CColorReplaceMap(m_state), TileBandBlock(*image));
}

void CColorReplaceTool::RefreshView()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void CColorReplaceTool::DrawDrag(const RECT* rect)
{
  // The host gets the new rectangle together with the one last shown, or null if there is none.
  // m_rcDrag must therefore be overwritten after this call, not before.
  PaintHost().DrawViewDragRect(m_pView, rect, m_bDragShown ? &m_rcDrag : nullptr);
  m_bDragShown = rect != nullptr;
  if (rect)
    m_rcDrag = *rect;
}

void CColorReplaceTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image)
    return;
  CPaintHost& host = PaintHost();
  host.SetViewCapture(m_pView);
  m_ptAnchor = POINT{x, y};
  g_paintContext.ClientToImage(&m_ptAnchor, &m_ptAnchorPixel);
  const RECT at{x, y, x + 1, y + 1};
  DrawDrag(&at);
  // Only a 24-bit pixel is a colour to pick; other depths change nothing.
  if (image->m_nBits == 24)
  {
    BYTE px[3];
    image->GetRow(m_ptAnchorPixel.x, m_ptAnchorPixel.y, 1, px, 0xFFFFFFFF);
    m_state.SetSourceColor(px[0], px[1], px[2]);
  }
  if (m_onSourceChanged)
    m_onSourceChanged();
}

void CColorReplaceTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  // The view capture taken in OnLButtonDown doubles as the sign that a drag is running; there is
  // no separate flag.
  if (!host.HasViewCapture(m_pView) || !image || image->m_nBits != 24)
    return;
  const RECT drag{std::min<int>(m_ptAnchor.x, x), std::min<int>(m_ptAnchor.y, y),
                  std::max<int>(m_ptAnchor.x, x) + 1, std::max<int>(m_ptAnchor.y, y) + 1};
  DrawDrag(&drag);
  // RECT's right and bottom are exclusive, while the corners converted to layer pixels are
  // inclusive, hence the - 1 here and the + 1 in w and n.
  POINT a{drag.left, drag.top}, b{drag.right - 1, drag.bottom - 1}, pa, pb;
  g_paintContext.ClientToImage(&a, &pa);
  g_paintContext.ClientToImage(&b, &pb);
  // Corners converted in reverse order (across a repeat boundary) leave no
  // pixel to average: the source colour stays.
  if (pb.x < pa.x || pb.y < pa.y)
    return;
  const int w = pb.x - pa.x + 1;
  std::vector<BYTE> row(size_t(w) * 3 + 1);
  // A 32-bit int would overflow: 4000 x 4000 pixels of value 255 already sum to 4,080,000,000.
  long long sum[3] = {0, 0, 0};
  for (int iy = pa.y; iy <= pb.y; ++iy)
  {
    image->GetRow(pa.x, iy, w, row.data(), 0xFFFFFFFF);
    for (int i = 0; i < w; ++i)
      for (int c = 0; c < 3; ++c)
        sum[c] += row[size_t(i) * 3 + c];
  }
  const long long n = (long long)w * (pb.y - pa.y + 1);
  // n is at least 1 after the corner test above, and an average of bytes stays in 0..255, so the
  // casts lose nothing.
  m_state.SetSourceColor(BYTE(sum[0] / n), BYTE(sum[1] / n), BYTE(sum[2] / n));
  if (m_onSourceChanged)
    m_onSourceChanged();
}

void CColorReplaceTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  host.ReleaseViewCapture(m_pView);
  DrawDrag(nullptr);
  // The moves do not invalidate the view themselves; the preview with the final source colour is
  // requested here.
  RefreshView();
}
