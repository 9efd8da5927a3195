/*
 * Answers the service calls of the CWorkbench interface by passing them on to the application
 * object, the main frame and the panels these hold. The small finders at the top look the target
 * up at the moment of the call, and no pointer is kept between calls. When the target is missing,
 * as before the frame is made or while it closes, a forwarded call does nothing or returns null or
 * FALSE. ProgramWorkbench hands out one shared object, so a caller needs to know neither the
 * frame's class nor the application's.
 */
#include "shell/ProgramWorkbench.h"

#include "imaging/TiledImage.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "design/ImageCommands.h"
#include "shell/MainFrame.h"
#include "shell/OstrelApp.h"
#include "shell/PaletteDlg.h"
#include "shell/PenColorSheet.h"
#include "shell/PenWidthDlg.h"
#include "workbench/Workbench.h"

#include <algorithm>

namespace {

// The main frame, or null before it is made and while it closes.
CMainFrame* Frame()
{
  // dynamic_cast yields null both for no main window and for one of another class, so callers have
  // a single null test to make.
  return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

// Null without a frame as well as with a frame that has no pen bar, so the pen services below test
// one pointer.
CPenWidthDlg* PenBar()
{
  CMainFrame* frame = Frame();
  return frame ? frame->m_pPenBar : nullptr;
}

// The tool property sheet, or null while its window was not made.
CPenColorSheet* ToolSheet()
{
  // The sheet is reached through the application object, so it can still be found when Frame()
  // already gives null.
  const COstrelApp* app = App();
  return app ? app->m_pPenColorSheet : nullptr;
}

class CProgramWorkbench final : public CWorkbench
{
public:
  QWidget* MainWindow() override { return AfxGetMainWnd(); }
  CTiledImage* ActiveLayer() override { return GetActiveDesignLayer(); }
  // The leading :: picks the free function; without it the method would call itself without end.
  void RepaintActiveView() override { ::RepaintActiveView(); }
  // Takes the image over. Without an application object the unique_ptr frees it on return;
  // otherwise ownership moves to the raw pointer m_pNewImageSource, and the result tells whether a
  // document was made.
  BOOL OpenImageAsDesign(std::unique_ptr<CTiledImage> image) override
  {
    COstrelApp* app = App();
    if (!app)
      return FALSE;
    // An image still in the slot from an earlier call is freed first, or overwriting the pointer
    // would leak it. Deleting a null slot does nothing.
    delete app->m_pNewImageSource;
    // NewImageDocument is given no image as an argument, so the slot has to be filled before it is
    // called.
    app->m_pNewImageSource = image.release();
    return app->NewImageDocument() != nullptr ? TRUE : FALSE;
  }
  void RefreshLayersPanel(PanelShow show) override
  {
    CMainFrame* frame = Frame();
    if (!frame)
      return;
    // The list is brought up to date whatever show says, so an open panel is refreshed too. A
    // value other than Show and ShowNoActivate leaves the panel's visibility as it is.
    frame->m_dlgLayers.UpdateLayerList();
    if (show == PanelShow::Show)
      frame->m_dlgLayers.show();
    else if (show == PanelShow::ShowNoActivate)
      frame->m_dlgLayers.ShowWindow(SW_SHOWNOACTIVATE);
  }
  void FocusActiveView() override
  {
    if (COstrelApp* app = App(); app && app->m_pActiveView)
      app->m_pActiveView->setFocus();
  }
  QWidget* ActiveViewWindow() override
  {
    const COstrelApp* app = App();
    return app && app->m_pActiveView ? app->m_pActiveView->GetSafeHwnd() : nullptr;
  }
  QWidget* PalettePanel() override
  {
    const COstrelApp* app = App();
    return app ? app->m_pPaletteDlg : nullptr;
  }
  void ShowToolPropertyWindow(BOOL show) override
  {
    if (CMainFrame* frame = Frame())
      frame->ShowToolPropertyFrame(show);
  }

  // --- The views' services ---

  void SetStatusText(const std::string& text) override
  {
    if (CMainFrame* frame = Frame())
      frame->SetMessageText(text);
  }
  void SetPointerPositionText(const std::string& text) override
  {
    if (CMainFrame* frame = Frame(); frame && frame->m_nInfoPane >= 0)
      frame->m_wndStatusBar.SetPaneText(frame->m_nInfoPane, text);
  }
  QWidget* StatusBar() override
  {
    CMainFrame* frame = Frame();
    // The status bar is a member of the frame, so this pointer must not be kept longer than the
    // frame lives.
    return frame ? &frame->m_wndStatusBar : nullptr;
  }
  void RepaintMainWindow() override
  {
    if (CMainFrame* frame = Frame())
      frame->update();
  }
  void DrawBuildStamp() override
  {
    if (CMainFrame* frame = Frame())
      frame->DrawBuildStamp();
  }
  void SetPenBarWidth(int width) override
  {
    // This only stores the number, as SetPenBarOpacity does with its own. UpdatePenBarControls
    // then has to be called, whose UpdateData(FALSE) copies the members to the controls in the MFC
    // manner.
    if (CPenWidthDlg* pen = PenBar())
      pen->m_nWidth = width;
  }
  void SetPenBarOpacity(int opacity) override
  {
    if (CPenWidthDlg* pen = PenBar())
      pen->m_nOpacity = opacity;
  }
  void UpdatePenBarControls() override
  {
    if (CPenWidthDlg* pen = PenBar())
      pen->UpdateData(FALSE);
  }
  void RepaintPenBar() override
  {
    if (CPenWidthDlg* pen = PenBar())
      pen->Invalidate(TRUE);
  }
  void EnablePenBarControls(BOOL width, BOOL opacity) override
  {
    if (CPenWidthDlg* pen = PenBar())
    {
      pen->EnableWidth(width);
      pen->EnableOpacity(opacity);
    }
  }
  void EnablePenTipControl(BOOL enable) override
  {
    if (CPenWidthDlg* pen = PenBar())
      pen->EnableShapePreview(enable);
  }
  void MarkPaletteEntry(int index) override
  {
    // The application holds the panel under a more general type, so a cast is needed to reach
    // SetHighlightIndex, and a panel of another class is skipped.
    if (const COstrelApp* app = App(); app && app->m_pPaletteDlg)
      if (auto* panel = dynamic_cast<CPaletteDlg*>(app->m_pPaletteDlg))
        panel->SetHighlightIndex(index);
  }
  void SendToolSheetMessage(UINT message, CToolPage* page) override
  {
    if (CPenColorSheet* sheet = ToolSheet())
      sheet->SendMessage(message, page);
  }
  // The sheet lives exactly as long as the window around it, so the window
  // is found through it even while the main frame is going away.
  void HideToolPropertyWindow() override
  {
    if (CPenColorSheet* sheet = ToolSheet(); sheet && sheet->parentWidget())
      sheet->parentWidget()->hide();
  }
  void ToggleToolPropertyWindow() override
  {
    if (CMainFrame* frame = Frame())
      frame->OnShowToolProperty();
  }
  void ColorPickedInView(COLORREF colour, int index) override
  {
    if (CPenColorSheet* sheet = ToolSheet())
      sheet->m_pColorPage->OnViewColorPicked(colour, index);
  }
  void RepaintNavigator() override
  {
    if (CMainFrame* frame = Frame())
      frame->m_dlgNavigator.update();
  }
  void RepaintNavigatorPicture() override
  {
    if (CMainFrame* frame = Frame())
    {
      // The Navigator's status line below stays as it is.
      QWidget& nav = frame->m_dlgNavigator;
      // A panel 200 high repaints its upper 190 rows. One of height 6 would give -4, which max
      // turns into an empty strip.
      nav.update(0, 0, nav.width(), std::max(nav.height() - 10, 0));
    }
  }
  void RefreshNavigator() override
  {
    if (CMainFrame* frame = Frame())
      frame->m_dlgNavigator.Refresh();
  }
  void FitNavigatorToImage(CTiledImage* layer) override
  {
    if (CMainFrame* frame = Frame())
    {
      frame->m_dlgNavigator.FitToImage(layer);
      frame->m_dlgNavigator.update();
    }
  }
  void ShowProtectColorPanel() override
  {
    if (CMainFrame* frame = Frame())
    {
      // show() changes nothing on a panel that is already visible, so update() is what repaints it
      // in that case.
      frame->m_dlgProtectColor.show();
      frame->m_dlgProtectColor.update();
    }
  }
  void HideProtectColorPanel() override
  {
    if (CMainFrame* frame = Frame())
      frame->m_dlgProtectColor.hide();
  }
  void RepaintProtectColorPanel() override
  {
    if (CMainFrame* frame = Frame(); frame && frame->m_dlgProtectColor.isVisible())
      frame->m_dlgProtectColor.update();
  }
  void ProtectColorPicked(int index) override
  {
    if (CMainFrame* frame = Frame())
      frame->m_dlgProtectColor.OnProtectColorPicked(index);
  }
  void EndColorSelectView() override
  {
    if (CMainFrame* frame = Frame())
    {
      // The separation frame may be missing while the protect-colour panel is a member of the main
      // frame, so only the former needs a test.
      if (frame->m_pSeparationFrame)
        frame->m_pSeparationFrame->hide();
      frame->m_dlgProtectColor.hide();
    }
  }
  void SwitchWorkspaceBars(BOOL printJob) override
  {
    if (COstrelApp* app = App())
      app->SwitchWorkspaceBars(printJob);
  }
  void HideJobBarsIfNoJobOpen() override
  {
    if (CMainFrame* frame = Frame())
      frame->HideJobBarsWithoutJobs();
  }
  void RememberRecentFile(const std::string& path) override
  {
    if (COstrelApp* app = App())
      app->AddToRecentJobList(path);
  }
  void ForgetRecentFile(const std::string& path) override
  {
    if (COstrelApp* app = App())
      app->RemoveFromRecentJobList(path);
  }
  void OpenPrintJob(const std::string& path) override
  {
    if (COstrelApp* app = App())
      app->OpenJobFile(path, FALSE);
  }

  // --- The print-job services ---

  void ShowJobBars() override
  {
    CMainFrame* frame = Frame();
    if (!frame)
      return;
    // isHidden is not the opposite of isVisible: a bar can be shown inside a window that is itself
    // off the screen, and such a bar is left alone.
    if (frame->m_wndViewBar.isHidden())
      frame->ShowControlBar(&frame->m_wndViewBar, TRUE);
    if (frame->m_wndPositionBar.isHidden())
      frame->ShowControlBar(&frame->m_wndPositionBar, TRUE);
  }
  QComboBox* ZoomCombo() override
  {
    CMainFrame* frame = Frame();
    return frame ? frame->m_pZoomCombo : nullptr;
  }

  // --- The separation services ---

  void PickSeedColor() override
  {
    if (CMainFrame* frame = Frame())
      frame->OnGetSeedColor();
  }
  void ClearTool() override
  {
    if (CMainFrame* frame = Frame())
      frame->OnClearTool();
  }
  void RepaintLayersPanel() override
  {
    if (CMainFrame* frame = Frame())
      frame->m_dlgLayers.update();
  }
  void RepaintPaletteBar() override
  {
    if (CMainFrame* frame = Frame())
      frame->m_wndPaletteBar.update();
  }

  // --- The other windows' services ---

  void ReceiveProtectColorPicks(std::function<void(int)> receiver) override
  {
    // Needs neither frame nor application object, so a receiver can be registered before either
    // exists.
    SetProtectColorReceiver(std::move(receiver));
  }
};

} // namespace

CWorkbench& ProgramWorkbench()
{
  // Built on the first call and the same object afterwards. The class adds no data members, so
  // there is no state to set up or reset.
  static CProgramWorkbench workbench;
  return workbench;
}
