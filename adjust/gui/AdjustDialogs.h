#pragma once
// Registers the page factories of the adjustment dialogs (CLevelsDlg,
// CCurvesDlg, CColorReplaceDlg); RegisterBuiltTools() calls it after the
// tools' registration.
void RegisterAdjustDialogs();
