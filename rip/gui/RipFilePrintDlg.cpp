/*
 * Shows the queue of RIP jobs and turns button, menu and list actions into calls on the printer.
 * After a change to the queue the list is rebuilt from a copy of it, and the information panel
 * follows the selected number, m_nSelected, which ties list, panel and commands together. Calls
 * from the printer's threads are posted as lambdas, so widgets and m_nSelected are touched by the
 * user-interface thread alone. The printer must be stopped before the dialog's members go.
 */
#include "rip/gui/RipFilePrintDlg.h"

#include "imaging/AppState.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ColumnListCtrl.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/Resources.h"
#include "rip/PrinterRegistry.h"
#include "rip/gui/AddRipJobDlg.h"
#include "rip/gui/JobImagePreviewWnd.h"
#include "rip/gui/PrinterSetDlg.h"

#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace {

// Each entry gives English, Simplified Chinese and Traditional Chinese, in that order.
const DIALOGTEXT kTitle = {"RIP File Print", "RIP 文件打印", "RIP 檔案列印"};
const DIALOGTEXT kCurrentPrint = {"Current Print", "当前打印机", "目前印表機"};
const DIALOGTEXT kJobInfo = {"Job Info", "作业信息", "工作資訊"};
const DIALOGTEXT kPrinterLabel = {"Printer:", "打印机:", "印表機:"};
const DIALOGTEXT kModeLabel = {"Resolution:", "分辨率:", "解析度:"};
const DIALOGTEXT kSizeLabel = {"Size:", "尺寸:", "尺寸:"};
const DIALOGTEXT kOffsetLabel = {"Offset:", "偏移:", "偏移:"};
const DIALOGTEXT kFileLabel = {"RIP File:", "RIP 文件:", "RIP 檔案:"};
const DIALOGTEXT kCopyDistanceLabel = {"Copy Distance:", "副本间距:", "副本間距:"};
const DIALOGTEXT kCopiesLabel = {"Copy Number:", "份数:", "份數:"};
const DIALOGTEXT kSetup = {"Setup...", "设置...", "設定..."};
const DIALOGTEXT kExit = {"Exit", "退出", "結束"};
const DIALOGTEXT kCancelCurrent = {"Cancel Current", "取消当前", "取消目前"};
const DIALOGTEXT kAddJob = {"Add Job", "添加作业", "新增工作"};
const DIALOGTEXT kPrint = {"Print", "打印", "列印"};
// %1 takes the job number and %2 the file name; a translation must keep both markers, as JobEnded
// fills them one after the other.
const DIALOGTEXT kJobPrinted = {"Job %1 printed: %2", "作业 %1 已打印: %2", "工作 %1 已列印: %2"};
const DIALOGTEXT kJobStopped = {"Job %1 stopped before its end, waiting again: %2", "作业 %1 未打印完, 重新等待: %2",
                                "工作 %1 未列印完, 重新等待: %2"};
// The widest the job list grows to show every column.
constexpr int kMaxListWidth = 900;

// A local static is built at its first use, so a runner can be set at any time. While it is empty,
// OnListRightClick opens the real menu.
CRipFilePrintDlg::MenuRunner& Runner()
{
  static CRipFilePrintDlg::MenuRunner runner;
  return runner;
}

// fromStdString reads the bytes as UTF-8, so strings passed here must be in that encoding.
QString Text(const std::string& s)
{
  return QString::fromStdString(s);
}

// "Copy%d" of the string table with the copy's number; without a number,
// the word alone.
QString CopyText(std::optional<int> copy)
{
  std::string text = LoadString(CRipFilePrintDlg::IDS_COPY_NUMBER);
  // Copy 3 turns "Copy%d" into "Copy3". A string without the marker is shown as it stands.
  if (const size_t at = text.find("%d"); at != std::string::npos)
    text.replace(at, 2, copy ? std::to_string(*copy) : std::string());
  return Text(text);
}

// Strips the padding of a fixed-width number: 2 under "%10.2f" comes as six blanks and "2.00", and
// leaves as "2.00". A string of blanks only becomes empty, since erase then runs to the end.
std::string Trimmed(std::string s)
{
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

} // namespace

