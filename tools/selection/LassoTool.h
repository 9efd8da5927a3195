#pragma once
// The lasso and polygon selection tool (commands 601 and 32903): clicks add
// vertices, a drag with the button held adds a point for every move, the
// right button takes back the last point, and a double click, Enter or Space
// closes the polygon and combines its inside (even-odd rule) with the
// selection. Also a sub-tool: the keys that commit or drop the polygon then
// return to the tool that pushed it.
#include "tools/selection/RegionTool.h"

#include <vector>

// Points a polygon holds at most; further points are ignored.
constexpr int LASSO_MAX_POINTS = 8000;

// Paints the inside of the closed polygon pts (layer pixels, the closing
// edge implied) into mask, which lies at origin, with 0: a pixel is inside
// when its centre is enclosed an odd number of times. FALSE when the spans
// could not be built (no memory).
BOOL FillPolygonEvenOdd(CTiledImage* mask, POINT origin, const std::vector<POINT>& pts);

class CLassoTool : public CRegionTool
{
public:
  CLassoTool();
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnLButtonDblClk(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  const std::vector<POINT>& Points() const { return m_points; }

protected:
  // Commits the polygon with the modifier flags; FALSE when it stays open
  // (box too large, region not built, no memory).
  BOOL Commit(UINT flags);
  // The polygon's shape into mask; a tool that cannot build it returns FALSE.
  virtual BOOL BuildShape(CTiledImage* mask, POINT origin);
  void Append(POINT layerPoint);
  // The polyline through n points from index first, in XOR.
  void XorPolyline(std::size_t first, std::size_t n);
  void XorSegment(POINT a, POINT b);

  std::vector<POINT> m_points; // layer pixels
  POINT m_ptScratch = {0, 0};  // the layer point under the cursor at the last repaint
  BOOL m_bDragging = FALSE;
};
