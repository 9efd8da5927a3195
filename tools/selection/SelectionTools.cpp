#include "tools/selection/SelectionTools.h"

#include "imaging/ToolFactory.h"

void RegisterSelectionTools()
{
}
