// The layout decisions of the print-job view's mouse and keys.
#include "jobs/JobViewGestures.h"

#include "jobs/JobLimits.h"
#include "jobs/JobSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Turns mouse and key actions of the print-job view into changes of the layout: hit tests,
// selection, moves, resizing by a corner, the delete key and the context menus. The selection
// lives in three layout fields: one ungrouped image, one member standing for its whole group, or a
// list of blocks with one record per block. Mouse distances come in as canvas pixels and are
// turned into centimetres, the unit records are stored in. Moves and resizes enclose their changes
// between RecordBefore and RecordAfter and have the host redraw before the undo step closes.
double PxToCm(double px, int dpi)
{
  // At 300 dpi, 150 px give 1.27 cm. A dpi of zero or less gives 0 instead of a division by zero.
  return dpi > 0 ? px * 2.54 / dpi : 0;
}

// Half away from zero.
int Round(double v)
{
  // The cast cuts toward zero, so the half is added in the value's own direction: 2.5 becomes 3
  // and -2.5 becomes -3.
  return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

// Only the name's characters are lowered, so ext must be given in lower case. A null name matches
// nothing.
bool EndsWithNoCase(const SharedName& name, const char* ext)
{
  if (!name)
    return false;
  const std::string& s = *name;
  const std::size_t n = std::char_traits<char>::length(ext);
  if (s.size() < n)
    return false;
  // tolower is undefined for negative values other than EOF, hence the cast to unsigned char for
  // bytes above 127.
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != ext[i])
      return false;
  return true;
}

// The record's box in cm without its margins. The initialiser's order is left, right, top, bottom.
JOBBOUNDS PlainBox(const CPlacedImage* r)
{
  return {r->m_dX, r->m_dX + r->m_dWidth, r->m_dY, r->m_dY + r->m_dHeight};
}

