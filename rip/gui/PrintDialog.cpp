/*
 * Asks whether a print job goes to the printer, to a RIP file or to both, and with what gap and
 * how many copies. RunPrintJobDlg leads through it: SetJobInfo stores size and position, DoModal
 * fills the controls from the members, and a successful accept writes the choices back for the
 * caller. The free functions before the class convert between millimetres and the display unit and
 * build the texts. The gap changes its meaning on the way: it counts in the display unit until OK
 * succeeds and in millimetres afterwards.
 */
#include "rip/gui/PrintDialog.h"

#include "color/ColorData.h"
#include "imaging/AppState.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "rip/PrinterSession.h"
#include "workbench/DesignFileDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cctype>
#include <charconv>

namespace {

// One divided by 25.4, the counterpart of the factor in GapToMillimetres.
constexpr double kMillimetresToInches = 0.03937007874015748;
constexpr int IDS_UNIT_MM = 61465;
constexpr int IDS_UNIT_CM = 61466;
constexpr int IDS_UNIT_INCH = 61467;

const DIALOGTEXT kTitle = {"Print", "打印", "列印"};
const DIALOGTEXT kPrinterGroup = {"Printer", "打印机", "印表機"};
const DIALOGTEXT kResolution = {"Resolution:", "分辨率:", "解析度:"};
const DIALOGTEXT kJobSize = {"Job Size:", "作业尺寸:", "工作尺寸:"};
const DIALOGTEXT kOffset = {"Offset:", "偏移:", "位移:"};
const DIALOGTEXT kOutputGroup = {"Output", "输出", "輸出"};
const DIALOGTEXT kToPrinter = {"Printer", "打印机", "印表機"};
const DIALOGTEXT kToRip = {"RIP File", "RIP 文件", "RIP 檔案"};
const DIALOGTEXT kToBoth = {"Printer&&RIP File", "打印机&&RIP 文件", "印表機&&RIP 檔案"};
const DIALOGTEXT kSpaceBetween = {"Space Between", "间距", "間距"};
const DIALOGTEXT kCopies = {"Copys", "份数", "份數"};
const DIALOGTEXT kChooseTitle = {"RIP File", "RIP 文件", "RIP 檔案"};

// "%.2f" in the C locale, as the "%10.2f" texts read without their blanks.
std::string TwoDecimals(double value)
{
  // The largest double has 309 digits before the point; with sign, point and two decimals that
  // makes 313 characters, so to_chars cannot run out of room.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  return std::string(text, result.ptr);
}

// The shortest text that reads back as value ("%.15g"), C locale.
std::string GapText(double value)
{
  // Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 shows as 0.3.
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15);
  return std::string(text, result.ptr);
}

// A whole text as a number in the C locale, blanks around it allowed.
bool ParseNumber(const std::string& text, double& value)
{
  std::size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
    ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
    --last;
  // from_chars takes a minus sign but no plus sign, so a leading plus is skipped by hand.
  if (first < last && text[first] == '+')
    ++first;
  double parsed = 0;
  const auto result = std::from_chars(text.data() + first, text.data() + last, parsed);
  // Refuses an empty text, one that is no number or out of range, and one with something left
  // over: " 2.5 " reads as 2.5, while "2.5mm" and "2,5" fail. On failure value keeps what it held,
  // which accept relies on.
  if (first == last || result.ec != std::errc() || result.ptr != text.data() + last)
    return false;
  value = parsed;
  return true;
}

// Millimetres to the unit's factor; false for units the dialog shows none.
bool UnitFactor(int units, double& factor)
{
  // Only the low four bits name the unit: 1 is millimetres, 0 and 2 centimetres, 3 inches, so 0x13
  // counts as inches. JobUnitLabel and GapToMillimetres switch on the same cases and have to
  // change together with this one.
  switch (units & 0x0F)
  {
  case 1: factor = 1.0; return true;
  case 3: factor = kMillimetresToInches; return true;
  case 0:
  case 2: factor = 0.1; return true;
  default: return false;
  }
}

QString Text(const std::string& text)
{
  return QString::fromStdString(text);
}

} // namespace

