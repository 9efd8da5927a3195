// The main frame's menu commands of the File, Edit, Image and View menus.
#include "shell/MainFrame.h"

void CMainFrame::RegisterMenuCommands()
{
}
