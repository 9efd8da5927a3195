#pragma once
// CTrueColorToIndexedDlg: dialog 200 "True Color To Indexed Color" of
// "&Image > 24 to 8 bits ...". It asks for the palette kind ("Adaptive" with
// a wanted number of colours 1..256, or "Standard") and whether to dither,
// then converts through the engine half it derives from
// (CTrueColorToIndexed::Convert). Enter moves to the next control instead of
// closing; OK (1145) closes.
#include "fileio/TrueColorToIndexed.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

class CTrueColorToIndexedDlg : public QDialog, public CTrueColorToIndexed
{
public:
  // Control ids of the dialog.
  static constexpr int IDC_STANDARD = 1141;
  static constexpr int IDC_ADAPTIVE = 1142;
  static constexpr int IDC_DITHER = 1143;
  static constexpr int IDC_COLORS = 1144;
  static constexpr int IDOK_CONVERT = 1145;
  static constexpr int IDC_COLORS_SPIN = 1146;

  explicit CTrueColorToIndexedDlg(QWidget* parent = nullptr);

  // The controls show m_nColors, m_bDither and m_nPaletteType.
  void OnInitDialog();
  void OnAdaptive();
  void OnStandard();

  QRadioButton* m_pAdaptive = nullptr;
  QRadioButton* m_pStandard = nullptr;
  QSpinBox* m_pColors = nullptr; // the edit with its spin
  QCheckBox* m_pDither = nullptr;
  QPushButton* m_pOk = nullptr;
  QPushButton* m_pCancel = nullptr;

protected:
  // OK: takes the controls' values into the members and closes.
  void accept() override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  QGroupBox* m_pPalette = nullptr;
  QLabel* m_pColorsLabel = nullptr;
};
