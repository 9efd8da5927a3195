/*
 * Runs two modal dialogs for .caf files, one collecting a target file with its header texts and
 * one picking an existing file. Each Run function builds its dialog, calls OnInitDialog, which
 * opens the file dialog before the dialog itself is shown, and then enters the modal loop. The
 * m_str members carry values to and from the caller, while the edits hold what the user sees, so
 * values must be copied between the two at fixed points. ReadColorAdjustHeader decides what is
 * shown: its zero result fills in the texts, and in the select dialog it also enables OK.
 */
#include "color/gui/AdjustFileDialogs.h"

#include "color/ColorAdjustFile.h"
#include "color/gui/ColorFileChoice.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/core/SystemInfo.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/MyFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstddef>

namespace {

// Captions in English, Simplified Chinese and Traditional Chinese, in that order; DialogText turns
// an entry into the text shown.
const DIALOGTEXT kGenerateTitle = {"Generate color adjust data file", "生成颜色调整数据文件", "產生色彩調整資料檔"};
const DIALOGTEXT kSelectTitle = {"Select color adjust data file", "选择颜色调整数据文件", "選擇色彩調整資料檔"};
const DIALOGTEXT kFileName = {"File name:", "文件名:", "檔案名稱:"};
const DIALOGTEXT kPath = {"Path:", "路径:", "路徑:"};
const DIALOGTEXT kScanner = {"Scanner:", "扫描仪:", "掃描器:"};
const DIALOGTEXT kPrinter = {"Printer:", "打印机:", "印表機:"};
const DIALOGTEXT kComment = {"Comment:", "说明:", "說明:"};
const DIALOGTEXT kBrowse = {"Browse", "浏览", "瀏覽"};

constexpr char kSection[] = "ColorAdjust";
// Writing and reading have separate keys, so a file chosen in one dialog does not move the
// starting point of the other.
constexpr char kWriteKey[] = "DataFileNameWrite";
constexpr char kReadKey[] = "DataFileNameRead";
constexpr int IDS_CAF_FILTER = 62237; // the file type of colour adjust data

// The control id becomes the object name in decimal, so a child can be found by its number.
// Auto-default is switched off because a QDialog otherwise lets Enter press such a button, and
// Enter in an edit would then act as a click.
QPushButton* Button(QWidget* parent, int id, const QString& text)
{
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::number(id));
  b->setAutoDefault(false);
  return b;
}

QLineEdit* Edit(QWidget* parent, int id, bool readOnly)
{
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::number(id));
  e->setReadOnly(readOnly);
  e->setMinimumWidth(300);
  return e;
}

// The remembered file of key: its folder and its name with ".caf"; the
// program folder and "Adjust.caf" without one.
std::string RememberedFile(const char* key)
{
  // An empty string stands for "nothing remembered", whether the key is absent or its value is
  // empty.
  const std::string remembered = GetProfileString(kSection, key, "");
  if (remembered.empty())
    return DefaultAdjustFile();
  // completeBaseName drops only the last suffix: "/data/a.b.txt" becomes "/data/a.b.caf". A
  // relative path is resolved against the current directory.
  const QFileInfo info(QString::fromStdString(remembered));
  return (info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".caf")).toStdString();
}

COLORFILECHOICE CafChoice(bool open, const std::string& proposed)
{
  COLORFILECHOICE choice;
  choice.bOpen = open;
  choice.strDefExt = "caf";
  choice.strProposed = proposed;
  choice.strFilter = LoadString(IDS_CAF_FILTER); // "Color Adjust Files (*.caf)"
  choice.strPattern = "*.caf";
  // Only the saving dialog asks before an existing file is overwritten; opening one needs no such
  // question.
  choice.dwFlags = OFN_HIDEREADONLY | (open ? 0 : OFN_OVERWRITEPROMPT);
  return choice;
}

