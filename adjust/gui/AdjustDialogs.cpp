/*
 * Connects tools and menu commands to the dialogs that serve them. A page factory is stored under
 * the dialog's name and, when called with a tool, builds the dialog, shows it and hands it over.
 * Two sinks carry finished images into the view's document, and the command runners open the
 * remaining dialogs. Registration has to come before a tool or command asks for its entry.
 */
#include "adjust/gui/AdjustDialogs.h"

#include "adjust/SplitImage.h"
#include "adjust/gui/ColorPercentDlg.h"
#include "adjust/gui/ColorReplaceDlg.h"
#include "adjust/gui/CurvesDlg.h"
#include "adjust/gui/FilterFrameDlg.h"
#include "adjust/gui/GaussianBlurDlg.h"
#include "adjust/gui/GeometryDialogs.h"
#include "adjust/gui/ImageComputeDlg.h"
#include "adjust/gui/ImageInfoDlg.h"
#include "adjust/gui/LaTuoLaXieDlg.h"
#include "adjust/gui/LevelsDlg.h"
#include "adjust/gui/LocalColorDlg.h"
#include "adjust/gui/MaskingPage.h"
#include "adjust/gui/MirrorPage.h"
#include "adjust/gui/RetouchDlgs.h"
#include "imaging/TiledImage.h"
#include "imaging/ToolFactory.h"
#include "platform/gui/WinApp.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "workbench/ProgramRegistries.h"
#include "workbench/Workbench.h"

namespace
{
// The cast to T is unchecked, so each name must be paired with the tool class that really opens
// that page; a wrong pair still compiles.
template <class D, class T>
void RegisterDialog(const char* name)
{
  RegisterToolPageFactory(name, [](CPaintTool& tool) -> std::unique_ptr<CToolPage> {
    auto dlg = std::make_unique<D>(static_cast<T&>(tool));
    dlg->show();
    return dlg;
  });
}
} // namespace

void RegisterAdjustDialogs()
{
  RegisterDialog<CLevelsDlg, CLevelsTool>("CLevelsDlg");
  RegisterDialog<CCurvesDlg, CCurvesTool>("CCurvesDlg");
  RegisterDialog<CColorReplaceDlg, CColorReplaceTool>("CColorReplaceDlg");
  RegisterDialog<CImageRotateDlg, CRotateTool>("CImageRotateDlg");
  RegisterDialog<CCmdMirrorProperty, CMirrorTool>("CCmdMirrorProperty");
  RegisterDialog<CGaussianBlurDlg, CGaussianBlurTool>("CGaussianBlurDlg");
  RegisterDialog<CDeleteNoiseDlg, CDeleteNoiseTool>("CDeleteNoiseDlg");
  RegisterDialog<CBlurDlg, CBlurTool>("CBlurDlg");
  RegisterDialog<CSeamColorDlg, CSeamColorTool>("CSeamColorDlg");
  // Without a view the unique_ptr frees the image; otherwise release() gives it up to the
  // document.
  SetResultLayerSink([](COstrelView* view, std::unique_ptr<CTiledImage> image) {
    if (view)
      view->GetDocument()->AddLayer(image.release(), TRUE);
  });
  // The first part takes the active layer's place before the second is added. Without a view both
  // parts are freed and the document stays unchanged.
  SetSplitPartsSink([](COstrelView* view, SPLITPARTS parts) {
    if (!view)
      return;
    COstrelDoc* doc = view->GetDocument();
    doc->ReplaceActiveLayer(parts.a.release());
    doc->AddLayer(parts.b.release(), FALSE);
    Workbench().RefreshLayersPanel(CWorkbench::PanelShow::Show);
  });
  // The main window is looked up when the command runs, not at registration.
  SetMenuCommandRunner(32832, [](CMainFrame*) { RunImageZoomCommand(Workbench().MainWindow()); });
  SetMenuCommandRunner(32908, [](CMainFrame*) { RunImageEnlargeCommand(Workbench().MainWindow()); });
}

void RegisterAdjustGui()
{
  RegisterAdjustDialogs();
  RegisterLaTuoLaXieDialog();
  RegisterRetouchDialogs();
  RegisterImageComputeDialogs();
  RegisterMaskingPage();
  RegisterLocalColorDialog();
  // Colour percentage of the active design layer (enabled for separated
  // 8-bit layers only).
  SetMenuCommandRunner(32932,
                       [](CMainFrame*) { RunColorPercentCommand(Workbench().ActiveLayer(), Workbench().MainWindow()); });
  SetViewCommandRunner(32847, [](COstrelView* view) { RunImageInfoCommand(view->GetActiveLayer(), view); });
}
