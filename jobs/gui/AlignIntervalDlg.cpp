/*
 * Runs a small panel of alignment and spacing buttons that work on whichever print-job view is
 * active when they are clicked. The constructor builds the controls and a timer; the timer, the
 * show event and the alignment handler all go through UpdatePanelState, which enables the controls
 * from the view's selection. The handlers look the view up again at each click and store no
 * pointer to it. Alignment is sent to the view as a command, while the two intervals change its
 * layout directly and then refresh it.
 */
#include "jobs/gui/AlignIntervalDlg.h"

#include "jobs/gui/PrintInterfaceView.h"
#include "jobs/gui/PrintMarksSetDlg.h"
#include "platform/gui/ControlBars.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/ProgramRegistries.h"
#include "workbench/ProgramState.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Entries 0 to 3 pair by index with kAlignIds, and 4 and 5 belong to the interval buttons, so both
// tables must be reordered together.
const DIALOGTEXT kTips[6] = {{"Align Left Edges", "左边对齐", "左邊對齊"},
                             {"Align Right Edges", "右边对齐", "右邊對齊"},
                             {"Align Top Edges", "顶边对齐", "頂邊對齊"},
                             {"Align Bottom Edges", "底边对齐", "底邊對齊"},
                             {"Horizontal interval", "水平间距", "水平間距"},
                             {"Vertical interval", "垂直间距", "垂直間距"}};

// Each number serves as control id, icon id and the command sent to the view.
constexpr UINT kAlignIds[4] = {20093, 20094, 20095, 20096};

QToolButton* MakeButton(QWidget* parent, UINT id, const DIALOGTEXT& tip)
{
  auto* b = new QToolButton(parent);
  SetDlgItemID(b, static_cast<int>(id));
  b->setIcon(LoadCommandIcon(id));
  b->setIconSize(QSize(24, 24));
  b->setAutoRaise(false);
  b->setToolTip(DialogText(tip));
  return b;
}

} // namespace

CAlignIntervalDlg::CAlignIntervalDlg(QWidget* parent) : QWidget(parent)
{
  auto* grid = new QGridLayout(this);
  for (int i = 0; i < 4; ++i)
  {
    m_apAlign[i] = MakeButton(this, kAlignIds[i], kTips[i]);
    grid->addWidget(m_apAlign[i], 0, i);
    // The slot runs long after the loop has ended, so it captures its own copy of the id.
    const UINT id = kAlignIds[i];
    connect(m_apAlign[i], &QToolButton::clicked, this, [this, id] { OnAlignButton(id); });
  }
  m_pHDis = MakeButton(this, IDC_HDIS, kTips[4]);
  m_pVDis = MakeButton(this, IDC_VDIS, kTips[5]);
  connect(m_pHDis, &QToolButton::clicked, this, [this] { OnHorizontalInterval(); });
  connect(m_pVDis, &QToolButton::clicked, this, [this] { OnVerticalInterval(); });
  m_pHGap = Tag(new QLineEdit(this), IDC_HGAP);
  m_pVGap = Tag(new QLineEdit(this), IDC_VGAP);
  m_pHGap->setText(RealFieldText(JobAlignStoredGap(false)));
  m_pVGap->setText(RealFieldText(JobAlignStoredGap(true)));
  for (QLineEdit* e : {m_pHGap, m_pVGap})
    e->setMaximumWidth(64);
  grid->addWidget(m_pHDis, 1, 0);
  grid->addWidget(m_pHGap, 1, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("MM"), this), 1, 3);
  grid->addWidget(m_pVDis, 2, 0);
  grid->addWidget(m_pVGap, 2, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("MM"), this), 2, 3);

  m_pTimer = new QTimer(this);
  m_pTimer->setInterval(250);
  connect(m_pTimer, &QTimer::timeout, this, [this] { UpdatePanelState(); });
  UpdatePanelState();
}

