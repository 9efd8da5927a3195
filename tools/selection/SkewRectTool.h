#pragma once
// CSkewRectTool (command 32906): removes a uniform shear from a rectangle
// of the active layer. The user drags a rectangle, Space fixes it and the
// direction, then the bottom edge ("Hor") or the right edge ("Ver") is
// dragged sideways by its corners until the parallelogram lies along the
// slanted content; Ok shifts every row (column) by whole pixels so that the
// slanted side becomes straight (ShiftRows, ShiftColumns), one undo step.
// The overlay inverts the pixels under it (NOT). The modeless dialog
// "CSkewRectDlg" (222); Esc or its close box ends the tool.
#include "tools/selection/SkewTool.h"
#include "tools/selection/WarpRect.h"


constexpr const char* SKEWRECT_DIALOG = "CSkewRectDlg";

class CSkewRectTool : public CWarpDirectionTool
{
public:
  CSkewRectTool();
  ~CSkewRectTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // Ok: the shift of the chosen direction when the edge was moved.
  void Ok();
  void OkClicked() override { Ok(); }
  void Reset() override;
  // Esc or the close box: the tool ends.
  void Cancel();

  int m_nCorner = 0; // 2 top-right, 3 bottom-right, 4 bottom-left
  POINT m_ptTL = {0, 0}, m_ptTR = {0, 0}, m_ptBL = {0, 0}, m_ptBR = {0, 0};

private:
  void SetCornersFromRect();
  void OnRectFinished() override { SetCornersFromRect(); }
  void DrawParallelogram() const;
};
