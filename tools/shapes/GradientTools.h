#pragma once
// The three gradient tools. Each owns the page's state (CGradientState) and
// asks for the page by name, so it runs with the profile's settings when no
// GUI registered one.
//  - CGradientTool (710): a drag from the start to the end point lays the
//    linear gradient on release.
//  - CFreeGradientTool (20013): two boundaries drawn as chains of
//    three-point segments; Space switches to the second and then lays the
//    gradient between them; Esc takes segments (or the laid gradient) back.
//  - CGradient2Tool (20030): two turnable ellipses moved and sized by their
//    handles; Space lays the gradient from the inner to the outer outline.
#include "imaging/PaintTool.h"
#include "tools/shapes/GradientState.h"

#include <memory>
#include <vector>

class CTiledImage;

// What the page offers its tool.
class CGradientPageLink
{
public:
  virtual ~CGradientPageLink() = default;
  // The page's controls into the state (UpdateData(TRUE)).
  virtual void ReadControls() = 0;
  // The state into the controls (UpdateData(FALSE)).
  virtual void ShowValues() = 0;
  // The page repaints (its preview follows colours and layer).
  virtual void Repaint() = 0;
};

class CGradientToolBase : public CPaintTool
{
public:
  explicit CGradientToolBase(BOOL hideFixPosition);
  // The page goes first: it hands its last edits to the state, which then
  // writes the profile.
  ~CGradientToolBase() override;
  CGradientState m_state;

  CGradientPageLink* Page() const;
  void ReadPage();
  CTiledImage* ActiveLayer() const;
  POINT ToLayer(int x, int y) const;
  POINT ToClient(POINT p) const;
};

class CGradientTool : public CGradientToolBase
{
public:
  static constexpr int kCursor = 206;
  CGradientTool();

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnNotify(int code, int a, int b) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  CTiledImage* m_pImage = nullptr; // the layer of the drag under way
  POINT m_ptStart{0, 0};
  POINT m_ptEnd{0, 0};
  GradientResult m_lastResult = GradientResult::Skipped;

private:
  void DrawRubberLine();
};

struct SEGMENT
{
  int nFirst; // first vertex in m_ptVertex
  int nCount; // 3
};

class CFreeGradientTool : public CGradientToolBase
{
public:
  static constexpr int kMaxVertices = 18000;
  static constexpr int kMaxSegments = 2000;
  CFreeGradientTool();
  ~CFreeGradientTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;

  int CountVertices() const;
  // The traced pixel points of both boundaries; FALSE (both empty) when a
  // segment cannot be rasterized.
  BOOL TraceBoundaries(std::vector<POINT>& first, std::vector<POINT>& second) const;

  int m_nState = 0;
  int m_nSelVertex = -1;
  std::vector<POINT> m_ptVertex;
  std::vector<SEGMENT> m_segment;
  int m_nSegments[2] = {0, 0};
  std::vector<SEGMENT> m_savedSegment;
  int m_nSavedSegments[2] = {0, 0};
  POINT m_ptStart{0, 0};
  POINT m_ptPress{0, 0};
  UINT m_nLastFlags = 0;
  BOOL m_bShowSegments = TRUE;

private:
  void DrawOutlines();
  void Repaint();
  // The undo step of the gradient laid last, while it may be taken back.
  BOOL m_bLaid = FALSE;
  int m_nLaidToken = 0;
};

struct ELLIPSEFRAME
{
  int cx;
  int cy;
  double angle; // radians, y downwards
  int width;
  int height;
};

class CGradient2Tool;

// The popup menu of the Gradient 2 tool (346, "Move together"): the GUI
// registers a Qt menu under this name; without one the host's popup menu
// answers.
constexpr const char* GRADIENT_MENU = "CGradientMenuDlg";
class CGradientMenuLink
{
public:
  virtual ~CGradientMenuLink() = default;
  // Shows the menu at the screen point with the item checked or not; the
  // command picked (20032) or 0.
  virtual UINT Track(POINT screen, BOOL checked) = 0;
};

class CGradient2Tool : public CGradientToolBase
{
public:
  static constexpr int kMenu = 346;
  static constexpr UINT kMoveTogether = 20032;
  static constexpr int kTurnCursor = 222;
  CGradient2Tool();
  ~CGradient2Tool() override;

  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;

  // The 36 turned points of an ellipse in layer pixels.
  static std::vector<POINT> EllipsePoints(const ELLIPSEFRAME& e);
  // Handles 0..9 of the ellipse in layer pixels (9 is placed in client
  // pixels by the drawing).
  static void Handles(const ELLIPSEFRAME& e, POINT out[10]);

  BOOL m_bMoveTogether = TRUE;
  int m_nHitHandle = -1;
  ELLIPSEFRAME m_ellipse[2];
  POINT m_ptHandle[20] = {};
  POINT m_ptLast{0, 0};

private:
  void DrawFrame(int k);
  void Drag(int x, int y, UINT flags);
  std::unique_ptr<CToolPage> m_pMenu;
};
