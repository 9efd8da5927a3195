/*
 * Runs the local colour change as an interactive tool: a press or drag on the layer sets the
 * reference colour in m_params, and the preview, the distribution grid and OK work from that one
 * record. The mouse handlers pass each new reference to the dialog through m_refreshDialog, while
 * RenderPreview pulls the dialog's values in through m_readDialog before it draws. The preview
 * recolours only the display buffer; OnOK changes the layer itself. The tool is bound to the layer
 * active at its start and deletes itself through EndSelf once that binding no longer holds.
 */
#include "adjust/LocalColorTool.h"

#include "adjust/AdjustPreview.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <new>
#include <utility>

namespace
{

constexpr UINT kClearAllTools = 745;
constexpr int kXor = 7; // R2_XORPEN
constexpr COLORREF kPickGreen = 0x00FF00;

// The selection in force for the distribution: set, with a mask.
const SELECTIONSTATE* MaskedSelection()
{
  // A selection without a mask counts as no selection here, so Distribute then takes the whole
  // layer.
  CAppState& app = AppState();
  if (!app.m_bRegionValid || !app.m_pSelectionSource)
    return nullptr;
  const SELECTIONSTATE* sel = app.m_pSelectionSource->GetActiveSelection();
  return sel && sel->m_pSelectionMask ? sel : nullptr;
}

// The colour shown by a stored pixel (B, G, R; indices through the palette).
void PixelColour(const CTiledImage& layer, const BYTE* p, BYTE bgr[3])
{
  // A layer of indices without a palette is read as grey: index 77 gives (77, 77, 77).
  if (layer.m_nBits == 24 || !layer.m_pPalette)
  {
    bgr[0] = p[0];
    bgr[1] = layer.m_nBits == 24 ? p[1] : p[0];
    bgr[2] = layer.m_nBits == 24 ? p[2] : p[0];
    return;
  }
  const RGBQUAD& q = layer.m_pPalette[p[0]];
  bgr[0] = q.rgbBlue;
  bgr[1] = q.rgbGreen;
  bgr[2] = q.rgbRed;
}

// Turns stored byte order into a COLORREF with red lowest: the bytes B 0x10, G 0x20, R 0x30 become
// 0x102030.
COLORREF ToColorRef(const BYTE bgr[3])
{
  return COLORREF(bgr[2]) | COLORREF(bgr[1]) << 8 | COLORREF(bgr[0]) << 16;
}

} // namespace

CAdjustLocalColorTool::CAdjustLocalColorTool()
{
  m_pLayer = g_paintContext.GetActiveImage(nullptr);
  if (m_pLayer)
    m_pDialog = MakeToolPage("CCmdAdjustLocalColorDlg", *this);
}

CAdjustLocalColorTool::~CAdjustLocalColorTool()
{
  // The dialog is destroyed here by hand, while the hooks and values it works with still exist.
  CPaintHost& host = PaintHost();
  host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
  m_pDialog.reset();
}

// The global pointer is emptied before the delete, so code reached from the destructor no longer
// finds this tool as the current one. The object is gone afterwards, so callers must return
// without touching a member. A tool that is not the current one is left alone.
void CAdjustLocalColorTool::EndSelf()
{
  if (g_paintContext.m_pTool == this)
    delete std::exchange(g_paintContext.m_pTool, nullptr);
}

void CAdjustLocalColorTool::OnLayerAdded(CTiledImage*, int)
{
  EndSelf();
}

void CAdjustLocalColorTool::OnLayerNotify(CTiledImage*, int)
{
  EndSelf();
}

void CAdjustLocalColorTool::OnActiveLayerChanged(CTiledImage* image)
{
  if (image != m_pLayer)
    EndSelf();
}

void CAdjustLocalColorTool::RebindActiveImage(CTiledImage* image)
{
  if (image != m_pLayer)
    EndSelf();
}

void CAdjustLocalColorTool::RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits,
                                          int left, int top, int right, int bottom)
{
  if (!image || image != m_pLayer || view != PaintHost().GetActiveView())
    return;
  // The dialog is read before the preview flag is tested, because the read may change that very
  // flag.
  if (m_readDialog)
    m_readDialog();
  if (!m_bPreview)
    return;
  try
  {
    RenderLocalColorPreview(view, image, info, bits, RECT{left, top, right, bottom}, m_params, m_bSelected);
  }
  catch (const std::bad_alloc&)
  {
    // No preview for this repaint.
  }
}

