#include "adjust/AdjustTools.h"

#include "adjust/LevelsTool.h"
#include "imaging/ToolFactory.h"

void RegisterAdjustTools()
{
  RegisterToolFactory(20007, "CLevelsTool", MakeToolFactory<CLevelsTool>());
}