// Hands back the previous runner, so a caller can put it back when done.
CRipFilePrintDlg::MenuRunner CRipFilePrintDlg::SetMenuRunner(MenuRunner runner)
{
  return std::exchange(Runner(), std::move(runner));
}

// The printer receives this dialog as its sink before the widgets exist. That works because the
// sink methods only post, and the posted calls wait for the event loop. The length unit is read
// once here, so a later change of units does not reach an open dialog.
CRipFilePrintDlg::CRipFilePrintDlg(QWidget* parent)
  : QDialog(parent), m_printer(this, AppState().m_nUnits)
{
  setWindowTitle(DialogText(kTitle));
  auto label = [this](int id) {
    auto* l = new QLabel(this);
    SetDlgItemID(l, id);
    return l;
  };
  auto button = [this](int id, const QString& text) {
    auto* b = new QPushButton(text, this);
    SetDlgItemID(b, id);
    return b;
  };
  m_pPrinter = label(IDC_PRINTER);
  m_pMode = label(IDC_MODE);
  m_pJobPrinter = label(IDC_JOB_PRINTER);
  m_pJobMode = label(IDC_JOB_MODE);
  m_pJobSize = label(IDC_JOB_SIZE);
  m_pJobOffset = label(IDC_JOB_OFFSET);
  m_pJobFile = label(IDC_JOB_FILE);
  m_pCopyDistance = label(IDC_COPY_DISTANCE);
  m_pCopies = label(IDC_COPIES);
  m_pCopy = label(IDC_COPY);
  m_pCopy->setText(CopyText(std::nullopt));
  m_pPercent = label(IDC_PERCENT);
  m_pPercent->setText(QStringLiteral("100%"));
  m_pSetup = button(IDC_SETUP, DialogText(kSetup));
  m_pExit = button(IDCANCEL, DialogText(kExit));
  m_pContinuous = button(IDC_CONTINUOUS, Text(LoadString(IDS_CONTINUOUS)));
  m_pCancelCurrent = button(IDC_CANCEL_CURRENT, DialogText(kCancelCurrent));
  // Stays greyed until PrintingChanged reports a running print.
  m_pCancelCurrent->setEnabled(false);
  m_pAddJob = button(IDC_ADD_JOB, DialogText(kAddJob));
  m_pPrint = new QPushButton(DialogText(kPrint), this);
  m_pPrint->setEnabled(false);
  m_pStatus = new QLabel(this);

  auto* current = new QGroupBox(DialogText(kCurrentPrint), this);
  auto* currentGrid = new QGridLayout(current);
  currentGrid->addWidget(new QLabel(DialogText(kPrinterLabel), current), 0, 0);
  currentGrid->addWidget(m_pPrinter, 0, 1);
  currentGrid->addWidget(new QLabel(DialogText(kModeLabel), current), 1, 0);
  currentGrid->addWidget(m_pMode, 1, 1);

  auto* info = new QGroupBox(DialogText(kJobInfo), this);
  auto* infoGrid = new QGridLayout(info);
  int row = 0;
  // The seven pairs fill rows 0 to 6, which leaves row at 7 for the copy and percentage line below
  // them.
  for (auto [text, field] : {std::pair{&kPrinterLabel, m_pJobPrinter}, {&kModeLabel, m_pJobMode},
                             {&kSizeLabel, m_pJobSize}, {&kOffsetLabel, m_pJobOffset}, {&kFileLabel, m_pJobFile},
                             {&kCopyDistanceLabel, m_pCopyDistance}, {&kCopiesLabel, m_pCopies}})
  {
    infoGrid->addWidget(new QLabel(DialogText(*text), info), row, 0);
    infoGrid->addWidget(field, row, 1);
    ++row;
  }
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(m_pCopy);
  progressRow->addWidget(m_pPercent);
  infoGrid->addLayout(progressRow, row, 0, 1, 2);

  m_pPreview = new CJobImagePreviewWnd(this);
  SetDlgItemID(m_pPreview, IDC_PREVIEW);
  m_pPreview->setMinimumSize(180, 140);
  auto* previewFrame = new QVBoxLayout;
  previewFrame->setContentsMargins(4, 4, 4, 4);
  previewFrame->addWidget(m_pPreview);

  m_pList = new CColumnListCtrl(this, IDD);
  SetDlgItemID(m_pList, IDC_LIST);
  m_pList->SetColumns(LoadString(IDS_COLUMNS));
  m_pList->LoadColumnWidths();
  m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
  // FitColumns measures the header sections, so it must come after the columns are made and their
  // widths set.
  FitColumns();

  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {m_pSetup, m_pContinuous, m_pPrint, m_pCancelCurrent, m_pAddJob, m_pExit})
    buttons->addWidget(b);
  buttons->addStretch(1);

  auto* topRow = new QHBoxLayout;
  auto* infoColumn = new QVBoxLayout;
  infoColumn->addWidget(current);
  infoColumn->addWidget(info);
  topRow->addLayout(infoColumn, 1);
  topRow->addLayout(previewFrame, 1);
  topRow->addLayout(buttons);
  auto* all = new QVBoxLayout(this);
  all->addLayout(topRow);
  all->addWidget(m_pList, 1);
  all->addWidget(m_pStatus);

  connect(m_pSetup, &QPushButton::clicked, this, [this] { RunCommand([this] { OnSetup(); }); });
  connect(m_pExit, &QPushButton::clicked, this, [this] { reject(); });
  connect(m_pContinuous, &QPushButton::clicked, this, [this] { OnContinuous(); });
  connect(m_pCancelCurrent, &QPushButton::clicked, this, [this] { OnCancelCurrent(); });
  connect(m_pAddJob, &QPushButton::clicked, this, [this] { RunCommand([this] { OnAddJob(); }); });
  connect(m_pPrint, &QPushButton::clicked, this, [this] { OnPrint(); });
  connect(m_pList, &QTreeWidget::itemClicked, this, [this] { OnListClick(); });
  // A double click also sends itemClicked; the repeated call finds the job already selected and
  // does nothing.
  connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnListClick(); });
  connect(m_pList, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { OnListRightClick(pos); });

  // ShowPrinter reads what LoadPrinter has set, so it comes second. Polling starts last, when
  // every widget is in place.
  RunCommand([this] { m_printer.LoadPrinter(); });
  ShowPrinter();
  m_printer.StartPoll();
}

