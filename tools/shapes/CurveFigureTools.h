#pragma once
// The tools that build one figure out of pieces sharing their end points,
// each piece a freehand stroke fitted to 3 or 4 points, a freehand polyline
// or a multi-point curve; nothing is painted while the figure grows, it is
// shown as XOR feedback only.
//
// CCurveBlockTool (691): Space closes the figure and fills it, optionally
// outlined in the background colour, as one undo step.
// CCurveRegionTool (32976): Enter or Space closes it and combines its inside
// with the selection by the modifiers held at that moment.
// CParallelTool (32966, ParallelLineTool.h) paints the line and then copies
// of it at an offset.
#include "imaging/PaintTool.h"
#include "tools/common/CurveEntry.h"
#include "tools/selection/RegionTool.h"

#include <functional>

constexpr const char* CURVEBLOCK_PAGE = "CCmdSBlock1Property";
constexpr const char* CURVEREGION_PAGE = "CCmdSelectCurveProperty";

// The figure entry the three tools share: presses, drags and releases by
// mode, the right drag of a point, the keys of the pieces, the feedback.
class CFigureEntry
{
public:
  // multiMode: the mode number of multi-points (3, or 2 for the parallel
  // tool, which has no polyline mode).
  CFigureEntry(int maxPoints, int multiMode) : m_figure(maxPoints), m_nMultiMode(multiMode) {}

  BOOL IsMulti() const { return m_nMode == m_nMultiMode; }
  BOOL IsPolyline() const { return m_nMultiMode == 3 && m_nMode == 2; }

  void LeftDown(COstrelView* view, UINT flags, int x, int y);
  void LeftDrag(COstrelView* view, int x, int y);
  void LeftUp(COstrelView* view, int x, int y);
  // A point to drag: the one under the pointer, else (nearest) the nearest
  // inner point. TRUE when a drag started.
  BOOL RightDown(COstrelView* view, int x, int y, BOOL nearest);
  void RightDrag(COstrelView* view, int x, int y);
  void RightUp(COstrelView* view, int x, int y);
  // The control point under the pointer (status text, cursor); FALSE when
  // none.
  BOOL HitTest(COstrelView* view, int cursorWhenNone);
  // Esc and X, the mode keys and D. TRUE when the key was one of them.
  BOOL Key(COstrelView* view, UINT key);
  // Space or Enter: 0 when only the multi-point piece ended (or nothing to
  // do), else the number of pieces of the figure, closed back to its start
  // with toStart.
  int Finish(COstrelView* view, BOOL toStart);
  void Clear();

  void ViewDraw(int mode, COstrelView* view);
  void Show(COstrelView* view);
  void Hide(COstrelView* view);

  CCurveFigure m_figure;
  int m_nMode = 0;
  int m_nHotPoint = -1;
  UINT m_nMouseFlags = 0;
  BOOL m_bShowControls = TRUE;
  POINT m_ptLastClient{0, 0};
  BOOL m_bFreehand = FALSE;
  BOOL m_bRightDrag = FALSE;
  // The page's radios: called after the mode changed through a key.
  std::function<void()> m_showMode;

private:
  POINT ToLayer(COstrelView* view, int x, int y) const;
  void MoveHot(COstrelView* view, POINT p);
  int m_nMultiMode;
  BOOL m_bShown = FALSE;
};

class CCurveBlockTool : public CPaintTool
{
public:
  static constexpr int kMaxPoints = 17999;
  CCurveBlockTool();
  ~CCurveBlockTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  CFigureEntry m_entry{kMaxPoints, 3};
  BOOL m_bOutline = FALSE; // "CurveBlock"/"m_bOutline"
};

class CCurveRegionTool : public CRegionTool
{
public:
  static constexpr int kMaxPoints = 17999;
  CCurveRegionTool();
  ~CCurveRegionTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  CFigureEntry m_entry{kMaxPoints, 3};
  BOOL m_bCheck = TRUE; // the page's hidden check box; nothing reads it

private:
  void Commit();
};
