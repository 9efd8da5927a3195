/*
 * Finds the shared state by dynamic_cast of the application object: null when that is null or of
 * another type.
 */
#include "workbench/ProgramState.h"

#include "platform/gui/WinApp.h"

BOOL g_bHairCrossShown = FALSE;
QPoint g_ptLastMouse(-500, -500);
QWidget* g_hwndLastMouse = nullptr;

CProgramState* ProgramState()
{
  return dynamic_cast<CProgramState*>(AfxGetApp());
}
