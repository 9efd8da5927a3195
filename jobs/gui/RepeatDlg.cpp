/*
 * Runs the Repeat dialog and applies its result to the view's layout. m_values is the single state
 * behind the controls, with lengths in centimetres while the fields show them in the user's units.
 * When a field is left or a spin box changes, its handler stores the input, lets a JobRepeat
 * function work on the values, and calls Show to write everything back. m_bFilling keeps those
 * writes from starting the handlers again. On OK, accept reads all controls once more, and
 * RunRepeat then lays out the repeat.
 */
#include "jobs/gui/RepeatDlg.h"

#include "jobs/MarginDialogRules.h"
#include "jobs/gui/JobsGui.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/IntegerRangeText.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/ModalDialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Repeat", "回头", "回頭"};
const DIALOGTEXT kCounts = {"Repeat Counts", "回头数", "回頭數"};
const DIALOGTEXT kSize = {"Size", "尺寸", "尺寸"};
const DIALOGTEXT kWidth = {"Width:", "宽度:", "寬度:"};
const DIALOGTEXT kHeight = {"Height:", "高度:", "高度:"};
const DIALOGTEXT kHorizontal = {"Horizontal", "横向", "橫向"};
const DIALOGTEXT kVertical = {"Vertical", "纵向", "縱向"};
const DIALOGTEXT kNumerator = {"Numerator:", "分子:", "分子:"};
const DIALOGTEXT kDenominator = {"Denominator:", "分母:", "分母:"};

} // namespace

CRepeatDlg::CRepeatDlg(const JOBREPEATDLG& values, int nUnits, QWidget* parent)
    : QDialog(parent), m_values(values), m_nUnits(nUnits)
{
  setWindowTitle(DialogText(kTitle));
  // Builds a group of two labelled fields and hands them back through a and b. A zero unitA means
  // no unit labels: the counts pass 0, while the size group gets one label beside each field.
  auto pair = [this](const DIALOGTEXT& title, int idA, int idB, QLineEdit** a, QLineEdit** b, int unitA, int unitB) {
    auto* box = new QGroupBox(DialogText(title), this);
    auto* grid = new QGridLayout(box);
    *a = Tag(new QLineEdit(box), idA);
    *b = Tag(new QLineEdit(box), idB);
    grid->addWidget(new QLabel(DialogText(kWidth), box), 0, 0);
    grid->addWidget(*a, 0, 1);
    grid->addWidget(new QLabel(DialogText(kHeight), box), 1, 0);
    grid->addWidget(*b, 1, 1);
    if (unitA)
    {
      for (auto [row, id] : {std::pair{0, unitA}, std::pair{1, unitB}})
      {
        auto* unit = new QLabel(LayoutUnitText(m_nUnits), box);
        SetDlgItemID(unit, id);
        grid->addWidget(unit, row, 2);
      }
    }
    return box;
  };
  QGroupBox* counts = pair(kCounts, IDC_COUNT_X, IDC_COUNT_Y, &m_pCountX, &m_pCountY, 0, 0);
  QGroupBox* size = pair(kSize, IDC_WIDTH, IDC_HEIGHT, &m_pWidth, &m_pHeight, IDC_WIDTH_UNIT, IDC_HEIGHT_UNIT);

  m_pHorizontal = new QRadioButton(DialogText(kHorizontal), this);
  m_pVertical = new QRadioButton(DialogText(kVertical), this);
  SetDlgItemID(m_pHorizontal, IDC_HORIZONTAL);
  SetDlgItemID(m_pVertical, IDC_VERTICAL);
  auto spin = [this](int id) {
    auto* s = new QSpinBox(this);
    // Zero can be entered here although the message in accept names 1 as the lowest term; the pair
    // is checked only on OK.
    s->setRange(0, REPEAT_MAX_TERM);
    SetDlgItemID(s, id);
    return s;
  };
  m_pNumerator = spin(IDC_NUMERATOR);
  m_pDenominator = spin(IDC_DENOMINATOR);
  auto* drop = new QGridLayout;
  drop->addWidget(m_pHorizontal, 0, 0);
  drop->addWidget(m_pVertical, 0, 1);
  drop->addWidget(new QLabel(DialogText(kNumerator), this), 1, 0);
  drop->addWidget(m_pNumerator, 1, 1);
  drop->addWidget(new QLabel(DialogText(kDenominator), this), 2, 0);
  drop->addWidget(m_pDenominator, 2, 1);

  auto* fields = new QVBoxLayout;
  fields->addWidget(counts);
  fields->addWidget(size);
  fields->addLayout(drop);
  auto* top = new QHBoxLayout(this);
  top->addLayout(fields, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));

  // Filled before the signals are connected, so opening the dialog runs no handler.
  Show();
  connect(m_pCountX, &QLineEdit::editingFinished, this, [this] { OnCountXLeft(); });
  connect(m_pWidth, &QLineEdit::editingFinished, this, [this] { OnWidthLeft(); });
  connect(m_pCountY, &QLineEdit::editingFinished, this, [this] { OnCountYLeft(); });
  connect(m_pHeight, &QLineEdit::editingFinished, this, [this] { OnHeightLeft(); });
  // valueChanged comes with each keystroke or arrow step, editingFinished only on Enter or loss of
  // focus. That is why each term has a Typed and a Left handler with rules of their own.
  connect(m_pNumerator, &QSpinBox::valueChanged, this, [this] { OnNumeratorTyped(); });
  connect(m_pNumerator, &QSpinBox::editingFinished, this, [this] { OnNumeratorLeft(); });
  connect(m_pDenominator, &QSpinBox::valueChanged, this, [this] { OnDenominatorTyped(); });
  connect(m_pDenominator, &QSpinBox::editingFinished, this, [this] { OnDenominatorLeft(); });
}

