#include "adjust/gui/AdjustDialogs.h"

#include "adjust/gui/ColorReplaceDlg.h"
#include "adjust/gui/CurvesDlg.h"
#include "adjust/gui/GeometryDialogs.h"
#include "adjust/gui/LevelsDlg.h"
#include "imaging/ToolFactory.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"
#include "shell/OstrelDoc.h"
#include "shell/OstrelView.h"

namespace
{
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
  SetResultLayerSink([](COstrelView* view, std::unique_ptr<CTiledImage> image) {
    if (view)
      view->GetDocument()->AddLayer(image.release(), TRUE);
  });
  SetMenuCommandRunner(32832, [](CMainFrame* frame) { RunImageZoomCommand(frame); });
  SetMenuCommandRunner(32908, [](CMainFrame* frame) { RunImageEnlargeCommand(frame); });
}
