// The main frame's tool commands: ending the current tool and making a new
// one current, the palette's enable rule, the selection-region switch, the
// protected and background colours, undo and redo.
#include "shell/MainFrame.h"

#include "imaging/PaintContext.h"

void CMainFrame::RegisterToolCommands()
{
}

void CMainFrame::OnClearTool()
{
  g_paintContext.DeleteCurrentTool();
}

BOOL CMainFrame::IsToolAvailable(UINT /*nID*/)
{
  return FALSE;
}

void CMainFrame::OnGetSeedColor()
{
}

void CMainFrame::OnEditUndo()
{
}
