/*
 * Collects colour meter readings into a table of blocks and lets the user save them as a sample
 * file or load one. Measurements, deletions, a new profile and loaded samples go into m_table
 * first, and ShowTable then rebuilds the list from it, so list and swatch are only a view. The
 * meter is made and dropped by OnConnect and delivers its records to OnMeterResult. m_bModified
 * marks rows not yet written: it makes OnLoadSample ask before replacing them and accept go to the
 * save choice.
 */
#include "color/gui/ColorBlockMeasureDlg.h"

#include "color/ColorDataText.h"
#include "color/gui/ColorFileChoice.h"
#include "color/gui/ColorSetDlg.h"
#include "color/gui/MeasureDlgCommon.h"
#include "platform/core/SystemInfo.h"
#include "platform/gui/ColumnListCtrl.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/MyFileDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each text is given in English, simplified Chinese and traditional Chinese, in that order; a new
// entry needs all three.
const DIALOGTEXT kTitle = {"Color Block Measure", "色块测量", "色塊測量"};
const DIALOGTEXT kWhite = {"White Calibrate", "白校准", "白校準"};
const DIALOGTEXT kMedia = {"Media Measure", "测量介质", "測量介質"};
const DIALOGTEXT kProfileLabel = {"Printer ICC File:", "打印机 ICC 文件:", "印表機 ICC 檔案:"};
const DIALOGTEXT kBrowse = {"Browse", "浏览", "瀏覽"};
const DIALOGTEXT kSampleFile = {"Sample File...", "样本文件...", "樣本檔案..."};
const DIALOGTEXT kSave = {"Save", "保存", "儲存"};
const DIALOGTEXT kReturn = {"Return", "返回", "返回"};
const DIALOGTEXT kNotCmyk = {"Not a CMYK profile!", "不是 CMYK 特性文件!", "不是 CMYK 特性檔!"};
const DIALOGTEXT kSaveQuestion = {"Save color sample infomation?", "保存颜色样本信息吗?", "儲存顏色樣本資訊嗎?"};
const DIALOGTEXT kOpenFail = {"Open File Fail!", "打开文件失败!", "開啟檔案失敗!"};

COLORFILECHOICE SampleFileChoice(bool open, const std::string& folder)
{
  COLORFILECHOICE ask;
  ask.bOpen = open;
  ask.strDefExt = "sam";
  ask.strProposed = folder + "/default.sam";
  ask.strFilter = "Color Sample File(*.sam)";
  ask.strPattern = "*.sam";
  ask.dwFlags = open ? 0 : OFN_OVERWRITEPROMPT;
  return ask;
}

// Auto-default is switched off so that Enter in the profile field does not press one of these
// buttons.
QPushButton* Button(QWidget* parent, int id, const DIALOGTEXT& text)
{
  auto* button = new QPushButton(DialogText(text), parent);
  SetDlgItemID(button, id);
  button->setAutoDefault(false);
  return button;
}

} // namespace

