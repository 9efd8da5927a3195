// CJobLayout: Duplicate, Delete, Delete Tile and the copy and delete of the
// multiple-block selection.
#include "jobs/JobLayout.h"

#include <vector>

// Copies the record, drops the group, tile and mark links that belong to the source, finds a free
// place and only then puts the copy in the list. The caller gets a record already owned by
// m_pImages.
CPlacedImage* CJobLayout::DuplicateRecord(const CPlacedImage* source, CPlacedImage* tileHead, BOOL withMarks)
{
  auto* c = new CPlacedImage(*source);
  c->m_pNext = nullptr;
  c->m_nGroup = 0;
  c->m_pGroupStack.clear();
  // With no head passed, the copy of a tile heads a new set of its own; the copy of an untiled
  // record stays untiled.
  c->m_pTileHead = tileHead ? tileHead : source->m_pTileHead ? c : nullptr;
  // The copy constructor took over the source's mark pointers; left in place, both records would
  // claim the same marks.
  c->m_pHeadTextMark = c->m_pFootTextMark = c->m_pColorBarMark = nullptr;
  // The mark code makes the copy's marks when its source had them.
  c->m_bTextMarksToMake = withMarks && source->HasTextMarks();
  c->m_bColorBarToMake = withMarks && source->HasColorBar();
  FindFreePlace(&c->m_dX, &c->m_dY, c, nullptr);
  c->m_nViewX = CanvasPosition(c->m_dX, m_nCanvasDpi);
  c->m_nViewY = CanvasPosition(c->m_dY, m_nCanvasDpi);
  PushImage(c);
  return c;
}

// Gives newHead's set removed tiles copied from head's removed ones and, with members, from its
// tiles on the media except skip. Each goes in at the front, so sources A, B end up as B', A'.
void CJobLayout::CopyTilesAsRemoved(const CPlacedImage* head, CPlacedImage* newHead, bool members,
                                    const CPlacedImage* skip)
{
  std::vector<const CPlacedImage*> sources;
  for (const CPlacedImage* v = m_pRemovedTiles; v; v = v->m_pNext)
    if (v->m_pTileHead == head)
      sources.push_back(v);
  if (members)
    for (const CPlacedImage* v = m_pImages; v; v = v->m_pNext)
      if (v != skip && v->m_pTileHead == head)
        sources.push_back(v);
  for (const CPlacedImage* v : sources)
  {
    auto* r = new CPlacedImage;
    CopyPlacedImageSettings(v, r);
    r->m_pTileHead = newHead;
    r->m_pNext = m_pRemovedTiles;
    m_pRemovedTiles = r;
  }
}

// Copies one record or, for a tile, its whole set. The copy of p is made first because it becomes
// the new set's head, even where p is not the old one.
void CJobLayout::DuplicatePass(CPlacedImage* p)
{
  CPlacedImage* head = p->m_pTileHead;
  if (!head)
  {
    DuplicateRecord(p, nullptr, TRUE);
    return;
  }
  std::vector<CPlacedImage*> mates;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v != p && v->m_pTileHead == head)
      mates.push_back(v);
  CPlacedImage* c = DuplicateRecord(p, nullptr, TRUE);
  for (CPlacedImage* v : mates)
    DuplicateRecord(v, c, TRUE);
  CopyTilesAsRemoved(head, c, false, nullptr);
}

namespace {

// Relies on new records entering at the front of the list.
CPlacedImage* NewestImage(CPlacedImage* list)
{
  for (CPlacedImage* v = list; v; v = v->m_pNext)
    if (!v->IsMark())
      return v;
  return nullptr;
}

} // namespace

void CJobLayout::OnDuplicate(int n, BOOL bTile)
{
  if (m_pSelGroup)
  {
    m_bModified = TRUE;
    m_pHost->RecordBefore(JOB_UNDO_GROUP_COPY);
    CopySelGroupCommand();
    m_pHost->RecordAfter();
    return;
  }
  CPlacedImage* p = m_pSelImage;
  // No copies makes no step: an entry without an after side would undo
  // nothing and only hide the step before it.
  if (!p || n < 1)
    return;
  m_bModified = TRUE;
  if (bTile && p->m_pTileHead)
    DuplicateTileCopies(n);
  else
  {
    m_pHost->RecordBefore(JOB_UNDO_DUPLICATE);
    for (int i = 0; i < n; ++i)
    {
      DuplicatePass(p);
      m_pHost->RecordAfter();
      --m_undo.m_nCount; // the next pass extends the same step
    }
  }
  // Every pass of either branch ends by taking the count down one. This single increment makes up
  // for the last pass, so n = 3 leaves one step counted.
  ++m_undo.m_nCount;
  m_pSelImage = NewestImage(m_pImages);
  m_pSelGroup = nullptr;
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

// Each copy heads a new set in which the other tiles of the old set exist only as removed ones.
// Leaves the undo count one short; OnDuplicate adds it back.
void CJobLayout::DuplicateTileCopies(int n)
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  for (int i = 0; i < n; ++i)
  {
    m_pHost->RecordBefore(JOB_UNDO_DUPLICATE_TILE);
    CPlacedImage* c = DuplicateRecord(p, nullptr, TRUE);
    if (p->m_pTileHead)
      CopyTilesAsRemoved(p->m_pTileHead, c, true, p);
    m_pHost->RecordAfter();
    --m_undo.m_nCount;
  }
  m_pSelImage = NewestImage(m_pImages);
  m_pSelGroup = nullptr;
}

