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
    ShowBox(false);
    m_bEllipse = !m_bEllipse;
    RefreshPage();
    ShowBox(true);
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

  // Puts the box's XOR outline on screen or takes it off; nothing when it
  // already is as asked.
  void ShowBox(bool show)
  {
    if (m_bBoxShown != show)
      DrawBox();
  }
  // A repaint took the outline away with the screen; it comes back where it
  // was (mode 1, after the layers are composed).
  void RestoreBox(int mode)
  {
    if (mode != 1 || !m_bBoxShown)
      return;
    m_bBoxShown = false;
    DrawBox();
  }
  // The pointer left the view: the outline goes with it.
  void OnCursorLeftView(COstrelView*) override { ShowBox(false); }
  bool BoxShown() const { return m_bBoxShown; }
  void ShowFeedback(bool show) override { ShowBox(show); }
  // Draws the outline in XOR (drawn twice it is gone); false when there is
  // nothing to draw it on.
  virtual bool PaintBox() = 0;

private:
  void DrawBox()
  {
    if (PaintBox())
      m_bBoxShown = !m_bBoxShown;
  }
  bool m_bBoxShown = false;
};