std::string JobUnitLabel(int units)
{
  switch (units & 0x0F)
  {
  case 1: return LoadString(IDS_UNIT_MM);
  case 3: return LoadString(IDS_UNIT_INCH);
  case 0:
  case 2: return LoadString(IDS_UNIT_CM);
  default: return std::string();
  }
}

bool FormatJobInfo(int units, double width, double length, double left, double top, std::string& size,
                   std::string& offset)
{
  double factor = 0;
  // For an unknown unit both texts are emptied, so that no figures of an earlier call stay on
  // show.
  if (!UnitFactor(units, factor))
  {
    size.clear();
    offset.clear();
    return false;
  }
  const std::string unit = JobUnitLabel(units);
  // With unit 2, a width of 1234 and a length of 500 millimetres give 123.40 and 50.00, each
  // followed by the unit's label.
  size = TwoDecimals(width * factor) + unit + "*" + TwoDecimals(length * factor) + unit;
  offset = "X:" + TwoDecimals(left * factor) + unit + "  Y:" + TwoDecimals(top * factor) + unit;
  return true;
}

double GapToMillimetres(double gap, int units)
{
  switch (units & 0x0F)
  {
  case 0:
  case 2: return gap * 10;
  case 3: return gap * 25.4;
  // Covers millimetres and also unknown units, which pass unchanged here although UnitFactor
  // refuses them.
  default: return gap;
  }
}

std::string WithRipExtension(const std::string& path)
{
  if (path.size() >= 4)
  {
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The case of the extension does not matter and the path is returned as typed: "Job.RIP"
    // stays, "job.tif" becomes "job.tif.rip".
    if (tail == ".rip")
      return path;
  }
  return path + ".rip";
}

std::string RipFileStartFolder()
{
  // OnChooseRipFile writes this entry. It is empty until a file has been chosen, and the program
  // folder then serves instead.
  std::string folder = GetProfileString("RIPFile", "RecentDir", "");
  if (folder.empty())
    folder = AppState().m_szAppDir;
  return folder;
}

