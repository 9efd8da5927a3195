#pragma once
// CMultiStrokeTool (681): a family of tapered strokes generated from two or
// three freehand edge strokes, each reduced to 3 or 4 control points, and
// painted in one live undo step. Shift-clicks change the number of strokes
// (3..20) and a right drag moves an edge control point; both paint the family
// again, taking back the earlier one only while it is the tool's own unfixed
// step. Ctrl or Space fixes the family; Esc takes it back.
#include "tools/common/CurveEntry.h"
#include "tools/shapes/Stroke.h"

#include <vector>

class CMultiStrokeTool : public CStrokeToolBase
{
public:
  static constexpr int kMaxRaw = 3000;

  CMultiStrokeTool();
  ~CMultiStrokeTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;

  BOOL SetComplete() const;

  std::vector<POINT> m_aRaw; // client points of the edge stroke being drawn
  int m_nRaw = 0;
  POINT m_aEdge[3][4] = {};  // layer pixels
  int m_nEdges = 0;
  int m_nDots = 3;
  int m_nCount = 6; // "Stroke"/"m_nPSGS", 2..20
  int m_nHit = -1;
  // The family is painted and its step may still be taken back.
  BOOL m_bPainted = FALSE;
  UINT m_nLastFlags = 0;

private:
  void Generate();
  // Generate again over the earlier family, which goes only while it is
  // the tool's own unfixed step.
  void Regenerate();
  void DrawGuide(int edge);
  void ShowGuides();
  void HideGuides();
  void MoveHit(POINT p);

  CLiveStep m_live;
  BOOL m_bGuides = FALSE;
  BOOL m_bRightDrag = FALSE;
};
