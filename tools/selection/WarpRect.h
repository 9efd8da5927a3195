#pragma once
// The rectangle phase the mesh stretch, skew correction and rectangle skew
// tools share: a drag lays a rectangle over the active layer, eight handles
// adjust it, and the rectangle is kept inside the repeat extent. The mesh
// stretch clamps the whole rectangle (ClampRectToExtent) at the release and
// after every handle move; the two skew tools clamp every pointer position
// (ClampPointToExtent) instead. Feedback is the outline TL -> TR -> BR -> BL
// in the tool's raster operation (XOR pen or NOT).
#include "imaging/PaintTool.h"
#include "platform/core/Types.h"

#include <memory>

class COstrelView;
class CTiledImage;
class CDC;
class CToolPage;

// Standard cursors of the handles.
constexpr int WARP_IDC_CROSS = 32515;
constexpr int WARP_IDC_SIZENWSE = 32642;
constexpr int WARP_IDC_SIZENESW = 32643;
constexpr int WARP_IDC_SIZEWE = 32644;
constexpr int WARP_IDC_SIZENS = 32645;
constexpr int WARP_HAND_CURSOR = 134;
constexpr int WARP_R2_NOT = 6;
constexpr int WARP_R2_XORPEN = 7;
constexpr UINT WARP_CLEAR_ALL_TOOLS = 745;

// The handle code (0..8) of a client point against the client corners of
// a rectangle (tl and br, not reordered), and its cursor: corners TL 3,
// BR 1, TR 4, BL 2; edges left 7, right 5, top 8, bottom 6; 0 inside
// (IDC_CROSS) or outside (IDC_ARROW).
int WarpHandleAt(POINT p, POINT tl, POINT br, int* cursor);

class CWarpRect
{
public:
  // clampWhole: the mesh stretch's rule; else the skew tools' point clamp.
  explicit CWarpRect(BOOL clampWhole, int rop) : m_bClampWhole(clampWhole), m_nRop(rop) {}

  // Left press without a rectangle: both corners at the pointer's pixel.
  void Start(POINT pixel);
  // Moves with the button held: the free corner, or the handle's sides.
  void Drag(POINT pixel);
  // The release without a rectangle: ordered (and clamped); FALSE when both
  // corners are the same pixel (the caller resets).
  BOOL Finish();
  // Orders the corners (left, top, right, bottom).
  void Order();
  // The handle under the client point; sets m_nHandle and returns its cursor.
  int HitTest(POINT client);
  // The outline in the view (drawn twice it is gone).
  void Draw() const;
  RECT Rect() const { return {m_tl.x, m_tl.y, m_br.x, m_br.y}; }

  COstrelView* m_pView = nullptr;
  CTiledImage* m_pImage = nullptr;
  POINT m_tl = {0, 0}, m_br = {0, 0};
  BOOL m_bDone = FALSE;
  int m_nHandle = 0;
  BOOL m_bClampedRight = FALSE, m_bClampedBottom = FALSE;

private:
  BOOL m_bClampWhole;
  int m_nRop;
};

// The tools with a rectangle phase (mesh stretch, skew correction,
// rectangle skew): the rectangle on the active layer in the tool's view, the
// phase flag, the left button and the dialog, and the rectangle phase's
// part of each hook. A derived tool calls these first and goes on with its
// own phase where they leave off.
class CWarpRectTool : public CPaintTool
{
public:
  CToolPage* GetDialog() const { return m_pDialog.get(); }
  // Back to the rectangle phase without a rectangle, in the active view.
  virtual void Reset() = 0;

  CWarpRect m_rect;
  BOOL m_bRectMode = TRUE;
  BOOL m_bLButtonDown = FALSE;

protected:
  // The pen bar's width and opacity off; the rectangle on the active layer.
  CWarpRectTool(BOOL clampWhole, int rop);
  // The view is repainted when its window still exists.
  void InvalidateOwnView();
  POINT ToLayer(int x, int y) const;
  // The left press: capture, and the first corner when there is no
  // rectangle yet.
  void PressLeft(int x, int y);
  // A move with the button held: in the rectangle phase the rectangle's
  // drag (the free corner, or the side of the handle taken), and TRUE.
  BOOL DragRect(int x, int y);
  // The left release: FALSE when the button was not down. A rectangle
  // drawn in the rectangle phase is finished, or discarded by Reset when
  // both corners are one pixel.
  BOOL ReleaseLeft();
  // After a finished rectangle, before the repaint that shows it.
  virtual void OnRectFinished() {}
  // The overlay: TRUE when the caller has nothing to draw (another mode or
  // view, or the rectangle phase, whose outline is drawn here).
  BOOL DrawRectPhase(int mode, COstrelView* view) const;
  // The handle cursor at the client point in the rectangle phase, and TRUE.
  BOOL SetRectCursor(POINT client);
  // The view is gone: FALSE when it is not the tool's.
  BOOL ForgetView(COstrelView* view);
  // Reset's common part: rectangle phase, no rectangle, the active view and
  // layer.
  void ResetRect();

  std::unique_ptr<CToolPage> m_pDialog;
};

// Draws a polyline of layer points in the view with the raster operation
// (XOR pen in the rubber-band colour, or NOT); closed joins the last point
// to the first.
void DrawWarpPolyline(COstrelView* view, CTiledImage* image, int rop, const POINT* points, int n, BOOL closed);
// The layer pixel under a client point of the view.
POINT WarpClientToLayer(COstrelView* view, CTiledImage* image, POINT client);
POINT WarpLayerToClient(COstrelView* view, CTiledImage* image, POINT pixel);