CColorBlockMeasureDlg::CColorBlockMeasureDlg(QWidget* parent, const std::string& programFolder)
  : QDialog(parent), m_strProgramFolder(programFolder.empty() ? GetProgramFolder() : programFolder)
{
  setWindowTitle(DialogText(kTitle));
  m_strProfilePath = BlockMeasureProfilePath(m_strProgramFolder);
  m_pList = new CBlockMeasureListCtrl(this);
  m_pSwatch = MakeSwatch(this);
  // The meter is fetched through a function, not passed as a pointer: there is none yet, and
  // OnConnect replaces it each time the user connects again.
  MakeMeterButtons(this, m_meter, kWhite, kMedia, [this] { return m_pMeter.get(); });
  m_pProfile = new QLineEdit(this);
  SetDlgItemID(m_pProfile, IDC_PROFILE);
  QPushButton* browse = Button(this, IDC_BROWSE, kBrowse);
  QPushButton* load = Button(this, IDC_SAMPLE_FILE, kSampleFile);
  QPushButton* save = Button(this, IDC_SAVE, kSave);
  QPushButton* ret = Button(this, 1, kReturn);
  ret->setObjectName(QStringLiteral("1"));

  auto* side = new QVBoxLayout;
  AddMeterColumn(side, m_pSwatch, m_meter);
  side->addStretch(1);
  side->addWidget(load);
  side->addWidget(save);
  side->addWidget(ret);
  auto* profileRow = new QHBoxLayout;
  profileRow->addWidget(new QLabel(DialogText(kProfileLabel), this));
  profileRow->addWidget(m_pProfile, 1);
  profileRow->addWidget(browse);
  auto* left = new QVBoxLayout;
  left->addWidget(m_pList, 1);
  left->addLayout(profileRow);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(side);

  connect(m_meter.pConnect, &QPushButton::clicked, this, [this] { OnConnect(); });
  // activated comes only from a choice by the user, so setting the combo box from code does not
  // send a mode to the meter.
  connect(m_meter.pMode, &QComboBox::activated, this,
          [this] { ApplyMeterMode(m_pMeter.get(), m_meter); });
  connect(m_meter.pWhite, &QPushButton::clicked, this, [this] {
    if (m_pMeter)
      m_pMeter->WhiteCalibrate();
  });
  connect(m_meter.pMedia, &QPushButton::clicked, this, [this] {
    if (m_pMeter)
      m_pMeter->MeasurePaper();
  });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowseProfile(); });
  connect(load, &QPushButton::clicked, this, [this] { OnLoadSample(); });
  connect(save, &QPushButton::clicked, this, [this] { OnSaveSample(); });
  connect(ret, &QPushButton::clicked, this, [this] { accept(); });
  connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { OnListSelection(); });
  ConnectDeleteBlockMenu(m_pList, [this] { OnDeleteBlock(); });

  // Opening: no meter, not modified, the list on the profile with the paper
  // row only.
  DropMeter();
  m_pSwatch->hide();
  m_pList->ShowColumns();
  m_table.SetProfile(m_strProfilePath);
  m_table.InitPaperRow();
  ShowTable();
  m_pProfile->setText(QString::fromStdString(m_strProfilePath));
}

// Members are destroyed in reverse order of declaration, so the meter goes before the table that
// its results are written to. The child widgets go last, with the QObject base.
CColorBlockMeasureDlg::~CColorBlockMeasureDlg() = default;

// The global function needs its :: because this method's name hides it inside the class.
void CColorBlockMeasureDlg::DropMeter()
{
  ::DropMeter(m_pMeter, m_meter);
}

// Rebuilds the whole list in table order, which is why a list row number can be used directly as a
// table row number in OnDeleteBlock and OnListSelection.
void CColorBlockMeasureDlg::ShowTable()
{
  // Emptying the list can change the selection; unblocked, that would run OnListSelection and
  // alter the table's swatch in the middle of the rebuild.
  const QSignalBlocker block(m_pList);
  m_pList->DeleteAllRows();
  for (int r = 0; r < m_table.GetRowCount(); ++r)
  {
    const BLOCKMEASUREROW& row = m_table.GetRows()[static_cast<size_t>(r)];
    m_pList->AddRow(std::vector<std::string>(row.begin(), row.end()));
    const COLORREF color = m_table.GetColorCell(r);
    m_pList->SetCellColors(r, 1, color, color);
  }
  // For an empty table the index is -1, for which topLevelItem returns null, so nothing is
  // scrolled.
  if (QTreeWidgetItem* last = m_pList->topLevelItem(m_table.GetRowCount() - 1))
    m_pList->scrollToItem(last);
  ShowLabSwatch(m_pSwatch, m_table.m_swatch[0], m_table.m_swatch[1], m_table.m_swatch[2]);
}

// Works as a toggle: with a meter present the button disconnects, otherwise it connects and routes
// each record to OnMeterResult.
void CColorBlockMeasureDlg::OnConnect()
{
  if (m_pMeter)
  {
    DropMeter();
    return;
  }
  ConnectMeter(m_pMeter, m_meter,
               [this](const METERRECORD& record) { OnMeterResult(record); });
}

void CColorBlockMeasureDlg::OnMeterResult(const METERRECORD& record)
{
  // The count is capped at METER_MAX_SAMPLES whatever the record states. bPaper tells the table
  // whether the reading is of the paper or of a block.
  m_table.AddMeasurements(record.samples, std::min(record.nCount, METER_MAX_SAMPLES), record.bPaper);
  ShowTable();
  m_bModified = 1;
}

void CColorBlockMeasureDlg::OnDeleteBlock()
{
  m_table.DeleteRow(SelectedListRow(m_pList));
  ShowTable();
  m_bModified = 1;
}

