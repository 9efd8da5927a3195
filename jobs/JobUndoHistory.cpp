/*
 * Records layout steps as the differences between two snapshots of the whole layout, and replays
 * them by rebuilding both record lists. Snapshots name records by identity instead of address, so
 * links and selection survive records being freed and made again. RecordBefore takes the first
 * snapshot; RecordAfter takes the second and stores what differs. Undo and Redo both run Apply,
 * which brings the layout to the entry's before side and then swaps the sides, so the same entry
 * serves the other direction next. m_nCount parts the steps to undo from those to redo.
 */
#include "jobs/JobUndoHistory.h"

#include "jobs/JobLayout.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

using IdMap = std::unordered_map<std::uint64_t, CPlacedImage*>;
using PointerIds = std::unordered_map<const CPlacedImage*, std::uint64_t>;

// Identities of every record of both lists by address. A link to an address
// that is not in the lists (a record already freed) counts as no link.
PointerIds LiveIds(const CJobLayout& layout)
{
  PointerIds ids;
  ids.reserve(static_cast<std::size_t>(CountPlacedImages(layout.m_pImages) + CountPlacedImages(layout.m_pRemovedTiles)));
  for (const CPlacedImage* list : {layout.m_pImages, layout.m_pRemovedTiles})
    for (const CPlacedImage* v = list; v; v = v->m_pNext)
      ids.emplace(v, v->m_nId.Get());
  return ids;
}

// Zero stands for no link, both for a null pointer and for an address that LiveIds did not meet.
// The pointer is only compared as a key and never followed, so it may name a record that is gone.
std::uint64_t IdOf(const PointerIds& ids, const CPlacedImage* p)
{
  if (!p)
    return 0;
  auto it = ids.find(p);
  return it == ids.end() ? 0 : it->second;
}

struct LINKIDS
{
  std::uint64_t tileHead = 0, colorBar = 0, headText = 0, footText = 0;
};

LINKIDS LinksOf(const PointerIds& ids, const CPlacedImage* p)
{
  return {IdOf(ids, p->m_pTileHead), IdOf(ids, p->m_pColorBarMark), IdOf(ids, p->m_pHeadTextMark),
          IdOf(ids, p->m_pFootTextMark)};
}

CPlacedImageState SaveState(const PointerIds& ids, const CPlacedImage* p, bool removed)
{
  CPlacedImageState s;
  s.m_record = *p;
  // The copy must not keep addresses, as the records they name may be freed before the step is
  // undone. The identities stored below take their place, and Apply turns them back into pointers.
  s.m_record.m_pNext = s.m_record.m_pTileHead = nullptr;
  s.m_record.m_pColorBarMark = s.m_record.m_pHeadTextMark = s.m_record.m_pFootTextMark = nullptr;
  s.m_nId = p->m_nId.Get();
  const LINKIDS links = LinksOf(ids, p);
  s.m_nTileHead = links.tileHead;
  s.m_nColorBarMark = links.colorBar;
  s.m_nHeadTextMark = links.headText;
  s.m_nFootTextMark = links.footText;
  s.m_bRemovedTile = removed;
  return s;
}

