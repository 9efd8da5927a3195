#pragma once
// CEllipseTool (command 32946): one rotatable ellipse or circle outline that
// the user moves, resizes and turns with ten handles (centre, eight around
// the box, a rotation arm), shown in XOR until Space paints it with the pen
// width into the active layer. The ellipse stays after a commit, so it can be
// painted again.
#include "imaging/PaintTool.h"

#include <vector>

struct DPOINT;

// The page of the ellipse tool; the GUI registers a factory under this name.
constexpr const char* ELLIPSE_PAGE = "CCmdEllipseDlg";
// Standard sizing cursors as the cursor hook names them.
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
// Resource cursors: move, outside, rotate.
constexpr int ELLIPSE_CURSOR_MOVE = 206;
constexpr int ELLIPSE_CURSOR_OUTSIDE = 205;
constexpr int ELLIPSE_CURSOR_ROTATE = 222;

// What the tool asks of its page.
class CEllipsePageLink
{
public:
  virtual ~CEllipsePageLink() = default;
  // The circle box shows the tool's m_bCircle again.
  virtual void ShowSettings() = 0;
};

// Handles 0..9 in image pixels of the ellipse (centre c, full axes w x h,
// angle in radians, clockwise on screen): 0 the centre, 1..8 around the box
// from (X+, cy) counter-clockwise on screen, 9 the same point as 1 (the view
// moves it 40 client pixels further along the angle).
void EllipseHandles(POINT c, int w, int h, double angle, POINT out[10]);
// The outline's points of a commit: 36, 18 when both axes are below 150, 8
// when both are below 50, turned about the centre, unrounded.
std::vector<DPOINT> EllipseCommitPoints(POINT c, int w, int h, double angle);
// The R key: the next multiple of 45 degrees, within -pi..pi.
double NextEllipseAngle(double angle);
// A rotation drag with Shift: the direction snapped to the nearest multiple
// of 45 degrees (taken in 0..2pi).
double SnapEllipseAngle(double angle);

class CEllipseTool : public CPaintTool
{
public:
  CEllipseTool();
  ~CEllipseTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // Paints the outline (and the cross) into the active layer.
  void Commit();

  POINT m_ptCenter = {0, 0};
  int m_nEllipseWidth = 100, m_nEllipseHeight = 100;
  double m_dAngle = 0.0;
  POINT m_aHandles[10] = {}; // client pixels, as last drawn
  int m_nHandle = -1;
  POINT m_ptLastMouse = {0, 0};
  BOOL m_bShowFrame = TRUE;
  // The page's settings.
  BOOL m_bCircle = FALSE;
  BOOL m_bCross = FALSE;

private:
  CTiledImage* Layer() const;
  POINT ImagePoint(POINT client) const;
  void ComputeHandles();
  void DrawHandles();
  void DrawOutline();
  void DrawCentreCross();
  // Everything on screen drawn again (XOR), or drawn when nothing is.
  void ToggleAll();
  void Drag(UINT flags, POINT cursor);
  void ShowPage();
  BOOL m_bShown = FALSE; // handles, outline and centre cross are on screen
};
