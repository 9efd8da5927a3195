/*
 * Runs a derived tool's RunFilter in two ways: over the display buffer when the view repaints, and
 * over the layer's own pixels on OK, block by block. CreateDialog and OnActiveLayerChanged set
 * m_pLayer, which decides both what RenderPreview draws for and what OnOK changes. A preview that
 * runs out of memory is dropped silently, while a failed apply is reported once the layer's pixels
 * have been put back.
 */
#include "adjust/FilterFrame.h"

#include "adjust/AdjustPreview.h"
#include "adjust/FilterRestore.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <new>
#include <vector>

namespace
{
constexpr UINT kClearAllTools = 745;
} // namespace

CFilterFrameTool::CFilterFrameTool(UINT command) : m_nOwnCommand(command) {}

CFilterFrameTool::~CFilterFrameTool()
{
  // The page was made with a reference to this tool, so it is destroyed here while the frame's
  // other members still exist.
  m_pDialog.reset();
}

void CFilterFrameTool::CreateDialog(const char* dialogName)
{
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!layer)
    return;
  m_pLayer = layer;
  // Set before the page is made, so that a page reading the flag while it is built finds the
  // layer's state.
  m_bOkEnabled = layer->m_nSepType == 2 ? TRUE : FALSE;
  m_pDialog = MakeToolPage(dialogName, *this);
}

void CFilterFrameTool::OnActiveLayerChanged(CTiledImage* image)
{
  m_pLayer = image;
  m_bOkEnabled = image && image->m_nSepType == 2 ? TRUE : FALSE;
  // The cast gives null both without a dialog and for a page that is no CFilterFramePage; then
  // only the flag is updated.
  if (auto* page = dynamic_cast<CFilterFramePage*>(m_pDialog.get()))
    page->EnableOK(m_bOkEnabled);
}

void CFilterFrameTool::RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int, int,
                                     int, int)
{
  if (view != m_pView || !image || image != m_pLayer || image->m_nBits != 8 || !PreviewOn())
    return;
  DrawPreview(view, info, bits);
}

void CFilterFrameTool::DrawPreview(COstrelView* view, BITMAPINFO* info, BYTE* bits)
{
  try
  {
    RenderFilterPreview(info, bits, PaintHost().GetViewZoom(view), Passes(),
                        [this](BYTE* p, int w, int h, int stride, CTimedProgressCtrl* progress) {
                          RunFilter(p, w, h, stride, progress);
                        });
  }
  catch (const std::bad_alloc&)
  {
    // No preview for this repaint.
  }
}

void CFilterFrameTool::Apply(CTiledImage* layer)
{
  // The filter gets no progress of its own here, since ApplyFilterInBlocks steps one window over
  // the bands.
  ApplyFilterInBlocks(layer, Margin(), [this](BYTE* p, int w, int h, int stride) { RunFilter(p, w, h, stride, nullptr); });
}

void CFilterFrameTool::OnOK()
{
  // OK is enabled only for a grey layer, but the layer may have changed
  // kind since; the filters read one byte a pixel.
  if (m_pLayer && m_pLayer->m_nBits == 8)
  {
    try
    {
      Apply(m_pLayer);
    }
    catch (...)
    {
      ReportCaughtException();
    }
  }
  // Also reached after a failed or skipped apply, so the tool's command is posted then too.
  RefreshView();
  PaintHost().PostToolCommand(m_nOwnCommand);
}

void CFilterFrameTool::OnCancel()
{
  PaintHost().PostToolCommand(kClearAllTools);
}

