/*
 * Edits the default paper, tiling, test bar, image margin and mirror settings kept in the profile.
 * The constructor loads them and builds the fields. accept reads the fields into a local copy, and
 * only when every check passes does it update m_settings and write the profile.
 * RunPageSetupCommand can therefore ignore how the dialog ended.
 */
#include "jobs/gui/PaperSettingsDlg.h"

#include "jobs/JobLimits.h"
#include "jobs/PositionBarRules.h"
#include "jobs/gui/PlacementDlgs.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/ProgramRegistries.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Print Paper Set", "打印纸张设置", "列印紙張設定"};
const DIALOGTEXT kPaperSet = {"Paper Set", "纸张设置", "紙張設定"};
const DIALOGTEXT kPaperWidth = {"Paper Width:", "纸张宽度:", "紙張寬度:"};
const DIALOGTEXT kLeftMargin = {"Left Margin:", "左边距:", "左邊距:"};
const DIALOGTEXT kRightMargin = {"Right Margin:", "右边距:", "右邊距:"};
const DIALOGTEXT kAutoTile = {"Auto Tile Set", "自动拼贴设置", "自動拼貼設定"};
const DIALOGTEXT kOverlap = {"Overlap:", "重叠:", "重疊:"};
const DIALOGTEXT kTestBar = {"Test Bar", "测试条", "測試條"};
const DIALOGTEXT kColor = {"Color:", "颜色:", "顏色:"};
const DIALOGTEXT kWidth = {"Width:", "宽度:", "寬度:"};
const DIALOGTEXT kPosition = {"Position:", "位置:", "位置:"};
const DIALOGTEXT kDistance = {"Distance To Image:", "到图像距离:", "到影像距離:"};
const DIALOGTEXT kImageMargin = {"Image Margin", "图像边距", "影像邊距"};
const DIALOGTEXT kLeft = {"Left:", "左:", "左:"};
const DIALOGTEXT kRight = {"Right:", "右:", "右:"};
const DIALOGTEXT kTop = {"Top:", "上:", "上:"};
const DIALOGTEXT kBottom = {"Bottom:", "下:", "下:"};
const DIALOGTEXT kMirror = {"Mirror", "镜像", "鏡像"};
// The order is part of the stored data: nTestBarPos is the index in this table, from 0 for none to
// 3 for both sides. Moving an entry would change the meaning of settings already saved.
const DIALOGTEXT kPositions[4] = {
  {"none", "无", "無"}, {"Left", "左", "左"}, {"Right", "右", "右"}, {"Both", "两边", "兩邊"}};
const DIALOGTEXT kTooLarge = {PAPER_WIDTH_TOO_LARGE, "纸张宽度太大，宽度<=45米", "紙張寬度太大，寬度<=45公尺"};

} // namespace

// m_settings is read from the profile before the body runs, so each row below can take its
// starting value from it.
CPrintPaperSetDlg::CPrintPaperSetDlg(int nUnits, QWidget* parent)
    : QDialog(parent), m_nUnits(nUnits), m_settings(ReadPaperSettings(nUnits))
{
  setWindowTitle(DialogText(kTitle));
  // The labels use PaperDisplayUnit(nUnits) and not nUnits itself, and accept uses the same
  // conversion for its limits. The two must stay in step, or the limits would apply to another
  // unit than the one shown.
  const QString unit = QString::fromStdString(LoadString(JobUnitNameId(PaperDisplayUnit(nUnits))));
  // The row lambda advances this counter by reference, so the unit label ids follow the order of
  // the calls: paper width gets 1582, overlap 1585, test bar width 1586 and the bottom image
  // margin 1591. Reordering the calls, or adding a row with a unit in between, shifts the ids
  // after it.
  int nextUnitLabel = IDC_FIRST_UNIT;
  // A length row: label, edit, unit label.
  auto row = [&](QGroupBox* box, QGridLayout* grid, int r, const DIALOGTEXT& text, int id, double value,
                 bool withUnit = true) {
    grid->addWidget(new QLabel(DialogText(text), box), r, 0);
    auto* edit = new QLineEdit(box);
    SetDlgItemID(edit, id);
    edit->setText(FieldNumber(value));
    grid->addWidget(edit, r, 1);
    if (withUnit)
    {
      auto* label = new QLabel(unit, box);
      SetDlgItemID(label, nextUnitLabel++);
      grid->addWidget(label, r, 2);
    }
    return edit;
  };

  auto* paper = new QGroupBox(DialogText(kPaperSet), this);
  auto* paperGrid = new QGridLayout(paper);
  m_pMediaWidth = row(paper, paperGrid, 0, kPaperWidth, IDC_MEDIA_WIDTH, m_settings.dMediaWidth);
  m_pLeftMargin = row(paper, paperGrid, 1, kLeftMargin, IDC_LEFT_MARGIN, m_settings.dLeftMargin);
  m_pRightMargin = row(paper, paperGrid, 2, kRightMargin, IDC_RIGHT_MARGIN, m_settings.dRightMargin);

  auto* tile = new QGroupBox(DialogText(kAutoTile), this);
  auto* tileGrid = new QGridLayout(tile);
  m_pOverlap = row(tile, tileGrid, 0, kOverlap, IDC_OVERLAP, m_settings.dOverlap);

  auto* bar = new QGroupBox(DialogText(kTestBar), this);
  auto* barGrid = new QGridLayout(bar);
  // This row is made without a unit, so it uses up no unit label id and leaves the third column
  // free for the percent sign. The 0 is a placeholder that the next line replaces with the
  // whole-number setting.
  m_pBarColor = row(bar, barGrid, 0, kColor, IDC_BAR_COLOR, 0, false);
  m_pBarColor->setText(QString::number(m_settings.nTestBarColor));
  barGrid->addWidget(new QLabel(QStringLiteral("%"), bar), 0, 2);
  m_pBarWidth = row(bar, barGrid, 1, kWidth, IDC_BAR_WIDTH, m_settings.dTestBarWidth);
  barGrid->addWidget(new QLabel(DialogText(kPosition), bar), 2, 0);
  m_pBarPos = new QComboBox(bar);
  SetDlgItemID(m_pBarPos, IDC_BAR_POS);
  for (const DIALOGTEXT& t : kPositions)
    m_pBarPos->addItem(DialogText(t));
  // A stored position outside 0 to 3 is shown as the first entry, so a 7 in the profile appears as
  // none and is saved as 0 on the next OK.
  m_pBarPos->setCurrentIndex(m_settings.nTestBarPos >= 0 && m_settings.nTestBarPos < 4 ? m_settings.nTestBarPos : 0);
  barGrid->addWidget(m_pBarPos, 2, 1);
  m_pBarDis = row(bar, barGrid, 3, kDistance, IDC_BAR_DIS, m_settings.dTestBarDis);

  auto* margin = new QGroupBox(DialogText(kImageMargin), this);
  auto* marginGrid = new QGridLayout(margin);
  m_pImageLeft = row(margin, marginGrid, 0, kLeft, IDC_IMAGE_LEFT, m_settings.dImageLeft);
  m_pImageRight = row(margin, marginGrid, 1, kRight, IDC_IMAGE_RIGHT, m_settings.dImageRight);
  m_pImageTop = row(margin, marginGrid, 2, kTop, IDC_IMAGE_TOP, m_settings.dImageTop);
  m_pImageBottom = row(margin, marginGrid, 3, kBottom, IDC_IMAGE_BOTTOM, m_settings.dImageBottom);

  m_pMirror = new QCheckBox(DialogText(kMirror), this);
  SetDlgItemID(m_pMirror, IDC_MIRROR);
  m_pMirror->setChecked(m_settings.bMirror);

  auto* left = new QVBoxLayout;
  left->addWidget(paper);
  left->addWidget(tile);
  left->addWidget(m_pMirror);
  left->addStretch(1);
  auto* middle = new QVBoxLayout;
  middle->addWidget(bar);
  middle->addWidget(margin);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left);
  top->addLayout(middle);
  top->addLayout(MakeOkCancelColumn(this, IDOK));
}

