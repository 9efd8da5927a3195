#include "tools/brushes/gui/BrushToolPages.h"

#include "imaging/ToolFactory.h"
#include "tools/brushes/PenBrushTool.h"
#include "tools/brushes/PencilTool.h"
#include "tools/brushes/SprayTool.h"
#include "tools/brushes/gui/BrushPages.h"

#include <memory>

namespace
{
// The page of tool T, or none when the factory is asked for another tool.
template <class Page, class T> ToolPageFactory PageOf()
{
  return [](CPaintTool& tool) -> std::unique_ptr<CToolPage> {
    auto* own = dynamic_cast<T*>(&tool);
    return own ? std::make_unique<Page>(*own) : nullptr;
  };
}
} // namespace

void RegisterBrushToolPages()
{
  RegisterToolPageFactory(PENBRUSH_PAGE, PageOf<CCmdPenBrushProperty, CPenBrushTool>());
  RegisterToolPageFactory(PENCIL_PAGE, PageOf<CCmdPencilProperty, CPencilTool>());
  RegisterToolPageFactory(SPRAY_PAGE, PageOf<CCmdSprayProperty, CSprayTool>());
}
