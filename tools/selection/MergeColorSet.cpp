// The merge-colour set and the merge.
#include "tools/selection/MergeColorSet.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

BOOL CMergeColorSet::AddColor(int index)
{
  // The limit is tested before membership, so a full set refuses even a colour it already holds.
  // CollectMergeColors stops at the first FALSE, which keeps it to one beep.
  if (m_nCount >= kMaxColors)
  {
    PaintHost().MessageBeep();
    return FALSE;
  }
  index &= 0xFF;
  // A colour is in m_anList exactly once while its state is not MERGE_NOT_IN_SET. Adding one that
  // is switched off just turns it on again, at its old position.
  if (m_anState[index] == MERGE_NOT_IN_SET)
    m_anList[m_nCount++] = index;
  m_anState[index] = MERGE_ON;
  return TRUE;
}

void CMergeColorSet::RemoveColor(int index)
{
  if (m_nCount == 0 || index < 0 || index > 255 || m_anState[index] == MERGE_NOT_IN_SET)
    return;
  m_anState[index] = MERGE_NOT_IN_SET;
  int* end = m_anList + m_nCount;
  int* at = std::find(m_anList, end, index);
  if (at != end)
  {
    // Closing the gap keeps the order of the rest: removing 9 from 5, 9, 12 leaves 5, 12, and
    // later positions drop by one.
    std::copy(at + 1, end, at);
    --m_nCount;
  }
}

void CMergeColorSet::RemoveColorAt(int position)
{
  if (position >= 0 && position < m_nCount)
    RemoveColor(m_anList[position]);
}

void CMergeColorSet::ToggleAt(int position)
{
  if (position < 0 || position >= m_nCount)
    return;
  int& state = m_anState[m_anList[position]];
  // The colour keeps its place in the list when off; MergeColorsInArea replaces only colours that
  // are MERGE_ON.
  state = state == MERGE_ON ? MERGE_OFF : MERGE_ON;
}

void CMergeColorSet::Reset()
{
  // Old list entries may stay, because positions from m_nCount on are not read.
  m_nCount = 0;
  std::fill(std::begin(m_anState), std::end(m_anState), MERGE_NOT_IN_SET);
}

void CollectMergeColors(CMergeColorSet& set, CTiledImage* layer, POINT a, POINT b, BOOL add)
{
  if (!layer)
    return;
  const int left = std::min(a.x, b.x);
  // The corners may come in either order and both belong to the area: x of 7 and 4 gives the
  // columns 4 to 7.
  const int right = std::max(a.x, b.x) + 1;
  const int top = std::min(a.y, b.y);
  const int bottom = std::max(a.y, b.y) + 1;
  std::vector<BYTE> row(static_cast<std::size_t>(right - left) * 3 + 4);
  for (int y = top; y < bottom; ++y)
  {
    int x = left;
    int count = right - left;
    layer->GetRowClipped(&x, y, &count, row.data());
    for (int i = 0; i < count; ++i)
    {
      if (add)
      {
        if (!set.AddColor(row[i]))
          return;
      }
      else
      {
        set.RemoveColor(row[i]);
        if (set.GetCount() == 0)
          return;
      }
    }
  }
}

void MergeColorsInArea(const CMergeColorSet& set, int target, CTiledImage* layer, RECT area)
{
  if (!layer || layer->m_nBits != 8 || target < 0 || target > 255)
    return;
  // The area is saved for undo before the first pixel is written, and also when no pixel turns out
  // to match.
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  undo.SaveRectLTRB(area.left, area.top, area.right, area.bottom);
  undo.EndStep();
  const int width = area.right - area.left;
  if (width <= 0)
    return;
  std::vector<BYTE> row(static_cast<std::size_t>(width) + 4);
  for (int y = area.top; y < area.bottom; ++y)
  {
    // GetRowClipped changes x and count to the part inside the layer, so both start afresh for
    // each row.
    int x = area.left;
    int count = width;
    layer->GetRowClipped(&x, y, &count, row.data());
    if (count <= 0)
      continue;
    bool changed = false;
    for (int i = 0; i < count; ++i)
      if (set.GetState(row[i]) == MERGE_ON)
      {
        row[i] = static_cast<BYTE>(target);
        changed = true;
      }
    // Rows without a matching pixel are not written back.
    if (changed)
      CPaintContext::PutSpanMasked(layer, x, y, count, row.data());
  }
}