// Both lists are walked from the head, so the identity vectors hold the order that Apply chains
// again. One address map covers both lists, so a link from one list into the other resolves as
// well.
CJobUndoSide TakeSide(const CJobLayout& layout)
{
  CJobUndoSide side;
  const PointerIds ids = LiveIds(layout);
  side.m_aStates.reserve(ids.size());
  side.m_aImages.reserve(ids.size());
  for (const CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
  {
    side.m_aImages.push_back(v->m_nId.Get());
    side.m_aStates.push_back(SaveState(ids, v, false));
  }
  for (const CPlacedImage* v = layout.m_pRemovedTiles; v; v = v->m_pNext)
  {
    side.m_aRemoved.push_back(v->m_nId.Get());
    side.m_aStates.push_back(SaveState(ids, v, true));
  }
  side.m_nLastGroup = layout.m_nLastGroup;
  side.m_nCanvasHeight = layout.m_nCanvasHeight;
  side.m_nSelImage = IdOf(ids, layout.m_pSelImage);
  side.m_nSelGroup = IdOf(ids, layout.m_pSelGroup);
  for (const CPlacedImage* b : layout.m_aSelBlocks)
    side.m_aSelBlocks.push_back(IdOf(ids, b));
  return side;
}

// Links are compared as identities, since the copied records have their pointers cleared. A record
// that only moved to the other list counts as changed, because m_bRemovedTile differs.
bool SameState(const CPlacedImageState& a, const CPlacedImageState& b)
{
  return a.m_nTileHead == b.m_nTileHead && a.m_nColorBarMark == b.m_nColorBarMark &&
         a.m_nHeadTextMark == b.m_nHeadTextMark && a.m_nFootTextMark == b.m_nFootTextMark &&
         a.m_bRemovedTile == b.m_bRemovedTile && SameRecordValues(a.m_record, b.m_record);
}

// The step's two sides from the full layouts before and after it: each keeps
// only the states that the other side does not hold unchanged. The full
// before side stays as it is (a repetition may extend the step).
void KeepDifferences(const CJobUndoSide& fullBefore, CJobUndoSide&& fullAfter, CJobUndoEntry& entry)
{
  // The map points into fullAfter.m_aStates, so that vector must stay untouched until the loop
  // over the before states is done; the erase comes after it.
  std::unordered_map<std::uint64_t, const CPlacedImageState*> a;
  a.reserve(fullAfter.m_aStates.size());
  for (const CPlacedImageState& s : fullAfter.m_aStates)
    a.emplace(s.m_nId, &s);
  std::unordered_set<std::uint64_t> same;
  CJobUndoSide& before = entry.m_pBefore;
  before.m_aImages = fullBefore.m_aImages;
  before.m_aRemoved = fullBefore.m_aRemoved;
  before.m_nLastGroup = fullBefore.m_nLastGroup;
  before.m_nCanvasHeight = fullBefore.m_nCanvasHeight;
  before.m_nSelImage = fullBefore.m_nSelImage;
  before.m_nSelGroup = fullBefore.m_nSelGroup;
  before.m_aSelBlocks = fullBefore.m_aSelBlocks;
  before.m_aStates.clear();
  for (const CPlacedImageState& s : fullBefore.m_aStates)
  {
    auto it = a.find(s.m_nId);
    if (it != a.end() && SameState(s, *it->second))
      same.insert(s.m_nId);
    else
      before.m_aStates.push_back(s);
  }
  // Only records equal on both sides leave. With records 1, 2, 3 before and 2, 3, 4 after, and
  // only 2 unchanged, the before side keeps states 1 and 3, the after side 3 and 4.
  std::erase_if(fullAfter.m_aStates, [&](const CPlacedImageState& s) { return same.count(s.m_nId) != 0; });
  fullAfter.m_aStates.shrink_to_fit();
  entry.m_pAfter = std::move(fullAfter);
}

bool SameGeometry(const CPlacedImage& r, const CPlacedImage& s)
{
  return r.m_dX == s.m_dX && r.m_dY == s.m_dY && r.m_dWidth == s.m_dWidth && r.m_dHeight == s.m_dHeight &&
         r.m_nSrcLeft == s.m_nSrcLeft && r.m_nSrcRight == s.m_nSrcRight && r.m_nSrcTop == s.m_nSrcTop &&
         r.m_nSrcBottom == s.m_nSrcBottom && r.m_nPage == s.m_nPage;
}

// The record of list matching the state, skipping those already taken.
CPlacedImage* FindInList(CPlacedImage* list, const CPlacedImageState& state,
                         const std::unordered_set<const CPlacedImage*>* taken)
{
  // The first free match is only a fallback: the walk goes on, because a later record with the
  // same geometry may carry the state's identity.
  CPlacedImage* first = nullptr;
  for (CPlacedImage* v = list; v; v = v->m_pNext)
  {
    if (!SameGeometry(*v, state.m_record) || (taken && taken->count(v)))
      continue;
    if (v->m_nId.Get() == state.m_nId)
      return v;
    if (!first)
      first = v;
  }
  return first;
}

} // namespace

CJobUndoHistory::CJobUndoHistory(CJobLayout* layout)
  : m_pLayout(layout), m_pEntries(static_cast<std::size_t>(JOB_UNDO_STEPS))
{
}

CJobUndoHistory::~CJobUndoHistory() = default;

void CJobUndoHistory::FreeEntry(CJobUndoEntry& entry)
{
  entry = CJobUndoEntry();
}

void CJobUndoHistory::RecordBefore(int operation)
{
  // A repetition of the step just closed and stepped back extends it.
  if (m_pOpenBefore && m_nOpenIndex == m_nCount && m_nRedo == 0 && m_pEntries[m_nCount].m_bRecorded &&
      m_pEntries[m_nCount].m_nOperation == operation)
    return;

  // A new step makes the undone ones unreachable. They lie from m_nCount on, so with 5 steps to
  // undo and 2 to redo, slots 5 and 6 are emptied.
  for (int i = 0; i < m_nRedo; ++i)
    FreeEntry(m_pEntries[static_cast<std::size_t>(m_nCount + i)]);
  m_nRedo = 0;
  if (m_nCount + 1 > JOB_UNDO_STEPS)
  {
    // Rotating by one moves the oldest step to the last slot, which is then emptied for the new
    // one: with 1000 steps, m_nCount falls to 999. The floor moves down with its step, but not
    // below 0.
    std::rotate(m_pEntries.begin(), m_pEntries.begin() + 1, m_pEntries.end());
    FreeEntry(m_pEntries.back());
    --m_nCount;
    m_nFloor = std::max(0, m_nFloor - 1);
  }
  CJobUndoEntry& entry = m_pEntries[static_cast<std::size_t>(m_nCount)];
  FreeEntry(entry);
  entry.m_nOperation = operation;
  m_pOpenBefore.reset();
  m_nOpenIndex = -1;
  // A code outside the range leaves no snapshot. RecordAfter still counts the step, but with
  // m_bRecorded false, and Apply then changes no records for it.
  if (operation < 0 || operation > JOB_UNDO_LAST)
    return;
  m_pOpenBefore = std::make_unique<CJobUndoSide>(TakeSide(*m_pLayout));
  m_nOpenIndex = m_nCount;
}

