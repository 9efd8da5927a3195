// CPrintInterfaceView: print hand-over, activation, status text, the
// position/size bar and the state of the layout commands.
#include "jobs/gui/PrintInterfaceView.h"

#include "fileio/PostScript.h"
#include "imaging/TiledImage.h"
#include "jobs/gui/CheckBarSettingDlg.h"
#include "jobs/gui/CropDlg.h"
#include "jobs/gui/ImageMarginDlg.h"
#include "jobs/gui/PrintMarksSetDlg.h"
#include "jobs/gui/RepeatDlg.h"
#include "platform/core/TimedProgress.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/Frame.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WinApp.h"
#include "workbench/ProgramState.h"
#include "workbench/Workbench.h"

#include <QTimer>

#include <utility>

namespace
{

CPrintInterfaceView::PrintJobRunner& PrintRunner()
{
  static CPrintInterfaceView::PrintJobRunner runner;
  return runner;
}

CJobPositionBarFields* g_pPositionBarFields = nullptr;

constexpr int IDS_DLL_LOAD_ERROR = 61448; // "DLL  load error!"
// "The check bar is not printed on the left (right, either side): ..."
constexpr int IDS_TEST_BAR_LEFT_BLOCKED = 61493;
constexpr int IDS_TEST_BAR_RIGHT_BLOCKED = 61494;
constexpr int IDS_TEST_BAR_BOTH_BLOCKED = 61495;

constexpr UINT ID_JOB_UNDO = 20097;
constexpr UINT ID_JOB_REDO = 20098;
constexpr UINT ID_COPY_SELECTED = 20119;

// The layout commands whose state follows the selection.
constexpr UINT kLayoutCommands[] = {20048, 20050, 20052, 20053, 20055, 20056,
                                    20057, 20058, 20059, 20060, 20061, 20160};

} // namespace

CPrintInterfaceView::PrintJobRunner CPrintInterfaceView::SetPrintJobRunner(PrintJobRunner runner)
{
  return std::exchange(PrintRunner(), std::move(runner));
}

CJobPositionBarFields* CPrintInterfaceView::SetPositionBarFields(CJobPositionBarFields* fields)
{
  return std::exchange(g_pPositionBarFields, fields);
}

bool CPrintInterfaceView::RegisterServiceCommands()
{
  OnCommand(20047, [this] { OnPrint(); });
  OnUpdateCommandUI(20047, [](CCmdUI* ui) { ui->Enable(TRUE); });
  // RIP File Print belongs to the main frame; in a job it is offered
  // whenever something runs it.
  OnUpdateCommandUI(20147, [](CCmdUI* ui) {
    CMDIFrameWnd* frame = AfxGetMainWnd();
    ui->Enable(frame && frame->OnCmdMsg(20147, CmdCode::Query, nullptr));
  });

  // The layout commands that need no dialog. Each is one undo step of the
  // layout, which redraws and updates the bar through its host.
  OnCommand(20055, [this] { m_layout.OnDelete(); });
  OnCommand(20056, [this] { m_layout.OnDeleteTile(); });
  OnCommand(20057, [this] { m_layout.OnMirror(); });
  OnCommand(20058, [this] { m_layout.OnRotate90(); });
  OnCommand(20059, [this] { m_layout.OnRotate180(); });
  OnCommand(20060, [this] { m_layout.OnRotate270(); });
  OnCommand(20061, [this] { m_layout.OnRotatePart(); });
  for (UINT id : kLayoutCommands)
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { OnUpdateLayoutCommand(ui); });

  // The layout commands with a dialog of their own (jobs/gui): Repeat, Image
  // Margin, Crop (modeless), Print Marks Set and Check Bar Set.
  OnCommand(20155, [this] { RunRepeat(*this); });
  OnUpdateCommandUI(20155, [this](CCmdUI* ui) { ui->Enable(m_layout.CanRepeat()); });
  OnCommand(20162, [this] { RunImageMargin(*this); });
  OnUpdateCommandUI(20162, [this](CCmdUI* ui) { ui->Enable(m_layout.m_pSelImage != nullptr); });
  OnCommand(20160, [this] { RunCrop(*this); });
  OnCommand(20176, [this] { RunPrintMarksSet(*this); });
  OnCommand(20078, [this] { RunCheckBarSetting(*this); });

  // The job's own history; the design's undo never reaches a job.
  OnCommand(ID_JOB_UNDO, [this] { OnUndo(); });
  OnCommand(ID_JOB_REDO, [this] { OnRedo(); });
  OnCommand(ID_COPY_SELECTED, [this] { OnCopySelected(); });
  OnUpdateCommandUI(ID_JOB_UNDO, [this](CCmdUI* ui) { ui->Enable(m_layout.CanUndo()); });
  OnUpdateCommandUI(ID_JOB_REDO, [this](CCmdUI* ui) { ui->Enable(m_layout.CanRedo()); });
  OnUpdateCommandUI(ID_COPY_SELECTED, [this](CCmdUI* ui) { ui->Enable(m_layout.CanCopySelected()); });
  return true;
}

// --- Undo, redo and Copy Selected ------------------------------------------------------------

void CPrintInterfaceView::OnUndo()
{
  // A step may bring back records that need their images again.
  RunCommand([this] { m_layout.OnUndo(); });
  ScrollToSelection();
}

void CPrintInterfaceView::OnRedo()
{
  RunCommand([this] { m_layout.OnRedo(); });
  ScrollToSelection();
}

void CPrintInterfaceView::OnCopySelected()
{
  RunCommand([this] { m_layout.OnCopySelected(); });
  UpdateScrollSizes();
  ScrollToSelection();
  Invalidate(TRUE);
}

