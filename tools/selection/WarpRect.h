#pragma once
// The rectangle phase the mesh stretch, skew correction and rectangle skew
// tools share: a drag lays a rectangle over the active layer, eight handles
// adjust it, and the rectangle is kept inside the repeat extent. The mesh
// stretch clamps the whole rectangle (ClampRectToExtent) at the release and
// after every handle move; the two skew tools clamp every pointer position
// (ClampPointToExtent) instead. Feedback is the outline TL -> TR -> BR -> BL
// in the tool's raster operation (XOR pen or NOT).
#include "platform/core/Types.h"

class COstrelView;
class CTiledImage;
class CDC;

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

// Draws a polyline of layer points in the view with the raster operation
// (XOR pen in the rubber-band colour, or NOT); closed joins the last point
// to the first.
void DrawWarpPolyline(COstrelView* view, CTiledImage* image, int rop, const POINT* points, int n, BOOL closed);
// The layer pixel under a client point of the view.
POINT WarpClientToLayer(COstrelView* view, CTiledImage* image, POINT client);
POINT WarpLayerToClient(COstrelView* view, CTiledImage* image, POINT pixel);
