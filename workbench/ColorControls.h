#pragma once
// Small controls that show and pick colours inside panels and property
// pages: CColorSwatch (the foreground and background squares with their
// palette indices and a corner that swaps them), CSpectrumPicker (a hue
// field a click picks from) and CValueSlider (reports a value between its
// limits while the mouse is pressed or dragged over it; it draws nothing, its
// owner draws the bar beneath it). Each is made by its owner over a
// placeholder, with the placeholder's rectangle and id, and talks to the
// owner, its parent, only through CColorControlOwner.
//
// The geometry and value arithmetic are plain functions, so they can be
// checked without a screen.
#include "platform/core/Types.h"
#include "platform/gui/Wnd.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

class CAppState;
class CTiledImage;

// What the controls tell their owner.
constexpr UINT WM_SWATCH_SIDE_CHANGED = 1130;  // wParam 1 foreground, 0 background
constexpr UINT WM_VALUE_SLIDER_CHANGED = 1131; // wParam the value, lParam the slider's id
constexpr UINT WM_COLOR_PICKED = 1132;         // wParam the colour, lParam the palette index

class CColorControlOwner
{
public:
  virtual ~CColorControlOwner() = default;
  // WM_SWATCH_SIDE_CHANGED: a square of the swatch was clicked.
  virtual void OnSwatchSideChanged(BOOL /*bForeActive*/) {}
  // WM_VALUE_SLIDER_CHANGED: a slider was pressed or dragged.
  virtual void OnValueSliderChanged(int /*value*/, UINT /*nID*/) {}
  // WM_COLOR_PICKED from the spectrum (index 0).
  virtual void OnColorPicked(COLORREF /*colour*/, int /*index*/) {}
};

// --- Swatch geometry ----------------------------------------------------------------------------
// Rectangles have exclusive right and bottom edges; w x h is the client size.
struct SWATCHLAYOUT
{
  RECT rcFore;      // (0, 0) - (7w/11, 3h/5)
  RECT rcBack;      // (w/3, 4h/11) - (w, h)
  RECT rcForeClick; // (0, 0) - (w - w/3, h - h/3)
  RECT rcBackClick; // (w/3, h/3) - (w, h)
  RECT rcSwap;      // (3w/5, 0) - (w, 2h/5); single clicks use it 2 pixels smaller
  POINT ptArrow;    // top-left of the 16 x 16 swap arrow: (3w/5 + 3, 2)
  int nForeBaseline; // (3h/5) x 2 / 3
  int nBackBaseline; // h - (h - 4h/11) / 5
};
SWATCHLAYOUT GetSwatchLayout(int w, int h);

enum SwatchHit
{
  SWATCH_NOTHING = -1,
  SWATCH_BACK = 0,
  SWATCH_FORE = 1,
  SWATCH_SWAP = 2,
};
// A single click tests the foreground area, the background area, then the
// swap corner shrunk by 2 pixels.
SwatchHit SwatchHitTest(int w, int h, POINT pt);
// A double click does nothing inside the whole swap corner.
BOOL SwatchInSwapCorner(int w, int h, POINT pt);
// Black text on a square whose luminance 0.30 R + 0.59 G + 0.11 B + 0.5
// (truncated) is above 127, white text otherwise.
BOOL SwatchTextIsBlack(COLORREF colour);
// The index a square shows: -1 without an active image or on a 24-bit one.
int SwatchShownIndex(int index, const CTiledImage* activeImage);

// --- Spectrum and slider arithmetic -------------------------------------------------------------

// The spectrum's colour at (x, y) of a w x h field: hue by column, black at
// the top through the full colour at the middle to nearly white at the
// bottom.
COLORREF SpectrumColorAt(int x, int y, int w, int h);
// The value of a slider press at x on a slider width pixels wide, within
// min..max.
int SliderValueAt(int x, int width, int min, int max);

// COLORREF and the Qt colour.
QRgb ColorRefToQRgb(COLORREF c);
COLORREF QRgbToColorRef(QRgb c);
// The pixel order the colour models read (0x00RRGGBB) and back.
DWORD ColorRefToStored(COLORREF c);
COLORREF HsvToColorRef(int h, int s, int v);

// --- The controls -------------------------------------------------------------------------------

// The colour-card dialog of a swatch double click ("Color Card To RGB"):
// returns TRUE with the typed card code when it ends with OK. The card number
// dialog (workbench/ColorCardToRgbDlg.h) unless replaced; an empty one does
// nothing.
using ColorCardDialog = std::function<BOOL(std::string* code)>;
ColorCardDialog SetColorCardDialog(ColorCardDialog dialog);

class CColorControl : public QWidget, public CWnd
{
public:
  explicit CColorControl(QWidget* parent);
  // Places the control over the owner's placeholder rectangle (owner
  // coordinates) with its id, visible.
  BOOL Create(const QRect& rect, QWidget* parent, UINT nID);

protected:
  CColorControlOwner* Owner() const;
};

class CColorSwatch : public CColorControl
{
public:
  explicit CColorSwatch(QWidget* parent = nullptr);

  void SetForeColor(COLORREF colour) { m_crFore = colour; }
  void SetBackColor(COLORREF colour) { m_crBack = colour; }
  void SetForeActive(BOOL bForeActive) { m_bForeActive = bForeActive != FALSE; }

  // Takes the application's colours, then draws the swatch at the control's
  // size.
  QImage Render();
  void OnLButtonDown(POINT pt);
  void OnLButtonDblClk(POINT pt);

  COLORREF m_crFore = 0xFFFFFF;
  COLORREF m_crBack = 0;
  BOOL m_bForeActive = TRUE;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class CSpectrumPicker : public CColorControl
{
public:
  explicit CSpectrumPicker(QWidget* parent = nullptr);
  QImage Render() const;
  void OnLButtonDown(POINT pt);

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
};

class CValueSlider : public CColorControl
{
public:
  explicit CValueSlider(QWidget* parent = nullptr);
  void SetRange(int min, int max)
  {
    m_nMin = min;
    m_nMax = max;
  }
  void SetPos(int pos) { m_nPos = pos; }
  // A press or a drag at x: the value goes to m_nPos and to the owner.
  void OnLButtonDown(int x);

  int m_nMin = 0;
  int m_nMax = 255;
  int m_nPos = 0;

protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
};

// The swap arrow (bitmap 10043): 16 x 16, a curved arrow with a head at each
// end, on a transparent ground.
QImage SwapArrowBitmap();
