/*
 * Moves the mark settings between the dialog's state and the place they live in: the layout when
 * one is given at opening, otherwise the profile's defaults. JobMarksSetOpen records that choice
 * in bFromView and JobMarksSetOk follows it, so the same struct has to travel from one to the
 * other.
 */
#include "jobs/MarksSetRules.h"

#include "jobs/JobLayout.h"
#include "jobs/MarkText.h"

#include <algorithm>

JOBMARKSSETDLG JobMarksSetOpen(const CJobLayout* layout)
{
  JOBMARKSSETDLG d;
  d.bFromView = layout != nullptr;
  d.settings = layout ? layout->GetPrintMarkSettings() : ReadPrintMarkDefaults();
  return d;
}

int JobMarksSetOk(const JOBMARKSSETDLG& d, CJobLayout* layout)
{
  if (d.bFromView && layout)
    return layout->ApplyPrintMarkSettings(d.settings);
  WritePrintMarkDefaults(d.settings);
  return 0;
}

void JobMarksSetDefault(const JOBMARKSSETDLG& d)
{
  WritePrintMarkDefaults(d.settings);
}

const char* JobMarkFieldCode(UINT nID)
{
  static const char* const kCodes[] = {"{FileName}", "{FilePath}", "{Size}", "{Area}",
                                       "{Resolution}", "{Date}", "{Time}", "{NL}"};
  return nID >= 20168 && nID <= 20175 ? kCodes[nID - 20168] : nullptr;
}

BOOL JobInsertMarkField(std::u16string* text, int* selStart, int* selEnd, const std::u16string& code)
{
  const auto size = static_cast<int>(text->size());
  const int a = std::clamp(std::min(*selStart, *selEnd), 0, size);
  const int b = std::clamp(std::max(*selStart, *selEnd), 0, size);
  // Tested before anything changes, on the length after the replacement: a full text of 4095 units
  // takes "{Size}" over 6 selected units, but not at a bare caret.
  if (size - (b - a) + static_cast<int>(code.size()) > MARK_TEXT_LIMIT)
    return FALSE;
  text->replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), code);
  *selStart = *selEnd = a + static_cast<int>(code.size());
  return TRUE;
}
