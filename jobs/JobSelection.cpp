// CJobLayout: the multiple-block selection, groups (numbers and stacks),
// copying a group and the selected records, and deleting the selected blocks.
//
// Group numbers in use are 1..m_nLastGroup without gaps: a new group takes
// m_nLastGroup + 1 and Ungroup closes its number again. A group made of
// groups carries one number on all its members; the inner numbers wait on the
// members' stacks (most recent first) and come back at Ungroup.
#include "jobs/JobLayout.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

void CJobLayout::OnSelectAll()
{
  m_aSelBlocks.clear();
  if (m_pSelImage || m_pSelGroup)
  {
    m_pSelImage = m_pSelGroup = nullptr;
    m_pHost->UpdatePositionBar();
  }
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (!v->IsMark() && v->m_nGroup <= 0)
      m_aSelBlocks.push_back(v);
  const std::vector<CPlacedImage*> groups = ListGroupRepresentatives();
  m_aSelBlocks.insert(m_aSelBlocks.end(), groups.begin(), groups.end());
  m_pHost->InvalidateLayout();
}

std::vector<CPlacedImage*> CJobLayout::ListGroupRepresentatives() const
{
  std::map<int, CPlacedImage*, std::greater<int>> first;
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_nGroup > 0)
      first.emplace(v->m_nGroup, v);
  std::vector<CPlacedImage*> list;
  for (auto& [group, v] : first)
    list.push_back(v);
  return list;
}

void CJobLayout::OnGroup()
{
  m_pHost->RecordBefore(JOB_UNDO_GROUP);
  m_bModified = TRUE;
  GroupSelection();
  m_pHost->RecordAfter();
}

void CJobLayout::OnUngroup()
{
  if (!m_pSelGroup)
    return;
  m_pHost->RecordBefore(JOB_UNDO_UNGROUP);
  m_bModified = TRUE;
  UngroupSelGroup();
  m_pHost->RecordAfter();
}