CPrintJobDlg::CPrintJobDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));

  auto label = [this](int id) {
    auto* l = new QLabel(this);
    SetDlgItemID(l, id);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
  };
  m_pPrinterName = label(IDC_PRINTER_NAME);
  m_pMode = label(IDC_MODE);
  m_pJobSize = label(IDC_JOB_SIZE);
  m_pJobOffset = label(IDC_JOB_OFFSET);

  auto* printer = new QGroupBox(DialogText(kPrinterGroup), this);
  auto* printerGrid = new QGridLayout(printer);
  printerGrid->addWidget(m_pPrinterName, 0, 0, 1, 2);
  printerGrid->addWidget(new QLabel(DialogText(kResolution), printer), 1, 0);
  printerGrid->addWidget(m_pMode, 1, 1);
  printerGrid->addWidget(new QLabel(DialogText(kJobSize), printer), 2, 0);
  printerGrid->addWidget(m_pJobSize, 2, 1);
  printerGrid->addWidget(new QLabel(DialogText(kOffset), printer), 3, 0);
  printerGrid->addWidget(m_pJobOffset, 3, 1);
  printerGrid->setColumnStretch(1, 1);

  m_pToPrinter = new QRadioButton(DialogText(kToPrinter), this);
  SetDlgItemID(m_pToPrinter, IDC_TO_PRINTER);
  m_pToRip = new QRadioButton(DialogText(kToRip), this);
  SetDlgItemID(m_pToRip, IDC_TO_RIP);
  m_pToBoth = new QRadioButton(DialogText(kToBoth), this);
  SetDlgItemID(m_pToBoth, IDC_TO_BOTH);
  m_pRipFile = new QLineEdit(this);
  SetDlgItemID(m_pRipFile, IDC_RIP_FILE);
  // The name comes from the chooser only, so it always has its extension.
  m_pRipFile->setReadOnly(true);
  m_pRipFile->setMinimumWidth(260);
  m_pChooseRip = new QPushButton(QStringLiteral("->"), this);
  SetDlgItemID(m_pChooseRip, IDC_CHOOSE_RIP);
  m_pChooseRip->setAutoDefault(false);
  m_pChooseRip->setFixedWidth(m_pChooseRip->fontMetrics().horizontalAdvance(QStringLiteral("->")) + 24);

  auto* output = new QGroupBox(DialogText(kOutputGroup), this);
  auto* outputLayout = new QVBoxLayout(output);
  auto* radios = new QHBoxLayout;
  radios->addWidget(m_pToPrinter);
  radios->addWidget(m_pToRip);
  radios->addWidget(m_pToBoth);
  radios->addStretch(1);
  outputLayout->addLayout(radios);
  auto* file = new QHBoxLayout;
  file->addWidget(m_pRipFile, 1);
  file->addWidget(m_pChooseRip);
  outputLayout->addLayout(file);

  m_pGap = new QLineEdit(this);
  SetDlgItemID(m_pGap, IDC_GAP);
  m_pGapUnit = label(IDC_GAP_UNIT);
  m_pCopies = new QSpinBox(this);
  SetDlgItemID(m_pCopies, IDC_COPIES);
  // The spin box itself holds the number between 1 and MAX_COPIES, so accept takes it without a
  // check.
  m_pCopies->setRange(1, MAX_COPIES);
  auto* copies = new QGridLayout;
  copies->addWidget(new QLabel(DialogText(kSpaceBetween), this), 0, 0);
  copies->addWidget(m_pGap, 0, 1);
  copies->addWidget(m_pGapUnit, 0, 2);
  copies->addWidget(new QLabel(DialogText(kCopies), this), 1, 0);
  copies->addWidget(m_pCopies, 1, 1);
  copies->setColumnStretch(3, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(printer);
  left->addWidget(output);
  left->addLayout(copies);
  left->addStretch(1);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));

  // A change of choice toggles two radios, one off and one on. Acting only on the one switched on
  // runs OnOutputChanged once, when the new choice is in place.
  for (QRadioButton* radio : {m_pToPrinter, m_pToRip, m_pToBoth})
    connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked)
        OnOutputChanged();
    });
  connect(m_pChooseRip, &QPushButton::clicked, this, [this] { OnChooseRipFile(); });
}

CPrintJobDlg::~CPrintJobDlg()
{
  DisconnectControls(this);
}

// All four values are in millimetres, and they have to be set before DoModal, which formats them
// for display.
void CPrintJobDlg::SetJobInfo(double width, double length, double left, double top)
{
  m_dJobWidth = width;
  m_dJobLength = length;
  m_dJobLeft = left;
  m_dJobTop = top;
}

void CPrintJobDlg::OnInitDialog()
{
  m_strRipFile.clear();
  m_pRipFile->clear();
  m_pRipFile->setEnabled(false);
  m_pChooseRip->setEnabled(false);
  // If this changes the radio, its toggled signal runs OnOutputChanged at once. If the radio
  // already has that state no signal comes, so gap and copies are enabled explicitly below.
  m_pToPrinter->setChecked(m_bPrinter != FALSE);
  m_pGap->setEnabled(true);
  m_pCopies->setEnabled(true);

  {
    // A colour data of its own makes the printer's device through the
    // factory, as every printing task does; both go at the end of the block.
    CColorData colorData;
    colorData.InitDefault();
    if (CPrinterDevice* device = PrinterDeviceOf(colorData))
    {
      // Taken over into members because the device does not outlive this block. Without a device,
      // mode and name keep their former values.
      m_strMode = device->GetModeText();
      m_strPrinterName = device->m_strPrinterName;
    }
  }
  m_pMode->setText(Text(m_strMode));
  m_pPrinterName->setText(Text(m_strPrinterName));

  const int units = AppState().m_nUnits;
  FormatJobInfo(units, m_dJobWidth, m_dJobLength, m_dJobLeft, m_dJobTop, m_strJobSize, m_strJobOffset);
  m_pJobSize->setText(Text(m_strJobSize));
  m_pJobOffset->setText(Text(m_strJobOffset));
  m_pGapUnit->setText(Text(JobUnitLabel(units)));
  m_pGap->setText(Text(GapText(m_dGap)));
  m_pCopies->setValue(m_nCopies);
}