// Stop cannot be left to the destructor of m_printer: m_bListPending is declared after it and so
// destroyed before it, while a worker could still be calling JobsChanged.
CRipFilePrintDlg::~CRipFilePrintDlg()
{
  m_printer.Stop();
  DisconnectControls(this);
}

// Escape and the window's close button arrive here too, even while Exit is greyed during a print.
// The destructor calls Stop again, so Stop must bear being called twice.
void CRipFilePrintDlg::reject()
{
  m_printer.Stop();
  QDialog::reject();
}

void CRipFilePrintDlg::ShowPrinter()
{
  m_pPrinter->setText(Text(m_printer.GetPrinterName()));
  m_pMode->setText(Text(m_printer.GetModeText()));
}

void CRipFilePrintDlg::OnSetup()
{
  CPrinterRegistry registry;
  if (!registry.LoadPrinterList())
  {
    AfxMessageBox(IDS_INSTALL_PRINTER);
    return;
  }
  // The setup dialog is handed to LoadPrinter as a callback instead of being run first; the labels
  // are refreshed afterwards because the printer or mode may have changed.
  m_printer.LoadPrinter([this] { RunPrinterSetDlg(this); });
  ShowPrinter();
}

void CRipFilePrintDlg::OnAddJob()
{
  CAddRipJobDlg dialog(this);
  // OK with an empty file name counts as a cancel.
  if (RunModalDialog(&dialog) != IDOK || dialog.m_strFileName.empty())
    return;
  const int id = m_printer.AddJob(dialog.m_strFileName, dialog.m_dCopyDistance, dialog.m_dCopies, dialog.m_dOffset);
  // Job numbers start above 0, so 0 can report a file that could not be added; the list and the
  // selection are then left as they were.
  if (!id)
  {
    AfxMessageBox(RIP_READ_ERROR);
    return;
  }
  m_nSelected = id;
  UpdateJobList();
  ShowJobInfo(id);
}

