/*
 * Builds three modal dialogs that edit a small set of values, and runs the commands that open them
 * on the view's selection. A command first asks the layout for starting values and stops when
 * there is nothing to edit. The dialog then works on its own copy: typing, unit changes and
 * accept() write into the dialog's members, and accept() closes only after the fields read as
 * valid. After OK the command hands those members to the layout inside RunCommand and scrolls the
 * view, so Cancel leaves the layout as it was.
 */
#include "jobs/gui/PlacementDlgs.h"

#include "jobs/JobLimits.h"
#include "jobs/gui/JobsGui.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {

const DIALOGTEXT kPositionTitle = {"Position", "位置", "位置"};
const DIALOGTEXT kH = {"H:", "水平:", "水平:"};
const DIALOGTEXT kV = {"V:", "垂直:", "垂直:"};
const DIALOGTEXT kOutputSizeTitle = {"Output Size", "输出尺寸", "輸出尺寸"};
const DIALOGTEXT kWidth = {"Width:", "宽度:", "寬度:"};
const DIALOGTEXT kHeight = {"Height:", "高度:", "高度:"};
const DIALOGTEXT kConstrain = {"Constrain Proportion", "约束比例", "約束比例"};
const DIALOGTEXT kDuplicateTitle = {"Duplicate", "复制", "複製"};
const DIALOGTEXT kTimes = {"Duplicate times:", "复制次数:", "複製次數:"};
const DIALOGTEXT kDuplicateTile = {"Duplicate Tile ", "复制拼贴块 ", "複製拼貼塊 "};
// The order is the unit number itself: the combo's index is taken as nUnit and handed to the unit
// conversions, so moving an entry would change what a stored unit means.
const DIALOGTEXT kComboUnits[3] = {
  {"Millimeter", "毫米", "公釐"}, {"Centimeter", "厘米", "公分"}, {"Inch", "英寸", "英吋"}};

QComboBox* UnitCombo(QWidget* parent, int id, int unit)
{
  auto* combo = new QComboBox(parent);
  SetDlgItemID(combo, id);
  for (const DIALOGTEXT& t : kComboUnits)
    combo->addItem(DialogText(t));
  // Set before the caller connects currentIndexChanged, so choosing the starting unit converts
  // nothing.
  combo->setCurrentIndex(unit);
  return combo;
}

} // namespace

QString FieldNumber(double v)
{
  // Two decimals as the dialogs round them, shown without a tail of zeros.
  QString text = QString::fromStdString(CLocaleFormat("%.2f", v));
  // Zeros are cut only behind a decimal point: 2.50 becomes 2.5, and 10.00 shrinks to "10." and
  // then to "10", because the loop stops at the point before it can reach the zero of the ten.
  if (text.contains('.'))
  {
    while (text.endsWith('0'))
      text.chop(1);
    if (text.endsWith('.'))
      text.chop(1);
  }
  // A tiny negative such as -0.001 formats as "-0.00" and is cut to "-0", which would look like a
  // signed value in the field.
  return text == "-0" ? QStringLiteral("0") : text;
}

// --- Position -----------------------------------------------------------------------------

CPositionDlg::CPositionDlg(const JOBPOSITIONDLG& values, QWidget* parent) : QDialog(parent), m_values(values)
{
  setWindowTitle(DialogText(kPositionTitle));
  auto* grid = new QGridLayout;
  m_pH = Tag(new QLineEdit(this), IDC_H);
  m_pV = Tag(new QLineEdit(this), IDC_V);
  grid->addWidget(new QLabel(DialogText(kH), this), 0, 0);
  grid->addWidget(m_pH, 0, 1);
  grid->addWidget(new QLabel(DialogText(kV), this), 1, 0);
  grid->addWidget(m_pV, 1, 1);
  m_pUnit = UnitCombo(this, IDC_UNIT, values.nUnit);
  grid->addWidget(m_pUnit, 0, 2);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));
  m_pH->setText(FieldNumber(values.dX));
  m_pV->setText(FieldNumber(values.dY));
  m_pH->setFocus();
  m_pH->selectAll();
  // Connected last, when the combo and both fields are filled, so only a later change of unit
  // converts the values.
  connect(m_pUnit, &QComboBox::currentIndexChanged, this, [this](int unit) { OnUnitChanged(unit); });
}

CPositionDlg::~CPositionDlg()
{
  // Done here because the base destructor deletes the controls after this body, when the handlers'
  // object is no longer a whole CPositionDlg.
  DisconnectControls(this);
}

void CPositionDlg::OnUnitChanged(int unit)
{
  // The values as typed so far are what the combo converts.
  m_values.dX = TypedRealField(m_pH);
  m_values.dY = TypedRealField(m_pV);
  JobPositionUnitChange(&m_values, unit);
  // Ten significant digits instead of FieldNumber's two decimals: 1 mm shown in inches stays
  // 0.03937007874 instead of becoming 0.04, so reading the field again at the next unit change
  // loses next to nothing.
  m_pH->setText(QString::number(m_values.dX, 'g', 10));
  m_pV->setText(QString::number(m_values.dY, 'g', 10));
}

