/*
 * Counts the dots of a RIP file ink by ink and shows one ink at a time as a bar chart, a dot count
 * and an ink volume. OnCount loads the file into m_stats and fills the ink list; ShowInk then
 * draws on those counters alone, so another ink or drop size needs no second read. Brows only
 * fills in the file name, and Save writes a report of what was last counted.
 */
#include "rip/gui/RipFileInfoDlg.h"

#include "imaging/AppState.h"
#include "platform/core/Exceptions.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "rip/RipFilePrint.h"
#include "workbench/DesignFileDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both ends are allowed; the same pair goes into the message for a wrong entry.
constexpr int kMinDrop = 1, kMaxDrop = 300;

const DIALOGTEXT kTitle = {"RIP File Info", "RIP 文件信息", "RIP 檔案資訊"};
const DIALOGTEXT kFileLabel = {"Rip file name:", "RIP 文件名:", "RIP 檔案名稱:"};
const DIALOGTEXT kBrowse = {"Brows", "浏览", "瀏覽"};
const DIALOGTEXT kInkName = {"Ink Name:", "墨水名称:", "墨水名稱:"};
const DIALOGTEXT kInkNumber = {"Ink Number:", "墨点数:", "墨點數:"};
const DIALOGTEXT kInkSize = {"Ink Size\xEF\xBC\x9A", "墨滴大小\xEF\xBC\x9A", "墨滴大小\xEF\xBC\x9A"};
const DIALOGTEXT kVolume = {"Ink(mL/m2):", "墨量(mL/m2):", "墨量(mL/m2):"};
const DIALOGTEXT kCount = {"Count", "统计", "統計"};
const DIALOGTEXT kSave = {"Save", "保存", "儲存"};
const DIALOGTEXT kChooseTitle = {"Open", "打开", "開啟"};
const DIALOGTEXT kSaveTitle = {"Save As", "另存为", "另存新檔"};

// The dialog's progress bar as the statistics' progress.
class CBarProgress : public CRipStatsProgress
{
public:
  explicit CBarProgress(QProgressBar* bar) : m_pBar(bar) {}
  // An upper end below the lower one is raised to it: SetRange(5, 3) sets 5 to 5.
  void SetRange(int lower, int upper) override { m_pBar->setRange(lower, std::max(upper, lower)); }
  void SetPos(int pos) override { m_pBar->setValue(pos); }

private:
  // Borrowed from the dialog, which must outlive this object.
  QProgressBar* m_pBar;
};

// The file dialog of Brows and Save: "ripfileinfo" with the extension in
// the program folder.
std::string ChooseFile(BOOL open, const DIALOGTEXT& title, const std::string& extension, QWidget* parent)
{
  const std::string& folder = AppState().m_szAppDir;
  const std::string name = "ripfileinfo." + extension;
  DESIGNFILEDIALOG request;
  request.bOpen = open;
  request.strTitle = DialogText(title).toStdString();
  request.aFilters = {{"RipfileInfo File(*." + extension + ")", "*." + extension}};
  request.strInitialDir = folder;
  // The empty case is tested first because back() needs at least one character. The slash is added
  // only when missing: "/opt/app" with "rip" gives "/opt/app/ripfileinfo.rip".
  request.strFileName = folder.empty() ? name : folder + (folder.back() == '/' ? "" : "/") + name;
  return RunFileDialog(request, parent);
}

} // namespace

// Gives two bars for each bucket, blank first and ink second, so an even index in the result is a
// blank bar and an odd one an ink bar. CRipInfoChart::paintEvent picks its colours by that order.
std::vector<RIPCHARTBAR> RipChartBars(const std::uint64_t* blank, const std::uint64_t* ink, int width, int height)
{
  constexpr int B = CRipFileStats::kBuckets;
  // B slots of width u with a gap of u before, between and after them make 2B+1 units. With u = 10
  // the first slot spans 10 to 20, split at 15 between blank and ink, and the second starts at 30.
  // The remainder of the division stays free at the right.
  const int u = width / (2 * B + 1);
  // Each series is scaled to its own largest counter, so a blank bar and an ink bar of equal
  // height need not stand for equal counts.
  const std::uint64_t m0 = *std::max_element(blank, blank + B);
  const std::uint64_t m1 = *std::max_element(ink, ink + B);
  // With height 150, a counter of 50 against a largest of 200 rises 37 pixels, 37.5 cut down. A
  // series of zeros has no largest value to divide by and stays flat.
  auto rise = [height](std::uint64_t counter, std::uint64_t most) {
    return most ? static_cast<int>(static_cast<double>(height) * static_cast<double>(counter) / static_cast<double>(most))
                : 0;
  };
  std::vector<RIPCHARTBAR> bars;
  for (int k = 0; k < B; ++k)
  {
    const int x = u + 2 * u * k;
    // y grows downwards, so the top is the height less the rise; a zero counter gives top equal to
    // bottom.
    bars.push_back({x, height - rise(blank[k], m0), x + u / 2, height});
    bars.push_back({x + u / 2, height - rise(ink[k], m1), x + u, height});
  }
  return bars;
}

