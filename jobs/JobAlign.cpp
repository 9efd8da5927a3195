// CJobLayout: alignment of the multiple-block selection to its last block,
// and the even spacing of the selected blocks across and down the media.
#include "jobs/JobLayout.h"

#include <algorithm>

namespace {

using BlockBounds = std::pair<CPlacedImage*, JOBBOUNDS>;

// The record's own box, without its group or marks, in the order left, right, top, bottom.
JOBBOUNDS PlainBounds(const CPlacedImage* p)
{
  return {p->m_dX, p->m_dX + p->m_dWidth, p->m_dY, p->m_dY + p->m_dHeight};
}

// Blocks ordered by one edge, smallest first; of blocks with the same edge
// the later in the selection comes first.
std::vector<BlockBounds> SortedBy(const std::vector<BlockBounds>& blocks, double JOBBOUNDS::*edge)
{
  std::vector<BlockBounds> sorted;
  for (const BlockBounds& b : blocks)
  {
    // The search stops at the first edge not smaller than the new one. Edges 5, 2, 5 in selection
    // order end as 2, then the second 5, then the first.
    auto at = std::find_if(sorted.begin(), sorted.end(),
                           [&](const BlockBounds& s) { return s.second.*edge >= b.second.*edge; });
    sorted.insert(at, b);
  }
  return sorted;
}

// The position of a record, to put it back when its move is refused.
struct SavedPosition
{
  CPlacedImage* record;
  double x, y;
  int viewX, viewY;
};

} // namespace

// Gives the marks of a block the block's group number for a while, so that code working by group
// number measures and moves them too. The result holds the former numbers and must go to
// DetachBlockMarks. m_nLastGroup isn't advanced, so a second ungrouped block attached before the
// first is detached would get the same number and merge with it.
std::vector<std::pair<CPlacedImage*, int>> CJobLayout::AttachBlockMarks(CPlacedImage* block)
{
  std::vector<std::pair<CPlacedImage*, int>> attached;
  std::vector<CPlacedImage*> members;
  int group = block->m_nGroup;
  if (group > 0)
  {
    for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
      if (v->m_nGroup == group)
        members.push_back(v);
  }
  else
  {
    if (!block->m_pColorBarMark && !block->m_pHeadTextMark && !block->m_pFootTextMark)
      return attached;
    // A number no group holds: the image and its marks stand as one block.
    group = m_nLastGroup + 1;
    // The image itself is listed too, or it would stay in the borrowed group after the detach.
    attached.emplace_back(block, block->m_nGroup);
    block->m_nGroup = group;
    members.push_back(block);
  }
  for (CPlacedImage* v : members)
    for (CPlacedImage* mark : {v->m_pColorBarMark, v->m_pHeadTextMark, v->m_pFootTextMark})
      if (mark && mark != v && mark->m_nGroup != group)
      {
        attached.emplace_back(mark, mark->m_nGroup);
        mark->m_nGroup = group;
      }
  return attached;
}

// A record is in the list at most once, since attaching skips those that already have the number,
// so the order of restoring doesn't matter.
void CJobLayout::DetachBlockMarks(const std::vector<std::pair<CPlacedImage*, int>>& marks)
{
  for (const auto& [record, group] : marks)
    record->m_nGroup = group;
}

std::vector<std::pair<CPlacedImage*, JOBBOUNDS>> CJobLayout::MeasureSelectedBlocks()
{
  std::vector<BlockBounds> blocks;
  for (CPlacedImage* b : m_aSelBlocks)
  {
    const auto marks = AttachBlockMarks(b);
    JOBBOUNDS bounds = PlainBounds(b);
    // Tested after the attach: an ungrouped image with marks has a group number here and is
    // measured together with them.
    if (b->m_nGroup > 0)
      GetBlockBounds(b, &bounds, FALSE);
    DetachBlockMarks(marks);
    blocks.emplace_back(b, bounds);
  }
  return blocks;
}

// MoveSelGroup works on m_pSelGroup, so the block stands in for it during the call. The block must
// have a group number above 0, because every record with the same number moves, and that would
// take in the other ungrouped ones.
void CJobLayout::ShiftBlock(CPlacedImage* block, double dx, double dy)
{
  CPlacedImage* const selGroup = m_pSelGroup;
  m_pSelGroup = block;
  MoveSelGroup(dx, dy, FALSE);
  m_pSelGroup = selGroup;
}