// The longest start of text whose UTF-8 fits in bytes, never splitting a
// character: the header's fields count bytes, and a Chinese character takes
// three of them.
QString FitUtf8(const QString& text, std::size_t bytes)
{
  // used counts UTF-8 bytes and end counts UTF-16 units, so the two advance at different rates.
  // With a limit of 255, 86 Chinese characters are cut to 85, as 85 x 3 = 255 and one more would
  // need 258.
  std::size_t used = 0;
  qsizetype end = 0;
  while (end < text.size())
  {
    // A character outside the basic plane takes two units in a QString but four bytes in UTF-8. It
    // is taken or left as a pair, so the cut never leaves half of it behind.
    const bool pair = text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
    const char32_t c = pair ? QChar::surrogateToUcs4(text[end], text[end + 1]) : text[end].unicode();
    const std::size_t width = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (used + width > bytes)
      break;
    used += width;
    end += pair ? 2 : 1;
  }
  return end == text.size() ? text : text.left(end);
}

// The edits hold what the file's fields hold, in bytes of UTF-8; what does
// not fit is cut as it is typed or pasted.
void LimitBytes(QLineEdit* edit, std::size_t bytes)
{
  // The edit is also the context object of the connection, so the handler goes away with it.
  // setText emits textChanged again; that nested call finds a text that fits and returns, which
  // ends the recursion.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, bytes](const QString& text) {
    const QString fitted = FitUtf8(text, bytes);
    // The fitted text is a start of the original, so equal lengths mean that nothing was cut.
    if (fitted.size() == text.size())
      return;
    // setText moves the cursor to the end, so its position is saved first and limited to the
    // shorter text.
    const int cursor = static_cast<int>(std::min<qsizetype>(edit->cursorPosition(), fitted.size()));
    edit->setText(fitted);
    edit->setCursorPosition(cursor);
  });
}

void LimitBytes(QPlainTextEdit* edit, std::size_t bytes)
{
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, bytes] {
    const QString text = edit->toPlainText();
    const QString fitted = FitUtf8(text, bytes);
    if (fitted.size() == text.size())
      return;
    // setPlainText would emit textChanged and enter this handler again, so the edit's signals are
    // held back until the block ends.
    QSignalBlocker block(edit);
    edit->setPlainText(fitted);
    edit->moveCursor(QTextCursor::End);
  });
}

// The grid above OK and Cancel, which end the dialog.
void FinishDialog(QDialog* dialog, QGridLayout* grid, QPushButton* ok, QPushButton* cancel)
{
  // The outer layout is installed on the dialog and takes over the grid and the button row, so
  // neither needs deleting.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  // accept is virtual, so OK in the generate dialog runs its override, which collects the edits
  // before closing.
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

// The three header texts into their edits.
void ShowTexts(QLineEdit* scanner, QLineEdit* printer, QPlainTextEdit* comment, const std::string& s,
               const std::string& p, const std::string& c)
{
  // Setting a text that differs emits textChanged. In the generate dialog this also applies the
  // byte limits and refreshes the OK button, so texts read from a file follow the same path as
  // typed ones.
  scanner->setText(QString::fromStdString(s));
  printer->setText(QString::fromStdString(p));
  comment->setPlainText(QString::fromStdString(c));
}

} // namespace

std::string DefaultAdjustFile()
{
  // No separator is put in between, so the folder has to end with one.
  return GetProgramFolder() + "Adjust.caf";
}

// --- generate -------------------------------------------------------------------------------------