// Unlike OnDuplicate, this neither records an undo step nor sets m_bModified.
void CJobLayout::DuplicateSelected(int n)
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  for (int i = 0; i < n; ++i)
    DuplicatePass(p);
  m_pSelImage = NewestImage(m_pImages);
  m_pSelGroup = nullptr;
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

// Leaves at most one of the two selections set; a grouped record is selected as its group.
void CJobLayout::ReselectLowest()
{
  m_pSelImage = m_pSelGroup = nullptr;
  if (CPlacedImage* lowest = FindLowestImage())
  {
    if (lowest->m_nGroup > 0)
      m_pSelGroup = lowest;
    else
      m_pSelImage = lowest;
  }
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

void CJobLayout::OnDelete()
{
  if (m_pSelGroup)
  {
    m_bModified = TRUE;
    const int group = m_pSelGroup->m_nGroup;
    // The members are listed as selected blocks only while RecordBefore runs. The deletion below
    // works on the block selection that stands after UngroupSelGroup.
    m_aSelBlocks.clear();
    for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
      if (v->m_nGroup == group)
        m_aSelBlocks.push_back(v);
    m_pHost->RecordBefore(JOB_UNDO_GROUP_DELETE);
    m_aSelBlocks.clear();
    UngroupSelGroup();
    DeleteSelectedBlocksAndReselect();
    m_pHost->RecordAfter();
    return;
  }
  if (!m_pSelImage)
    return;
  m_bModified = TRUE;
  DissolveTileSetGroups();
  m_pHost->RecordBefore(JOB_UNDO_DELETE);
  DeleteSelectedImage();
  m_pHost->RecordAfter();
}

// Deletes the whole tile set of the selected record, where DeleteSelectedTile takes only the
// record itself.
void CJobLayout::DeleteSelectedImage()
{
  CPlacedImage* p = m_pSelImage;
  if (!p)
    return;
  if (!p->m_pTileHead)
  {
    DeleteSelectedTile();
    return;
  }
  const CPlacedImage* head = p->m_pTileHead;
  // Collected first, since removing a record while walking the list would lose its m_pNext.
  std::vector<CPlacedImage*> members;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_pTileHead == head)
      members.push_back(v);
  for (CPlacedImage* v : members)
  {
    m_pSelImage = v;
    RemoveSelectedImage();
  }
  ReselectLowest();
}

void CJobLayout::OnDeleteTile()
{
  if (!m_pSelImage)
    return;
  m_bModified = TRUE;
  m_pHost->RecordBefore(JOB_UNDO_DELETE_TILE);
  DeleteSelectedTile();
  m_pHost->RecordAfter();
}

void CJobLayout::DeleteSelectedTile()
{
  if (!m_pSelImage)
    return;
  RemoveSelectedImage();
  ReselectLowest();
}

void CJobLayout::OnBlockDelete()
{
  if (m_aSelBlocks.empty())
    return;
  m_bModified = TRUE;
  m_pHost->RecordBefore(JOB_UNDO_BLOCK_DELETE);
  DeleteSelectedBlocksAndReselect();
  m_pHost->RecordAfter();
}

void CJobLayout::DeleteSelectedBlocksAndReselect()
{
  DeleteSelectedBlocks();
  ReselectLowest();
  // The entries point to records that have just been deleted.
  m_aSelBlocks.clear();
}

void CJobLayout::OnBlockCopy()
{
  if (m_aSelBlocks.empty())
    return;
  m_bModified = TRUE;
  m_pHost->RecordBefore(JOB_UNDO_BLOCK_COPY);
  CopySelectedBlocks();
  m_pHost->RecordAfter();
}

void CJobLayout::CopySelectedBlocks()
{
  std::vector<CPlacedImage*> singles, groupCopies;
  const std::vector<CPlacedImage*> blocks = m_aSelBlocks;
  m_pSelImage = nullptr;
  for (CPlacedImage* b : blocks)
  {
    if (b->m_nGroup > 0)
    {
      // m_pSelGroup passes the group in and is read back as its copy.
      m_pSelGroup = b;
      CopySelGroup();
      groupCopies.push_back(m_pSelGroup);
    }
    else
      singles.push_back(b);
  }
  m_pSelGroup = nullptr;
  m_aSelBlocks = singles;
  CloneSelectedRecords();
  m_aSelBlocks.clear();
  // The clones of the singles are taken to be the first records of the list, which is why groups
  // are copied before them. With two singles and one group, the first two records and the group's
  // copy become the new selection.
  CPlacedImage* v = m_pImages;
  for (std::size_t i = 0; i < singles.size() && v; ++i, v = v->m_pNext)
    m_aSelBlocks.push_back(v);
  m_aSelBlocks.insert(m_aSelBlocks.end(), groupCopies.begin(), groupCopies.end());
  m_pHost->InvalidateLayout();
}
