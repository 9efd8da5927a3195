#pragma once
// CColorCombineDlg: dialog 440 "Color Combine". Each colour of a placed
// 8-bit image (or each colour-layer file) gets an ink combination in cyan,
// magenta, yellow, black and, with CMYKB, the ink "B", in percent; the dialog
// works on a copy of the placed image's list, which the command takes back
// after OK, with the colour-sample settings. The list shows one row per
// colour with its patch; the preview shows the row's file, or the image with
// every colour but the row's turned white (grey when the row's colour is
// white itself), so that the user sees where the colour lies.
#include "color/gui/ColorCombineSample.h"
#include "jobs/PlacedImage.h"

#include <QDialog>
#include <QListWidget>

#include <string>
#include <vector>

class CImagePreviewWnd;
class QDoubleSpinBox;
class QRadioButton;
class CColorCombineDlg;

// The dialog's rows, owner-drawn: the row's text at its left, red when
// selected, and the combination's patch at its right end.
class CColorListCtrl : public QListWidget
{
public:
  explicit CColorListCtrl(CColorCombineDlg* dialog);
};

class CColorCombineDlg : public QDialog
{
public:
  explicit CColorCombineDlg(QWidget* parent = nullptr);

  // Rows from the list (named entries) or from the palette of an 8-bit
  // image, whose entries are made when the list has none; row 0 selected
  // and previewed. imageName is the placed image's file; the colour-sample
  // settings come from placed when it has a sample, else from the profile.
  void OnInitDialog(const std::vector<CColorEntry>& list, const RGBQUAD* palette, int paletteSize,
                    const std::string& imageName, const CPlacedImage* placed = nullptr);
  // The edits, rounded to one decimal and shown again, into the row's entry.
  void StoreCombination(int row);
  // A click on a row: the current row stored, the clicked one shown and
  // previewed.
  void OnSelectRow(int row);
  void accept() override;
  // Cancel frees the dialog's copy of the list.
  void reject() override;

  std::vector<CColorEntry> m_list;
  int m_nPlanes = 0; // 0 CMYK, 1 CMYKB
  int m_nCurrentRow = 0;
  COLORSAMPLESETTINGS m_settings;
  CColorListCtrl* m_pRows = nullptr;
  QDoubleSpinBox* m_pInk[COMBINE_CHANNELS] = {};
  QRadioButton* m_pCmyk = nullptr;
  QRadioButton* m_pCmykb = nullptr;
  CColorSampleBox* m_pSample = nullptr;
  CImagePreviewWnd* m_pPreview = nullptr;

protected:
  void keyPressEvent(QKeyEvent* e) override;

private:
  void ShowEntry(int row);
  // Shows the row's preview: the image's own file is loaded once and each row
  // masks its palette; a colour-layer file is loaded per row. A load that
  // fails shows its box and leaves the preview empty.
  void LoadPreview(int row);
  bool Named() const;
  friend class CColorRowDelegate;
  std::string m_strImageName;
  std::vector<COLORREF> m_rowColors;
  // The unmasked palette of an 8-bit image shared by every row; empty when
  // each row loads its own file.
  std::vector<RGBQUAD> m_imagePalette;
};

// The palette of an image's preview for the row of palette index keep: every
// entry white, or grey (188, 188, 188) when entry keep is white itself,
// except entry keep.
void MaskPreviewPalette(RGBQUAD* palette, int count, int keep);

// The text a row draws: the file name and extension of a named entry with an
// apostrophe, else the image's file name and extension with the row's
// palette colour, "name.ext^r.g.b'".
std::string CombineRowText(const CColorEntry& entry, const std::string& imageName, COLORREF colour);
