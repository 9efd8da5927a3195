#include "tools/shapes/gui/ShapeToolPages.h"

#include "imaging/ToolFactory.h"
#include "tools/shapes/CopyPaletteTool.h"
#include "tools/shapes/SeedFillTool.h"
#include "tools/shapes/ZLineTool.h"
#include "tools/shapes/gui/LinePages.h"
#include "tools/shapes/gui/ShapePages.h"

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

void RegisterShapeToolPages()
{
  RegisterToolPageFactory(ZLINE_PAGE, PageOf<CCmdZLineProperty, CZLineTool>());
  RegisterToolPageFactory(SEEDFILL_PAGE, PageOf<CCmdFillProperty, CSeedFillTool>());
  RegisterToolPageFactory(COPYPALETTE_DIALOG, PageOf<CCmdCopyPaletteDlg, CCopyPaletteTool>());
  RegisterShapeFigurePages();
}
