#pragma once
// CGetSeedColorTool: the seed colour picker of the colour-separation pages.
// A click sends the clicked pixel's colour to the active separation page
// (AppState().m_pColorPickPage), a drag the average of the rectangle from the
// press point to the pointer, and the release confirms the last colour sent.
// While the button is held the view shows the active layer alone, so the user
// sees the pixels that are averaged. It paints nothing and changes neither the
// foreground nor the background colour.
#include "imaging/PaintTool.h"

#include <vector>

class CMyPropertyPage;
class CTiledImage;

// The pick area of a layer: x and y from 1 to the width and height
// (exclusive); the first column and row are outside it.
BOOL IsInSeedPickArea(const CTiledImage& layer, POINT p);

// The average colour (COLORREF) of the layer rectangle between the two
// corners, both included, in any order: each component the integer quotient
// of its sum by the number of pixels. FALSE when the rectangle covers no
// pixel of the layer.
BOOL AverageLayerColor(CTiledImage& layer, POINT a, POINT b, COLORREF* out);

class CGetSeedColorTool : public CPaintTool
{
public:
  CGetSeedColorTool();
  // A tool ended during a drag gives the mouse back and shows the saved
  // layers again, so the view never stays on the active layer alone.
  ~CGetSeedColorTool() override;

  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y) override;
  void OnNotify(int code, int a, int b) override;
  void RenderPreview(COstrelView* view, CTiledImage* image, BITMAPINFO* info, BYTE* bits, int left, int top,
                     int right, int bottom) override;
  void OnViewDraw(int mode, COstrelView* view, CDC* dc) override;
  BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;

  // The cursor shown over the pick area.
  static constexpr int kPickCursor = 135;

  CMyPropertyPage* m_pPickPage = nullptr; // the page of the last send
  POINT m_ptPressImage = {0, 0};
  POINT m_ptPressClient = {0, 0};
  RECT m_rcDrag = {0, 0, 0, 0}; // client coordinates
  COLORREF m_crPicked = 0;
  BOOL m_bDragging = FALSE;
  std::vector<int> m_savedLayers; // the view's visible layers while only the active one shows
  BOOL m_bLayersSaved = FALSE;

private:
  void Send(COLORREF colour, int kind);
  void ShowActiveLayerOnly();
  void RestoreLayers();
};