void CJobUndoHistory::RecordAfter()
{
  if (m_nCount >= JOB_UNDO_STEPS)
    return; // no step open
  CJobUndoEntry& entry = m_pEntries[static_cast<std::size_t>(m_nCount)];
  if (m_pOpenBefore && m_nOpenIndex == m_nCount)
  {
    KeepDifferences(*m_pOpenBefore, TakeSide(*m_pLayout), entry);
    entry.m_bRecorded = true;
  }
  ++m_nCount;
}

void CJobUndoHistory::Undo()
{
  if (m_nCount <= m_nFloor)
    return;
  // Once the history is stepped through, the open step can no longer be extended, so its full
  // snapshot is released.
  m_pOpenBefore.reset();
  m_nOpenIndex = -1;
  ++m_nRedo;
  --m_nCount;
  Apply(m_pEntries[static_cast<std::size_t>(m_nCount)]);
}

void CJobUndoHistory::Redo()
{
  if (m_nRedo <= 0)
    return;
  m_pOpenBefore.reset();
  m_nOpenIndex = -1;
  // The first step to redo sits at m_nCount, so it is applied before the count moves past it. The
  // call is the same as in Undo, since the undo left the after side in m_pBefore.
  Apply(m_pEntries[static_cast<std::size_t>(m_nCount)]);
  --m_nRedo;
  ++m_nCount;
}

void CJobUndoHistory::Clear()
{
  for (CJobUndoEntry& entry : m_pEntries)
    FreeEntry(entry);
  m_nCount = m_nRedo = m_nFloor = 0;
  m_pOpenBefore.reset();
  m_nOpenIndex = -1;
}

CPlacedImage* CJobUndoHistory::FindPlacedImage(const CPlacedImageState& state) const
{
  return FindInList(m_pLayout->m_pImages, state, nullptr);
}

CPlacedImage* CJobUndoHistory::FindRemovedTile(const CPlacedImageState& state) const
{
  return FindInList(m_pLayout->m_pRemovedTiles, state, nullptr);
}

