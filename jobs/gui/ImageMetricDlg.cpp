/*
 * Lets the user pick millimetres, centimetres or inches as the program's length unit.
 * RunImageMetricCommand turns the stored unit into a radio index, runs the dialog, folds the index
 * left in m_nUnit back into the stored unit, then saves it and refreshes the active view.
 */
#include "jobs/gui/ImageMetricDlg.h"

#include "jobs/PositionBarRules.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/Profile.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"
#include "workbench/ProgramRegistries.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const DIALOGTEXT kTitle = {"Image Metric", "度量单位", "度量單位"};
const DIALOGTEXT kUnits[3] = {{"Mm", "毫米", "公釐"}, {"Cm", "厘米", "公分"}, {"Inch", "英寸", "英吋"}};
constexpr int kRadioIds[3] = {CMetricUnitDlg::IDC_MM, CMetricUnitDlg::IDC_CM, CMetricUnitDlg::IDC_INCH};

} // namespace

CMetricUnitDlg::CMetricUnitDlg(int unit, QWidget* parent) : QDialog(parent), m_nUnit(unit)
{
  setWindowTitle(DialogText(kTitle));
  auto* radios = new QVBoxLayout;
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i)
  {
    m_apRadio[i] = new QRadioButton(DialogText(kUnits[i]), this);
    SetDlgItemID(m_apRadio[i], kRadioIds[i]);
    group->addButton(m_apRadio[i], i);
    radios->addWidget(m_apRadio[i]);
  }
  // An index outside 0 to 2 leaves all the radios clear, and OK then keeps m_nUnit as it was
  // passed in.
  if (unit >= 0 && unit < 3)
    m_apRadio[unit]->setChecked(true);
  auto* ok = new QPushButton(DialogText(kDialogOk), this);
  SetDlgItemID(ok, IDOK);
  ok->setDefault(true);
  // accept is virtual, so this still reaches the override below, which records the choice before
  // the dialog closes.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* top = new QHBoxLayout(this);
  top->addLayout(radios, 1);
  top->addWidget(ok, 0, Qt::AlignTop);
}

void CMetricUnitDlg::accept()
{
  for (int i = 0; i < 3; ++i)
    if (m_apRadio[i]->isChecked())
      m_nUnit = i;
  QDialog::accept();
}

void RunImageMetricCommand(CMainFrame*)
{
  CProgramState* app = ProgramState();
  if (!app)
    return;
  CMetricUnitDlg dialog(JobMetricRadio(app->m_nUnits), Workbench().MainWindow());
  RunModalDialog(&dialog);
  // Whatever closed it: only OK took a new choice into m_nUnit.
  app->m_nUnits = JobMetricUnits(app->m_nUnits, dialog.m_nUnit);
  // The profile gets only the low four bits, so a value of 0x12 would be written as 2, while
  // m_nUnits in memory keeps the full value.
  WriteProfileInt("PrintSetting", "Metric", app->m_nUnits & 0xF);
  if (CView* view = app->m_pActiveView)
  {
    view->Invalidate(TRUE);
    // Other kinds of view give null here and get only the redraw.
    if (auto* job = dynamic_cast<CPrintInterfaceView*>(view))
      job->UpdatePositionBar();
  }
}

void RegisterImageMetricCommand()
{
  SetMenuCommandRunner(20099, [](CMainFrame* frame) { RunImageMetricCommand(frame); });
}
