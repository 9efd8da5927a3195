#include "adjust/gui/AdjustDialogs.h"

#include "adjust/gui/ColorReplaceDlg.h"
#include "adjust/gui/CurvesDlg.h"
#include "adjust/gui/LevelsDlg.h"
#include "imaging/ToolFactory.h"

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
}
