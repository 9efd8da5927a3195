/*
 * Holds three dialogs with their calculations: the About box, New Picture and Set Repeat Mode. The
 * calculations are free functions on plain values, and the dialogs move data between these, their
 * members and their controls. A Run function fills the members, calls OnInitDialog to show them,
 * runs the dialog and reads the results. For New Picture and Set Repeat Mode the caller's values
 * change only after OK. Sizes are kept in pixels whatever unit is shown, and a repeat mode is kept
 * as one number from 0 to 20 that is split into controls and put together again.
 */
#include "shell/SmallDialogs.h"

#include "imaging/TiledImage.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemInfo.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/Frame.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "design/ImageCommands.h"
#include "shell/OstrelApp.h"
#include "design/OstrelDoc.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QSysInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {

constexpr int IDS_PRODUCT_DESCRIPTION = 911;
constexpr int IDS_PRODUCT_NAME = 912;
constexpr int IDS_PRODUCT_VERSION = 913;
constexpr int IDS_COMPUTER_NAME = 77;
constexpr int IDS_USER_NAME = 78;
constexpr int IDS_MEMORY_STATUS = 80;
constexpr int IDS_DISK_SPACE = 81;
constexpr int IDS_PROGRAM_NAME = 128;

const DIALOGTEXT kAboutTitle = {"About Orvo", "关于 Orvo", "關於 Orvo"};
const DIALOGTEXT kDescription = {"Orvo textile design editor and RIP", "Orvo 纺织图案编辑与 RIP",
                                 "Orvo 紡織圖案編輯與 RIP"};
const DIALOGTEXT kCopyright = {"Copyright (C) the Orvo developers", "版权所有 (C) Orvo 开发者",
                               "版權所有 (C) Orvo 開發者"};

const DIALOGTEXT kNewTitle = {"New Picture", "新建图像", "新增影像"};
const DIALOGTEXT kWidth = {"Width:", "宽度:", "寬度:"};
const DIALOGTEXT kHeight = {"Height:", "高度:", "高度:"};
const DIALOGTEXT kBits = {"Bits:", "位数:", "位元數:"};
const DIALOGTEXT kResolution = {"Resolution (dpi):", "分辨率 (dpi):", "解析度 (dpi):"};

const DIALOGTEXT kRepeatTitle = {"Set Repeat Mode", "设置循环方式", "設定循環方式"};
const DIALOGTEXT kModeNames[4] = {
  {"Normal", "普通", "普通"}, {"Repeat", "循环", "循環"}, {"Scarf", "方巾", "方巾"}, {"Towel", "毛巾", "毛巾"}};
const DIALOGTEXT kMode = {"Mode", "方式", "方式"};
const DIALOGTEXT kTarget = {"Apply to", "应用于", "套用至"};
const DIALOGTEXT kTargetNames[2] = {{"Current  Layer", "当前图层", "目前圖層"}, {"All  Layers", "全部图层", "全部圖層"}};
const DIALOGTEXT kDrop = {"Drop", "跳接", "跳接"};
const DIALOGTEXT kNumerator = {"Numerator", "分子", "分子"};
const DIALOGTEXT kDenominator = {"Denominator", "分母", "分母"};
const DIALOGTEXT kSymmetrical = {"Symmetrical", "对称", "對稱"};
const DIALOGTEXT kDirection = {"Direction", "方向", "方向"};
const DIALOGTEXT kDirectionNames[2] = {{"Hor", "横", "橫"}, {"Ver", "竖", "豎"}};
const DIALOGTEXT kRotation = {"Rotation", "旋转", "旋轉"};

// Lengths per inch of the units: pixels are taken as they are.
constexpr double kMillimetresPerInch = 25.4;
constexpr double kCentimetresPerInch = 2.54;
// These two are the reciprocals of the constants above and serve the way back, from a typed length
// to pixels.
constexpr double kInchesPerMillimetre = 0.03937007874015748;
constexpr double kInchesPerCentimetre = 0.39370078740157477;

QString FromStd(const std::string& text)
{
  return QString::fromStdString(text);
}

std::string LoadText(int id)
{
  return LoadString(id);
}