CRepeatDlg::~CRepeatDlg()
{
  // Losing focus during destruction can emit editingFinished, so the controls are cut off while
  // the dialog's members still exist.
  DisconnectControls(this);
}

void CRepeatDlg::Show()
{
  // setValue emits valueChanged, so the handlers must be held off until both terms are written.
  // Suppose the boxes show 1 and 2 and m_values holds 2 and 3: setting the numerator to 2 would
  // otherwise run OnNumeratorTyped, which would store the old denominator 2 over the 3.
  m_bFilling = true;
  m_pCountX->setText(RealFieldText(m_values.dCountX));
  m_pCountY->setText(RealFieldText(m_values.dCountY));
  m_pWidth->setText(RealFieldText(JobCmToUnit(m_values.dWidth, m_nUnits)));
  m_pHeight->setText(RealFieldText(JobCmToUnit(m_values.dHeight, m_nUnits)));
  (m_values.bVertical ? m_pVertical : m_pHorizontal)->setChecked(true);
  m_pNumerator->setValue(m_values.nNumerator);
  m_pDenominator->setValue(m_values.nDenominator);
  m_bFilling = false;
}

// Text that does not parse is left as typed, with no message and no recalculation; accept is where
// a bad number is refused.
void CRepeatDlg::OnCountXLeft()
{
  if (m_bFilling || !ParseRealText(m_pCountX->text().toStdString(), &m_values.dCountX))
    return;
  JobRepeatCountXLeft(&m_values);
  Show();
}

void CRepeatDlg::OnWidthLeft()
{
  // Parsed into a local because the field is in the user's units, while m_values must hold
  // centimetres.
  double shown = 0;
  if (m_bFilling || !ParseRealText(m_pWidth->text().toStdString(), &shown))
    return;
  m_values.dWidth = JobUnitToCm(shown, m_nUnits);
  JobRepeatWidthLeft(&m_values);
  Show();
}

