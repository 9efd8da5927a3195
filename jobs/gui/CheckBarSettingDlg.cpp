/*
 * Lets the user edit the check bar's four values and applies them to a view's layout. Lengths are
 * shown and checked in the display unit, and accept turns them into millimetres when it fills
 * m_result. RunCheckBarSetting opens the dialog on the layout's present values and, after OK,
 * passes the result on with the media margins.
 */
#include "jobs/gui/CheckBarSettingDlg.h"

#include "jobs/JobLimits.h"
#include "jobs/gui/JobsGui.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/ModalDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

const DIALOGTEXT kTitle = {"CheckBar Setting", "检查条设置", "檢查條設定"};
const DIALOGTEXT kColor = {"Color:", "颜色:", "顏色:"};
const DIALOGTEXT kWidth = {"Width:", "宽度:", "寬度:"};
const DIALOGTEXT kDistance = {"Distance:", "距离:", "距離:"};
const DIALOGTEXT kPos = {"Pos:", "位置:", "位置:"};
// The position in this table is the nPos value, 0 to 3, because the combo box index is stored as
// it is.
const DIALOGTEXT kSides[4] = {{"None", "无", "無"}, {"Left", "左", "左"}, {"Right", "右", "右"}, {"Both", "两侧", "兩側"}};

QString CheckBarUnitText(int nUnits)
{
  return LayoutUnitText(JobCheckBarUnit(nUnits));
}

} // namespace

CCheckBarSettingDlg::CCheckBarSettingDlg(const CHECKBARSETTING& shown, int nUnits, QWidget* parent)
    : QDialog(parent), m_nUnits(nUnits)
{
  setWindowTitle(DialogText(kTitle));
  auto* grid = new QGridLayout;
  int row = 0;
  // Adds one row of label, edit and unit and moves row on, so the combo box below lands in row 3.
  // A null unit pointer or a zero unitId means that nobody needs to find that unit label later.
  auto line = [&](const DIALOGTEXT& label, int id, QLabel** unit, int unitId, const QString& unitText) {
    QLineEdit* e = Tag(new QLineEdit(this), id);
    grid->addWidget(new QLabel(DialogText(label), this), row, 0);
    grid->addWidget(e, row, 1);
    auto* u = new QLabel(unitText, this);
    if (unitId)
      SetDlgItemID(u, unitId);
    if (unit)
      *unit = u;
    grid->addWidget(u, row, 2);
    ++row;
    return e;
  };
  m_pColor = line(kColor, IDC_COLOR, nullptr, 0, QStringLiteral("%"));
  m_pWidth = line(kWidth, IDC_WIDTH, &m_pWidthUnit, IDC_WIDTH_UNIT, CheckBarUnitText(nUnits));
  m_pDistance = line(kDistance, IDC_DISTANCE, &m_pDistanceUnit, IDC_DISTANCE_UNIT, CheckBarUnitText(nUnits));
  m_pPos = new QComboBox(this);
  SetDlgItemID(m_pPos, IDC_POS);
  for (const DIALOGTEXT& side : kSides)
    m_pPos->addItem(DialogText(side));
  grid->addWidget(new QLabel(DialogText(kPos), this), row, 0);
  grid->addWidget(m_pPos, row, 1);

  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));

  m_pColor->setText(QString::number(shown.nColor));
  m_pWidth->setText(RealFieldText(shown.dWidth));
  m_pDistance->setText(RealFieldText(shown.dDistance));
  // A stored side outside 0 to 3 is shown as None instead of leaving the list without a choice.
  m_pPos->setCurrentIndex(shown.nPos >= 0 && shown.nPos <= 3 ? shown.nPos : 0);
  m_result = shown;
}

CCheckBarSettingDlg::~CCheckBarSettingDlg()
{
  // Done while the object is still whole: the child controls are destroyed later, in the base
  // class destructor, when the members are already gone.
  DisconnectControls(this);
}

void CCheckBarSettingDlg::accept()
{
  CHECKBARSETTING typed;
  // Reading stops at the first field that fails, and the dialog stays open.
  if (!ReadIntField(m_pColor, &typed.nColor) || !ReadRealField(m_pWidth, &typed.dWidth) ||
      !ReadRealField(m_pDistance, &typed.dDistance))
    return;
  typed.nPos = m_pPos->currentIndex();
  // The divisor is the millimetres in one display unit, which turns the limit into that unit. With
  // a unit of 10 mm, the number shown is a tenth of the limit.
  const double most = JOB_MAX_TEST_BAR_MM / JobCheckBarToMm(1, m_nUnits);
  switch (JobCheckBarRefusal(typed, m_nUnits))
  {
  case CHECKBAR_COLOR:
    return RefuseField(m_pColor, IntegerRangeText(0, JOB_MAX_TEST_BAR_COLOR));
  case CHECKBAR_WIDTH:
    return RefuseField(m_pWidth, RealRangeText(0, most));
  case CHECKBAR_DISTANCE:
    return RefuseField(m_pDistance, RealRangeText(0, most));
  case CHECKBAR_OK:
    break;
  }
  m_result = typed;
  // Converted after the check, which expects display units; colour and side carry over unchanged.
  m_result.dWidth = JobCheckBarToMm(typed.dWidth, m_nUnits);
  m_result.dDistance = JobCheckBarToMm(typed.dDistance, m_nUnits);
  QDialog::accept();
}

void RunCheckBarSetting(CPrintInterfaceView& view)
{
  // Read once, so that the values shown and the dialog that converts them back use the same unit.
  const int units = LayoutUnits();
  CCheckBarSettingDlg dlg(JobCheckBarDialogOpen(view.m_layout, units), units, &view);
  if (RunModalDialog(&dlg) != IDOK)
    return;
  // A margin of 1 stands wherever the call leaves its argument alone.
  double left = 1, right = 1;
  JobProfileMediaMargins(&left, &right);
  JobApplyCheckBarSetting(view.m_layout, dlg.m_result, left, right);
  view.Invalidate(TRUE);
  view.NoteTestBarSet();
}
