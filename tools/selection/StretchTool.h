#pragma once
// CStretchTool (command 32910, "Preprocess > Stretch..."): the mesh stretch.
// The user drags a rectangle, Space lays a grid of control points over it,
// the points are dragged (singly, or as a group "Same" or "Not Same") onto
// the features that belong at the grid positions, and OK resamples every
// changed cell back onto the regular grid as one undo step. The modeless
// dialog "CStretchDlg" (218) shows the values kept here; the tool runs
// without it.
#include "tools/selection/MeshGrid.h"
#include "tools/selection/WarpRect.h"

#include <vector>

constexpr const char* STRETCH_DIALOG = "CStretchDlg";

// What the dialog offers the tool: UpdateData in both directions.
class CStretchLink
{
public:
  virtual ~CStretchLink() = default;
  // Reads the controls into the tool's values; FALSE when refused.
  virtual BOOL ReadDialog() = 0;
  virtual void RefreshDialog() = 0;
};

class CStretchTool : public CWarpRectTool
{
public:
  CStretchTool();
  ~CStretchTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDblClk(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // OK: the apply step (nothing in the rectangle phase).
  void Apply();
  void Reset() override;
  // "Group" clicked or a right double-click: the group is cleared.
  void ToggleGroup();
  // Esc or close of the dialog: the tool ends.
  void Cancel();

  // The dialog's values.
  BOOL m_bGroup = TRUE;
  int m_nSame = 0;
  int m_XPointNum = 3;
  int m_YPointNum = 3;

  BOOL m_bRButtonDown = FALSE;
  MESHGRID m_grid;
  RECT m_rcBounds = {0, 0, 0, 0};
  int m_nHotCol = -1, m_nHotRow = -1; // -1: no hot point
  POINT m_ptDragPos = {0, 0};
  int m_nGroupCol0 = -1, m_nGroupRow0 = -1, m_nGroupCol1 = -1, m_nGroupRow1 = -1;
  std::vector<POINT> m_pGroupStart, m_pGroupBackup;

  BOOL HasHotPoint() const { return m_nHotCol >= 0; }
  BOOL GroupComplete() const { return m_nGroupCol1 >= 0; }

private:
  BOOL ReadDialog();
  void RefreshDialog();
  void LayGrid();
  // The lines between the given draggable points and their draggable
  // orthogonal neighbours, each once, with the hot point shown at `hot`.
  void DrawLinesAround(const std::vector<POINT>& cells, const POINT* hotAt);
  void DrawGrid();
  void DrawMarks(BOOL all);
  void DrawMark(POINT p);
  BOOL InGroup(int col, int row) const;
  void DragSingle(POINT p);
  void DragGroup(POINT p);
  std::vector<POINT> GroupCells() const;
};
