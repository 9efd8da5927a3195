#pragma once
// CParallelTool (32966): a line of curve pieces entered as in the curve
// block tool (freehand to 3 or 4 points, multi-points). Space paints it with
// the pen and starts the parallel state: the pointer's horizontal distance
// from the line's last point is the signed offset of an XOR preview, and
// every left click paints one parallel copy at it (one undo step each). The
// right button, Esc or X end the state and start a new line.
#include "tools/shapes/CurveFigureTools.h"

constexpr const char* PARALLEL_PAGE = "CCmdParallelProperty";
// "Offset = %d pixels."
constexpr int IDS_PARALLEL_OFFSET = 187;

class CParallelTool : public CPaintTool
{
public:
  static constexpr int kMaxPoints = 8999;
  CParallelTool();
  ~CParallelTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  CFigureEntry m_entry{kMaxPoints, 2};
  int m_nOffset = 0;
  BOOL m_bParallelState = FALSE;
  // The page keeps no way to switch it on; while off Space never closes the
  // line.
  BOOL m_bAutoClose = FALSE;
  int m_nPieces = 0; // pieces of the painted line

private:
  void PaintLine();
  void EndParallelState();
  void TogglePreview();
  BOOL m_bPreviewShown = FALSE;
};
