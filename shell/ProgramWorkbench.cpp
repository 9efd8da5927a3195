#include "shell/ProgramWorkbench.h"

#include "imaging/TiledImage.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "design/ImageCommands.h"
#include "shell/MainFrame.h"
#include "shell/OstrelApp.h"
#include "workbench/Workbench.h"

namespace {

// The main frame, or null before it is made and while it closes.
CMainFrame* Frame()
{
  return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

class CProgramWorkbench final : public CWorkbench
{
public:
  QWidget* MainWindow() override { return AfxGetMainWnd(); }
  CTiledImage* ActiveLayer() override { return GetActiveDesignLayer(); }
  void RepaintActiveView() override { ::RepaintActiveView(); }
  BOOL OpenImageAsDesign(std::unique_ptr<CTiledImage> image) override
  {
    COstrelApp* app = App();
    if (!app)
      return FALSE;
    delete app->m_pNewImageSource;
    app->m_pNewImageSource = image.release();
    return app->NewImageDocument() != nullptr ? TRUE : FALSE;
  }
  void RefreshLayersPanel(PanelShow show) override
  {
    CMainFrame* frame = Frame();
    if (!frame)
      return;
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

  // --- The design services ---

  // (end of the design services)

  // --- The print-job services ---

  void ShowJobBars() override
  {
    CMainFrame* frame = Frame();
    if (!frame)
      return;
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
  void SetPointerPositionText(const std::string& text) override
  {
    if (CMainFrame* frame = Frame(); frame && frame->m_nInfoPane >= 0)
      frame->m_wndStatusBar.SetPaneText(frame->m_nInfoPane, text);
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

  // (end of the print-job services)

  // --- The separation services ---

  // (end of the separation services)
};

} // namespace

CWorkbench& ProgramWorkbench()
{
  static CProgramWorkbench workbench;
  return workbench;
}
