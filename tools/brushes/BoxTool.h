#pragma once
// CBoxTool: what the eraser, the clone pen and the layer smudge share. Each
// works through a rectangular or elliptic box whose lower-right corner
// follows the pointer; a right drag resizes the box and a right click (a
// press and release without a drag) toggles the ellipse.
#include "tools/brushes/BrushTool.h"

#include <algorithm>

class CBoxTool : public CBrushTool
{
public:
  void OnRButtonUp(UINT, int, int) override
  {
    if (m_bResized)
      return;
    DrawBox();
    m_bEllipse = !m_bEllipse;
    RefreshPage();
    DrawBox();
  }

  BOOL m_bEllipse;
  // The box: lower-right corner in layer pixels and its size.
  POINT m_ptBox = {0, 0};
  int m_nBoxW, m_nBoxH;
  // Set by a right drag, so that its release does not toggle the ellipse.
  bool m_bResized = false;

protected:
  CBoxTool(BOOL opacity, int boxSize, BOOL ellipse)
      : CBrushTool(FALSE, opacity), m_bEllipse(ellipse), m_nBoxW(boxSize), m_nBoxH(boxSize)
  {
  }

  // Grows or shrinks the box by the pointer's move from the box's corner to
  // `at`, each side kept at least minSide.
  void ResizeBox(POINT at, int minSide)
  {
    m_nBoxW = std::max(minSide, m_nBoxW + static_cast<int>(at.x - m_ptBox.x));
    m_nBoxH = std::max(minSide, m_nBoxH + static_cast<int>(at.y - m_ptBox.y));
    m_bResized = true;
  }

  // The box's outline in XOR: drawn twice it is gone.
  virtual void DrawBox() = 0;
};
