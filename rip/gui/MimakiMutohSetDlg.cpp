/*
 * Runs the settings dialogs of the Mimaki and Mutoh printers, each constructor building the
 * controls and loading a profile section that accept later stores to. In the Mimaki dialog a
 * timing value exists three times, as member, edit text and slider position; handlers read the
 * edits into the members first and then update the other control, with signals blocked where an
 * echo would do harm. In the Mutoh dialogs the dot sizes of the 8000 model depend on its
 * resolution, so the dot list is refilled before a stored dot is selected.
 */
#include "rip/PrinterProfile.h"
#include "rip/gui/MimakiMutohSetDlg.h"

#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "rip/gui/ComboText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <vector>

namespace {

const DIALOGTEXT kMimakiTitle = {"Mimaki Printer", "Mimaki 打印机", "Mimaki 印表機"};
const DIALOGTEXT kMimakiTx2Title = {"MimakiTx2 Printer", "MimakiTx2 打印机", "MimakiTx2 印表機"};
const DIALOGTEXT kMutohTitle = {"Mutoh Printer", "Mutoh 打印机", "Mutoh 印表機"};
const DIALOGTEXT kMutoh8000Title = {"Mutoh 8000", "Mutoh 8000", "Mutoh 8000"};
const DIALOGTEXT kMedia = {"Media Type:", "介质类型:", "媒體類型:"};
const DIALOGTEXT kBand = {"Band Divisions:", "分带:", "分帶:"};
const DIALOGTEXT kResolution = {"Resolution (DPI):", "分辨率 (DPI):", "解析度 (DPI):"};
const DIALOGTEXT kPass = {"Pass:", "遍数:", "遍數:"};
const DIALOGTEXT kDot = {"Dot Size:", "墨点大小:", "墨點大小:"};
const DIALOGTEXT kOverlap = {"Overlap Times:", "重叠次数:", "重疊次數:"};
const DIALOGTEXT kDirection = {"Bi / Uni-Direction", "双向 / 单向", "雙向 / 單向"};
const DIALOGTEXT kControlPanel = {"Control Panel", "控制面板", "控制面板"};
const DIALOGTEXT kBi = {"Bi-Direction", "双向", "雙向"};
const DIALOGTEXT kUni = {"Uni-Direction", "单向", "單向"};
const DIALOGTEXT kCompression = {"Compression", "压缩", "壓縮"};
const DIALOGTEXT kDataCompress = {"Data Compress", "数据压缩", "資料壓縮"};
const DIALOGTEXT kGroupTitles[CMimakiSetDlg::GROUPS] = {
  {"Ink Drying Time at Every Scan (second)", "每次扫描的墨水干燥时间 (秒)", "每次掃描的墨水乾燥時間 (秒)"},
  {"Ink Drying Time at Every Print File (second)", "每个打印文件的墨水干燥时间 (秒)", "每個列印檔案的墨水乾燥時間 (秒)"},
  {"Over-Printings", "重复打印次数", "重複列印次數"}};

// The ids of each timing group: Control Panel radio, value radio, edit,
// slider; and the slider's range.
struct GROUPIDS
{
  // The ids come first and the slider's range last, in the order the rows of kGroupIds are
  // written.
  int nPanel, nValue, nEdit, nSlider, nMin, nMax;
};
// Indexed by Group, like kGroupTitles, so the rows must keep the order of that enum. The first
// slider counts tenths of a second, so its 0 to 99 means 0 to 9.9 seconds; the others count whole
// units.
constexpr GROUPIDS kGroupIds[CMimakiSetDlg::GROUPS] = {
  {1461, 1462, 1463, 1464, 0, 99}, {1127, 1128, 1106, 1131, 0, 999}, {1129, 1130, 1107, 1132, 1, 9}};

// Clearing drops the selection, and the first entry added to the empty box becomes current.
// Callers that want another entry select it afterwards.
void Fill(QComboBox* box, const std::vector<std::string>& items)
{
  box->clear();
  for (const std::string& item : items)
    box->addItem(QString::fromStdString(item));
}

// Matches against the entries the box holds now, so the box has to be filled before this is
// called.
void SelectStored(QComboBox* box, const std::string& stored)
{
  box->setCurrentIndex(SelectStoredText(ComboEntries(box), stored));
}

// The list is filled before the caller can connect anything to the box, so filling it here runs no
// handler. The parent owns the box.
QComboBox* Combo(QWidget* parent, int id, const std::vector<std::string>& items)
{
  auto* box = new QComboBox(parent);
  SetDlgItemID(box, id);
  Fill(box, items);
  return box;
}

// Hands back the same pointer with its own type, so a control can be created, numbered and
// assigned or added to a layout in one expression.
template <class Control>
Control* WithId(Control* control, int id)
{
  SetDlgItemID(control, id);
  return control;
}

std::string CurrentPrinter()
{
  return GetCurrentPrinterName();
}

bool ReadInt(const QLineEdit* edit, int& value)
{
  return ParseIntText(edit->text().toStdString(), &value) != FALSE;
}

bool ReadDouble(const QLineEdit* edit, double& value)
{
  bool ok = false;
  const double v = edit->text().trimmed().toDouble(&ok);
  if (ok)
    value = v;
  return ok;
}

// The loaded string carries the placeholders %1 and %2 for the two limits, which arg fills in one
// pass.
void ShowRangePrompt(int id, const QString& min, const QString& max)
{
  AfxMessageBox(QString::fromStdString(LoadString(id)).arg(min, max).toStdString(), MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

// --- Mimaki --------------------------------------------------------------------------------

CMimakiSetDlg::CMimakiSetDlg(MimakiModel model, QWidget* parent)
  : QDialog(parent), m_model(model), m_strSection(CurrentPrinter())
{
  setWindowTitle(DialogText(model == MimakiModel::Tx1600S ? kMimakiTitle : kMimakiTx2Title));
  m_pMedia = Combo(this, IDC_MEDIA, {"Paper"});
  m_pBand = Combo(this, IDC_BAND, MimakiBandNames());
  // Left empty because its entries depend on the band; OnBandCloseUp fills it once the stored band
  // is selected.
  m_pResolution = Combo(this, IDC_RESOLUTION, {});
  // activated reports only choices by the user, so the constructor has to call OnBandCloseUp
  // itself after selecting the stored band.
  connect(m_pBand, &QComboBox::activated, this, [this] { OnBandCloseUp(); });

  auto* direction = new QGroupBox(DialogText(kDirection), this);
  auto* directions = new QVBoxLayout(direction);
  const DIALOGTEXT* names[3] = {&kControlPanel, &kBi, &kUni};
  // The index is the stored direction plus one: the control panel at 0, Bi (0) at 1, Uni (1) at 2.
  // Loading and accept both rely on this order.
  const int ids[3] = {IDC_PANEL_DIRECTION, IDC_BI_DIRECTION, IDC_UNI_DIRECTION};
  for (int i = 0; i < 3; ++i)
    directions->addWidget(m_apDirection[i] = WithId(new QRadioButton(DialogText(*names[i]), direction), ids[i]));
  m_pCompression = WithId(new QCheckBox(DialogText(kCompression), this), IDC_COMPRESSION);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(DialogText(kMedia), this), 0, 0);
  grid->addWidget(m_pMedia, 0, 1);
  grid->addWidget(new QLabel(DialogText(kBand), this), 1, 0);
  grid->addWidget(m_pBand, 1, 1);
  grid->addWidget(new QLabel(DialogText(kResolution), this), 2, 0);
  grid->addWidget(m_pResolution, 2, 1);
  grid->addWidget(direction, 3, 0, 1, 2);
  grid->addWidget(m_pCompression, 4, 0, 1, 2);
  auto* timings = new QVBoxLayout;
  for (int g = 0; g < GROUPS; ++g)
  {
    const GROUPIDS& gid = kGroupIds[g];
    TIMINGGROUP& group = m_aGroups[g];
    auto* box = new QGroupBox(DialogText(kGroupTitles[g]), this);
    group.pPanel = WithId(new QRadioButton(DialogText(kControlPanel), box), gid.nPanel);
    group.pValue = WithId(new QRadioButton(box), gid.nValue);
    group.pEdit = WithId(new QLineEdit(box), gid.nEdit);
    group.pEdit->setMaximumWidth(60);
    group.pSlider = WithId(new QSlider(Qt::Horizontal, box), gid.nSlider);
    // Set before valueChanged is connected: a new slider stands at 0, and the range 1 to 9 moves
    // it to 1, which would otherwise run OnSlider in the middle of construction.
    group.pSlider->setRange(gid.nMin, gid.nMax);
    auto* layout = new QGridLayout(box);
    layout->addWidget(group.pPanel, 0, 0, 1, 3);
    layout->addWidget(group.pValue, 1, 0);
    layout->addWidget(group.pEdit, 1, 1);
    layout->addWidget(group.pSlider, 1, 2);
    timings->addWidget(box);
    // Captured by value in the handlers below, because g has moved on by the time they run.
    const auto which = static_cast<Group>(g);
    connect(group.pSlider, &QSlider::valueChanged, this, [this, which] { OnSlider(which); });
    // editingFinished comes on Return or when the field loses the focus, not on every key, so
    // half-typed numbers do not move the slider.
    connect(group.pEdit, &QLineEdit::editingFinished, this, [this, which] { OnEditLeft(which); });
    // clicked is not emitted by setChecked, so the constructor calls OnGroupRadio for each group
    // after checking the stored radio.
    for (QRadioButton* radio : {group.pPanel, group.pValue})
      connect(radio, &QRadioButton::clicked, this, [this, which] { OnGroupRadio(which); });
  }
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(timings, 2);
  top->addLayout(MakeOkCancelColumn(this, IDOK));

  // m_strSection was fixed when the dialog was created and accept uses it again, so the values
  // return to the section they came from even if the current printer changes meanwhile.
  const MIMAKIVALUES stored = LoadMimakiSet(m_strSection);
  SelectStored(m_pMedia, stored.strMedia);
  SelectStored(m_pBand, stored.strBand);
  // Has to stand between the two selections: it builds the resolution list from the band just
  // selected, and only then can the stored resolution be found in it.
  OnBandCloseUp();
  SelectStored(m_pResolution, std::to_string(stored.nHorResolution));
  // Relies on the loaded direction lying within -1 to 1, since it is used as an array index
  // without a further check.
  m_apDirection[stored.nBiUniDirection + 1]->setChecked(true);
  m_pCompression->setChecked(stored.bCompression != FALSE);
  m_nOverPrinting = stored.nOverPrinting;
  m_dScanDryTime = stored.dScanDryTime;
  m_nFileDryTime = stored.nFileDryTime;
  const BOOL panels[GROUPS] = {stored.bScanDryPanel, stored.bFileDryPanel, stored.bOverPrintingPanel};
  // Puts the members into the edits before any handler can run; ReadEdits would otherwise take its
  // values from empty fields.
  ShowMembers();
  for (int g = 0; g < GROUPS; ++g)
  {
    (panels[g] ? m_aGroups[g].pPanel : m_aGroups[g].pValue)->setChecked(true);
    OnGroupRadio(static_cast<Group>(g));
  }
  // Without the blockers setValue would run OnSlider, which writes the slider's position back over
  // the stored value. A scan time of 2.55 would then turn into a whole number of tenths just by
  // opening the dialog.
  const QSignalBlocker scan(m_aGroups[ScanDry].pSlider), file(m_aGroups[FileDry].pSlider),
    over(m_aGroups[OverPrinting].pSlider);
  m_aGroups[ScanDry].pSlider->setValue(ScanDryTenths(m_dScanDryTime));
  m_aGroups[FileDry].pSlider->setValue(m_nFileDryTime);
  m_aGroups[OverPrinting].pSlider->setValue(m_nOverPrinting);
}

CMimakiSetDlg::~CMimakiSetDlg()
{
  DisconnectControls(this);
}

void CMimakiSetDlg::OnBandCloseUp()
{
  // The box is empty on the constructor's call, so 360 stands in for the previous choice. Later
  // calls take the text before Fill clears it, so that MimakiResolutionAfterRebuild can look for
  // it in the new list.
  const std::string previous = m_pResolution->currentIndex() < 0 ? "360" : ComboText(m_pResolution);
  const MIMAKIRESOLUTIONS resolutions = MimakiResolutions(ComboText(m_pBand));
  m_pResolution->setEnabled(true);
  Fill(m_pResolution, resolutions.items);
  m_pResolution->setCurrentIndex(MimakiResolutionAfterRebuild(resolutions.items, previous));
  m_pResolution->setEnabled(resolutions.bEnabled);
}

void CMimakiSetDlg::ShowMembers()
{
  // QString::number gives six significant digits, which hides binary rounding: slider position 3
  // makes 0.30000000000000004 and shows as 0.3.
  m_aGroups[ScanDry].pEdit->setText(QString::number(m_dScanDryTime));
  m_aGroups[FileDry].pEdit->setText(QString::number(m_nFileDryTime));
  m_aGroups[OverPrinting].pEdit->setText(QString::number(m_nOverPrinting));
}

void CMimakiSetDlg::ReadEdits()
{
  // A field that does not read keeps its member; OK refuses it.
  ReadDouble(m_aGroups[ScanDry].pEdit, m_dScanDryTime);
  ReadInt(m_aGroups[FileDry].pEdit, m_nFileDryTime);
  ReadInt(m_aGroups[OverPrinting].pEdit, m_nOverPrinting);
}

void CMimakiSetDlg::OnSlider(Group group)
{
  const int position = m_aGroups[group].pSlider->value();
  // ShowMembers rewrites all the edits, so text typed into the other groups is taken into the
  // members first. The moved group's own member is then replaced by the slider's position.
  ReadEdits();
  if (group == ScanDry)
    m_dScanDryTime = position * 0.1;
  else if (group == FileDry)
    m_nFileDryTime = position;
  else
    m_nOverPrinting = position;
  ShowMembers();
}

void CMimakiSetDlg::OnEditLeft(Group group)
{
  ReadEdits();
  const int positions[GROUPS] = {ScanDryTenths(m_dScanDryTime), m_nFileDryTime, m_nOverPrinting};
  // Blocked so that the slider does not rewrite the text just typed. The slider clamps to its
  // range: a drying time of 1500 per file puts it at 999, while the edit keeps 1500 until OK
  // checks it.
  const QSignalBlocker blocker(m_aGroups[group].pSlider);
  m_aGroups[group].pSlider->setValue(positions[group]);
}

void CMimakiSetDlg::OnGroupRadio(Group group)
{
  // With Control Panel chosen the edit and slider are greyed but keep their contents, and accept
  // still reads them.
  const bool value = m_aGroups[group].pValue->isChecked();
  m_aGroups[group].pEdit->setEnabled(value);
  m_aGroups[group].pSlider->setEnabled(value);
}

void CMimakiSetDlg::accept()
{
  MIMAKIVALUES values;
  values.strMedia = ComboText(m_pMedia);
  values.strBand = ComboText(m_pBand);
  values.nHorResolution = m_pResolution->currentText().toInt();
  // Turns the button index back into the stored value, the reverse of the plus one used when
  // loading; with neither Bi nor Uni checked it is the control panel.
  values.nBiUniDirection = m_apDirection[1]->isChecked() ? 0 : m_apDirection[2]->isChecked() ? 1 : MIMAKI_CONTROL_PANEL;
  values.bCompression = m_pCompression->isChecked() ? TRUE : FALSE;
  values.bScanDryPanel = m_aGroups[ScanDry].pPanel->isChecked() ? TRUE : FALSE;
  values.bFileDryPanel = m_aGroups[FileDry].pPanel->isChecked() ? TRUE : FALSE;
  values.bOverPrintingPanel = m_aGroups[OverPrinting].pPanel->isChecked() ? TRUE : FALSE;
  // A field that does not read counts as out of its range.
  if (!ReadDouble(m_aGroups[ScanDry].pEdit, values.dScanDryTime))
    values.dScanDryTime = -1;
  if (!ReadInt(m_aGroups[FileDry].pEdit, values.nFileDryTime))
    values.nFileDryTime = -1;
  // 0 serves as the bad value here because counting starts at 1; the drying times may be 0 and
  // need -1 instead.
  if (!ReadInt(m_aGroups[OverPrinting].pEdit, values.nOverPrinting))
    values.nOverPrinting = 0;
  // The result names the value that was refused. The code below turns it into a prompt with that
  // value's limits and selects the text of its edit, so the user can type over it, and the dialog
  // stays open.
  const MimakiRange range = SaveMimakiSet(m_model, m_strSection, values);
  if (range != MimakiRange::Valid)
  {
    if (range == MimakiRange::ScanDryTime)
      ShowRangePrompt(AFX_IDP_PARSE_REAL_RANGE, QStringLiteral("0"), QString::number(MIMAKI_SCAN_DRY_MAX));
    else if (range == MimakiRange::FileDryTime)
      AfxMessageBox(IntegerRangeText(0, MIMAKI_FILE_DRY_MAX), MB_OK | MB_ICONEXCLAMATION);
    else
      AfxMessageBox(IntegerRangeText(MIMAKI_OVER_PRINTING_MIN, MIMAKI_OVER_PRINTING_MAX), MB_OK | MB_ICONEXCLAMATION);
    // Whatever is neither of the drying times falls to OverPrinting, as in the prompts above; a
    // new MimakiRange value needs a branch in both places.
    const Group failed = range == MimakiRange::ScanDryTime   ? ScanDry
                         : range == MimakiRange::FileDryTime ? FileDry
                                                             : OverPrinting;
    m_aGroups[failed].pEdit->setFocus();
    m_aGroups[failed].pEdit->selectAll();
    return;
  }
  // Updated only after the save went through, so after OK the members hold the values that were
  // handed over for storing.
  m_dScanDryTime = values.dScanDryTime;
  m_nFileDryTime = values.nFileDryTime;
  m_nOverPrinting = values.nOverPrinting;
  QDialog::accept();
}

// --- Mutoh ---------------------------------------------------------------------------------

CMutohSetDlg::CMutohSetDlg(bool mutoh8000, QWidget* parent)
  : QDialog(parent), m_b8000(mutoh8000), m_strSection(mutoh8000 ? MUTOH8000_SECTION : CurrentPrinter())
{
  // The 8000 model has a fixed section of its own, while the other Mutoh printers use the section
  // of the current printer.
  setWindowTitle(DialogText(mutoh8000 ? kMutoh8000Title : kMutohTitle));
  m_pMedia = Combo(this, IDC_MEDIA, {"Paper"});
  m_pPass = Combo(this, IDC_PASS, mutoh8000 ? std::vector<std::string>{"1", "2", "4"}
                                            : std::vector<std::string>{"1", "2"});
  m_pResolution = Combo(this, IDC_RESOLUTION, mutoh8000 ? Mutoh8000Resolutions()
                                                        : std::vector<std::string>{"360", "720"});
  // The 8000's dot sizes depend on the resolution, so the list stays empty until FillDots runs
  // with the stored one.
  m_pDot = Combo(this, IDC_DOT, mutoh8000 ? std::vector<std::string>{} : std::vector<std::string>{"normal", "micro"});
  if (mutoh8000)
    m_pOverlap = Combo(this, IDC_OVERLAP, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});

  auto* direction = new QGroupBox(DialogText(kDirection), this);
  auto* directions = new QVBoxLayout(direction);
  directions->addWidget(m_apDirection[0] = WithId(new QRadioButton(DialogText(kBi), direction), IDC_BI_DIRECTION));
  directions->addWidget(m_apDirection[1] = WithId(new QRadioButton(DialogText(kUni), direction), IDC_UNI_DIRECTION));
  m_pCompression =
    WithId(new QCheckBox(DialogText(mutoh8000 ? kDataCompress : kCompression), this), IDC_COMPRESSION);

  auto* grid = new QGridLayout;
  int row = 0;
  const std::pair<const DIALOGTEXT*, QComboBox*> rows[] = {
    {&kMedia, m_pMedia}, {&kResolution, m_pResolution}, {&kPass, m_pPass}, {&kDot, m_pDot}, {&kOverlap, m_pOverlap}};
  // A box that was not created is skipped without using up a grid row, so the overlap count needs
  // no special case and leaves no gap. This needs m_pOverlap to be null for the other models.
  for (const auto& [label, box] : rows)
    if (box)
    {
      grid->addWidget(new QLabel(DialogText(*label), this), row, 0);
      grid->addWidget(box, row++, 1);
    }
  grid->addWidget(direction, row++, 0, 1, 2);
  grid->addWidget(m_pCompression, row, 0, 1, 2);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));

  const char* section = m_strSection.c_str();
  const int horizontal = static_cast<int>(GetProfileInt(section, "HorResolution", 360));
  if (mutoh8000)
  {
    const int vertical = static_cast<int>(GetProfileInt(section, "VerResolution", 360));
    // Joins the two stored numbers into the form looked up in the list, such as 360x720, which
    // accept later takes apart with ParseMutoh8000Resolution.
    SelectStored(m_pResolution, std::to_string(horizontal) + "x" + std::to_string(vertical));
    FillDots(horizontal, vertical);
  }
  // Comes after FillDots, because on the 8000 there are no entries to match before it.
  SelectStored(m_pDot, GetProfileString(section, "Dot", ""));
  SelectStored(m_pMedia, GetProfileString(section, "Media", ""));
  SelectStored(m_pPass, GetProfileString(section, "Band", ""));
  if (!mutoh8000)
    SelectStored(m_pResolution, std::to_string(horizontal));
  if (m_pOverlap)
  {
    // A count the list does not hold shows its first entry.
    const int overlap = static_cast<int>(GetProfileInt(section, "Over_Printings", 1));
    // Entry n stands at index n - 1: a stored 3 selects index 2, and accept adds the 1 back. A
    // stored 0 or 12 selects index 0.
    m_pOverlap->setCurrentIndex(overlap >= 1 && overlap <= m_pOverlap->count() ? overlap - 1 : 0);
  }
  // Any stored value other than 0 counts as Uni-Direction and is written back as 1.
  m_apDirection[GetProfileInt(section, "BiUniDirection", 0) == 0 ? 0 : 1]->setChecked(true);
  m_pCompression->setChecked(GetProfileInt(section, "Compression", 1) != 0);
}

