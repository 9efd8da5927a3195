/*
 * Runs the dialogs around CPrinterPackage: one gathers a header and a file list and writes a
 * package, one installs a package, and one asks whether an existing file may be replaced. The
 * generator keeps its files as rows of two lists, which Header joins with the fields when Generate
 * is pressed. The installer owns its package object and hooks two handlers into it: progress goes
 * to the log, and a question opens the overwrite dialog through AskOverwrite, whose result goes
 * back to the package. The Run functions at the end open the generator and the installer.
 */
#include "rip/PrinterProfile.h"
#include "rip/gui/PackageDialogs.h"

#include "platform/core/Profile.h"
#include "platform/core/SystemInfo.h"
#include "platform/gui/ColumnListCtrl.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/DesignFileDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

const DIALOGTEXT kOverwriteTitle = {"OverWrite File Info", "覆盖文件信息", "覆蓋檔案資訊"};
// QString::arg puts the path in place of %1, so every translation has to keep that marker.
const DIALOGTEXT kOverwriteText = {"File has been found in your computer:\n%1,\noverwrite it?",
                                   "在您的计算机中找到文件:\n%1,\n是否覆盖?",
                                   "在您的電腦中找到檔案:\n%1,\n是否覆蓋?"};
const DIALOGTEXT kYes = {"Yes(&Y)", "是(&Y)", "是(&Y)"};
const DIALOGTEXT kYesToAll = {"Yes to All(&A)", "全部是(&A)", "全部是(&A)"};
const DIALOGTEXT kNo = {"No(&N)", "否(&N)", "否(&N)"};
const DIALOGTEXT kNoToAll = {"No to All", "全部否", "全部否"};

const DIALOGTEXT kGeneratorTitle = {"Printer Package Generator", "打印机包生成器", "印表機套件產生器"};
const DIALOGTEXT kName = {"Name:", "名称:", "名稱:"};
const DIALOGTEXT kModel = {"Model:", "型号:", "型號:"};
const DIALOGTEXT kLibrary = {"Dll Name:", "驱动库名:", "驅動庫名:"};
const DIALOGTEXT kChannel = {"Channel:", "通道:", "通道:"};
const DIALOGTEXT kAddFiles = {"&Add Files", "添加文件(&A)", "新增檔案(&A)"};
const DIALOGTEXT kCheckFile = {"&Check File", "检查文件(&C)", "檢查檔案(&C)"};
const DIALOGTEXT kGenerate = {"&Generate", "生成(&G)", "產生(&G)"};
const DIALOGTEXT kBack = {"&Back", "返回(&B)", "返回(&B)"};
const DIALOGTEXT kDeleteFile = {"Delete File", "删除文件", "刪除檔案"};

const DIALOGTEXT kInstallTitle = {"Install Printer", "安装打印机", "安裝印表機"};
const DIALOGTEXT kPackage = {"Package:", "包:", "套件:"};
const DIALOGTEXT kBrowse = {"&Browse", "浏览(&B)", "瀏覽(&B)"};
// Qt takes a single & as the mark of a shortcut key; the doubled one shows as a plain ampersand.
const DIALOGTEXT kDeleteAdd = {"Delete&&Add", "删除并添加", "刪除並新增"};
const DIALOGTEXT kOverwrite = {"Overwrite", "覆盖", "覆蓋"};
const DIALOGTEXT kOptionalOverwrite = {"Optional Overwrite", "选择覆盖", "選擇覆蓋"};
const DIALOGTEXT kInstallInformation = {"Install Information:", "安装信息:", "安裝資訊:"};
const DIALOGTEXT kInstall = {"&Install", "安装(&I)", "安裝(&I)"};

// The printer families a package may carry, as the name box lists them.
const char* const kFamilies[] = {"QPrint",        "EsolvPrinter", "OrvoPrinter",  "PennetPrinter", "UmbrinPrinter",
                                 "MelpiePrinter", "VelkPrinter",  "BrolloPrinter", "DrivetPrinter", "TolvarPrinter"};

constexpr char kPackageFilter[] = "Package File(*.pkg)";

