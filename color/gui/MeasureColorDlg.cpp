/*
 * Runs the dialog in which a printer's inks are named, printed as cards, measured and saved as
 * colour data. RunMeasureColorDlg builds the dialog, calls OnInitDialog and shows it only if that
 * succeeds. Edits live in two places: the numbers and check marks go between controls and members
 * through SaveData and ShowData, while the ink rows stay in the list until ApplyInkList copies
 * them into the session's device. The print handlers therefore begin with SaveData and
 * ApplyInkList before they call the card functions. The printer's profile section is written in
 * accept, and the colour data file in OnSave.
 */
#include "color/gui/MeasureColorDlg.h"

#include "color/CardFile.h"
#include "rip/CardPrint.h"
#include "color/ColorDataCheck.h"
#include "color/ColorMeterFactory.h"
#include "color/gui/ColorCardSmallDlgs.h"
#include "color/gui/ColorFileChoice.h"
#include "color/gui/InkListCtrl.h"
#include "color/gui/InkParameterMeasureDlg.h"
#include "color/gui/ManualInkMeasureDlg.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemInfo.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

const DIALOGTEXT kTitle = {"MeasureColor", "测量颜色", "測量顏色"};
const DIALOGTEXT kPageWidth = {"Page Width(mm):", "页面宽度(毫米):", "頁面寬度(毫米):"};
const DIALOGTEXT kMirror = {"Mirror", "镜像", "鏡像"};
const DIALOGTEXT kGrayLimit = {"Upper Limit of Ink(Gray):", "墨水上限(灰):", "墨水上限(灰):"};
const DIALOGTEXT kBlackLimit = {"Upper Limit of K_Ink(Mix):", "黑墨上限(混合):", "黑墨上限(混合):"};
const DIALOGTEXT kIdealTotal = {"Upper Limit of Total(Ideal):", "总量上限(理想):", "總量上限(理想):"};
const DIALOGTEXT kPermitTotal = {"Upper Limit of Total(Permit):", "总量上限(允许):", "總量上限(允許):"};
const DIALOGTEXT kAdjustInk = {"Adjust Ink Proportion", "调整墨水比例", "調整墨水比例"};
const DIALOGTEXT kHalftone = {"Halftone:", "半色调:", "半色調:"};
const DIALOGTEXT kPrintInkCard = {"Print   Ink   Card", "打印墨水卡", "列印墨水卡"};
const DIALOGTEXT kPrintColorCard = {"Print  Color  Card", "打印颜色卡", "列印顏色卡"};
const DIALOGTEXT kPrintDefineCard = {"Print Define Card", "打印自定义卡", "列印自訂卡"};
const DIALOGTEXT kMeasureInkCard = {"Measure  Ink  Card", "测量墨水卡", "測量墨水卡"};
const DIALOGTEXT kMeasureColorCard = {"Measure Color Card", "测量颜色卡", "測量顏色卡"};
const DIALOGTEXT kPrintTestSample = {"Print Test Sample", "打印测试样张", "列印測試樣張"};
const DIALOGTEXT kBlockParameter = {"Color Block Parameter", "色块参数", "色塊參數"};
const DIALOGTEXT kLoad = {"Load", "读取", "讀取"};
const DIALOGTEXT kSave = {"Save", "保存", "儲存"};
const DIALOGTEXT kReturn = {"Return", "返回", "返回"};
const DIALOGTEXT kHeader = {"Header", "序号", "序號"};
const DIALOGTEXT kInk = {"Ink", "墨水", "墨水"};
const DIALOGTEXT kUsed = {"Used", "使用", "使用"};
const DIALOGTEXT kTextColor = {"Text Color", "文字颜色", "文字顏色"};
const DIALOGTEXT kOpenFileFail = {"Open File Fail!", "打开文件失败!", "開啟檔案失敗!"};
const DIALOGTEXT kOutputFail = {"Fail to OutPut Color Card.", "输出色卡失败.", "輸出色卡失敗."};
const DIALOGTEXT kOtherPrinter = {"The color data file is for another printer or channel count, or it is damaged: "
                                  "nothing was loaded.",
                                  "颜色数据文件属于其他打印机或通道数不同，或文件已损坏：未读取任何数据。",
                                  "顏色資料檔案屬於其他印表機或通道數不同，或檔案已損壞：未讀取任何資料。"};
