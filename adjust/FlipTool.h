#pragma once
// CFlipTool (command 32936, "Flip (horizontal or vertical)."): Space turns
// the active layer upside down or reverses its rows, in place and without an
// undo step; a click of either button chooses which, and the cursor shows
// the choice.
#include "imaging/PaintTool.h"

class CTiledImage;

// Flips the layer (vertical: rows swapped top and bottom; else every row
// reversed) and marks it modified; flipping again restores it.
void FlipLayer(CTiledImage* layer, BOOL vertical);

class CFlipTool : public CPaintTool
{
public:
  void OnLButtonDown(UINT flags, int x, int y) override { m_bVertical = !m_bVertical; }
  void OnRButtonDown(UINT flags, int x, int y) override { m_bVertical = !m_bVertical; }
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  BOOL m_bVertical = TRUE;
};
