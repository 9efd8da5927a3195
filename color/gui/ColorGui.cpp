/*
 * Ties the design view's colour command numbers to their handlers; a command reaches its dialog
 * through the runner registered here.
 */
#include "color/gui/ColorGui.h"

#include "color/gui/ColorAdjustCommands.h"
#include "color/gui/ColorMeterSetupDlg.h"
#include "color/gui/ColorSetDlg.h"
#include "color/gui/MeasureColorDlg.h"
#include "design/OstrelView.h"
#include "platform/gui/ErrorBoxes.h"

void RegisterColorGui()
{
  SetViewCommandRunner(20041, [](COstrelView* view) { RunCommand([view] { RunMeasureColorDlg(view); }); });
  SetViewCommandRunner(20043, [](COstrelView* view) { RunCommand([view] { RunColorMeterSetupDlg(view); }); });
  // The ICC profile choice; the dialog writes its own settings on OK.
  SetViewCommandRunner(20046, [](COstrelView* view) { RunCommand([view] { RunColorSetDlg(view); }); });
  // These three handlers are called directly, while the dialogs above run inside RunCommand. All
  // of them receive the view the command came from.
  SetViewCommandRunner(20023, [](COstrelView* view) { OnGenerateTestCard(view); });
  SetViewCommandRunner(32978, [](COstrelView* view) { OnCreateColorAdjustData(view); });
  SetViewCommandRunner(32979, [](COstrelView* view) { OnAdjustImage(view); });
}
