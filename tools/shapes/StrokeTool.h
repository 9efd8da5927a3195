#pragma once
// CStrokeTool (680): one tapered stroke at a time, from a freehand drag fitted
// to 3 or 4 control points (types 0 and 1, Shift starting at the last
// origin), a freehand drag sampled every 48 pixels (type 2) or clicked
// points (type 3). The stroke is painted as a live undo step and painted
// again when its points change (a further click, a right drag of a control
// point) until Ctrl or Space fixes it; Esc takes it back. Only the tool's own
// unfixed step is ever undone.
#include "tools/common/CurveEntry.h"
#include "tools/shapes/Stroke.h"

#include <vector>

class CStrokeTool : public CStrokeToolBase
{
public:
  static constexpr int kMaxPoints = 2000;
  static constexpr int kType2Spacing = 48;

  CStrokeTool();
  ~CStrokeTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;

  std::vector<POINT> m_aPoints;
  int m_nPoints = 0;
  int m_nType = 0;
  int m_nHit = -1;
  POINT m_ptOrigin{-50000, -50000};
  BOOL m_bOriginShift = FALSE;
  int m_nStep = 6;
  // The stroke is painted and its step may still be taken back.
  BOOL m_bPainted = FALSE;
  BOOL m_bShowPoints = TRUE;
  POINT m_ptLastClient{0, 0};
  UINT m_nLastFlags = 0;

private:
  // The current stroke as a live step; m_bPainted only when it was saved
  // and painted.
  void PaintStroke();
  // The painted version back, when it is still the newest step.
  void TakeBack();
  void ShowPoints();
  void HidePoints();
  void Append(POINT p);
  void Repaint(BOOL erase);
  BOOL Dragging() const;

  CLiveStep m_live;
  BOOL m_bShown = FALSE;
  BOOL m_bRightDrag = FALSE;
};
