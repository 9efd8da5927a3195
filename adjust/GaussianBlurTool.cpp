/*
 * Connects the blur dialog's settings to the Gaussian filter in two ways. On a repaint, the
 * displayed pixels are copied out of the view's buffer, blurred in the copy and written back where
 * the selection allows, so the layer itself is not touched. On OK, the active layer is blurred,
 * and both OK and Cancel then post the command that ends the tool and repaint the view.
 */
#include "adjust/GaussianBlurTool.h"

#include "adjust/AdjustPreview.h"
#include "adjust/GaussianBlur.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "imaging/ToolFactory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr UINT kClearAllTools = 745;

} // namespace

CGaussianBlurTool::CGaussianBlurTool()
{
  m_pPreviewImage = g_paintContext.GetActiveImage(nullptr);
  m_pDialog = MakeToolPage("CGaussianBlurDlg", *this);
  RefreshView();
}

CGaussianBlurTool::~CGaussianBlurTool()
{
  m_pDialog.reset();
}

void CGaussianBlurTool::RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left,
                                      int top, int right, int bottom)
{
  // Repaints of another view or layer, or with Preview off, leave the display buffer as it was
  // drawn.
  if (view != m_pView || !image || image != m_pPreviewImage || !m_settings.bPreview)
    return;
  RenderGaussianPreview(view, image, info, bits, RECT{left, top, right, bottom}, GaussianSigma(m_settings.nRadius));
}

void CGaussianBlurTool::OnOK()
{
  try
  {
    CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
    // The radius is held to 1..100 before it becomes a sigma, so a setting of 0 blurs like 1.
    if (CanGaussianBlur(image))
      GaussianBlurLayer(image, GaussianSigma(std::clamp(m_settings.nRadius, 1, 100)));
  }
  catch (...)
  {
    ReportCaughtException();
  }
  // Stands after the catch, so the tool ends and the view repaints even when the blur failed.
  PaintHost().PostToolCommand(kClearAllTools);
  RefreshView();
}

void CGaussianBlurTool::OnCancel()
{
  PaintHost().PostToolCommand(kClearAllTools);
  RefreshView();
}

void CGaussianBlurTool::RefreshView()
{
  PaintHost().InvalidateView(m_pView, nullptr, TRUE);
}

void RenderGaussianPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, const RECT& drawn,
                           double sigma)
{
  if (!image || !info || !bits)
    return;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int width = header.biWidth, height = header.biHeight;
  // Other depths give 0 and are turned away below, as is a buffer whose depth differs from the
  // layer's, since one bpp serves for both.
  const int bpp = image->m_nBits == 24 ? 3 : image->m_nBits == 8 ? 1 : 0;
  if (width <= 0 || height <= 0 || bpp == 0 || header.biBitCount != bpp * 8)
    return;
  const int stride = AdjustDibStride(width, header.biBitCount);

  ADJUSTPREVIEWAREA part;
  if (!AdjustPreviewArea(view, image, drawn, width, height, &part))
    return;
  const int left = part.left, top = part.top;
  const int w = part.right - left, h = part.bottom - top;
  const size_t rowBytes = size_t(w) * size_t(bpp);
  std::vector<BYTE> area(rowBytes * size_t(h));
  // Turns a top-down row into its place in the bottom-up buffer: with height 100, row 0 starts 99
  // strides in.
  auto displayRow = [&](int y) { return bits + size_t(height - 1 - y) * size_t(stride) + size_t(left) * size_t(bpp); };
  for (int y = 0; y < h; ++y)
    std::memcpy(area.data() + size_t(y) * rowBytes, displayRow(top + y), rowBytes);
  GaussianFilterPicture(area.data(), w, h, int(rowBytes), bpp, TRUE, TRUE, sigma);

  // With a selection a displayed pixel changes only over a selected layer
  // pixel, found with the view's own mapping.
  ForEachSelectedRun(view, image, drawn, part, [&](int row, int column, int count) {
    // Row and column count from the buffer's corner, so top and left are subtracted to find the
    // pixel in the copy.
    std::memcpy(bits + size_t(height - 1 - row) * size_t(stride) + size_t(column) * size_t(bpp),
                area.data() + size_t(row - top) * rowBytes + size_t(column - left) * size_t(bpp),
                size_t(count) * size_t(bpp));
  });
}
