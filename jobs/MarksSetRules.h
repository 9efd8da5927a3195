#pragma once
// The Print Marks Set dialog (dialog 449) without a window: where its values
// come from (the print-job view's settings, or the profile's defaults when
// File > Print Marks Set opens it), which controls it enables, the field
// menu's codes inserted at the caret, and where the OK and Default Setting
// take the values.
#include "jobs/PrintMarks.h"
#include "platform/core/Types.h"

#include <string>

class CJobLayout;

struct JOBMARKSSETDLG
{
  PRINTMARKSETTINGS settings;
  // Opened from a print-job view (its settings are edited); FALSE from the
  // File menu (the profile's defaults are edited, Default Setting hidden).
  BOOL bFromView = FALSE;
};
// layout: the view's layout, or null for the File menu's dialog.
JOBMARKSSETDLG JobMarksSetOpen(const CJobLayout* layout);
// The field buttons and both texts follow the check box.
inline BOOL JobMarksSetTextsEnabled(BOOL bPrint)
{
  return bPrint;
}
// OK: from a view the layout takes the settings (its change code is
// returned); from the File menu the profile is written (0 returned).
int JobMarksSetOk(const JOBMARKSSETDLG& d, CJobLayout* layout);
// Default Setting (from a view only): the profile is written, the dialog
// stays open.
void JobMarksSetDefault(const JOBMARKSSETDLG& d);

// The field menu (450): the code a command inserts, null for another id.
const char* JobMarkFieldCode(UINT nID);
// Replaces the selection [selStart, selEnd) of text (UTF-16 units, as the
// edit counts them) by code and puts the caret after it. FALSE and nothing
// changed when the text would pass MARK_TEXT_LIMIT characters.
BOOL JobInsertMarkField(std::u16string* text, int* selStart, int* selEnd, const std::u16string& code);