void CRipFilePrintDlg::OnCancelCurrent()
{
  // Nothing is sent while the question is open.
  m_printer.SetPause(true);
  // On Yes the cancel is placed before the pause is lifted, so the print does not resume in
  // between. The pause must end on both answers, or a print kept by No would stay halted.
  if (AfxMessageBox(IDS_RIP_CANCEL_QUESTION, MB_YESNO) == IDYES)
    m_printer.CancelCurrent();
  m_printer.SetPause(false);
}

void CRipFilePrintDlg::OnPrint()
{
  // The button can still be enabled for a moment after a print begins, since PrintingChanged greys
  // it through a posted call.
  if (m_printer.IsPrinting())
    return;
  // The selection is -1 when there is none; it is passed on as 0, which asks for no particular
  // job.
  m_printer.StartNextJob(m_nSelected > 0 ? m_nSelected : 0);
  UpdateJobList();
}

void CRipFilePrintDlg::FitColumns()
{
  // The Status column, last, must be in sight without scrolling: the list
  // is as wide as its columns up to a limit, beyond which the file name
  // column gives way.
  QHeaderView* header = m_pList->header();
  int columns = 0;
  for (int i = 0; i < header->count(); ++i)
    columns += header->sectionSize(i);
  if (columns > kMaxListWidth && header->count() > 1)
  {
    // With columns of 1100 in all and a name column of 400, the excess of 200 leaves the name 200
    // and the total 900. A name column of 250 would fall to 50 but is held at 80, so the total
    // stays at 930; hence the new count below.
    m_pList->setColumnWidth(1, std::max(80, header->sectionSize(1) - (columns - kMaxListWidth)));
    columns = 0;
    for (int i = 0; i < header->count(); ++i)
      columns += header->sectionSize(i);
  }
  // Room for the frame on both sides and for a vertical scroll bar, which would otherwise cover
  // part of the last column.
  const int chrome = 2 * m_pList->frameWidth() + m_pList->verticalScrollBar()->sizeHint().width();
  m_pList->setMinimumSize(std::max(560, columns + chrome), 160);
}

void CRipFilePrintDlg::OnContinuous()
{
  const bool on = !m_printer.IsContinuous();
  m_printer.SetContinuous(on);
  // The button names what the next click will do, not the present state.
  m_pContinuous->setText(Text(LoadString(on ? IDS_STOP_PRINT : IDS_CONTINUOUS)));
}

// Reads the job number back from the text of column 0, so that column must hold the plain number.
// toInt gives 0 for other text, the same answer as for no row.
int CRipFilePrintDlg::CurrentRowJob() const
{
  const QTreeWidgetItem* item = m_pList->currentItem();
  return item ? item->text(0).toInt() : 0;
}

// Searches by job number because sorting can put rows in another order than the queue.
// setCurrentItem sends no itemClicked, so this does not lead back into OnListClick.
void CRipFilePrintDlg::SelectRow(int id)
{
  for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
  {
    QTreeWidgetItem* item = m_pList->topLevelItem(i);
    if (item->text(0).toInt() == id)
    {
      m_pList->setCurrentItem(item);
      return;
    }
  }
  m_pList->clearSelection();
}

void CRipFilePrintDlg::OnListClick()
{
  const int id = CurrentRowJob();
  if (id && id != m_nSelected)
    ShowJobInfo(id);
}

void CRipFilePrintDlg::OnListRightClick(const QPoint& pos)
{
  // A right click beside the rows keeps the present selection, and the menu then acts on that job.
  if (QTreeWidgetItem* item = m_pList->itemAt(pos))
  {
    m_pList->setCurrentItem(item);
    OnListClick();
  }
  const int state = m_printer.Queue().GetJobState(m_nSelected);
  if (m_nSelected <= 0 || !state)
    return;
  // The menu is deleted when this method returns, so the chosen action has to be used before then.
  std::unique_ptr<QMenu> menu(MakePopupMenu(IDR_JOB_MENU, this));
  const std::vector<unsigned> greyed = RipJobMenuGreyed(state, m_printer.IsPrinting());
  for (QAction* action : menu->actions())
    if (!action->isSeparator())
      action->setEnabled(std::find(greyed.begin(), greyed.end(), action->data().toUInt()) == greyed.end());
  // The position comes in viewport coordinates, as itemAt expects; mapping it from the list itself
  // would shift the menu by the header and frame.
  const QPoint at = m_pList->viewport()->mapToGlobal(pos);
  QAction* chosen = Runner() ? Runner()(menu.get(), at) : menu->exec(at);
  // A runner set by SetMenuRunner may return a greyed action, which a real menu would not let the
  // user choose.
  if (chosen && chosen->isEnabled())
    OnJobCommand(chosen->data().toUInt());
}