// Treats the whole selection as one temporary group, so that a needed move shifts the blocks
// together and keeps the spacing just given to them. The selection is copied first and put back at
// the end, whatever the grouping does to the list.
void CJobLayout::SettleSelectedBlocks()
{
  if (m_aSelBlocks.empty())
    return;
  const std::vector<CPlacedImage*> selection = m_aSelBlocks;
  GroupSelection();
  const auto marks = AttachBlockMarks(m_pSelGroup);
  PlaceSelGroupFree();
  // The marks get their own numbers back before the temporary group is broken up.
  DetachBlockMarks(marks);
  UngroupSelGroup();
  m_aSelBlocks = selection;
}

void CJobLayout::OnAlignLeft()
{
  AlignSelectedBlocks(AlignEdge::Left);
}

void CJobLayout::OnAlignRight()
{
  AlignSelectedBlocks(AlignEdge::Right);
}

void CJobLayout::OnAlignTop()
{
  AlignSelectedBlocks(AlignEdge::Top);
}

void CJobLayout::OnAlignBottom()
{
  AlignSelectedBlocks(AlignEdge::Bottom);
}

void CJobLayout::AlignSelectedBlocks(AlignEdge edge)
{
  if (m_aSelBlocks.empty())
    return;
  m_bModified = TRUE;
  m_pHost->RecordBefore(JOB_UNDO_ALIGN);
  // The last block selected is the reference and stays where it is.
  CPlacedImage* const ref = m_aSelBlocks.back();
  // A group measures with the room its images keep; a single image by its box.
  JOBBOUNDS target = PlainBounds(ref);
  if (ref->m_nGroup > 0)
    GetBlockBounds(ref, &target, TRUE);
  const double rightLimit = m_dMediaWidth - m_dRightMargin;
  CPlacedImage* const selGroup = m_pSelGroup;
  m_pSelGroup = nullptr;
  const std::vector<CPlacedImage*> blocks(m_aSelBlocks.begin(), m_aSelBlocks.end() - 1);
  for (CPlacedImage* b : blocks)
  {
    // Moving a member of the reference's own group would move the reference as well.
    if (b == ref || (ref->m_nGroup > 0 && b->m_nGroup == ref->m_nGroup))
      continue;
    const auto marks = AttachBlockMarks(b);
    const bool grouped = b->m_nGroup > 0;
    JOBBOUNDS box = PlainBounds(b);
    if (grouped)
      GetBlockBounds(b, &box, TRUE);
    const double width = box.right - box.left;
    const double height = box.bottom - box.top;
    double left = box.left;
    double top = box.top;
    switch (edge)
    {
    case AlignEdge::Left:
      left = target.left;
      // Staying on the media goes before the alignment: with a limit of 95, a target of 60 and a
      // width of 40, the block would end at 100, so it goes to 55.
      if (width + left > rightLimit)
        left = rightLimit - width;
      break;
    case AlignEdge::Right:
      left = target.right - width;
      if (left < m_dLeftMargin)
        left = m_dLeftMargin;
      break;
    case AlignEdge::Top:
      top = target.top;
      // Downwards the canvas grows instead of limiting the block.
      if (top + height > GetCanvasLength())
        GrowCanvasTo(top + height);
      break;
    case AlignEdge::Bottom:
      top = target.bottom - height;
      if (top < 0)
        top = 0;
      break;
    }
    std::vector<SavedPosition> saved;
    // Taken before the move and with the marks still attached, so that a refusal can restore each
    // record that moves.
    for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
      if (v == b || (grouped && v->m_nGroup == b->m_nGroup))
        saved.push_back({v, v->m_dX, v->m_dY, v->m_nViewX, v->m_nViewY});
    if (grouped)
      ShiftBlock(b, left - box.left, top - box.top);
    else
    {
      b->m_dX = left;
      b->m_dY = top;
      b->m_nViewX = CanvasPosition(left, m_nCanvasDpi);
      b->m_nViewY = CanvasPosition(top, m_nCanvasDpi);
    }
    // A grouped block is checked as the selected group, a single image with no group selected. The
    // user's own group selection comes back after the loop.
    m_pSelGroup = grouped ? b : nullptr;
    // A refused move puts back the very values it had, not a move back that
    // could leave the block a rounding off its old place.
    if (NeedsNewPlace(b))
      for (const SavedPosition& s : saved)
      {
        s.record->m_dX = s.x;
        s.record->m_dY = s.y;
        s.record->m_nViewX = s.viewX;
        s.record->m_nViewY = s.viewY;
      }
    m_pSelGroup = nullptr;
    DetachBlockMarks(marks);
  }
  m_pSelGroup = selGroup;
  m_pHost->InvalidateLayout();
  m_pHost->RecordAfter();
}

