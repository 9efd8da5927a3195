/*
 * Combines newly drawn shapes with the document's selection and gives region tools their shared
 * cursor, popup, move drag and rubber band handling. A selection is an 8-bit mask, 0 where
 * selected and 255 where not, together with the layer rectangle it lies in. CombineWithSelection
 * reads Shift and Ctrl, lets one of three helpers work out the new mask and rectangle, and passes
 * both to the host. OnSetCursor decides beforehand whether a press would move the selection;
 * BeginMoveDrag then records the start and MoveDragTo shifts the rectangle from there, leaving the
 * mask alone.
 */
#include "tools/selection/RegionTool.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/SelectionMask.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int kR2XorPen = 7;
constexpr int kVkShift = 16;
constexpr int kVkControl = 17;

SelectionPopupHandler& PopupHandler()
{
  // Made at the first call, so a handler can be set during start-up whatever order the statics are
  // initialised in.
  static SelectionPopupHandler handler;
  return handler;
}

bool IsEmpty(const RECT& r)
{
  // Right and bottom are exclusive, so equal edges already mean empty.
  return r.right <= r.left || r.bottom <= r.top;
}

RECT Intersection(const RECT& a, const RECT& b)
{
  RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet would give a box turned inside out; it is replaced by zeros.
  return IsEmpty(r) ? RECT{0, 0, 0, 0} : r;
}

