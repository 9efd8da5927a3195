#pragma once
// CPencilTool: the pressure pen, the hard-edged brush of the Brush command on
// layers the soft brush does not take. It paints straight into the layer
// while the mouse moves, a chain of pen-tip dots along the 8-connected line
// whose sizes follow the tablet pressure; the whole stroke is one undo step.
// P and Y (and the page's "Size" box) toggle whether the size follows the
// pressure.
#include "tools/brushes/BrushTool.h"

#include <vector>

// The page of the pressure pen; the GUI registers a factory under this name.
constexpr const char* PENCIL_PAGE = "CCmdPencilProperty";

class CPencilTool : public CBrushTool
{
public:
  CPencilTool();
  ~CPencilTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  // P and Y toggle bSize.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // "bSize" of section "Pencil": dot size follows the pen pressure.
  BOOL m_bSize = TRUE;

  // The previous point of the stroke (layer pixels) and its pressure.
  POINT m_ptLast = {0, 0};
  int m_nLastPressure = 0;
  bool m_bHasLast = false;
  // Sizes of the dots of the last segment, for tests.
  std::vector<int> m_lastSizes;
};
