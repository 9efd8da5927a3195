/*
 * Edits the block size, spacing and label choice of printed colour cards. The constructor fills
 * the fields from the caller's variables, the presets change only the fields, and accept checks
 * all four numbers before it writes anything back. Number and ReadNumber are the two directions
 * between a value and its text, so what a field shows is what OK returns.
 */
#include "color/gui/ColorCardSmallDlgs.h"

#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {

// The order is English, simplified Chinese, traditional Chinese, as in the other dialogs' text
// tables.
const DIALOGTEXT kBlockTitle = {"Color Block Parameter", "色块参数", "色塊參數"};
const DIALOGTEXT kBlockSize = {"Block Size(mm)", "色块尺寸(毫米)", "色塊尺寸(毫米)"};
const DIALOGTEXT kWidth = {"Width:", "宽度:", "寬度:"};
const DIALOGTEXT kHeight = {"Height:", "高度:", "高度:"};
const DIALOGTEXT kSpace = {"Space(mm)", "间距(毫米)", "間距(毫米)"};
const DIALOGTEXT kHorizontal = {"Horizontal:", "水平:", "水平:"};
const DIALOGTEXT kVertical = {"Vertical:", "垂直:", "垂直:"};
const DIALOGTEXT kLabel = {"Label", "标签", "標籤"};
const DIALOGTEXT kBoth = {"Both", "两者", "兩者"};
const DIALOGTEXT kInkValue = {"Ink Value", "墨水值", "墨水值"};
const DIALOGTEXT kColorValue = {"Color Value", "颜色值", "顏色值"};
const DIALOGTEXT kLarge = {"Large", "大", "大"};
const DIALOGTEXT kMiddle = {"Middle", "中", "中"};
const DIALOGTEXT kSmall = {"Small", "小", "小"};


// %g drops trailing zeros and keeps six significant digits: 25 becomes "25", 3.6 stays "3.6" and
// 12.34567 becomes "12.3457". As accept reads the text back, that is also the precision a size
// keeps.
QString Number(double v)
{
  return QString::fromStdString(CLocaleFormat("%g", v));
}

// The number a field holds, as the framework reads one: the whole text
// (between blanks) must be a number.
bool ReadNumber(const QLineEdit* edit, double* value)
{
  const std::string text = edit->text().trimmed().toStdString();
  // Needs its own test: for an empty text the parser stops at the terminator, which the check
  // below would take for a complete number.
  if (text.empty())
    return false;
  char* end = nullptr;
  const double v = CLocaleStrtod(text.c_str(), &end);
  // Parsing must have reached the end of the text. "12mm" stops at the m and is refused, and "abc"
  // stops at its first letter.
  if (*end != '\0')
    return false;
  *value = v;
  return true;
}

} // namespace

// --- Color Block Parameter ------------------------------------------------------------------

