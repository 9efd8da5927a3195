// The tool property window: a small floating frame around the property sheet
// that holds the colour picker page and the current tool's page.
#include "shell/MainFrame.h"

void CMainFrame::RegisterToolPropertyCommands()
{
}

void CMainFrame::ShowToolPropertyFrame(BOOL /*show*/)
{
}

void CMainFrame::OnShowToolProperty()
{
}