CPrintInterfaceView* CAlignIntervalDlg::ActiveJobView()
{
  CProgramState* app = ProgramState();
  // The cast gives null for an active view of another kind as well as for none.
  return app ? dynamic_cast<CPrintInterfaceView*>(app->m_pActiveView) : nullptr;
}

void CAlignIntervalDlg::UpdatePanelState()
{
  CPrintInterfaceView* view = ActiveJobView();
  const JOBALIGNPANELSTATE s = JobAlignPanelState(view ? &view->m_layout : nullptr);
  // Enabled buttons show their pictures, disabled ones the greyed picture.
  for (QToolButton* b : m_apAlign)
    b->setEnabled(s.bActive);
  m_pHDis->setEnabled(s.bActive);
  m_pVDis->setEnabled(s.bActive);
  m_pHGap->setEnabled(s.bHorizontalGap);
  m_pVGap->setEnabled(s.bVerticalGap);
}

void CAlignIntervalDlg::OnAlignButton(UINT nID)
{
  CPrintInterfaceView* view = ActiveJobView();
  // The enabled state can lag the selection by up to one timer interval, so the click checks the
  // selection again.
  if (!view || view->m_layout.m_aSelBlocks.empty())
    return;
  SendCommand(view, nID);
  UpdatePanelState();
}

void CAlignIntervalDlg::OnHorizontalInterval()
{
  CPrintInterfaceView* view = ActiveJobView();
  if (!view || view->m_layout.m_aSelBlocks.empty())
    return;
  double gap = 0;
  if (!ReadRealField(m_pHGap, &gap))
    return;
  // Idle is what remains if the lambda does not get as far as its assignment.
  JobIntervalResult result = JobIntervalResult::Idle;
  RunCommand([&] { result = JobAlignHorizontalInterval(&view->m_layout, &gap); });
  if (result == JobIntervalResult::Negative)
    return RefuseField(m_pHGap, IDS_INPUT_POSITIVE);
  // The horizontal rule takes the gap by pointer and may change it, so the field is rewritten. The
  // vertical rule takes it by value and its field stays as typed.
  m_pHGap->setText(RealFieldText(gap));
  view->UpdateScrollSizes();
  view->Invalidate(TRUE);
}

void CAlignIntervalDlg::OnVerticalInterval()
{
  CPrintInterfaceView* view = ActiveJobView();
  if (!view || view->m_layout.m_aSelBlocks.empty())
    return;
  double gap = 0;
  if (!ReadRealField(m_pVGap, &gap))
    return;
  JobIntervalResult result = JobIntervalResult::Idle;
  RunCommand([&] { result = JobAlignVerticalInterval(&view->m_layout, gap); });
  if (result == JobIntervalResult::Negative)
    return RefuseField(m_pVGap, IDS_INPUT_POSITIVE);
  view->UpdateScrollSizes();
  view->Invalidate(TRUE);
}

void CAlignIntervalDlg::showEvent(QShowEvent* e)
{
  // Refreshed before the timer starts, or the panel could show an old selection's state for the
  // first 250 ms.
  UpdatePanelState();
  m_pTimer->start();
  QWidget::showEvent(e);
}

void CAlignIntervalDlg::hideEvent(QHideEvent* e)
{
  m_pTimer->stop();
  QWidget::hideEvent(e);
}

void BuildAlignPanel(CModelessPanel& panel)
{
  auto* layout = new QVBoxLayout(&panel);
  layout->setContentsMargins(4, 4, 4, 4);
  // The panel becomes the widget's Qt parent and so deletes it.
  layout->addWidget(new CAlignIntervalDlg(&panel));
  panel.adjustSize();
}

void InstallJobLayoutDialogs()
{
  SetPanelBuilder(CAlignIntervalDlg::IDD, BuildAlignPanel);
  SetMenuCommandRunner(20167, RunPrintMarksSetDefaults);
}
