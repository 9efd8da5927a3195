// The fetch repeat tool: the box, its repeated preview and the fetch.
#include "tools/selection/FetchRepeatTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/Render.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Rounding.h"
#include "platform/core/TimedProgress.h"
#include "tools/selection/ImageInsertTool.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace
{
// Keeps one box in layer pixels and lets the mouse, the typed fields and the up-down controls
// change it. The box is shown as an XOR outline, with m_bOutlineShown recording whether the lines
// are on screen, and optionally with its neighbouring copies painted around it. A press picks a
// drag mode through HitTest, moves update the fields, and the release restores the preview that
// StartDrag switched off. The box may lie partly off the layer while it is edited; DrawPreview and
// Fetch clamp a copy of it when they need real pixels. Fetch hands the copied box on as a new
// layer and then ends the tool.
constexpr int kXorPen = 7;     // R2_XORPEN
constexpr int kCopyPen = 13;   // R2_COPYPEN
constexpr int kGrip = 5;       // pixels around corners and sides
constexpr UINT kClearAllTools = 745;
constexpr int kNoPicture = 43; // "Please Choose Picture."
constexpr int kNoBox = 44;     // "Please Choose Box."
constexpr int kBadSize = 45;   // "Incorrect Width Or Height"
constexpr int kSizeWE = 32644, kSizeNS = 32645, kSizeNWSE = 32642, kSizeNESW = 32643, kCross = 32515;
// Painted where no neighbouring copy reaches. Its three colour bytes are equal, so their order
// does not matter.
constexpr DWORD kGrey = 0x7F7F7F;

// The edges a drag mode moves: left, top, right, bottom.
struct EDGES
{
  bool l, t, r, b;
};
// Modes 3 to 6 are the corners and 7 to 10 the sides; any other mode, the move mode 2 included,
// moves no edge.
EDGES EdgesOf(int mode)
{
  switch (mode)
  {
  case 3: return {true, true, false, false};
  case 4: return {false, true, true, false};
  case 5: return {false, false, true, true};
  case 6: return {true, false, false, true};
  case 7: return {true, false, false, false};
  case 8: return {false, true, false, false};
  case 9: return {false, false, true, false};
  case 10: return {false, false, false, true};
  default: return {false, false, false, false};
  }
}
// The inverse of EdgesOf. The pairs are tested before the single edges, because a corner also has
// each of its sides set and would otherwise be taken for a side.
int ModeOf(const EDGES& e)
{
  if (e.l && e.t) return 3;
  if (e.r && e.t) return 4;
  if (e.r && e.b) return 5;
  if (e.l && e.b) return 6;
  if (e.l) return 7;
  if (e.t) return 8;
  if (e.r) return 9;
  if (e.b) return 10;
  return 0;
}
} // namespace

// Cuts both axes even when the first leaves nothing, so the box may hold a zero or negative size
// when the result is FALSE.
BOOL ClampFetchBox(FETCHBOX* box, int width, int height)
{
  // In 64 bits: typed sizes and a box dragged far off the layer can sum past
  // the int range.
  const auto clampAxis = [](int& start, int& length, int limit) {
    // With a limit of 30, start -10 and length 50 become 0 and 40, then 0 and 30. A start of 40
    // with length 10 gives length -10, which the caller sees as nothing left.
    long long s = start, n = length;
    if (s < 0)
    {
      n += s;
      s = 0;
    }
    if (s + n > limit)
      n = limit - s;
    start = static_cast<int>(s);
    // The start is either 0 or its old value and fits an int, but the length can have left the
    // range and is limited before the cast.
    length = static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
  };
  clampAxis(box->left, box->width, width);
  clampAxis(box->top, box->height, height);
  return box->width > 0 && box->height > 0;
}

