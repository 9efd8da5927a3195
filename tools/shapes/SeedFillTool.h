#pragma once
// CSeedFillTool: a left click fills the connected region around the clicked
// pixel of the active layer with the fill colour (SeedFill.h), one undo step
// a fill. The fill colour follows the foreground colour; a background colour
// pick adds that colour to the boundary list; a right double click picks the
// foreground colour from the view. Closing the tool property window ends the
// tool. The page (CCmdFillProperty) edits m_settings in place; the list is
// kept in the profile ("Paint"/"BoundaryColor").
#include "imaging/PaintTool.h"
#include "tools/shapes/SeedFill.h"

// The page of the seed fill; the GUI registers a factory under this name.
constexpr const char* SEEDFILL_PAGE = "CCmdFillProperty";

// What a page of a shape tool offers the tool: a repaint after the tool
// changed what the page shows.
class CShapePageLink
{
public:
  virtual ~CShapePageLink() = default;
  virtual void RefreshControls() = 0;
};

class CSeedFillTool : public CPaintTool
{
public:
  CSeedFillTool();
  ~CSeedFillTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDblClk(UINT flags, int x, int y) override;
  void OnNotify(int code, int a, int b) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  // The boundary list is meaningless on a 1-bit layer: it is emptied there.
  void DropBoundaryOnOneBitLayer();
  // The last fill's result (SeedFillResult) and its number of runs.
  int m_nLastResult = -1;
  int m_nLastRuns = 0;

  SEEDFILLSETTINGS m_settings;

private:
  void RefreshPage();
};
