/*
 * Asks for the begin and length of a palette range and keeps the pair within the palette while it
 * is edited. DoModal copies m_nBegin and m_nLen into the spin boxes, each later change is limited
 * and written back, and accept checks the pair once more before closing. The caller sets the two
 * members first and reads them after an accepted run.
 */
#include "tools/shapes/gui/ChangePaletteDlg.h"

#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "tools/shapes/Gradient.h"
#include "tools/shapes/gui/LineText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <string>

namespace
{
const LINETEXT kCaption = {"Change Palette", "更改调色板", "更改調色盤"};
const LINETEXT kBegin = {"Begin", "起始", "起始"};
const LINETEXT kLen = {"Len", "长度", "長度"};
const LINETEXT kNewPalette = {"New Palette", "新调色板", "新調色盤"};
const LINETEXT kCancel = {"Cancel", "取消", "取消"};
} // namespace

CChangePaletteDlg::CChangePaletteDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(LineText(kCaption));
  auto* grid = new QGridLayout(this);
  m_pBegin = new QSpinBox(this);
  m_pBegin->setRange(0, 255);
  m_pLen = new QSpinBox(this);
  m_pLen->setRange(2, 255);
  grid->addWidget(new QLabel(LineText(kBegin), this), 0, 0);
  grid->addWidget(m_pBegin, 0, 1);
  grid->addWidget(new QLabel(LineText(kLen), this), 1, 0);
  grid->addWidget(m_pLen, 1, 1);
  m_pOK = new QPushButton(LineText(kNewPalette), this);
  m_pOK->setDefault(true);
  auto* cancel = new QPushButton(LineText(kCancel), this);
  grid->addWidget(m_pOK, 0, 2);
  grid->addWidget(cancel, 1, 2);
  connect(m_pOK, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_pBegin, &QSpinBox::valueChanged, this, [this] { OnChangeRange(); });
  connect(m_pLen, &QSpinBox::valueChanged, this, [this] { OnChangeRange(); });
}

void CChangePaletteDlg::OnInitDialog()
{
  // Setting Begin alone would otherwise run OnChangeRange on a second DoModal, when m_bInit is
  // already true, and overwrite m_nLen with the old content of the Len box.
  const QSignalBlocker b(m_pBegin), l(m_pLen);
  m_pBegin->setValue(m_nBegin);
  m_pLen->setValue(m_nLen);
  m_bInit = true;
}

void CChangePaletteDlg::OnChangeRange()
{
  if (!m_bInit)
    return;
  // The members follow the edits at once, so after a cancel they may differ from what the caller
  // put in.
  m_nBegin = m_pBegin->value();
  m_nLen = LimitPaletteLen(m_nBegin, m_pLen->value());
  // Writing the limited length back would otherwise call this method again.
  const QSignalBlocker l(m_pLen);
  m_pLen->setValue(m_nLen);
}

int CChangePaletteDlg::DoModal()
{
  OnInitDialog();
  return RunModalDialog(this);
}

void CChangePaletteDlg::accept()
{
  // From Begin 254 on the rule leaves fewer than two entries: the range
  // would run past the palette, so OK is refused as an out-of-range Len.
  m_nBegin = m_pBegin->value();
  m_nLen = LimitPaletteLen(m_nBegin, m_pLen->value());
  if (!PaletteRangeFits(m_nBegin, m_nLen))
  {
    AfxMessageBox(IntegerRangeText(m_pLen->minimum(), m_pLen->maximum()), MB_OK | MB_ICONEXCLAMATION);
    // Returning without QDialog::accept keeps the dialog open, with the focus where the range can
    // be corrected.
    m_pLen->setFocus();
    return;
  }
  QDialog::accept();
}
