// The seed colour picker of the colour-separation pages.
#include "tools/shapes/GetSeedColorTool.h"

#include "imaging/AppState.h"
#include "imaging/ColorPickPage.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr UINT kLeftButton = 0x0001; // MK_LBUTTON
constexpr UINT kHitClient = 1;       // HTCLIENT

// A stored pixel colour (blue low) as a COLORREF (red low).
COLORREF StoredToColorRef(DWORD stored)
{
  // Red and blue change places and green stays: 0x112233 becomes 0x332211.
  return ((stored >> 16) & 0xFF) | (stored & 0xFF00) | ((stored & 0xFF) << 16);
}

// The pick-area test for a client point: its layer pixel lies in the area.
BOOL ClientInPickArea(CTiledImage& layer, POINT client, POINT* image)
{
  g_paintContext.ClientToImage(&client, image);
  return IsInSeedPickArea(layer, *image);
}
} // namespace

BOOL IsInSeedPickArea(const CTiledImage& layer, POINT p)
{
  return p.x >= 1 && p.y >= 1 && p.x < layer.m_nWidth && p.y < layer.m_nHeight;
}

BOOL AverageLayerColor(CTiledImage& layer, POINT a, POINT b, COLORREF* out)
{
  // Sorting the corners allows a drag in any direction, and the + 1 below makes the far edge
  // exclusive while still counting its pixel. Corners at x = 5 and x = 2 give left 2, right 6 and
  // a width of 4, before clipping to the layer.
  const int left = std::max<int>(std::min(a.x, b.x), 0);
  const int right = std::min<int>(std::max(a.x, b.x) + 1, layer.m_nWidth);
  const int top = std::max<int>(std::min(a.y, b.y), 0);
  const int bottom = std::min<int>(std::max(a.y, b.y) + 1, layer.m_nHeight);
  // Nothing is left after clipping; out keeps its old value, and n below can't be zero.
  if (left >= right || top >= bottom)
    return FALSE;
  const int width = right - left;
  const bool trueColor = layer.m_nBits == 24;
  std::vector<BYTE> row(static_cast<std::size_t>(width) * layer.GetBytesPerPixel());
  // 64-bit sums are needed because a 32-bit one could overflow beyond about 16.8 million pixels of
  // value 255.
  std::uint64_t sum[3] = {0, 0, 0}; // blue, green, red
  for (int y = top; y < bottom; ++y)
  {
    layer.ReadRowSpan(row.data(), y, left, width);
    for (int i = 0; i < width; ++i)
    {
      if (trueColor)
      {
        for (int c = 0; c < 3; ++c)
          sum[c] += row[static_cast<std::size_t>(i) * 3 + c];
      }
      else
      {
        // The colours behind the palette indices are averaged, since a mean of the indices
        // themselves would say nothing about colour.
        const RGBQUAD& q = layer.m_pPalette[row[i]];
        sum[0] += q.rgbBlue;
        sum[1] += q.rgbGreen;
        sum[2] += q.rgbRed;
      }
    }
  }
  const std::uint64_t n = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bottom - top);
  *out = static_cast<COLORREF>(sum[2] / n) | static_cast<COLORREF>(sum[1] / n) << 8 |
         static_cast<COLORREF>(sum[0] / n) << 16;
  return TRUE;
}

CGetSeedColorTool::CGetSeedColorTool()
{
  g_paintContext.EnablePenBar(FALSE, FALSE);
}

CGetSeedColorTool::~CGetSeedColorTool()
{
  if (m_bDragging)
    PaintHost().ReleaseViewCapture(m_pView);
  RestoreLayers();
}

void CGetSeedColorTool::Send(COLORREF colour, int kind)
{
  // The page is looked up at each send, so a change of page takes effect with the next colour.
  // Without a page nothing is sent.
  m_pPickPage = AppState().m_pColorPickPage;
  if (m_pPickPage)
    m_pPickPage->SendMessage(WM_SEED_COLOR_PICKED, colour, kind);
}

void CGetSeedColorTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  CPaintHost& host = PaintHost();
  POINT image;
  // A press outside the pick area beeps and takes no capture, so no drag starts.
  if (!ClientInPickArea(*layer, {x, y}, &image))
  {
    host.Beep(3000, 150);
    return;
  }
  m_ptPressImage = image;
  m_ptPressClient = {x, y};
  // The empty rectangle at the press point is drawn and kept, so that the first move has a
  // previous rectangle to replace.
  m_rcDrag = {x, y, x, y};
  host.DrawViewDragRect(m_pView, &m_rcDrag, nullptr);

  DWORD stored = 0;
  layer->GetPixelColor(&stored, image.x, image.y);
  // The mask keeps the three colour bytes and drops the top one.
  m_crPicked = StoredToColorRef(stored & 0xFFFFFF);
  Send(m_crPicked, SEED_PICK_PRESS);

  host.SetViewCapture(m_pView);
  m_bDragging = TRUE;
  ShowActiveLayerOnly();
}