CRipInfoChart::CRipInfoChart(QWidget* parent) : QWidget(parent) {}

// Copies the counters, so later repaints do not depend on the caller's arrays. Both must hold
// kBuckets entries.
void CRipInfoChart::SetCounters(const std::uint64_t* blank, const std::uint64_t* ink)
{
  std::copy(blank, blank + CRipFileStats::kBuckets, m_blank.begin());
  std::copy(ink, ink + CRipFileStats::kBuckets, m_ink.begin());
  m_bShown = true;
  update();
}

void CRipInfoChart::Clear()
{
  // The old counters stay in place; the flag alone keeps them from being drawn.
  m_bShown = false;
  update();
}

void CRipInfoChart::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.setPen(Qt::black);
  painter.setBrush(Qt::white);
  // A one-pixel outline reaches one pixel past the given width and height, hence the -1 here and
  // for the bars below. A bar from 15 to 20 covers pixels 15 to 19.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (!m_bShown)
    return;
  const std::vector<RIPCHARTBAR> bars = RipChartBars(m_blank.data(), m_ink.data(), width(), height());
  for (std::size_t i = 0; i < bars.size(); ++i)
  {
    const RIPCHARTBAR& b = bars[i];
    // An empty bar would still leave an outline on the base line.
    if (b.top >= b.bottom)
      continue;
    painter.setBrush(i % 2 ? Qt::black : Qt::white);
    painter.drawRect(b.left, b.top, b.right - b.left - 1, b.bottom - b.top - 1);
  }
}

