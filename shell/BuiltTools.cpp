// The tool libraries that are part of the program register their factories
// here, one call per library (see imaging/ToolFactory.h). The main frame
// calls this once when it is made; a tool whose library is not listed keeps
// its command disabled.
#include "shell/ToolCommands.h"

void RegisterBuiltTools()
{
}
