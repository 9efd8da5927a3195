#pragma once
// CSelectProtectColorDlg: the Select Protect Color bar (dialog 146), a member
// of the main frame. It edits the active 8-bit layer's colour-mask list: the
// protected colours while the layer's mask mode is 2, the target colours in
// any other mode (at most 30 palette indices, none twice). Picks in the view
// or the palette add to the list (message 1126), a click on a cell of the
// colour strip removes that colour, Reset empties the list, and the
// eyedropper switches the view's protect-colour pick on and off. Layers of
// other depths leave the bar inert. The list rules are plain functions.
#include "platform/core/Types.h"
#include "platform/gui/ControlBars.h"

class CTiledImage;
class QLabel;
class QPushButton;
class QWidget;

constexpr int PROTECT_LIST_MAX = 30;
constexpr int IDS_SELECT_PROTECT_COLOR = 59394;    // "Select Protect Color"
constexpr int IDS_SELECT_BACKGROUND_COLOR = 59395; // "Select Background Color"

// The list the bar edits on a layer: its count and bytes; both null unless
// the layer is 8-bit.
struct PROTECTLIST
{
  int* pCount = nullptr;
  BYTE* pColors = nullptr;
  BOOL bProtect = FALSE; // mode 2: the protected colours
};
PROTECTLIST ProtectListOf(CTiledImage* layer);
// Appends the index unless the list is full or holds it; TRUE when added.
BOOL AddProtectColor(CTiledImage* layer, int index);
// The cell under strip column x of a strip width wide holding count cells
// (width / count pixels each; the whole width when empty): -1 outside.
int ProtectCellAt(int x, int width, int count);
// Removes the cell's entry (a cell right of the last removes the last);
// TRUE when the list changed.
BOOL RemoveProtectCell(CTiledImage* layer, int cell);
// Empties the list; FALSE unless the layer is 8-bit.
BOOL ResetProtectColors(CTiledImage* layer);

class CSelectProtectColorDlg : public CModelessPanel
{
public:
  static constexpr int IDD = 146;
  static constexpr int IDC_STRIP = 1046;
  static constexpr int IDC_COUNT = 1031;
  static constexpr int IDC_RESET = 1141;
  static constexpr int IDC_PICKER = 115;
  static constexpr int IDC_HIDDEN = 1142;
  CSelectProtectColorDlg();
  ~CSelectProtectColorDlg() override;

  // Message 1126: a picked palette index.
  void OnProtectColorPicked(int index);
  void OnReset();
  // A press at a point of the strip (strip coordinates).
  void OnStripClick(int x, int y);
  // A press on the eyedropper: the view's pick mode on or off.
  void OnPickerClick();
  // Brings caption, count text, picture and cursor up to date (the paint).
  void Refresh();

  QWidget* m_pStrip = nullptr;
  QLabel* m_pCount = nullptr;
  QPushButton* m_pReset = nullptr;
  QLabel* m_pPicker = nullptr;
  COLORREF m_crBack = RGB(192, 192, 192);
  BOOL m_bFirstPaint = TRUE;
  int m_nPressed = -1;

protected:
  bool eventFilter(QObject* watched, class QEvent* event) override;
  void paintEvent(class QPaintEvent* e) override;
  void reject() override;

private:
  void PaintStrip();
  // Caption, count text, picture and cursor; only with an 8-bit layer.
  void UpdateTexts();
  void ShowPicker(bool down);
};
