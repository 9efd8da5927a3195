/*
 * Ties four printer commands of the design view to their dialogs, and must run before those
 * commands can reach them. The runners capture nothing: the view arrives with each call and
 * becomes the dialog's parent.
 */
#include "rip/gui/RipGui.h"

#include "design/OstrelView.h"
#include "platform/gui/ErrorBoxes.h"
#include "rip/gui/OutputSizeAdjustDlg.h"
#include "rip/gui/PackageDialogs.h"
#include "rip/gui/PrinterSetDlg.h"

void RegisterRipGui()
{
  // DigitalPrinter Setup: a fresh install chooses its printer here.
  SetViewCommandRunner(20042, [](COstrelView* view) { RunCommand([view] { RunPrinterSetDlg(view); }); });
  SetViewCommandRunner(20148, [](COstrelView* view) { RunCommand([view] { RunOutputSizeAdjustDlg(view); }); });
  SetViewCommandRunner(20187, [](COstrelView* view) { RunCommand([view] { RunPackageGeneratorDlg(view); }); });
  SetViewCommandRunner(20188, [](COstrelView* view) { RunCommand([view] { RunInstallPrinterDlg(view); }); });
}
