/*
 * Shows four sizes in a modal dialog and stores them when OK is pressed. The constructor builds
 * the controls and fills them from LoadOutputSizeAdjust; accept reads all four back and lets the
 * dialog close once SaveOutputSizeAdjust takes them. Number and Read convert between value and
 * text, both through the CLocale helpers, so that what one writes the other can read.
 */
#include "rip/gui/OutputSizeAdjustDlg.h"

#include "platform/core/CLocaleText.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "rip/PrinterSettingsKeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {

const DIALOGTEXT kTitle = {"Printer Output Size Adjust", "打印输出尺寸调整", "列印輸出尺寸調整"};
const DIALOGTEXT kSoftWidth = {"Soft   Width:", "软件宽度:", "軟體寬度:"};
const DIALOGTEXT kTrueWidth = {"Output Width:", "输出宽度:", "輸出寬度:"};
const DIALOGTEXT kSoftLength = {"Soft   Length:", "软件长度:", "軟體長度:"};
const DIALOGTEXT kTrueLength = {"Output Length:", "输出长度:", "輸出長度:"};

// %g keeps six significant digits: 12.3456789 shows as 12.3457, and that text is what accept reads
// back.
QString Number(double value)
{
  return QString::fromStdString(CLocaleFormat("%g", value));
}

// The number an edit holds; NaN when it holds none.
double Read(const QLineEdit* edit)
{
  const std::string text = edit->text().trimmed().toStdString();
  char* end = nullptr;
  const double value = CLocaleStrtod(text.c_str(), &end);
  // Parsing stops at the first character that does not fit, so "12cm" leaves end on the c and is
  // rejected whole. An empty text needs its own test, as end then already stands on the
  // terminator.
  return text.empty() || *end ? std::nan("") : value;
}

} // namespace

COutputSizeAdjustDlg::COutputSizeAdjustDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  auto* grid = new QGridLayout;
  // Puts a label at the given column and its edit in the next one, so two pairs fill columns 0 to
  // 3 of a row and column 4 stays free for the unit list.
  auto edit = [&](int id, const DIALOGTEXT& label, int row, int column) {
    auto* e = new QLineEdit(this);
    SetDlgItemID(e, id);
    grid->addWidget(new QLabel(DialogText(label), this), row, column);
    grid->addWidget(e, row, column + 1);
    return e;
  };
  m_pSoftWidth = edit(IDC_SOFT_WIDTH, kSoftWidth, 0, 0);
  m_pTrueWidth = edit(IDC_TRUE_WIDTH, kTrueWidth, 0, 2);
  m_pSoftLength = edit(IDC_SOFT_LENGTH, kSoftLength, 1, 0);
  m_pTrueLength = edit(IDC_TRUE_LENGTH, kTrueLength, 1, 2);
  m_pUnit = new QComboBox(this);
  SetDlgItemID(m_pUnit, IDC_UNIT);
  m_pUnit->addItems({QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("inch")});
  m_pUnit->setCurrentIndex(1);
  grid->addWidget(m_pUnit, 0, 4);

  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));

  const OUTPUTSIZEADJUST values = LoadOutputSizeAdjust();
  m_pSoftWidth->setText(Number(values.dSoftWidth));
  m_pTrueWidth->setText(Number(values.dTrueWidth));
  m_pSoftLength->setText(Number(values.dSoftLength));
  m_pTrueLength->setText(Number(values.dTrueLength));
}

COutputSizeAdjustDlg::~COutputSizeAdjustDlg()
{
  DisconnectControls(this);
}

void COutputSizeAdjustDlg::accept()
{
  // The braces fill the fields by position, so this order must match OUTPUTSIZEADJUST. An edit
  // without a number goes in as NaN, and judging it is left to SaveOutputSizeAdjust.
  const OUTPUTSIZEADJUST values{Read(m_pSoftWidth), Read(m_pTrueWidth), Read(m_pSoftLength), Read(m_pTrueLength)};
  if (!SaveOutputSizeAdjust(values))
  {
    AfxMessageBox(SIZE_ADJUST_ZERO_MESSAGE);
    return;
  }
  QDialog::accept();
}

BOOL RunOutputSizeAdjustDlg(QWidget* parent)
{
  COutputSizeAdjustDlg dialog(parent);
  return RunModalDialog(&dialog) == IDOK ? TRUE : FALSE;
}