// Works byte by byte. The lambda takes unsigned char because tolower is undefined for negative
// values, which the bytes of non-ASCII names would give where char is signed.
std::string Lower(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

QPushButton* MakeButton(QDialog* dialog, const DIALOGTEXT& text, int id)
{
  auto* button = new QPushButton(DialogText(text), dialog);
  SetDlgItemID(button, id);
  // Without this, Enter in a text field of the dialog could press the button, since Qt makes push
  // buttons in a dialog auto-default.
  button->setAutoDefault(false);
  return button;
}

// True when some row of list has name in its first column (any case).
bool HasName(const CColumnListCtrl* list, const std::string& name)
{
  const CColumnListData& data = list->Data();
  for (int r = 0; r < data.GetRowCount(); ++r)
    if (Lower(data.GetRow(r).texts[0]) == Lower(name))
      return true;
  return false;
}

} // namespace

COverwriteFileDlg::COverwriteFileDlg(const std::string& path, QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kOverwriteTitle));
  m_pText = new QLabel(DialogText(kOverwriteText).arg(QString::fromStdString(path)), this);
  SetDlgItemID(m_pText, IDC_TEXT);
  m_pText->setWordWrap(true);
  auto* buttons = new QHBoxLayout;
  // The rows stand in the order the buttons appear from left to right. The answer is also the
  // index into m_apButtons, so the ANSWER_ values have to stay within 0 to 3.
  const struct
  {
    const DIALOGTEXT* text;
    int id;
    int answer;
  } kButtons[] = {{&kYes, 6, ANSWER_YES},
                  {&kYesToAll, 1144, ANSWER_YES_TO_ALL},
                  {&kNo, 7, ANSWER_NO},
                  {&kNoToAll, 1143, ANSWER_NO_TO_ALL}};
  for (const auto& b : kButtons)
  {
    QPushButton* button = MakeButton(this, *b.text, b.id);
    m_apButtons[b.answer] = button;
    buttons->addWidget(button);
    // Copied because the table is local to the constructor, while the click comes long after it
    // has returned.
    const int answer = b.answer;
    connect(button, &QPushButton::clicked, this, [this, answer] {
      m_nAnswer = answer;
      // No and No to All close with accept as well; this is how AskOverwrite tells a pressed No
      // from a dialog that was dismissed.
      accept();
    });
  }
  m_apButtons[ANSWER_YES]->setDefault(true);
  auto* top = new QVBoxLayout(this);
  top->addWidget(m_pText);
  top->addLayout(buttons);
}

OverwriteAnswer AskOverwrite(const std::string& destination, QWidget* parent)
{
  COverwriteFileDlg dialog(destination, parent);
  // Esc or the window's close button end up here. The stored answer is then still the initial
  // ANSWER_NO, so it must not be read before this test.
  if (RunModalDialog(&dialog) != IDOK)
    return OverwriteAnswer::Closed;
  switch (dialog.GetAnswer())
  {
  case COverwriteFileDlg::ANSWER_YES:
    return OverwriteAnswer::Yes;
  case COverwriteFileDlg::ANSWER_YES_TO_ALL:
    return OverwriteAnswer::YesToAll;
  case COverwriteFileDlg::ANSWER_NO_TO_ALL:
    return OverwriteAnswer::NoToAll;
  // ANSWER_NO has no case of its own and lands here, as would a value outside the four answers.
  default:
    return OverwriteAnswer::No;
  }
}

