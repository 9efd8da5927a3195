/*
 * Wraps one CColorSampleBox in a dialog and edits m_settings through the pointer that box gets at
 * construction. OnInitDialog loads the settings and then has the box show them. OK passes through
 * accept, which reads the controls back and stores them before closing; Cancel goes to reject and
 * stores nothing.
 */
#include "color/gui/PrintColorSampleDlg.h"

#include "platform/gui/ModalDialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Print Color Sample", "打印色样", "列印色樣"};

} // namespace

CPrintColorSampleDlg::CPrintColorSampleDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pSample = new CColorSampleBox(&m_settings, this);
  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  auto* cancel = new QPushButton(DialogText(kDialogCancel), this);
  // With auto-default on, a focused button would take Enter as a click and keyPressEvent could not
  // move the focus on.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_pSample);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CPrintColorSampleDlg::OnInitDialog(const CPlacedImage* placed)
{
  m_settings = LoadColorSampleSettings(placed);
  m_pSample->EnableColorSampleControls(m_settings.bPrint);
  m_pSample->ShowSettings();
}

void CPrintColorSampleDlg::OnOK()
{
  m_pSample->ReadSettings();
  StoreColorSampleSettings(m_settings);
}

void CPrintColorSampleDlg::accept()
{
  OnOK();
  QDialog::accept();
}

void CPrintColorSampleDlg::keyPressEvent(QKeyEvent* e)
{
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
  {
    focusNextChild();
    return;
  }
  QDialog::keyPressEvent(e);
}
