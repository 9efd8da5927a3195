/*
 * Lets the user choose which channel of a colour file feeds each of up to eight printer channels.
 * RunPrinterChannelSetDlg reads the file into m_file first and goes on to fill the lists and run
 * the dialog only if that worked. From then on the lists hold the choice: both saves collect it
 * through Sources and hand it to m_file for writing. Neither save closes the dialog or refills the
 * lists.
 */
#include "color/gui/PrinterChannelSetDlg.h"

#include "rip/CardPrint.h"
#include "rip/PrinterSession.h"
#include "color/gui/ColorFileChoice.h"
#include "platform/core/SystemInfo.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WaitCursor.h"
#include "workbench/MyFileDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Printer Channel Set", "打印机通道设置", "印表機通道設定"};
const DIALOGTEXT kDensityFile = {"Density File:", "密度文件:", "密度檔案:"};
const DIALOGTEXT kSave = {"&Save", "保存(&S)", "儲存(&S)"};
const DIALOGTEXT kSaveAs = {"Save As...", "另存为...", "另存新檔..."};
const DIALOGTEXT kTestBar = {"TestBar", "测试条", "測試條"};
const DIALOGTEXT kBack = {"Back", "返回", "返回"};
const DIALOGTEXT kMaybeLost = {"Channel information maybe lost,do you want save change?",
                               "通道信息可能丢失，是否保存修改?", "通道資訊可能遺失，是否儲存修改?"};
const DIALOGTEXT kOpenFileFail = {"Open File Fail!", "打开文件失败!", "開啟檔案失敗!"};
const char* const kNone = "None";

} // namespace

