#pragma once
// Registers the page factories of the adjustment dialogs (CLevelsDlg,
// CCurvesDlg, CColorReplaceDlg, CImageRotateDlg, CCmdMirrorProperty,
// CGaussianBlurDlg, CDeleteNoiseDlg, CBlurDlg, CSeamColorDlg), the
// split tool's parts sink and the runners of the resize (32832) and enlarge
// (32908) commands; RegisterAdjustGui() calls it.
void RegisterAdjustDialogs();

// The library's registration: the dialogs above, the Lā tuō lā xié, retouch,
// image compute, masking and local colour dialogs, and the runner of Colour
// percentage (32932, on the active design layer).
void RegisterAdjustGui();
