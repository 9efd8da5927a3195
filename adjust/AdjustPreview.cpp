/*
 * Shows an adjustment in the display buffer without writing to the layer. RenderAdjustPreview
 * changes the buffer's colour table for palette layers; for the others AdjustPreviewArea limits
 * the work to a rectangle and ForEachSelectedRun splits its rows into selected runs, which are
 * mapped in place. Coordinates pass through three systems: client, buffer (client minus the drawn
 * corner) and layer pixels, with the host converting between client and layer.
 */
#include "adjust/AdjustPreview.h"

#include "adjust/AdjustMap.h"
#include "imaging/AppState.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <vector>

int AdjustDibStride(int width, int bits)
{
  // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which take 4 words
  // or 16 bytes.
  return ((width * bits + 31) / 32) * 4;
}

namespace
{

void MapRun(const CAdjustMap& map, AdjustKind kind, BYTE* p, int count)
{
  if (kind == AdjustKind::Pixels24)
    map.MapPixels(p, count);
  else
    map.MapDisplayIndices(p, count);
}

const SELECTIONSTATE* ActiveMaskedSelection()
{
  CAppState& app = AppState();
  if (!app.m_bRegionValid || !app.m_pSelectionSource)
    return nullptr;
  const SELECTIONSTATE* sel = app.m_pSelectionSource->GetActiveSelection();
  // A selection without a mask answers null, so callers treat it like no selection.
  return sel && sel->m_pSelectionMask ? sel : nullptr;
}

} // namespace

void RenderAdjustPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, const RECT& drawn,
                         const CAdjustMap& map)
{
  if (!image || !info || !bits)
    return;
  const AdjustKind kind = AdjustKindOf(*image);
  if (!map.Handles(kind))
    return;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  const int width = header.biWidth;
  const int height = header.biHeight;
  if (width <= 0 || height <= 0)
    return;
  if (kind == AdjustKind::Palette)
  {
    if (header.biBitCount > 8)
      return;
    // In a bitmap header biClrUsed 0 means the full table for the depth, so 8 bits give 1 << 8 =
    // 256 entries.
    const int colours = header.biClrUsed ? int(header.biClrUsed) : 1 << header.biBitCount;
    map.MapPalette(info->bmiColors, std::min(colours, 256));
    return;
  }
  const int bpp = kind == AdjustKind::Pixels24 ? 3 : 1;
  // The byte offsets below assume this pixel size; another depth would put them on the wrong
  // bytes.
  if (header.biBitCount != bpp * 8)
    return;
  const int stride = AdjustDibStride(width, header.biBitCount);

  ADJUSTPREVIEWAREA area;
  if (!AdjustPreviewArea(view, image, drawn, width, height, &area))
    return;
  ForEachSelectedRun(view, image, drawn, area, [&](int row, int column, int count) {
    // Runs count rows from the top but the buffer is stored bottom-up: with height 100, row 0 lies
    // at stored row 99.
    MapRun(map, kind, bits + size_t(height - 1 - row) * stride + size_t(column) * bpp, count);
  });
}

bool AdjustPreviewArea(COstrelView* view, CTiledImage* image, const RECT& drawn, int width, int height,
                       ADJUSTPREVIEWAREA* area)
{
  *area = {0, 0, width, height, false};
  const SELECTIONSTATE* sel = ActiveMaskedSelection();
  if (!sel)
    return width > 0 && height > 0;
  // The selection rectangle in client coordinates, cut to the drawn part of
  // the buffer.
  CPaintHost& host = PaintHost();
  const RECT& rc = sel->m_rcSelection;
  POINT tl{rc.left, rc.top}, br{rc.right, rc.bottom}, ctl, cbr;
  if (host.ViewImageToClient(view, image, &tl, &ctl) < 0 || host.ViewImageToClient(view, image, &br, &cbr) < 0)
    return false;
  const int left = std::max<int>({ctl.x, drawn.left, 0});
  const int top = std::max<int>(ctl.y, drawn.top);
  // The right edge is held by the buffer's width as well as by the drawn rectangle, so no run
  // reaches past the end of a buffer row.
  const int right = std::min<int>({cbr.x, drawn.right, drawn.left + width});
  const int bottom = std::min<int>({cbr.y, drawn.bottom, drawn.top + height});
  if (left >= right || top >= bottom)
    return false;
  *area = {left - drawn.left, top - drawn.top, right - drawn.left, bottom - drawn.top, true};
  return true;
}

void ForEachSelectedRun(COstrelView* view, CTiledImage* image, const RECT& drawn, const ADJUSTPREVIEWAREA& area,
                        const std::function<void(int row, int column, int count)>& run)
{
  const SELECTIONSTATE* sel = area.selected ? ActiveMaskedSelection() : nullptr;
  if (!sel)
  {
    for (int row = area.top; row < area.bottom; ++row)
      run(row, area.left, area.right - area.left);
    return;
  }
  CPaintHost& host = PaintHost();
  const RECT& rc = sel->m_rcSelection;
  const int left = drawn.left + area.left, right = drawn.left + area.right;
  const int top = drawn.top + area.top, bottom = drawn.top + area.bottom;

  // Layer column of every client column of the area (the view's mapping:
  // one layer pixel per zoom step at n:1, every n-th at 1:n), and the span of
  // mask bytes a row needs.
  std::vector<int> column(size_t(right - left));
  // The span starts out empty: for a rectangle from 10 to 50 it is 50 to 9. It stays so when no
  // column hits the rectangle, which the test after the loop detects.
  int spanLeft = rc.right, spanRight = rc.left - 1;
  for (int cx = left; cx < right; ++cx)
  {
    // Columns are mapped once, along the top row, and reused for every row; this relies on the
    // layer column not depending on the client row.
    POINT client{cx, top}, pixel;
    host.ViewClientToImage(view, image, &client, &pixel);
    column[size_t(cx - left)] = pixel.x;
    if (pixel.x >= rc.left && pixel.x < rc.right)
    {
      spanLeft = std::min<int>(spanLeft, pixel.x);
      spanRight = std::max<int>(spanRight, pixel.x);
    }
  }
  if (spanLeft > spanRight)
    return;
  std::vector<BYTE> mask(size_t(spanRight - spanLeft + 1));
  CTiledImage* maskImage = sel->m_pSelectionMask;
  for (int cy = top; cy < bottom; ++cy)
  {
    POINT client{left, cy}, pixel;
    host.ViewClientToImage(view, image, &client, &pixel);
    if (pixel.y < rc.top || pixel.y >= rc.bottom)
      continue;
    // The mask has its origin at the selection rectangle's corner, hence the subtraction of
    // rc.left and rc.top.
    maskImage->GetRow(spanLeft - rc.left, pixel.y - rc.top, int(mask.size()), mask.data(), 255);
    // Runs of display pixels whose layer pixel is selected.
    int start = -1;
    // The loop goes one step past the last column, where on stays false, so that a run touching
    // the right edge is closed too.
    for (int cx = left; cx <= right; ++cx)
    {
      bool on = false;
      if (cx < right)
      {
        const int x = column[size_t(cx - left)];
        // The range tests must come first, as columns outside the span have no byte in mask.
        on = x >= spanLeft && x <= spanRight && mask[size_t(x - spanLeft)] != 255;
      }
      if (on && start < 0)
        start = cx;
      else if (!on && start >= 0)
      {
        // With drawn.left 10, a run from client column 12 up to but not including 15 is reported
        // as column 2, count 3.
        run(cy - drawn.top, start - drawn.left, cx - start);
        start = -1;
      }
    }
  }
}
