/*
 * Shows the selected image's four margins in the display unit and puts the edited values back on
 * the image. RunImageMargin opens the dialog on values taken from the image, and after OK it reads
 * the centimetre values that accept left in m_cm. The order left, right, top, bottom is shared by
 * the labels, the control ids, the edits and the values, so a change to one of them must be made
 * in all.
 */
#include "jobs/gui/ImageMarginDlg.h"

#include "jobs/PositionBarRules.h"
#include "jobs/gui/JobsGui.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/gui/DialogButtons.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/ModalDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

const DIALOGTEXT kTitle = {"Image Margin", "图像边距", "影像邊距"};
const DIALOGTEXT kLabels[4] = {{"Left:", "左:", "左:"}, {"Right:", "右:", "右:"}, {"Top:", "上:", "上:"},
                               {"Bottom:", "下:", "下:"}};

} // namespace

CImageMarginDlg::CImageMarginDlg(const JOBMARGINS& shown, int nUnits, QWidget* parent)
    : QDialog(parent), m_nUnits(nUnits)
{
  setWindowTitle(DialogText(kTitle));
  const int ids[4] = {IDC_LEFT, IDC_RIGHT, IDC_TOP, IDC_BOTTOM};
  auto* grid = new QGridLayout;
  for (int i = 0; i < 4; ++i)
  {
    m_apEdit[i] = Tag(new QLineEdit(this), ids[i]);
    m_apEdit[i]->setText(RealFieldText(shown.aValue[i]));
    auto* unit = new QLabel(LayoutUnitText(nUnits), this);
    SetDlgItemID(unit, IDC_UNIT_FIRST + i);
    grid->addWidget(new QLabel(DialogText(kLabels[i]), this), i, 0);
    grid->addWidget(m_apEdit[i], i, 1);
    grid->addWidget(unit, i, 2);
  }
  auto* top = new QHBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(MakeOkCancelColumn(this, IDOK));
}

CImageMarginDlg::~CImageMarginDlg()
{
  // The edits are deleted by the QWidget base destructor, after this class's part is gone, so they
  // are disconnected while the object is still whole.
  DisconnectControls(this);
}

void CImageMarginDlg::accept()
{
  JOBMARGINS typed;
  for (int i = 0; i < 4; ++i)
    if (!ReadRealField(m_apEdit[i], &typed.aValue[i]))
      return;
  // The result is the index of the refused field, or negative when all four pass. The limit is
  // held in centimetres and converted for the message, so the user reads it in the unit being
  // typed.
  const int refused = JobMarginDialogOk(typed, m_nUnits, &m_cm);
  if (refused >= 0)
    return RefuseField(m_apEdit[refused], RealRangeText(0, JobCmToUnit(JobMarginDialogMax(), m_nUnits)));
  QDialog::accept();
}

void RunImageMargin(CPrintInterfaceView& view)
{
  CPlacedImage* p = view.m_layout.m_pSelImage;
  if (!p)
    return;
  const int units = LayoutUnits();
  CImageMarginDlg dlg(JobMarginDialogOpen(p, units), units, &view);
  if (RunModalDialog(&dlg) != IDOK)
    return;
  const JOBMARGINS& m = dlg.m_cm;
  RunCommand([&] { view.m_layout.SetSelImageMargins(m.aValue[0], m.aValue[1], m.aValue[2], m.aValue[3]); });
  view.UpdateScrollSizes();
  view.Invalidate(TRUE);
}
