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

const SELECTIONSTATE* MaskedSelection()
{
  CAppState& app = AppState();
  if (!app.m_bRegionValid || !app.m_pSelectionSource)
    return nullptr;
  const SELECTIONSTATE* sel = app.m_pSelectionSource->GetActiveSelection();
  return sel && sel->m_pSelectionMask ? sel : nullptr;
}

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
  if (view != m_pView || !image || image != m_pPreviewImage || !m_settings.bPreview)
    return;
  RenderGaussianPreview(view, image, info, bits, RECT{left, top, right, bottom}, GaussianSigma(m_settings.nRadius));
}

void CGaussianBlurTool::OnOK()
{
  try
  {
    CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
    if (CanGaussianBlur(image))
      GaussianBlurLayer(image, GaussianSigma(std::clamp(m_settings.nRadius, 1, 100)));
  }
  catch (...)
  {
    ReportCaughtException();
  }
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
  const int bpp = image->m_nBits == 24 ? 3 : image->m_nBits == 8 ? 1 : 0;
  if (width <= 0 || height <= 0 || bpp == 0 || header.biBitCount != bpp * 8)
    return;
  const int stride = AdjustDibStride(width, header.biBitCount);

  // The area in buffer columns and top-down buffer rows.
  int left = 0, top = 0, right = width, bottom = height;
  const SELECTIONSTATE* sel = MaskedSelection();
  CPaintHost& host = PaintHost();
  if (sel)
  {
    const RECT& rc = sel->m_rcSelection;
    POINT tl{rc.left, rc.top}, br{rc.right, rc.bottom}, ctl, cbr;
    if (host.ViewImageToClient(view, image, &tl, &ctl) < 0 || host.ViewImageToClient(view, image, &br, &cbr) < 0)
      return;
    left = std::max<int>(ctl.x, drawn.left) - drawn.left;
    top = std::max<int>(ctl.y, drawn.top) - drawn.top;
    right = std::min<int>(cbr.x, drawn.right) - drawn.left;
    bottom = std::min<int>(cbr.y, drawn.bottom) - drawn.top;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width);
    bottom = std::min(bottom, height);
    if (left >= right || top >= bottom)
      return;
  }
  const int w = right - left, h = bottom - top;
  const size_t rowBytes = size_t(w) * size_t(bpp);
  std::vector<BYTE> area(rowBytes * size_t(h));
  auto displayRow = [&](int y) { return bits + size_t(height - 1 - y) * size_t(stride) + size_t(left) * size_t(bpp); };
  for (int y = 0; y < h; ++y)
    std::memcpy(area.data() + size_t(y) * rowBytes, displayRow(top + y), rowBytes);
  GaussianFilterPicture(area.data(), w, h, int(rowBytes), bpp, TRUE, TRUE, sigma);

  if (!sel)
  {
    for (int y = 0; y < h; ++y)
      std::memcpy(displayRow(top + y), area.data() + size_t(y) * rowBytes, rowBytes);
    return;
  }
  // With a selection a displayed pixel changes only over a selected layer
  // pixel, found with the view's own mapping.
  const RECT& rc = sel->m_rcSelection;
  std::vector<BYTE> mask(size_t(std::max<LONG>(rc.right - rc.left, 1)));
  std::vector<int> column(static_cast<size_t>(w));
  for (int x = 0; x < w; ++x)
  {
    POINT client{drawn.left + left + x, drawn.top + top}, pixel;
    host.ViewClientToImage(view, image, &client, &pixel);
    column[size_t(x)] = pixel.x - rc.left;
  }
  for (int y = 0; y < h; ++y)
  {
    POINT client{drawn.left + left, drawn.top + top + y}, pixel;
    host.ViewClientToImage(view, image, &client, &pixel);
    const int my = pixel.y - rc.top;
    if (my < 0 || my >= rc.bottom - rc.top)
      continue;
    sel->m_pSelectionMask->GetRow(0, my, int(mask.size()), mask.data(), 255);
    BYTE* out = displayRow(top + y);
    const BYTE* in = area.data() + size_t(y) * rowBytes;
    for (int x = 0; x < w; ++x)
    {
      const int mx = column[size_t(x)];
      if (mx < 0 || mx >= int(mask.size()) || mask[size_t(mx)] == 255)
        continue;
      std::memcpy(out + size_t(x) * size_t(bpp), in + size_t(x) * size_t(bpp), size_t(bpp));
    }
  }
}