CAdjustFileGenerateDlg::CAdjustFileGenerateDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kGenerateTitle));
  m_pFileName = Edit(this, IDC_FILE_NAME, false);
  m_pScanner = Edit(this, IDC_SCANNER, false);
  m_pPrinter = Edit(this, IDC_PRINTER, false);
  // The header's fields: 255 bytes for scanner and printer, 3532 for the
  // comment; the edits stop there.
  LimitBytes(m_pScanner, CAF_SCANNER_MAX);
  LimitBytes(m_pPrinter, CAF_PRINTER_MAX);
  // Built by hand because Edit makes single-line fields only; the id is set as the object name in
  // the same way.
  m_pComment = new QPlainTextEdit(this);
  m_pComment->setObjectName(QString::number(IDC_COMMENT));
  m_pComment->setFixedHeight(90);
  LimitBytes(m_pComment, CAF_COMMENT_MAX);
  QPushButton* browse = Button(this, IDC_BROWSE, DialogText(kBrowse));
  m_pOk = Button(this, IDC_OK, DialogText(kDialogOk));
  QPushButton* cancel = Button(this, 2, DialogText(kDialogCancel));

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(DialogText(kFileName), this), 0, 0);
  grid->addWidget(m_pFileName, 0, 1);
  grid->addWidget(browse, 0, 2);
  grid->addWidget(new QLabel(DialogText(kScanner), this), 1, 0);
  grid->addWidget(m_pScanner, 1, 1, 1, 2);
  grid->addWidget(new QLabel(DialogText(kPrinter), this), 2, 0);
  grid->addWidget(m_pPrinter, 2, 1, 1, 2);
  grid->addWidget(new QLabel(DialogText(kComment), this), 3, 0, Qt::AlignTop);
  grid->addWidget(m_pComment, 3, 1, 1, 2);
  FinishDialog(this, grid, m_pOk, cancel);

  // Connected after LimitBytes, and Qt calls slots in the order of connection. UpdateOkButton also
  // reads the edits themselves and not the signal's argument, so it judges the text as already
  // cut.
  for (QLineEdit* e : {m_pFileName, m_pScanner, m_pPrinter})
    connect(e, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
  connect(m_pComment, &QPlainTextEdit::textChanged, this, [this] { UpdateOkButton(); });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CAdjustFileGenerateDlg::ShowMembers()
{
  m_pFileName->setText(QString::fromStdString(m_strFileName));
  ShowTexts(m_pScanner, m_pPrinter, m_pComment, m_strScanner, m_strPrinter, m_strComment);
}

void CAdjustFileGenerateDlg::OnInitDialog()
{
  // The preset name must be in its edit before OnBrowse, which reads the header of whatever that
  // edit holds even when the file dialog is cancelled.
  ShowMembers();
  OnBrowse();
  // Needed even though the edits are connected: setting an unchanged text emits nothing, and the
  // button would then keep its initial enabled state.
  UpdateOkButton();
}

void CAdjustFileGenerateDlg::OnBrowse()
{
  // The proposal comes from the profile and not from the edit, so a name typed by hand does not
  // change where the file dialog starts.
  const std::string path = ChooseColorFile(this, CafChoice(false, RememberedFile(kWriteKey)));
  if (!path.empty())
  {
    m_strFileName = path;
    // Remembered at once, so the choice survives even if this dialog is cancelled afterwards.
    WriteProfileString(kSection, kWriteKey, path.c_str());
    m_pFileName->setText(QString::fromStdString(m_strFileName));
  }
  CAFTEXTS texts;
  // Runs after a cancelled file dialog too, with the name already in the edit. A nonzero result,
  // as for a file that does not exist yet, leaves the typed texts alone; zero replaces all three.
  if (ReadColorAdjustHeader(m_pFileName->text().toStdString(), &texts) == 0)
  {
    // ShowMembers writes every member back into its edit, so the name is taken from the edit
    // first; otherwise a name typed by hand would be replaced by an older one.
    m_strFileName = m_pFileName->text().toStdString();
    m_strScanner = texts.scanner;
    m_strPrinter = texts.printer;
    m_strComment = texts.comment;
    ShowMembers();
  }
}

void CAdjustFileGenerateDlg::UpdateOkButton()
{
  // The texts are not trimmed, so a single space counts as filled in.
  m_pOk->setEnabled(!m_pFileName->text().isEmpty() && !m_pScanner->text().isEmpty() &&
                    !m_pPrinter->text().isEmpty());
}

void CAdjustFileGenerateDlg::accept()
{
  // Typed text exists only in the edits until now. It has to be copied before QDialog::accept ends
  // the modal loop, since the caller reads the members.
  m_strFileName = m_pFileName->text().toStdString();
  m_strScanner = m_pScanner->text().toStdString();
  m_strPrinter = m_pPrinter->text().toStdString();
  m_strComment = m_pComment->toPlainText().toStdString();
  QDialog::accept();
}

bool RunAdjustFileGenerateDlg(QWidget* parent, std::string* file, std::string* scanner, std::string* printer,
                              std::string* comment)
{
  // The four pointers must not be null. They are written only after OK, so the caller's strings
  // stay as they were when false is returned.
  CAdjustFileGenerateDlg dialog(parent);
  const std::string remembered = GetProfileString(kSection, kWriteKey, "");
  // The remembered path is used as stored, with its own extension; RememberedFile would put ".caf"
  // in its place.
  dialog.m_strFileName = remembered.empty() ? DefaultAdjustFile() : remembered;
  dialog.OnInitDialog();
  if (RunModalDialog(&dialog) != IDOK)
    return false;
  *file = dialog.m_strFileName;
  *scanner = dialog.m_strScanner;
  *printer = dialog.m_strPrinter;
  *comment = dialog.m_strComment;
  return true;
}

// --- select ---------------------------------------------------------------------------------------

CAdjustFileSelectDlg::CAdjustFileSelectDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kSelectTitle));
  m_pFolder = Edit(this, IDC_FOLDER, true);
  m_pScanner = Edit(this, IDC_SCANNER, true);
  m_pPrinter = Edit(this, IDC_PRINTER, true);
  m_pComment = new QPlainTextEdit(this);
  m_pComment->setObjectName(QString::number(IDC_COMMENT));
  m_pComment->setReadOnly(true);
  m_pComment->setFixedHeight(90);
  m_pList = new QListWidget(this);
  m_pList->setObjectName(QString::number(IDC_FILE_LIST));
  // The list sorts itself as items are added, so a row number says nothing about insertion order
  // and OnBrowse looks for its file by text.
  m_pList->setSortingEnabled(true);
  m_pList->setFixedHeight(110);
  QPushButton* browse = Button(this, IDC_BROWSE, DialogText(kBrowse));
  m_pOk = Button(this, 1, DialogText(kDialogOk));
  QPushButton* cancel = Button(this, 2, DialogText(kDialogCancel));

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(DialogText(kPath), this), 0, 0);
  grid->addWidget(m_pFolder, 0, 1);
  grid->addWidget(browse, 0, 2);
  grid->addWidget(new QLabel(DialogText(kFileName), this), 1, 0, Qt::AlignTop);
  grid->addWidget(m_pList, 1, 1, 1, 2);
  grid->addWidget(new QLabel(DialogText(kScanner), this), 2, 0);
  grid->addWidget(m_pScanner, 2, 1, 1, 2);
  grid->addWidget(new QLabel(DialogText(kPrinter), this), 3, 0);
  grid->addWidget(m_pPrinter, 3, 1, 1, 2);
  grid->addWidget(new QLabel(DialogText(kComment), this), 4, 0, Qt::AlignTop);
  grid->addWidget(m_pComment, 4, 1, 1, 2);
  FinishDialog(this, grid, m_pOk, cancel);

  connect(m_pList, &QListWidget::currentRowChanged, this, [this] { OnSelChangeFileList(); });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CAdjustFileSelectDlg::ShowMembers()
{
  m_pFolder->setText(QString::fromStdString(m_strFolder));
  ShowTexts(m_pScanner, m_pPrinter, m_pComment, m_strScanner, m_strPrinter, m_strComment);
}