// Draws the rectangle from the anchor to the given point in XOR mode, so a second call with the
// same point takes it off again. Callers must therefore erase with exactly the point they last
// drew.
void CAdjustLocalColorTool::DrawPick(POINT to)
{
  CPaintHost& host = PaintHost();
  CDC* dc = host.GetViewDC(m_pView, kXor, kPickGreen);
  if (!dc)
    return;
  const int l = m_ptAnchor.x, t = m_ptAnchor.y, r = to.x, b = to.y;
  host.DrawDCLine(dc, l, t, l, b);
  host.DrawDCLine(dc, l, b, r, b);
  host.DrawDCLine(dc, r, b, r, t);
  host.DrawDCLine(dc, r, t, l, t);
  host.ReleaseViewDC(m_pView, dc);
}

void CAdjustLocalColorTool::OnLButtonDown(UINT, int x, int y)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  CPaintHost& host = PaintHost();
  // The capture comes before the tests below, so a press that picks nothing keeps the old
  // reference but still gets its release in OnLButtonUp.
  host.SetViewCapture(m_pView);
  m_ptAnchor = m_ptLast = POINT{x, y};
  m_bPickShown = FALSE;
  POINT pixel;
  if (g_paintContext.ClientToImage(&m_ptAnchor, &pixel) != 1)
    return;
  DWORD value = 0;
  if (layer->GetPixel(pixel.x, pixel.y, &value) < 0)
    return;
  if (layer->m_nBits == 24)
    m_params.crReference = value & 0xFFFFFF; // a COLORREF already
  else
  {
    const BYTE index = BYTE(value);
    BYTE bgr[3];
    PixelColour(*layer, &index, bgr);
    m_params.crReference = ToColorRef(bgr);
  }
  // The rectangle has no size yet, but it is marked as shown so that the first move erases it with
  // m_ptLast, which still equals the anchor.
  DrawPick(m_ptAnchor);
  m_bPickShown = TRUE;
  if (m_refreshDialog)
    m_refreshDialog();
}

void CAdjustLocalColorTool::OnMouseMove(UINT, int x, int y)
{
  CPaintHost& host = PaintHost();
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer || !host.HasViewCapture(m_pView))
    return;
  const POINT at{x, y};
  POINT to;
  if (g_paintContext.ClientToImage(&at, &to) != 1)
    return;
  // The old outline must go before m_ptLast is overwritten, since only that point can erase it.
  if (m_bPickShown)
    DrawPick(m_ptLast);
  m_ptLast = at;
  DrawPick(m_ptLast);
  m_bPickShown = TRUE;
  POINT from;
  g_paintContext.ClientToImage(&m_ptAnchor, &from);
  const int left = std::min<int>(from.x, to.x), right = std::max<int>(from.x, to.x);
  const int top = std::min<int>(from.y, to.y), bottom = std::max<int>(from.y, to.y);
  // The right column and bottom row are excluded: a drag from (10, 10) to (14, 12) covers columns
  // 10 to 13 and rows 10 to 11, 8 pixels. A rectangle without area keeps the former reference and
  // would otherwise make the divisor below 0.
  if (right == left || bottom == top)
    return;
  // The mean of the rectangle's pixels, read a row at a time (0 outside).
  const int w = right - left, bpp = layer->GetBytesPerPixel();
  std::vector<BYTE> row(std::size_t(w) * std::size_t(bpp));
  // A channel sum can pass 32 bits: 5000 x 5000 pixels of 255 add up to 6,375,000,000.
  long long sum[3] = {0, 0, 0};
  for (int iy = top; iy < bottom; ++iy)
  {
    layer->GetRow(left, iy, w, row.data(), 0);
    for (int i = 0; i < w; ++i)
    {
      BYTE bgr[3];
      PixelColour(*layer, row.data() + std::size_t(i) * std::size_t(bpp), bgr);
      for (int c = 0; c < 3; ++c)
        sum[c] += bgr[c];
    }
  }
  // The mean is cut, not rounded: two pixels of 100 and 101 give 100.
  const long long n = static_cast<long long>(w) * (bottom - top);
  const BYTE mean[3] = {BYTE(sum[0] / n), BYTE(sum[1] / n), BYTE(sum[2] / n)};
  m_params.crReference = ToColorRef(mean);
  if (m_refreshDialog)
    m_refreshDialog();
}

