/*
 * Registers a factory for each adjustment tool under a numeric id and a class name, so that tools
 * can be made without their callers knowing the classes. The masking line entry also passes a
 * callback that casts the tool it receives to CMaskingLineTool; the cast is unchecked and holds
 * only while that entry's factory makes this class.
 */
#include "adjust/AdjustTools.h"

#include "adjust/ColorReplaceTool.h"
#include "adjust/CurvesTool.h"
#include "adjust/FlipTool.h"
#include "adjust/ImageComputeTool.h"
#include "adjust/IsolatedNoise.h"
#include "adjust/GaussianBlurTool.h"
#include "adjust/LevelsTool.h"
#include "adjust/LocalColorTool.h"
#include "adjust/MaskingCoverage.h"
#include "adjust/MaskingLineTool.h"
#include "adjust/MirrorTool.h"
#include "adjust/MonochromeTool.h"
#include "adjust/PaletteMergeTool.h"
#include "adjust/NoiseFilters.h"
#include "adjust/RepeatScroll.h"
#include "adjust/RotateTool.h"
#include "adjust/SolidSeamColor.h"
#include "adjust/SplitImage.h"
#include "imaging/ToolFactory.h"

void RegisterAdjustTools()
{
  // The id, the name and the template argument of an entry belong together, but the compiler
  // checks only the last: a mistyped name or id still builds. Change all three with care when
  // adding or copying an entry.
  RegisterToolFactory(20007, "CLevelsTool", MakeToolFactory<CLevelsTool>());
  RegisterToolFactory(32909, "CCurvesTool", MakeToolFactory<CCurvesTool>());
  RegisterToolFactory(20024, "CColorReplaceTool", MakeToolFactory<CColorReplaceTool>());
  RegisterToolFactory(32833, "CRotateTool", MakeToolFactory<CRotateTool>());
  RegisterToolFactory(32905, "CMirrorTool", MakeToolFactory<CMirrorTool>());
  RegisterToolFactory(32936, "CFlipTool", MakeToolFactory<CFlipTool>());
  RegisterToolFactory(32973, "CRepeatScrollTool", MakeToolFactory<CRepeatScrollTool>());
  RegisterToolFactory(20011, "CSplitImageTool", MakeToolFactory<CSplitImageTool>());
  RegisterToolFactory(32904, "CImageComputeTool", MakeToolFactory<CImageComputeTool>());
  RegisterToolFactory(32938, "CMonochromeTool", MakeToolFactory<CMonochromeTool>());
  RegisterToolFactory(32935, "CPaletteMergeTool", MakeToolFactory<CPaletteMergeTool>());
  RegisterToolFactory(32953, "CIsolatedNoiseTool", MakeToolFactory<CIsolatedNoiseTool>());
  RegisterToolFactory(20015, "CMaskingCoverageTool", MakeToolFactory<CMaskingCoverageTool>());
  // The command clears the new tool's line once it is current.
  RegisterToolFactory(32912, "CMaskingLineTool", MakeToolFactory<CMaskingLineTool>(),
                      [](CPaintTool& tool) { static_cast<CMaskingLineTool&>(tool).DeselectLine(); });
  RegisterToolFactory(32931, "CSolidSeamColorTool", MakeToolFactory<CSolidSeamColorTool>());
  RegisterToolFactory(20029, "CGaussianBlurTool", MakeToolFactory<CGaussianBlurTool>());
  RegisterToolFactory(20025, "CAdjustLocalColorTool", MakeToolFactory<CAdjustLocalColorTool>());
  // No included header is named after this class or the two that follow, so look for their
  // declarations in a header with a broader name.
  RegisterToolFactory(32839, "CDeleteNoiseTool", MakeToolFactory<CDeleteNoiseTool>());
  RegisterToolFactory(32843, "CBlurTool", MakeToolFactory<CBlurTool>());
  RegisterToolFactory(32840, "CSeamColorTool", MakeToolFactory<CSeamColorTool>());
}