CMutohSetDlg::~CMutohSetDlg()
{
  DisconnectControls(this);
}

void CMutohSetDlg::FillDots(int horizontal, int vertical)
{
  Fill(m_pDot, Mutoh8000Dots(horizontal, vertical));
}

void CMutohSetDlg::accept()
{
  MUTOHVALUES values;
  values.strMedia = ComboText(m_pMedia);
  values.strPass = ComboText(m_pPass);
  values.strDot = ComboText(m_pDot);
  values.nBiUniDirection = m_apDirection[1]->isChecked() ? 1 : 0;
  values.bCompression = m_pCompression->isChecked() ? TRUE : FALSE;
  // The 8000 stores a separate vertical resolution and an overlap count; the other models have a
  // single resolution and no overlap box to read.
  if (m_b8000)
  {
    ParseMutoh8000Resolution(ComboText(m_pResolution), values.nHorResolution, values.nVerResolution);
    values.nOverPrintings = m_pOverlap->currentIndex() + 1;
    SaveMutoh8000Set(values);
  }
  else
  {
    values.nHorResolution = m_pResolution->currentText().toInt();
    SaveMutohSet(m_strSection, values);
  }
  QDialog::accept();
}

CMutoh8000SetDlg::CMutoh8000SetDlg(QWidget* parent) : CMutohSetDlg(true, parent)
{
  // Connected after the base constructor has filled and selected everything, so loading does not
  // run the handler. currentIndexChanged also reports changes made by code, unlike activated.
  connect(m_pResolution, &QComboBox::currentIndexChanged, this, [this] { OnResolutionChanged(); });
}

void CMutoh8000SetDlg::OnResolutionChanged()
{
  // Zeroed first, so FillDots gets defined values even if the text cannot be parsed.
  int horizontal = 0, vertical = 0;
  ParseMutoh8000Resolution(ComboText(m_pResolution), horizontal, vertical);
  FillDots(horizontal, vertical);
  // Refilling dropped the selection, so the dot size is looked up again from the profile, not from
  // what the box showed before; a choice not yet stored gives way to the stored one.
  SelectStored(m_pDot, GetProfileString(MUTOH8000_SECTION, "Dot", ""));
}
