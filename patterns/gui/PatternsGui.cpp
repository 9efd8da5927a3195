/*
 * Runs the registration of the stripe, check and tie layout features in turn.
 */
#include "patterns/gui/PatternsGui.h"

#include "patterns/gui/CheckWizard.h"
#include "patterns/gui/StripeBorderDialog.h"
#include "patterns/gui/TieArrangeDialog.h"

void RegisterPatternsGui()
{
  RegisterStripeBorderTool();
  RegisterCheckTools();
  RegisterTieArrangeCommand();
}