void CJobUndoHistory::Apply(CJobUndoEntry& entry)
{
  CJobLayout& layout = *m_pLayout;
  // The selection goes first, as its pointers may name records deleted below; it is resolved again
  // from identities near the end.
  layout.m_pSelImage = layout.m_pSelGroup = nullptr;
  layout.m_aSelBlocks.clear();
  if (!entry.m_bRecorded)
  {
    std::swap(entry.m_pBefore, entry.m_pAfter);
    return;
  }
  const CJobUndoSide& target = entry.m_pBefore;
  const CJobUndoSide& present = entry.m_pAfter;

  // The links of every record as they stand, by identity, before any record
  // is freed or made.
  const PointerIds ids = LiveIds(layout);
  IdMap live;
  std::unordered_map<std::uint64_t, LINKIDS> links;
  for (const CPlacedImage* list : {layout.m_pImages, layout.m_pRemovedTiles})
    for (const CPlacedImage* v = list; v; v = v->m_pNext)
    {
      live.emplace(v->m_nId.Get(), const_cast<CPlacedImage*>(v));
      links.emplace(v->m_nId.Get(), LinksOf(ids, v));
    }

  // The records the present side describes, found by their geometry.
  std::unordered_set<const CPlacedImage*> taken;
  std::unordered_map<std::uint64_t, CPlacedImage*> found;
  for (const CPlacedImageState& s : present.m_aStates)
  {
    CPlacedImage* r = FindInList(s.m_bRemovedTile ? layout.m_pRemovedTiles : layout.m_pImages, s, &taken);
    if (!r)
    {
      // Identity alone is the second choice, for a record whose geometry was changed outside the
      // step.
      auto it = live.find(s.m_nId);
      if (it != live.end() && !taken.count(it->second))
        r = it->second;
    }
    if (r)
    {
      taken.insert(r);
      found.emplace(s.m_nId, r);
    }
  }

  std::unordered_map<std::uint64_t, const CPlacedImageState*> states;
  for (const CPlacedImageState& s : target.m_aStates)
    states.emplace(s.m_nId, &s);

  // Each record of the target lists: restored from its state (found, or made
  // again), or kept as it is when the step did not change it.
  std::unordered_set<const CPlacedImage*> kept;
  std::vector<std::pair<CPlacedImage*, const CPlacedImageState*>> restored;
  // Runs for the image list first and the removed tiles second. Both runs share kept and restored,
  // so one record cannot end up in two lists.
  auto build = [&](const std::vector<std::uint64_t>& order) {
    std::vector<CPlacedImage*> list;
    for (std::uint64_t id : order)
    {
      CPlacedImage* r = nullptr;
      auto st = states.find(id);
      if (auto f = found.find(id); f != found.end())
        r = f->second;
      else if (auto l = live.find(id); l != live.end() && !taken.count(l->second))
        r = l->second;
      if (r && kept.count(r))
        r = nullptr; // claimed twice: a layout changed outside the history
      if (st != states.end())
      {
        if (!r)
          r = new CPlacedImage;
        *r = st->second->m_record;
        restored.emplace_back(r, st->second);
      }
      // With neither a state nor a usable live record, the identity is left out and the list
      // closes up around it.
      if (!r)
        continue;
      if (r->m_nId.Get() != id)
      {
        // Another live record with this identity (found by geometry in its
        // place) gives it up.
        if (auto l = live.find(id); l != live.end() && l->second != r)
          l->second->m_nId = CRecordId();
        r->m_nId.Set(id);
      }
      kept.insert(r);
      list.push_back(r);
    }
    return list;
  };
  const std::vector<CPlacedImage*> images = build(target.m_aImages);
  const std::vector<CPlacedImage*> removed = build(target.m_aRemoved);

  // Records the target does not hold go.
  for (auto& [id, r] : live)
    if (!kept.count(r))
      delete r;

  // Built after the deletions and identity changes, so resolve can only return records of the new
  // lists; a link to anything else becomes null.
  IdMap now;
  for (const std::vector<CPlacedImage*>* list : {&images, &removed})
    for (CPlacedImage* r : *list)
      now.emplace(r->m_nId.Get(), r);
  auto resolve = [&](std::uint64_t id) -> CPlacedImage* {
    if (!id)
      return nullptr;
    auto it = now.find(id);
    return it == now.end() ? nullptr : it->second;
  };
  auto relink = [&](CPlacedImage* r, const LINKIDS& l) {
    r->m_pTileHead = resolve(l.tileHead);
    r->m_pColorBarMark = resolve(l.colorBar);
    r->m_pHeadTextMark = resolve(l.headText);
    r->m_pFootTextMark = resolve(l.footText);
  };
  std::unordered_set<const CPlacedImage*> fromState;
  for (auto& [r, s] : restored)
  {
    relink(r, {s->m_nTileHead, s->m_nColorBarMark, s->m_nHeadTextMark, s->m_nFootTextMark});
    fromState.insert(r);
  }
  // Records the step did not change need their links rebuilt too: a record they link to may have
  // been deleted and made again at another address.
  for (auto& [id, r] : now)
    if (!fromState.count(r))
    {
      auto l = links.find(id);
      relink(r, l != links.end() ? l->second : LINKIDS{});
    }

  // Linking from the back gives the last record a null m_pNext and leaves the first as head: for
  // A, B, C, first C is ended, then B is joined to C and A to B.
  auto chain = [](const std::vector<CPlacedImage*>& list) {
    CPlacedImage* head = nullptr;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
      (*it)->m_pNext = head;
      head = *it;
    }
    return head;
  };
  layout.m_pImages = chain(images);
  layout.m_pRemovedTiles = chain(removed);

  layout.m_nLastGroup = target.m_nLastGroup;
  // Compared before the assignment below, which would hide the change from the host.
  const bool canvasChanged = layout.m_nCanvasHeight != target.m_nCanvasHeight;
  layout.m_nCanvasHeight = target.m_nCanvasHeight;
  layout.m_pSelImage = resolve(target.m_nSelImage);
  layout.m_pSelGroup = resolve(target.m_nSelGroup);
  for (std::uint64_t id : target.m_aSelBlocks)
    if (CPlacedImage* b = resolve(id))
      layout.m_aSelBlocks.push_back(b);

  // target and present refer to these two members, so their contents change places here and the
  // layout must be finished first.
  std::swap(entry.m_pBefore, entry.m_pAfter);

  CJobLayoutHost* host = layout.GetHost();
  if (canvasChanged)
    host->UpdateScrollSizes();
  host->UpdatePositionBar();
  host->InvalidateLayout();
}
