#pragma once
// "Correction Table" (dialog 260): the 13 output percentages of the screen
// correction, read from the settings and written back only when they rise
// from at least 0 to at most 100 (halftone/ScreenParams.h).
#include "halftone/ScreenParams.h"

#include <QDialog>

class QLineEdit;

class CCorrectionTableDlg : public QDialog
{
public:
  static constexpr int IDC_OK = 1320;
  // The output edits, in the order of kScreenCorrectionInputs.
  static const int kEditIds[SCREEN_CORRECTION_POINTS];

  explicit CCorrectionTableDlg(QWidget* parent = nullptr);
  // Reads the outputs, checks them and writes them; "Invalid Parameter"
  // keeps the dialog open.
  void accept() override;
  BOOL UpdateData(BOOL bSaveAndValidate);
  QLineEdit* Edit(int index) const { return m_apEdit[index]; }

  SCREENCORRECTPOINT m_points[SCREEN_CORRECTION_POINTS];

private:
  QLineEdit* m_apEdit[SCREEN_CORRECTION_POINTS] = {};
};
