#pragma once
// Registers the page factories of the adjustment dialogs (CLevelsDlg,
// CCurvesDlg, CColorReplaceDlg, CImageRotateDlg, CCmdMirrorProperty,
// CGaussianBlurDlg, CDeleteNoiseDlg, CBlurDlg, CSeamColorDlg), the
// split tool's parts sink and the runners of the resize (32832) and enlarge
// (32908) commands; RegisterBuiltTools() calls it after the tools'
// registration.
void RegisterAdjustDialogs();