// Boxes that merely touch do not overlap, so JobDropSelection can put a selection exactly at a
// neighbour's right edge.
bool Overlaps(const JOBBOUNDS& a, const JOBBOUNDS& b)
{
  return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

// The next pointer is read after f returns, so f must not unlink or delete the record. Callers
// pass a number above 0, since ungrouped records share 0 and would be visited as if they were one
// group.
template <class F> void ForGroup(const CJobLayout& layout, int group, F f)
{
  for (CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
    if (v->m_nGroup == group)
      f(v);
}

// Whether v is part of what is being moved: the selected image, or a member
// of the selected group.
bool IsMoved(const CJobLayout& layout, const CPlacedImage* v)
{
  // A selected group takes precedence over a selected image, as it does in PlaceSelectionAt.
  if (layout.m_pSelGroup)
    return v->m_nGroup == layout.m_pSelGroup->m_nGroup;
  return v == layout.m_pSelImage;
}

// Grows the canvas to hold bottomCm, the way a drop or a block move does:
// the bottom in canvas pixels plus 10, truncated.
void GrowCanvasFor(CJobLayout& layout, double bottomCm)
{
  if (bottomCm <= layout.GetCanvasLength())
    return;
  // The limit is applied while the value is still a double, so a very large bottom cannot overflow
  // the cast to int. A canvas that is already long enough is left alone; it never shrinks here.
  layout.m_nCanvasHeight = static_cast<int>(
    std::min(bottomCm * layout.m_nCanvasDpi * JOB_INCH_PER_CM + 10, static_cast<double>(JOB_MAX_CANVAS_HEIGHT)));
  layout.GetHost()->UpdateScrollSizes();
}

// Puts the selection with its margin box's top-left at (L, T); l, t the
// box's current top-left.
void PlaceSelectionAt(CJobLayout& layout, double L, double T, double l, double t)
{
  // A group is shifted by the difference between the new and the old corner. A single image gets
  // its place directly, with its own margins added back because L and T belong to the margin box.
  if (layout.m_pSelGroup)
  {
    layout.MoveSelGroup(L - l, T - t, FALSE);
    return;
  }
  CPlacedImage* p = layout.m_pSelImage;
  p->m_dX = L + p->m_dMarginLeft;
  p->m_dY = T + p->m_dMarginTop;
  // The view position is a pixel copy of the place in cm and has to be renewed whenever that place
  // changes.
  p->m_nViewX = CanvasPosition(p->m_dX, layout.m_nCanvasDpi);
  p->m_nViewY = CanvasPosition(p->m_dY, layout.m_nCanvasDpi);
}

// Opens an undo step: the layout's own history, then the window, as the
// layout's commands do through their host.
void RecordBefore(CJobLayout& layout, int code)
{
  layout.m_undo.RecordBefore(code);
  layout.GetHost()->RecordBefore(code);
}

void RecordAfter(CJobLayout& layout)
{
  layout.m_undo.RecordAfter();
  layout.GetHost()->RecordAfter();
}

} // namespace

// --- Hit test -------------------------------------------------------------------

CPlacedImage* JobHitRecord(CPlacedImage* head, double x, double y, int canvasDpi)
{
  // Canvas pixels per centimetre: records are scaled up to the click instead of the click being
  // turned into cm.
  const double d = canvasDpi * JOB_INCH_PER_CM;
  for (CPlacedImage* v = head; v; v = v->m_pNext)
  {
    // Marks are passed over, so a click on one reaches a record that lies later in the list. Among
    // overlapping records the first in list order wins, and the edges count as inside.
    if (v->IsMark())
      continue;
    if (x >= v->m_dX * d && x <= (v->m_dX + v->m_dWidth) * d && y >= v->m_dY * d &&
        y <= (v->m_dY + v->m_dHeight) * d)
      return v;
  }
  return nullptr;
}

bool JobSameBlock(const CPlacedImage* a, const CPlacedImage* b)
{
  if (!a || !b)
    return false;
  // Ungrouped records all have number 0, so equal numbers count only above 0. Without that test
  // two separate images would pass for one block.
  return a == b || (a->m_nGroup > 0 && a->m_nGroup == b->m_nGroup);
}

// A group can be scaled when it is uniform: either all members are repeat copies with an empty
// group stack, or none is tiled or a repeat copy. One repeat copy beside one plain image fails
// both tests.
bool JobGroupScalable(const CJobLayout& layout, const CPlacedImage* group)
{
  if (!group || group->m_nGroup <= 0)
    return false;
  bool allRepeat = true, noneTiledOrRepeat = true;
  ForGroup(layout, group->m_nGroup, [&](const CPlacedImage* v) {
    if (!v->m_bRepeatCopy || !v->m_pGroupStack.empty())
      allRepeat = false;
    if (v->m_pTileHead || v->m_bRepeatCopy)
      noneTiledOrRepeat = false;
  });
  return allRepeat || noneTiledOrRepeat;
}

// A group is judged by JobGroupScalable. A single image gets handles unless it is a mark or
// belongs to a tile set.
bool JobHandlesOffered(const CJobLayout& layout)
{
  if (layout.m_pSelGroup)
    return JobGroupScalable(layout, layout.m_pSelGroup);
  const CPlacedImage* p = layout.m_pSelImage;
  return p && !p->IsMark() && !p->m_pTileHead;
}

bool JobOnSelectedBlock(const CJobLayout& layout, double x, double y)
{
  const double d = layout.m_nCanvasDpi * JOB_INCH_PER_CM;
  auto holds = [&](const CPlacedImage* v) {
    return x >= v->m_dX * d && x <= (v->m_dX + v->m_dWidth) * d && y >= v->m_dY * d &&
           y <= (v->m_dY + v->m_dHeight) * d;
  };
  for (const CPlacedImage* b : layout.m_aSelBlocks)
  {
    if (b->m_nGroup <= 0)
    {
      if (holds(b))
        return true;
      continue;
    }
    bool hit = false;
    // A group is hit through its members' own rectangles, so a point in the gap between two
    // members is not on the block. Unlike JobHitRecord, this test also counts marks that are
    // members.
    ForGroup(layout, b->m_nGroup, [&](const CPlacedImage* v) { hit = hit || holds(v); });
    if (hit)
      return true;
  }
  return false;
}

// --- Selection ------------------------------------------------------------------

bool JobSelectClicked(CJobLayout& layout, CPlacedImage* hit)
{
  // The old selection is kept before it is cleared, because the result tells whether the click
  // changed it.
  CPlacedImage* const oldImage = layout.m_pSelImage;
  CPlacedImage* const oldGroup = layout.m_pSelGroup;
  layout.m_pSelImage = layout.m_pSelGroup = nullptr;
  if (hit && hit->m_nGroup > 0)
    layout.m_pSelGroup = hit;
  else
    layout.m_pSelImage = hit;
  layout.GetHost()->UpdatePositionBar();
  // A click on another member of the selected group is no change, although that member now stands
  // for the group. A click on empty canvas with nothing selected is no change either.
  if (hit && hit->m_nGroup > 0)
    return !JobSameBlock(oldGroup, hit);
  return oldGroup || oldImage != hit;
}

// A single selection first becomes the only block, then hit is added or taken out. With A
// selected, a click on B gives A and B, and a second click on B leaves A. A click on A itself
// while it is the single selection leaves nothing selected.
void JobCtrlClick(CJobLayout& layout, CPlacedImage* hit)
{
  if (layout.m_pSelImage || layout.m_pSelGroup)
  {
    layout.m_aSelBlocks.assign(1, layout.m_pSelImage ? layout.m_pSelImage : layout.m_pSelGroup);
    layout.m_pSelImage = layout.m_pSelGroup = nullptr;
    layout.GetHost()->UpdatePositionBar();
  }
  if (!hit)
    return;
  auto& blocks = layout.m_aSelBlocks;
  auto found = std::find_if(blocks.begin(), blocks.end(), [&](const CPlacedImage* b) { return JobSameBlock(b, hit); });
  // The match goes by block, so clicking any member of a group removes the entry that a different
  // member may have made.
  if (found != blocks.end())
    blocks.erase(found);
  else
    blocks.push_back(hit);
  layout.GetHost()->InvalidateLayout();
}

void JobRubberBandSelect(CJobLayout& layout, double x0, double y0, double x1, double y1)
{
  // The band may be drawn in any direction, so its corners are sorted first.
  const double left = std::min(x0, x1), right = std::max(x0, x1);
  const double top = std::min(y0, y1), bottom = std::max(y0, y1);
  const double d = layout.m_nCanvasDpi * JOB_INCH_PER_CM;
  auto& blocks = layout.m_aSelBlocks;
  blocks.clear();
  for (CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
  {
    if (v->IsMark())
      continue;
    // Record edges are cut to whole pixels before the comparison, so a right edge at 100.7 still
    // fits a band that ends at 100.
    const int l = static_cast<int>(v->m_dX * d), r = static_cast<int>((v->m_dX + v->m_dWidth) * d);
    const int t = static_cast<int>(v->m_dY * d), b = static_cast<int>((v->m_dY + v->m_dHeight) * d);
    // A record must lie wholly inside the band; one that is merely touched is not taken.
    if (l < left || r > right || t < top || b > bottom)
      continue;
    // A group enters the list once, through its first member found inside the band. The other
    // members need not be inside.
    if (v->m_nGroup > 0 &&
        std::any_of(blocks.begin(), blocks.end(), [&](const CPlacedImage* e) { return e->m_nGroup == v->m_nGroup; }))
      continue;
    blocks.push_back(v);
  }
  // A band that catches nothing empties the block list but leaves a selected image or group as it
  // was.
  if (!blocks.empty())
    layout.m_pSelImage = layout.m_pSelGroup = nullptr;
  // A single block becomes an ordinary selection, because the handles and JobMoveSelection work on
  // the image and group fields and not on the block list.
  if (blocks.size() == 1)
  {
    CPlacedImage* only = blocks.front();
    blocks.clear();
    (only->m_nGroup > 0 ? layout.m_pSelGroup : layout.m_pSelImage) = only;
    layout.GetHost()->UpdatePositionBar();
  }
  layout.GetHost()->InvalidateLayout();
}

// Ends the block selection and leaves the block under the mouse as the single selection, or
// nothing when hit is null.
void JobReleaseInBlocks(CJobLayout& layout, CPlacedImage* hit)
{
  layout.m_aSelBlocks.clear();
  layout.m_pSelImage = layout.m_pSelGroup = nullptr;
  if (hit)
    (hit->m_nGroup > 0 ? layout.m_pSelGroup : layout.m_pSelImage) = hit;
  layout.GetHost()->UpdatePositionBar();
  layout.GetHost()->InvalidateLayout();
}

// --- Moving -----------------------------------------------------------------------

void JobDropSelection(CJobLayout& layout, double dx, double dy)
{
  CPlacedImage* sel = layout.m_pSelGroup ? layout.m_pSelGroup : layout.m_pSelImage;
  if (!sel)
    return;
  const int dpi = layout.m_nCanvasDpi;
  JOBBOUNDS wb, pb;
  // Two boxes are needed: the one with margins keeps distance to other records, the one without is
  // held inside the layout's margins. Their differences lm and rm are the selection's own left and
  // right margins.
  layout.GetBlockBounds(sel, &wb, TRUE);
  layout.GetBlockBounds(sel, &pb, FALSE);
  const double l = wb.left, t = wb.top, w = wb.right - wb.left, h = wb.bottom - wb.top;
  const double lm = pb.left - wb.left, rm = wb.right - pb.right;

  double L = l + PxToCm(dx, dpi), T = t + PxToCm(dy, dpi);
  // The selection's own margin may reach into the layout's margin, but not past the media's edge.
  // With a layout margin of 1 cm and lm of 0.5, L can go down to 0.5.
  if (L + lm < layout.m_dLeftMargin)
    L = layout.m_dLeftMargin - lm;
  L = std::max(L, 0.0);
  T = std::max(T, 0.0);
  double R = L + w;
  // The same rule on the right: with 100 cm media, a right margin of 1 and rm of 0.5, R ends at
  // 99.5. When rm is 3 the result would be 102, so the next test brings it back to 100.
  if (R - rm > layout.m_dMediaWidth - layout.m_dRightMargin)
  {
    R = layout.m_dMediaWidth - layout.m_dRightMargin + rm;
    L = R - w;
  }
  if (R > layout.m_dMediaWidth)
  {
    R = layout.m_dMediaWidth;
    L = R - w;
  }
  double B = T + h;

  const CPlacedImage* q = nullptr;
  // Finds the first record in list order that the new place would cover, which need not be the
  // nearest. Parts of the selection itself are left out, or it would block its own small moves.
  for (const CPlacedImage* v = layout.m_pImages; v && !q; v = v->m_pNext)
    if (!IsMoved(layout, v) && Overlaps(MarginBounds(v), {L, R, T, B}))
      q = v;
  if (!q)
  {
    GrowCanvasFor(layout, B);
    PlaceSelectionAt(layout, L, T, l, t);
    return;
  }

  // Beside q: to the side that needs the shorter step.
  const JOBBOUNDS qb = MarginBounds(q);
  const double rightLimit =
      rm > layout.m_dRightMargin ? layout.m_dMediaWidth - rm : layout.m_dMediaWidth - layout.m_dRightMargin;
  // The place to the left keeps a gap of 0.01 cm but stays within the left limits, so it may still
  // overlap q. The search below then finds the final place.
  const double leftOfQ = std::max(std::max(qb.left - w - 0.01, layout.m_dLeftMargin - lm), 0.0);
  const double belowQ = qb.bottom + 0.01, aboveQ = qb.top - h - 0.01;
  bool sideways;
  // Compares the sideways step out of q with the vertical one. If q spans 10 to 20 both ways and
  // the selection starts at L 18, T 13, going right takes 2 and going down 7, so it goes right to
  // 20. On a tie it moves vertically.
  if (T > qb.top)
    sideways = L > qb.left ? qb.right - L < qb.bottom - T : R - qb.left < qb.bottom - T;
  else
    sideways = L > qb.left ? B - qb.top > qb.right - L : B - qb.top > R - qb.left;
  if (sideways)
    L = L > qb.left ? qb.right : leftOfQ;
  else
    T = T > qb.top ? belowQ : aboveQ;
  T = std::max(T, 0.0);

  // From here the place is searched row by row: each row starts at startL and runs right to
  // rightLimit, then T goes down by 0.1 cm. If no row down to 1 cm below q has room, nothing is
  // moved and the selection keeps its old place.
  const double startL = L;
  while (T <= qb.bottom + 1)
  {
    L = startL;
    bool placed = false;
    while (L + w <= rightLimit)
    {
      const CPlacedImage* blocker = nullptr;
      for (const CPlacedImage* v = layout.m_pImages; v && !blocker; v = v->m_pNext)
        if (!IsMoved(layout, v) && Overlaps(MarginBounds(v), {L, L + w, T, T + h}))
          blocker = v;
      if (!blocker)
      {
        placed = true;
        break;
      }
      // Jumps just past the blocker instead of creeping along. The blocker's right edge lies
      // beyond L, so L grows each time and the row comes to an end.
      L = MarginBounds(blocker).right + 0.01;
    }
    if (placed)
    {
      if (T + h > layout.GetCanvasLength())
      {
        GrowCanvasFor(layout, T + h);
        layout.GetHost()->InvalidateLayout();
      }
      PlaceSelectionAt(layout, L, T, l, t);
      return;
    }
    T += 0.1;
  }
}

void JobMoveSelection(CJobLayout& layout, double dx, double dy)
{
  CPlacedImage* p = layout.m_pSelImage;
  if (!p && !layout.m_pSelGroup)
    return;
  CJobLayoutHost* host = layout.GetHost();
  // The undo step opens before the temporary group numbers are set and closes after they are
  // reset, so neither end of it sees them.
  RecordBefore(layout, JOB_UNDO_MOVE);
  layout.m_bModified = TRUE;
  std::vector<CPlacedImage*> marks;
  if (p)
    for (CPlacedImage* m : {p->m_pColorBarMark, p->m_pHeadTextMark, p->m_pFootTextMark})
      if (m && m != p)
        marks.push_back(m);
  if (!marks.empty())
  {
    // The image and its marks move as one group under a number no group holds.
    const int group = layout.m_nLastGroup + 12;
    // With a common number, the block bounds cover the marks and IsMoved counts them as moving.
    // Otherwise the image's own marks would be obstacles in JobDropSelection.
    p->m_nGroup = group;
    for (CPlacedImage* m : marks)
      m->m_nGroup = group;
    layout.m_pSelImage = nullptr;
    layout.m_pSelGroup = p;
    JobDropSelection(layout, dx, dy);
    // The numbers go back to 0 and the image becomes the single selection again, since the group
    // existed just for this drop.
    p->m_nGroup = 0;
    for (CPlacedImage* m : marks)
      m->m_nGroup = 0;
    layout.m_pSelGroup = nullptr;
    layout.m_pSelImage = p;
  }
  else
    JobDropSelection(layout, dx, dy);
  host->UpdatePositionBar();
  host->InvalidateLayout();
  RecordAfter(layout);
}

// Moves the blocks by the same distance without looking for collisions, but holds each one inside
// the margins by itself. Blocks at 2 and 5 cm moved left by 3 with a left margin of 1 end at 1 and
// 2, so their spacing can change.
void JobMoveBlocks(CJobLayout& layout, double dx, double dy)
{
  if (layout.m_aSelBlocks.empty())
    return;
  CJobLayoutHost* host = layout.GetHost();
  RecordBefore(layout, JOB_UNDO_MOVE_BLOCKS);
  layout.m_bModified = TRUE;
  const double dxCm = PxToCm(dx, layout.m_nCanvasDpi), dyCm = PxToCm(dy, layout.m_nCanvasDpi);
  const double right = layout.m_dMediaWidth - layout.m_dRightMargin;
  // MoveSelGroup works on the selected group, so the field is lent to each grouped block in turn
  // and put back after the loop.
  CPlacedImage* const selGroup = layout.m_pSelGroup;
  for (CPlacedImage* b : layout.m_aSelBlocks)
  {
    JOBBOUNDS box = PlainBox(b);
    if (b->m_nGroup > 0)
      layout.GetBlockBounds(b, &box, FALSE);
    const double w = box.right - box.left, h = box.bottom - box.top;
    double left = std::max(box.left + dxCm, layout.m_dLeftMargin);
    if (left + w > right)
      left = right - w;
    const double top = std::max(box.top + dyCm, 0.0);
    GrowCanvasFor(layout, top + h);
    if (b->m_nGroup > 0)
    {
      layout.m_pSelGroup = b;
      layout.MoveSelGroup(left - box.left, top - box.top, FALSE);
    }
    else
    {
      b->m_dX = left;
      b->m_dY = top;
      b->m_nViewX = CanvasPosition(left, layout.m_nCanvasDpi);
      b->m_nViewY = CanvasPosition(top, layout.m_nCanvasDpi);
    }
  }
  layout.m_pSelGroup = selGroup;
  host->InvalidateLayout();
  RecordAfter(layout);
}

// --- Resizing by a handle ----------------------------------------------------------

JOBFRAME JobResizeFrame(const JOBFRAME& frame, int handle, int x, double ratio, int leftLimit, int rightLimit,
                        int topLimit)
{
  JOBFRAME f = frame;
  // Written as a negation so that NaN is refused as well as zero and negative ratios. The frame
  // then stays unchanged.
  if (!(ratio > 0))
    return f;
  // The handle names the corner that moves: 1 top right, 2 top left, 3 bottom left, 4 bottom
  // right. The opposite corner stays fixed. Only the mouse's x counts; the height follows from
  // width times ratio.
  switch (handle)
  {
  case 1:
    // The frame keeps a width of at least 1 px when the mouse crosses the fixed side, as long as
    // the limit allows it.
    f.right = std::min(std::max(x, f.left + 1), rightLimit);
    f.top = Round(f.bottom - (f.right - f.left) * ratio);
    // When the top hits its limit, the width is worked out back from the height that is left. With
    // left 100, bottom 200, ratio 0.5, x 400 and a top limit of 100, the top would be 50; it
    // becomes 100 and the right edge 300.
    if (f.top < topLimit)
    {
      f.top = topLimit;
      f.right = f.left + Round((f.bottom - f.top) / ratio);
    }
    break;
  case 2:
    f.left = std::max(std::min(x, f.right - 1), leftLimit);
    f.top = Round(f.bottom - (f.right - f.left) * ratio);
    if (f.top < topLimit)
    {
      f.top = topLimit;
      f.left = f.right - Round((f.bottom - f.top) / ratio);
    }
    break;
  case 3:
    f.left = std::max(std::min(x, f.right - 1), leftLimit);
    // The lower handles have no limit for the bottom edge, so here the width alone decides.
    f.bottom = Round(f.top + (f.right - f.left) * ratio);
    break;
  case 4:
    f.right = std::min(std::max(x, f.left + 1), rightLimit);
    f.bottom = Round(f.top + (f.right - f.left) * ratio);
    break;
  default: break;
  }
  return f;
}

// Height per width. A result of 0 means there is no usable size, and JobResizeFrame then leaves
// its frame alone. An image answers with its base size, a group with its bounds without margins.
double JobSelectionRatio(const CJobLayout& layout)
{
  if (layout.m_pSelGroup)
  {
    JOBBOUNDS b;
    layout.GetBlockBounds(layout.m_pSelGroup, &b, FALSE);
    return b.right > b.left ? (b.bottom - b.top) / (b.right - b.left) : 0;
  }
  const CPlacedImage* p = layout.m_pSelImage;
  return p && p->m_dBaseWidth > 0 ? p->m_dBaseHeight / p->m_dBaseWidth : 0;
}

double JobGroupAllowedWidth(const CJobLayout& layout, double width)
{
  const CPlacedImage* g = layout.m_pSelGroup;
  if (!g)
    return width;
  JOBBOUNDS plain;
  layout.GetBlockBounds(const_cast<CPlacedImage*>(g), &plain, FALSE);
  JOBBOUNDS all = plain;
  ForGroup(layout, g->m_nGroup, [&](const CPlacedImage* v) {
    for (const CPlacedImage* m : {v->m_pColorBarMark, v->m_pHeadTextMark, v->m_pFootTextMark})
      if (m && m != v)
      {
        all.left = std::min(all.left, m->m_dX);
        all.right = std::max(all.right, m->m_dX + m->m_dWidth);
      }
  });
  // The width by which marks stick out of the group's box, taken as fixed while the group is
  // scaled. With 100 cm printable and 2 cm sticking out, a wanted width of 99 is cut to 98.
  const double extra = (all.right - all.left) - (plain.right - plain.left);
  const double printable = layout.GetPrintableWidth();
  return extra + width > printable ? printable - extra : width;
}

void JobResizeSelection(CJobLayout& layout, const JOBVIEWGEOMETRY& geo, int handle, const JOBFRAME& frame)
{
  CPlacedImage* p = layout.m_pSelImage;
  CPlacedImage* g = layout.m_pSelGroup;
  if ((!p && !g) || handle < 1 || handle > 4)
    return;
  const int dpi = layout.m_nCanvasDpi;
  JOBBOUNDS old = p ? PlainBox(p) : JOBBOUNDS{};
  if (!p)
    layout.GetBlockBounds(g, &old, FALSE);
  const JOBPOINT corner = JobClientToCanvas(geo, frame.left, frame.top);
  // The sides that the handle does not move keep their stored values. Taking them from the frame
  // would shift them by the rounding to whole client pixels.
  double left = handle == 1 || handle == 4 ? old.left : PxToCm(corner.x, dpi);
  double top = handle == 3 || handle == 4 ? old.top : PxToCm(corner.y, dpi);
  left = std::max(left, layout.m_dLeftMargin);
  top = std::max(top, 0.0);
  const double clientWidth = frame.right - frame.left;
  // A zoom of 1 or more enlarges and a negative one reduces: 100 client px are 50 canvas px at
  // zoom 2 and 200 at zoom -2.
  double width = PxToCm(geo.dZoom >= 1 ? clientWidth / geo.dZoom : clientWidth * -geo.dZoom, dpi);
  const double right = layout.m_dMediaWidth - layout.m_dRightMargin;
  if (left + width > right)
    width = right - left;
  // Leaves before the undo step is opened, so a resize without any width changes nothing and
  // records nothing.
  if (!(width > 0))
    return;

  CJobLayoutHost* host = layout.GetHost();
  layout.m_bModified = TRUE;
  if (g)
  {
    RecordBefore(layout, JOB_UNDO_GROUP_SIZE);
    width = JobGroupAllowedWidth(layout, width);
    // The same factor goes to both axes, so the group keeps its proportions. A group without width
    // gets factor 1.
    const double f = old.right > old.left ? width / (old.right - old.left) : 1;
    layout.ScaleSelGroupAndPlace(old.left, old.top, left, top, f, f);
  }
  else
  {
    RecordBefore(layout, JOB_UNDO_SIZE);
    // Must be read before the next call removes the marks, or they would not be made again at the
    // end.
    const bool hadMarks = p->HasTextMarks() || p->HasColorBar();
    layout.RemoveTileSetMembers(nullptr); // the selected image's marks; it is in no tile set
    p->m_dX = left;
    p->m_dY = top;
    // The height comes from the base proportions and not from the frame, whose height is rounded
    // to pixels.
    const double height = p->m_dBaseWidth > 0 ? width * p->m_dBaseHeight / p->m_dBaseWidth : p->m_dHeight;
    // The crop size shrinks or grows with the base: a base width going from 20 to 10 turns a crop
    // width of 8 into 4. This has to happen before the base size is overwritten below.
    if (p->IsCropped())
    {
      if (p->m_dBaseWidth > 0)
        p->m_dCropWidth *= width / p->m_dBaseWidth;
      if (p->m_dBaseHeight > 0)
        p->m_dCropHeight *= height / p->m_dBaseHeight;
    }
    p->m_dWidth = p->m_dBaseWidth = width;
    p->m_dHeight = p->m_dBaseHeight = height;
    layout.UpdateViewRect(p);
    // If the new size does not fit where it is, the record gets another place, and its view
    // rectangle is worked out a second time for it.
    if (layout.NeedsNewPlace(p))
    {
      layout.FindFreePlace(&p->m_dX, &p->m_dY, p, nullptr);
      layout.UpdateViewRect(p);
    }
    if (EndsWithNoCase(p->m_pszFileName, ".ps"))
    {
      double resolution = 0;
      int q = 0, r = 0;
      layout.ComputePsRenderSize(p, &resolution, &q, &r);
      p->m_dResolution = resolution;
      // The right and bottom edges are inclusive pixel indexes, so a render width of 1000 gives
      // 999.
      p->m_nSrcRight = p->m_nImageRight = q - 1;
      p->m_nSrcBottom = p->m_nImageBottom = r - 1;
    }
    // Marks are made last, when the image's size and place are settled.
    if (hadMarks || (p->m_bPrintMarks && !p->m_pTileHead))
      host->MakePrintMarks(p);
  }
  host->UpdatePositionBar();
  host->InvalidateLayout();
  RecordAfter(layout);
}

// --- Keys --------------------------------------------------------------------------

UINT JobDeleteKeyCommand(const CJobLayout& layout)
{
  // The order decides when several selection fields are set: the image first, then the blocks,
  // then the group. 0 means there is nothing to delete.
  if (layout.m_pSelImage)
    return ID_JOB_DELETE_TILE;
  if (!layout.m_aSelBlocks.empty())
    return ID_JOB_BLOCK_DELETE;
  if (layout.m_pSelGroup)
    return ID_JOB_DELETE;
  return 0;
}

void JobSwapZoomTool(BOOL* zoomIn, BOOL* zoomOut)
{
  if (!*zoomIn && !*zoomOut)
    return;
  std::swap(*zoomIn, *zoomOut);
}

// --- Context menus -------------------------------------------------------------------

bool JOBMENUSTATE::IsGray(UINT id) const
{
  return std::find(gray.begin(), gray.end(), id) != gray.end();
}

bool JOBMENUSTATE::IsChecked(UINT id) const
{
  return std::find(checked.begin(), checked.end(), id) != checked.end();
}

namespace {

constexpr UINT ID_SCALE = 20052, ID_TILE = 20048, ID_MIRROR = 20057;
constexpr UINT ID_ROTATE90 = 20058, ID_ROTATE180 = 20059, ID_ROTATE270 = 20060, ID_ROTATE_PART = 20061;
constexpr UINT ID_INFORMATION = 20065, ID_REPEAT = 20155, ID_COLOR_COMBINE = 20158, ID_IMAGE_MARGIN = 20162;
constexpr UINT ID_PRINT_MARKS = 20166, ID_PRINT_MARKS_SET = 20176, ID_LOAD_TEMPLATE = 20181;
constexpr UINT ID_SAVE_JOB = 20063, ID_SAVE_JOB_AS = 20092;

// Collects just the entries that are grayed, checked or renamed. An id can enter the gray list
// twice, as the print marks do for a tiled image in a template; IsGray merely searches the list,
// so this has no effect.
JOBMENUSTATE PrintMenuForImage(const CJobLayout& layout, const CPlacedImage* p)
{
  JOBMENUSTATE m;
  m.nMenu = IDR_JOB_PRINT_MENU;
  if (p->m_bMirror)
    m.checked.push_back(ID_MIRROR);
  if (p->m_pTileHead)
    m.gray.insert(m.gray.end(), {ID_PRINT_MARKS, ID_REPEAT});
  else
  {
    if (p->m_bPrintMarks)
      m.checked.push_back(ID_PRINT_MARKS);
    m.gray.insert(m.gray.end(), {ID_ROTATE_PART, ID_JOB_DELETE_TILE});
    if (p->HasColorBar())
      m.gray.push_back(ID_REPEAT);
  }
  // In the other colour modes the colour entry is grayed, except for a .zus image outside a
  // template, where it stays usable under another text.
  if (p->m_nColorMode != 1 && p->m_nColorMode != 2)
  {
    if (layout.m_bTemplate)
      m.gray.insert(m.gray.end(), {ID_PRINT_MARKS, ID_COLOR_COMBINE});
    else if (EndsWithNoCase(p->m_pszFileName, ".zus"))
      m.texts.emplace_back(ID_COLOR_COMBINE, IDS_COLOR_SAMPLE);
    else
      m.gray.push_back(ID_COLOR_COMBINE);
  }
  if (layout.IsFullPageSet(p))
    m.gray.push_back(ID_TILE);
  return m;
}

// Picks the menu by the group's kind: a pure repeat group gets the image menu, any other the group
// menu. It can change the selection, because the member with text marks becomes the one that
// stands for a repeat group.
JOBMENUSTATE MenuForGroup(CJobLayout& layout)
{
  CPlacedImage* g = layout.m_pSelGroup;
  bool allRepeat = true, anyRepeat = false, anyTiledOrRepeat = false;
  CPlacedImage* holder = nullptr;
  ForGroup(layout, g->m_nGroup, [&](CPlacedImage* v) {
    if (!v->m_bRepeatCopy || !v->m_pGroupStack.empty())
      allRepeat = false;
    anyRepeat = anyRepeat || v->m_bRepeatCopy;
    anyTiledOrRepeat = anyTiledOrRepeat || v->m_pTileHead || v->m_bRepeatCopy;
    if (!holder && v->HasTextMarks())
      holder = v;
  });
  JOBMENUSTATE m;
  if (!allRepeat)
  {
    m.nMenu = IDR_JOB_GROUP_MENU;
    if (anyTiledOrRepeat)
      m.gray.push_back(ID_SCALE);
    if (anyRepeat)
      m.gray.insert(m.gray.end(), {ID_ROTATE90, ID_ROTATE180, ID_ROTATE270});
    else
    {
      JOBBOUNDS b;
      layout.GetBlockBounds(g, &b, TRUE);
      // A quarter turn puts the block's height across the media. A block 120 cm high on 100 cm
      // printable width therefore loses the 90 and 270 degree turns but keeps 180.
      if (b.bottom - b.top > layout.GetPrintableWidth())
        m.gray.insert(m.gray.end(), {ID_ROTATE90, ID_ROTATE270});
    }
    return m;
  }
  // A repeat group shows the Print menu for its text-mark holder.
  if (holder)
    layout.m_pSelGroup = g = holder;
  m.nMenu = IDR_JOB_PRINT_MENU;
  if (g->m_bMirror)
    m.checked.push_back(ID_MIRROR);
  if (holder)
    m.checked.push_back(ID_PRINT_MARKS);
  m.gray.insert(m.gray.end(), {ID_ROTATE_PART, ID_JOB_DELETE_TILE, ID_TILE, ID_INFORMATION, ID_COLOR_COMBINE,
                               ID_IMAGE_MARGIN});
  if (g->m_nImageAngle != 0 || !layout.IsRepeatTileWhole())
    m.gray.push_back(ID_REPEAT);
  return m;
}

} // namespace

JOBMENUSTATE JobBackgroundMenu(const CJobLayout& layout)
{
  JOBMENUSTATE m;
  m.nMenu = IDR_JOB_BACKGROUND_MENU;
  if (layout.m_bTemplate)
  {
    m.gray.insert(m.gray.end(), {ID_PRINT_MARKS_SET, ID_LOAD_TEMPLATE});
    m.texts.emplace_back(ID_SAVE_JOB, IDS_SAVE_TEMPLATE);
    m.texts.emplace_back(ID_SAVE_JOB_AS, IDS_SAVE_TEMPLATE_AS);
  }
  for (const std::string& path : GetRecentImages())
    m.recent.push_back(RecentImageMenuText(path));
  return m;
}

JOBMENUSTATE JobRightClick(CJobLayout& layout, CPlacedImage* hit)
{
  if (!hit)
    return JobBackgroundMenu(layout);
  // A right click also selects what it hits, unless blocks are selected that the click should
  // leave alone. A single block that contains the hit becomes an ordinary selection and so gets
  // its full menu.
  if (hit != layout.m_pSelImage)
  {
    auto& blocks = layout.m_aSelBlocks;
    bool changed = false;
    if (blocks.size() == 1 && JobSameBlock(blocks.front(), hit))
    {
      blocks.clear();
      layout.m_pSelImage = layout.m_pSelGroup = nullptr;
      (hit->m_nGroup > 0 ? layout.m_pSelGroup : layout.m_pSelImage) = hit;
      changed = true;
    }
    else if (blocks.empty())
    {
      if (hit->m_nGroup <= 0)
      {
        layout.m_pSelImage = hit;
        layout.m_pSelGroup = nullptr;
        changed = true;
      }
      else if (!JobSameBlock(layout.m_pSelGroup, hit))
      {
        layout.m_pSelGroup = hit;
        layout.m_pSelImage = nullptr;
        changed = true;
      }
    }
    if (changed)
    {
      layout.GetHost()->UpdatePositionBar();
      layout.GetHost()->InvalidateLayout();
    }
  }
  if (!layout.m_aSelBlocks.empty())
  {
    JOBMENUSTATE m;
    const auto& blocks = layout.m_aSelBlocks;
    // The blocks menu appears only over one of the selected blocks. Elsewhere the state goes back
    // with no menu chosen here.
    if (std::any_of(blocks.begin(), blocks.end(), [&](const CPlacedImage* b) { return JobSameBlock(b, hit); }))
      m.nMenu = IDR_JOB_BLOCKS_MENU;
    return m;
  }
  if (layout.m_pSelImage)
    return PrintMenuForImage(layout, layout.m_pSelImage);
  if (layout.m_pSelGroup)
    return MenuForGroup(layout);
  return {};
}

// --- Scrolling to the selection and canvas length -------------------------------------

bool JobSelectionBox(const CJobLayout& layout, JOBBOUNDS* box)
{
  if (layout.m_pSelImage)
  {
    *box = PlainBox(layout.m_pSelImage);
    return true;
  }
  if (layout.m_pSelGroup)
  {
    layout.GetBlockBounds(layout.m_pSelGroup, box, FALSE);
    return true;
  }
  const CPlacedImage* top = nullptr;
  // Of several blocks, the one whose listed record lies highest is taken; on a tie the first
  // stays. For a group the box is then widened to all its members.
  for (const CPlacedImage* b : layout.m_aSelBlocks)
    if (!top || b->m_dY < top->m_dY)
      top = b;
  if (!top)
    return false;
  *box = PlainBox(top);
  if (top->m_nGroup > 0)
    layout.GetBlockBounds(const_cast<CPlacedImage*>(top), box, FALSE);
  return true;
}

double JobLowestBottom(const CJobLayout& layout)
{
  // An empty layout returns this start value of -100, so a caller must be ready for a negative
  // length. Marks count towards the lowest bottom too.
  double bottom = -100;
  for (const CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext)
    bottom = std::max(bottom, v->m_dY + v->m_dHeight);
  return bottom;
}