void CAdjustLocalColorTool::OnLButtonUp(UINT, int, int)
{
  CPaintHost& host = PaintHost();
  if (!host.HasViewCapture(m_pView))
    return;
  host.ReleaseViewCapture(m_pView);
  // The grid is counted once at the release; during the drag only the reference follows the mouse.
  if (m_bDistribute)
    Distribute();
  // The repaint takes the pick rectangle off the screen.
  m_bPickShown = FALSE;
  host.InvalidateView(m_pView, nullptr, FALSE);
  host.UpdateView(m_pView);
}

void CAdjustLocalColorTool::AllocateDistribution(int width, int height)
{
  // The sizes are set only after the allocation succeeded, so an empty m_counts goes with a 0 x 0
  // grid and Distribute can test m_counts alone.
  m_counts.clear();
  m_nGridWidth = m_nGridHeight = 0;
  if (!m_pLayer || m_pLayer->m_nBits == 1 || width <= 0 || height <= 0)
    return;
  try
  {
    m_counts.assign(std::size_t(width) * std::size_t(height), 0);
    m_nGridWidth = width;
    m_nGridHeight = height;
  }
  catch (const std::bad_alloc&)
  {
    PaintHost().ShowMemoryError();
  }
}

void CAdjustLocalColorTool::Distribute()
{
  if (m_counts.empty())
    return;
  try
  {
    LocalColorDistribution(m_params, g_paintContext.GetActiveImage(nullptr), MaskedSelection(), m_counts.data(),
                           m_nGridWidth, m_nGridHeight);
  }
  catch (...)
  {
    ReportCaughtException();
  }
  // The dialog is refreshed after a failure too, since the counts may have changed by then.
  if (m_refreshDialog)
    m_refreshDialog();
}

BOOL CAdjustLocalColorTool::OnOK()
{
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return FALSE;
  try
  {
    if (layer->m_nBits == 24)
    {
      // The progress lives inside the try block, so it is destroyed before the failure is
      // reported. The palette change below has no rows to step through and gets none.
      CTimedProgressCtrl progress(layer->m_nHeight, nullptr);
      ApplyLocalColor(m_params, layer, &progress);
    }
    else
      ApplyLocalColor(m_params, layer, nullptr);
  }
  catch (...)
  {
    ReportCaughtException();
  }
  PaintHost().PostToolCommand(kClearAllTools);
  RefreshView();
  return TRUE;
}

void CAdjustLocalColorTool::OnCancel()
{
  PaintHost().PostToolCommand(kClearAllTools);
  RefreshView();
}

void CAdjustLocalColorTool::RefreshView()
{
  CPaintHost& host = PaintHost();
  host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
}

void RenderLocalColorPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, const RECT& drawn,
                             const LOCALCOLORPARAMS& params, BOOL whiten)
{
  if (!image || !info || !bits)
    return;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int width = header.biWidth, height = header.biHeight;
  if (width <= 0 || height <= 0)
    return;
  // One rule serves all runs of this repaint, so a colour worked out in one run can be found in
  // the cache by the next.
  CLocalColorRule rule(params, whiten);
  if (image->m_nBits == 8)
  {
    // Every pixel of a colour changes with its entry, selected or not.
    if (header.biBitCount == 8)
      rule.MapPalette(info->bmiColors, 256);
    return;
  }
  if (image->m_nBits != 24 || header.biBitCount != 24)
    return;
  const int stride = AdjustDibStride(width, 24);
  ADJUSTPREVIEWAREA area;
  if (!AdjustPreviewArea(view, image, drawn, width, height, &area))
    return;
  ForEachSelectedRun(view, image, drawn, area, [&](int row, int column, int count) {
    // Rows are counted from the top but stored from the bottom: with height 100, row 0 starts 99
    // strides into the buffer. A stride is more than width * 3 when rows are padded, as 5 pixels
    // take 16 bytes.
    rule.MapPixels(bits + std::size_t(height - 1 - row) * std::size_t(stride) + std::size_t(column) * 3, count);
  });
}