// Returns the gap used. When the blocks don't fit side by side it returns the negative room per
// gap and changes nothing, and an empty selection gives 0.
double CJobLayout::DistributeHorizontally(double gap)
{
  const std::size_t n = m_aSelBlocks.size();
  if (n == 0)
    return 0;
  const std::vector<BlockBounds> blocks = SortedBy(MeasureSelectedBlocks(), &JOBBOUNDS::left);
  double total = 0;
  for (const BlockBounds& b : blocks)
    total += b.second.right - b.second.left;
  const double rightLimit = m_dMediaWidth - m_dRightMargin;
  // One block has the whole free width as its room (a division by n - 1
  // would make it infinite, or no number at all when nothing is free).
  const double room = rightLimit - total - m_dLeftMargin;
  // With a limit of 95, a left margin of 5 and three blocks 20 wide, the room is 95 - 60 - 5 = 30
  // and the widest gap 15.
  const double most = n > 1 ? room / static_cast<double>(n - 1) : room;
  if (most < 0)
    return most;
  m_bModified = TRUE;
  m_pHost->RecordBefore(JOB_UNDO_ALIGN);
  // Written this way round so that a gap that is not a number becomes 0 as well as a negative one.
  if (!(gap >= 0))
    gap = 0;
  if (gap > most)
    gap = most;

  auto moveLeftTo = [this](const BlockBounds& b, double left) {
    // Attached again as for the measuring, so that the records that move are those the bounds were
    // taken from.
    const auto marks = AttachBlockMarks(b.first);
    if (b.first->m_nGroup > 0)
      ShiftBlock(b.first, left - b.second.left, 0);
    else
    {
      b.first->m_dX = left;
      b.first->m_nViewX = CanvasPosition(left, m_nCanvasDpi);
    }
    DetachBlockMarks(marks);
  };
  double left = blocks.front().second.left;
  // The row starts at the first block's place if it fits there. With the numbers above and a first
  // block at 10, the end would be 30 + 10 + 60 = 100, so the row starts at the margin and ends at
  // 95.
  if (static_cast<double>(n - 1) * gap + left + total > rightLimit)
  {
    moveLeftTo(blocks.front(), m_dLeftMargin);
    left = m_dLeftMargin;
  }
  double next = left + (blocks.front().second.right - blocks.front().second.left) + gap;
  for (std::size_t i = 1; i < blocks.size(); ++i)
  {
    const double width = blocks[i].second.right - blocks[i].second.left;
    if (next + width > rightLimit)
    {
      // Against the right edge; the blocks after it keep their places.
      moveLeftTo(blocks[i], rightLimit - width);
      break;
    }
    moveLeftTo(blocks[i], next);
    next += width + gap;
  }
  SettleSelectedBlocks();
  m_pHost->InvalidateLayout();
  m_pHost->RecordAfter();
  return gap;
}

// The topmost block stays and the others follow below it. There is no widest gap as there is
// across, because the canvas grows with the row.
void CJobLayout::DistributeVertically(double gap)
{
  if (m_aSelBlocks.empty())
    return;
  m_bModified = TRUE;
  m_pHost->RecordBefore(JOB_UNDO_ALIGN);
  if (!(gap >= 0))
    gap = 0;
  const std::vector<BlockBounds> blocks = SortedBy(MeasureSelectedBlocks(), &JOBBOUNDS::top);
  // The next free top edge. With a first bottom of 10 and a gap of 2, a block 5 high goes to 12
  // and the one after it to 19.
  double next = blocks.front().second.bottom + gap;
  for (std::size_t i = 1; i < blocks.size(); ++i)
  {
    const BlockBounds& b = blocks[i];
    const double height = b.second.bottom - b.second.top;
    if (next + height > GetCanvasLength())
      GrowCanvasTo(next + height);
    const auto marks = AttachBlockMarks(b.first);
    if (b.first->m_nGroup > 0)
      ShiftBlock(b.first, 0, next - b.second.top);
    else
    {
      b.first->m_dY = next;
      b.first->m_nViewY = CanvasPosition(next, m_nCanvasDpi);
    }
    DetachBlockMarks(marks);
    next += height + gap;
  }
  SettleSelectedBlocks();
  m_pHost->InvalidateLayout();
  m_pHost->RecordAfter();
}