CPrinterChannelSetDlg::CPrinterChannelSetDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  auto* fileBox = new QGroupBox(DialogText(kDensityFile), this);
  m_pFile = new QLineEdit(fileBox);
  m_pFile->setObjectName(QString::number(IDC_FILE));
  m_pFile->setReadOnly(true);
  m_pFile->setMinimumWidth(320);
  (new QHBoxLayout(fileBox))->addWidget(m_pFile);

  auto* grid = new QGridLayout;
  for (int k = 0; k < 8; ++k)
  {
    m_pLabels[k] = new QLabel(QStringLiteral("Cha%1").arg(k + 1), this);
    m_pLabels[k]->setObjectName(QString::number(kLabelIds[k]));
    m_pLists[k] = new QComboBox(this);
    m_pLists[k]->setObjectName(QString::number(kListIds[k]));
    m_pLists[k]->setMinimumWidth(120);
    // The buttons beside the lists do nothing.
    auto* more = m_pMore[k] = new QPushButton(QStringLiteral("..."), this);
    more->setObjectName(QString::number(kMoreIds[k]));
    more->setAutoDefault(false);
    more->setFlat(true);
    more->setFixedWidth(28);
    // Channels run down two blocks of four rows, each block three columns wide. For k = 5 this
    // gives row 1 and col 3, so Cha6 has its label in column 3, its list in 4 and its button in 5.
    const int row = k % 4, col = k / 4 * 3;
    grid->addWidget(m_pLabels[k], row, col);
    grid->addWidget(m_pLists[k], row, col + 1);
    grid->addWidget(more, row, col + 2);
  }

  auto button = [this](const DIALOGTEXT& text, int id) {
    auto* b = new QPushButton(DialogText(text), this);
    b->setObjectName(QString::number(id));
    // An auto-default button becomes the default when it gets the focus; with this off, Save stays
    // the button that Enter clicks.
    b->setAutoDefault(false);
    return b;
  };
  m_pSave = button(kSave, IDC_SAVE);
  m_pSave->setDefault(true);
  m_pSaveAs = button(kSaveAs, IDC_SAVE_AS);
  m_pTestBar = button(kTestBar, IDC_TEST_BAR);
  QPushButton* back = button(kBack, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_pTestBar);
  buttons->addStretch();
  buttons->addWidget(m_pSave);
  buttons->addWidget(m_pSaveAs);
  buttons->addWidget(back);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fileBox);
  layout->addLayout(grid);
  layout->addLayout(buttons);

  connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(m_pSaveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
  connect(m_pTestBar, &QPushButton::clicked, this, [this] { OnTestBar(); });
  connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

CPrinterChannelSetDlg::~CPrinterChannelSetDlg() = default;

int CPrinterChannelSetDlg::SetColorFile(const std::string& path)
{
  // Stored before the read because ReadColorFile takes its path from m_strFile; the new path stays
  // there even when the read fails.
  m_strFile = path;
  return ReadColorFile();
}

void CPrinterChannelSetDlg::OnInitDialog()
{
  // The file as SetColorFile read it: what is shown is what a save writes
  // back, even if the file has changed since.
  m_pFile->setText(QString::fromStdString(m_strFile));
  const int count = m_file.m_nCount;
  const std::vector<std::string> items = m_file.ItemTexts();
  for (int k = 0; k < 8; ++k)
  {
    QComboBox* list = m_pLists[k];
    // Starting empty lets a second call refill the list instead of appending to it.
    list->clear();
    const bool shown = k < count;
    list->setVisible(shown);
    m_pLabels[k]->setVisible(shown);
    m_pMore[k]->setVisible(shown);
    if (!shown)
      continue;
    for (int c = 0; c < count; ++c)
      list->addItem(QString::fromStdString(items[static_cast<std::size_t>(c)]), c);
    list->addItem(QString::fromLatin1(kNone), CChannelSetFile::NONE);
    // Items were added in file order, so position k is file channel k. With four channels, "None"
    // sits at position 4, and a save without any change passes 0, 1, 2, 3.
    list->setCurrentIndex(k);
  }
}

// Goes by the number attached to each chosen item, not by its text. The result has one entry per
// visible list, at most eight even if the file holds more channels. In a four-channel file with
// Cha1 set to the second channel and Cha4 to "None", it is 1, 1, 2, NONE.
std::vector<int> CPrinterChannelSetDlg::Sources() const
{
  std::vector<int> sources;
  for (int k = 0; k < m_file.m_nCount && k < 8; ++k)
  {
    const QVariant item = m_pLists[k]->currentData();
    // A list with no current item gives an invalid QVariant, which counts as "None".
    sources.push_back(item.isValid() ? item.toInt() : CChannelSetFile::NONE);
  }
  return sources;
}

int CPrinterChannelSetDlg::WriteColorFile(const std::string& path)
{
  // Zero means success here, whereas SetColorFile returns zero for failure.
  if (m_file.WriteColorFile(path, Sources()) == 0)
    return 0;
  AfxMessageBox(DialogText(kOpenFileFail).toStdString(), MB_OK);
  return -1;
}

void CPrinterChannelSetDlg::OnSave()
{
  // Any answer but Yes leaves the file as it is. The result of the write is not needed, since
  // WriteColorFile has already told the user of a failure.
  if (AfxMessageBox(DialogText(kMaybeLost).toStdString(), MB_YESNO) == IDYES)
    WriteColorFile(m_strFile);
}

// Leaves m_strFile alone, so a later Save still goes to the file the dialog was opened with, not
// to the one chosen here.
void CPrinterChannelSetDlg::OnSaveAs()
{
  COLORFILECHOICE choice;
  choice.bOpen = false;
  choice.strDefExt = "clr";
  choice.strProposed = GetProgramFolder() + "default.clr";
  choice.strFilter = "Color Data(*.clr)";
  choice.strPattern = "*.clr";
  choice.dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  const std::string path = ChooseColorFile(this, choice);
  if (!path.empty())
    WriteColorFile(path);
}

void CPrinterChannelSetDlg::OnTestBar()
{
  // Declared before the session, so the wait cursor is destroyed last and also covers the
  // session's end. The choices in the lists are not passed to the print.
  CWaitCursor wait;
  CPrinterSession session;
  PrintInkTestBar(session);
}

int RunPrinterChannelSetDlg(QWidget* parent, const std::string& colorFile)
{
  CPrinterChannelSetDlg dialog(parent);
  if (!dialog.SetColorFile(colorFile))
    return IDCANCEL;
  // Must follow SetColorFile, as the lists are built from the channel count and names it read.
  dialog.OnInitDialog();
  return RunModalDialog(&dialog);
}
