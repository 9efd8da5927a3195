#pragma once
// CKeyboardLocationDlg: dialog 240 "Keyboard Location". Instead of clicking
// them, the user types the coordinates of a slave point (a pixel of the
// floating image) and of the master point (the layer pixel it shall land
// on). Owners set the four values before DoModal and read them after IDOK.
#include "platform/core/Types.h"

#include <QDialog>

class QLineEdit;

class CKeyboardLocationDlg : public QDialog
{
public:
  static constexpr int IDD = 240;
  static constexpr int IDC_SLAVE_X = 1102;
  static constexpr int IDC_SLAVE_Y = 1103;
  static constexpr int IDC_MASTER_X = 1104;
  static constexpr int IDC_MASTER_Y = 1127;

  explicit CKeyboardLocationDlg(QWidget* parent = nullptr);

  // The values into the edits.
  void OnInitDialog();
  // Shows the dialog over the values: IDOK (the edits read back) or IDCANCEL.
  int DoModal();

  int m_nSlaveX = 0;
  int m_nSlaveY = 0;
  int m_nMasterX = 0;
  int m_nMasterY = 0;

  QLineEdit* m_apEdits[4] = {}; // slave x, slave y, master x, master y

  // OK: the edits into the values; an empty edit reads as 0.
  void accept() override;
};
