#pragma once
// CZLineTool: straight lines and polylines with the current pen. In straight
// mode (the page's "Straight Line", the default) each click fixes one
// straight segment of a chain whose loose end follows the pointer as a
// rubber band; with the button held the pointer draws a freehand polyline.
// Without it the tool draws freehand polylines and dots only. The right
// button, Esc or X end a chain. Each finished stroke (a segment, a polyline
// or a dot) is one undo step; Shift snaps the rubber band to 0, 45 and 90
// degrees.
#include "imaging/PaintTool.h"

class CTiledImage;

// The page of the line tool; the GUI registers a factory under this name.
constexpr const char* ZLINE_PAGE = "CCmdZLineProperty";

// Pen dots of the given width along the 8-connected pixels of each segment of
// the polyline, through the paint context (selection and protected colours
// hold). A segment the rasteriser refuses is left out.
void DrawDotPolyline(CTiledImage& layer, int colour, const POINT* points, int count, int width);

// Shift's snap of p relative to the start: diagonal when the shorter side is
// at least 0.42 of the longer (both offsets (dx + dy) / 2), else horizontal
// or vertical. FALSE (p unchanged) when p is the start itself.
BOOL SnapToAxisOrDiagonal(POINT start, POINT* p);

class CZLineTool : public CPaintTool
{
public:
  static constexpr int kMaxPoints = 4000;

  CZLineTool();
  ~CZLineTool() override;

  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  void OnNotify(int code, int a, int b) override;
  void OnViewDestroyed(COstrelView* view) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnRButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

  BOOL m_bStraight = TRUE; // "PenZLine"/"m_bStraight"

  CTiledImage* m_pImage = nullptr;
  POINT m_ptStart{0, 0};
  POINT m_ptEnd{0, 0};
  COLORREF m_crSegment = 0;
  BOOL m_bChainActive = FALSE;
  int m_nCachedWidth = 0, m_nCachedZoom = 0;
  int m_nScreenPenWidth = 1;
  int m_nPoints = 0;
  POINT m_aPoints[kMaxPoints] = {};
  COstrelView* m_pChainView = nullptr;

private:
  POINT ToImage(int x, int y);
  void DrawFeedback(COstrelView* view, int rop, COLORREF colour, int width, POINT a, POINT b);
  void XorRubber(COstrelView* view);
  void UpdateScreenPenWidth();
  void Commit(CTiledImage& layer);
  void RefreshPage();
};
