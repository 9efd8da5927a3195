/*
 * Shows the screen correction as one edit per point and stores it only after a check. The
 * constructor fills m_points, builds the edits and then pushes the values into them; accept() runs
 * the same exchange in the other direction, tests the whole curve and writes it. m_points is the
 * one copy that both directions share.
 */
#include "halftone/gui/CorrectionTableDlg.h"

#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kCorrectionTitle = {"Correction Table", "校正表", "校正表"};
const char* const kCorrectionLabels[SCREEN_CORRECTION_POINTS] = {" 5 %", "10%", "15%", "20%", "30%", "40%", "50%",
                                                                  "60%", "70%", "80%", "85%", "90%", "95%"};

} // namespace

const int CCorrectionTableDlg::kEditIds[SCREEN_CORRECTION_POINTS] = {1312, 1313, 1310, 1308, 1314, 1309, 1315,
                                                                     1316, 1317, 1318, 1307, 1306, 1319};

CCorrectionTableDlg::CCorrectionTableDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kCorrectionTitle));
  SetDlgItemID(this, 260);
  // Each output starts equal to its input, so the array holds a straight curve before the stored
  // outputs are read into it.
  for (int i = 0; i < SCREEN_CORRECTION_POINTS; ++i)
    m_points[i] = {kScreenCorrectionInputs[i], kScreenCorrectionInputs[i]};
  ReadScreenCorrection(m_points, SCREEN_CORRECTION_POINTS);

  auto* grid = new QGridLayout;
  for (int i = 0; i < SCREEN_CORRECTION_POINTS; ++i)
  {
    // The points fill two label-and-edit pairs from top to bottom: index 6 lands in row 6 on the
    // left, index 7 in row 0 at columns 2 and 3.
    const int column = i < 7 ? 0 : 2;
    const int row = i < 7 ? i : i - 7;
    grid->addWidget(new QLabel(QString::fromLatin1(kCorrectionLabels[i]), this), row, column);
    m_apEdit[i] = MakeIdEdit(this, kEditIds[i]);
    grid->addWidget(m_apEdit[i], row, column + 1);
  }
  QPushButton* ok = MakeIdButton(this, IDC_OK, kDialogOk);
  ok->setDefault(true);
  QPushButton* cancel = MakeIdButton(this, IDCANCEL, kDialogCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  // Comes last because the exchange looks the edits up by id, so they must exist by now.
  UpdateData(FALSE);
}

BOOL CCorrectionTableDlg::UpdateData(BOOL bSave)
{
  CWidgetDataExchange dx(this, bSave);
  for (int i = 0; i < SCREEN_CORRECTION_POINTS; ++i)
    if (!dx.Int(kEditIds[i], m_points[i].nOutput, 0, 100))
      return FALSE;
  return TRUE;
}

void CCorrectionTableDlg::accept()
{
  if (!UpdateData(TRUE))
    return;
  if (!IsScreenCorrectionValid(m_points, SCREEN_CORRECTION_POINTS))
  {
    AfxMessageBox("Invalid Parameter", MB_OK);
    return;
  }
  WriteScreenCorrection(m_points, SCREEN_CORRECTION_POINTS);
  QDialog::accept();
}
