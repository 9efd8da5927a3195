/*
 * Lets the user choose a palette kind, a colour count and dithering, and exchanges these with the
 * members inherited from the conversion half. The constructor builds the controls and then calls
 * OnInitDialog, which sets them from the members; accept writes them back before the dialog
 * closes. OnAdaptive and OnStandard switch the count between an editable value and a fixed 256.
 * m_nColors can change before OK, because OnStandard already stores the count.
 */
#include "fileio/gui/TrueColorToIndexedDlg.h"

#include "platform/core/StringTable.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The dialog's texts: English, Simplified Chinese, Traditional Chinese.
enum
{
  kTitle,
  kPalette,
  kAdaptive,
  kStandard,
  kColors,
  kDither,
  kOk,
  kCancel,
  // Being last, it equals the number of texts and sizes the table's rows; the enumerators must
  // stay in the order of the strings in each row.
  kTexts
};
const char* const kDialogTexts[3][kTexts] = {
  {"True Color To Indexed Color", "Palette", "Adaptive", "Standard", "Colors:", "Dither", "OK", "Cancel"},
  {"真彩色转索引色", "调色板", "自适应", "标准", "颜色数:", "抖动", "确定", "取消"},
  {"全彩色轉索引色", "調色盤", "自適應", "標準", "顏色數:", "抖動", "確定", "取消"},
};

// A language outside 0..2 falls back to row 0, English, so the table is not read out of bounds.
QString Text(int which)
{
  int language = GetStringLanguage();
  if (language < 0 || language > 2)
    language = 0;
  return QString::fromUtf8(kDialogTexts[language][which]);
}

} // namespace

CTrueColorToIndexedDlg::CTrueColorToIndexedDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(Text(kTitle));
  m_pPalette = new QGroupBox(Text(kPalette), this);
  m_pAdaptive = new QRadioButton(Text(kAdaptive), m_pPalette);
  m_pStandard = new QRadioButton(Text(kStandard), m_pPalette);
  m_pColorsLabel = new QLabel(Text(kColors), m_pPalette);
  m_pColors = new QSpinBox(m_pPalette);
  m_pColorsLabel->setBuddy(m_pColors);
  m_pDither = new QCheckBox(Text(kDither), this);
  m_pOk = new QPushButton(Text(kOk), this);
  m_pCancel = new QPushButton(Text(kCancel), this);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // one from another control.
  m_pOk->setDefault(false);
  m_pOk->setAutoDefault(false);
  m_pCancel->setAutoDefault(false);

  auto* paletteLayout = new QVBoxLayout(m_pPalette);
  paletteLayout->addWidget(m_pAdaptive);
  auto* colorsRow = new QHBoxLayout;
  colorsRow->addSpacing(18);
  colorsRow->addWidget(m_pColorsLabel);
  colorsRow->addWidget(m_pColors, 1);
  paletteLayout->addLayout(colorsRow);
  paletteLayout->addWidget(m_pStandard);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(m_pOk);
  buttons->addWidget(m_pCancel);
  buttons->addStretch(1);
  auto* left = new QVBoxLayout;
  left->addWidget(m_pPalette);
  left->addWidget(m_pDither);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(buttons);

  connect(m_pAdaptive, &QRadioButton::clicked, this, [this] { OnAdaptive(); });
  connect(m_pStandard, &QRadioButton::clicked, this, [this] { OnStandard(); });
  connect(m_pOk, &QPushButton::clicked, this, [this] { accept(); });
  connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
  // Has to come last, as it uses the controls created above.
  OnInitDialog();
}

void CTrueColorToIndexedDlg::OnInitDialog()
{
  // Set before any value, because a spin box starts with the range 0..99 and would cut 256 down to
  // 99.
  m_pColors->setRange(1, 256);
  m_pDither->setChecked(m_bDither != FALSE);
  if (m_nPaletteType == 1)
  {
    // setChecked does not emit clicked, so the handler is called directly.
    m_pStandard->setChecked(true);
    OnStandard();
  }
  else
  {
    m_pAdaptive->setChecked(true);
    OnAdaptive();
  }
}

void CTrueColorToIndexedDlg::OnAdaptive()
{
  m_pColors->setValue(m_nColors);
  m_pColors->setEnabled(true);
  m_pColorsLabel->setEnabled(true);
}

// The spin box's enabled state tells which mode was showing. On a second click on "Standard" it is
// already disabled, so the 256 is not mistaken for a typed count. With 64 typed, "Standard" shows
// 256 and "Adaptive" brings back 64.
void CTrueColorToIndexedDlg::OnStandard()
{
  // The count typed so far is kept for a return to "Adaptive".
  if (m_pColors->isEnabled())
    m_nColors = m_pColors->value();
  m_pColors->setValue(256);
  m_pColors->setEnabled(false);
  m_pColorsLabel->setEnabled(false);
}

// For the standard palette m_nColors is left alone and does not become the 256 on display.
void CTrueColorToIndexedDlg::accept()
{
  m_nPaletteType = m_pStandard->isChecked() ? 1 : 0;
  if (m_nPaletteType == 0)
    m_nColors = m_pColors->value(); // the spin box holds it within 1..256
  m_bDither = m_pDither->isChecked() ? TRUE : FALSE;
  QDialog::accept();
}

void CTrueColorToIndexedDlg::keyPressEvent(QKeyEvent* event)
{
  // Enter moves on; only the OK button closes the dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
  {
    if (QWidget* focus = focusWidget(); focus == m_pOk || focus == m_pCancel)
      static_cast<QPushButton*>(focus)->click();
    else
      focusNextChild();
    // Returns without the base class, whose handling of Enter could press a default button.
    return;
  }
  // Other keys keep QDialog's behaviour, such as Escape cancelling.
  QDialog::keyPressEvent(event);
}
