#pragma once
// CPaletteDlg: the palette panel in the palette bar at the bottom of the
// main window. It shows the colours the foreground and background colours
// are picked from: the palette of the active layer when that is a 1- or
// 8-bit image, else a fixed table of 256 swatch colours. A left click picks
// the foreground, a right click the background colour; a double click (or
// Ctrl + left click) edits an entry, live in the image for a layer's palette
// (CMyColorDialog). A CColorSwatch beside the grid shows both colours with
// their palette indices.
//
// The grid geometry, the picks, the nearest entry and what the palette
// change does to the application's colours live in CPaletteState, plain code
// over CAppState that tests drive without a screen; CPaletteDlg paints it and
// forwards input.
#include "platform/core/Types.h"
#include "platform/gui/PropertySheet.h"
#include "design/OstrelDoc.h"
#include "workbench/ColorControls.h"

#include <functional>
#include <string>
#include <vector>

class CAppState;
class CTiledImage;
class QPainter;

constexpr UINT IDD_PALETTE = 227;
constexpr UINT IDC_PALETTE_SWATCH = 1155;
constexpr UINT IDC_PALETTE_GRID = 1156;
// To the protect-colour bar: wParam the palette index to protect.
constexpr UINT WM_PROTECT_COLOR_PICKED = 1126;
constexpr int IDS_PALETTE_INDEX = 52;    // "Palette Index = %d"
constexpr int IDS_NOT_SEPARATED = 53;    // "Not Separated."
constexpr int IDS_SEPARATED_COLORS = 54; // "Separated: %0d colors."

// Cells are 12 pixels square on an 11-pixel pitch, so neighbours share their
// border line.
constexpr int PALETTE_CELL_PITCH = 11;
constexpr int PALETTE_CELL_SIZE = 12;
constexpr int PALETTE_CELLS = 256;

// The swatch table shown for 24-bit layers and without a layer.
std::vector<COLORREF> BuildDefaultPaletteColors();

// The entry of the count-entry palette nearest to colour: the smallest sum
// of squared red, green and blue differences; the lowest index among equals.
int FindNearestPaletteEntry(const RGBQUAD* palette, int count, COLORREF colour);

// What a click in the grid did.
enum PalettePickKind
{
  PALETTE_PICK_NONE = 0,    // outside the grid
  PALETTE_PICK_ENTRY = 1,   // a palette entry became the colour (index >= 0)
  PALETTE_PICK_PIXEL = 2,   // the colour of the panel's pixel, index -1
  PALETTE_PICK_PROTECT = 3, // the entry goes to the protect-colour bar
};
struct PALETTEPICK
{
  PalettePickKind nKind = PALETTE_PICK_NONE;
  int nIndex = -1;
  COLORREF crColor = 0;
  int nBeeps = 0;
};

class CPaletteState
{
public:
  explicit CPaletteState(CAppState& app);

  // Cell rectangle (right and bottom exclusive) of index, in client pixels.
  RECT GetCellRect(int index) const;
  // The cell under pt, -1 outside the grid.
  int HitTest(POINT pt) const;
  // Entries of image's palette: 2 or 256 for 1- and 8-bit images, 0 for a
  // 24-bit image or none.
  static int PaletteSizeOf(const CTiledImage* image);
  // Cells drawn for image: its palette, or the whole swatch table.
  int GetCellCount(const CTiledImage* image) const;
  COLORREF GetCellColor(const CTiledImage* image, int index) const;

  // Before a paint: the indices that name an entry are reduced modulo the
  // palette size and the colours taken from those entries. An index of -1
  // (a colour that is no entry) keeps its colour.
  void PrepareIndicesForPaint(const CTiledImage* image);
  // The active image or its palette changed: -1 without an image. An index
  // of -1 becomes the nearest entry, a valid index takes its entry's colour
  // again, a 24-bit image leaves no index.
  int OnActiveImageChanged(const CTiledImage* image);

  // The colour of the panel's pixel at pt as the last paint drew it
  // (background: the panel's ground).
  COLORREF PixelColorAt(const CTiledImage* image, POINT pt, COLORREF background) const;
  // A left (bBackground FALSE) or right button press at pt; bProtectMode:
  // the active view picks protect colours. The application's colour and
  // index are set, apart from a protect pick.
  PALETTEPICK Pick(const CTiledImage* image, POINT pt, BOOL bBackground, BOOL bProtectMode, COLORREF background);
  // The status-bar text of the mouse at pt; FALSE when nothing is shown.
  BOOL GetStatusText(const CTiledImage* image, POINT pt, std::string* text) const;
  // The separation state of an indexed image; FALSE for others.
  static BOOL GetSeparationText(const CTiledImage* image, std::string* text);

  std::vector<COLORREF> m_aDefaultColors;
  int m_nColumns = 64;
  int m_nRows = 4;
  POINT m_ptGrid = {0, 0};
  int m_nHighlight = -1;
  // The cell the last paint marked; the mark stays on screen until the next.
  int m_nShownHighlight = -1;

protected:
  CAppState& m_app;
};

// Receives the index of a protect-colour pick (WM_PROTECT_COLOR_PICKED);
// installed by the protect-colour bar and by tests. Without one the active
// view keeps the index as its last protect pick.
using ProtectColorReceiver = std::function<void(int index)>;
ProtectColorReceiver SetProtectColorReceiver(ProtectColorReceiver receiver);

class CPaletteDlg : public CPropertyPage, public CColorControlOwner, public CDesignObserver, public CPaletteState
{
public:
  explicit CPaletteDlg(QWidget* parent = nullptr);
  ~CPaletteDlg() override;

  // Makes the swatch and computes the size the panel needs.
  BOOL OnInitDialog();
  // Marks the cell at the next paint (only there) and repaints.
  void SetHighlightIndex(int index);
  // WM_ACTIVE_IMAGE_CHANGED; repaints with erase.
  LONG OnImageChanged();
  // WM_COLOR_PICKED from the design view: a repaint unless index is -1.
  void OnColorPicked(COLORREF colour, int index) override;

  void OnLButtonDown(UINT flags, POINT pt);
  void OnRButtonDown(UINT flags, POINT pt);
  void OnLButtonDblClk(UINT flags, POINT pt);
  void OnMouseMove(UINT flags, POINT pt);

  // The panel as the next paint draws it (no application state changes).
  QImage Render();

  void OnLayersOrPaletteChanged(COstrelDoc*) override { OnImageChanged(); }
  void OnActiveLayerChanged(COstrelDoc*, CTiledImage*) override { OnImageChanged(); }

  CColorSwatch m_wndSwatch;
  BOOL m_bPlaced = FALSE;
  SIZE m_sizeNeeded = {10, 10};
  int m_nCaptionHeight = 0;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

private:
  void DrawGrid(QPainter& p, const CTiledImage* image);
  COLORREF GroundColor() const;
  // After a pick: the swatch, the current tool and whoever else listens.
  void AfterPick(const PALETTEPICK& pick, BOOL bBackground);
  void EditLayerEntry(CTiledImage* image, int index, BOOL bShift);
  void EditDefaultEntry(int index, BOOL bShift);
};
