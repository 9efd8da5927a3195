/*
 * Asks for a card number in a modal dialog and hands the typed text back only if it stands for a
 * colour. RunColorCardToRgbDlg runs the dialog, accept() copies the field into m_strCode, and
 * GetColor looks up that copy, not the field itself.
 */
#include "workbench/ColorCardToRgbDlg.h"

#include "adjust/ColorCode.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/ModalDialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kToRgbTitle = {"Color Card To RGB", "色卡转 RGB", "色卡轉 RGB"};
const DIALOGTEXT kCardNumber = {"Color Card No.:", "色卡号:", "色卡號:"};

} // namespace

CColorCardToRgbDlg::CColorCardToRgbDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kToRgbTitle));
  m_pCode = new QLineEdit(this);
  m_pCode->setObjectName(QStringLiteral("CardNumber"));
  m_pCode->installEventFilter(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(DialogText(kCardNumber), this));
  row->addWidget(m_pCode);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(MakeOkCancelRow(this));
}

CColorCardToRgbDlg::~CColorCardToRgbDlg() = default;

bool CColorCardToRgbDlg::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_pCode && event->type() == QEvent::FocusOut)
    m_strCode = m_pCode->text().toStdString();
  return QDialog::eventFilter(watched, event);
}

void CColorCardToRgbDlg::accept()
{
  // OK can be triggered from the keyboard while the field still has the focus, so FocusOut may not
  // have stored the latest text.
  m_strCode = m_pCode->text().toStdString();
  QDialog::accept();
}

BOOL CColorCardToRgbDlg::GetColor(BYTE out[3]) const
{
  return ColorCodeToRgb(m_strCode.c_str(), out) == 0;
}

BOOL RunColorCardToRgbDlg(std::string* code)
{
  CColorCardToRgbDlg dialog;
  if (RunModalDialog(&dialog) != IDOK)
    return FALSE;
  // The colour is only a check here: the caller gets the code and looks it up itself.
  BYTE bgr[3];
  if (!dialog.GetColor(bgr))
    return FALSE; // the swatch keeps its colour, nothing said
  if (code)
    *code = dialog.m_strCode;
  return TRUE;
}
