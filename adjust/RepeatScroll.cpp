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