// The offset is the drop fraction of the box, reduced to less than one box: W 100 with drop 3/2
// gives 150 and then 50. A denominator of 0 counts as 1, which makes the offset 0. The product is
// formed in 64 bits, and a negative drop keeps its sign.
BOOL FetchPreviewOffsets(int repeatType, int dropNum, int dropDen, int W, int H, int* s, int* t)
{
  *s = *t = 0;
  const int den = dropDen == 0 ? 1 : dropDen;
  switch (repeatType)
  {
  case 0:
    return TRUE;
  case 1:
    *s = W > 0 ? static_cast<int>(static_cast<long long>(W) * dropNum / den % W) : 0;
    return TRUE;
  case 2:
    *t = H > 0 ? static_cast<int>(static_cast<long long>(H) * dropNum / den % H) : 0;
    return TRUE;
  default:
    return FALSE;
  }
}

// The box must already be clamped into the layer, as Fetch does. Source and target blocks have the
// same size, so pixels are copied one to one.
std::unique_ptr<CTiledImage> FetchRepeatImage(CTiledImage* layer, const FETCHBOX& box)
{
  auto image = std::make_unique<CTiledImage>();
  image->Create(box.width, box.height, layer->m_nBits, 0xFFFFFF);
  CPaintContext::CopyImageSettings(image.get(), layer);
  CTimedProgressCtrl progress(box.height, "");
  // At least 1, since a step of 0 would keep the loops from advancing.
  const int band = std::max(image->m_nTileHeight * image->m_nInterleave, 1);
  const int tile = std::max(image->m_nTileWidth, 1);
  for (int y = 0; y < box.height; y += band)
  {
    StepOrBreak(progress, y);
    // The last band is cut to what remains: a height of 300 with bands of 128 gives 128, 128 and
    // 44 rows.
    const int rows = std::min(band, box.height - y);
    for (int x = 0; x < box.width; x += tile)
    {
      const int cols = std::min(tile, box.width - x);
      RenderToImage(layer, image.get(), x, y, cols, rows, box.left + x, box.top + y, cols, rows, 0, 0);
    }
  }
  return image;
}

CFetchRepeatTool::CFetchRepeatTool()
{
  m_pBoxView = m_pView;
  m_pImage = g_paintContext.GetActiveImage(m_pView);
  // Made last, because the page receives this tool and the view and image are set by then.
  m_pDialog = MakeToolPage(FETCHREPEAT_DIALOG, *this);
}

CFetchRepeatTool::~CFetchRepeatTool()
{
  ShowOutline(FALSE);
  if (m_bPreview)
    InvalidateBoxView(TRUE);
  PaintHost().SetStandardCursor(IDC_ARROW);
}

// Without a dialog, or with a page that does not implement the link, the cast gives null and
// nothing happens.
void CFetchRepeatTool::RefreshControls()
{
  if (auto* link = dynamic_cast<CFetchRepeatLink*>(m_pDialog.get()))
    link->RefreshControls();
}

void CFetchRepeatTool::InvalidateBoxView(BOOL erase)
{
  CPaintHost& host = PaintHost();
  if (m_pBoxView && host.IsViewWindow(m_pBoxView))
    host.InvalidateView(m_pBoxView, nullptr, erase);
}

CTiledImage* CFetchRepeatTool::BoxLayer()
{
  // The dialog stays open while the Layers panel may delete the box's layer:
  // the pointer is trusted only while the document still holds it.
  CPaintHost& host = PaintHost();
  // With no image or no box view the document stays null, the count is 0 and the pointer is
  // cleared below.
  COstrelDoc* doc = m_pImage && m_pBoxView ? host.GetViewDocument(m_pBoxView) : nullptr;
  const int count = doc ? host.GetLayerCount(doc) : 0;
  for (int i = 0; i < count; ++i)
    if (host.GetLayer(doc, i) == m_pImage)
      return m_pImage;
  m_pImage = nullptr;
  return nullptr;
}

