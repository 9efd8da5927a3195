/*
 * Runs the modal grid settings dialog and saves its values in the profile. RunGridParameterCommand
 * copies the settings into the dialog's members, calls OnInitDialog to fill the controls and then
 * runs the dialog. The change handlers update a member, the caller's GRIDSETTINGS and one profile
 * key, then repaint the active view. Because edits land in the live settings at once, the command
 * keeps a copy beforehand and finishes by writing either the accepted or the kept values.
 */
#include "adjust/gui/GridParameterDlg.h"

#include "jobs/JobText.h"
#include "platform/core/Profile.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/View.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kSection = "ParameterGrid";

const DIALOGTEXT kGridTitle = {"Grid parameter", "网格参数", "格線參數"};
const DIALOGTEXT kColor = {"Color:", "颜色:", "顏色:"};
const DIALOGTEXT kStyle = {"Style:", "线型:", "線型:"};
const DIALOGTEXT kSpace = {"Space:", "间距:", "間距:"};
const DIALOGTEXT kSmall = {"Small grid:", "小网格:", "小格線:"};
const DIALOGTEXT kStyles[] = {{"Solid Line", "实线", "實線"}, {"Dot Line", "点线", "點線"}, {"Dot", "点", "點"}};

// "%0.<decimals>f" with a '.' whatever the locale: the profile is read back
// in the C locale.
std::string FormatFixed(double value, int decimals)
{
  char buf[64];
  // Fixed notation needs room for every digit: 2.5 with 4 decimals becomes "2.5000", while a value
  // such as 1e70 does not fit the 64 characters, reports an error and comes out as "0".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

void WriteInt(const char* key, int value)
{
  WriteProfileString(kSection, key, std::to_string(value).c_str());
}

} // namespace

double MinimumGridSpacing(int unit)
{
  // The limits of units 1 to 3 are about the same length: 1 mm is 0.1 cm and roughly 0.0394 inch,
  // rounded up to 0.04.
  switch (unit)
  {
  case 0:
  case 1: return 1.0;
  case 2: return 0.1;
  case 3: return 0.04;
  default: return 0.0;
  }
}

void WriteGridSettings(const GRIDSETTINGS& grid)
{
  WriteInt("Color", grid.nColor);
  WriteInt("LineStyle", grid.nLineStyle);
  WriteProfileString(kSection, "Distance", FormatFixed(grid.dDistance, 4).c_str());
  WriteInt("GridUnit", grid.nUnit);
  WriteInt("GridSmall", grid.nSmall);
}