CColorBlockParamDlg::CColorBlockParamDlg(double, double, double* width, double* height, double* horizontalSpace,
                                         double* verticalSpace, int* labelChoice, QWidget* parent)
  : QDialog(parent), m_pdWidth(width), m_pdHeight(height), m_pdHorSpace(horizontalSpace),
    m_pdVerSpace(verticalSpace), m_pnLabel(labelChoice)
{
  setWindowTitle(DialogText(kBlockTitle));
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  m_pWidth = edit("BlockWidth");
  m_pHeight = edit("BlockHeight");
  m_pHorSpace = edit("HorSpaceSize");
  m_pVerSpace = edit("VerSpaceSize");

  // The fields are created as children of the dialog; adding them to the box's layout moves them
  // into the box.
  auto pairBox = [this](const DIALOGTEXT& title, const DIALOGTEXT& a, QLineEdit* ea, const DIALOGTEXT& b,
                        QLineEdit* eb) {
    auto* box = new QGroupBox(DialogText(title), this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(DialogText(a), box), 0, 0);
    grid->addWidget(ea, 0, 1);
    grid->addWidget(new QLabel(DialogText(b), box), 1, 0);
    grid->addWidget(eb, 1, 1);
    return box;
  };
  auto* labels = new QGroupBox(DialogText(kLabel), this);
  auto* labelsLayout = new QVBoxLayout(labels);
  m_pLabels = new QButtonGroup(this);
  // The ids 0, 1 and 2 follow the order of the loop and are the very values accept hands to the
  // caller, so reordering the texts would change the meaning of a stored choice.
  int id = 0;
  for (const DIALOGTEXT* t : {&kBoth, &kInkValue, &kColorValue})
  {
    auto* radio = new QRadioButton(DialogText(*t), labels);
    m_pLabels->addButton(radio, id++);
    labelsLayout->addWidget(radio);
  }
  auto* presets = new QVBoxLayout;
  auto preset = [this, presets](const DIALOGTEXT& text, void (CColorBlockParamDlg::*handler)()) {
    auto* button = new QPushButton(DialogText(text), this);
    // Keeps Enter in a field from pressing a preset and overwriting all four sizes.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, handler);
    presets->addWidget(button);
  };
  preset(kLarge, &CColorBlockParamDlg::OnLarge);
  preset(kMiddle, &CColorBlockParamDlg::OnMiddle);
  preset(kSmall, &CColorBlockParamDlg::OnSmall);
  presets->addStretch();

  auto* grid = new QGridLayout;
  grid->addWidget(pairBox(kBlockSize, kWidth, m_pWidth, kHeight, m_pHeight), 0, 0);
  grid->addWidget(pairBox(kSpace, kHorizontal, m_pHorSpace, kVertical, m_pVerSpace), 1, 0);
  // The label box and the preset column each span both rows, beside the two size boxes.
  grid->addWidget(labels, 0, 1, 2, 1);
  grid->addLayout(presets, 0, 2, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(MakeOkCancelRow(this));

  // The pointers are read here without a null test and written in accept, so the caller's
  // variables must outlive the dialog.
  ShowSizes(*m_pdWidth, *m_pdHeight, *m_pdHorSpace, *m_pdVerSpace);
  // An id without a button, such as 7, gives null and leaves all three choices unchecked; accept
  // then stores 0.
  if (QAbstractButton* b = m_pLabels->button(*m_pnLabel))
    b->setChecked(true);
}

CColorBlockParamDlg::~CColorBlockParamDlg() = default;

// Changes the text fields only; the caller's variables keep their values until accept. The order
// is width, height, horizontal space, vertical space, so the middle preset means blocks of 18 by
// 18 with gaps of 3.6 and 1.5.
void CColorBlockParamDlg::ShowSizes(double width, double height, double horSpace, double verSpace)
{
  m_pWidth->setText(Number(width));
  m_pHeight->setText(Number(height));
  m_pHorSpace->setText(Number(horSpace));
  m_pVerSpace->setText(Number(verSpace));
}

void CColorBlockParamDlg::OnLarge()
{
  ShowSizes(25, 25, 5, 2);
}

void CColorBlockParamDlg::OnMiddle()
{
  ShowSizes(18, 18, 3.6, 1.5);
}

void CColorBlockParamDlg::OnSmall()
{
  ShowSizes(10, 10, 2, 1);
}

// Works in two passes: all fields are read into values, and only when none was refused are the
// caller's variables written. A bad last field therefore cannot leave the first three changed.
void CColorBlockParamDlg::accept()
{
  // In the order the fields are read: the spaces, then the block size.
  const struct
  {
    QLineEdit* edit;
    double max;
  } fields[] = {{m_pHorSpace, 100}, {m_pVerSpace, 100}, {m_pWidth, 1000}, {m_pHeight, 1000}};
  // Parallel to fields: 0 and 1 hold the spaces, 2 and 3 the width and height.
  double values[4] = {};
  for (int i = 0; i < 4; ++i)
  {
    // Both limits are allowed: a space of 0 or 100 passes, 100.5 is refused. The first refused
    // field ends the check, so the user sees one message at a time.
    if (!ReadNumber(fields[i].edit, &values[i]) || values[i] < 0 || values[i] > fields[i].max)
    {
      AfxMessageBox(QString::fromStdString(LoadString(AFX_IDP_PARSE_REAL_RANGE))
                      .arg(QStringLiteral("0"), Number(fields[i].max))
                      .toStdString(),
                    MB_OK | MB_ICONEXCLAMATION);
      // With the text selected, the next typing replaces the refused number.
      fields[i].edit->setFocus();
      fields[i].edit->selectAll();
      return;
    }
  }
  *m_pdHorSpace = values[0];
  *m_pdVerSpace = values[1];
  *m_pdWidth = values[2];
  *m_pdHeight = values[3];
  *m_pnLabel = m_pLabels->checkedId() < 0 ? 0 : m_pLabels->checkedId();
  QDialog::accept();
}

int RunColorBlockParamDlg(QWidget* parent, double horizontalDpi, double verticalDpi, double* width, double* height,
                          double* horizontalSpace, double* verticalSpace, int* labelChoice)
{
  CColorBlockParamDlg dialog(horizontalDpi, verticalDpi, width, height, horizontalSpace, verticalSpace, labelChoice,
                             parent);
  return RunModalDialog(&dialog);
}
