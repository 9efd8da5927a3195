#pragma once
// CCurveDisplay: the lightness curve of up to ten points over ink amount that
// the manual ink measurement shows, and the mouse rules for editing it: drag
// a point up and down, Shift inserts a point in a gap, Ctrl on release
// deletes the dragged one. Logical points run 0..100 on both axes (the owner
// uses x = ink percent, y = 100 - L); pixel points are plot pixels inside the
// one-pixel frame of the client rectangle. The window (color/gui/
// CurveDisplayCtrl) paints it and feeds it the mouse.
#include "platform/core/Types.h"

#include <functional>

class CCurveDisplay
{
public:
  static constexpr int MAX_POINTS = 10;
  static constexpr int MAX_TRACED = 1024;
  // The ink amount of each point position, in 1/9999 of full ink.
  static constexpr int kSteps[MAX_POINTS] = {0, 194, 546, 1288, 2304, 3124, 4179, 5585, 7460, 9999};

  void SetPoints(const POINT* points, int n);
  int GetPoints(POINT* points, int* count) const;

  // The client size: the plot is the client less a one-pixel frame.
  void SetClientSize(int width, int height);
  void ToPixels();
  void ToLogical();
  // Traces the pixel points into m_traced: the traced count, or -1.
  int Trace();
  // The grid is drawn only on a plot higher than 100 pixels.
  bool HasGrid() const { return m_nMirror == 0 && m_nPlotHeight > 100; }

  // Mouse in client pixels.
  void ButtonDown(int x, int y, bool shift);
  void MouseMove(int x, int y, bool shift);
  void ButtonUp(int x, int y, bool shift, bool ctrl);
  bool Dragging() const { return m_bCaptured; }

  // The step of the dragged point and its pixel y; after every step.
  std::function<void(int step, int pixelY)> m_onPointMoved;
  std::function<void()> m_onChanged;

  int m_nCount = 0;
  POINT m_points[MAX_POINTS] = {};
  POINT m_pixels[MAX_POINTS + 1] = {};
  int m_nClientWidth = 0, m_nClientHeight = 0;
  int m_nPlotWidth = 0, m_nPlotHeight = 0;
  double m_dXScale = 0, m_dYScale = 0;
  int m_nMirror = 0;
  POINT m_traced[MAX_TRACED] = {};
  int m_nTraced = 0;
  int m_nDrag = -1;

private:
  void MoveStep(int x, int y, bool shift);
  bool m_bCaptured = false;
};
