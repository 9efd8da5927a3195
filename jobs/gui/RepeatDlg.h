#pragma once
// CRepeatDlg: "Repeat" (dialog 438) of the print-job view's command 20155.
// Counts, total size (in the program's unit), rows or columns and the drop;
// each field's rule when it is left is jobs/RepeatDialogRules.h.
#include "jobs/RepeatDialogRules.h"

#include <QDialog>

class CPrintInterfaceView;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class CRepeatDlg : public QDialog
{
public:
  static constexpr int IDD = 438;
  static constexpr int IDC_COUNT_X = 1620;
  static constexpr int IDC_COUNT_Y = 1621;
  static constexpr int IDC_WIDTH = 1622;
  static constexpr int IDC_HEIGHT = 1623;
  static constexpr int IDC_HORIZONTAL = 1118;
  static constexpr int IDC_VERTICAL = 1119;
  static constexpr int IDC_NUMERATOR = 1624;
  static constexpr int IDC_DENOMINATOR = 1625;
  static constexpr int IDC_WIDTH_UNIT = 1582;
  static constexpr int IDC_HEIGHT_UNIT = 1583;

  CRepeatDlg(const JOBREPEATDLG& values, int nUnits, QWidget* parent = nullptr);
  ~CRepeatDlg() override;

  // The values; sizes in cm. After OK they are what the command takes.
  JOBREPEATDLG m_values;

  QLineEdit* m_pCountX = nullptr;
  QLineEdit* m_pCountY = nullptr;
  QLineEdit* m_pWidth = nullptr;
  QLineEdit* m_pHeight = nullptr;
  QRadioButton* m_pHorizontal = nullptr;
  QRadioButton* m_pVertical = nullptr;
  QSpinBox* m_pNumerator = nullptr;
  QSpinBox* m_pDenominator = nullptr;

  void accept() override;

private:
  void Show();
  void OnCountXLeft();
  void OnWidthLeft();
  void OnCountYLeft();
  void OnHeightLeft();
  void OnNumeratorTyped();
  void OnNumeratorLeft();
  void OnDenominatorTyped();
  void OnDenominatorLeft();
  int m_nUnits;
  bool m_bFilling = false;
};

// Repeat (20155) on the view's selected image or repeat group: the dialog,
// then one undo step, or "Image is too small!".
void RunRepeat(CPrintInterfaceView& view);
