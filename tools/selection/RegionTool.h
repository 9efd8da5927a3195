#pragma once
// What every region tool (rectangle, ellipse, lasso and polygon, magic wand,
// curve region) shares: the combination of its shape with the document
// selection by the Shift and Ctrl keys, the cursor that shows what a press
// will do, the drag that moves the selection, the right-button popup and the
// XOR feedback in the view.
//
// The selection is the active design document's rectangle and 8-bit mask
// (0 selected, 255 not); tools read it through AppState().m_pSelectionSource
// and set it through the paint host (SetSelectionMask, SetSelectionRect).
#include "imaging/AppState.h"
#include "imaging/PaintTool.h"
#include "platform/core/Types.h"

#include <functional>
#include <memory>

class CTiledImage;

// Modifier flags of a commit.
constexpr UINT REGION_MK_SHIFT = 0x0004;
constexpr UINT REGION_MK_CONTROL = 0x0008;

// The box too large for a selection, a region that could not be built.
constexpr int IDS_REGION_TOO_LARGE = 35;
// Popup menu resource of the region tools and its two commands.
constexpr int IDR_SELECTION_POPUP = 354;
constexpr UINT ID_SELECT_SIMILAR = 20034;
constexpr UINT ID_CANCEL_SELECTION = 20036;

// Cursor resources of a region tool by combine mode.
struct REGIONCURSORS
{
  int nNormal = 205;
  int nAdd = 216;       // Shift
  int nSubtract = 217;  // Ctrl
  int nIntersect = 219; // Shift + Ctrl
  int nMove = 218;      // over a selected pixel, no modifier
};
constexpr REGIONCURSORS kBoxRegionCursors{205, 216, 217, 219, 218};
constexpr REGIONCURSORS kWandRegionCursors{213, 214, 215, 221, 218};
constexpr REGIONCURSORS kCurveRegionCursors{205, 214, 215, 221, 218};

// The active document's selection, or null without a design document.
const SELECTIONSTATE* ActiveSelection();

// A new shape mask of rect's size (8-bit, every byte 255); null when rect is
// empty.
std::unique_ptr<CTiledImage> MakeShapeMask(const RECT& rect);

// Commits shape (its rectangle rect, bytes 0 inside the shape) to the active
// document's selection by flags: Shift + Ctrl intersect, Ctrl subtract,
// Shift add, otherwise (or without a selection) replace. An empty rect
// leaves the selection alone. A result without a selected pixel removes the
// selection. Out of memory shows the memory box and keeps the selection.
// The whole view is invalidated.
void CombineWithSelection(std::unique_ptr<CTiledImage> shape, RECT rect, UINT flags);

// Repaints at once the part of the view under the selection rectangle
// shifted by (dx, dy) client pixels (plus a zoomed pixel around it), without
// the wait cursor; nothing while the region is off.
void InvalidateSelectionArea(COstrelView* view, int dx, int dy);

// Hands the commands of the region tools' popup menu to Select similar and
// Cancel selection (installed by whoever builds them; nothing happens until
// then).
using SelectionPopupHandler = std::function<void(CPaintTool& tool, UINT command)>;
void SetSelectionPopupHandler(SelectionPopupHandler handler);

class CRegionTool : public CPaintTool
{
public:
  explicit CRegionTool(const REGIONCURSORS& cursors = kBoxRegionCursors);

  // Cursor by the combine mode; over a selected pixel without a modifier the
  // move cursor, and a press then moves the selection.
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyUp(UINT key, UINT repeat, UINT flags) override { RefreshCursorOnModifierKey(key, repeat, flags); }
  // The popup menu while the region is on and the document has a mask.
  void OnRButtonDown(UINT flags, int x, int y) override { ShowSelectionPopup(x, y); }

  // Shift (16) or Ctrl (17) went down or up: show the new combine mode now.
  void RefreshCursorOnModifierKey(UINT key, UINT repeat, UINT flags);

  BOOL m_bMoveSelection = FALSE;
  RECT m_rcSelectionAtDown = {0, 0, 0, 0};
  POINT m_ptDown = {0, 0};
  POINT m_ptLast = {0, 0};

protected:
  void ShowSelectionPopup(int x, int y);
  // Press of a move drag: the selection at the press and the point.
  void BeginMoveDrag(int x, int y);
  // Moves the selection rectangle by the drag from m_ptDown to (x, y).
  void MoveDragTo(int x, int y);
  // A client DC of the view for XOR feedback in the rubber-band colour, or
  // null; give it back with EndFeedback.
  CDC* BeginFeedback();
  void EndFeedback(CDC* dc);
  // The box of the two client points, normalised.
  static RECT NormalisedBox(POINT a, POINT b);
  // The layer rectangle of a client box (both corners mapped, right and
  // bottom made exclusive).
  static RECT LayerBoxOfClientBox(const RECT& client);
  // Shows string 35 and invalidates the view when rect is more than twice
  // the layer's size in either direction; TRUE then.
  static BOOL RefuseOversizedBox(const RECT& rect, const CTiledImage* layer);

  REGIONCURSORS m_cursors;
};