// printf into a string (the texts come from our own string tables).
template <typename... Args>
std::string Format(const std::string& format, Args... args)
{
  // The first call writes nothing and returns the length without the terminator. For "abc" that is
  // 3, so 4 bytes are reserved for the second call and the string is then cut back to 3. An error
  // or an empty result gives an empty string.
  const int n = CLocaleSnprintf(nullptr, 0, format.c_str(), args...);
  if (n <= 0)
    return std::string();
  std::string out(static_cast<size_t>(n) + 1, '\0');
  CLocaleSnprintf(out.data(), out.size(), format.c_str(), args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

void ShowRangeMessage(int min, int max)
{
  AfxMessageBox(IntegerRangeText(min, max), MB_OK | MB_ICONEXCLAMATION);
}

// Both limits are allowed. On failure the message comes first and the focus then goes to the
// control at fault, so the user can correct it straight away.
BOOL CheckRange(QWidget* control, int value, int min, int max)
{
  if (value >= min && value <= max)
    return TRUE;
  ShowRangeMessage(min, max);
  control->setFocus();
  return FALSE;
}

QComboBox* MakeUnitList(QWidget* parent, int id)
{
  auto* combo = new QComboBox(parent);
  SetDlgItemID(combo, id);
  // The row number in this list is used as the unit code by the length functions, which read 1 as
  // millimetres, 2 as centimetres and 3 as inches. The order of the texts must agree with that.
  for (const DIALOGTEXT& unit : kLengthUnitTexts)
    combo->addItem(DialogText(unit));
  return combo;
}

QLineEdit* MakeEdit(QWidget* parent, int id)
{
  auto* edit = new QLineEdit(parent);
  SetDlgItemID(edit, id);
  return edit;
}

} // namespace

// --- About box --------------------------------------------------------------------------

std::int64_t MegabytesOf(std::uint64_t bytes)
{
  // Whole megabytes of 1048576 bytes, rounded down: 1572864 bytes give 1.
  return static_cast<std::int64_t>(bytes / 1048576u);
}

std::string CutToNameBuffer(const std::string& name)
{
  return name.size() > 79 ? name.substr(0, 79) : name;
}

std::string AboutText(const ABOUTFACTS& f)
{
  std::string text;
  // No line break is added after these first three texts, so any break between them has to come
  // from the string table.
  text += Format(LoadText(IDS_PRODUCT_DESCRIPTION), f.strDescription.c_str());
  text += Format(LoadText(IDS_PRODUCT_NAME), f.strProductName.c_str());
  text += Format(LoadText(IDS_PRODUCT_VERSION), f.strVersion.c_str());
  text += f.strCopyright + "\n";
  text += "\n" + Format(LoadText(IDS_COMPUTER_NAME), CutToNameBuffer(f.strComputerName).c_str());
  text += "\n" + Format(LoadText(IDS_USER_NAME), CutToNameBuffer(f.strUserName).c_str());
  // The values pass through printf-style arguments, so their order and types must match the
  // table's format. The casts fix the three sizes at long long.
  text += "\n" + Format(LoadText(IDS_MEMORY_STATUS), static_cast<long long>(f.nTotalPhysKB),
                        static_cast<long long>(f.nAvailPhysKB), static_cast<long long>(f.nAvailPageKB),
                        f.nMemoryLoad);
  if (f.bDiskKnown)
    text += "\n" + Format(LoadText(IDS_DISK_SPACE), f.strDisk.c_str(),
                          static_cast<long long>(MegabytesOf(f.nDiskFreeBytes)));
  return text;
}

ABOUTFACTS GatherAboutFacts()
{
  ABOUTFACTS f;
  f.strDescription = DialogText(kDescription).toStdString();
  f.strProductName = LoadText(IDS_PROGRAM_NAME);
  const QString version = QCoreApplication::applicationVersion();
  f.strVersion = version.isEmpty() ? std::string("0.1") : version.toStdString();
  f.strCopyright = DialogText(kCopyright).toStdString();
  f.strComputerName = QSysInfo::machineHostName().toStdString();
  QString user = qEnvironmentVariable("USER");
  // LOGNAME is asked only when USER is unset or empty; with neither the name stays empty.
  if (user.isEmpty())
    user = qEnvironmentVariable("LOGNAME");
  f.strUserName = user.toStdString();

  // A system without the kernel's memory table shows zeros.
  const MEMORYSTATUSKB memory = GetMemoryStatusKB();
  f.nTotalPhysKB = memory.nTotalPhys;
  f.nAvailPhysKB = memory.nAvailPhys;
  // The page figure is free physical memory plus free swap.
  f.nAvailPageKB = memory.nAvailPhys + memory.nSwapFree;
  // Skipped for a total of zero, which would divide by zero. With 16000000 KB in all and 4000000
  // KB available the load is 100 - 25 = 75 per cent.
  if (f.nTotalPhysKB > 0)
    f.nMemoryLoad = static_cast<int>(100 - f.nAvailPhysKB * 100 / f.nTotalPhysKB);

  // The error_code forms report failure without throwing. If the current folder or its disk cannot
  // be read, bDiskKnown is not set and AboutText leaves the disk line out.
  std::error_code ec;
  const std::filesystem::path current = std::filesystem::current_path(ec);
  if (!ec)
  {
    const std::filesystem::space_info space = std::filesystem::space(current, ec);
    if (!ec)
    {
      f.bDiskKnown = TRUE;
      f.strDisk = current.string();
      // The space open to an ordinary process, which can be less than all free blocks.
      f.nDiskFreeBytes = space.available;
    }
  }
  return f;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kAboutTitle));
  auto* icon = new QLabel(this);
  icon->setPixmap(QApplication::windowIcon().isNull()
                    ? style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32)
                    : QApplication::windowIcon().pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  m_pText = new QPlainTextEdit(this);
  SetDlgItemID(m_pText, IDC_ABOUT_TEXT);
  m_pText->setReadOnly(true);
  // A wrapped line would break the columns that OnInitDialog lines up with tabs.
  m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_pText->setMinimumSize(520, 230);
  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  SetDlgItemID(ok, IDOK);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* column = new QVBoxLayout;
  column->addWidget(ok);
  column->addStretch(1);
  auto* top = new QHBoxLayout(this);
  top->addWidget(icon);
  top->addWidget(m_pText, 1);
  top->addLayout(column);
}

