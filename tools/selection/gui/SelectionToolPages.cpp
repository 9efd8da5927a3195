#include "tools/selection/gui/SelectionToolPages.h"

#include "imaging/ToolFactory.h"
#include "tools/selection/gui/MagicWandPage.h"
#include "tools/selection/gui/MergeColorPage.h"

#include <memory>

void RegisterSelectionToolPages()
{
  RegisterToolPageFactory("CCmdSelectMagicProperty",
                          [](CPaintTool&) -> std::unique_ptr<CToolPage> {
                            return std::make_unique<CCmdSelectMagicProperty>();
                          });
  RegisterToolPageFactory("CCmdSelectMergeColorProperty", [](CPaintTool& tool) -> std::unique_ptr<CToolPage> {
    auto* merge = dynamic_cast<CSelectMergeColorTool*>(&tool);
    if (!merge)
      return nullptr;
    return std::make_unique<CCmdSelectMergeColorProperty>(*merge);
  });
}
