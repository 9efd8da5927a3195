#pragma once
// Two tools that change no pixels: the ruler measures a dragged distance in
// the active layer and shows it in the program's unit; the hand move scrolls
// the view so that the layer point under the pointer stays under it.
#include "imaging/PaintTool.h"

// CRulerTool: a left drag draws an XOR line with a cross at each end and
// shows start, end, dX, dY and the length in the status bar. The last line
// stays until the view repaints.
class CRulerTool : public CPaintTool
{
public:
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  POINT m_ptStart{0, 0}; // client pixels
  POINT m_ptEnd{0, 0};

private:
  void DrawMarks();
};

// CHandMoveTool: dragging with the left button scrolls the view; the centre
// of the client area never leaves the layer (twice its width or height where
// the repeat shows a second copy across or down).
class CHandMoveTool : public CPaintTool
{
public:
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  POINT m_ptLast{0, 0}; // client point of the last drag step
};