void CRepeatDlg::OnCountYLeft()
{
  if (m_bFilling || !ParseRealText(m_pCountY->text().toStdString(), &m_values.dCountY))
    return;
  JobRepeatCountYLeft(&m_values);
  Show();
}

void CRepeatDlg::OnHeightLeft()
{
  double shown = 0;
  if (m_bFilling || !ParseRealText(m_pHeight->text().toStdString(), &shown))
    return;
  m_values.dHeight = JobUnitToCm(shown, m_nUnits);
  JobRepeatHeightLeft(&m_values);
  Show();
}

// Both terms are taken from the boxes, since the rule for one depends on the other. Show then
// writes back a numerator the rule has changed, inside the signal that reported it.
void CRepeatDlg::OnNumeratorTyped()
{
  if (m_bFilling)
    return;
  m_values.nNumerator = JobRepeatNumeratorTyped(m_pNumerator->value(), m_pDenominator->value());
  m_values.nDenominator = m_pDenominator->value();
  Show();
}

// Unlike the Typed handler, this one stores only its own term.
void CRepeatDlg::OnNumeratorLeft()
{
  if (m_bFilling)
    return;
  m_values.nNumerator = JobRepeatNumeratorLeft(m_pNumerator->value(), m_pDenominator->value());
  Show();
}

// The mirror of OnNumeratorTyped: the denominator goes through the rule and the numerator is taken
// as it stands.
void CRepeatDlg::OnDenominatorTyped()
{
  if (m_bFilling)
    return;
  m_values.nDenominator = JobRepeatDenominatorTyped(m_pNumerator->value(), m_pDenominator->value());
  m_values.nNumerator = m_pNumerator->value();
  Show();
}

void CRepeatDlg::OnDenominatorLeft()
{
  if (m_bFilling)
    return;
  m_values.nDenominator = JobRepeatDenominatorLeft(m_pNumerator->value(), m_pDenominator->value());
  Show();
}

// Takes the fields as they stand, without running the Left rules again. Width and height are read
// into locals and converted only after all four numbers have passed, so a refusal never leaves a
// length in the user's units in m_values.
void CRepeatDlg::accept()
{
  double width = 0, height = 0;
  for (auto [edit, value] : {std::pair{m_pCountX, &m_values.dCountX}, std::pair{m_pCountY, &m_values.dCountY},
                             std::pair{m_pWidth, &width}, std::pair{m_pHeight, &height}})
    if (!ReadRealField(edit, value))
      return;
  m_values.dWidth = JobUnitToCm(width, m_nUnits);
  m_values.dHeight = JobUnitToCm(height, m_nUnits);
  m_values.bVertical = m_pVertical->isChecked();
  m_values.nNumerator = m_pNumerator->value();
  m_values.nDenominator = m_pDenominator->value();
  if (!JobRepeatTermsValid(m_values))
  {
    // RefuseField is given a line edit, so the one inside the spin box is looked up. The dialog
    // stays open.
    auto* edit = m_pDenominator->findChild<QLineEdit*>();
    return RefuseField(edit, IntegerRangeText(1, REPEAT_MAX_TERM));
  }
  QDialog::accept();
}

void RunRepeat(CPrintInterfaceView& view)
{
  JOBREPEATDLG values;
  if (!JobRepeatDialogOpen(view.m_layout, &values))
    return;
  CRepeatDlg dlg(values, LayoutUnits(), &view);
  if (RunModalDialog(&dlg) != IDOK)
    return;
  // Starts as TRUE so that the message below appears only when JobApplyRepeat itself returned
  // FALSE, not when it ended by an exception.
  BOOL laid = TRUE;
  RunCommand([&] { laid = JobApplyRepeat(view.m_layout, dlg.m_values); });
  if (!laid)
    AfxMessageBox(JOB_IMAGE_TOO_SMALL, MB_OK);
  // Done even when the repeat did not fit.
  view.UpdateScrollSizes();
  view.Invalidate(TRUE);
}
