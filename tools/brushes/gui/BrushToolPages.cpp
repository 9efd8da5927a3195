#include "tools/brushes/gui/BrushToolPages.h"

#include "imaging/ToolFactory.h"
#include "tools/brushes/AirBrushTool.h"
#include "tools/brushes/DryPenTool.h"
#include "tools/brushes/PenBrushTool.h"
#include "tools/brushes/PencilTool.h"
#include "tools/brushes/SprayTool.h"
#include "tools/brushes/gui/AirBrushPages.h"
#include "tools/brushes/gui/BrushPages.h"
#include "tools/brushes/gui/DryPenPage.h"

#include <memory>

void RegisterBrushToolPages()
{
  RegisterToolPageFactory(PENBRUSH_PAGE, MakeToolPageFactory<CCmdPenBrushProperty, CPenBrushTool>());
  RegisterToolPageFactory(PENCIL_PAGE, MakeToolPageFactory<CCmdPencilProperty, CPencilTool>());
  RegisterToolPageFactory(SPRAY_PAGE, MakeToolPageFactory<CCmdSprayProperty, CSprayTool>());
  RegisterToolPageFactory(AIRBRUSH_DOTS_PAGE, MakeToolPageFactory<CCmdAirBrush300Dlg, CAirBrushTool>());
  RegisterToolPageFactory(AIRBRUSH_TEMPLATE_PAGE, MakeToolPageFactory<CCmdAirBrushProperty, CAirBrushTool>());
  RegisterToolPageFactory(DRYPEN_PAGE, MakeToolPageFactory<CCmdDryPen1Property, CDryPenTool>());
}