void CGetSeedColorTool::OnMouseMove(UINT flags, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (!(flags & kLeftButton) || !host.HasViewCapture(m_pView))
    return;
  const RECT next = {std::min<LONG>(m_ptPressClient.x, x), std::min<LONG>(m_ptPressClient.y, y),
                     std::max<LONG>(m_ptPressClient.x, x), std::max<LONG>(m_ptPressClient.y, y)};
  // The rectangle follows the pointer even outside the pick area, where the tests below leave the
  // last colour unchanged.
  host.DrawViewDragRect(m_pView, &next, &m_rcDrag);
  m_rcDrag = next;

  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  POINT pointer;
  if (!layer || !ClientInPickArea(*layer, {x, y}, &pointer))
    return;
  POINT topLeft, bottomRight;
  const POINT clientTopLeft = {m_rcDrag.left, m_rcDrag.top};
  const POINT clientBottomRight = {m_rcDrag.right, m_rcDrag.bottom};
  g_paintContext.ClientToImage(&clientTopLeft, &topLeft);
  g_paintContext.ClientToImage(&clientBottomRight, &bottomRight);
  COLORREF average;
  if (!AverageLayerColor(*layer, topLeft, bottomRight, &average))
    return;
  // The colour is stored only after a successful average, so the release confirms the colour that
  // was last sent.
  m_crPicked = average;
  Send(m_crPicked, SEED_PICK_DRAG);
}

void CGetSeedColorTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  // Without the capture there was no accepted press, so there is nothing to confirm.
  if (!host.HasViewCapture(m_pView))
    return;
  host.DrawViewDragRect(m_pView, nullptr, &m_rcDrag);
  Send(m_crPicked, SEED_PICK_RELEASE);
  host.ReleaseViewCapture(m_pView);
  m_bDragging = FALSE;
  RestoreLayers();
}

void CGetSeedColorTool::OnNotify(int code, int a, int)
{
  if (code != TOOL_NOTIFY_FORE_COLOR)
    return;
  // A new foreground colour counts as a complete pick: the page gets the same press and release
  // pair as from a click.
  Send(static_cast<COLORREF>(a), SEED_PICK_PRESS);
  Send(static_cast<COLORREF>(a), SEED_PICK_RELEASE);
}

void CGetSeedColorTool::RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left,
                                      int top, int right, int bottom)
{
  if (CMyPropertyPage* page = AppState().m_pColorPickPage)
    page->RenderPreview(view, image, info, bits, left, top, right, bottom);
}

void CGetSeedColorTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  CPaintHost& host = PaintHost();
  // During a drag the rectangle is drawn again after the view, with no previous one to replace.
  if (mode == 1 && view == m_pView && m_bDragging)
    host.DrawViewDragRect(view, &m_rcDrag, nullptr);
  else if (mode == 2)
    host.InvalidateView(view, nullptr, TRUE);
}

BOOL CGetSeedColorTool::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  POINT image;
  // Outside the pick area, or without a layer, the base class chooses the cursor.
  if (hitTest == kHitClient && layer && ClientInPickArea(*layer, host.GetViewCursorPos(m_pView), &image))
  {
    host.SetResourceCursor(kPickCursor);
    return TRUE;
  }
  return CPaintTool::OnSetCursor(wnd, hitTest, message);
}

void CGetSeedColorTool::ShowActiveLayerOnly()
{
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  COstrelDoc* doc = view ? host.GetViewDocument(view) : nullptr;
  const int active = doc ? host.GetActiveLayerIndex(doc) : -1;
  // A second call must not save again: it would overwrite the user's list with the one that holds
  // just the active layer.
  if (active < 0 || m_bLayersSaved)
    return;
  m_savedLayers = host.GetVisibleLayerList(view);
  host.SetVisibleLayerList(view, {active});
  host.InvalidateMainWindow();
  host.InvalidateView(view, nullptr, TRUE);
  m_bLayersSaved = TRUE;
}

void CGetSeedColorTool::RestoreLayers()
{
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  // If there is no view or document, the saved list and its flag are kept, so a later call can
  // still restore the layers.
  if (!m_bLayersSaved || !view || !host.GetViewDocument(view))
    return;
  host.SetVisibleLayerList(view, m_savedLayers);
  m_savedLayers.clear();
  host.InvalidateMainWindow();
  host.InvalidateView(view, nullptr, TRUE);
  m_bLayersSaved = FALSE;
}
