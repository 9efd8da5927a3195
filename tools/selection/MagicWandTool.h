#pragma once
// CMagicWandTool (command 602): a click, or a drag of less than ten client
// pixels, selects the connected area of the release point's colour (within
// the tolerance); a longer drag that ends on another colour selects the area
// around the release point bounded by the press point's colour. The area is
// combined with the selection by Shift and Ctrl like every region tool's.
#include "tools/selection/RegionTool.h"

// What the wand asks of its page ("Magic Wand", the tolerance).
class CMagicWandPageLink
{
public:
  virtual ~CMagicWandPageLink() = default;
  // The tolerance as the user typed it (the page's UpdateData(TRUE)).
  virtual int ReadTolerance() = 0;
};

class CMagicWandTool : public CRegionTool
{
public:
  CMagicWandTool();

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override { RefreshCursorOnModifierKey(key, repeat, flags); }

  // 0..100; read from the page at every press. Without a page the value the
  // page would start with ("MagicWand"/"Tol", 32 before it was ever written).
  int m_nTolerance = 32;

private:
  void XorLine(POINT a, POINT b);
};
