/*
 * Builds the undo settings dialog from Qt widgets and moves its two values between the members and
 * the controls. RunUndoConfigDlg fills the members from the caller's config, shows them with
 * UpdateData(FALSE) and runs the dialog modally. OK goes through accept, which reads the controls
 * back with UpdateData(TRUE) and closes only when that succeeds. The caller's struct is written
 * only after IDOK, so any other way out leaves it unchanged.
 */
#include "imaging/gui/UndoConfigDlg.h"

#include "imaging/UndoManager.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Config Undo", "撤消设置", "復原設定"};
const DIALOGTEXT kUndoSize = {"Undo Size (KB)", "撤消大小 (KB)", "復原大小 (KB)"};
const DIALOGTEXT kEnableAdd = {"Enable to add memory ", "允许增加内存", "允許增加記憶體"};
const DIALOGTEXT kRestore = {"Restore", "恢复默认", "還原預設"};

} // namespace

CUndoConfigDlg::CUndoConfigDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pUndoSize = new QLineEdit(this);
  SetDlgItemID(m_pUndoSize, IDC_UNDO_SIZE);
  // A digits-only edit: no sign, no letters.
  m_pUndoSize->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pUndoSize));
  m_pUndoSize->setMaxLength(10);
  m_pEnableAdd = new QCheckBox(DialogText(kEnableAdd), this);
  SetDlgItemID(m_pEnableAdd, IDC_ENABLE_ADD);

  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  SetDlgItemID(ok, IDOK);
  ok->setDefault(true);
  auto* restore = new QPushButton(DialogText(kRestore), this);
  SetDlgItemID(restore, IDC_RESTORE);
  // Push buttons in a QDialog are auto-default, so without this Enter would press Restore instead
  // of OK while Restore has the focus.
  restore->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(restore, &QPushButton::clicked, this, [this] { OnRestore(); });

  auto* size = new QHBoxLayout;
  size->addWidget(new QLabel(DialogText(kUndoSize), this));
  size->addWidget(m_pUndoSize, 1);
  auto* left = new QVBoxLayout;
  left->addLayout(size);
  left->addWidget(m_pEnableAdd);
  left->addStretch(1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(restore);
  buttons->addStretch(1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(buttons);
}

CUndoConfigDlg::~CUndoConfigDlg()
{
  // The child controls outlive this body: QWidget's destructor deletes them, when the members of
  // this class are already gone.
  DisconnectControls(this);
}

BOOL CUndoConfigDlg::UpdateData(BOOL bSaveAndValidate)
{
  // The check box is read before the size can fail, so after a FALSE return m_bEnableAdd may
  // already hold the new state while the dialog stays open.
  if (bSaveAndValidate)
    m_bEnableAdd = m_pEnableAdd->isChecked() ? TRUE : FALSE;
  else
    m_pEnableAdd->setChecked(m_bEnableAdd != FALSE);
  CWidgetDataExchange dx(this, bSaveAndValidate);
  DDX_Text(&dx, IDC_UNDO_SIZE, m_nUndoSize);
  if (dx.m_bFailed)
  {
    m_pUndoSize->setFocus();
    return FALSE;
  }
  // Reached only with a parsed number: 50 or 40000 becomes 4096 and accept still closes the
  // dialog.
  DDV_IntRangeOrDefault(&dx, &m_nUndoSize, 100, 32767, IDC_UNDO_SIZE, 4096);
  return TRUE;
}

void CUndoConfigDlg::OnRestore()
{
  m_nUndoSize = 4096;
  m_bEnableAdd = FALSE;
  UpdateData(FALSE);
}

void CUndoConfigDlg::accept()
{
  if (UpdateData(TRUE))
    QDialog::accept();
}

BOOL RunUndoConfigDlg(UNDOCONFIG& config, QWidget* parent)
{
  CUndoConfigDlg dlg(parent);
  dlg.m_nUndoSize = config.m_nUndoSize;
  dlg.m_bEnableAdd = config.m_bEnableAdd;
  dlg.UpdateData(FALSE);
  if (RunModalDialog(&dlg) != IDOK)
    return FALSE;
  config.m_nUndoSize = dlg.m_nUndoSize;
  config.m_bEnableAdd = dlg.m_bEnableAdd;
  return TRUE;
}