void CAboutDlg::OnInitDialog(const ABOUTFACTS& facts)
{
  const QString text = FromStd(AboutText(facts));
  // The first tab stop lies just past the longest label that two tabs
  // follow, so the memory figures form one column in every language.
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    if (const qsizetype at = line.indexOf(QStringLiteral("\t\t")); at >= 0)
      widest = std::max(widest, m_pText->fontMetrics().horizontalAdvance(line.left(at)));
  // With a widest label of 120 pixels and an average character of 7 the stop lies at 134, so
  // shorter labels reach the same column. Without a double tab in the text the default distance
  // stays.
  if (widest > 0)
    m_pText->setTabStopDistance(widest + m_pText->fontMetrics().averageCharWidth() * 2);
  m_pText->setPlainText(text);
}

void RunAboutCommand(QWidget* parent)
{
  CAboutDlg dlg(parent);
  // Gathered anew each time the box opens, so memory and disk figures are those of that moment.
  dlg.OnInitDialog(GatherAboutFacts());
  RunModalDialog(&dlg);
}

// --- New Picture ------------------------------------------------------------------------

std::string FormatLengthInUnit(int pixels, int unit, int dpi)
{
  // Unit 0, an unknown unit or a resolution below 1 keeps the pixel count, so 1000 shows as
  // "1000.00".
  double value = pixels;
  int precision = 2;
  if (dpi >= 1)
    switch (unit)
    {
    // At 300 dpi 1000 pixels give 84.667 mm, 8.4667 cm or 3.33333 inches. Larger units get more
    // decimals, so that the text still converts back to the same pixel.
    case 1: value = pixels * kMillimetresPerInch / dpi; precision = 3; break;
    case 2: value = pixels * kCentimetresPerInch / dpi; precision = 4; break;
    case 3: value = static_cast<double>(pixels) / dpi; precision = 5; break;
    default: break;
    }
  char buffer[64];
  // to_chars writes a decimal point in any locale, which is what PixelsFromLengthText reads. It
  // adds no terminator, so the string is built from the end pointer.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  return std::string(buffer, result.ptr);
}

int PixelsFromLengthText(const std::string& text, int unit, int dpi)
{
  // strtod's reading without the desktop's decimal comma: blanks, an
  // optional sign, then the longest number.
  size_t start = 0;
  // The cast matters because isspace is undefined for a negative char, which bytes of UTF-8 text
  // can be.
  while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
    ++start;
  bool negative = false;
  // from_chars accepts neither blanks nor a plus sign, so both are dealt with before it is called.
  if (start < text.size() && (text[start] == '+' || text[start] == '-'))
    negative = text[start++] == '-';
  double number = 0;
  // Text without a number, or one too large for a double, counts as 0. Anything after the number
  // is ignored, so "12,5" reads as 12.
  if (std::from_chars(text.data() + start, text.data() + text.size(), number).ec != std::errc())
    number = 0;
  if (negative)
    number = -number;
  switch (unit)
  {
  case 1: number *= dpi * kInchesPerMillimetre; break;
  case 2: number *= dpi * kInchesPerCentimetre; break;
  case 3: number *= dpi; break;
  default: break;
  }
  // Adding a half before the cast rounds a positive size to the nearest pixel: 84.667 mm at 300
  // dpi is about 1000.004 and gives 1000. The test that follows is written as a negation because a
  // not-a-number fails every comparison and would slip past the plain form.
  number += 0.5;
  // A typed size beyond int would be undefined to convert: keep it in range.
  if (!(number > INT_MIN))
    return std::isnan(number) ? 0 : INT_MIN;
  // This limit is INT_MAX, which a double holds exactly, so a typed 1e12 pixels ends there.
  if (number >= 2147483647.0)
    return INT_MAX;
  return static_cast<int>(number);
}