CPackageGeneratorDlg::CPackageGeneratorDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kGeneratorTitle));
  m_pName = new QComboBox(this);
  SetDlgItemID(m_pName, IDC_NAME);
  // The families are suggestions only: as the box is editable, another printer name can be typed,
  // and Header takes whatever text stands there.
  m_pName->setEditable(true);
  QStringList families;
  for (const char* family : kFamilies)
    families << family;
  families.sort();
  m_pName->addItems(families);
  m_pModel = new QLineEdit(this);
  SetDlgItemID(m_pModel, IDC_MODEL);
  m_pLibrary = new QLineEdit(this);
  SetDlgItemID(m_pLibrary, IDC_LIBRARY);
  m_pChannel = new QComboBox(this);
  SetDlgItemID(m_pChannel, IDC_CHANNEL);
  m_pChannel->setEditable(true);
  m_pChannel->addItems({QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("8")});
  m_pChannel->setCurrentIndex(0);

  m_pClrList = new CColumnListCtrl(this, IDC_CLR_LIST);
  SetDlgItemID(m_pClrList, IDC_CLR_LIST);
  m_pClrList->SetColumns("clr file name,200;Source location,400");
  m_pIcmList = new CColumnListCtrl(this, IDC_ICM_LIST);
  SetDlgItemID(m_pIcmList, IDC_ICM_LIST);
  m_pIcmList->SetColumns("ICM file name,200;Source location,400");
  for (auto [list, command] : {std::pair{m_pClrList, ID_DELETE_CLR}, std::pair{m_pIcmList, ID_DELETE_ICM}})
  {
    list->EnableSort(FALSE); // the package keeps the rows' order
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The list and its command are captured by value, since the loop's pair is gone by the time a
    // menu is asked for.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list, command](const QPoint& at) { ShowListMenu(list, command, at); });
  }

  // The first family the current printer's name begins (any case).
  const std::string printer = Lower(GetCurrentPrinterName());
  // Row 0 stays selected when no family matches. An empty printer name begins every text and so
  // gives row 0 too, while "velk" selects VelkPrinter. The search runs over the sorted box, not
  // over kFamilies, so the index is the box's own.
  int current = 0;
  for (int i = 0; i < m_pName->count(); ++i)
    if (Lower(m_pName->itemText(i).toStdString()).starts_with(printer))
    {
      current = i;
      break;
    }
  m_pName->setCurrentIndex(current);

  auto* fields = new QGridLayout;
  auto row = [&](int r, const DIALOGTEXT& label, QWidget* control) {
    fields->addWidget(new QLabel(DialogText(label), this), r, 0);
    fields->addWidget(control, r, 1);
  };
  row(0, kName, m_pName);
  row(1, kModel, m_pModel);
  row(2, kLibrary, m_pLibrary);
  row(3, kChannel, m_pChannel);

  QPushButton* add = MakeButton(this, kAddFiles, IDC_ADD_FILES);
  QPushButton* check = MakeButton(this, kCheckFile, IDC_CHECK_FILE);
  check->hide();
  QPushButton* generate = MakeButton(this, kGenerate, IDC_GENERATE);
  QPushButton* back = MakeButton(this, kBack, IDCANCEL);
  connect(add, &QPushButton::clicked, this, &CPackageGeneratorDlg::OnAddFiles);
  connect(generate, &QPushButton::clicked, this, &CPackageGeneratorDlg::OnGenerate);
  connect(back, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {add, check, generate, back})
    buttons->addWidget(b);
  buttons->addStretch(1);

  auto* upper = new QHBoxLayout;
  upper->addLayout(fields, 1);
  upper->addLayout(buttons);
  auto* top = new QVBoxLayout(this);
  top->addLayout(upper);
  top->addWidget(m_pClrList, 1);
  top->addWidget(m_pIcmList, 1);
  resize(640, 480);
}

CPackageGeneratorDlg::~CPackageGeneratorDlg()
{
  // The child controls are destroyed later, in the base class destructors, when this object is no
  // longer a CPackageGeneratorDlg. Their connections are dropped here, while its members still
  // exist.
  DisconnectControls(this);
}

void CPackageGeneratorDlg::OnAddFiles()
{
  DESIGNFILEDIALOG request;
  request.bOpen = TRUE;
  request.bMultiSelect = TRUE;
  request.aFilters = {{"ICC Files (*.icc,*.icm)", "*.icc;*.icm"},
                      {"clr Files (*.clr)", "*.clr"},
                      {"All Type", "*.icc;*.icm;*.clr"}};
  // The returned path only tells whether something was chosen. With multiple selection on, the
  // files themselves are taken from request.aChosenPaths.
  if (RunFileDialog(request, this).empty())
    return;
  for (const std::string& path : request.aChosenPaths)
    AddFile(path);
}

void CPackageGeneratorDlg::AddFile(const std::string& path)
{
  // Splits the path so that folder keeps its trailing separator and Header can join the two again
  // without adding one. "/icm/a.b.ICM" gives the folder "/icm/", the name "a.b.ICM" and the
  // extension "icm". A path without a separator has an empty folder and is all name.
  const std::size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  const std::size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
  // Any other extension, or none, leaves the pointer null and the file is passed over without a
  // message.
  CColumnListCtrl* list = extension == "clr" ? m_pClrList : extension == "icm" ? m_pIcmList : nullptr;
  // Only the names are compared, not the folders: once "/a/x.icm" is listed, "/b/X.ICM" is not
  // added.
  if (list && !HasName(list, name))
    list->AddRow({name, folder});
}