CPrintPaperSetDlg::~CPrintPaperSetDlg()
{
  DisconnectControls(this);
}

void CPrintPaperSetDlg::accept()
{
  // Every length is kept within what a job holds; the paper width must be
  // above 0, or every job made from it would divide by it.
  const double cm = JobUnitToCm(1, PaperDisplayUnit(m_nUnits));
  // cm is the length of one shown unit in centimetres, so the division brings the limit into the
  // unit being typed. With inches, cm is 2.54 and a limit of 254 cm would become 100.
  const double max = JOB_MAX_MARGIN / cm;
  // This floor is not converted: it is 0.01 of whichever unit is shown.
  const double minWidth = 0.01;
  PAPERSETTINGS s;
  // The chain stops at the first field that fails, so its order decides which of several bad
  // fields is met first, the left margin before the paper width. Leaving here keeps the dialog
  // open, with m_settings and the profile unchanged, because the values read so far are only in s.
  if (!ReadRealField(m_pLeftMargin, &s.dLeftMargin, -max, max) ||
      !ReadRealField(m_pMediaWidth, &s.dMediaWidth, minWidth, max) ||
      !ReadRealField(m_pRightMargin, &s.dRightMargin, -max, max) ||
      !ReadRealField(m_pOverlap, &s.dOverlap, -max, max) ||
      !ReadIntField(m_pBarColor, &s.nTestBarColor, 0, 100) ||
      !ReadRealField(m_pBarDis, &s.dTestBarDis, -max, max) ||
      !ReadRealField(m_pBarWidth, &s.dTestBarWidth, -max, max) ||
      !ReadRealField(m_pImageBottom, &s.dImageBottom, -max, max) ||
      !ReadRealField(m_pImageLeft, &s.dImageLeft, -max, max) ||
      !ReadRealField(m_pImageRight, &s.dImageRight, -max, max) ||
      !ReadRealField(m_pImageTop, &s.dImageTop, -max, max))
    return;
  s.nTestBarPos = m_pBarPos->currentIndex();
  s.bMirror = m_pMirror->isChecked() ? TRUE : FALSE;
  // The width has a second limit with its own message. It is tested after the chain because
  // s.dMediaWidth holds a typed number only then.
  if (PaperWidthTooLarge(s.dMediaWidth, m_nUnits))
  {
    AfxMessageBox(DialogText(kTooLarge).toStdString());
    return;
  }
  // Both the member and the profile are updated before the base accept ends the dialog, so they
  // already agree when RunModalDialog returns.
  m_settings = s;
  WritePaperSettings(s, m_nUnits);
  QDialog::accept();
}

void RunPageSetupCommand(CMainFrame*)
{
  const CProgramState* app = ProgramState();
  // Without a program state the dialog still opens, with unit setting 2.
  CPrintPaperSetDlg dialog(app ? app->m_nUnits : 2, Workbench().MainWindow());
  RunModalDialog(&dialog);
}

void RegisterPageSetupCommand()
{
  SetMenuCommandRunner(20077, [](CMainFrame* frame) { RunPageSetupCommand(frame); });
}
