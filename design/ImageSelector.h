#pragma once
// CImageSelectorDlg: the Image Selector of the pattern-line tool (dialog
// 253). It picks a layer of the current design as the pattern source, a
// base point, and up to 32 colours that are pasted or left out. The settings
// live in the profile section "PatternLine"; the colours are kept by
// CImageSelectorColors, plain code with the list rules and the strip's
// geometry that tests reach without a screen.
#include "platform/core/Types.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <vector>

class CTiledImage;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QRubberBand;

// The colour list: palette indices of an 8-bit layer or COLORREFs of a
// 24-bit one, at most 32, no value twice.
class CImageSelectorColors
{
public:
  static constexpr int kMaxColors = 32;

  // Appends the value when there is room and it is not listed yet.
  BOOL AddColor(DWORD value);
  // Removes entry index (the later ones move down); FALSE when there is none.
  BOOL RemoveColor(int index);
  void Reset() { m_colors.clear(); }
  int GetCount() const { return static_cast<int>(m_colors.size()); }
  DWORD GetColor(int index) const { return m_colors[static_cast<size_t>(index)]; }

  // Profile "PatternLine": "Colors" and "Color0", "Color1" ... as
  // "%d %d %d" of the value's lowest, middle and highest byte. Reading stops
  // at the first entry that is missing or has no three numbers.
  void ReadProfile();
  void WriteProfile() const;

  // The strip of stripWidth pixels is divided into equally wide cells, one
  // per colour, from the left. A strip narrower than its count still gives
  // every cell one pixel.
  static int CellWidth(int stripWidth, int count);
  // The colour under x (strip coordinates), or -1.
  int IndexAt(int x, int stripWidth) const;
  // Cell index of the strip (strip coordinates).
  QRect CellRect(int index, int stripWidth, int stripHeight) const;

private:
  std::vector<DWORD> m_colors;
};

// What a strip cell shows: for an 8-bit layer the palette entry of the
// index, else the value itself as a COLORREF.
COLORREF StripColorOf(DWORD value, const CTiledImage* layer);

class CImageSelectorDlg;

// Control 1031: the colour strip; a press on a colour starts dragging it.
class CColorStripWnd : public QWidget
{
public:
  CColorStripWnd(CImageSelectorDlg* owner, QWidget* parent);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

private:
  CImageSelectorDlg* m_pOwner;
};

class CImageSelectorDlg : public QDialog
{
public:
  static constexpr int IDD = 253;
  static constexpr int IDC_BASE_X = 1102;
  static constexpr int IDC_BASE_Y = 1103;
  static constexpr int IDC_INCLUDE = 1118;
  static constexpr int IDC_EXCLUDE = 1119;
  static constexpr int IDC_LAYERS = 1122;
  static constexpr int IDC_SELECT_COLOR = 1124;
  static constexpr int IDC_STRIP = 1031;
  static constexpr int IDC_DELETE = 1045;
  static constexpr int IDC_MERGE_PALETTE = 1137;
  static constexpr int IDC_RESET = 1141;

  // Reads the profile.
  explicit CImageSelectorDlg(QWidget* parent = nullptr);
  ~CImageSelectorDlg() override;

  // Remembers the active layer and lists the design's layers, none chosen.
  void OnInitDialog();
  // Appends a picked colour (see CImageSelectorColors::AddColor).
  void AddColor(DWORD value);
  // The controls' values into the members, the colour controls shown or
  // hidden with "Select Color".
  void UpdateData();
  void OnLayerChosen(int index);
  void OnReset();
  // The colour dragging of the strip: a press picks, the release over the
  // delete picture removes (positions in dialog coordinates).
  void BeginDrag(int index, QPoint pos);
  void MoveDrag(QPoint pos);
  void EndDrag(QPoint pos);
  BOOL IsDragging() const { return m_nDragIndex >= 0; }

  BOOL m_bSelectColor = FALSE;
  int m_nInclude = 0;
  int m_nBaseX = 0;
  int m_nBaseY = 0;
  CImageSelectorColors m_colors;
  int m_nRememberedLayer = -1;
  // The layer whose depth says what the colours are; the active layer when
  // none is set.
  const CTiledImage* m_pLayer = nullptr;

  QComboBox* m_pLayers = nullptr;
  QCheckBox* m_pSelectColor = nullptr;
  QRadioButton* m_pInclude = nullptr;
  QRadioButton* m_pExclude = nullptr;
  QLineEdit* m_pBaseX = nullptr;
  QLineEdit* m_pBaseY = nullptr;
  CColorStripWnd* m_pStrip = nullptr;
  QLabel* m_pDelete = nullptr;
  QPushButton* m_pReset = nullptr;

  const CTiledImage* StripLayer() const;

  void accept() override;
  void reject() override;

private:
  // The five keys and the colours into the profile.
  void SaveSettings();
  void ShowColorControls();
  // The remembered layer shown alone again.
  void RestoreLayer();
  int m_nDragIndex = -1;
  QRubberBand* m_pDragBand = nullptr;
};