void CAdjustFileSelectDlg::OnInitDialog()
{
  // Fills the whole dialog: OnBrowse ends in OnSelChangeFileList, which sets the texts and the OK
  // button on each of its paths.
  OnBrowse();
}

void CAdjustFileSelectDlg::EnableOk(bool enable)
{
  m_pOk->setEnabled(enable);
}

void CAdjustFileSelectDlg::ClearFileInfo()
{
  // The comment box is left alone because the caller has just written the reason there.
  // m_strFolder also stays, as the next selection builds its path from it.
  m_strScanner.clear();
  m_strPrinter.clear();
  m_strFilePath.clear();
  m_pFolder->setText(QString::fromStdString(m_strFolder));
  m_pScanner->clear();
  m_pPrinter->clear();
  EnableOk(false);
}

void CAdjustFileSelectDlg::OnBrowse()
{
  // After a cancelled file dialog start still holds the remembered file, so the list is filled
  // from its folder either way.
  QFileInfo start(QString::fromStdString(RememberedFile(kReadKey)));
  const std::string path = ChooseColorFile(this, CafChoice(true, start.absoluteFilePath().toStdString()));
  if (!path.empty())
  {
    WriteProfileString(kSection, kReadKey, path.c_str());
    start = QFileInfo(QString::fromStdString(path));
  }
  const QString name = start.completeBaseName();
  m_strFolder = (start.absolutePath() + QLatin1Char('/')).toStdString();
  m_pFolder->setText(QString::fromStdString(m_strFolder));

  {
    // Clearing, adding and selecting would each be able to emit currentRowChanged and read a
    // header from a half-built list. The signals stay blocked to the end of this scope.
    QSignalBlocker block(m_pList);
    m_pList->clear();
    const QDir folder(start.absolutePath());
    for (const QString& file : folder.entryList({QStringLiteral("*.caf")}, QDir::Files, QDir::Name))
      m_pList->addItem(file);
    m_pList->setCurrentRow(-1);
    // The name is compared without regard to case, so "Test.caf" also finds "test.CAF". Without a
    // match no row is current and OK ends up disabled.
    const QString wanted = name + QStringLiteral(".caf");
    for (int row = 0; row < m_pList->count(); ++row)
      if (m_pList->item(row)->text().startsWith(wanted, Qt::CaseInsensitive))
      {
        m_pList->setCurrentRow(row);
        break;
      }
  }
  // Called by hand, because the selection above was made with the signals blocked.
  OnSelChangeFileList();
}

