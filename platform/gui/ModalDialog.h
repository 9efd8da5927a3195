#pragma once
// Running the program's modal dialogs, and their texts. A dialog runs
// through RunModalDialog, which tests replace with a hook that drives the
// dialog's controls and closes it, so that no dialog waits for a user.
// Dialog texts that are not in the string tables are kept beside the dialog
// in the three languages of the program.
#include "platform/core/Types.h"

#include <QString>

#include <functional>

class QDialog;

// Sees the dialog instead of the user; returns the dialog's result
// (IDOK, IDCANCEL). The hook usually ends with dialog->accept() or reject().
using ModalDialogHook = std::function<int(QDialog*)>;
// Returns the previous hook; an empty hook runs the dialogs for real.
ModalDialogHook SetModalDialogHook(ModalDialogHook hook);

// IDOK when the dialog was accepted, else IDCANCEL.
int RunModalDialog(QDialog* dialog);

// One text in English, Simplified Chinese and Traditional Chinese.
struct DIALOGTEXT
{
  const char* en;
  const char* zhCN;
  const char* zhTW;
};
// The text in the program's language.
QString DialogText(const DIALOGTEXT& text);
// The two buttons every dialog has.
extern const DIALOGTEXT kDialogOk;
extern const DIALOGTEXT kDialogCancel;
// The length units of the program, by their index: Pixel, mm, Cm, Inch.
extern const DIALOGTEXT kLengthUnitTexts[4];
