/*
 * Carries four coordinates from the dialog's public members into digit-only edits and back.
 * DoModal fills the edits through OnInitDialog before running the dialog, and accept writes them
 * back to the members. Both walk m_apEdits in the constructor's order: slave x, slave y, master x,
 * master y.
 */
#include "workbench/KeyboardLocationDlg.h"

#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <climits>

namespace {

const DIALOGTEXT kTitle = {"Keyboard Location", "键盘定位", "鍵盤定位"};
const DIALOGTEXT kSlave = {"Slave Image Coordinate", "从图像坐标", "從影像座標"};
const DIALOGTEXT kMaster = {"Master Image Coordinate", "主图像坐标", "主影像座標"};

// Digits only, as the edits accept; at most nine keep the value within int.
int DigitsValue(const QString& text)
{
  bool ok = false;
  const long long value = text.toLongLong(&ok);
  // Empty text fails the conversion and gives 0; "0042" gives 42.
  return ok ? static_cast<int>(std::min<long long>(value, INT_MAX)) : 0;
}

} // namespace

CKeyboardLocationDlg::CKeyboardLocationDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  const int ids[4] = {IDC_SLAVE_X, IDC_SLAVE_Y, IDC_MASTER_X, IDC_MASTER_Y};
  for (int i = 0; i < 4; ++i)
  {
    m_apEdits[i] = new QLineEdit(this);
    SetDlgItemID(m_apEdits[i], ids[i]);
    // The edit is the validator's parent, so the two are deleted together.
    m_apEdits[i]->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_apEdits[i]));
  }
  auto group = [this](const DIALOGTEXT& title, QLineEdit* x, QLineEdit* y) {
    auto* box = new QGroupBox(DialogText(title), this);
    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("X:"), x);
    form->addRow(QStringLiteral("Y:"), y);
    return box;
  };
  auto* top = new QHBoxLayout(this);
  top->addWidget(group(kSlave, m_apEdits[0], m_apEdits[1]));
  top->addWidget(group(kMaster, m_apEdits[2], m_apEdits[3]));
  top->addLayout(MakeOkCancelColumn(this, IDOK));
}

void CKeyboardLocationDlg::OnInitDialog()
{
  const int values[4] = {m_nSlaveX, m_nSlaveY, m_nMasterX, m_nMasterY};
  for (int i = 0; i < 4; ++i)
    m_apEdits[i]->setText(QString::number(values[i]));
}

int CKeyboardLocationDlg::DoModal()
{
  // Refilling on each run replaces text left over from a cancelled one with the members' current
  // values.
  OnInitDialog();
  return RunModalDialog(this);
}

void CKeyboardLocationDlg::accept()
{
  int* values[4] = {&m_nSlaveX, &m_nSlaveY, &m_nMasterX, &m_nMasterY};
  for (int i = 0; i < 4; ++i)
    *values[i] = DigitsValue(m_apEdits[i]->text());
  // Comes last, since it ends the dialog: the members must already hold the new values when
  // DoModal returns.
  QDialog::accept();
}
