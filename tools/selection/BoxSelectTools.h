#pragma once
// The rectangle (command 603) and ellipse (command 604) selection tools:
// drag a box, see it as an XOR rubber band, and on release its rectangle or
// inscribed ellipse is combined with the selection by Shift and Ctrl. The
// rectangle tool also serves as a sub-tool (pushed on the paint context):
// Esc or Space then return to the tool that pushed it.
#include "tools/selection/RegionTool.h"

#include <string>

class CBoxSelectTool : public CRegionTool
{
public:
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;

protected:
  // The rubber band of the client box, drawn in XOR (again to erase it).
  virtual void DrawBox(CDC* dc, const RECT& box) = 0;
  // Paints the shape into mask (the size of its rectangle) with 0.
  virtual void PaintShape(CTiledImage* mask, UINT flags) = 0;
  // The status text of the box from the press to (x, y); none by default.
  virtual void ShowBoxStatus(int /*x*/, int /*y*/) {}
  void XorBox(POINT a, POINT b);
};

class CMarqueeTool : public CBoxSelectTool
{
public:
  // Shift or Ctrl refresh the cursor; Esc and Space end a sub-tool.
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

protected:
  void DrawBox(CDC* dc, const RECT& box) override;
  void PaintShape(CTiledImage* mask, UINT flags) override;
  void ShowBoxStatus(int x, int y) override;
};

class CEllipseSelectTool : public CBoxSelectTool
{
public:
  CEllipseSelectTool();
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override { RefreshCursorOnModifierKey(key, repeat, flags); }

protected:
  void DrawBox(CDC* dc, const RECT& box) override;
  void PaintShape(CTiledImage* mask, UINT flags) override;
};

// The status text of a box from layer pixel (x0, y0) to (x1, y1) in the
// program's unit for a layer of dpi.
std::string BoxStatusText(int x0, int y0, int x1, int y1, int dpi, int units);
