#include "tools/shapes/gui/ShapeToolPages.h"

#include "imaging/ToolFactory.h"

void RegisterShapeToolPages()
{
}