CNewPictureDlg::CNewPictureDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kNewTitle));
  m_pWidth = MakeEdit(this, IDC_WIDTH);
  m_pHeight = MakeEdit(this, IDC_HEIGHT);
  m_pBits = MakeEdit(this, IDC_BITS);
  m_pResolution = MakeEdit(this, IDC_RESOLUTION);
  m_pWidthUnit = MakeUnitList(this, IDC_WIDTH_UNIT);
  m_pHeightUnit = MakeUnitList(this, IDC_HEIGHT_UNIT);
  m_pWidth->setText(QStringLiteral("1000"));
  m_pHeight->setText(QStringLiteral("1000"));

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(DialogText(kWidth), this), 0, 0);
  grid->addWidget(m_pWidth, 0, 1);
  grid->addWidget(m_pWidthUnit, 0, 2);
  grid->addWidget(new QLabel(DialogText(kHeight), this), 1, 0);
  grid->addWidget(m_pHeight, 1, 1);
  grid->addWidget(m_pHeightUnit, 1, 2);
  grid->addWidget(new QLabel(DialogText(kBits), this), 2, 0);
  grid->addWidget(m_pBits, 2, 1);
  grid->addWidget(new QLabel(DialogText(kResolution), this), 3, 0);
  grid->addWidget(m_pResolution, 3, 1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK_NEW));

  // Connected after the lists are filled: adding the first entry changes the current index and
  // would call the handlers on a half-built dialog.
  connect(m_pWidthUnit, &QComboBox::currentIndexChanged, this, [this] { OnWidthUnitChanged(); });
  connect(m_pHeightUnit, &QComboBox::currentIndexChanged, this, [this] { OnHeightUnitChanged(); });
  // The bits field is left out because no size depends on it.
  for (QLineEdit* edit : {m_pWidth, m_pHeight, m_pResolution})
    connect(edit, &QLineEdit::editingFinished, this, [this] {
      // Leaving for OK or Cancel: those do their own reading.
      if (isVisible())
        ConvertSizes();
    });
}

CNewPictureDlg::~CNewPictureDlg()
{
  // The child widgets are deleted later, by the base class, so this is the last point at which the
  // dialog's own part is still whole while their signals are cut.
  DisconnectControls(this);
}

void CNewPictureDlg::OnInitDialog()
{
  // The handlers read the bits and resolution fields, which are filled further down, so changing
  // the units must not call them yet.
  const QSignalBlocker blockWidth(m_pWidthUnit);
  const QSignalBlocker blockHeight(m_pHeightUnit);
  m_pWidthUnit->setCurrentIndex(0);
  m_pHeightUnit->setCurrentIndex(0);
  m_pWidth->setText(FromStd(FormatLengthInUnit(m_nWidth, 0, m_nResolution)));
  m_pHeight->setText(FromStd(FormatLengthInUnit(m_nHeight, 0, m_nResolution)));
  m_pBits->setText(QString::number(m_nBits));
  m_pResolution->setText(QString::number(m_nResolution));
}

BOOL CNewPictureDlg::ReadNumbers()
{
  // Stops at the first field that cannot be read, in which case the resolution member keeps its
  // value.
  return ReadIntField(m_pBits, &m_nBits) && ReadIntField(m_pResolution, &m_nResolution);
}

void CNewPictureDlg::OnWidthUnitChanged()
{
  // The new text comes from the pixel count, not from the old text, so switching units back and
  // forth does not add up rounding errors. A typed size has been taken into m_nWidth when the
  // field lost the focus.
  if (ReadNumbers() && m_nResolution >= 1)
    m_pWidth->setText(FromStd(FormatLengthInUnit(m_nWidth, m_pWidthUnit->currentIndex(), m_nResolution)));
}

void CNewPictureDlg::OnHeightUnitChanged()
{
  if (ReadNumbers() && m_nResolution >= 1)
    m_pHeight->setText(FromStd(FormatLengthInUnit(m_nHeight, m_pHeightUnit->currentIndex(), m_nResolution)));
}

