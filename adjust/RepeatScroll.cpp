#include "adjust/RepeatScroll.h"

#include "adjust/SpaceTools.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolErrors.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

int Wrap(std::int64_t v, int n) { return static_cast<int>(((v % n) + n) % n); }

// count pixels of plane row y from column x: through the repeat inside its
// extent, from the layer's own pixels (wrapped) outside it.
void ReadPatternRow(CTiledImage* layer, const RECT& extent, int x, int y, int count, BYTE* dst)
{
  const int W = layer->m_nWidth, H = layer->m_nHeight, bpp = layer->GetBytesPerPixel();
  const bool rowInside = y >= extent.top && y < extent.bottom;
  for (int i = 0; i < count;)
  {
    const std::int64_t px = static_cast<std::int64_t>(x) + i;
    BYTE* at = dst + static_cast<std::size_t>(i) * bpp;
    if (rowInside && px >= extent.left && px < extent.right)
    {
      const int n = static_cast<int>(std::min<std::int64_t>(count - i, extent.right - px));
      int cx = static_cast<int>(px), cn = n;
      layer->GetRowClipped(&cx, y, &cn, at);
      i += n;
      continue;
    }
    const int wx = Wrap(px, W);
    int n = std::min(count - i, W - wx);
    if (rowInside && px < extent.left)
      n = static_cast<int>(std::min<std::int64_t>(n, extent.left - px));
    layer->ReadRowSpan(at, Wrap(y, H), wx, n);
    i += n;
  }
}

// Row j becomes its pixels from column c to the end, then from 0 to c, from
// row holding them as they are.
void WriteTurnedRow(CTiledImage* layer, int j, int c, const BYTE* row)
{
  const int W = layer->m_nWidth, bpp = layer->GetBytesPerPixel();
  layer->WriteRowSpan(row + static_cast<std::size_t>(c) * bpp, j, 0, W - c);
  layer->WriteRowSpan(row, j, W - c, c);
}

// Runs each step of putting the layer back on its own: one that fails (a
// tile lost with the swap file) does not keep the others from running. The
// failure that stopped the scroll is the one reported.
template <class Step>
void PutBackEach(int from, Step&& step)
{
  for (int k = from; k >= 0; --k)
    try
    {
      step(k);
    }
    catch (...)
    {
    }
}

// Each row becomes its pixels from column c to the end, then from 0 to c.
// When a row cannot be read or written, the rows already moved are moved
// back, so the layer is as it was wherever it can still be read.
void ScrollRowsInPlace(CTiledImage* layer, int c)
{
  const int W = layer->m_nWidth, H = layer->m_nHeight, bpp = layer->GetBytesPerPixel();
  std::vector<BYTE> row(static_cast<std::size_t>(W) * bpp + 16);
  CTimedProgressCtrl progress(H, "");
  int j = 0;
  bool read = false; // row holds row j as it was
  try
  {
    for (; j < H; ++j)
    {
      progress.Step(j);
      read = false;
      layer->ReadRowSpan(row.data(), j, 0, W);
      read = true;
      WriteTurnedRow(layer, j, c, row.data());
    }
  }
  catch (...)
  {
    PutBackEach(j, [&](int k) {
      if (k == j)
      {
        if (read)
          layer->WriteRowSpan(row.data(), j, 0, W);
        return;
      }
      layer->ReadRowSpan(row.data(), k, 0, W);
      WriteTurnedRow(layer, k, (W - c) % W, row.data());
    });
    throw;
  }
}

