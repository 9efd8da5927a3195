/*
 * Ties the page ids of the line, fill and shape tools to factories, each pairing a property page
 * class with the tool class it edits, and calls the curve, pattern and gradient groups to do the
 * same for theirs.
 */
#include "tools/shapes/gui/ShapeToolPages.h"

#include "imaging/ToolFactory.h"
#include "tools/shapes/CopyPaletteTool.h"
#include "tools/shapes/SeedFillTool.h"
#include "tools/shapes/ZLineTool.h"
#include "tools/shapes/gui/CurvePages.h"
#include "tools/shapes/gui/GradientPage.h"
#include "tools/shapes/gui/LinePages.h"
#include "tools/shapes/gui/PatternPages.h"
#include "tools/shapes/gui/ShapePages.h"

#include <memory>

void RegisterShapeToolPages()
{
  RegisterToolPageFactory(ZLINE_PAGE, MakeToolPageFactory<CCmdZLineProperty, CZLineTool>());
  RegisterToolPageFactory(SEEDFILL_PAGE, MakeToolPageFactory<CCmdFillProperty, CSeedFillTool>());
  RegisterToolPageFactory(COPYPALETTE_DIALOG, MakeToolPageFactory<CCmdCopyPaletteDlg, CCopyPaletteTool>());
  // The second template argument has to match the page's constructor: CCmdBlockProperty takes a
  // CBlockTool&, CCmdStarDlg a CStarTool&, and each keeps that reference to edit the tool in
  // place.
  RegisterToolPageFactory(BLOCK_PAGE, MakeToolPageFactory<CCmdBlockProperty, CBlockTool>());
  RegisterToolPageFactory(ELLIPSE_PAGE, MakeToolPageFactory<CCmdEllipseDlg, CEllipseTool>());
  RegisterToolPageFactory(POLYGON_PAGE, MakeToolPageFactory<CCmdPolygonDlg, CPolygonTool>());
  RegisterToolPageFactory(STAR_PAGE, MakeToolPageFactory<CCmdStarDlg, CStarTool>());
  RegisterCurvePages();
  RegisterPatternPages();
  RegisterGradientPages();
}
