#include "tools/brushes/gui/BrushToolPages.h"

#include "imaging/ToolFactory.h"
#include "tools/brushes/PenBrushTool.h"
#include "tools/brushes/PencilTool.h"
#include "tools/brushes/SprayTool.h"
#include "tools/brushes/gui/BrushPages.h"

#include <memory>

void RegisterBrushToolPages()
{
  RegisterToolPageFactory(PENBRUSH_PAGE, MakeToolPageFactory<CCmdPenBrushProperty, CPenBrushTool>());
  RegisterToolPageFactory(PENCIL_PAGE, MakeToolPageFactory<CCmdPencilProperty, CPencilTool>());
  RegisterToolPageFactory(SPRAY_PAGE, MakeToolPageFactory<CCmdSprayProperty, CSprayTool>());
}