BOOL CNewPictureDlg::ConvertSizes()
{
  if (!ReadNumbers())
    return FALSE;
  // The conversions between lengths and pixels need a resolution of at least 1. The pixel sizes
  // are left as they were.
  if (m_nResolution < 1)
  {
    AfxMessageBox("DPI = 0");
    return FALSE;
  }
  // The texts are read with the resolution just entered. A field showing 84.667 mm therefore means
  // 1000 pixels at 300 dpi and 2000 at 600, while a size in pixels does not change.
  m_nWidth = PixelsFromLengthText(m_pWidth->text().toStdString(), m_pWidthUnit->currentIndex(), m_nResolution);
  m_nHeight = PixelsFromLengthText(m_pHeight->text().toStdString(), m_pHeightUnit->currentIndex(), m_nResolution);
  return TRUE;
}

void CNewPictureDlg::accept()
{
  if (!ConvertSizes())
    return;
  // The checks stop at the first failure, so one message appears and the dialog stays open. Both
  // limits are included, for bits as well as for dpi.
  if (!CheckRange(m_pBits, m_nBits, 1, 24) || !CheckRange(m_pResolution, m_nResolution, 4, 2400))
    return;
  QDialog::accept();
}

int RunNewPictureDialog(COstrelApp& app, QWidget* parent)
{
  CNewPictureDlg dlg(parent);
  dlg.m_nWidth = app.m_nNewWidth;
  dlg.m_nHeight = app.m_nNewHeight;
  dlg.m_nBits = app.m_nNewBits;
  dlg.m_nResolution = app.m_nNewResolution;
  // Shows the members, so they must be set before this call.
  dlg.OnInitDialog();
  const int result = RunModalDialog(&dlg);
  if (result == IDOK)
  {
    app.m_nNewWidth = dlg.m_nWidth;
    app.m_nNewHeight = dlg.m_nHeight;
    // accept has held the bits to 1 to 24, so the narrower type loses nothing.
    app.m_nNewBits = static_cast<WORD>(dlg.m_nBits);
    app.m_nNewResolution = dlg.m_nResolution;
  }
  return result;
}

// --- Set Repeat Mode ----------------------------------------------------------------------

void SetRepeatControlsFromType(int type, REPEATCONTROLS* c)
{
  // Numbers outside the table count as Normal. Only the mode is written; direction, symmetry and
  // rotation keep what the caller had, as they do in the branches below that do not set them.
  if (type < 0 || type > 20 || type == 0)
  {
    c->nMode = 0;
    return;
  }
  if (type <= 2)
  {
    c->nMode = 1;
    // Type 1 is horizontal and 2 is vertical.
    c->nDirection = type - 1;
    return;
  }
  if (type <= 4)
  {
    c->nMode = 2;
    // Here the symmetrical form has the lower number, 3, and the plain one 4, the other way round
    // from the towels.
    c->bSymmetrical = type == 3;
    return;
  }
  // Towels: four rotations per group; groups Hor plain, Hor symmetrical,
  // Ver plain, Ver symmetrical.
  const int group = (type - 5) / 4;
  // Type 16, for example, is 11 past the first towel: group 2, rotation 3. That means vertical,
  // plain and turned by 270 degrees.
  c->nMode = 3;
  c->nDirection = group / 2;
  c->bSymmetrical = group % 2;
  c->nRotation = (type - 5) % 4;
}

// The inverse of SetRepeatControlsFromType; the two must be changed together. A direction or
// rotation outside its range gives 0, the Normal type.
int RepeatTypeFromControls(const REPEATCONTROLS& c)
{
  switch (c.nMode)
  {
  case 1:
    return c.nDirection == 0 ? 1 : c.nDirection == 1 ? 2 : 0;
  case 2:
    return c.bSymmetrical ? 3 : 4;
  case 3:
    if (c.nDirection < 0 || c.nDirection > 1 || c.nRotation < 0 || c.nRotation > 3)
      return 0;
    // Vertical, symmetrical and turned by 180 degrees gives 5 + 8 + 4 + 2 = 19. The largest result
    // is 20, the upper limit in the function above.
    return 5 + c.nDirection * 8 + (c.bSymmetrical ? 4 : 0) + c.nRotation;
  default:
    return 0;
  }
}

// Works in both directions: the result tells which controls to enable, and c itself is corrected
// where its setting is not allowed. The caller must take the changed values over and show them.
REPEATENABLE ApplyRepeatEnableRules(REPEATCONTROLS* c, BOOL bCurrentLayer, BOOL bNonSquareLayer)
{
  REPEATENABLE e;
  switch (c->nMode)
  {
  case 1:
    e.bDrop = TRUE;
    e.bDirection = TRUE;
    break;
  case 2:
    e.bSymmetrical = TRUE;
    break;
  case 3:
    e.bSymmetrical = e.bDirection = TRUE;
    std::fill(std::begin(e.abRotation), std::end(e.abRotation), TRUE);
    break;
  default:
    break;
  }
  // A layer that is not square cannot be mirrored across its diagonal nor
  // turned by a quarter.
  if (bCurrentLayer && bNonSquareLayer)
  {
    if (c->nMode == 2)
    {
      // The box is ticked and then locked, so a scarf on such a layer always has type 3.
      c->bSymmetrical = TRUE;
      e.bSymmetrical = FALSE;
    }
    else if (c->nMode == 3)
    {
      // Indexes 1 and 3 are 90 and 270 degrees. They fall back to 0, while 180 keeps the layer's
      // outline and stays open to choice.
      if (c->nRotation == 1 || c->nRotation == 3)
        c->nRotation = 0;
      e.abRotation[1] = e.abRotation[3] = FALSE;
    }
  }
  return e;
}