void CJobLayout::GroupSelection()
{
  const int n = ++m_nLastGroup;
  for (CPlacedImage* b : m_aSelBlocks)
  {
    const int g = b->m_nGroup;
    if (g == n)
      continue; // a second entry of a group already taken in
    if (g > 0)
    {
      for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
        if (v->m_nGroup == g)
        {
          v->m_pGroupStack.insert(v->m_pGroupStack.begin(), g);
          v->m_nGroup = n;
        }
    }
    else
      b->m_nGroup = n;
  }
  CPlacedImage* last = m_aSelBlocks.empty() ? nullptr : m_aSelBlocks.back();
  m_aSelBlocks.clear();
  m_pSelGroup = last;
  if (last)
    m_pSelImage = nullptr;
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

namespace {

// Numbers above k move one down, and so do the stack entries from the top
// while they are above k.
void CloseNumber(CPlacedImage* r, int k)
{
  --r->m_nGroup;
  for (int& e : r->m_pGroupStack)
  {
    if (e <= k)
      break;
    --e;
  }
}

} // namespace

void CJobLayout::UngroupSelGroup()
{
  CPlacedImage* g = m_pSelGroup;
  if (!g)
    return;
  const int k = g->m_nGroup;
  m_aSelBlocks.clear();
  for (CPlacedImage* r = m_pImages; r; r = r->m_pNext)
  {
    if (r->m_nGroup > k)
      CloseNumber(r, k);
    else if (r != g && r->m_nGroup == k)
    {
      if (r->m_pGroupStack.empty())
      {
        r->m_nGroup = 0;
        m_aSelBlocks.push_back(r);
        continue;
      }
      const int v = r->m_pGroupStack.front();
      r->m_pGroupStack.erase(r->m_pGroupStack.begin());
      r->m_nGroup = v;
      // One entry per inner group; g stands for its own.
      const bool standsForG = !g->m_pGroupStack.empty() && g->m_pGroupStack.front() == v;
      const bool listed = std::any_of(m_aSelBlocks.begin(), m_aSelBlocks.end(),
                                      [v](const CPlacedImage* b) { return b->m_nGroup == v; });
      if (!standsForG && !listed)
        m_aSelBlocks.push_back(r);
    }
  }
  if (g->m_pGroupStack.empty())
    g->m_nGroup = 0;
  else
  {
    g->m_nGroup = g->m_pGroupStack.front();
    g->m_pGroupStack.erase(g->m_pGroupStack.begin());
  }
  m_aSelBlocks.push_back(g);
  --m_nLastGroup;
  m_pSelGroup = nullptr;
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

void CJobLayout::CloseGroupNumber(int n)
{
  for (CPlacedImage* r = m_pImages; r; r = r->m_pNext)
    if (r->m_nGroup > n)
      CloseNumber(r, n);
}

void CJobLayout::DeleteSelectedBlocks()
{
  for (std::size_t i = 0; i < m_aSelBlocks.size();)
  {
    CPlacedImage* r = m_aSelBlocks[i];
    if (r->m_nGroup <= 0)
    {
      ++i;
      continue;
    }
    // A group is broken into the blocks it was made of, which go the same
    // way (nested groups at any depth).
    m_aSelBlocks.erase(m_aSelBlocks.begin() + static_cast<std::ptrdiff_t>(i));
    std::vector<CPlacedImage*> kept = std::move(m_aSelBlocks);
    m_aSelBlocks.clear();
    m_pSelGroup = r;
    UngroupSelGroup();
    DeleteSelectedBlocks();
    m_aSelBlocks = std::move(kept);
  }
  m_pSelGroup = nullptr;
  const std::vector<CPlacedImage*> singles = m_aSelBlocks;
  for (CPlacedImage* r : singles)
  {
    m_pSelImage = r;
    RemoveSelectedImage();
  }
  m_pSelImage = nullptr;
}

void CJobLayout::RenumberSelectedGroups()
{
  struct LEVEL
  {
    CPlacedImage* record;
    int own;
    int level;
  };
  std::vector<LEVEL> levels;
  for (CPlacedImage* r : m_aSelBlocks)
  {
    if (r->m_nGroup <= 0)
      continue;
    levels.push_back({r, r->m_nGroup, r->m_nGroup});
    for (int v : r->m_pGroupStack)
      levels.push_back({r, r->m_nGroup, v});
    r->m_pGroupStack.clear();
  }
  std::stable_sort(levels.begin(), levels.end(), [](const LEVEL& a, const LEVEL& b) { return a.level < b.level; });
  int previous = 0;
  for (const LEVEL& e : levels)
  {
    if (e.level != previous)
    {
      ++m_nLastGroup;
      previous = e.level;
    }
    if (e.level == e.own)
      e.record->m_nGroup = m_nLastGroup;
    else
      e.record->m_pGroupStack.insert(e.record->m_pGroupStack.begin(), m_nLastGroup);
  }
}

void CJobLayout::CopySelGroup()
{
  if (!m_pSelGroup)
    return;
  const std::vector<CPlacedImage*> saved = m_aSelBlocks;
  const int group = m_pSelGroup->m_nGroup;
  m_aSelBlocks.clear();
  for (CPlacedImage* v = m_pImages; v; v = v->m_pNext)
    if (v->m_nGroup == group)
      m_aSelBlocks.push_back(v);
  CloneSelectedRecords();
  // The sources take new numbers; the copies keep the old ones.
  RenumberSelectedGroups();
  m_aSelBlocks = saved;
  m_pSelGroup = m_pImages;
  JOBBOUNDS b;
  GetBlockBounds(m_pSelGroup, &b, FALSE);
  double x = 0, y = 0;
  FindFreePlace(&x, &y, m_pSelGroup, nullptr);
  MoveSelGroup(x - b.left, y - b.top, TRUE);
}

void CJobLayout::CopySelGroupCommand()
{
  CopySelGroup();
  m_pSelImage = nullptr;
  m_pHost->UpdatePositionBar();
  m_pHost->InvalidateLayout();
}

void CJobLayout::CloneSelectedRecords()
{
  const std::vector<CPlacedImage*> sources = m_aSelBlocks;
  const std::size_t n = sources.size();
  std::vector<CPlacedImage*> copies(n);
  for (std::size_t i = 0; i < n; ++i)
  {
    CPlacedImage* c = nullptr;
    if (m_pSelGroup)
    {
      c = ClonePlacedImage(sources[i], nullptr);
      PushImage(c);
    }
    else
      c = DuplicateRecord(sources[i], nullptr, FALSE);
    c->m_pTileHead = nullptr;
    copies[i] = c;
  }
  // Tile sets among the copies: the copy met first from the last entry heads
  // the copies of its set.
  std::unordered_map<const CPlacedImage*, CPlacedImage*> newHead;
  for (std::size_t i = n; i-- > 0;)
  {
    const CPlacedImage* head = sources[i]->m_pTileHead;
    if (!head)
      continue;
    auto [it, made] = newHead.emplace(head, copies[i]);
    copies[i]->m_pTileHead = it->second;
  }
  // Members of a copied set that were not selected travel along as removed
  // tiles, once per set, at its last selected member.
  for (std::size_t i = 0; i < n; ++i)
  {
    const CPlacedImage* head = sources[i]->m_pTileHead;
    if (!head)
      continue;
    bool last = true;
    for (std::size_t j = i + 1; j < n && last; ++j)
      last = sources[j]->m_pTileHead != head;
    if (!last)
      continue;
    std::vector<const CPlacedImage*> others;
    for (const CPlacedImage* v = m_pRemovedTiles; v; v = v->m_pNext)
      if (v->m_pTileHead == head)
        others.push_back(v);
    for (const CPlacedImage* v = m_pImages; v; v = v->m_pNext)
      if (v->m_pTileHead == head && std::find(sources.begin(), sources.end(), v) == sources.end())
        others.push_back(v);
    for (const CPlacedImage* v : others)
    {
      auto* r = new CPlacedImage;
      CopyPlacedImageSettings(v, r);
      r->m_pTileHead = newHead[head];
      r->m_pNext = m_pRemovedTiles;
      m_pRemovedTiles = r;
    }
  }
}

void CJobLayout::OnCopySelected()
{
  if (m_pSelImage)
  {
    m_bModified = TRUE;
    DuplicateTileCopies(1);
    ++m_undo.m_nCount;
    m_pHost->UpdatePositionBar();
    m_pHost->InvalidateLayout();
  }
  else if (m_pSelGroup)
  {
    m_bModified = TRUE;
    m_pHost->RecordBefore(JOB_UNDO_GROUP_COPY);
    CopySelGroupCommand();
    m_pHost->RecordAfter();
  }
  else if (!m_aSelBlocks.empty())
    OnBlockCopy();
}