void CRipFilePrintDlg::OnJobCommand(UINT id)
{
  CRipJobQueue& queue = m_printer.Queue();
  switch (id)
  {
  case ID_RIPJOB_CANCEL:
    queue.SetState(m_nSelected, RIPJOB_CANCEL);
    break;
  case ID_RIPJOB_CONTINUE:
    queue.SetState(m_nSelected, RIPJOB_WAITING);
    break;
  case ID_RIPJOB_DELETE:
    // A successful delete refreshes the display itself and returns; a refused one falls through to
    // the common refresh.
    if (queue.Delete(m_nSelected))
    {
      UpdateJobList();
      ShowJobInfo(0);
      return;
    }
    break;
  case ID_RIPJOB_UPGRADE:
    // Numbers follow the place in the queue: job 3, once raised, is job 2, so the selection moves
    // down by one to stay on the same job.
    if (queue.RaiseJob(m_nSelected))
      m_nSelected -= 1;
    break;
  case ID_RIPJOB_PRINT:
    if (!m_printer.IsPrinting())
      m_printer.StartNextJob(m_nSelected);
    break;
  default:
    return;
  }
  UpdateJobList();
}

void CRipFilePrintDlg::UpdateJobList()
{
  // Cleared before the queue is read: a change arriving after this posts another rebuild. Cleared
  // afterwards, it could wipe out the mark of a change that the copy below had missed.
  m_bListPending = false;
  const std::vector<CRipJob> jobs = m_printer.Queue().Jobs();
  m_pList->DeleteAllRows();
  // The state's value is also the number of its text in the string table, so a new state needs a
  // string under the same number.
  for (const CRipJob& job : jobs)
    m_pList->AddRow({std::to_string(job.m_nId), job.m_strFileName,
                     RipLengthText(job.m_dCopyDistance, m_printer.Unit(), "%7.2f") +
                       m_printer.Unit().strText,
                     Trimmed(CLocaleFormat("%10.2f", job.m_dCopies)), LoadString(job.m_nState)});
  m_pList->Resort();
  m_pPrint->setEnabled(!m_printer.IsPrinting() && !jobs.empty());
  // A selected job that left the list gives its place to the first.
  const bool selectedGone =
    std::none_of(jobs.begin(), jobs.end(), [this](const CRipJob& j) { return j.m_nId == m_nSelected; });
  if (selectedGone)
    ShowJobInfo(0);
  else
  {
    SelectRow(m_nSelected);
    ShowJobInfo(m_nSelected);
  }
}

