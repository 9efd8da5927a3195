#pragma once
// Change Palette (dialog 215): Begin and Len of the gradient range an 8-bit
// layer's palette gets. A range reaching the end of the palette is cut so
// that it ends at 254; OK is refused when that leaves fewer than two entries.
#include "platform/core/Types.h"

#include <QDialog>

class QSpinBox;
class QPushButton;

class CChangePaletteDlg : public QDialog
{
public:
  static constexpr int IDD = 215;
  explicit CChangePaletteDlg(QWidget* parent = nullptr);

  // The values into the edits; IDOK (the edits read back) or IDCANCEL.
  int DoModal();
  void OnInitDialog();
  // A change of either edit once the dialog is set up.
  void OnChangeRange();

  int m_nBegin = 0;
  int m_nLen = 255;
  QSpinBox* m_pBegin = nullptr;
  QSpinBox* m_pLen = nullptr;
  QPushButton* m_pOK = nullptr;

  void accept() override;

private:
  bool m_bInit = false;
};