// Row j becomes row c + j, wrapped: the first c rows are kept aside for the
// end, the others move up as they are. When a row cannot be read or written,
// the rows already moved are put back: row k >= c went up into row k - c,
// the first c rows are kept aside; going from the last row moved up, each
// source is read before it is itself put back.
void ScrollColumnsInPlace(CTiledImage* layer, int c)
{
  const int W = layer->m_nWidth, H = layer->m_nHeight, bpp = layer->GetBytesPerPixel();
  const std::size_t stride = static_cast<std::size_t>(W) * bpp;
  const auto head = std::make_unique_for_overwrite<BYTE[]>(stride * c + 16);
  const auto row = std::make_unique_for_overwrite<BYTE[]>(stride + 16);
  CTimedProgressCtrl progress(H, "");
  for (int j = 0; j < c; ++j)
    layer->ReadRowSpan(&head[stride * j], j, 0, W);
  int j = 0;
  try
  {
    for (; j < H; ++j)
    {
      progress.Step(j);
      if (j + c < H)
      {
        layer->ReadRowSpan(row.get(), j + c, 0, W);
        layer->WriteRowSpan(row.get(), j, 0, W);
      }
      else
        layer->WriteRowSpan(&head[stride * (j + c - H)], j, 0, W);
    }
  }
  catch (...)
  {
    PutBackEach(j, [&](int k) {
      if (k < c)
        layer->WriteRowSpan(&head[stride * k], k, 0, W);
      else
      {
        layer->ReadRowSpan(row.get(), k - c, 0, W);
        layer->WriteRowSpan(row.get(), k, 0, W);
      }
    });
    throw;
  }
}

} // namespace

void RepeatScrollLayer(CTiledImage* layer, int c, BOOL horizontal)
{
  if (!layer || layer->m_nWidth <= 0 || layer->m_nHeight <= 0)
    return;
  const BOOL repeat = layer->m_bRepeat;
  layer->m_bRepeat = TRUE;
  const int W = layer->m_nWidth, H = layer->m_nHeight, bpp = layer->GetBytesPerPixel();
  const int dx = horizontal ? c : 0, dy = horizontal ? 0 : c;
  const RECT extent = layer->GetRepeatExtent();
  // Where the pattern beside the layer is the layer itself again along the
  // scroll (no copy turned, mirrored or dropped in that direction), row j of
  // the result is row j turned about column c, or the whole row c + j: the
  // layer moves row by row without holding it whole.
  const int type = layer->m_nRepeatType;
  const bool plainWrap = type <= 0 || type > 20;
  if (horizontal ? plainWrap || type == 1 : plainWrap || type == 2)
  {
    try
    {
      if (horizontal)
        ScrollRowsInPlace(layer, Wrap(c, W));
      else
        ScrollColumnsInPlace(layer, Wrap(c, H));
    }
    catch (...)
    {
      layer->m_bRepeat = repeat;
      throw;
    }
    layer->m_bRepeat = repeat;
    layer->m_bModified = TRUE;
    return;
  }
  try
  {
    // The whole layer is held as rows while it moves.
    const std::size_t stride = static_cast<std::size_t>(W) * bpp;
    // Every byte is read into before it is written out: no clearing.
    const auto rows = std::make_unique_for_overwrite<BYTE[]>(stride * H);
    CTimedProgressCtrl progress(H, "");
    for (int j = 0; j < H; ++j)
    {
      progress.Step(j);
      ReadPatternRow(layer, extent, dx, dy + j, W, &rows[stride * j]);
    }
    for (int j = 0; j < H; ++j)
    {
      progress.Step(j);
      layer->PutRow(0, j, W, &rows[stride * j]);
    }
  }
  catch (...)
  {
    layer->m_bRepeat = repeat;
    throw;
  }
  layer->m_bRepeat = repeat;
  layer->m_bModified = TRUE;
}

BOOL CRepeatScrollTool::OnSetCursor(CWnd*, UINT, UINT)
{
  PaintHost().SetResourceCursor(m_bHorizontal ? 279 : 280);
  return TRUE;
}

void CRepeatScrollTool::OnKeyDown(UINT key, UINT, UINT)
{
  if (key != VK_SPACE_BAR)
    return;
  CTiledImage* layer = g_paintContext.GetActiveImage(nullptr);
  if (!layer)
    return;
  const BOOL repeat = layer->m_bRepeat;
  layer->m_bRepeat = TRUE; // the cursor maps into the repeat's copies too
  const POINT c = LayerPixelUnderCursor(m_pView, layer);
  layer->m_bRepeat = repeat;
  try
  {
    RepeatScrollLayer(layer, m_bHorizontal ? c.x : c.y, m_bHorizontal);
  }
  catch (...)
  {
    ReportCaughtException();
  }
  PaintHost().InvalidateView(PaintHost().GetActiveView(), nullptr, TRUE);
}