void CFilterFrameTool::RefreshView()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void ApplyFilterInBlocks(CTiledImage* layer, int margin, const PICTUREFILTER& filter)
{
  if (!layer || layer->m_nBits != 8 || !layer->m_bTilesAllocated || layer->m_nWidth <= 0 || layer->m_nHeight <= 0)
    return;
  const int W = layer->m_nWidth, H = layer->m_nHeight;
  const int blockW = std::max(layer->m_nTileWidth, 1);
  // The inner and outer max keep a zero interleave or tile height from giving a step of 0, with
  // which the loop over y0 would not end. Tiles 64 high with an interleave of 4 give blocks of 256
  // rows.
  const int blockH = std::max(layer->m_nTileHeight * std::max(layer->m_nInterleave, 1), 1);
  margin = std::max(margin, 0);

  // Margins reach into blocks already written, so the source must be a copy: read from the layer
  // itself, those pixels would be filtered twice.
  CTiledImage copy(*layer, FALSE);
  CFilterRestore restore(layer, &copy);
  CTimedProgressCtrl progress(H, nullptr);
  std::vector<BYTE> block;
  RestoreOnFailure(restore, [&] {
    for (int y0 = 0; y0 < H; y0 += blockH)
    {
      StepOrBreak(progress, y0);
      const int y1 = std::min(y0 + blockH, H);
      // With H 600, blockH 256 and margin 5, the band at y0 = 256 reads rows 251 to 516, 266 in
      // all. Its own first row is then row 5 of the block, which is why the write below skips y0 -
      // ry0 rows and x0 - rx0 columns.
      const int ry0 = std::max(y0 - margin, 0), ry1 = std::min(y1 + margin, H);
      for (int x0 = 0; x0 < W; x0 += blockW)
      {
        const int x1 = std::min(x0 + blockW, W);
        const int rx0 = std::max(x0 - margin, 0), rx1 = std::min(x1 + margin, W);
        const int bw = rx1 - rx0, bh = ry1 - ry0;
        block.resize(size_t(bw) * size_t(bh));
        for (int y = ry0; y < ry1; ++y)
          copy.ReadRowSpan(block.data() + size_t(y - ry0) * size_t(bw), y, rx0, bw);
        filter(block.data(), bw, bh, bw);
        for (int y = y0; y < y1; ++y)
        {
          // Noted before the write, so that a PutRow failing part way is covered by the restore as
          // well.
          restore.Save(x0, y, x1 - x0);
          layer->PutRow(x0, y, x1 - x0, block.data() + size_t(y - ry0) * size_t(bw) + size_t(x0 - rx0));
        }
      }
    }
  });
  // No undo step: older records of the layer no longer fit around the change.
  AppState().m_undo.ForgetImage(layer);
}

void RenderFilterPreview(BITMAPINFO* info, BYTE* bits, int zoom, int passes,
                         const std::function<void(BYTE*, int, int, int, CTimedProgressCtrl*)>& filter)
{
  if (!info || !bits)
    return;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // A top-down bitmap has a negative biHeight, fails the next test and gets no preview.
  const int width = header.biWidth, height = header.biHeight;
  if (width <= 0 || height <= 0 || header.biBitCount != 8)
    return;
  const int stride = AdjustDibStride(width, 8);
  if (zoom < 2)
  {
    CTimedProgressCtrl progress(height * std::max(passes, 1), nullptr);
    filter(bits, width, height, stride, &progress);
    return;
  }
  // The division drops the remainder: at zoom 3 a buffer 100 wide shrinks to 33. A side shorter
  // than the zoom gives 0, and the buffer stays unfiltered.
  const int sw = width / zoom, sh = height / zoom;
  if (sw <= 0 || sh <= 0)
    return;
  const int sstride = AdjustDibStride(sw, 8);
  std::vector<BYTE> small(size_t(sstride) * size_t(sh));
  if (CPaintContext::ScaleBuffer(bits, 0, 0, width, height, stride, height, 8, small.data(), sw, sh, sstride, 0) != 0)
    return;
  {
    CTimedProgressCtrl progress(sh * std::max(passes, 1), nullptr);
    filter(small.data(), sw, sh, sstride, &progress);
  }
  CPaintContext::ScaleBuffer(small.data(), 0, 0, sw, sh, sstride, sh, 8, bits, width, height, stride, 0);
}
