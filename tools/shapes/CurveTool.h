#pragma once
// The live curve tools: control points placed by freehand strokes (fitted to
// 3 or 4 points), drags or clicks; the figure of the current points is
// painted at once as one undo step and painted again after every change,
// until the user starts the next one (the old one then stays), presses Ctrl
// or Space, or leaves the tool. Esc removes it. The right button drags a
// control point (the nearest inner one when none is under the pointer).
//
// CCurveTool (673) paints a smooth curve with the pen; CPointLineTool (701,
// DottedLineTool.h) a row of dots along it.
#include "imaging/PaintTool.h"
#include "tools/common/CurveEntry.h"

#include <vector>

class CTiledImage;

constexpr const char* CURVE_PAGE = "CCmdSline1Property";

class CLiveCurveTool : public CPaintTool
{
public:
  static constexpr int kMaxPoints = 5000;

  CLiveCurveTool();

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnCursorLeftView(COstrelView* view) override;

  BOOL IsCurveLive() const { return m_live.IsLive(); }

  std::vector<POINT> m_aPoints;
  int m_nPoints = 0;
  int m_nMode = 0;
  int m_nHotPoint = -1;
  UINT m_nMouseFlags = 0;
  BOOL m_bShowControls = TRUE;
  POINT m_ptLastClient{0, 0};

protected:
  // Paints the figure of the current points as the live step (nothing to
  // undo first: the caller has done that).
  virtual void Paint() = 0;
  virtual BOOL Closed() const { return FALSE; }
  // Mode 2: the curve tool's drag curve, the dotted line's polyline.
  virtual void DragCurveDown(POINT) {}
  virtual void DragCurveUp(POINT) {}
  // Mode 2 collects a freehand polyline (the dotted line) instead of the
  // drag curve.
  virtual BOOL PolylineMode() const { return FALSE; }
  // Space keeps the last point as the start of the next figure (else all
  // points go).
  virtual BOOL ContinuesOnSpace() const { return m_nMode == 3 || (m_nMode == 2 && !PolylineMode()); }
  // A right press away from every point: the nearest inner point is taken.
  virtual BOOL RightPressAway(POINT p);
  virtual void MoveWithoutCapture(int x, int y);
  virtual void AfterFit() { Paint(); }
  virtual void SetMode(int mode);
  virtual int Cursor() const { return CURVE_CURSOR_DRAW; }
  virtual BOOL ControlsShown() const { return m_bShowControls; }
  // The pen's outline follows the pointer over the view (the curve tool).
  virtual BOOL ShowsPenOutline() const { return FALSE; }

  CTiledImage* Layer() const;
  POINT ToLayer(int x, int y) const;
  void Repaint(BOOL erase);
  // The live step back, when it is still the newest group, then the figure
  // painted again.
  void Refresh();
  // The points go; what is painted stays.
  void DropPoints();
  void ShowFeedback();
  void HideFeedback();
  void MoveHotPoint(POINT p);
  void ShowPageMode();
  // A key pressed during a freehand stroke ends it: the points go and the
  // mouse capture is released.
  void EndFreehandOnKey(UINT key);

  // The pen outline, drawn after every paint at the pointer while it is over
  // the view, and taken off (drawn again where it was) when it leaves.
  void ShowPenOutline();
  void HidePenOutline();

  CLiveStep m_live;
  BOOL m_bFeedbackShown = FALSE;
  BOOL m_bPointerIn = FALSE;
  BOOL m_bOutlineShown = FALSE;
  // The view the pointer is over and the one the outline is drawn in: the
  // outline is drawn, taken off and forgotten only there.
  COstrelView* m_pPointerView = nullptr;
  COstrelView* m_pOutlineView = nullptr;
  POINT m_ptOutline{0, 0};
  int m_nOutlineWidth = 1;
  BOOL m_bOutlineSquare = FALSE;
  BOOL m_bRightDrag = FALSE;
  BOOL m_bFreehand = FALSE;
};

class CCurveTool : public CLiveCurveTool
{
public:
  CCurveTool();
  ~CCurveTool() override;

  void OnLButtonDblClk(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  BOOL m_bAutoClose = FALSE; // "Curve"/"m_bAutoClose"

protected:
  void Paint() override;
  BOOL Closed() const override { return m_bAutoClose; }
  void DragCurveDown(POINT p) override;
  void DragCurveUp(POINT p) override;
  BOOL RightPressAway(POINT p) override;
  BOOL ShowsPenOutline() const override { return TRUE; }
};