// The corners are the box's outermost pixels, so the far ones are at start + size - 1: left 10 and
// width 20 give 29. If the box's layer is gone, the active layer serves for the mapping. The order
// is top-left, top-right, bottom-right, bottom-left.
void CFetchRepeatTool::ComputeCorners()
{
  CTiledImage* layer = BoxLayer();
  if (!layer)
    layer = g_paintContext.GetActiveImage(m_pBoxView);
  const POINT px[4] = {{m_nLeft, m_nTop},
                       {m_nLeft + m_nWidth - 1, m_nTop},
                       {m_nLeft + m_nWidth - 1, m_nTop + m_nHeight - 1},
                       {m_nLeft, m_nTop + m_nHeight - 1}};
  for (int i = 0; i < 4; ++i)
    PaintHost().ViewImageToClient(m_pBoxView, layer, &px[i], &m_aCorner[i]);
}

// Draws in XOR, so a second call with the same box and the same view mapping removes the lines
// again.
void CFetchRepeatTool::DrawOutline()
{
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pBoxView, kXorPen, host.GetRubberBandColor());
  if (!dc)
    return;
  ComputeCorners();
  const POINT* c = m_aCorner;
  host.DrawDCLine(dc, c[0].x, c[0].y, c[1].x, c[1].y);
  host.DrawDCLine(dc, c[1].x, c[1].y, c[2].x, c[2].y);
  // When the box is one line high on screen, the bottom edge would fall on the top edge and XOR it
  // away. The check below does the same for the left and right edges.
  if (c[2].y != c[0].y)
    host.DrawDCLine(dc, c[2].x, c[2].y, c[3].x, c[3].y);
  if (c[0].x != c[1].x)
    host.DrawDCLine(dc, c[3].x, c[3].y, c[0].x, c[0].y);
  host.ReleaseViewDC(m_pBoxView, dc);
}

void CFetchRepeatTool::ShowOutline(BOOL show)
{
  // Both values are negated so that any nonzero BOOL counts as TRUE. Drawing in a state that
  // already matches would toggle the outline the wrong way.
  if (m_nBoxState != 2 || !m_pBoxView || !show == !m_bOutlineShown)
    return;
  DrawOutline();
  m_bOutlineShown = !m_bOutlineShown;
}

void CFetchRepeatTool::OnViewDraw(int mode, COstrelView* view, CDC*)
{
  if (view != m_pBoxView)
    return;
  if (mode == 0)
  {
    // The view composes into its back buffer: the outline drawn before is
    // gone with the repaint.
    m_bOutlineShown = FALSE;
    return;
  }
  if (mode != 1)
    return;
  // The preview is painted before the outline: bitmap pixels laid over XOR lines would spoil their
  // later removal.
  if (m_bPreview && m_nBoxState == 2)
    DrawPreview(view);
  if (m_bDisplayBox)
    ShowOutline(TRUE);
}

