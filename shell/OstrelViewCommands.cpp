// COstrelView: the command table, the view switches (rulers, grid, hair
// cross, repeat display), emptying the local print queues and the grey test
// patch.
#include "shell/OstrelView.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"
#include "rip/gui/OutputSizeAdjustDlg.h"
#include "rip/gui/PackageDialogs.h"
#include "rip/gui/PrinterSetDlg.h"
#include "color/gui/ColorAdjustCommands.h"
#include "color/gui/ColorMeterSetupDlg.h"
#include "color/gui/ColorSetDlg.h"
#include "color/gui/MeasureColorDlg.h"
#include "shell/DesignClipboard.h"
#include "platform/gui/ErrorBoxes.h"
#include "adjust/gui/ImageInfoDlg.h"
#include "shell/OstrelApp.h"
#include "shell/OstrelDoc.h"
#include "shell/PrintQueue.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int IDS_CONFIRM_CLEAR_JOBS = 62100;
constexpr int IDS_NO_PRINT_JOBS = 62101;
constexpr int IDS_JOBS_DELETED = 62102;
constexpr int IDS_JOBS_NOT_DELETED = 62103;
constexpr int IDS_NO_PRINT_SYSTEM = 62104;

// The string-table text is the format itself, so the entry for id must hold one conversion that
// fits arg: %s here, %d in the int overload. Results longer than 1023 characters are cut off.
std::string Format(int id, const char* arg)
{
  char text[1024];
  std::snprintf(text, sizeof text, LoadString(id).c_str(), arg);
  return text;
}

std::string Format(int id, int arg)
{
  char text[1024];
  std::snprintf(text, sizeof text, LoadString(id).c_str(), arg);
  return text;
}

} // namespace

// Binds command ids to handlers that capture this view. Where a command has an update handler too,
// that one sets its check mark or enabled state from the current state each time it runs, so
// nothing has to be refreshed when a flag or the clipboard changes.
void COstrelView::RegisterCommands()
{
  OnCommand(32811, [this] { OnZoomIn(); });
  OnCommand(32777, [this] { OnZoomOut(); });
  OnCommand(32847, [this] { RunImageInfoCommand(GetActiveLayer(), this); });
  // One handler serves the whole id range and gets the id, from which it can tell the commands
  // apart.
  OnCommandRange(32778, 32802, [this](UINT id) { OnJumpCommand(id); });

  // Registers a command and its check mark for one BOOL of the application, named by a pointer to
  // member. The handlers run long after this function has returned, so they capture flag and
  // resetMouse by value.
  auto toggle = [this](UINT id, BOOL COstrelApp::*flag, bool resetMouse) {
    OnCommand(id, [this, flag, resetMouse] {
      if (COstrelApp* app = App())
      {
        app->*flag = !(app->*flag);
        // Asked for by the hair cross alone: the remembered mouse point moves to (-500, -500),
        // outside the client area, before the view is repainted.
        if (resetMouse)
          g_ptLastMouse = QPoint(-500, -500);
        Invalidate(TRUE);
      }
    });
    OnUpdateCommandUI(id, [flag](CCmdUI* ui) {
      COstrelApp* app = App();
      // Without an application the item shows unchecked.
      ui->SetCheck(app && app->*flag ? 1 : 0);
    });
  };
  toggle(20012, &COstrelApp::m_bShowRuler, false);
  toggle(20020, &COstrelApp::m_bShowGrid, false);
  toggle(20018, &COstrelApp::m_bHairCross, true);

  OnCommand(32812, [this] { OnToggleLayerRepeat(); });
  OnCommand(32860, [this] { OnToggleLayerRepeat(); });
  OnCommand(32861, [this] { OnToggleDocumentRepeat(); });
  OnCommand(32830, [this] { BeginPaletteEntryPick(); });
  OnCommand(20044, [this] { OnClearPrintJobs(); });
  OnCommand(20049, [this] { RunCommand([this] { OnPrintTestGrayPatch(); }); });
  // DigitalPrinter Setup: a fresh install chooses its printer here.
  OnCommand(20042, [this] { RunCommand([this] { RunPrinterSetDlg(this); }); });
  OnCommand(20041, [this] { RunCommand([this] { RunMeasureColorDlg(this); }); });
  OnCommand(20043, [this] { RunCommand([this] { RunColorMeterSetupDlg(this); }); });
  // The ICC profile choice; the dialog writes its own settings on OK.
  OnCommand(20046, [this] { RunCommand([this] { RunColorSetDlg(this); }); });
  OnCommand(20148, [this] { RunCommand([this] { RunOutputSizeAdjustDlg(this); }); });
  OnCommand(20187, [this] { RunCommand([this] { RunPackageGeneratorDlg(this); }); });
  OnCommand(20188, [this] { RunCommand([this] { RunInstallPrinterDlg(this); }); });
  // Items of the Chinese menus that do nothing.
  OnCommand(20040, [] {});
  OnCommand(20045, [] {});

  // Copy and cut share this test: the region must be marked valid and the document must have a
  // selection mask. The view is passed in because the lambda captures nothing.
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
  // Unlike the paste command above, this one needs no paste tool, just a bitmap on the clipboard.
  OnUpdateCommandUI(20010, [](CCmdUI* ui) { ui->Enable(ClipboardHasBitmap()); });

  OnCommand(32915, [this] { OnFilePrint(); });
  OnCommand(32918, [this] { OnFilePrintPreview(); });
  OnCommand(32914, [this] { OnColorCard(); });
  OnCommand(32977, [this] { OnPrintTestCard(); });
  OnCommand(20023, [this] { OnGenerateTestCard(this); });
  OnCommand(32978, [this] { OnCreateColorAdjustData(this); });
  OnCommand(32979, [this] { OnAdjustImage(this); });
}

void COstrelView::OnToggleLayerRepeat()
{
  CTiledImage* layer = GetActiveLayer();
  if (!layer)
    return;
  // The caption, the scroll sizes and the picture are all brought up to date after the flag has
  // changed, so that they see the new value.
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
  // Each layer's own flag is inverted rather than set to a common value: layers with on, off, on
  // become off, on, off, and a second call restores them.
  for (CTiledImage* layer : doc->m_aLayers)
    layer->m_bRepeat = !layer->m_bRepeat;
  doc->SetModifiedFlag(TRUE);
  // A null sender excludes no view, so this one is updated along with the others.
  doc->UpdateAllViews(nullptr);
}

void COstrelView::OnClearPrintJobs()
{
  // Deleting other people's jobs cannot be taken back: the user sees how
  // many there are and says yes first, and learns what happened.
  bool ok = false;
  // ok separates a print system that could not be asked from one that has no jobs; both cases may
  // give an empty list, so ok is tested first.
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
  // The list the user confirmed is the one handed over, so the count in the question matches the
  // jobs asked to be cancelled. A negative result means failure, with the reason in error;
  // otherwise it is the number reported as deleted.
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
  // The patch is made in the active layer itself, with the application's undo object passed along.
  MakeGrayTestPatch(layer, AppState().m_undo);
  Invalidate(TRUE);
}