// The rule while the numerator changes: 5 over 4 becomes 3 over 4. Equal values are left alone.
int DropNumeratorChanged(int numerator, int denominator)
{
  return denominator < numerator ? denominator - 1 : numerator;
}

// The rule on leaving the field is milder: 5 over 4 becomes 4 over 4.
int DropNumeratorLeft(int numerator, int denominator)
{
  return denominator < numerator ? denominator : numerator;
}

// On this side the denominator gives way, so 5 over 3 becomes 5 over 5.
int DropDenominatorChanged(int numerator, int denominator)
{
  return denominator < numerator ? numerator : denominator;
}

int DropDenominatorLeft(int numerator, int denominator)
{
  // A zero is let through while typing when the numerator is 0 too, and becomes 1 on leaving the
  // field.
  if (denominator <= 0)
    denominator = 1;
  return denominator < numerator ? numerator : denominator;
}

CSetRepeatModeDlg::CSetRepeatModeDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kRepeatTitle));
  // Builds one framed row of radio buttons and stores them in out, which must have room for count.
  // Control ids run on from firstId, and without names the captions are the angles 0, 90, 180 and
  // 270.
  auto radioRow = [this](const DIALOGTEXT& title, const DIALOGTEXT* names, int count, int firstId, QRadioButton** out,
                         bool vertical) {
    auto* group = new QGroupBox(DialogText(title), this);
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(group))
                                  : static_cast<QBoxLayout*>(new QHBoxLayout(group));
    auto* buttons = new QButtonGroup(group);
    for (int i = 0; i < count; ++i)
    {
      out[i] = new QRadioButton(names ? DialogText(names[i]) : QString::number(i * 90), group);
      SetDlgItemID(out[i], firstId + i);
      buttons->addButton(out[i], i);
      layout->addWidget(out[i]);
      // clicked comes from the user and not from setChecked, so ShowControls can set the buttons
      // without starting OnControlChanged again.
      connect(out[i], &QRadioButton::clicked, this, [this] { OnControlChanged(); });
    }
    return group;
  };
  QGroupBox* mode = radioRow(kMode, kModeNames, 4, IDC_NORMAL, m_apMode, true);
  // The towel's id follows the scarf's with a gap: 1027, 1028, 1030, 1031.
  SetDlgItemID(m_apMode[2], IDC_SCARF);
  SetDlgItemID(m_apMode[3], IDC_TOWEL);
  QGroupBox* target = radioRow(kTarget, kTargetNames, 2, IDC_CURRENT_LAYER, m_apTarget, true);
  QGroupBox* direction = radioRow(kDirection, kDirectionNames, 2, IDC_HOR, m_apDirection, false);
  QGroupBox* rotation = radioRow(kRotation, nullptr, 4, IDC_ROT0, m_apRotation, false);
  m_pDirectionGroup = direction;
  m_pRotationGroup = rotation;

  m_pSymmetrical = new QCheckBox(DialogText(kSymmetrical), this);
  SetDlgItemID(m_pSymmetrical, IDC_SYMMETRICAL);
  connect(m_pSymmetrical, &QCheckBox::clicked, this, [this] { OnControlChanged(); });

  auto* drop = new QGroupBox(DialogText(kDrop), this);
  m_pDropGroup = drop;
  m_pDropNum = new QSpinBox(drop);
  SetDlgItemID(m_pDropNum, IDC_DROP_NUM);
  m_pDropDen = new QSpinBox(drop);
  SetDlgItemID(m_pDropDen, IDC_DROP_DEN);
  m_pDropText = new QLabel(drop);
  SetDlgItemID(m_pDropText, IDC_DROP_TEXT);
  m_pDropText->setMinimumWidth(60);
  auto* dropLayout = new QHBoxLayout(drop);
  dropLayout->addWidget(new QLabel(DialogText(kNumerator), drop));
  dropLayout->addWidget(m_pDropNum);
  dropLayout->addWidget(new QLabel(DialogText(kDenominator), drop));
  dropLayout->addWidget(m_pDropDen);
  dropLayout->addWidget(m_pDropText, 1);
  // Each box has two rules, one for every change of value and one for leaving the field. The flag
  // tells CorrectDrop which of the two boxes gives way.
  connect(m_pDropNum, &QSpinBox::valueChanged, this, [this] { CorrectDrop(TRUE, DropNumeratorChanged); });
  connect(m_pDropDen, &QSpinBox::valueChanged, this, [this] { CorrectDrop(FALSE, DropDenominatorChanged); });
  connect(m_pDropNum, &QSpinBox::editingFinished, this, [this] { CorrectDrop(TRUE, DropNumeratorLeft); });
  connect(m_pDropDen, &QSpinBox::editingFinished, this, [this] { CorrectDrop(FALSE, DropDenominatorLeft); });

  m_pResolution = MakeEdit(this, IDC_RESOLUTION);
  auto* resolution = new QFormLayout;
  resolution->addRow(DialogText(kResolution), m_pResolution);

  auto* left = new QVBoxLayout;
  auto* modes = new QHBoxLayout;
  modes->addWidget(mode);
  modes->addWidget(target);
  left->addLayout(modes);
  left->addWidget(drop);
  left->addWidget(m_pSymmetrical);
  left->addWidget(direction);
  left->addWidget(rotation);
  left->addLayout(resolution);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));
}

