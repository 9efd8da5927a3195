#pragma once
// CColorCombineDlg: dialog 440 "Color Combine". Each colour of a placed
// 8-bit image (or each colour-layer file) gets an ink combination in cyan,
// magenta, yellow, black and, with CMYKB, the ink "B", in percent; the dialog
// works on a copy of the placed image's list, which the command takes back
// after OK. The list shows one row per colour with its patch. The preview
// window of the colour is not part of this dialog yet.
#include "color/gui/ColorCombine.h"
#include "jobs/PlacedImage.h"

#include <QDialog>

#include <vector>

class QDoubleSpinBox;
class QListWidget;
class QRadioButton;

class CColorCombineDlg : public QDialog
{
public:
  explicit CColorCombineDlg(QWidget* parent = nullptr);

  // Rows from the list (named entries) or from the palette of an 8-bit
  // image, whose entries are made when the list has none; row 0 selected.
  void OnInitDialog(const std::vector<CColorEntry>& list, const RGBQUAD* palette, int paletteSize,
                    const std::string& imageName);
  // The edits, rounded to one decimal and shown again, into the row's entry.
  void StoreCombination(int row);
  // A click on a row: the current row stored, the clicked one shown.
  void OnSelectRow(int row);
  void accept() override;

  std::vector<CColorEntry> m_list;
  int m_nPlanes = 0; // 0 CMYK, 1 CMYKB
  int m_nCurrentRow = 0;
  QListWidget* m_pRows = nullptr;
  QDoubleSpinBox* m_pInk[COMBINE_CHANNELS] = {};
  QRadioButton* m_pCmyk = nullptr;
  QRadioButton* m_pCmykb = nullptr;

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  void ShowEntry(int row);
  std::vector<COLORREF> m_rowColors;
};
