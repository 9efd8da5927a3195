/*
 * Ties tool numbers to the classes that implement them, so that a tool can be created from its
 * number without the caller knowing the class. The tool headers are included here because each
 * factory is instantiated from the class itself, which keeps that dependency in one place.
 */
#include "tools/shapes/ShapeTools.h"

#include "imaging/ToolFactory.h"
#include "tools/shapes/BlockTool.h"
#include "tools/shapes/CopyPaletteTool.h"
#include "tools/shapes/CurveFigureTools.h"
#include "tools/shapes/CurveTool.h"
#include "tools/shapes/DottedLineTool.h"
#include "tools/shapes/EllipseTool.h"
#include "tools/shapes/GradientTools.h"
#include "tools/shapes/GetSeedColorTool.h"
#include "tools/shapes/MeasureTools.h"
#include "tools/shapes/MultiStrokeTool.h"
#include "tools/shapes/ParallelLineTool.h"
#include "tools/shapes/PatternLineTool.h"
#include "tools/shapes/PolygonTools.h"
#include "tools/shapes/SeedFillTool.h"
#include "tools/shapes/StrokeTool.h"
#include "tools/shapes/ZLineTool.h"

// A new tool needs its header above and a line here. The compiler does not compare the string with
// the template argument, nor does it notice a number used twice, so renaming a class or adding a
// number means checking both by hand.
void RegisterShapeTools()
{
  RegisterToolFactory(32773, "CGetSeedColorTool", MakeToolFactory<CGetSeedColorTool>());
  RegisterToolFactory(690, "CBlockTool", MakeToolFactory<CBlockTool>());
  RegisterToolFactory(32946, "CEllipseTool", MakeToolFactory<CEllipseTool>());
  // CStarTool derives from CPolygonTool but has its own number and factory, since a factory is
  // made for one exact class.
  RegisterToolFactory(32963, "CPolygonTool", MakeToolFactory<CPolygonTool>());
  RegisterToolFactory(32964, "CStarTool", MakeToolFactory<CStarTool>());
  // Covers the tool alone: its page is looked up separately, under SEEDFILL_PAGE, when the
  // constructor runs.
  RegisterToolFactory(650, "CSeedFillTool", MakeToolFactory<CSeedFillTool>());
  RegisterToolFactory(671, "CZLineTool", MakeToolFactory<CZLineTool>());
  RegisterToolFactory(20028, "CRulerTool", MakeToolFactory<CRulerTool>());
  RegisterToolFactory(20016, "CHandMoveTool", MakeToolFactory<CHandMoveTool>());
  RegisterToolFactory(32940, "CCopyPaletteTool", MakeToolFactory<CCopyPaletteTool>());
  RegisterToolFactory(673, "CCurveTool", MakeToolFactory<CCurveTool>());
  RegisterToolFactory(701, "CPointLineTool", MakeToolFactory<CPointLineTool>());
  RegisterToolFactory(691, "CCurveBlockTool", MakeToolFactory<CCurveBlockTool>());
  RegisterToolFactory(32976, "CCurveRegionTool", MakeToolFactory<CCurveRegionTool>());
  RegisterToolFactory(32966, "CParallelTool", MakeToolFactory<CParallelTool>());
  RegisterToolFactory(700, "CPatternLineTool", MakeToolFactory<CPatternLineTool>());
  RegisterToolFactory(680, "CStrokeTool", MakeToolFactory<CStrokeTool>());
  RegisterToolFactory(681, "CMultiStrokeTool", MakeToolFactory<CMultiStrokeTool>());
  RegisterToolFactory(710, "CGradientTool", MakeToolFactory<CGradientTool>());
  RegisterToolFactory(20013, "CFreeGradientTool", MakeToolFactory<CFreeGradientTool>());
  RegisterToolFactory(20030, "CGradient2Tool", MakeToolFactory<CGradient2Tool>());
}
