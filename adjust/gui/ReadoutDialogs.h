#pragma once
// The two dialogs of the View menu that choose how the status bar reports
// the pointer: CImageMetricDlg (dialog 153 "Image Metric", the length unit)
// and CColorInfoDlg (dialog 152 "Color Infomation", which colour readouts
// show). Both live in the application's flag word m_nUnits: bits 0..3 the
// unit as a signed 4-bit field (0 pixel, 1 mm, 2 cm, 3 inch), bits 4..8 the
// readouts RGB, HLS, HSB, CMYK, Lab. A dialog changes the word only when it
// is closed with OK.
#include "platform/core/Types.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;

// The unit index in bits 0..3 of units, sign-extended.
int GetUnitIndex(int units);
// units with bits 0..3 replaced by index.
int SetUnitIndex(int units, int index);

class CImageMetricDlg : public QDialog
{
public:
  static constexpr int IDC_PIXEL = 1026; // then mm 1027, Cm 1052, Inch 1053
  explicit CImageMetricDlg(QWidget* parent = nullptr);
  // The radio of m_nUnit is checked (none for -1).
  void OnInitDialog();
  int m_nUnit = -1;
  QRadioButton* m_apUnit[4] = {};

protected:
  void accept() override;
};

class CColorInfoDlg : public QDialog
{
public:
  static constexpr int IDC_RGB = 1047; // then HLS 1048, HSB 1049, CMYK 1050, Lab 1051
  explicit CColorInfoDlg(QWidget* parent = nullptr);
  void OnInitDialog();
  // The members from bits 4..8 of the flag word, and back into them.
  void SetFromUnits(int units);
  int ApplyToUnits(int units);
  BOOL m_bCMYK = FALSE;
  BOOL m_bHLS = FALSE;
  BOOL m_bHSB = FALSE;
  BOOL m_bLab = FALSE;
  BOOL m_bRGB = FALSE;
  // RGB, HLS, HSB, CMYK, Lab: the order of the bits in m_nUnits.
  QCheckBox* m_apShow[5] = {};

protected:
  void accept() override;

private:
  BOOL* Member(int bit);
};

// View > Image metric (design): runs the dialog on the unit of *units and,
// after OK, stores its choice there and repaints the active view. Returns
// the dialog's result.
int RunImageMetricCommand(int* units, QWidget* parent);
// View > Color information: the same for the five readout bits.
int RunColorInfoCommand(int* units, QWidget* parent);