void CColorBlockMeasureDlg::OnListSelection()
{
  // A negative row means that nothing is selected; the swatch then keeps its last colour.
  const int row = SelectedListRow(m_pList);
  if (row < 0)
    return;
  // ShowRow has to come first: it sets the m_swatch values that the next line draws. Looking at a
  // row does not count as a modification.
  m_table.ShowRow(row);
  ShowLabSwatch(m_pSwatch, m_table.m_swatch[0], m_table.m_swatch[1], m_table.m_swatch[2]);
}

void CColorBlockMeasureDlg::OnBrowseProfile()
{
  // Text typed into the field becomes the current path even when the file choice is then
  // cancelled.
  m_strProfilePath = m_pProfile->text().toStdString();
  const std::string path = ChooseColorFile(this, ProfileFileChoice());
  if (path.empty())
    return;
  CIccProfile profile;
  // An unreadable file and a profile of another colour space get the same message, and both leave
  // the path and the table as they were.
  if (!profile.Open(path) || profile.GetColorSpace() != static_cast<int>(cmsSigCmykData))
    AfxMessageBox(DialogText(kNotCmyk).toStdString(), MB_OK);
  else if (!colortext::EqualsNoCase(path, m_strProfilePath))
  {
    // The ink columns of the rows depend on the profile, so a new one counts as a change to the
    // sample and the list is filled again. A path differing only in case is treated as the same
    // profile.
    m_bModified = 1;
    m_strProfilePath = path;
    m_table.SetProfile(path);
    ShowTable();
  }
  m_pProfile->setText(QString::fromStdString(m_strProfilePath));
}

bool CColorBlockMeasureDlg::OnSaveSample()
{
  m_strProfilePath = m_pProfile->text().toStdString();
  const std::vector<SAMPLEROW> rows = m_table.GetSampleRows();
  const std::string path = ChooseColorFile(this, SampleFileChoice(false, m_strProgramFolder));
  if (path.empty())
    return false;
  // Zero means written. The modified mark is cleared only after that, and OnLoadSample relies on
  // the false result to stop before it replaces the rows.
  if (WriteSampleFile(path, m_strProfilePath, rows, m_strProfilePath) != 0)
  {
    AfxMessageBox(DialogText(kOpenFail).toStdString(), MB_OK);
    return false;
  }
  m_bModified = 0;
  return true;
}

void CColorBlockMeasureDlg::OnLoadSample()
{
  // A save asked for and not made keeps the unsaved rows rather than loading
  // over them.
  if (m_bModified && AfxMessageBox(DialogText(kSaveQuestion).toStdString(), MB_YESNO) == IDYES && !OnSaveSample())
    return;
  const std::string path = ChooseColorFile(this, SampleFileChoice(true, m_strProgramFolder));
  if (path.empty())
    return;
  SAMPLEFILE sample;
  // A file that cannot be read, or is not a sample file, changes nothing.
  if (ReadSampleFile(path, sample) != 0)
  {
    AfxMessageBox(DialogText(kOpenFail).toStdString(), MB_OK);
    return;
  }
  // Sample.icm may have been made anew for this file at the path the last
  // file used: the profile is read again whatever its path.
  const std::string restored = RestoreSampleProfile(sample, m_strProgramFolder);
  // An empty result means that no profile was restored from the sample; the path recorded in the
  // file is used instead.
  const std::string profile = restored.empty() ? sample.profilePath : restored;
  // A profile that does not convert leaves the one shown in use.
  if (m_table.SetProfile(profile, true))
  {
    m_strProfilePath = profile;
    m_pProfile->setText(QString::fromStdString(m_strProfilePath));
  }
  else
    AfxMessageBox(DialogText(kOpenFail).toStdString(), MB_OK);
  // The rows are loaded whether or not the profile was accepted; they then stand beside the
  // profile already in use.
  m_table.LoadRows(sample.rows);
  ShowTable();
  m_bModified = 0;
}

void CColorBlockMeasureDlg::accept()
{
  // The meter goes first, so that no reading can add rows while the file choice is open.
  DropMeter();
  m_strProfilePath = m_pProfile->text().toStdString();
  if (m_bModified)
  {
    OnSaveSample();
    m_bModified = 0;
  }
  QDialog::accept();
}

// Closes without saving or asking, whatever m_bModified says.
void CColorBlockMeasureDlg::reject()
{
  DropMeter();
  QDialog::reject();
}

int RunColorBlockMeasureDlg(QWidget* parent)
{
  // No folder is given, so the constructor falls back to GetProgramFolder for the default profile
  // and the sample files.
  CColorBlockMeasureDlg dialog(parent);
  return RunModalDialog(&dialog);
}