int CPrintJobDlg::DoModal()
{
  // The constructor only builds the controls; their contents come from here, so the dialog has to
  // be opened through DoModal.
  OnInitDialog();
  return RunModalDialog(this);
}

void CPrintJobDlg::OnOutputChanged()
{
  const bool printerOnly = m_pToPrinter->isChecked();
  m_pChooseRip->setEnabled(!printerOnly);
  m_pRipFile->setEnabled(!printerOnly);
  m_pGap->setEnabled(printerOnly);
  // A job that also or only goes to a file is limited to one copy, with gap and copies locked.
  // Going back to the printer unlocks both, but the number stays at 1.
  if (!printerOnly)
    m_pCopies->setValue(1);
  m_pCopies->setEnabled(printerOnly);
}

void CPrintJobDlg::OnChooseRipFile()
{
  const std::string folder = RipFileStartFolder();
  DESIGNFILEDIALOG request;
  request.bOpen = FALSE;
  request.strTitle = DialogText(kChooseTitle).toStdString();
  request.aFilters = {{"Rip File(*.rip)", "*.rip"}, {"All Files(*.*)", "*.*"}};
  request.strInitialDir = folder;
  request.strFileName = folder.empty() ? std::string("default.rip") : folder + "/default.rip";
  const std::string chosen = RunFileDialog(request, this);
  // Cancelling keeps the file chosen before and the remembered folder.
  if (chosen.empty())
    return;
  m_strRipFile = WithRipExtension(chosen);
  m_pRipFile->setText(Text(m_strRipFile));
  const std::size_t slash = m_strRipFile.find_last_of('/');
  // "/jobs/a.rip" stores "/jobs". The temporary string behind c_str lives until the call has
  // ended, so the pointer is valid throughout it.
  WriteProfileString("RIPFile", "RecentDir",
                     slash == std::string::npos ? "" : m_strRipFile.substr(0, slash).c_str());
}

void CPrintJobDlg::accept()
{
  // m_dGap holds the unit's value until OK succeeds. A disabled gap is not
  // the user's to correct, so its text only counts when it reads.
  double gap = m_dGap;
  // The parse stands first so that it also runs for a disabled gap; only an enabled one that does
  // not read stops OK. Otherwise gap stays at the m_dGap it started from.
  if (!ParseNumber(m_pGap->text().toStdString(), gap) && m_pGap->isEnabled())
  {
    AfxMessageBox(IDS_ENTER_NUMBER);
    m_pGap->setFocus();
    return;
  }
  m_nCopies = m_pCopies->value();
  m_bPrinter = m_pToPrinter->isChecked();
  m_bRip = m_pToRip->isChecked();
  m_bBoth = m_pToBoth->isChecked();
  // The caller gets only the printer and file flags, so "both" is expressed by setting the two.
  // This must precede the file check, which then covers this choice as well.
  if (m_bBoth)
    m_bPrinter = m_bRip = TRUE;
  m_strRipFile = m_pRipFile->text().toStdString();
  if (m_bRip && m_strRipFile.empty())
  {
    AfxMessageBox(IDS_SELECT_FILE);
    return;
  }
  // Converted only after all checks have passed. Done earlier, a refused OK followed by another
  // could convert a gap kept from m_dGap twice, turning 1 cm into 10 and then 100.
  m_dGap = GapToMillimetres(gap, AppState().m_nUnits);
  QDialog::accept();
}

bool RunPrintJobDlg(double width, double length, double left, double top, PRINTJOBANSWER& answer, QWidget* parent)
{
  CPrintJobDlg dlg(parent);
  dlg.SetJobInfo(width, length, left, top);
  // On any end but OK the caller's answer is left untouched.
  if (dlg.DoModal() != IDOK)
    return false;
  answer.nCopies = dlg.m_nCopies;
  answer.dGap = dlg.m_dGap;
  answer.bPrinter = dlg.m_bPrinter;
  answer.bRipFile = dlg.m_bRip;
  answer.strRipFile = dlg.m_strRipFile;
  return true;
}