CRipFileInfoDlg::CRipFileInfoDlg(QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kTitle));
  m_pFile = new QLineEdit(this);
  SetDlgItemID(m_pFile, IDC_FILE);
  m_pFile->setMinimumWidth(280);
  m_pBrowse = new QPushButton(DialogText(kBrowse), this);
  SetDlgItemID(m_pBrowse, IDC_BROWSE);
  m_pChart = new CRipInfoChart(this);
  SetDlgItemID(m_pChart, IDC_CHART);
  m_pChart->setMinimumSize(315, 150);
  m_pInk = new QComboBox(this);
  SetDlgItemID(m_pInk, IDC_INK);
  m_pDots = new QLabel(this);
  SetDlgItemID(m_pDots, IDC_DOTS);
  // Starts from m_nDropSize, so that the field and the value used for the volume agree from the
  // beginning.
  m_pDrop = new QLineEdit(QString::number(m_nDropSize), this);
  SetDlgItemID(m_pDrop, IDC_DROP);
  m_pVolume = new QLabel(this);
  SetDlgItemID(m_pVolume, IDC_VOLUME);
  m_pProgress = new QProgressBar(this);
  SetDlgItemID(m_pProgress, IDC_PROGRESS);
  m_pProgress->setTextVisible(false);
  m_pProgress->setValue(0);
  m_pCount = new QPushButton(DialogText(kCount), this);
  SetDlgItemID(m_pCount, IDC_COUNT);
  m_pSave = new QPushButton(DialogText(kSave), this);
  SetDlgItemID(m_pSave, IDC_SAVE);
  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  SetDlgItemID(ok, IDOK);
  ok->setDefault(true);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(DialogText(kFileLabel), this));
  fileRow->addWidget(m_pFile, 1);
  fileRow->addWidget(m_pBrowse);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(DialogText(kInkName), this), 0, 0);
  grid->addWidget(m_pInk, 0, 1);
  grid->addWidget(new QLabel(DialogText(kInkNumber), this), 1, 0);
  grid->addWidget(m_pDots, 1, 1);
  grid->addWidget(new QLabel(DialogText(kInkSize), this), 2, 0);
  auto* dropRow = new QHBoxLayout;
  dropRow->addWidget(m_pDrop);
  dropRow->addWidget(new QLabel(QStringLiteral("pl"), this));
  grid->addLayout(dropRow, 2, 1);
  grid->addWidget(new QLabel(DialogText(kVolume), this), 3, 0);
  grid->addWidget(m_pVolume, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_pCount);
  buttons->addWidget(m_pSave);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  auto* middle = new QHBoxLayout;
  middle->addWidget(m_pChart, 1);
  middle->addLayout(grid);
  auto* all = new QVBoxLayout(this);
  all->addLayout(fileRow);
  all->addLayout(middle, 1);
  all->addWidget(m_pProgress);
  all->addLayout(buttons);

  connect(m_pBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(m_pCount, &QPushButton::clicked, this, [this] { RunCommand([this] { OnCount(); }); });
  // OnSave reports a failed write by throwing, and an exception should not travel through Qt's
  // signal delivery, so the command goes through RunCommand.
  connect(m_pSave, &QPushButton::clicked, this, [this] { RunCommand([this] { OnSave(); }); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_pInk, &QComboBox::currentIndexChanged, this, [this] { OnInkChanged(); });
  // textEdited is sent for typing only, not for setText, and at each keystroke, so the volume
  // follows while the size is entered.
  connect(m_pDrop, &QLineEdit::textEdited, this, [this] { OnInkChanged(); });
}

// The controls are deleted after m_stats and the other members, so their signals are cut off while
// the handlers still have data to work on.
CRipFileInfoDlg::~CRipFileInfoDlg()
{
  DisconnectControls(this);
}

void CRipFileInfoDlg::OnBrowse()
{
  const std::string chosen = ChooseFile(TRUE, kChooseTitle, "rip", this);
  // Cancel gives an empty name and leaves the field as it was.
  if (!chosen.empty())
    m_pFile->setText(QString::fromStdString(chosen));
}

void CRipFileInfoDlg::OnCount()
{
  const std::string path = m_pFile->text().trimmed().toStdString();
  // Clearing the list changes its index, which would otherwise run OnInkChanged on the old
  // counters and could bring up the range message.
  m_pInk->blockSignals(true);
  m_pInk->clear();
  m_pInk->blockSignals(false);
  // With no file name nothing is loaded, and the list is filled again from the counters already
  // held.
  if (!path.empty())
  {
    CBarProgress progress(m_pProgress);
    m_stats.SetProgress(&progress);
    // Count runs only after a successful Load.
    const bool counted = m_stats.Load(path) && m_stats.Count();
    // The progress object lives only in this block, so m_stats must let go of it before the block
    // ends, whether the count succeeded or not.
    m_stats.SetProgress(nullptr);
    if (!counted)
    {
      // Drops what a failed run left behind, so neither the display nor Save can use half-counted
      // data.
      m_stats.Reset();
      ShowInk(-1);
      AfxMessageBox(RIP_READ_ERROR);
      return;
    }
  }
  m_pInk->blockSignals(true);
  for (int i = 0; i < m_stats.m_nInks; ++i)
    m_pInk->addItem(QString::fromStdString(m_stats.m_strInkName[i]));
  m_pInk->blockSignals(false);
  if (m_stats.m_nInks > 0)
    m_pInk->setCurrentIndex(0);
  // The first item added to an empty box becomes current while signals are blocked, so
  // setCurrentIndex(0) changes nothing and sends nothing. The display is therefore refreshed by
  // hand; with no inks the index is -1 and the fields are cleared.
  ShowInk(m_pInk->currentIndex());
}

void CRipFileInfoDlg::OnInkChanged()
{
  bool ok = false;
  const QString text = m_pDrop->text().trimmed();
  const int drop = text.toInt(&ok);
  // 300 is taken, while 301 or "abc" brings the message and keeps the last good size. An empty
  // field is passed over silently, so that the user can clear it and type a new number. The ink is
  // shown again in each case with the size then in force.
  if (ok && drop >= kMinDrop && drop <= kMaxDrop)
    m_nDropSize = drop;
  else if (ok || !text.isEmpty())
    AfxMessageBox(IntegerRangeText(kMinDrop, kMaxDrop), MB_OK | MB_ICONEXCLAMATION);
  ShowInk(m_pInk->currentIndex());
}

void CRipFileInfoDlg::ShowInk(int ink)
{
  // Covers -1 from an empty list as well as an index past the counted inks, so the arrays below
  // are read only within their filled part.
  if (ink < 0 || ink >= m_stats.m_nInks)
  {
    m_pChart->Clear();
    m_pDots->clear();
    m_pVolume->clear();
    return;
  }
  // The first index of m_nRuns selects the series: 0 goes to the blank bars, 1 to the ink bars.
  m_pChart->SetCounters(m_stats.m_nRuns[0][ink], m_stats.m_nRuns[1][ink]);
  const std::uint64_t dots = m_stats.m_nDots[ink];
  m_pDots->setText(QString::fromStdString(CRipFileStats::FormatDotCount(dots)));
  m_pVolume->setText(QString::fromStdString(CRipFileStats::FormatInkVolume(dots, m_nDropSize, m_stats.m_dArea)));
}

void CRipFileInfoDlg::OnSave()
{
  // Without a completed count there is nothing to report, and the file dialog does not open.
  if (m_stats.m_nInks <= 0)
    return;
  const std::string chosen = ChooseFile(FALSE, kSaveTitle, "dat", this);
  // A cancelled choice ends quietly; only a report that could not be written raises the exception.
  if (!chosen.empty() && !m_stats.SaveReport(chosen))
    ThrowFileException(CFileException::genericException, chosen);
}

BOOL RunRipFileInfoDlg(QWidget* parent)
{
  CRipFileInfoDlg dialog(parent);
  return RunModalDialog(&dialog) == IDOK ? TRUE : FALSE;
}
