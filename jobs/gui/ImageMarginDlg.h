#pragma once
// CImageMarginDlg: "Image Margin" (dialog 446) of the print-job view's
// command 20162: the selected image's four margins in the program's unit.
// Its OK refuses a negative margin (jobs/MarginDialogRules.h).
#include "jobs/MarginDialogRules.h"

#include <QDialog>

class CPrintInterfaceView;
class QLineEdit;

class CImageMarginDlg : public QDialog
{
public:
  static constexpr int IDD = 446;
  static constexpr int IDC_LEFT = 1667;
  static constexpr int IDC_RIGHT = 1668;
  static constexpr int IDC_TOP = 1665;
  static constexpr int IDC_BOTTOM = 1666;
  static constexpr int IDC_UNIT_FIRST = 1582; // 1582 .. 1585

  CImageMarginDlg(const JOBMARGINS& shown, int nUnits, QWidget* parent = nullptr);
  ~CImageMarginDlg() override;

  // After OK: left, right, top, bottom in cm.
  JOBMARGINS m_cm;
  QLineEdit* m_apEdit[4] = {};

  void accept() override;

private:
  int m_nUnits;
};

// Image Margin (20162) on the view's selected image: one undo step on OK.
void RunImageMargin(CPrintInterfaceView& view);
