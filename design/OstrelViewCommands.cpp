// COstrelView: the command table, the view switches (rulers, grid, hair
// cross, repeat display), emptying the local print queues and the grey test
// patch.
#include "design/OstrelView.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "design/DesignClipboard.h"
#include "platform/gui/ErrorBoxes.h"
#include "workbench/IdRegistry.h"
#include "workbench/ProgramState.h"
#include "design/OstrelDoc.h"
#include "design/PrintQueue.h"

#include <cstdio>
#include <vector>

namespace {

// Format passes a number to 62100 and 62102 and a text to 62103, so the placeholder in each of
// these strings must be of the matching kind.
constexpr int IDS_CONFIRM_CLEAR_JOBS = 62100;
constexpr int IDS_NO_PRINT_JOBS = 62101;
constexpr int IDS_JOBS_DELETED = 62102;
constexpr int IDS_JOBS_NOT_DELETED = 62103;
constexpr int IDS_NO_PRINT_SYSTEM = 62104;

std::string Format(int id, const char* arg)
{
  char text[1024];
  // snprintf cuts a longer text at 1023 characters and always ends it with a zero. The string from
  // LoadString lives until the call is over, so its c_str() stays valid.
  std::snprintf(text, sizeof text, LoadString(id).c_str(), arg);
  return text;
}

std::string Format(int id, int arg)
{
  char text[1024];
  std::snprintf(text, sizeof text, LoadString(id).c_str(), arg);
  return text;
}

CIdRegistry<ViewCommandRunner>& ViewCommandRunners()
{
  // Built on first use, so a runner can be installed even while other globals are still being
  // constructed.
  static CIdRegistry<ViewCommandRunner> runners;
  return runners;
}

} // namespace

ViewCommandRunner SetViewCommandRunner(UINT nID, ViewCommandRunner runner)
{
  return ViewCommandRunners().Install(nID, std::move(runner));
}

void COstrelView::RegisterCommands()
{
  OnCommand(32811, [this] { OnZoomIn(); });
  OnCommand(32777, [this] { OnZoomOut(); });
  OnCommandRange(32778, 32802, [this](UINT id) { OnJumpCommand(id); });

  // Sets up one menu switch: the command flips the given flag and repaints, the update handler
  // shows the flag as a check mark. The handlers capture flag and resetMouse by value because they
  // outlive this function.
  auto toggle = [this](UINT id, BOOL CProgramState::*flag, bool resetMouse) {
    OnCommand(id, [this, flag, resetMouse] {
      if (CProgramState* app = ProgramState())
      {
        app->*flag = !(app->*flag);
        // Moves the remembered pointer off to the side. DrawHairCross draws nothing for a point
        // outside the client area, so no cross appears at an outdated place.
        if (resetMouse)
          g_ptLastMouse = QPoint(-500, -500);
        Invalidate(TRUE);
      }
    });
    OnUpdateCommandUI(id, [flag](CCmdUI* ui) {
      CProgramState* app = ProgramState();
      ui->SetCheck(app && app->*flag ? 1 : 0);
    });
  };
  toggle(20012, &CProgramState::m_bShowRuler, false);
  toggle(20020, &CProgramState::m_bShowGrid, false);
  toggle(20018, &CProgramState::m_bHairCross, true);

  OnCommand(32812, [this] { OnToggleLayerRepeat(); });
  OnCommand(32860, [this] { OnToggleLayerRepeat(); });
  OnCommand(32861, [this] { OnToggleDocumentRepeat(); });
  OnCommand(32830, [this] { BeginPaletteEntryPick(); });
  OnCommand(20044, [this] { OnClearPrintJobs(); });
  // OnPrintTestGrayPatch has no RunCommand of its own, unlike OnEditPaste or OnPasteToLayer, so it
  // is wrapped here.
  OnCommand(20049, [this] { RunCommand([this] { OnPrintTestGrayPatch(); }); });
  for (UINT id : kViewWindowCommands)
  {
    // Looked up when the command comes: the runners may be installed after
    // the view was made.
    OnCommand(id, [this, id] {
      if (const ViewCommandRunner run = ViewCommandRunners().Find(id))
        run(this);
    });
    // The item is enabled from the same registry that the command looks in, so it stays grey until
    // its runner is installed.
    OnUpdateCommandUI(id, [id](CCmdUI* ui) { ui->Enable(ViewCommandRunners().IsInstalled(id)); });
  }
  // Items of the Chinese menus that do nothing.
  OnCommand(20040, [] {});
  OnCommand(20045, [] {});

  // Copy and Cut share this test. The view comes in as a parameter, and each update handler keeps
  // its own copy of the lambda.
  auto hasSelection = [](CCmdUI* ui, COstrelView* view) {
    COstrelDoc* doc = view->GetDocument();
    ui->Enable(AppState().m_bRegionValid && doc && doc->m_pSelectionMask);
  };
  OnCommand(57634, [this] { OnEditCopy(); });
  OnUpdateCommandUI(57634, [this, hasSelection](CCmdUI* ui) { hasSelection(ui, this); });
  OnCommand(57635, [this] { OnEditCut(); });
  OnUpdateCommandUI(57635, [this, hasSelection](CCmdUI* ui) { hasSelection(ui, this); });
  OnCommand(57637, [this] { OnEditPaste(); });
  // Paste hands the clipboard to the floating paste tool; until one is
  // installed it would only end the selection and the tool.
  OnUpdateCommandUI(57637, [](CCmdUI* ui) { ui->Enable(GetPasteToolFactory() && ClipboardHasBitmap()); });
  OnCommand(20010, [this] { OnPasteToLayer(); });
  // Unlike Paste this needs no paste tool, because OnPasteToLayer builds the layer itself.
  OnUpdateCommandUI(20010, [](CCmdUI* ui) { ui->Enable(ClipboardHasBitmap()); });

  OnCommand(32915, [this] { OnFilePrint(); });
  OnCommand(32918, [this] { OnFilePrintPreview(); });
  OnCommand(32914, [this] { OnColorCard(); });
  OnCommand(32977, [this] { OnPrintTestCard(); });
}

