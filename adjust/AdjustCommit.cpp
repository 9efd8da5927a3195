/*
 * Writes an adjustment map into a layer as one undo step. CommitAdjustment works out the area, has
 * the undo manager save the old state, then reads each row piece of a block, maps it in a buffer
 * and puts it back through the masked writer; palette layers skip the blocks and change their
 * colour entries. CommitAdjustmentInView runs this for a view and turns the user's break into a
 * message and a FALSE answer.
 */
#include "adjust/AdjustCommit.h"

#include "adjust/AdjustMap.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "imaging/PaintHost.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <vector>

ADJUSTBLOCK TileBandBlock(const CTiledImage& image)
{
  ADJUSTBLOCK block;
  block.cx = std::max(1, image.m_nTileWidth);
  block.cy = std::max(1, image.m_nInterleave * image.m_nTileHeight);
  return block;
}

RECT AdjustCommitArea(const CTiledImage& image)
{
  RECT area{0, 0, image.m_nWidth, image.m_nHeight};
  CAppState& app = AppState();
  if (!app.m_bRegionValid || !app.m_pSelectionSource)
    return area;
  const SELECTIONSTATE* sel = app.m_pSelectionSource->GetActiveSelection();
  if (!sel)
    return area;
  const RECT& rc = sel->m_rcSelection;
  // A selection rectangle without extent counts as no selection, so the whole layer is taken.
  if (rc.right <= rc.left || rc.bottom <= rc.top)
    return area;
  area.left = std::max<int>(rc.left, 0);
  area.top = std::max<int>(rc.top, 0);
  area.right = std::min<int>(rc.right, image.m_nWidth);
  area.bottom = std::min<int>(rc.bottom, image.m_nHeight);
  // Here the selection has extent but misses the layer: on a layer 100 wide, columns 120 to 150
  // are cut to left 120 and right 100. The answer must be empty, not the whole layer.
  if (area.right <= area.left || area.bottom <= area.top)
    return RECT{0, 0, 0, 0};
  return area;
}

BOOL CommitAdjustment(CTiledImage* image, const CAdjustMap& map, ADJUSTBLOCK block)
{
  if (!image || image->m_nBits == 1)
    return FALSE;
  const AdjustKind kind = AdjustKindOf(*image);
  if (!map.Handles(kind))
    return FALSE;
  const RECT area = AdjustCommitArea(*image);
  image->m_bModified = TRUE;

  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  if (kind == AdjustKind::Palette)
  {
    undo.SavePalette();
    undo.EndStep();
    if (image->m_pPalette)
      map.MapPalette(image->m_pPalette, 256);
    return TRUE;
  }
  // The save has to precede the first PutSpanMasked, while the layer still holds its old pixels.
  if (area.right > area.left)
    undo.SaveRect(area);
  undo.EndStep();
  if (area.right <= area.left)
    return TRUE;

  const int bpp = kind == AdjustKind::Pixels24 ? 3 : 1;
  // A block size of 0 would keep the loops below from advancing.
  block.cx = std::max(1, block.cx);
  block.cy = std::max(1, block.cy);
  std::vector<BYTE> row(size_t(block.cx) * bpp + 1);
  CTimedProgressCtrl progress(area.bottom - area.top, nullptr);
  for (int by = area.top; by < area.bottom; by += block.cy)
  {
    // The break is thrown only between block rows, so no block row is left half written.
    StepOrBreak(progress, by - area.top);
    const int ey = std::min<int>(by + block.cy, area.bottom);
    for (int bx = area.left; bx < area.right; bx += block.cx)
    {
      const int w = std::min<int>(block.cx, area.right - bx);
      for (int y = by; y < ey; ++y)
      {
        image->GetRow(bx, y, w, row.data(), 0xFFFFFFFF);
        if (bpp == 3)
          map.MapPixels(row.data(), w);
        else
          map.MapIndices(row.data(), w);
        CPaintContext::PutSpanMasked(image, bx, y, w, row.data());
      }
    }
  }
  return TRUE;
}

BOOL CommitAdjustmentInView(COstrelView* view, CTiledImage* image, const CAdjustMap& map, ADJUSTBLOCK block)
{
  BOOL done = TRUE;
  try
  {
    CommitAdjustment(image, map, block);
  }
  catch (int id)
  {
    if (id != IDS_USER_BREAK)
      throw;
    done = FALSE;
  }
  // Repaint after a break as well, since the block rows already written stay in the layer.
  PaintHost().InvalidateView(view, nullptr, TRUE);
  if (!done)
    PaintHost().ShowMessage(IDS_USER_BREAK);
  return done;
}