void CAdjustFileSelectDlg::OnSelChangeFileList()
{
  QListWidgetItem* item = m_pList->currentItem();
  // A row can be current without being selected, so both are tested.
  if (!item || !item->isSelected())
  {
    m_pComment->setPlainText(QString::fromStdString(LoadString(IDS_NOTHING_SELECTED)));
    ClearFileInfo();
    return;
  }
  const std::string path = m_strFolder + item->text().toStdString();
  CAFTEXTS texts;
  const int got = ReadColorAdjustHeader(path, &texts);
  if (got != 0)
  {
    // -1 means the file could not be opened; any other nonzero result means it is not an adjust
    // data file.
    m_pComment->setPlainText(
      QString::fromStdString(LoadString(got == -1 ? IDS_CANNOT_OPEN_FILE : IDS_NOT_ADJUST_FILE)));
    ClearFileInfo();
    return;
  }
  // The path is stored only after the header was read, together with enabling OK. ClearFileInfo
  // undoes both, so OK never returns a file that failed the test.
  m_strFilePath = path;
  m_strScanner = texts.scanner;
  m_strPrinter = texts.printer;
  m_strComment = texts.comment;
  ShowMembers();
  EnableOk(true);
}

std::string RunAdjustFileSelectDlg(QWidget* parent)
{
  CAdjustFileSelectDlg dialog(parent);
  // Cancelling the file dialog opened here does not end the selection; the dialog still appears
  // with the remembered folder.
  dialog.OnInitDialog();
  return RunModalDialog(&dialog) == IDOK ? dialog.m_strFilePath : std::string();
}