// Reads the clamped box into a colour table, maps every client column and row to a box-relative
// position, and paints the client area around the box from the table. A layer without repeat is
// laid out as type 0, with no shift.
void CFetchRepeatTool::DrawPreview(COstrelView* view)
{
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = host.GetViewDocument(view);
  CTiledImage* layer = BoxLayer();
  if (!doc || !layer)
    return;
  FETCHBOX box = {m_nLeft, m_nTop, m_nWidth, m_nHeight};
  if (!ClampFetchBox(&box, layer->m_nWidth, layer->m_nHeight))
    return;
  int s = 0, t = 0;
  if (!FetchPreviewOffsets(layer->m_bRepeat ? layer->m_nRepeatType : 0, layer->m_nDropNum, layer->m_nDropDen,
                           box.width, box.height, &s, &t))
    return;
  const bool rowsShift = layer->m_bRepeat && layer->m_nRepeatType == 1;
  RECT client = {0, 0, 0, 0};
  if (!host.GetViewClientRect(view, &client) || client.right <= client.left || client.bottom <= client.top)
    return;
  // The box's pixels as colours.
  const int W = box.width, H = box.height, bpp = layer->GetBytesPerPixel();
  std::vector<DWORD> colours(static_cast<std::size_t>(W) * H);
  std::vector<BYTE> row(static_cast<std::size_t>(W) * bpp);
  for (int y = 0; y < H; ++y)
  {
    layer->GetRow(box.left, box.top + y, W, row.data(), 0xFFFFFFFF);
    for (int x = 0; x < W; ++x)
    {
      const BYTE* p = &row[static_cast<std::size_t>(x) * bpp];
      const RGBQUAD q = bpp == 3 ? RGBQUAD{p[0], p[1], p[2], 0} : layer->m_pPalette[p[0]];
      // Packed with blue in the low byte, the order in which piece writes the bytes back.
      colours[static_cast<std::size_t>(y) * W + x] = q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16);
    }
  }
  // Client columns and rows to box-relative layer pixels (the view's mapping
  // is separable).
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  // One table per axis needs cw + ch mapping calls instead of cw * ch: 1400 rather than 480000 for
  // a client area of 800 x 600.
  std::vector<int> rx(static_cast<std::size_t>(cw)), ry(static_cast<std::size_t>(ch));
  for (int i = 0; i < cw; ++i)
  {
    POINT c{client.left + i, client.top}, p;
    host.ViewClientToImage(view, layer, &c, &p);
    rx[i] = p.x - box.left;
  }
  for (int j = 0; j < ch; ++j)
  {
    POINT c{client.left, client.top + j}, p;
    host.ViewClientToImage(view, layer, &c, &p);
    ry[j] = p.y - box.top;
  }
  // Finds the copy a position falls in and reads the matching box pixel. With W 100, H 50 and s
  // 50, position (20, 60) is in the row below: y becomes 10, x - s is -30, which lies in copy -1,
  // and so x becomes 70. The row above is shifted the opposite way. FloorDiv keeps positions left
  // of and above the box in the right copy.
  auto colourAt = [&](int x, int y) -> DWORD {
    int cx = FloorDiv(x, W), cy = FloorDiv(y, H);
    if (rowsShift || s != 0)
    {
      if (cy == 0)
        return cx == -1 || cx == 1 ? colours[static_cast<std::size_t>(y) * W + (x - cx * W)] : kGrey;
      if (cy != 1 && cy != -1)
        return kGrey;
      const int shifted = x - cy * s;
      cx = FloorDiv(shifted, W);
      if (cx < -1 || cx > 1)
        return kGrey;
      return colours[static_cast<std::size_t>(y - cy * H) * W + (shifted - cx * W)];
    }
    // The same layout with the axes exchanged: the columns beside the box move by t, while its own
    // column stays in line.
    if (cx == 0)
      return cy == -1 || cy == 1 ? colours[static_cast<std::size_t>(y - cy * H) * W + x] : kGrey;
    if (cx != 1 && cx != -1)
      return kGrey;
    const int shifted = y - cx * t;
    cy = FloorDiv(shifted, H);
    if (cy < -1 || cy > 1)
      return kGrey;
    return colours[static_cast<std::size_t>(shifted - cy * H) * W + (x - cx * W)];
  };
  // The box keeps the view's picture; the four pieces around it are drawn.
  int bl = cw, br = -1, bt = ch, bb = -1;
  for (int i = 0; i < cw; ++i)
    if (rx[i] >= 0 && rx[i] < W)
    {
      bl = std::min(bl, i);
      br = std::max(br, i + 1);
    }
  for (int j = 0; j < ch; ++j)
    if (ry[j] >= 0 && ry[j] < H)
    {
      bt = std::min(bt, j);
      bb = std::max(bb, j + 1);
    }
  if (br < 0 || bb < 0)
  {
    // With the box out of view, the empty range at 0 makes the second piece below cover the whole
    // client area.
    bl = br = 0;
    bt = bb = 0;
  }
  CDC* dc = host.GetViewDC(view, kCopyPen, 0);
  if (!dc)
    return;
  auto piece = [&](int x0, int y0, int x1, int y1) {
    if (x1 <= x0 || y1 <= y0)
      return;
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of
    // 16.
    const int w = x1 - x0, stride = (3 * w + 3) & ~3;
    std::vector<BYTE> bits(static_cast<std::size_t>(stride) * (y1 - y0));
    for (int j = y0; j < y1; ++j)
      for (int i = x0; i < x1; ++i)
      {
        const DWORD c = colourAt(rx[i], ry[j]);
        BYTE* p = &bits[static_cast<std::size_t>(j - y0) * stride + static_cast<std::size_t>(i - x0) * 3];
        p[0] = static_cast<BYTE>(c);
        p[1] = static_cast<BYTE>(c >> 8);
        p[2] = static_cast<BYTE>(c >> 16);
      }
    host.DrawDCBitmap(dc, client.left + x0, client.top + y0, w, y1 - y0, 24, bits.data(), nullptr);
  };
  // Full-width strips above and below, then the parts left and right between them, so that no
  // pixel is painted twice.
  piece(0, 0, cw, bt);
  piece(0, bb, cw, ch);
  piece(0, bt, bl, bb);
  piece(br, bt, cw, bb);
  host.ReleaseViewDC(view, dc);
}