const DIALOGTEXT kStepsLeftOut = {"A channel holds at most 20 steps; these rows were not stored:",
                                  "每个通道最多保存 20 级；以下行未保存:", "每個通道最多儲存 20 級；以下行未儲存:"};
const DIALOGTEXT kInksLeftOut = {"At most seven inks can be measured by hand; these inks are left out:",
                                 "手动测量最多七种墨水；以下墨水未包括:", "手動測量最多七種墨水；以下墨水未包括:"};
const DIALOGTEXT kNoMeasurement = {"The ink parameter measurement is not available.", "墨水参数测量不可用。",
                                   "墨水參數測量不可用。"};

// SelectHalftone matches names against these entries, so a halftone name from a colour file has to
// be the beginning of one of them to be selected.
constexpr const char* kHalftones[] = {"ErrorDiffusion"};
constexpr const char* kDefaultHalftone = "ErrorDiffusion";

// The measurement sits in a function-local static, so it is built on first use and a replacement
// may be set before a dialog exists. It is returned by reference because SetInkParameterMeasure
// assigns through it.
InkParameterMeasure& MeasureHook()
{
  static InkParameterMeasure hook = [](QWidget* parent, INKMEASUREDATA& data) {
    return RunInkParameterMeasureDlg(parent, data);
  };
  return hook;
}

void Say(const DIALOGTEXT& text)
{
  AfxMessageBox(DialogText(text).toStdString(), MB_OK);
}

// Puts each item on a line of its own under the text, so two left-out inks give one box of three
// lines.
void SayList(const DIALOGTEXT& text, const std::vector<std::string>& items)
{
  std::string all = DialogText(text).toStdString();
  for (const std::string& item : items)
    all += "\n" + item;
  AfxMessageBox(all, MB_OK | MB_ICONEXCLAMATION);
}

// The id in decimal becomes the object name, "1470" for the page width, which lets the control be
// found by its number.
QLineEdit* MakeEdit(QWidget* parent, int id)
{
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::number(id));
  edit->setMaximumWidth(90);
  return edit;
}

QPushButton* MakeButton(QWidget* parent, int id, const DIALOGTEXT& text)
{
  auto* button = new QPushButton(DialogText(text), parent);
  button->setObjectName(QString::number(id));
  // Push buttons in a QDialog are auto-default unless told otherwise. Turning that off keeps Enter
  // from starting a card print or a load when such a button has the focus.
  button->setAutoDefault(false);
  return button;
}

// Callers treat an empty result as no file chosen, but differ in what follows: OnPrintDefineCard
// stops, while OnMeasureInkCard goes on with the session's own colour data.
std::string CardChoice(QWidget* parent, const char* name, const char* filter)
{
  COLORFILECHOICE choice;
  choice.bOpen = true;
  choice.strDefExt = "crd";
  choice.strProposed = GetProgramFolder() + name;
  choice.strFilter = filter;
  choice.strPattern = "*.crd";
  return ChooseColorFile(parent, choice);
}

COLORFILECHOICE ColorDataChoice(bool open)
{
  COLORFILECHOICE choice;
  choice.bOpen = open;
  choice.strDefExt = "clr";
  choice.strProposed = GetProgramFolder() + "*";
  choice.strFilter = "Color Data(*.clr)";
  choice.strPattern = "*.clr";
  return choice;
}

} // namespace

// Hands back the previous measurement so that the caller can restore it later. An empty function
// may be set; OnMeasureInkCard then says that the measurement is not available.
InkParameterMeasure SetInkParameterMeasure(InkParameterMeasure measure)
{
  return std::exchange(MeasureHook(), std::move(measure));
}