CSetRepeatModeDlg::~CSetRepeatModeDlg()
{
  DisconnectControls(this);
}

void CSetRepeatModeDlg::SetFromRepeatType()
{
  // Starts from the present members, so what the type does not decide survives: type 1 sets mode
  // and direction and leaves symmetry and rotation alone.
  REPEATCONTROLS c{m_nMode, m_nDirection, m_bSymmetrical, m_nRotation};
  SetRepeatControlsFromType(m_nRepeatType, &c);
  m_nMode = c.nMode;
  m_nDirection = c.nDirection;
  m_bSymmetrical = c.bSymmetrical;
  m_nRotation = c.nRotation;
}

void CSetRepeatModeDlg::GetRepeatType()
{
  m_nRepeatType = RepeatTypeFromControls({m_nMode, m_nDirection, m_bSymmetrical, m_nRotation});
}

void CSetRepeatModeDlg::ShowControls()
{
  auto check = [](QRadioButton* const* buttons, int count, int value) {
    // An exclusive group refuses to uncheck its checked button, so the change happens when the
    // loop reaches the button to be checked, which releases the other.
    for (int i = 0; i < count; ++i)
      buttons[i]->setChecked(i == value);
  };
  check(m_apMode, 4, m_nMode);
  check(m_apTarget, 2, m_nTarget);
  check(m_apRotation, 4, m_nRotation);
  check(m_apDirection, 2, m_nDirection);
  m_pSymmetrical->setChecked(m_bSymmetrical);
}

void CSetRepeatModeDlg::ReadControls()
{
  auto checked = [](QRadioButton* const* buttons, int count, int fallback) {
    for (int i = 0; i < count; ++i)
      if (buttons[i]->isChecked())
        return i;
    return fallback;
  };
  // A group with no button checked keeps the member's value. The resolution is not read here but
  // in accept, where a bad entry can be refused.
  m_nMode = checked(m_apMode, 4, m_nMode);
  m_nTarget = checked(m_apTarget, 2, m_nTarget);
  m_nRotation = checked(m_apRotation, 4, m_nRotation);
  m_nDirection = checked(m_apDirection, 2, m_nDirection);
  m_bSymmetrical = m_pSymmetrical->isChecked();
  m_nDropNum = m_pDropNum->value();
  m_nDropDen = m_pDropDen->value();
}

void CSetRepeatModeDlg::ShowDrop()
{
  m_pDropText->setText(QStringLiteral("%1/%2").arg(m_nDropNum).arg(m_nDropDen));
}

void CSetRepeatModeDlg::OnInitDialog()
{
  // Keeps CorrectDrop quiet while the boxes are filled one after the other. For a drop of 1/2 the
  // numerator would meet a denominator of still 0, be forced to 0 and overwrite both members.
  m_bInitialising = TRUE;
  // Set before the values, since a spin box stops at 99 by default. Zero is allowed for the
  // denominator during typing; accept asks for at least 1.
  for (QSpinBox* spin : {m_pDropNum, m_pDropDen})
    spin->setRange(0, 999);
  m_pDropNum->setValue(m_nDropNum);
  m_pDropDen->setValue(m_nDropDen);
  m_pResolution->setText(QString::number(m_nResolution));
  ShowControls();
  ShowDrop();
  ApplyRules();
  m_bInitialising = FALSE;
}

