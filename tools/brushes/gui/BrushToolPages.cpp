/*
 * Connects the brush tools to their GUI by registering a factory for each page id and installing
 * the Shape dialog as the spheroid profile's editor. Nothing is created here: a page is built
 * later, from the tool it is to edit.
 */
#include "tools/brushes/gui/BrushToolPages.h"

#include "imaging/ToolFactory.h"
#include "tools/brushes/AirBrushTool.h"
#include "tools/brushes/CopyPenTool.h"
#include "tools/brushes/DryPenTool.h"
#include "tools/brushes/EraserTool.h"
#include "tools/brushes/PenBrushTool.h"
#include "tools/brushes/PencilTool.h"
#include "tools/brushes/SmudgeLayerTool.h"
#include "tools/brushes/SmudgeStrokeTool.h"
#include "tools/brushes/SmudgeTool.h"
#include "tools/brushes/SpheroidProfile.h"
#include "tools/brushes/SprayTool.h"
#include "tools/brushes/gui/AirBrushPages.h"
#include "tools/brushes/gui/BoxToolPages.h"
#include "tools/brushes/gui/BrushPages.h"
#include "tools/brushes/gui/DryPenPage.h"
#include "tools/brushes/gui/ShapeDlg.h"
#include "tools/brushes/gui/SmudgePages.h"

#include <memory>

void RegisterBrushToolPages()
{
  // Each line pairs a page id with a page class and the tool class that the page's constructor
  // takes, so the three must be changed together.
  RegisterToolPageFactory(PENBRUSH_PAGE, MakeToolPageFactory<CCmdPenBrushProperty, CPenBrushTool>());
  RegisterToolPageFactory(PENCIL_PAGE, MakeToolPageFactory<CCmdPencilProperty, CPencilTool>());
  RegisterToolPageFactory(SPRAY_PAGE, MakeToolPageFactory<CCmdSprayProperty, CSprayTool>());
  // The air brush has two pages, registered under separate ids for the same tool class.
  RegisterToolPageFactory(AIRBRUSH_DOTS_PAGE, MakeToolPageFactory<CCmdAirBrush300Dlg, CAirBrushTool>());
  RegisterToolPageFactory(AIRBRUSH_TEMPLATE_PAGE, MakeToolPageFactory<CCmdAirBrushProperty, CAirBrushTool>());
  RegisterToolPageFactory(DRYPEN_PAGE, MakeToolPageFactory<CCmdDryPen1Property, CDryPenTool>());
  RegisterToolPageFactory(ERASER_PAGE, MakeToolPageFactory<CCmdEraserProperty, CEraserTool>());
  RegisterToolPageFactory(COPYPEN_PAGE, MakeToolPageFactory<CCmdCopyPenProperty, CCopyPenTool>());
  RegisterToolPageFactory(SMUDGELAYER_PAGE, MakeToolPageFactory<CCmdSmudgrLayerProperty, CSmudgeLayerTool>());
  RegisterToolPageFactory(SMUDGE_PAGE, MakeToolPageFactory<CCmdSmudgeProperty, CSmudgeTool>());
  RegisterToolPageFactory(SMUDGESTROKE_DIALOG, MakeToolPageFactory<CSmudgeStrokeDlg, CSmudgeStrokeTool>());
  // ShapeEditor() is called without an object, so this one assignment serves all profiles, and the
  // profile code need not know the dialog.
  CSpheroidProfile::ShapeEditor() = RunShapeDialog;
}
