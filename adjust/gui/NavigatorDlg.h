#pragma once
// CNavigatorDlg: the Navigator panel (dialog 172), a member of the main frame.
// It shows the active layer's preview with the part the active view shows
// (a rectangle, or a cross when the layer repeats), scrolls the view to
// where the user clicks or drags in the preview, and has a strip of four
// buttons below it: "-" and "+" zoom the view, " Space" and "Esc" reach the
// current tool as those keys. The arithmetic is in plain functions.
#include "platform/core/Types.h"
#include "platform/gui/ControlBars.h"
#include "design/OstrelDoc.h"

class COstrelView;
class CTiledImage;
class QPushButton;

// Height of the button strip below the preview, in pixels.
constexpr int NAVIGATOR_STRIP = 20;

// The view's frame in preview pixels. W, H: layer size; pw, ph: preview
// size; topLeft, bottomRight, centre: the view's client corners and centre
// as layer pixels.
struct NAVIGATORFRAME
{
  BOOL bCross = FALSE; // the layer repeats: a cross through (xc, yc)
  int xc = 0, yc = 0;
  RECT rc = {0, 0, 0, 0}; // otherwise this rectangle, corners inclusive
};
NAVIGATORFRAME NavigatorFrame(int W, int H, int pw, int ph, POINT topLeft, POINT bottomRight, POINT centre,
                              BOOL repeat);
// The view's scroll position for a point of the panel: the point clamped to
// the preview area (the client less the strip, w x h), then W x x / w and
// H x y / h rounded.
POINT NavigatorScrollPosition(POINT point, const RECT& area, int W, int H);

// It follows the designs as a CDesignObserver: a new active layer, a layer
// put in its place and a palette change refit and repaint it, and so does
// every paint of the active view (a command that changed the layer's pixels,
// or its size in place, repaints the view).
class CNavigatorDlg : public CModelessPanel, public CDesignObserver
{
public:
  static constexpr int IDD = 172;
  static constexpr int IDC_MINUS = 1141;
  static constexpr int IDC_PLUS = 1137;
  static constexpr int IDC_SPACE = 1143;
  static constexpr int IDC_ESC = 1144;
  CNavigatorDlg();
  ~CNavigatorDlg() override;

  // Sizes the panel to the layer's preview plus the strip and puts the
  // buttons in the strip; nothing for a null layer.
  void FitToImage(CTiledImage* layer);
  // Fits the active view's active layer and repaints.
  void Refresh();

  void OnLayersOrPaletteChanged(COstrelDoc*) override { Refresh(); }
  void OnFitToImage(COstrelDoc*, CTiledImage*) override { Refresh(); }
  void OnActiveLayerChanged(COstrelDoc*, CTiledImage*) override { Refresh(); }

  QPushButton* m_apButton[4] = {}; // "-", "+", " Space", "Esc", left to right

protected:
  void paintEvent(class QPaintEvent* e) override;
  void mousePressEvent(class QMouseEvent* e) override;
  void mouseMoveEvent(class QMouseEvent* e) override;
  void mouseReleaseEvent(class QMouseEvent* e) override;
  void keyPressEvent(class QKeyEvent* e) override;
  void resizeEvent(class QResizeEvent* e) override;

private:
  void DragStep(POINT p);
  void OnButton(int index);
  void PlaceButtons();
  RECT m_rcClient = {0, 0, 0, 0};
  bool m_bCapture = false;
};

// The active design view and its active layer (nullptr when none).
COstrelView* NavigatorView();