// Only builds and connects the controls; the values come later, once the members are set and
// OnInitDialog runs.
CGridParameterDlg::CGridParameterDlg(GRIDSETTINGS& grid, QWidget* parent) : QDialog(parent), m_grid(grid)
{
  setWindowTitle(DialogText(kGridTitle));
  m_pSwatch = new QLabel(this);
  m_pSwatch->setObjectName(QString::number(IDC_SWATCH));
  m_pSwatch->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  m_pSwatch->setMinimumSize(60, 20);
  // Without this the label would not paint the Window colour that ShowColor puts in its palette.
  m_pSwatch->setAutoFillBackground(true);
  // QLabel has no click signal, so eventFilter watches for the mouse press.
  m_pSwatch->installEventFilter(this);
  m_pStyle = new QComboBox(this);
  m_pStyle->setObjectName(QString::number(IDC_STYLE));
  for (const DIALOGTEXT& t : kStyles)
    m_pStyle->addItem(DialogText(t));
  m_pUnit = new QComboBox(this);
  m_pUnit->setObjectName(QString::number(IDC_UNIT));
  for (const DIALOGTEXT& t : kLengthUnitTexts)
    m_pUnit->addItem(DialogText(t));
  m_pSpace = new QLineEdit(this);
  m_pSpace->setObjectName(QString::number(IDC_SPACE));
  m_pSpace->setMaxLength(15);
  m_pSmall = new QLineEdit(this);
  m_pSmall->setObjectName(QString::number(IDC_SMALL));
  auto* smallLabel = new QLabel(DialogText(kSmall), this);
  // The small grid is not drawn yet: its controls stay hidden.
  smallLabel->hide();
  m_pSmall->hide();

  auto* form = new QGridLayout;
  form->addWidget(new QLabel(DialogText(kColor), this), 0, 0);
  form->addWidget(m_pSwatch, 0, 1);
  form->addWidget(new QLabel(DialogText(kStyle), this), 1, 0);
  form->addWidget(m_pStyle, 1, 1, 1, 2);
  form->addWidget(new QLabel(DialogText(kSpace), this), 2, 0);
  form->addWidget(m_pSpace, 2, 1);
  form->addWidget(m_pUnit, 2, 2);
  form->addWidget(smallLabel, 3, 0);
  form->addWidget(m_pSmall, 3, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(DialogText(kDialogOk));
  buttons->button(QDialogButtonBox::Cancel)->setText(DialogText(kDialogCancel));
  auto* top = new QVBoxLayout(this);
  top->addLayout(form);
  top->addWidget(buttons);
  top->setSizeConstraint(QLayout::SetFixedSize);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // activated fires only for a choice made by the user, so the setCurrentIndex calls in
  // OnInitDialog do not write to the profile.
  connect(m_pStyle, &QComboBox::activated, this, [this](int i) { OnStyleChanged(i); });
  connect(m_pUnit, &QComboBox::activated, this, [this](int i) { OnUnitChanged(i); });
  // textChanged also fires for setText; OnInitDialog relies on that to apply the first spacing and
  // count.
  connect(m_pSpace, &QLineEdit::textChanged, this, [this](const QString& t) { OnSpaceChanged(t); });
  connect(m_pSmall, &QLineEdit::textChanged, this, [this](const QString& t) { OnSmallChanged(t); });
  m_pickColor = [this](COLORREF* colour) {
    const QColor chosen =
      QColorDialog::getColor(QColor(GetRValue(*colour), GetGValue(*colour), GetBValue(*colour)), this);
    // Cancelling the chooser yields an invalid colour, and the caller's value stays as it was.
    if (!chosen.isValid())
      return FALSE;
    *colour = RGB(chosen.red(), chosen.green(), chosen.blue());
    return TRUE;
  };
}

void CGridParameterDlg::OnInitDialog()
{
  m_bFilling = true;
  m_pStyle->setCurrentIndex(m_nLineStyle);
  m_pUnit->setCurrentIndex(m_nUnit);
  m_bFilling = false;
  ShowColor();
  // Filling the edits runs their handlers, as typing would.
  m_pSpace->setText(m_strSpace.left(15));
  // The edit is hidden but its handler still runs, so a stored count of 0 becomes 1 in both the
  // settings and the profile.
  m_pSmall->setText(QString::number(m_nSmall));
}

void CGridParameterDlg::OnStyleChanged(int index)
{
  m_nLineStyle = index;
  WriteInt("LineStyle", index);
  m_grid.nLineStyle = index;
  Redraw();
}

void CGridParameterDlg::OnUnitChanged(int index)
{
  m_nUnit = index;
  WriteInt("GridUnit", index);
  m_grid.nUnit = index;
  Redraw();
}

void CGridParameterDlg::OnSpaceChanged(const QString& text)
{
  m_strSpace = text;
  double value = 0;
  if (!ParseJobDouble(text.left(200).toStdString(), &value))
    return;
  // With unit 2, typing "0.05" applies 0.1 and writes "0.1000".
  value = std::max(value, MinimumGridSpacing(m_nUnit));
  m_dSpace = value;
  m_grid.dDistance = value;
  WriteProfileString(kSection, "Distance", FormatFixed(value, 4).c_str());
  Redraw();
}

void CGridParameterDlg::OnSmallChanged(const QString& text)
{
  // Starting from the current count keeps it when sscanf finds no number; "250" is clamped to 100
  // and "0" to 1.
  int value = m_nSmall;
  std::sscanf(text.toStdString().c_str(), "%d", &value);
  m_nSmall = std::clamp(value, 1, 100);
  m_grid.nSmall = m_nSmall;
  WriteInt("GridSmall", m_nSmall);
  Redraw();
}

void CGridParameterDlg::OnPickColor()
{
  // The chooser works on a copy, so a cancelled choice leaves the member, the settings and the
  // profile alone.
  COLORREF colour = m_crColor;
  if (!m_pickColor || !m_pickColor(&colour))
    return;
  m_crColor = colour;
  m_grid.nColor = static_cast<int>(colour);
  WriteInt("Color", static_cast<int>(colour));
  ShowColor();
  Redraw();
}

bool CGridParameterDlg::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == m_pSwatch && event->type() == QEvent::MouseButtonPress)
  {
    OnPickColor();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CGridParameterDlg::ShowColor()
{
  QPalette pal = m_pSwatch->palette();
  pal.setColor(QPalette::Window, QColor(GetRValue(m_crColor), GetGValue(m_crColor), GetBValue(m_crColor)));
  m_pSwatch->setPalette(pal);
}

void CGridParameterDlg::Redraw()
{
  if (m_bFilling)
    return;
  if (CProgramState* app = ProgramState(); app && app->m_pActiveView)
    app->m_pActiveView->Invalidate(TRUE);
}

int RunGridParameterCommand(GRIDSETTINGS& grid, QWidget* parent)
{
  // Must be taken before the dialog is filled: OnInitDialog already writes to grid through the
  // edit handlers, even if the user touches nothing.
  const GRIDSETTINGS kept = grid;
  int result = IDCANCEL;
  {
    // The dialog holds a reference to grid and lives only in this block, so it is gone before grid
    // is restored.
    CGridParameterDlg dlg(grid, parent);
    dlg.m_crColor = static_cast<COLORREF>(grid.nColor);
    dlg.m_nLineStyle = grid.nLineStyle;
    dlg.m_nUnit = grid.nUnit;
    dlg.m_nSmall = grid.nSmall;
    dlg.m_strSpace = QString::fromStdString(FormatFixed(grid.dDistance, 3));
    dlg.OnInitDialog();
    result = RunModalDialog(&dlg);
  }
  if (result != IDOK)
    grid = kept;
  // Needed after Cancel as well, because the handlers have already overwritten the profile keys
  // with the trial values.
  WriteGridSettings(grid);
  if (CProgramState* app = ProgramState(); app && app->m_pActiveView)
    app->m_pActiveView->Invalidate(TRUE);
  return result;
}
