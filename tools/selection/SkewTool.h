#pragma once
// CSkewTool (command 32916, "Preprocess > Skew"): skew correction. The user
// drags a rectangle, Space fixes it and the direction, right clicks place
// reference lines across it ("Hor": lines from the top edge to the bottom
// edge; "Ver": from the left edge to the right edge) whose two ends are then
// dragged onto the slanted feature. OK resamples the strips between
// neighbouring lines so that every line becomes straight at the place it was
// put down, as one undo step. The modeless dialog "CSkewDlg" (223) shows the
// direction; Esc only hides it.
#include "tools/selection/WarpRect.h"

#include <functional>
#include <vector>

constexpr const char* SKEW_DIALOG = "CSkewDlg";

// What the skew and rectangle skew dialogs offer their tools.
class CWarpDialogLink
{
public:
  virtual ~CWarpDialogLink() = default;
  // Reads the controls into the tool (UpdateData (TRUE)).
  virtual void ReadDialog() = 0;
  // Shows the tool's values (UpdateData (FALSE)).
  virtual void RefreshDialog() = 0;
};

// The skew and rectangle skew tools: after the rectangle phase, Space fixes
// the rectangle and the direction ("Hor" 0, "Ver" 1) that the dialog
// shows.
class CWarpDirectionTool : public CWarpRectTool
{
public:
  // A click on "Hor" (0) or "Ver" (1): stands in the rectangle phase and is
  // undone in the next phase.
  void DirectionClicked(int direction);
  // The dialog's OK button.
  virtual void OkClicked() = 0;

  int m_nDirection = 0;

protected:
  using CWarpRectTool::CWarpRectTool;
  void ReadDialog();
  void RefreshDialog();
  // OK: the change on the layer once the rectangle is fixed (a failure gets
  // its box), then Reset.
  void ChangeThenReset(const std::function<void(CTiledImage& image)>& change);
};

// A reference line: first end a, second end b and home position o ("Hor":
// x on the top and on the bottom edge; "Ver": y on the left and right edge).
struct SKEWLINE
{
  int a = 0, b = 0, o = 0;
};

// Resamples the strips between the rectangle's edges and the lines (in
// list order) into the rectangle, K sampling, one undo step saving the
// rectangle with its right column and bottom row (which keep their pixels).
// FALSE (nothing written, no step) without lines or on a layer neither 8-
// nor 24-bit.
BOOL ApplySkewStrips(CTiledImage& image, RECT rect, int direction, const std::vector<SKEWLINE>& lines);

class CSkewTool : public CWarpDirectionTool
{
public:
  CSkewTool();
  ~CSkewTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDblClk(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  void Apply();
  void OkClicked() override { Apply(); }
  void Reset() override;
  // The dialog's close box: the tool ends.
  void Close();

  std::vector<SKEWLINE> m_lines;
  int m_nHotLine = -1; // -1: no hot end
  int m_nHotEnd = 0;   // 0 first end, 1 second end

private:
  void DrawLine(const SKEWLINE& line);
};