// --- The check bar's blocked sides ------------------------------------------------------------

void CPrintInterfaceView::NoteLayoutChanged()
{
  if (m_bTestBarCheckPosted)
    return;
  m_bTestBarCheckPosted = true;
  QTimer::singleShot(0, this, [this] { TellBlockedTestBarSides(); });
}

void CPrintInterfaceView::NoteTestBarSet()
{
  m_testBarWatch.Forget();
  NoteLayoutChanged();
}

void CPrintInterfaceView::TellBlockedTestBarSides()
{
  // Inside a long operation pending events run while the user's input is
  // held back: the box waits for the operation's end.
  if (CTimedProgressCtrl::RunningOnThisThread() > 0)
  {
    QTimer::singleShot(50, this, [this] { TellBlockedTestBarSides(); });
    return;
  }
  m_bTestBarCheckPosted = false;
  switch (m_testBarWatch.TakeNewlyBlocked(m_layout))
  {
  case 1: AfxMessageBox(IDS_TEST_BAR_LEFT_BLOCKED, MB_OK | MB_ICONINFORMATION); break;
  case 2: AfxMessageBox(IDS_TEST_BAR_RIGHT_BLOCKED, MB_OK | MB_ICONINFORMATION); break;
  case 3: AfxMessageBox(IDS_TEST_BAR_BOTH_BLOCKED, MB_OK | MB_ICONINFORMATION); break;
  default: break;
  }
}

// --- Print hand-over ------------------------------------------------------------------------

void CPrintInterfaceView::OnPrint()
{
  // The runner stays on this thread until the print ends; the layout it
  // reads cannot change meanwhile.
  RunCommand([&] {
    const PrintJobRunner& runner = PrintRunner();
    if (!runner)
      throw IDS_DLL_LOAD_ERROR; // no print engine in this program
    runner(m_layout.m_pImages, JobPrintTestBarBlock(m_layout));
  });
}

// --- Activation ------------------------------------------------------------------------------

void CPrintInterfaceView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
  CProgramState* app = ProgramState();
  // A PostScript import's dialogs must not move the workspace under it.
  if (!app || app->m_bSuppressActivation || g_bPostScriptImport)
    return;
  CMDIFrameWnd* frame = AfxGetMainWnd();
  RunCommand([&] {
    if (bActivate)
    {
      app->m_pActiveView = this;
      if (app->m_bShowRuler && (app->m_nUnits & 0xF) == 0)
        app->m_nUnits |= 2;
      UpdatePositionBar();
      Workbench().SwitchWorkspaceBars(TRUE);
      if (m_nTimerID && m_nTimerID != JOB_ACTIVE_TIMER_ID)
        KillTimer(m_nTimerID);
      m_nTimerID = SetTimer(JOB_ACTIVE_TIMER_ID, 150);
    }
    else if (m_nTimerID == JOB_ACTIVE_TIMER_ID)
    {
      KillTimer(m_nTimerID);
      m_nTimerID = 0;
      if (pDeactiveView)
        pDeactiveView->Invalidate(TRUE);
    }
    // The active view is whatever the active child frame shows now.
    CView* active = nullptr;
    if (frame)
      if (CMDIChildWnd* child = frame->MDIGetActive())
        active = child->GetActiveView();
    if (active)
      app->m_pActiveView = active;
    else if (!bActivate && app->m_pActiveView == this && pActivateView != this)
      app->m_pActiveView = nullptr; // never left pointing at a closing view
    // The window closed and no other took over: a job's bars must not
    // outlive the last job.
    if (!bActivate && !pActivateView)
      Workbench().HideJobBarsIfNoJobOpen();
  });
}

// --- Status and position bar ---------------------------------------------------------------

void CPrintInterfaceView::ShowStatusSize(int x, int y)
{
  CTiledImage* canvas = GetCanvas();
  JOBPOINT p;
  if (!canvas || !ClientToCanvas(x, y, &p))
    return;
  if (const CProgramState* app = ProgramState())
    Workbench().SetPointerPositionText(JobStatusSizeText(p.x, p.y, app->m_nUnits, canvas->m_nDpi));
}

void CPrintInterfaceView::UpdatePositionBar()
{
  const CProgramState* app = ProgramState();
  if (!g_pPositionBarFields || !app)
    return;
  g_pPositionBarFields->ShowFields(JobPositionBarState(m_layout, app->m_nUnits));
}

// --- Command states ----------------------------------------------------------------------------

void CPrintInterfaceView::OnUpdateLayoutCommand(CCmdUI* pCmdUI)
{
  const UINT id = pCmdUI->m_nID;
  // Tile works on one image: a single image that carries a group number
  // stands for its group, which becomes the selection.
  if (id == 20048 && m_layout.m_pSelImage && m_layout.m_pSelImage->m_nGroup > 0)
  {
    m_layout.m_pSelGroup = m_layout.m_pSelImage;
    m_layout.m_pSelImage = nullptr;
    UpdatePositionBar();
    Invalidate();
    pCmdUI->Enable(FALSE);
    return;
  }
  const JOBCOMMANDSTATE state = JobCommandState(JobSelectionState(m_layout));
  bool on = false;
  switch (id)
  {
  case 20052: on = state.bScale; break;
  case 20059: on = state.bRotate180; break;
  case 20058:
  case 20060: on = state.bRotate90; break;
  case 20050:
  case 20053:
  case 20055: on = state.bPosition; break;
  case 20061:
  case 20056: on = state.bTilePart; break;
  case 20057:
  case 20160: on = state.bMirror; break;
  case 20048: on = state.bTile; break;
  default: break;
  }
  pCmdUI->Enable(on && HandlesCommand(id));
}
