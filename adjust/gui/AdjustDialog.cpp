/*
 * Supplies what the modeless adjustment dialogs share: the window set-up, a delayed request to end
 * the tool, a view repaint and the channel box.
 */
#include "adjust/gui/AdjustDialog.h"

#include "imaging/PaintHost.h"
#include "platform/gui/Frame.h"
#include "platform/gui/WinApp.h"

#include <QComboBox>
#include <QGroupBox>
#include <QMetaObject>
#include <QPointer>

CAdjustDialog::CAdjustDialog(CPaintTool& tool, const ADJUSTTEXT& title)
  : QDialog(AfxGetMainWnd(), Qt::Tool), m_tool(tool)
{
  setWindowTitle(AdjustText(title));
  setModal(false);
}

void CAdjustDialog::PostClearTools()
{
  CMDIFrameWnd* frame = AfxGetMainWnd();
  if (!frame)
    return;
  // The pointer turns null if the main window is destroyed before the queued call runs.
  QPointer<CMDIFrameWnd> guard(frame);
  QMetaObject::invokeMethod(
    frame,
    [guard] {
      if (guard)
        guard->SendCommand(745);
    },
    Qt::QueuedConnection);
}

void CAdjustDialog::RefreshViewFromDialog()
{
  CPaintHost& host = PaintHost();
  host.InvalidateView(host.GetActiveView(), nullptr, TRUE);
}

// The order of the items fixes the combo indices: 0 ALL, 1 Red, 2 Green, 3 Blue. No layout is set,
// so the caller places the combo.
QGroupBox* CAdjustDialog::MakeChannelGroup(QComboBox** combo)
{
  using namespace adjusttext;
  auto* group = new QGroupBox(AdjustText(kChannel), this);
  *combo = new QComboBox(group);
  for (const ADJUSTTEXT* t : {&kAll, &kRed, &kGreen, &kBlue})
    (*combo)->addItem(AdjustText(*t));
  return group;
}