// Corners come first, and where their grip squares overlap in a small box the earlier test wins.
// With corners at (100, 100) and (200, 200), the point (103, 150) hits the left side and (150,
// 150) the inside. A box less than 10 client pixels across has no inside to move it by.
int CFetchRepeatTool::HitTest(POINT p)
{
  ComputeCorners();
  const POINT* c = m_aCorner;
  auto near = [&](POINT q) { return std::abs(p.x - q.x) <= kGrip && std::abs(p.y - q.y) <= kGrip; };
  if (near(c[0])) return 3;
  if (near(c[2])) return 5;
  if (near(c[1])) return 4;
  if (near(c[3])) return 6;
  const bool alongY = p.y > c[0].y + kGrip && p.y < c[3].y - kGrip;
  const bool alongX = p.x > c[0].x + kGrip && p.x < c[1].x - kGrip;
  if (alongY && std::abs(p.x - c[0].x) <= kGrip) return 7;
  if (alongY && std::abs(p.x - c[1].x) <= kGrip) return 9;
  if (alongX && std::abs(p.y - c[0].y) <= kGrip) return 8;
  if (alongX && std::abs(p.y - c[3].y) <= kGrip) return 10;
  if (p.x >= c[0].x + kGrip && p.x <= c[1].x - kGrip && p.y >= c[0].y + kGrip && p.y <= c[3].y - kGrip)
    return 2;
  return 0;
}

void CFetchRepeatTool::StartDrag(int mode, POINT)
{
  m_nDrag = mode;
  CPaintHost& host = PaintHost();
  host.SetViewCapture(m_pBoxView);
  // The preview is hidden while dragging; OnLButtonUp brings it back from m_bPreviewSaved.
  if (m_bPreview)
  {
    m_bPreview = FALSE;
    InvalidateBoxView(TRUE);
  }
}

void CFetchRepeatTool::OnLButtonDown(UINT, int x, int y)
{
  // Saved on each press, even one that starts no drag, because the release compares against it.
  m_bPreviewSaved = m_bPreview;
  // A box defined in another view blocks this one until it is given up.
  if (m_nBoxState == 2 && m_pBoxView && m_pBoxView != m_pView)
    return;
  const POINT p = {x, y};
  // A box this small, also the empty one after Reset, is replaced by a new one instead of being
  // gripped.
  if (m_nWidth <= kGrip || m_nHeight <= kGrip)
  {
    CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
    if (!layer)
      return;
    ShowOutline(FALSE);
    m_pBoxView = m_pView;
    m_pImage = layer;
    POINT at = p;
    PaintHost().ViewClientToImage(m_pView, layer, &p, &at);
    m_nLeft = at.x;
    m_nTop = at.y;
    // The size is 0 until the first move. A click without a move therefore leaves a box that Fetch
    // refuses and the next press replaces.
    m_nWidth = m_nHeight = 0;
    m_nBoxState = 2;
    RefreshControls();
    StartDrag(5, p);
    ShowOutline(TRUE);
    return;
  }
  const int mode = HitTest(p);
  if (mode == 0)
    return;
  if (mode == 2)
  {
    if (!BoxLayer())
      return;
    PaintHost().ViewClientToImage(m_pBoxView, m_pImage, &p, &m_ptDragImage);
  }
  StartDrag(mode, p);
}

void CFetchRepeatTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  if (m_nDrag == 0 || !host.HasViewCapture(m_pBoxView) || m_pView != m_pBoxView || !BoxLayer())
    return;
  ShowOutline(FALSE);
  const POINT p = {x, y};
  // Moving adds the pointer's travel in layer pixels since the last move. The size is kept and the
  // box may leave the layer.
  if (m_nDrag == 2)
  {
    POINT at;
    host.ViewClientToImage(m_pBoxView, m_pImage, &p, &at);
    m_nLeft += at.x - m_ptDragImage.x;
    m_nTop += at.y - m_ptDragImage.y;
    m_ptDragImage = at;
  }
  else
  {
    ComputeCorners();
    POINT tl = m_aCorner[0], brc = m_aCorner[2];
    EDGES e = EdgesOf(m_nDrag);
    if (e.l) tl.x = x;
    if (e.r) brc.x = x;
    if (e.t) tl.y = y;
    if (e.b) brc.y = y;
    // An edge pulled past its opposite swaps with it, and the mode follows: a bottom-right drag
    // that crosses the left edge becomes a bottom-left one (5 to 6), so the next move still pulls
    // the edge under the pointer.
    if (tl.x > brc.x)
    {
      std::swap(tl.x, brc.x);
      std::swap(e.l, e.r);
    }
    if (tl.y > brc.y)
    {
      std::swap(tl.y, brc.y);
      std::swap(e.t, e.b);
    }
    m_nDrag = ModeOf(e);
    POINT a, b;
    host.ViewClientToImage(m_pBoxView, m_pImage, &tl, &a);
    host.ViewClientToImage(m_pBoxView, m_pImage, &brc, &b);
    m_nLeft = std::min(a.x, b.x);
    m_nTop = std::min(a.y, b.y);
    // Both corners belong to the box, hence the + 1: 10 and 29 give 20, and the size never falls
    // below 1.
    m_nWidth = std::abs(b.x - a.x) + 1;
    m_nHeight = std::abs(b.y - a.y) + 1;
  }
  m_nBoxState = 2;
  RefreshControls();
  ShowOutline(TRUE);
}

void CFetchRepeatTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  host.ReleaseViewCapture(m_pBoxView);
  if (m_bPreview != m_bPreviewSaved)
  {
    m_bPreview = m_bPreviewSaved;
    InvalidateBoxView(TRUE);
  }
  RefreshControls();
  m_nDrag = 0;
  if (m_bDisplayBox)
    ShowOutline(TRUE);
}

void CFetchRepeatTool::OnRButtonDown(UINT, int, int)
{
  if (m_pView == m_pBoxView)
    Reset();
}

BOOL CFetchRepeatTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
  CPaintHost& host = PaintHost();
  int cursor = IDC_ARROW;
  // Hit test 1 is HTCLIENT; outside the client area, without a box or in another view the arrow is
  // shown.
  if (hitTest == 1 && m_nBoxState == 2 && m_pView == m_pBoxView)
    switch (HitTest(host.GetViewCursorPos(m_pView)))
    {
    case 3: case 5: cursor = kSizeNWSE; break;
    case 4: case 6: cursor = kSizeNESW; break;
    case 7: case 9: cursor = kSizeWE; break;
    case 8: case 10: cursor = kSizeNS; break;
    case 2: cursor = kCross; break;
    default: break;
    }
  host.SetStandardCursor(cursor);
  return TRUE;
}