void CPackageGeneratorDlg::OnDeleteFile(CColumnListCtrl* list)
{
  // Qt does not promise selectedItems in row order, so the smallest index is searched: with rows
  // 5, 2 and 7 selected, row 2 goes. The value -1 means nothing is selected, and then no row is
  // deleted.
  int first = -1;
  for (QTreeWidgetItem* item : list->selectedItems())
  {
    const int row = list->indexOfTopLevelItem(item);
    if (row >= 0 && (first < 0 || row < first))
      first = row;
  }
  if (first >= 0)
    list->DeleteRow(first);
}

void CPackageGeneratorDlg::ShowListMenu(CColumnListCtrl* list, UINT command, const QPoint& at)
{
  QMenu menu(this);
  QAction* remove = menu.addAction(DialogText(kDeleteFile));
  remove->setData(command);
  // The position arrives in the coordinates of the list's viewport, as for every Qt scroll area,
  // hence the mapping from there. exec waits for the menu to close and returns null when it is
  // dismissed, which equals no action and deletes nothing.
  if (menu.exec(list->viewport()->mapToGlobal(at)) == remove)
    OnDeleteFile(list);
}

PrinterPackageHeader CPackageGeneratorDlg::Header() const
{
  PrinterPackageHeader header;
  header.strPrinter = m_pName->currentText().toStdString();
  header.strModel = m_pModel->text().toStdString();
  header.strLibrary = m_pLibrary->text().toStdString();
  // The leading decimal number of the channel text; 0 without one.
  const std::string channel = m_pChannel->currentText().toStdString();
  header.nChannels = static_cast<int>(std::strtol(channel.c_str(), nullptr, 10));
  // The .clr files come before the .icm files, each group in the order of its rows.
  for (const CColumnListCtrl* list : {m_pClrList, m_pIcmList})
    for (int r = 0; r < list->Data().GetRowCount(); ++r)
    {
      const std::vector<std::string>& texts = list->GetRowTexts(r);
      // Column 1 is the folder with its separator and column 0 the name, so the row "a.icm", "/x/"
      // becomes "/x/a.icm".
      header.astrFiles.push_back(texts[1] + texts[0]);
    }
  return header;
}

void CPackageGeneratorDlg::OnGenerate()
{
  // The controls are read once, before the save dialog opens; the suggested file name, the check
  // below and the package all use this one copy.
  PrinterPackageHeader header = Header();
  DESIGNFILEDIALOG request;
  request.bOpen = FALSE;
  request.aFilters = {{kPackageFilter, "*.*"}};
  request.strInitialDir = GetProgramFolder();
  // Printer "VelkPrinter" and model "X1" suggest "VelkPrinter_X1.pkg". An empty model still gives
  // a name, "VelkPrinter_.pkg", and is refused only after the save dialog.
  request.strFileName = header.strPrinter + "_" + header.strModel + ".pkg";
  const std::string path = RunFileDialog(request, this);
  if (path.empty())
    return;
  // Asked after the save dialog, as the names may still be typed in.
  if (header.strModel.empty() || header.strLibrary.empty())
  {
    AfxMessageBox("Please check the model name or dll name!");
    return;
  }
  CPrinterPackage package;
  // An empty message means there is nothing to tell, so its first character is tested.
  // PackageResultMessage therefore has to return a valid pointer for every result, never null. The
  // dialog stays open either way.
  if (const char* message = PackageResultMessage(package.Generate(path, header)); *message)
    AfxMessageBox(message);
}

