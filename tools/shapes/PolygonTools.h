#pragma once
// CPolygonTool (command 32963) and CStarTool (command 32964): regular figures
// around a centre. A press sets the centre, the drag places vertex 0 (radius
// and orientation) and the other vertices follow by equal turns; the right
// button moves the figure, one vertex, or turns and scales it by a vertex;
// Ctrl with a left press re-opens the last figure for scaling by the
// pointer's horizontal movement in view pixels. A second press or Space
// paints it with the pen into the active layer as one undo step; Esc drops
// it from the screen (the tool keeps it for a re-open).
#include "imaging/PaintTool.h"

#include <vector>

constexpr const char* POLYGON_PAGE = "CCmdPolygonDlg";
constexpr const char* STAR_PAGE = "CCmdStarDlg";
// Cursors over the centre and over a vertex.
constexpr int FIGURE_CURSOR_CENTRE = 206;
constexpr int FIGURE_CURSOR_VERTEX = 134;

// point turned about centre by angle (clockwise on screen), each coordinate
// rounded by adding a half and truncating toward zero.
POINT RotatePoint(double angle, POINT centre, POINT point);

// What a figure tool asks of its page.
class CFigurePageLink
{
public:
  virtual ~CFigurePageLink() = default;
  // The controls into the tool's settings (UpdateData(TRUE)).
  virtual void ReadControls() = 0;
  // The tool's settings into the controls.
  virtual void ShowSettings() = 0;
};

class CPolygonTool : public CPaintTool
{
public:
  static constexpr int kMaxVertices = 100;

  CPolygonTool();
  ~CPolygonTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnRButtonUp(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  // The page's values: the side count (3..30) and its options.
  int m_nSides = 3;
  BOOL m_bRotate = FALSE;
  BOOL m_bCross = FALSE;

  int m_nCorners = 3;
  POINT m_ptCenter = {0, 0};
  POINT m_aVertices[kMaxVertices] = {};
  BOOL m_bPlaced = FALSE;
  POINT m_ptLastMouse = {0, 0};
  int m_nDragMode = 0;
  BOOL m_bEditing = FALSE;
  int m_nDragVertex = 0;
  POINT m_ptGrab = {0, 0};
  POINT m_ptAnchor = {0, 0};
  double m_dScaleX = 0.0, m_dScaleY = 0.0;

protected:
  // For the star, which attaches its own page.
  explicit CPolygonTool(int);
  // Pieces the star changes.
  virtual int Count() const { return m_nCorners; }
  virtual void ReadCounts();
  // The whole figure from vertex 0.
  virtual void Regenerate();
  virtual void DrawFigure(CDC* dc);
  virtual void DrawVertexMarks(CDC* dc);
  virtual void PaintFigure(CTiledImage& layer, int colour, int pen);
  // Largest rounded distance of a vertex from the centre.
  virtual int Radius() const;
  virtual void RightPress(UINT flags, POINT cursor);
  virtual void RightDrag(UINT flags, POINT cursor);
  virtual bool NearVertex(POINT client) const;

  CTiledImage* Layer() const;
  POINT ImagePoint(POINT client) const;
  POINT ClientPoint(POINT image) const;
  double Step() const;
  // Vertices from..n-1 at turns from vertex k, then 0..k-1 from vertex n-1.
  void RegenerateRing(POINT* ring, int k);
  // One Ctrl scaling step of the vertex held in (m_dScaleX, m_dScaleY).
  POINT ScaleHeld(POINT cursor);
  // Feedback, each part shown or hidden once.
  void ShowFigure(bool on);
  void ShowMarks(bool on);
  void ShowCentre(bool on);
  void HideAll();
  CDC* RubberDC();
  CDC* MarkDC();
  void Commit();
  void Discard();
  void ReadPage();
  void ShowPage();
  BOOL m_bFigureShown = FALSE, m_bMarksShown = FALSE, m_bCentreShown = FALSE;
  int m_nShownPen = 1; // view pen width of the figure on screen
  // A Ctrl scaling anchor exists for the current right drag.
  BOOL m_bAnchored = FALSE;
  // The same for the left drag, whose Ctrl may come after the press.
  BOOL m_bLeftAnchored = FALSE;
};

class CStarTool : public CPolygonTool
{
public:
  CStarTool();
  // Takes its own figure off the screen while the star's drawing still runs.
  ~CStarTool() override;

  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  int m_nPoints = 5;
  POINT* const m_aOuter = m_aVertices;
  POINT m_aInner[kMaxVertices] = {};
  double m_dRatio = 0.5;
  // The page's values.
  int m_nRatioPercent = 50;
  BOOL m_bInnerWall = FALSE, m_bOuterWall = FALSE;
  BOOL m_bInnerRadial = FALSE, m_bOuterRadial = FALSE;
  BOOL m_bInnerCircle = FALSE, m_bOuterCircle = FALSE;
  BOOL m_bCorner = TRUE;

  enum Element { Corner, InnerWall, OuterWall, InnerRadial, OuterRadial, InnerCircle, OuterCircle };

protected:
  int Count() const override { return m_nPoints; }
  void ReadCounts() override;
  void Regenerate() override;
  void DrawFigure(CDC* dc) override;
  void DrawVertexMarks(CDC* dc) override;
  void PaintFigure(CTiledImage& layer, int colour, int pen) override;
  int Radius() const override;
  void RightPress(UINT flags, POINT cursor) override;
  void RightDrag(UINT flags, POINT cursor) override;
  bool NearVertex(POINT client) const override;

private:
  void DeriveInner();
  void DrawElement(CDC* dc, Element e);
  void Switch(BOOL& option, BOOL value, Element e);
  // After a Ctrl step of a right drag: a ratio the rings allow is taken.
  bool TakeRatio(int k, bool outer);
};