void CFetchRepeatTool::OnViewDestroyed(COstrelView* view)
{
  if (view != m_pBoxView)
    return;
  // Cleared before the tool ends, so that the destructor's ShowOutline and InvalidateBoxView do
  // not touch the destroyed view.
  m_pBoxView = nullptr;
  m_pImage = nullptr;
  m_nBoxState = 0;
  Cancel();
}

void CFetchRepeatTool::TypedBox(int left, int top, int width, int height)
{
  ShowOutline(FALSE);
  m_nLeft = left;
  m_nTop = top;
  // Only the size is limited here; a position off the layer is accepted and clamped at use.
  m_nWidth = std::max(width, 1);
  m_nHeight = std::max(height, 1);
  m_nBoxState = 2;
  if (m_bPreview)
    InvalidateBoxView(TRUE);
  if (m_bDisplayBox)
    ShowOutline(TRUE);
}

void CFetchRepeatTool::SpinField(int field, int delta)
{
  int* fields[4] = {&m_nLeft, &m_nTop, &m_nWidth, &m_nHeight};
  if (field < 0 || field > 3)
    return;
  *fields[field] += delta <= 0 ? 1 : -1;
  RefreshControls();
  TypedBox(m_nLeft, m_nTop, m_nWidth, m_nHeight);
  // Filled a second time because TypedBox can raise a size that was stepped down to 0 back to 1.
  RefreshControls();
}

void CFetchRepeatTool::SetDisplayBox(BOOL on)
{
  m_bDisplayBox = on;
  ShowOutline(on);
}

void CFetchRepeatTool::SetPreview(BOOL on)
{
  m_bPreview = on;
  // With the preview off the outline is all that shows the box, and "Display Box" takes no input
  // then, so it is forced on.
  if (!on)
    m_bDisplayBox = TRUE;
  RefreshControls();
  if (m_nBoxState == 2)
    InvalidateBoxView(TRUE);
  if (m_bDisplayBox)
    ShowOutline(TRUE);
}

void CFetchRepeatTool::Reset()
{
  // Must come before the fields are cleared: the removal needs the old corners, and ShowOutline
  // does nothing once the state is 0.
  ShowOutline(FALSE);
  m_nLeft = m_nTop = m_nWidth = m_nHeight = 0;
  m_nBoxState = 0;
  RefreshControls();
  if (m_bPreview)
    InvalidateBoxView(TRUE);
}

void CFetchRepeatTool::Fetch()
{
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = m_pBoxView ? host.GetViewDocument(m_pBoxView) : nullptr;
  if (!m_pBoxView || !doc || !BoxLayer())
  {
    host.ShowMessage(kNoPicture);
    return;
  }
  if (m_nBoxState != 2)
  {
    host.ShowMessage(kNoBox);
    return;
  }
  // A copy is clamped, so a refused fetch leaves the typed values as they are.
  FETCHBOX box = {m_nLeft, m_nTop, m_nWidth, m_nHeight};
  if (!ClampFetchBox(&box, m_pImage->m_nWidth, m_pImage->m_nHeight))
  {
    host.ShowMessage(kBadSize);
    return;
  }
  try
  {
    // Built before anything is changed. A break or failure here adds no layer, is reported below,
    // and the tool still ends.
    std::unique_ptr<CTiledImage> image = FetchRepeatImage(m_pImage, box);
    ShowOutline(FALSE);
    AddSelectionResultLayer(m_pBoxView, std::move(image));
    // The count is read after the add, which makes this the index of the last layer.
    host.SetVisibleLayerList(m_pBoxView, {host.GetLayerCount(doc) - 1});
    host.InvalidateView(m_pBoxView, nullptr, TRUE);
  }
  catch (...)
  {
    ReportCaughtException();
  }
  // The dialog that asked is still running its handler: the tool ends after it.
  Cancel();
}

void CFetchRepeatTool::Cancel()
{
  PaintHost().PostToolCommand(kClearAllTools);
}