// Creates the controls and their layout, but opens no printer: the fields stay blank until
// OnInitDialog has loaded the session and called ShowData. The controls are children of the
// dialog, so Qt deletes them with it.
CMeasureColorDlg::CMeasureColorDlg(QWidget* parent)
  : QDialog(parent), m_pSession(std::make_unique<CPrinterSession>())
{
  setWindowTitle(DialogText(kTitle));
  m_pPageWidth = MakeEdit(this, IDC_PAGE_WIDTH);
  m_pMirror = new QCheckBox(DialogText(kMirror), this);
  m_pMirror->setObjectName(QString::number(IDC_MIRROR));
  m_pGrayLimit = MakeEdit(this, IDC_GRAY_LIMIT);
  m_pBlackLimit = MakeEdit(this, IDC_BLACK_LIMIT);
  m_pIdealTotal = MakeEdit(this, IDC_IDEAL_TOTAL);
  m_pPermitTotal = MakeEdit(this, IDC_PERMIT_TOTAL);
  m_pAdjustInk = new QCheckBox(DialogText(kAdjustInk), this);
  m_pAdjustInk->setObjectName(QString::number(IDC_ADJUST_INK));
  m_pHalftone = new QComboBox(this);
  m_pHalftone->setObjectName(QString::number(IDC_HALFTONE));
  for (const char* h : kHalftones)
    m_pHalftone->addItem(QString::fromLatin1(h));
  m_pInkList = new CInkListCtrl(this);
  m_pInkList->setObjectName(QString::number(IDC_INK_LIST));
  m_pInkList->setMinimumSize(300, 200);

  auto* fields = new QGridLayout;
  int row = 0;
  // The row counter is captured by reference and advanced with each field. The two check boxes
  // that are added without this helper have to advance it too, or the next field would land in
  // their row.
  auto field = [&](const DIALOGTEXT& label, QWidget* w) {
    fields->addWidget(new QLabel(DialogText(label), this), row, 0);
    fields->addWidget(w, row++, 1);
  };
  field(kPageWidth, m_pPageWidth);
  fields->addWidget(m_pMirror, row++, 1);
  field(kGrayLimit, m_pGrayLimit);
  field(kBlackLimit, m_pBlackLimit);
  field(kIdealTotal, m_pIdealTotal);
  field(kPermitTotal, m_pPermitTotal);
  fields->addWidget(m_pAdjustInk, row++, 0, 1, 2);
  field(kHalftone, m_pHalftone);

  auto* commands = new QGridLayout;
  // The table's order is the order in the grid. A null handler gives a button that is shown but
  // disabled.
  const struct
  {
    int id;
    const DIALOGTEXT* text;
    void (CMeasureColorDlg::*handler)();
  } buttons[] = {
    {IDC_PRINT_INK_CARD, &kPrintInkCard, &CMeasureColorDlg::OnPrintInkCard},
    {IDC_MEASURE_INK_CARD, &kMeasureInkCard, &CMeasureColorDlg::OnMeasureInkCard},
    {IDC_PRINT_COLOR_CARD, &kPrintColorCard, &CMeasureColorDlg::OnPrintColorCard},
    {IDC_MEASURE_COLOR_CARD, &kMeasureColorCard, nullptr},
    {IDC_PRINT_DEFINE_CARD, &kPrintDefineCard, &CMeasureColorDlg::OnPrintDefineCard},
    {IDC_PRINT_TEST_SAMPLE, &kPrintTestSample, nullptr},
    {IDC_BLOCK_PARAMETER, &kBlockParameter, &CMeasureColorDlg::OnColorBlockParameter},
    {IDC_LOAD, &kLoad, &CMeasureColorDlg::OnLoad},
    {IDC_SAVE, &kSave, &CMeasureColorDlg::OnSave},
  };
  int at = 0;
  for (const auto& b : buttons)
  {
    QPushButton* button = MakeButton(this, b.id, *b.text);
    if (b.handler)
      connect(button, &QPushButton::clicked, this, b.handler);
    else
      button->setEnabled(false); // measuring colour cards and test samples are not offered
    // Two buttons to a row: the fifth one, with at = 4, goes to row 2, column 0.
    commands->addWidget(button, at / 2, at % 2);
    ++at;
  }

  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(DialogText(kReturn), QDialogButtonBox::AcceptRole);
  // "1" and "2" are the usual values of IDOK and IDCANCEL, used as object names like the ids of
  // the other controls.
  ok->setObjectName(QStringLiteral("1"));
  box->addButton(DialogText(kDialogCancel), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("2"));
  // QDialog::accept is virtual, so this connection reaches the override below, and Return checks
  // and stores the settings before the dialog closes.
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addLayout(fields);
  left->addLayout(commands);
  left->addStretch();
  top->addLayout(left);
  top->addWidget(m_pInkList, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(box);
}

CMeasureColorDlg::~CMeasureColorDlg() = default;

// The order of steps matters. InitDefault has to come first because the section name, the
// resolution and the channel count are taken from the printer it sets up. The profile then
// replaces the members' defaults, and ShowData comes last to put the result into the controls. The
// gray and black limits are not read from the profile and start from the members' values, 30 and
// 40.
bool CMeasureColorDlg::OnInitDialog()
{
  CPrinterSession& s = Session();
  if (s.InitDefault() != 0 || !s.m_pPrinter)
    return false;
  const CPrinterInks& dev = *s.m_pPrinter;
  m_strSection = dev.m_strPrinterName;
  const char* section = m_strSection.c_str();
  const CPrinterDevice* device = s.GetPrinterDevice();
  const int mediaWidth = device ? device->m_nMediaWidth : 0;
  // Turns dots into whole millimetres, the added half rounding to the nearest: 6000 dots at 720
  // per inch are 211.67 mm and give 212. Without a resolution the result is 0, which avoids a
  // division by zero. The value serves only as the default for a missing PageWidth entry.
  const int mediaMm =
    dev.m_nHorResolution > 0 ? static_cast<int>(mediaWidth * 25.4 / dev.m_nHorResolution + 0.5) : 0;
  m_nMirror = GetProfileInt(section, "Mirror", 1) ? 1 : 0;
  m_nPageWidth = static_cast<int>(GetProfileInt(section, "PageWidth", mediaMm));
  m_nIdealTotal = static_cast<int>(GetProfileInt(section, "IdealUpperLimitOfTotal", 100));
  m_nPermitTotal = static_cast<int>(GetProfileInt(section, "PermitUpperLimitOfTotal", 400));
  m_nAdjustInk = GetProfileInt(section, "AdjustInk", 0) ? 1 : 0;

  // Filled from the device, before the colour file is read. The load below passes null for the ink
  // texts, so the list keeps the names and marks put in here.
  FillInkList(DeviceTexts());

  std::string halftone;
  const std::string file = GetProfileString(section, "ColorFileDir", "");
  // A failed load is no reason to refuse the dialog. The substitute name matches no entry of
  // kHalftones, so SelectHalftone falls back to the first entry.
  if (s.LoadWithNames(file, &halftone, nullptr) != 0)
    halftone = "Advance";
  SelectHalftone(halftone, true);

  // The key and default are those that OnMeasureInkCard reads, so the title names the meter that
  // was set when the dialog opened.
  const std::string meter = GetProfileString(METER_SECTION, METER_NAME_KEY, METER_TYPE_MANUAL);
  setWindowTitle(DialogText(kTitle) + QStringLiteral(" - ") + QString::fromStdString(m_strSection) +
                 QStringLiteral(" - ") + QString::fromStdString(meter));
  ShowData();
  return true;
}

// Builds a table of four texts per row with an empty header row in front, the layout that
// ApplyInkList also expects from the list. Two channels give 12 texts; the second one (c = 1)
// starts at 8, with its name at 9, its Used mark at 10 and its text colour mark at 11. Without a
// printer just the four empty header texts remain.
std::vector<std::string> CMeasureColorDlg::DeviceTexts() const
{
  std::vector<std::string> texts;
  const CPrinterInks* dev = m_pSession->m_pPrinter.get();
  const int count = dev ? dev->GetChannelCount() : 0;
  texts.resize(static_cast<std::size_t>(count + 1) * 4);
  for (int c = 0; c < count; ++c)
  {
    const std::size_t at = static_cast<std::size_t>(c + 1) * 4;
    texts[at + 1] = dev->m_astrInkName[c];
    texts[at + 2] = dev->m_anInkUsed[c] ? "y" : "n";
    texts[at + 3] = dev->m_nTextColorInk == c ? "y" : "n";
  }
  return texts;
}

// The number of rows comes from the device and not from the texts, so a vector that is too short
// gives empty cells instead of a read past its end. The header and the row numbers are made here;
// whatever the texts hold in those places is ignored.
void CMeasureColorDlg::FillInkList(const std::vector<std::string>& texts)
{
  const CPrinterInks* dev = m_pSession->m_pPrinter.get();
  const int count = dev ? dev->GetChannelCount() : 0;
  std::vector<std::string> cells = {DialogText(kHeader).toStdString(), DialogText(kInk).toStdString(),
                                    DialogText(kUsed).toStdString(), DialogText(kTextColor).toStdString()};
  for (int c = 0; c < count; ++c)
  {
    const std::size_t at = static_cast<std::size_t>(c + 1) * 4;
    cells.push_back(std::to_string(c + 1));
    for (std::size_t i = 1; i <= 3; ++i)
      cells.push_back(at + i < texts.size() ? texts[at + i] : std::string());
  }
  // The cells include the header row, so four channels come with (4 + 1) * 4 = 20 texts.
  m_pInkList->SetupColumns(count, 4,
                           {CInkListCtrl::KIND_TEXT, CInkListCtrl::KIND_TEXT, CInkListCtrl::KIND_TOGGLE,
                            CInkListCtrl::KIND_RADIO},
                           {true, false, false, false}, cells);
}

// Compares without regard to case and accepts the beginning of an entry, so "error" selects
// ErrorDiffusion. When nothing matches, the flag decides between the first entry, as on opening,
// and no selection, as after a load; HalftoneName then supplies the default name.
void CMeasureColorDlg::SelectHalftone(const std::string& name, bool firstWhenNone)
{
  const QString prefix = QString::fromStdString(name);
  for (int i = 0; i < m_pHalftone->count(); ++i)
    if (m_pHalftone->itemText(i).startsWith(prefix, Qt::CaseInsensitive))
    {
      m_pHalftone->setCurrentIndex(i);
      return;
    }
  m_pHalftone->setCurrentIndex(firstWhenNone ? 0 : -1);
}

std::string CMeasureColorDlg::HalftoneName() const
{
  return m_pHalftone->currentIndex() < 0 ? std::string(kDefaultHalftone) : m_pHalftone->currentText().toStdString();
}

// Overwrites whatever the controls hold, including text that SaveData has not yet taken over. The
// halftone and the ink list have no members behind them and are left alone.
void CMeasureColorDlg::ShowData()
{
  m_pPageWidth->setText(QString::number(m_nPageWidth));
  m_pMirror->setChecked(m_nMirror != 0);
  m_pGrayLimit->setText(QString::number(m_nGrayLimit));
  m_pBlackLimit->setText(QString::number(m_nBlackLimit));
  m_pIdealTotal->setText(QString::number(m_nIdealTotal));
  m_pPermitTotal->setText(QString::number(m_nPermitTotal));
  m_pAdjustInk->setChecked(m_nAdjustInk != 0);
}

// Works through the fields in table order and stops at the first one that fails. Fields before it
// are already stored, while that one and those after it keep their former values. With 150 typed
// as the gray limit, the page width and check marks are taken over, but the gray limit stays at,
// say, 30. The commands call this with report off and go on with those values; accept calls it
// with report on and does not.
bool CMeasureColorDlg::SaveData(bool report)
{
  const struct
  {
    QLineEdit* edit;
    int* value;
    int min, max; // max 0: no range
  } fields[] = {
    {m_pPageWidth, &m_nPageWidth, 0, 0},         {m_pGrayLimit, &m_nGrayLimit, 1, 100},
    {m_pBlackLimit, &m_nBlackLimit, 1, 100},     {m_pIdealTotal, &m_nIdealTotal, 1, 1000},
    {m_pPermitTotal, &m_nPermitTotal, 1, 10000},
  };
  m_nMirror = m_pMirror->isChecked() ? 1 : 0;
  m_nAdjustInk = m_pAdjustInk->isChecked() ? 1 : 0;
  for (const auto& f : fields)
  {
    int v = 0;
    const bool parsed = ParseIntText(f.edit->text().toStdString(), &v);
    if (parsed && (f.max == 0 || (v >= f.min && v <= f.max)))
    {
      *f.value = v;
      continue;
    }
    if (report)
    {
      if (!parsed)
        AfxMessageBox(AFX_IDP_PARSE_INT, MB_OK | MB_ICONEXCLAMATION);
      else
        AfxMessageBox(IntegerRangeText(f.min, f.max), MB_OK | MB_ICONEXCLAMATION);
      f.edit->setFocus();
      f.edit->selectAll();
    }
    return false;
  }
  return true;
}

// Has to run before session functions that read names or marks from the device, since editing the
// list does not change the device by itself. If no row is marked for the text colour, the device
// keeps the ink it had.
void CMeasureColorDlg::ApplyInkList(bool textInk)
{
  CPrinterInks* dev = m_pSession->m_pPrinter.get();
  if (!dev)
    return;
  const std::vector<std::string> cells = m_pInkList->GetCells();
  for (int c = 0; c < dev->GetChannelCount(); ++c)
  {
    const std::size_t at = static_cast<std::size_t>(c + 1) * 4;
    // Stops at the first incomplete row, so channels that the list does not cover keep their
    // values in the device.
    if (at + 3 >= cells.size())
      break;
    dev->m_astrInkName[c] = cells[at + 1];
    dev->m_anInkUsed[c] = cells[at + 2] == "y" ? 1 : 0;
    if (textInk && cells[at + 3] == "y")
      dev->m_nTextColorInk = c;
  }
}

// Takes a copy of the measurements before the print and puts it back afterwards. The restoring is
// plain code after the call, so an exception that left the callback would skip it.
void CMeasureColorDlg::PrintKeepingMeasurements(const std::function<void()>& print)
{
  const MEASUREDCOLORDATA kept = KeepMeasurements(Session());
  print();
  RestoreMeasurements(Session(), kept);
  // The print rebuilt the device from the stored settings: the list as
  // applied holds again for the next command.
  ApplyInkList();
}

void CMeasureColorDlg::OnPrintInkCard()
{
  SaveData(false);
  ApplyInkList();
  CWaitCursor wait;
  const std::string halftone = HalftoneName();
  PrintKeepingMeasurements([&] {
    // Caught inside the callback so that PrintKeepingMeasurements still gets to restore the
    // measurements and the ink marks after a failed print. The buffers are freed here because the
    // failure may have left them allocated.
    try
    {
      WriteDefaultInkCard(Session(), halftone, m_nPageWidth, m_nMirror);
    }
    catch (...)
    {
      if (CPrinterDevice* device = Session().GetPrinterDevice())
        device->FreeBuffers();
    }
  });
}

void CMeasureColorDlg::OnPrintColorCard()
{
  SaveData(false);
  ApplyInkList();
  // The card's colours come from the measured inks: with none measured every
  // ink would read as a light grey of every other.
  const std::vector<int> unmeasured = UnmeasuredChannels(Session());
  // Equal counts mean that none of the marked inks is measured. With one of four unmeasured, 1
  // differs from 4 and the card is printed without a question, whereas OnSave asks in that case.
  if (unmeasured.size() == MarkedChannels(Session()).size())
  {
    AfxMessageBox(LoadString(IDS_CARD_INKS_NOT_MEASURED), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Starts after the message above, so that the box does not appear under a wait cursor; it ends
  // with the function.
  CWaitCursor wait;
  const std::string halftone = HalftoneName();
  PrintKeepingMeasurements([&] {
    try
    {
      Session().FindLightInks();
      // The limits are kept in percent and passed as fractions: a gray limit of 30 becomes 0.3, a
      // permitted total of 400 becomes 4.
      WriteDefaultColorCard(Session(), halftone, m_nPageWidth, m_nMirror, m_nGrayLimit * 0.01, m_nBlackLimit * 0.01,
                            m_nAdjustInk, m_nIdealTotal * 0.01, m_nPermitTotal * 0.01);
    }
    catch (...)
    {
      if (CPrinterDevice* device = Session().GetPrinterDevice())
        device->FreeBuffers();
    }
  });
}

void CMeasureColorDlg::OnPrintDefineCard()
{
  SaveData(false);
  ApplyInkList();
  const std::string halftone = HalftoneName();
  const std::string path = CardChoice(this, "*", "Color Card(*.crd)");
  if (path.empty())
    return;
  CWaitCursor wait;
  // Starts out as a failure, so the message is left out only when ParseCardFile has really
  // returned 0.
  int result = -1;
  PrintKeepingMeasurements([&] {
    result = ParseCardFile(Session(), path, halftone, m_nPageWidth, m_nMirror, m_nAdjustInk, m_nIdealTotal * 0.01,
                           m_nPermitTotal * 0.01);
  });
  if (result != 0)
    Say(kOutputFail);
}

// The block sizes and spacings are passed by address, so what the small dialog changes is changed
// in the session itself and nothing has to be copied back. Without a printer the resolution is
// passed as 0 by 0.
void CMeasureColorDlg::OnColorBlockParameter()
{
  CPrinterSession& s = Session();
  double rx = 0, ry = 0;
  if (s.m_pPrinter)
    s.m_pPrinter->GetResolution(&rx, &ry);
  RunColorBlockParamDlg(this, rx, ry, &s.m_dBlockWidth, &s.m_dBlockHeight, &s.m_dHorSpace, &s.m_dVerSpace,
                        &s.m_nColorOrInk);
}

// Branches on the meter set in the profile at the time of the click: the manual type goes to
// MeasureManually, while other names go through the replaceable measurement. That one edits a
// separate set of rows, which ApplyMeasuredRows stores in the session only after IDOK.
void CMeasureColorDlg::OnMeasureInkCard()
{
  SaveData(false);
  const std::string meter = GetProfileString(METER_SECTION, METER_NAME_KEY, METER_TYPE_MANUAL);
  if (meter == METER_TYPE_MANUAL)
  {
    MeasureManually();
    return;
  }
  CPrinterSession& s = Session();
  const std::string path = CardChoice(this, "Ink.crd", "Card File(*.crd)");
  INKMEASUREDATA set;
  // Cancelling the file choice does not cancel the command. The rows then come from the colour
  // data in the session, so that existing values can be edited without a card file.
  if (!path.empty())
  {
    std::vector<std::string> patches;
    ParseCardPatchList(s, path, &patches);
    set = RowsFromCardPatches(s, patches);
  }
  else
  {
    set = RowsFromColorData(s);
  }
  // Calling an empty std::function would throw, so this is tested before the call.
  if (!MeasureHook())
  {
    Say(kNoMeasurement);
    return;
  }
  if (MeasureHook()(this, set) != IDOK)
    return;
  // Rows that found no room in their channel come back as texts and are listed for the user; the
  // others are stored.
  const std::vector<std::string> leftOut = ApplyMeasuredRows(s, set.rows, set.inks);
  if (!leftOut.empty())
    SayList(kStepsLeftOut, leftOut);
}

// The list goes into the device first, because the model is filled from the session. The text
// colour mark is not taken over here. The channels returned by FillManualModel tie the model's
// inks to the device's channels, so they have to reach TakeManualResults unchanged for the results
// to land in the right places.
void CMeasureColorDlg::MeasureManually()
{
  ApplyInkList(false);
  CManualInkModel model;
  std::vector<std::string> leftOut;
  const std::vector<int> channels = FillManualModel(Session(), model, &leftOut);
  if (!leftOut.empty())
    SayList(kInksLeftOut, leftOut);
  if (RunManualInkMeasureDlg(this, &model) == IDOK)
    TakeManualResults(Session(), model, channels);
}

void CMeasureColorDlg::OnLoad()
{
  const std::string path = ChooseColorFile(this, ColorDataChoice(true));
  if (path.empty())
    return;
  std::string halftone;
  std::vector<std::string> texts;
  const int result = Session().LoadWithNames(path, &halftone, &texts);
  // -1 stands for a file that could not be opened. Both failures return before a control is
  // touched, so the dialog goes on showing what it had.
  if (result == -1)
  {
    Say(kOpenFileFail);
    return;
  }
  if (result != 0)
  {
    // Another printer or channel count: nothing was read, nothing changes.
    Say(kOtherPrinter);
    return;
  }
  // A halftone that the box does not offer clears the selection instead of passing for the first
  // entry.
  SelectHalftone(halftone, false);
  ShowData();
  m_pInkList->Clear();
  // The texts come from the file, so the list now shows its names and marks; the next ApplyInkList
  // carries them on to the device.
  FillInkList(texts);
}

// Judges by the cells handed in, because OnSave does not apply the list to the device first. There
// are three outcomes: nothing unmeasured goes ahead silently, everything unmeasured is refused,
// and a mixture is put to the user with the names joined by commas.
bool CMeasureColorDlg::ConfirmMeasured(const std::vector<std::string>& cells)
{
  const std::vector<int> unmeasured = UnmeasuredChannels(Session(), &cells);
  if (unmeasured.empty())
    return true;
  if (unmeasured.size() == MarkedChannels(Session(), &cells).size())
  {
    AfxMessageBox(LoadString(IDS_INKS_NOT_MEASURED), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  std::string names;
  for (int c : unmeasured)
  {
    // The name is the second cell of the row, and the header takes up the first row: channel 2 has
    // its name at 4 * 3 + 1 = 13. If the list is too short, the session's name is used.
    const std::size_t at = static_cast<std::size_t>(4 * (c + 1) + 1);
    names += (names.empty() ? "" : ", ") + (at < cells.size() ? cells[at] : Session().GetChannelName(c));
  }
  return AfxMessageBox(LoadStringWith(IDS_SOME_INKS_NOT_MEASURED, {names}), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The cells go straight to Save, so the file gets the names and marks as the list shows them.
void CMeasureColorDlg::OnSave()
{
  SaveData(false);
  const std::vector<std::string> cells = m_pInkList->GetCells();
  // Asked before a file is named, so that a refusal writes nothing.
  if (!ConfirmMeasured(cells))
    return;
  COLORFILECHOICE choice = ColorDataChoice(false);
  choice.dwFlags = 0;
  const std::string path = ChooseColorFile(this, choice);
  if (path.empty())
    return;
  if (Session().Save(path, HalftoneName(), &cells) == -1)
    Say(kOpenFileFail);
}

// A field that fails its check keeps the dialog open, and as the check comes before the first
// write, the profile is then unchanged. Colour data are not saved here.
void CMeasureColorDlg::accept()
{
  if (!SaveData(true))
    return;
  const char* section = m_strSection.c_str();
  const std::vector<std::string> cells = m_pInkList->GetCells();
  // Takes off the header row: 20 cells are four channels. The cast comes before the subtraction,
  // so an empty list gives -1 and the loop does not run, where an unsigned value would wrap round.
  const int rows = static_cast<int>(cells.size() / 4) - 1;
  int textInk = -1;
  for (int c = 0; c < rows; ++c)
  {
    const std::size_t at = static_cast<std::size_t>(c + 1) * 4;
    // The profile keys count from 0, as in InkName0 and InkUsed0, although the list numbers its
    // rows from 1.
    const std::string n = std::to_string(c);
    WriteProfileString(section, ("InkName" + n).c_str(), cells[at + 1].c_str());
    WriteProfileInt(section, ("InkUsed" + n).c_str(), cells[at + 2] == "y" ? 1 : 0);
    if (cells[at + 3] == "y")
      textInk = c;
  }
  // A printer without channels has no text ink to store.
  if (textInk >= 0)
    WriteProfileInt(section, "TextColorInkNo", textInk);
  WriteProfileInt(section, "Mirror", m_nMirror);
  WriteProfileInt(section, "PageWidth", m_nPageWidth);
  WriteProfileInt(section, "IdealUpperLimitOfTotal", m_nIdealTotal);
  WriteProfileInt(section, "PermitUpperLimitOfTotal", m_nPermitTotal);
  WriteProfileInt(section, "AdjustInk", m_nAdjustInk);
  QDialog::accept();
}

// The dialog and its session end with this function, so measurements that were not written with
// Save are gone after Return as well as after Cancel.
int RunMeasureColorDlg(QWidget* parent)
{
  CMeasureColorDlg dialog(parent);
  if (!dialog.OnInitDialog())
    return IDCANCEL;
  return RunModalDialog(&dialog);
}