CInstallPrinterDlg::CInstallPrinterDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kInstallTitle));
  m_pPackage = new QLineEdit(this);
  SetDlgItemID(m_pPackage, IDC_PACKAGE);
  QPushButton* browse = MakeButton(this, kBrowse, IDC_BROWSE);
  m_pDeleteAdd = new QRadioButton(DialogText(kDeleteAdd), this);
  SetDlgItemID(m_pDeleteAdd, IDC_DELETE_ADD);
  m_pOverwrite = new QRadioButton(DialogText(kOverwrite), this);
  SetDlgItemID(m_pOverwrite, IDC_OVERWRITE);
  m_pOptionalOverwrite = new QRadioButton(DialogText(kOptionalOverwrite), this);
  SetDlgItemID(m_pOptionalOverwrite, IDC_OPTIONAL_OVERWRITE);
  // The three radios exclude one another as auto-exclusive children of one parent. With one
  // checked from the start, the user can move the choice but not clear it, so OnInstall finds a
  // mode set.
  m_pOptionalOverwrite->setChecked(true);
  m_pLog = new QPlainTextEdit(this);
  SetDlgItemID(m_pLog, IDC_LOG);
  m_pLog->setReadOnly(true);
  m_pLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  QPushButton* install = MakeButton(this, kInstall, IDC_INSTALL);
  QPushButton* back = MakeButton(this, kBack, IDCANCEL);
  connect(browse, &QPushButton::clicked, this, &CInstallPrinterDlg::OnBrowse);
  connect(install, &QPushButton::clicked, this, &CInstallPrinterDlg::OnInstall);
  connect(back, &QPushButton::clicked, this, &QDialog::reject);

  auto* package = new QHBoxLayout;
  package->addWidget(new QLabel(DialogText(kPackage), this));
  package->addWidget(m_pPackage, 1);
  package->addWidget(browse);
  auto* modes = new QHBoxLayout;
  for (QRadioButton* b : {m_pDeleteAdd, m_pOverwrite, m_pOptionalOverwrite})
    modes->addWidget(b);
  modes->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(install);
  buttons->addWidget(back);
  auto* top = new QVBoxLayout(this);
  top->addLayout(package);
  top->addLayout(modes);
  top->addWidget(new QLabel(DialogText(kInstallInformation), this));
  top->addWidget(m_pLog, 1);
  top->addLayout(buttons);
  resize(560, 400);

  // This dialog hears the package's progress and answers its questions.
  m_package.SetProgressHandler([this](const std::string&) { OnProgress(); });
  // The handler's return value is the answer the package receives, so the question is shown as a
  // modal dialog on top of this one and the handler returns when it has closed.
  m_package.SetQuestionHandler([this](const std::string& destination) { return AskOverwrite(destination, this); });
}

CInstallPrinterDlg::~CInstallPrinterDlg()
{
  // Both handlers hold this pointer, and m_package is destroyed only after this body has run.
  // Emptying them first keeps the package from calling into a dialog that is being taken apart.
  m_package.SetProgressHandler({});
  m_package.SetQuestionHandler({});
  DisconnectControls(this);
}

void CInstallPrinterDlg::OnBrowse()
{
  DESIGNFILEDIALOG request;
  request.bOpen = TRUE;
  request.aFilters = {{kPackageFilter, "*.*"}};
  request.strInitialDir = GetProgramFolder();
  request.strFileName = "*.pkg";
  const std::string path = RunFileDialog(request, this);
  // A cancelled chooser leaves the path already in the field as it is.
  if (!path.empty())
    m_pPackage->setText(QString::fromStdString(path));
}

void CInstallPrinterDlg::OnInstall()
{
  const std::string path = m_pPackage->text().toStdString();
  if (path.empty())
    return;
  // Two flags carry three modes: Delete&Add passes TRUE and FALSE, Optional Overwrite FALSE and
  // TRUE, and plain Overwrite, which is not asked for here, FALSE and FALSE. A new radio would
  // need more than these two flags.
  const PackageResult result =
    m_package.Install(path, m_pDeleteAdd->isChecked() ? TRUE : FALSE, m_pOptionalOverwrite->isChecked() ? TRUE : FALSE);
  if (const char* message = PackageResultMessage(result); *message)
    AfxMessageBox(message);
}

// The text given to the handler is ignored and the line is fetched with GetStatusText, so the
// package has to set its status before it reports progress.
void CInstallPrinterDlg::OnProgress()
{
  // Each line follows a line break, so the first one follows an empty line.
  m_pLog->setPlainText(m_pLog->toPlainText() + "\n" + QString::fromStdString(m_package.GetStatusText()) + "\n");
  // Replacing the whole text puts the view back at the top, so the log is scrolled to its end to
  // keep the newest line in sight.
  QScrollBar* bar = m_pLog->verticalScrollBar();
  bar->setValue(bar->maximum());
}

// The modal result is dropped here and in RunInstallPrinterDlg, because the work is done by the
// buttons while the dialog is open.
void RunPackageGeneratorDlg(QWidget* parent)
{
  CPackageGeneratorDlg dialog(parent);
  RunModalDialog(&dialog);
}

void RunInstallPrinterDlg(QWidget* parent)
{
  CInstallPrinterDlg dialog(parent);
  RunModalDialog(&dialog);
}
