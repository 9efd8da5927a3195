#include "tools/shapes/gui/ShapeToolPages.h"

#include "imaging/ToolFactory.h"
#include "tools/shapes/gui/ShapePages.h"

void RegisterShapeToolPages()
{
  RegisterShapeFigurePages();
}
