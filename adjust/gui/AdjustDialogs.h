#pragma once
// Registers the page factories of the adjustment dialogs (CLevelsDlg,
// CCurvesDlg, CColorReplaceDlg, CImageRotateDlg) and the runners of the
// resize (32832) and enlarge (32908) commands; RegisterBuiltTools() calls it
// after the tools' registration.
void RegisterAdjustDialogs();
