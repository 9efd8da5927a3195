#pragma once
// The join repeat tool (command 20031): a repeat rectangle laid over the
// active layer with eight handles and movable sides, a seam of curved
// pieces, and a list of up to 32 colours with "Move following colors" /
// "Don't move following colors" on its page (dialog 344, "Join Repeat").
// It changes no pixels and makes no undo step: nothing reads the rectangle,
// the seam or the colours, and the page's OK, Preview and Reset do nothing.
//
// The page's values live here; its Qt window (CCmdJoinRepeatProperty in the
// GUI half) shows them and passes its controls on. The tool reads and writes
// the page's profile section "JoinRepeat".
#include "imaging/PaintTool.h"

#include <memory>
#include <vector>

// The page's window; the GUI registers a factory under this name.
constexpr const char* JOINREPEAT_PAGE = "CCmdJoinRepeatProperty";
constexpr int JOINREPEAT_MAX_COLORS = 32;
constexpr int JOINREPEAT_MAX_PIECES = 8999;

// What the page offers the tool: its controls shown again.
class CJoinRepeatLink
{
public:
  virtual ~CJoinRepeatLink() = default;
  virtual void RefreshPage() = 0;
};

// The colour cell of a strip w pixels wide with n colours under x (pixels
// from its left edge), -1 outside: the cells share the width in proportion,
// so a strip narrower than its colour count still has one cell per colour.
int JoinRepeatColorAt(int x, int w, int n);

class CJoinRepeatTool : public CPaintTool
{
public:
  CJoinRepeatTool();
  ~CJoinRepeatTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnNotify(int code, int a, int b) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // The page: an up-down arrow of field i (0 left, 1 top, 2 width, 3 height)
  // proposing delta; values typed into the four edits; a colour removed.
  void SpinField(int field, int delta);
  void TypedValues(int left, int top, int width, int height);
  void RemoveColor(int index);

  // Page values.
  int m_nLeft = 0, m_nTop = 0, m_nWidth = 100, m_nHeight = 100;
  int m_nInclude = 0;
  COLORREF m_aColors[JOINREPEAT_MAX_COLORS] = {};
  int m_nColors = 0;
  int m_nHoverColor = -1;

  // Tool state.
  int m_nMode = -2; // -2 no rectangle; -1 seam piece; 0 move; 1..8 handle; 10 + i seam point i
  POINT m_ptLastImage = {0, 0}, m_ptLastClient = {0, 0};
  POINT m_ptSeamStart = {0, 0};
  POINT m_ptPressClient = {0, 0};
  std::vector<POINT> m_aSeam;
  int m_nPieces = 0;

private:
  void DrawFrame(CDC* dc);
  // The frame on a DC of the tool's view, XOR.
  void XorFrame();
  void DrawSeam(CDC* dc);
  void XorSeam();
  // The eight handles in client coordinates, numbered 1..8 at [1..8].
  void Handles(POINT out[9]);
  void Refresh();
  void Invalidate();
  CTiledImage* Layer();
  POINT ToLayer(int x, int y);
};
