/*
 * Turns the state of a job layout into small values for three readers: the test-bar block given to
 * the print job, the command states and the position/size bar. The functions read the layout and
 * return copies, keeping nothing between calls. Test-bar values pass through one struct that is
 * written to and read from a fixed little-endian byte block. Group questions walk the image list
 * through m_pNext and match members by group number.
 */
#include "jobs/JobViewServices.h"

#include "jobs/CheckBar.h"
#include "platform/core/ByteOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{

// The bits go through an integer and out low half first, so the block does not depend on the
// host's byte order.
void PutDoubleLE(BYTE* p, double value)
{
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  PutLE32(p, static_cast<std::uint32_t>(bits));
  PutLE32(p + 4, static_cast<std::uint32_t>(bits >> 32));
}

double GetDoubleLE(const BYTE* p)
{
  const std::uint64_t bits = GetLE32(p) | static_cast<std::uint64_t>(GetLE32(p + 4)) << 32;
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A number of 0 or less matches nothing, so ungrouped images are not taken for one group.
bool InGroup(const CPlacedImage* v, int group)
{
  return group > 0 && v->m_nGroup == group;
}

} // namespace

// --- Print hand-over --------------------------------------------------------------

JOBTESTBARBLOCK JobWriteTestBarBlock(const JOBPRINTTESTBAR& bar)
{
  // Starts as all zeros, which is what fills the 16 bytes from offset 24 that no field writes.
  JOBTESTBARBLOCK block{};
  PutDoubleLE(&block[0], bar.dWidth);
  PutLE32(&block[8], static_cast<std::uint32_t>(bar.nColor));
  PutLE32(&block[12], static_cast<std::uint32_t>(bar.nPos));
  PutDoubleLE(&block[16], bar.dDis);
  return block;
}

JOBPRINTTESTBAR JobReadTestBarBlock(const JOBTESTBARBLOCK& block)
{
  JOBPRINTTESTBAR bar;
  bar.dWidth = GetDoubleLE(&block[0]);
  bar.nColor = GetLE32s(&block[8]);
  bar.nPos = GetLE32s(&block[12]);
  bar.dDis = GetDoubleLE(&block[16]);
  return bar;
}

JOBTESTBARBLOCK JobPrintTestBarBlock(const CJobLayout& layout)
{
  JOBPRINTTESTBAR bar;
  bar.dWidth = layout.m_dPrintTestBarWidth;
  bar.nColor = layout.m_nPrintTestBarColor;
  // The sides come from where the images stand now, not from the last
  // repaint: the display may be off or the view not painted since a change.
  bar.nPos = JobLayTestBars(layout).nPrintPos;
  bar.dDis = layout.m_dPrintTestBarDis;
  return JobWriteTestBarBlock(bar);
}

// --- Command state ---------------------------------------------------------------------

double JobGroupHeightWithMarks(const CPlacedImage* head, int group)
{
  bool any = false;
  double top = 0, bottom = 0;
  // The first box seeds both edges; starting from 0 instead would stretch the span up to the
  // canvas top. A member from 2 to 10 with a bar from 10 to 11.5 gives 9.5.
  auto take = [&](const CPlacedImage* r) {
    const JOBBOUNDS b = MarginBounds(r);
    top = any ? std::min(top, b.top) : b.top;
    bottom = any ? std::max(bottom, b.bottom) : b.bottom;
    any = true;
  };
  for (const CPlacedImage* v = head; v; v = v->m_pNext)
  {
    if (!InGroup(v, group))
      continue;
    take(v);
    // Marks follow their image wherever it turns to, so they count too.
    for (const CPlacedImage* mark : {v->m_pColorBarMark, v->m_pHeadTextMark, v->m_pFootTextMark})
      if (mark && mark != v)
        take(mark);
  }
  return any ? bottom - top : 0;
}

JOBSELECTIONSTATE JobSelectionState(const CJobLayout& layout)
{
  JOBSELECTIONSTATE sel;
  sel.dPrintableWidth = layout.GetPrintableWidth();
  // A selected single image is looked at first; the group values are worked out only without one.
  if (const CPlacedImage* p = layout.m_pSelImage)
  {
    sel.bImage = true;
    sel.bImageInTileSet = p->m_pTileHead != nullptr;
    sel.bImageHasGroup = p->m_nGroup > 0;
    sel.bFullPageSet = layout.IsFullPageSet(p) != FALSE;
  }
  else if (const CPlacedImage* g = layout.m_pSelGroup)
  {
    sel.bGroup = true;
    // A repeat copy with an earlier group on its stack does not count as a repeat group.
    sel.bRepeatGroup = g->m_bRepeatCopy && g->m_pGroupStack.empty();
    sel.bGroupScalable = JobGroupScalable(layout, g);
    sel.dGroupHeight = JobGroupHeightWithMarks(layout.m_pImages, g->m_nGroup);
  }
  return sel;
}

// --- Position/size bar ------------------------------------------------------------------

JOBPOSITIONBARSTATE JobPositionBarState(const CJobLayout& layout, int nUnits)
{
  JOBPOSITIONBARSTATE bar;
  double x = 0, y = 0, width = 0, height = 0;
  if (CPlacedImage* g = layout.m_pSelGroup)
  {
    JOBBOUNDS b;
    layout.GetBlockBounds(g, &b, FALSE);
    x = b.left;
    y = b.top;
    width = b.right - b.left;
    height = b.bottom - b.top;
    bar.bSizeEnabled = true;
    // One tiled or repeated member is enough to fix the size of the whole group.
    for (const CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
      if (InGroup(v, g->m_nGroup) && (v->m_pTileHead || v->m_bRepeatCopy))
        bar.bSizeEnabled = false;
  }
  else if (const CPlacedImage* p = layout.m_pSelImage)
  {
    x = p->m_dX;
    y = p->m_dY;
    width = p->m_dWidth;
    height = p->m_dHeight;
    bar.bSizeEnabled = p->m_pTileHead == nullptr;
  }
  else
    return bar;
  bar.bSelection = true;
  bar.dX = JobPositionBarValue(x, nUnits);
  bar.dY = JobPositionBarValue(y, nUnits);
  bar.dWidth = JobPositionBarValue(width, nUnits);
  bar.dHeight = JobPositionBarValue(height, nUnits);
  return bar;
}
