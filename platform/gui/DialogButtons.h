#pragma once
// What the dialogs' own layouts share: the OK and Cancel column, and the
// cut of a dialog's controls from it as the dialog goes.
class QDialog;
class QDialogButtonBox;
class QVBoxLayout;

// OK (with the dialog's id for it) and Cancel in a column, as the dialogs
// have them, wired to accept and reject.
QVBoxLayout* MakeOkCancelColumn(QDialog* dialog, int okId);
// OK and Cancel side by side in a button box (the buttons named "1" and "2",
// their ids), wired to accept and reject.
QDialogButtonBox* MakeOkCancelRow(QDialog* dialog);
// For a dialog's destructor: its controls' signals no longer reach it. A
// focused edit reports that it was left while the widgets are torn down,
// when the dialog's own part is already gone.
void DisconnectControls(QDialog* dialog);
