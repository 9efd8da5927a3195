#pragma once
// COutputSizeAdjustDlg: the "Printer Output Size Adjust" dialog (dialog 433)
// of the design view's command 20148. Per direction the size as laid out
// ("Soft") and as measured on the output; the print job scales by their
// ratio. OK stores them through SaveOutputSizeAdjust and refuses a size of
// 0 (soft or output) with "Please enter a number larger than 0!", staying
// open. The unit list always shows cm: a ratio has no unit.
#include "platform/core/Types.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

class COutputSizeAdjustDlg : public QDialog
{
public:
  static constexpr int IDD = 433;
  static constexpr int IDC_SOFT_WIDTH = 1615;
  static constexpr int IDC_TRUE_WIDTH = 1613;
  static constexpr int IDC_SOFT_LENGTH = 1614;
  static constexpr int IDC_TRUE_LENGTH = 1105;
  static constexpr int IDC_UNIT = 1121;

  explicit COutputSizeAdjustDlg(QWidget* parent = nullptr);
  ~COutputSizeAdjustDlg() override;

  QLineEdit* m_pSoftWidth = nullptr;
  QLineEdit* m_pTrueWidth = nullptr;
  QLineEdit* m_pSoftLength = nullptr;
  QLineEdit* m_pTrueLength = nullptr;
  QComboBox* m_pUnit = nullptr;

protected:
  void accept() override;
};

BOOL RunOutputSizeAdjustDlg(QWidget* parent);
