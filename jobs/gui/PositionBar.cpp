/*
 * Shows the selection's position and size in four edits and applies one of them on Enter. Numbers
 * arrive through ShowFields, which stores them in members, enables the edits and writes their
 * texts. Enter goes the other way: all four edits are read into the members, and the layout of the
 * active view gets them along with the field that had the focus. Losing the focus without Enter
 * writes the members back over whatever was typed.
 */
#include "jobs/gui/PositionBar.h"

#include "jobs/gui/PlacementDlgs.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/ProgramState.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// One index runs through everything here: kLabels, kIds, m_apEdit, the values in WriteEdits and
// the fields in FieldOf must keep the order X0, Y0, width, height.
const DIALOGTEXT kLabels[4] = {
  {"X0:", "X0:", "X0:"}, {"Y0:", "Y0:", "Y0:"}, {"Width:", "宽度:", "寬度:"}, {"Height:", "高度:", "高度:"}};
constexpr int kIds[4] = {CPositionSizeBar::IDC_X0, CPositionSizeBar::IDC_Y0, CPositionSizeBar::IDC_WIDTH,
                         CPositionSizeBar::IDC_HEIGHT};

} // namespace

CPositionSizeBar::CPositionSizeBar(QWidget* parent) : QWidget(parent)
{
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  for (int i = 0; i < 4; ++i)
  {
    row->addWidget(new QLabel(DialogText(kLabels[i]), this));
    m_apEdit[i] = new QLineEdit(this);
    SetDlgItemID(m_apEdit[i], kIds[i]);
    m_apEdit[i]->setFixedWidth(80);
    m_apEdit[i]->installEventFilter(this);
    // Disabled until ShowFields reports a selection.
    m_apEdit[i]->setEnabled(false);
    // Enter applies the edit that has the focus.
    connect(m_apEdit[i], &QLineEdit::returnPressed, this, [this, i] { OnEnter(m_apEdit[i]); });
    row->addWidget(m_apEdit[i]);
  }
  row->addStretch(1);
  // The invisible button 1612 keeps the bar's control set; setDefault takes
  // no key outside a QDialog, so Enter itself comes through returnPressed.
  m_pEnter = new QPushButton(this);
  SetDlgItemID(m_pEnter, IDC_ENTER);
  m_pEnter->setDefault(true);
  m_pEnter->setFocusPolicy(Qt::NoFocus);
  m_pEnter->hide();
  connect(m_pEnter, &QPushButton::clicked, this, [this] { OnEnter(QApplication::focusWidget()); });
  // Fields installed before (another bar, a test's spy) keep their place.
  if (CJobPositionBarFields* before = CPrintInterfaceView::SetPositionBarFields(this))
    CPrintInterfaceView::SetPositionBarFields(before);
}

CPositionSizeBar::~CPositionSizeBar()
{
  // Only the bar that is installed leaves nothing behind.
  CJobPositionBarFields* installed = CPrintInterfaceView::SetPositionBarFields(nullptr);
  // The call above has already taken out whatever was installed, so fields belonging to someone
  // else must be put back.
  if (installed != this)
    CPrintInterfaceView::SetPositionBarFields(installed);
  // The edits are child widgets and outlive this body; a focus loss while they are being deleted
  // must not reach this filter.
  for (QLineEdit* edit : m_apEdit)
    edit->removeEventFilter(this);
}

void CPositionSizeBar::ShowFields(const JOBPOSITIONBARSTATE& state)
{
  m_bHasSelection = state.bSelection;
  m_dX0 = state.dX;
  m_dY0 = state.dY;
  m_dWidth = state.dWidth;
  m_dHeight = state.dHeight;
  m_apEdit[0]->setEnabled(state.bSelection);
  m_apEdit[1]->setEnabled(state.bSelection);
  // The size edits need more than a selection: the state can allow moving while it forbids
  // resizing.
  m_apEdit[2]->setEnabled(state.bSelection && state.bSizeEnabled);
  m_apEdit[3]->setEnabled(state.bSelection && state.bSizeEnabled);
  WriteEdits();
}

void CPositionSizeBar::WriteEdits()
{
  const double values[4] = {m_dX0, m_dY0, m_dWidth, m_dHeight};
  // Without a selection the edits are blank, not 0, which would read as a real position.
  for (int i = 0; i < 4; ++i)
    m_apEdit[i]->setText(m_bHasSelection ? FieldNumber(values[i]) : QString());
}

JobBarField CPositionSizeBar::FieldOf(const QWidget* widget) const
{
  const JobBarField fields[4] = {JobBarField::X0, JobBarField::Y0, JobBarField::Width, JobBarField::Height};
  // A null widget, as when nothing has the focus, gives None, and OnEnter then applies nothing.
  for (int i = 0; i < 4; ++i)
    if (widget && widget == m_apEdit[i])
      return fields[i];
  return JobBarField::None;
}

void CPositionSizeBar::OnEnter(QWidget* focus)
{
  // All four are read, though one is applied, because the layout call takes the full set of
  // values.
  m_dX0 = TypedRealField(m_apEdit[0]);
  m_dY0 = TypedRealField(m_apEdit[1]);
  m_dWidth = TypedRealField(m_apEdit[2]);
  m_dHeight = TypedRealField(m_apEdit[3]);
  const CProgramState* app = ProgramState();
  auto* view = app ? dynamic_cast<CPrintInterfaceView*>(app->m_pActiveView) : nullptr;
  const JobBarField field = FieldOf(focus);
  if (!view || field == JobBarField::None)
    return;
  RunCommand([&] { JobApplyPositionBar(view->m_layout, field, {m_dX0, m_dY0, m_dWidth, m_dHeight}, app->m_nUnits); });
  // Runs whether or not the command succeeded, so typed numbers do not linger in place of the
  // layout's own.
  view->UpdatePositionBar();
  view->ScrollToSelection();
}

bool CPositionSizeBar::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() == QEvent::FocusOut && FieldOf(qobject_cast<QWidget*>(watched)) != JobBarField::None)
    WriteEdits();
  // The event is passed on, so the edit still handles its own focus loss.
  return QWidget::eventFilter(watched, event);
}