// For 0 the first job is taken in queue order, which may not be the top row of a sorted list. The
// job is a copy, so later changes by the workers do not alter it here.
void CRipFilePrintDlg::ShowJobInfo(int id)
{
  std::optional<CRipJob> job;
  if (id == 0)
  {
    const std::vector<CRipJob> jobs = m_printer.Queue().Jobs();
    if (!jobs.empty())
      job = jobs.front();
  }
  else
    job = m_printer.Queue().Find(id);
  if (!job)
  {
    // The progress of a job that left goes with it.
    for (QLabel* l : {m_pJobPrinter, m_pJobMode, m_pJobSize, m_pJobOffset, m_pJobFile, m_pCopyDistance, m_pCopies,
                      m_pCopy, m_pPercent})
      l->clear();
    m_pPreview->SetImage(nullptr, 0, 0);
    m_nSelected = -1;
    m_pList->clearSelection();
    return;
  }
  const bool newJob = job->m_nId != m_nSelected || m_pPreview->Displayed().isNull();
  m_nSelected = job->m_nId;
  m_pJobPrinter->setText(Text(job->m_strPrinter));
  m_pJobMode->setText(Text(job->m_strMode));
  m_pJobSize->setText(Text(job->m_strSize));
  m_pJobOffset->setText(Text(job->m_strOffset));
  m_pJobFile->setText(Text(job->m_strFileName));
  m_pCopyDistance->setText(
    Text(RipLengthText(job->m_dCopyDistance, m_printer.Unit(), "%7.2f") + m_printer.Unit().strText));
  m_pCopies->setText(Text(Trimmed(CLocaleFormat("%10.2f", job->m_dCopies))));
  if (newJob)
    m_pPreview->SetImage(job->m_pPreview && !job->m_pPreview->empty() ? job->m_pPreview->data() : nullptr,
                         job->m_nPreviewWidth, job->m_nPreviewHeight);
  // The job carries its own progress, so selecting one that is printing shows its position at
  // once, without waiting for the next Progress call.
  ShowProgress(job->m_nCurrentCopy, job->m_nPercent, job->m_nPreviewRow);
  SelectRow(m_nSelected);
}

// Several calls may carry the same copy and percentage, so the labels are written only when their
// text differs; the preview row is passed on each time.
void CRipFilePrintDlg::ShowProgress(int copy, int percent, int previewRow)
{
  const QString copyText = CopyText(copy);
  const QString percentText = QStringLiteral("%1%").arg(percent);
  if (m_pCopy->text() != copyText)
    m_pCopy->setText(copyText);
  if (m_pPercent->text() != percentText)
    m_pPercent->setText(percentText);
  m_pPreview->SetProgress(previewRow);
}

void CRipFilePrintDlg::JobsChanged()
{
  // One rebuild for a burst of changes.
  if (m_bListPending.exchange(true))
    return;
  QMetaObject::invokeMethod(
    this,
    [this] {
      // Finds the flag clear when a direct UpdateJobList has already shown the change, and skips
      // the second rebuild.
      if (m_bListPending)
        UpdateJobList();
    },
    Qt::QueuedConnection);
}

void CRipFilePrintDlg::Progress(int id, int copy, int percent, int previewRow)
{
  QMetaObject::invokeMethod(
    this,
    [this, id, copy, percent, previewRow] {
      // The test runs in the posted call, not in the worker, because m_nSelected is not atomic and
      // may have changed since the post.
      if (id == m_nSelected)
        ShowProgress(copy, percent, previewRow);
    },
    Qt::QueuedConnection);
}

void CRipFilePrintDlg::PrintingChanged(bool printing)
{
  QMetaObject::invokeMethod(
    this,
    [this, printing] {
      m_pSetup->setEnabled(!printing);
      m_pExit->setEnabled(!printing);
      m_pCancelCurrent->setEnabled(printing);
      // Applies the same rule as UpdateJobList, with the rows shown standing for the queue; keep
      // the two in step.
      m_pPrint->setEnabled(!printing && m_pList->topLevelItemCount() > 0);
    },
    Qt::QueuedConnection);
}

// The lambda holds its own copy of the file name, as the caller's string may be gone when it runs.
// The name is filled in last, so a percent sign in it is not taken for a marker.
void CRipFilePrintDlg::JobEnded(int id, const std::string& file, bool complete)
{
  QMetaObject::invokeMethod(
    this,
    [this, id, file, complete] {
      m_pStatus->setText(DialogText(complete ? kJobPrinted : kJobStopped).arg(id).arg(Text(file)));
    },
    Qt::QueuedConnection);
}

void CRipFilePrintDlg::Failure(std::exception_ptr failure)
{
  // The exception_ptr keeps the exception alive until the box is shown. With the dialog as
  // context, the call is dropped if the dialog is destroyed first.
  QMetaObject::invokeMethod(this, [failure] { ShowFailure(failure); }, Qt::QueuedConnection);
}

// The dialog lives on the stack, so its destructor has stopped the printer by the time this
// returns.
BOOL RunRipFilePrintDlg(QWidget* parent)
{
  CRipFilePrintDlg dialog(parent);
  return RunModalDialog(&dialog) == IDOK ? TRUE : FALSE;
}
