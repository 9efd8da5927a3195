#pragma once
// CMaskingLineTool (32912, "Draw Maskling Line."): draws a masking line over
// the active layer (MaskingLine.h), keeps the last finished line of each
// direction, shows the boundary within which the run lists are built, and
// builds, deletes, copies, shows and cuts the layer's masking run lists
// (MaskingRuns.h, MaskingCut.h). Its page "CCmdKaiLuProperty" (224,
// "Masking") in the tool property sheet holds the direction, the margin and
// the buttons; the page's values live here (KAILUPAGE) so the tool runs on
// them without a page. Profile section "KaiLu".
//
// Left clicks add points, Space ends a segment and a second Space (after "Are
// you sure?") finishes the line; Ctrl+click takes the last point back; Esc
// and X drop the line; B shows or hides the boundary; the right button drags
// a point, or a corner of the boundary (the whole boundary moves).
#include "adjust/MaskingLine.h"
#include "imaging/PaintTool.h"

#include <string>

class CTiledImage;

// What the page shows (its members, kept by the tool).
struct KAILUPAGE
{
  int m_nMargin = 300;         // image pixels
  int m_nDirection = MASKING_HORIZONTAL; // radio 1118 "Hor" / 1119 "Ver"
  std::string m_strMargin;     // edit 1102 as typed
  int m_nUnit = 0;             // combo 1077: 0 pixel, 1 mm, 2 cm, 3 inch
};

// What the tool asks of its page (the GUI page derives from this).
class CMaskingPageLink
{
public:
  virtual ~CMaskingPageLink() = default;
  // The controls into the tool's KAILUPAGE (direction, margin text, unit).
  virtual void ReadControls() = 0;
  // The tool's KAILUPAGE into the controls.
  virtual void ShowControls() = 0;
  // The colour bars follow the pen colours.
  virtual void RepaintPage() = 0;
  // Button 1143 "Masking".
  virtual void EnableMasking(BOOL enable) = 0;
  // An OK / Cancel box with string id: IDOK or IDCANCEL.
  virtual int AskOkCancel(int stringId) = 0;
};

constexpr int MASKING_CURSOR_HAND = 134;
constexpr int MASKING_CURSOR_PENCIL = 144;
constexpr int MASKING_CURSOR_MOVE = 206;
// m_nHit of the boundary's corners.
constexpr int MASKING_HIT_TOP_LEFT = -10;
constexpr int MASKING_HIT_TOP_RIGHT = -12;
constexpr int MASKING_HIT_BOTTOM_RIGHT = -14;
constexpr int MASKING_HIT_BOTTOM_LEFT = -16;

class CMaskingLineTool : public CPaintTool
{
public:
  // Reads the page's settings, adds the page to the sheet, and takes the
  // boundary from the active layer and its run lists.
  CMaskingLineTool();
  // Writes the boundary and the page's settings to the profile.
  ~CMaskingLineTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonDblClk(UINT, int, int) override { ApplySavedLines(); }
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnNotify(int code, int a, int b) override;

  // The line goes (state -1) and the view repaints.
  void DeselectLine();
  // Saves the line for its direction and sets the boundary from it.
  void FinishLine();
  // Builds the layer's lists from the saved lines (both directions).
  void ApplySavedLines();
  // Frees the layer's list of the page's direction, then DeselectLine.
  void DeleteRuns();
  // The active layer's list of the page's direction into every other visible
  // layer.
  void CopyRunsToVisibleLayers();
  // Create New Image (MaskingCut.h) as the new active layer, shown alone.
  void CreateCutImage();
  // boundaryOnly: the boundary from the line; else the layer's list of
  // direction from the line (kept as it was when the build fails).
  void BuildRuns(CTiledImage* layer, BOOL boundaryOnly, int direction);

  // The page's events: the margin edit lost the focus, the unit changed.
  void OnMarginEntered();
  void OnUnitChanged();

  // The tolerance of the hit test in layer pixels at the view's zoom.
  int HitTolerance() const;

  RECT m_rcBoundary = {0, 0, 0, 0}; // right and bottom inclusive
  KAILUPAGE m_page;
  int m_nHit = -1;
  UINT m_nFlags = 0; // of the last mouse message
  BOOL m_bShowBoundary = TRUE;
  MASKINGLINE m_line;
  MASKINGLINE m_savedLines[2]; // nLastSegment -1: none

private:
  CMaskingPageLink* Page() const;
  CTiledImage* ActiveLayer() const;
  void ReadControls();
  void DrawLine();
  void DrawBoundary();
  void DrawRuns(CTiledImage* layer);
  void MoveHit(int x, int y);
  void MoveHandle(POINT to);
  void Repaint();
};