void CPositionDlg::accept()
{
  // The limit is held in centimetres and the fields in the chosen unit. Dividing by the
  // centimetres in one unit converts it, so in inches the number allowed is the limit divided by
  // 2.54.
  const double limit = JOB_MAX_POSITION / JobComboUnitToCm(1, m_values.nUnit);
  // The fields are read in order and the first bad one ends the check, so the user gets one
  // message at a time and the dialog stays open.
  if (!ReadRealField(m_pH, &m_values.dX, -limit, limit) || !ReadRealField(m_pV, &m_values.dY, -limit, limit))
    return;
  QDialog::accept();
}

// --- Output Size ----------------------------------------------------------------------------

COutputSizeDlg::COutputSizeDlg(const JOBOUTPUTSIZEDLG& values, const CJobLayout& layout, QWidget* parent)
    : QDialog(parent), m_values(values), m_layout(layout)
{
  setWindowTitle(DialogText(kOutputSizeTitle));
  auto* grid = new QGridLayout;
  m_pWidth = Tag(new QLineEdit(this), IDC_WIDTH);
  m_pHeight = Tag(new QLineEdit(this), IDC_HEIGHT);
  grid->addWidget(new QLabel(DialogText(kWidth), this), 0, 0);
  grid->addWidget(m_pWidth, 0, 1);
  grid->addWidget(new QLabel(DialogText(kHeight), this), 1, 0);
  grid->addWidget(m_pHeight, 1, 1);
  m_pUnit = UnitCombo(this, IDC_UNIT, values.nUnit);
  grid->addWidget(m_pUnit, 0, 2);
  m_pConstrain = new QCheckBox(DialogText(kConstrain), this);
  SetDlgItemID(m_pConstrain, IDC_CONSTRAIN);
  // Set before toggled is connected; m_values already holds the same state from the copy made in
  // the initializer list.
  m_pConstrain->setChecked(values.bConstrain);
  grid->addWidget(m_pConstrain, 2, 0, 1, 3);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));
  ShowValues();
  m_pWidth->setFocus();
  m_pWidth->selectAll();
  // textEdited is not emitted by setText, so each field can write the other without the two
  // handlers calling each other in a loop.
  connect(m_pWidth, &QLineEdit::textEdited, this, [this] { OnWidthEdited(); });
  connect(m_pHeight, &QLineEdit::textEdited, this, [this] { OnHeightEdited(); });
  connect(m_pConstrain, &QCheckBox::toggled, this, [this](bool on) { m_values.bConstrain = on; });
  connect(m_pUnit, &QComboBox::currentIndexChanged, this, [this](int unit) { OnUnitChanged(unit); });
}

COutputSizeDlg::~COutputSizeDlg()
{
  DisconnectControls(this);
}

void COutputSizeDlg::ShowValues()
{
  // Also used after OK has cut the size. Writing through setText does not start the proportion
  // handlers, so both numbers appear just as they are in m_values.
  m_pWidth->setText(FieldNumber(m_values.dWidth));
  m_pHeight->setText(FieldNumber(m_values.dHeight));
}

void COutputSizeDlg::OnWidthEdited()
{
  // Only typing by the user reaches here: the other field follows it.
  if (!m_values.bConstrain)
    return;
  // With proportions free, the typed width stays in its field alone until a unit change or OK
  // reads it; here it goes into m_values at once because the height is derived from it.
  JobOutputSizeWidthTyped(&m_values, TypedRealField(m_pWidth));
  m_pHeight->setText(QString::fromStdString(CLocaleFormat("%.2f", m_values.dHeight)));
}

void COutputSizeDlg::OnHeightEdited()
{
  if (!m_values.bConstrain)
    return;
  // The mirror of the width case: the height typed leads and the width is recalculated from it.
  JobOutputSizeHeightTyped(&m_values, TypedRealField(m_pHeight));
  m_pWidth->setText(QString::fromStdString(CLocaleFormat("%.2f", m_values.dWidth)));
}

void COutputSizeDlg::OnUnitChanged(int unit)
{
  // Both fields are read first because numbers typed with proportions free have not reached
  // m_values yet.
  m_values.dWidth = TypedRealField(m_pWidth);
  m_values.dHeight = TypedRealField(m_pHeight);
  JobOutputSizeUnitChange(&m_values, unit);
  m_pWidth->setText(QString::number(m_values.dWidth, 'g', 10));
  m_pHeight->setText(QString::number(m_values.dHeight, 'g', 10));
}