void COstrelView::OnToggleLayerRepeat()
{
  CTiledImage* layer = GetActiveLayer();
  if (!layer)
    return;
  layer->m_bRepeat = !layer->m_bRepeat;
  RefreshCaption();
  UpdateScrollSizes();
  Invalidate(TRUE);
}

void COstrelView::OnToggleDocumentRepeat()
{
  COstrelDoc* doc = GetDocument();
  if (!doc)
    return;
  // Each layer is flipped from its own state, so a mixed document stays mixed: on, off, on becomes
  // off, on, off.
  for (CTiledImage* layer : doc->m_aLayers)
    layer->m_bRepeat = !layer->m_bRepeat;
  doc->SetModifiedFlag(TRUE);
  // With nullptr no view is left out as the sender, so this one repaints too.
  doc->UpdateAllViews(nullptr);
}

void COstrelView::OnClearPrintJobs()
{
  // Deleting other people's jobs cannot be taken back: the user sees how
  // many there are and says yes first, and learns what happened.
  bool ok = false;
  // ok separates a list that could not be read from one that is merely empty; both come back
  // without jobs but need different messages.
  const std::vector<PRINTJOBINFO> jobs = ListPrintJobs(&ok);
  if (!ok)
  {
    AfxMessageBox(IDS_NO_PRINT_SYSTEM, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (jobs.empty())
  {
    AfxMessageBox(IDS_NO_PRINT_JOBS, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (AfxMessageBox(Format(IDS_CONFIRM_CLEAR_JOBS, static_cast<int>(jobs.size())), MB_YESNO | MB_ICONQUESTION) !=
      IDYES)
    return;
  std::string error;
  // The list that was counted for the question is the one cancelled, so a job that arrives while
  // the box is open is not touched. A negative result means failure with the reason in error,
  // otherwise it is the number reported.
  const int done = CancelPrintJobs(jobs, &error);
  if (done < 0)
    AfxMessageBox(Format(IDS_JOBS_NOT_DELETED, error.c_str()), MB_OK | MB_ICONEXCLAMATION);
  else
    AfxMessageBox(Format(IDS_JOBS_DELETED, done), MB_OK | MB_ICONINFORMATION);
}

void COstrelView::OnPrintTestGrayPatch()
{
  CTiledImage* layer = GetActiveLayer();
  if (!layer)
    return;
  MakeGrayTestPatch(layer, AppState().m_undo);
  Invalidate(TRUE);
}
