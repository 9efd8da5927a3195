#pragma once
// The program's side of workbench/Workbench.h: the services the windows ask
// for, answered from the application object and the main frame. The
// application object installs it while it lives.
class CWorkbench;

CWorkbench& ProgramWorkbench();