void COutputSizeDlg::accept()
{
  // A size of 0 or less would divide by zero in every proportion after it.
  const double max = JOB_MAX_OUTPUT_SIZE_CM / JobComboUnitToCm(1, m_values.nUnit);
  // The minimum is the same number in whichever unit is chosen; only the maximum is converted from
  // centimetres.
  if (!ReadRealField(m_pWidth, &m_values.dWidth, JOB_MIN_OUTPUT_SIZE, max) ||
      !ReadRealField(m_pHeight, &m_values.dHeight, JOB_MIN_OUTPUT_SIZE, max))
    return;
  // Kept to tell whether the group limit below changed the width. An untouched double compares
  // equal exactly, so no tolerance is needed.
  const double width = m_values.dWidth;
  JobOutputSizeLimitGroup(m_layout, &m_values);
  if (m_values.dWidth != width)
    ShowValues();
  QDialog::accept();
}

// --- Duplicate ------------------------------------------------------------------------------

CDuplicateDlg::CDuplicateDlg(BOOL bTileEnabled, QWidget* parent) : QDialog(parent)
{
  setWindowTitle(DialogText(kDuplicateTitle));
  auto* grid = new QGridLayout;
  m_pTimes = Tag(new QLineEdit(this), IDC_TIMES);
  m_pTimes->setText(QString::number(m_nTimes));
  grid->addWidget(new QLabel(DialogText(kTimes), this), 0, 0);
  grid->addWidget(m_pTimes, 0, 1);
  m_pTile = new QCheckBox(DialogText(kDuplicateTile), this);
  SetDlgItemID(m_pTile, IDC_TILE);
  // Whether a tile can be duplicated is decided once, when the dialog opens; the selection cannot
  // change under a modal dialog.
  m_pTile->setEnabled(bTileEnabled);
  grid->addWidget(m_pTile, 1, 0, 1, 2);
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));
  m_pTimes->setFocus();
  m_pTimes->selectAll();
}

CDuplicateDlg::~CDuplicateDlg()
{
  DisconnectControls(this);
}

void CDuplicateDlg::accept()
{
  // No range is given, so zero and negative counts are accepted here and left to the layout.
  if (!ReadIntField(m_pTimes, &m_nTimes))
    return;
  // A disabled box counts as off even if it were checked.
  m_bDuplicateTile = m_pTile->isEnabled() && m_pTile->isChecked();
  QDialog::accept();
}

// --- The commands -----------------------------------------------------------------------------

void RunPositionCommand(CPrintInterfaceView* view)
{
  CJobLayout& layout = view->m_layout;
  JOBPOSITIONDLG values;
  if (!JobPositionDialogStart(layout, LayoutUnits(), &values))
    return;
  JOBBOUNDS box;
  // Taken before the dialog and the move, since afterwards the layout knows only the new place.
  const bool hadBox = JobSelectionBox(layout, &box);
  CPositionDlg dialog(values, view);
  if (RunModalDialog(&dialog) != IDOK)
    return;
  RunCommand([&] { JobPositionDialogOk(layout, dialog.m_values); });
  // The old place is the reference the view scrolls the moved block to.
  if (hadBox)
    view->ScrollToSelection(box.left, box.top);
  else
    view->ScrollToSelection();
}

void RunScaleCommand(CPrintInterfaceView* view)
{
  CJobLayout& layout = view->m_layout;
  JOBOUTPUTSIZEDLG values;
  // Without a selection that can be sized no dialog appears.
  if (!JobOutputSizeStart(layout, LayoutUnits(), &values))
    return;
  COutputSizeDlg dialog(values, layout, view);
  if (RunModalDialog(&dialog) != IDOK)
    return;
  RunCommand([&] { JobOutputSizeOk(layout, dialog.m_values); });
  view->ScrollToSelection();
}

void RunDuplicateCommand(CPrintInterfaceView* view)
{
  CJobLayout& layout = view->m_layout;
  // The group is tested first, so a selected group never reaches the dialog; with neither a group
  // nor an image selected the command does nothing.
  if (layout.m_pSelGroup)
  {
    // A group is copied as Copy Selected copies it, without the dialog.
    RunCommand([&] { layout.OnDuplicate(1, FALSE); });
    view->ScrollToSelection();
    view->Invalidate(TRUE);
    return;
  }
  if (!layout.m_pSelImage)
    return;
  CDuplicateDlg dialog(JobCanDuplicateTile(layout) ? TRUE : FALSE, view);
  if (RunModalDialog(&dialog) != IDOK)
    return;
  // No copies (0 or a negative count) change nothing and record nothing.
  RunCommand([&] { layout.OnDuplicate(dialog.m_nTimes, dialog.m_bDuplicateTile); });
  // The position bar is refreshed after the command, as duplicating can change what is selected.
  view->UpdatePositionBar();
  view->ScrollToSelection();
  view->Invalidate(TRUE);
}