RECT Union(const RECT& a, const RECT& b)
{
  // Both boxes must hold something: an empty one at the origin would still stretch the result to
  // (0, 0).
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

int Width(const RECT& r)
{
  return static_cast<int>(r.right - r.left);
}

int Height(const RECT& r)
{
  return static_cast<int>(r.bottom - r.top);
}

// One row of image at layer row y, columns span.left .. span.right, where
// image lies at place; bytes outside the image read 255.
void ReadRowAt(CTiledImage* image, const RECT& place, const RECT& span, int y, BYTE* dst)
{
  image->GetRow(static_cast<int>(span.left - place.left), static_cast<int>(y - place.top), Width(span), dst,
                0xFFFFFFFF);
}

bool Contains(const RECT& outer, const RECT& inner)
{
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Shift + Ctrl: the old mask where the shape is, inside the overlap only. A
// shape inside the old box becomes the result itself, so no mask is made.
std::unique_ptr<CTiledImage> Intersect(CTiledImage* mask, const RECT& old, std::unique_ptr<CTiledImage> shape,
                                       const RECT& rect, RECT* result)
{
  *result = Intersection(old, rect);
  if (IsEmpty(*result))
  {
    // Nothing overlaps: a mask without a selected pixel, which the document
    // drops.
    *result = {old.left, old.top, old.left + 1, old.top + 1};
    // MakeShapeMask fills with 255, so this one pixel is unselected.
    return MakeShapeMask(*result);
  }
  // If the old box holds the whole shape, the overlap is the shape's own rectangle, and its mask
  // already has the right size to take the result.
  const bool inPlace = Contains(old, rect);
  auto out = inPlace ? std::move(shape) : MakeShapeMask(*result);
  const int w = Width(*result);
  std::vector<BYTE> m(static_cast<std::size_t>(w) + 4), t(static_cast<std::size_t>(w) + 4);
  for (int y = result->top; y < result->bottom; ++y)
  {
    ReadRowAt(mask, old, *result, y, m.data());
    // After the move above shape is null, so the rows come from out. Each row is copied into t
    // before PutRow overwrites it. Where the shape is selected the old value stays, partial values
    // included: 128 with 0 stays 128, while 0 with 7 becomes 255.
    ReadRowAt(inPlace ? out.get() : shape.get(), rect, *result, y, t.data());
    // Branch-free, so that the compiler runs it on whole vectors.
    for (int x = 0; x < w; ++x)
      m[x] |= static_cast<BYTE>(t[x] != 0 ? 0xFF : 0);
    out->PutRow(0, static_cast<int>(y - result->top), w, m.data());
  }
  CropMaskToSelection(out.get(), result);
  return out;
}

// Ctrl: the shape cleared out of the old mask in place.
void Subtract(CTiledImage* mask, RECT* old, CTiledImage* shape, const RECT& rect)
{
  // Pixels outside the overlap cannot change, so just these rows and columns are read and written.
  const RECT overlap = Intersection(*old, rect);
  if (!IsEmpty(overlap))
  {
    const int w = Width(overlap);
    std::vector<BYTE> m(static_cast<std::size_t>(w) + 4), t(static_cast<std::size_t>(w) + 4);
    for (int y = overlap.top; y < overlap.bottom; ++y)
    {
      ReadRowAt(mask, *old, overlap, y, m.data());
      ReadRowAt(shape, rect, overlap, y, t.data());
      // Here a 0 in the shape forces 255, which deselects the pixel; elsewhere the old value
      // stays.
      for (int x = 0; x < w; ++x)
        m[x] |= static_cast<BYTE>(t[x] == 0 ? 0xFF : 0);
      // PutRow counts from the mask's own corner: with the old box at 10 and the overlap at 14,
      // writing starts at column 4.
      mask->PutRow(static_cast<int>(overlap.left - old->left), static_cast<int>(y - old->top), w, m.data());
    }
  }
  // Runs even when nothing overlapped, and gives the caller the box that fits the cropped mask
  // through old.
  CropMaskToSelection(mask, old);
}

// Shift: the old mask and the shape in their common box; not cropped. A
// shape whose box holds the old one takes the old rows into itself, so no
// mask is made. Otherwise each row is written only over the columns the old
// mask or the shape cover: the rest of the box stays blank (255), and its
// tiles are never made.
std::unique_ptr<CTiledImage> Add(CTiledImage* mask, const RECT& old, std::unique_ptr<CTiledImage> shape,
                                 const RECT& rect, RECT* result)
{
  *result = Union(old, rect);
  // The common box is then the shape's own, and rows outside the old box are already right.
  if (Contains(rect, old))
  {
    const int w = Width(old);
    std::vector<BYTE> m(static_cast<std::size_t>(w) + 4), t(static_cast<std::size_t>(w) + 4);
    for (int y = old.top; y < old.bottom; ++y)
    {
      ReadRowAt(mask, old, old, y, m.data());
      ReadRowAt(shape.get(), rect, old, y, t.data());
      // A pixel is selected if either mask has it: a 0 in the shape gives 0, and elsewhere the old
      // value comes through unchanged, partial values too.
      for (int x = 0; x < w; ++x)
        t[x] = static_cast<BYTE>(m[x] & (t[x] == 0 ? 0 : 0xFF));
      shape->PutRow(static_cast<int>(old.left - rect.left), static_cast<int>(y - rect.top), w, t.data());
    }
    return shape;
  }
  auto out = MakeShapeMask(*result);
  const int w = Width(*result);
  std::vector<BYTE> row(static_cast<std::size_t>(w) + 4), t(static_cast<std::size_t>(w) + 4);
  for (int y = result->top; y < result->bottom; ++y)
  {
    const bool inOld = y >= old.top && y < old.bottom;
    const bool inShape = y >= rect.top && y < rect.bottom;
    // Two boxes one above the other can leave rows that belong to neither; they keep the 255 of
    // the new mask.
    if (!inOld && !inShape)
      continue;
    // In a row that crosses both boxes the span also takes in the gap between them. With the old
    // box at 0 to 10 and the shape at 20 to 30 it runs from 0 to 30, and the fills below set
    // columns 10 to 30 to 255 before the shape is laid over them.
    const LONG lo = inOld && inShape ? std::min(old.left, rect.left) : inOld ? old.left : rect.left;
    const LONG hi = inOld && inShape ? std::max(old.right, rect.right) : inOld ? old.right : rect.right;
    // The row buffer holds the box's columns: at(x) is layer column x.
    auto at = [&](LONG x) { return row.data() + (x - result->left); };
    // The old row in its place, 255 around it (everywhere without one).
    if (inOld)
    {
      std::fill(at(lo), at(old.left), BYTE{255});
      std::fill(at(old.right), at(hi), BYTE{255});
      ReadRowAt(mask, old, old, y, at(old.left));
    }
    else
      std::fill(at(lo), at(hi), BYTE{255});
    if (inShape)
    {
      // The shape goes through t and is ANDed onto the row, because its box may cover old pixels
      // that must stay selected.
      ReadRowAt(shape.get(), rect, rect, y, t.data());
      BYTE* dst = at(rect.left);
      const int n = Width(rect);
      for (int x = 0; x < n; ++x)
        dst[x] &= static_cast<BYTE>(t[x] == 0 ? 0 : 0xFF);
    }
    out->PutRow(static_cast<int>(lo - result->left), static_cast<int>(y - result->top), static_cast<int>(hi - lo),
                at(lo));
  }
  return out;
}

} // namespace

// Null when no selection source is set or the source reports no active selection; a state may also
// come without a mask, so callers test both.
const SELECTIONSTATE* ActiveSelection()
{
  CSelectionSource* source = AppState().m_pSelectionSource;
  return source ? source->GetActiveSelection() : nullptr;
}

std::unique_ptr<CTiledImage> MakeShapeMask(const RECT& rect)
{
  // An empty rectangle yields null, so a caller that cannot rule one out must test the result.
  if (IsEmpty(rect))
    return nullptr;
  auto mask = std::make_unique<CTiledImage>();
  mask->Create(Width(rect), Height(rect), 8, 0xFF);
  return mask;
}

// Replaces the handler set before. An empty one is allowed, as ShowSelectionPopup tests it before
// the call.
void SetSelectionPopupHandler(SelectionPopupHandler handler)
{
  PopupHandler() = std::move(handler);
}

// Takes over the shape, whose mask lies at rect in the layer. An empty shape changes nothing,
// except with Shift and Ctrl together, where it clears the selection.
void CombineWithSelection(std::unique_ptr<CTiledImage> shape, RECT rect, UINT flags)
{
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = g_paintContext.GetDocument(nullptr);
  const SELECTIONSTATE* state = ActiveSelection();
  CTiledImage* mask = state ? state->m_pSelectionMask : nullptr;
  const bool shift = (flags & REGION_MK_SHIFT) != 0, ctrl = (flags & REGION_MK_CONTROL) != 0;
  try
  {
    if (doc && mask && shift && ctrl && (!shape || IsEmpty(rect)))
    {
      // An intersection with no shape keeps nothing.
      host.SetSelectionMask(doc, nullptr, 0, 0);
    }
    else if (doc && shape && !IsEmpty(rect))
    {
      // A copy of the rectangle, because Subtract crops it through its pointer.
      RECT old = state ? state->m_rcSelection : RECT{0, 0, 0, 0};
      RECT result;
      if (mask && shift && ctrl)
      {
        auto out = Intersect(mask, old, std::move(shape), rect, &result);
        // release() gives the mask up to the host, so this function must not use or free it
        // afterwards.
        host.SetSelectionMask(doc, out.release(), static_cast<int>(result.left), static_cast<int>(result.top));
      }
      else if (mask && ctrl)
      {
        Subtract(mask, &old, shape.get(), rect);
        // Subtract worked in the document's own mask, so the same pointer goes back with the new
        // corner and no ownership changes hands.
        host.SetSelectionMask(doc, mask, static_cast<int>(old.left), static_cast<int>(old.top));
      }
      else if (mask && shift)
      {
        auto out = Add(mask, old, std::move(shape), rect, &result);
        host.SetSelectionMask(doc, out.release(), static_cast<int>(result.left), static_cast<int>(result.top));
      }
      else
      {
        // Reached without modifier keys, or with them when there is no mask to combine with: the
        // shape becomes the selection.
        host.SetSelectionMask(doc, shape.release(), static_cast<int>(rect.left), static_cast<int>(rect.top));
      }
    }
  }
  catch (const CMemoryException&)
  {
    host.ShowMemoryError();
  }
  catch (const std::bad_alloc&)
  {
    host.ShowMemoryError();
  }
  // Runs on each path, after a memory error as well, so the view is drawn again from the selection
  // then in force.
  host.InvalidateView(g_paintContext.m_pTool ? g_paintContext.m_pTool->m_pView : host.GetActiveView(), nullptr,
                      TRUE);
}

void InvalidateSelectionArea(COstrelView* view, int dx, int dy)
{
  if (!AppState().m_bRegionValid)
    return;
  CPaintHost& host = PaintHost();
  const SELECTIONSTATE* state = ActiveSelection();
  CTiledImage* layer = g_paintContext.GetActiveImage(view);
  if (!state || !state->m_pSelectionMask || !layer)
    return;
  const RECT& sel = state->m_rcSelection;
  const POINT tl = {sel.left, sel.top};
  // The size comes from the mask and not from the rectangle; the corner comes from the rectangle.
  const POINT br = {sel.left + state->m_pSelectionMask->m_nWidth, sel.top + state->m_pSelectionMask->m_nHeight};
  POINT a, b;
  host.ViewImageToClient(view, layer, &tl, &a);
  host.ViewImageToClient(view, layer, &br, &b);
  // dx and dy are client pixels and are added after the mapping, so the area can stand for a place
  // the selection was dragged to.
  RECT area = {a.x + dx, a.y + dy, b.x + dx, b.y + dy};
  RECT client;
  if (!host.GetViewClientRect(view, &client))
    return;
  const int zoom = host.GetViewZoom(view);
  // The client area is widened by one enlarged layer pixel on each side before the clipping, so an
  // outline right at the window's edge stays inside the invalid area.
  const int grow = zoom > 1 ? zoom : 1;
  client = {client.left - grow, client.top - grow, client.right + grow, client.bottom + grow};
  area = Intersection(area, client);
  host.InvalidateView(view, &area, TRUE);
  // The repaint happens at once, inside UpdateView. The wait cursor flag is off for just that call
  // and then gets its former value back.
  const BOOL wait = host.SetViewWaitCursorFlag(view, FALSE);
  host.UpdateView(view);
  host.SetViewWaitCursorFlag(view, wait);
}

// --- CRegionTool ----------------------------------------------------------------------

CRegionTool::CRegionTool(const REGIONCURSORS& cursors) : m_cursors(cursors)
{
}

BOOL CRegionTool::OnSetCursor(CWnd*, UINT, UINT)
{
  CPaintHost& host = PaintHost();
  // During a drag the mode chosen at the press holds: a move drag that
  // crosses an unselected pixel must not turn into a box.
  if (host.HasViewCapture(m_pView))
    return TRUE;
  // Cleared at each call and set again below only over a selected pixel with neither key down, so
  // the flag always belongs to the cursor shown.
  m_bMoveSelection = FALSE;
  // GetKeyState sets the top bit while a key is down, which makes the value negative.
  const bool shift = host.GetKeyState(kVkShift) < 0;
  const bool ctrl = host.GetKeyState(kVkControl) < 0;
  int cursor = m_cursors.nNormal;
  if (shift && ctrl)
    cursor = m_cursors.nIntersect;
  else if (ctrl)
    cursor = m_cursors.nSubtract;
  else if (shift)
    cursor = m_cursors.nAdd;
  else if (const SELECTIONSTATE* state = ActiveSelection(); state && state->m_pSelectionMask)
  {
    const POINT client = host.GetViewCursorPos(m_pView);
    POINT p;
    if (g_paintContext.ClientToImage(&client, &p) >= 0)
    {
      const RECT& r = state->m_rcSelection;
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
      {
        // Starts as unselected, so a read that delivers nothing does not offer a move.
        DWORD value = 255;
        state->m_pSelectionMask->GetPixelRaw(&value, static_cast<int>(p.x - r.left), static_cast<int>(p.y - r.top));
        if (value == 0)
        {
          cursor = m_cursors.nMove;
          m_bMoveSelection = TRUE;
        }
      }
    }
  }
  host.SetResourceCursor(cursor);
  return TRUE;
}

void CRegionTool::RefreshCursorOnModifierKey(UINT key, UINT, UINT)
{
  // Pressing or releasing a modifier changes the mode without a mouse move, so the cursor is
  // worked out again here.
  if (key == kVkShift || key == kVkControl)
    OnSetCursor(nullptr, 0, 0);
}

void CRegionTool::ShowSelectionPopup(int x, int y)
{
  CPaintHost& host = PaintHost();
  COstrelView* view = host.GetActiveView();
  if (!view || !host.IsViewWindow(view) || !AppState().m_bRegionValid)
    return;
  const SELECTIONSTATE* state = ActiveSelection();
  if (!state || !state->m_pSelectionMask)
    return;
  const UINT command = host.TrackPopupMenu(IDR_SELECTION_POPUP, host.ViewClientToScreen(view, POINT{x, y}));
  // A command of 0 means the menu was closed without a choice.
  if (command && PopupHandler())
    PopupHandler()(*this, command);
}

void CRegionTool::BeginMoveDrag(int x, int y)
{
  const SELECTIONSTATE* state = ActiveSelection();
  // The rectangle at the press is the base of each later step, so rounding to whole layer pixels
  // does not add up over the drag.
  m_rcSelectionAtDown = state ? state->m_rcSelection : RECT{0, 0, 0, 0};
  m_ptDown = m_ptLast = POINT{x, y};
  PaintHost().SetViewCapture(m_pView);
}

void CRegionTool::MoveDragTo(int x, int y)
{
  CPaintHost& host = PaintHost();
  COstrelDoc* doc = g_paintContext.GetDocument(m_pView);
  CTiledImage* layer = g_paintContext.GetActiveImage(m_pView);
  if (!doc || !layer)
    return;
  // InvalidateSelectionArea starts from the document's rectangle. It is therefore set back to its
  // place at the press, and the offset to the last mouse point then marks the area where the
  // selection was last shown. That is why m_ptLast changes only at the end.
  host.SetSelectionRect(doc, m_rcSelectionAtDown);
  InvalidateSelectionArea(m_pView, m_ptLast.x - m_ptDown.x, m_ptLast.y - m_ptDown.y);
  // The corner goes through the view's mapping, so the selection lands on
  // whole layer pixels at every zoom.
  const POINT corner = {m_rcSelectionAtDown.left, m_rcSelectionAtDown.top};
  POINT client;
  host.ViewImageToClient(m_pView, layer, &corner, &client);
  client.x += x - m_ptDown.x;
  client.y += y - m_ptDown.y;
  POINT moved;
  g_paintContext.ClientToImage(&client, &moved);
  // One shift is used for both corners, so the size stays the same. If the corner at layer column
  // 10 shows at client 40 under a fourfold zoom, a drag of 8 gives client 48, column 12 and dx =
  // 2.
  const LONG dx = moved.x - corner.x, dy = moved.y - corner.y;
  host.SetSelectionRect(doc, RECT{m_rcSelectionAtDown.left + dx, m_rcSelectionAtDown.top + dy,
                                  m_rcSelectionAtDown.right + dx, m_rcSelectionAtDown.bottom + dy});
  host.DrawSelectionOutline(m_pView, FALSE);
  m_ptLast = POINT{x, y};
}

CDC* CRegionTool::BeginFeedback()
{
  CPaintHost& host = PaintHost();
  // With the XOR pen, drawing the same figure a second time removes it. Each context obtained here
  // has to go back through EndFeedback, which accepts null.
  return host.GetViewDC(m_pView, kR2XorPen, host.GetRubberBandColor());
}

void CRegionTool::EndFeedback(CDC* dc)
{
  if (dc)
    PaintHost().ReleaseViewDC(m_pView, dc);
}

RECT CRegionTool::NormalisedBox(POINT a, POINT b)
{
  // Works for a drag in any direction. The right and bottom values are the larger points
  // themselves, not one past them.
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

RECT CRegionTool::LayerBoxOfClientBox(const RECT& client)
{
  const POINT tlClient = {client.left, client.top}, brClient = {client.right, client.bottom};
  POINT tl, br;
  g_paintContext.ClientToImage(&tlClient, &tl);
  g_paintContext.ClientToImage(&brClient, &br);
  // Both corners are pixels inside the box, so one is added to make right and bottom exclusive: a
  // click without a drag gives a box of one pixel. The client box must already be in order, as
  // from NormalisedBox.
  return {tl.x, tl.y, br.x + 1, br.y + 1};
}

BOOL CRegionTool::RefuseOversizedBox(const RECT& rect, const CTiledImage* layer)
{
  // The limit is twice the layer in each direction: for a layer 100 wide, 200 passes and 201 is
  // refused. On TRUE the message has been shown and the view invalidated, so the caller just drops
  // the shape.
  if (Width(rect) <= 2 * layer->m_nWidth && Height(rect) <= 2 * layer->m_nHeight)
    return FALSE;
  CPaintHost& host = PaintHost();
  host.ShowMessage(IDS_REGION_TOO_LARGE);
  host.InvalidateView(g_paintContext.m_pTool ? g_paintContext.m_pTool->m_pView : host.GetActiveView(), nullptr,
                      TRUE);
  return TRUE;
}
