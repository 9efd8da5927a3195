#pragma once
// CSmudgeStrokeTool: collects a freehand stroke under a rectangular or
// elliptic brush outline (sizes in client pixels) and on release fills, at
// every point of the stroke, the brush rectangle ending at the point with
// index 0. Clicks outside 1 <= x < width, 1 <= y < height beep. Its
// modeless dialog (Mode, Soft, Ellipse, Cancel) comes up when the tool
// starts on a layer; Cancel ends the tool.
#include "tools/brushes/BrushTool.h"

#include <memory>
#include <vector>

constexpr UINT SMUDGESTROKE_COMMAND = 32842;
// The dialog; the GUI registers a factory under this name. It is shown on
// its own, not in the tool property sheet.
constexpr const char* SMUDGESTROKE_DIALOG = "CSmudgeStrokeDlg";

class CSmudgeStrokeTool : public CBrushTool
{
public:
  static constexpr int kMaxPoints = 2000;

  CSmudgeStrokeTool();
  ~CSmudgeStrokeTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDblClk(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnCursorLeftView(COstrelView* view) override;
  void ShowFeedback(bool show) override { ShowOutline(show); }

  CToolPage* GetDialog() const { return m_pDialog.get(); }

  // The dialog's settings; Mode and Soft do not change the stroke.
  int m_nMode = 0;
  BOOL m_bEllipse = FALSE;
  BOOL m_bSoft = TRUE;
  int m_nBrushW = 30, m_nBrushH = 30;
  std::vector<POINT> m_points; // client points of the stroke
  POINT m_ptCursor = {0, 0};

private:
  // The brush shape ending at client point p: the XOR outline, or the grey
  // mark of a stroke point.
  void DrawShape(POINT p, bool mark);
  // Puts the XOR outline at the cursor point on screen or takes it off.
  void ShowOutline(bool show);
  bool m_bOutlineShown = false;
  CTiledImage* m_pLayer = nullptr;
  std::unique_ptr<CToolPage> m_pDialog;
};