void CSetRepeatModeDlg::OnControlChanged()
{
  ReadControls();
  ApplyRules();
}

void CSetRepeatModeDlg::ApplyRules()
{
  // Without a layer there is no shape to judge by, so no control is enabled, disabled or
  // corrected.
  if (!m_pLayer)
    return;
  REPEATCONTROLS c{m_nMode, m_nDirection, m_bSymmetrical, m_nRotation};
  const REPEATENABLE e =
    ApplyRepeatEnableRules(&c, m_nTarget == 0, m_pLayer->m_nWidth != m_pLayer->m_nHeight ? TRUE : FALSE);
  m_bSymmetrical = c.bSymmetrical;
  m_nRotation = c.nRotation;
  // The rules may have changed symmetry or rotation, so the buttons are set again from the
  // corrected members.
  ShowControls();
  m_pDropGroup->setEnabled(e.bDrop);
  m_pSymmetrical->setEnabled(e.bSymmetrical);
  m_pDirectionGroup->setEnabled(e.bDirection);
  const BOOL anyRotation = e.abRotation[0] || e.abRotation[1] || e.abRotation[2] || e.abRotation[3];
  m_pRotationGroup->setEnabled(anyRotation);
  // The group is enabled as soon as one angle is allowed, so the single buttons have to be set as
  // well to block the quarter turns.
  for (int i = 0; i < 4; ++i)
    m_apRotation[i]->setEnabled(e.abRotation[i]);
}

void CSetRepeatModeDlg::CorrectDrop(BOOL bNumerator, int (*rule)(int, int))
{
  if (m_bInitialising)
    return;
  QSpinBox* spin = bNumerator ? m_pDropNum : m_pDropDen;
  // The rule sees both values but corrects the one box chosen by bNumerator.
  const int corrected = rule(m_pDropNum->value(), m_pDropDen->value());
  if (spin->value() != corrected)
  {
    // Without the blocker setValue would send valueChanged and enter this method again.
    const QSignalBlocker block(spin);
    spin->setValue(corrected);
  }
  // The spin's range has the last word (a numerator below 0 shows as 0).
  m_nDropNum = m_pDropNum->value();
  m_nDropDen = m_pDropDen->value();
  ShowDrop();
}

void CSetRepeatModeDlg::accept()
{
  ReadControls();
  // The denominator is checked first. The resolution is read only after both drop values have
  // passed, so at most one field is reported at a time.
  if (!CheckRange(m_pDropDen, m_nDropDen, 1, 999) || !CheckRange(m_pDropNum, m_nDropNum, 0, 999))
    return;
  if (!ReadIntField(m_pResolution, &m_nResolution) || !CheckRange(m_pResolution, m_nResolution, 1, 10000))
    return;
  // Made last, from the members that ReadControls took from the buttons, as the caller receives
  // the type and not the single settings.
  GetRepeatType();
  QDialog::accept();
}

int RunSetRepeatModeDialog(REPEATMODECHOICE& choice, const CTiledImage* layer, QWidget* parent)
{
  CSetRepeatModeDlg dlg(parent);
  dlg.m_nResolution = choice.nResolution;
  dlg.m_nRepeatType = choice.nRepeatType;
  dlg.m_nDropNum = choice.nDropNum;
  dlg.m_nDropDen = choice.nDropDen;
  dlg.m_nTarget = choice.bAllLayers ? 1 : 0;
  dlg.m_pLayer = layer;
  // The order matters: the type is split into mode, direction, symmetry and rotation first, and
  // OnInitDialog then shows these. The layer is only borrowed and must outlive the dialog.
  dlg.SetFromRepeatType();
  dlg.OnInitDialog();
  const int result = RunModalDialog(&dlg);
  if (result == IDOK)
  {
    choice.nResolution = dlg.m_nResolution;
    choice.nRepeatType = dlg.m_nRepeatType;
    choice.nDropNum = dlg.m_nDropNum;
    choice.nDropDen = dlg.m_nDropDen;
    choice.bAllLayers = dlg.m_nTarget == 1;
  }
  return result;
}

void InstallSetRepeatModeDialog()
{
  // The application and the active design are looked up each time the dialog is asked for, not
  // when it is installed. With no design open the layer is null, and ApplyRules then leaves the
  // controls alone.
  SetRepeatModeDialog([](REPEATMODECHOICE& choice) {
    COstrelApp* app = App();
    COstrelDoc* doc = GetActiveDesign();
    return RunSetRepeatModeDialog(choice, doc ? doc->GetActiveLayer() : nullptr,
                                  app ? static_cast<QWidget*>(app->m_pMainWnd) : nullptr);
  });
}
