#include "adjust/AdjustTools.h"

#include "adjust/ColorReplaceTool.h"
#include "adjust/CurvesTool.h"
#include "adjust/LevelsTool.h"
#include "adjust/RotateTool.h"
#include "imaging/ToolFactory.h"

void RegisterAdjustTools()
{
  RegisterToolFactory(20007, "CLevelsTool", MakeToolFactory<CLevelsTool>());
  RegisterToolFactory(32909, "CCurvesTool", MakeToolFactory<CCurvesTool>());
  RegisterToolFactory(20024, "CColorReplaceTool", MakeToolFactory<CColorReplaceTool>());
  RegisterToolFactory(32833, "CRotateTool", MakeToolFactory<CRotateTool>());
}
