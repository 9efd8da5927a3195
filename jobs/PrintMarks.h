#pragma once
// The print-mark settings of a job (head and foot texts, font size, line
// gap, distance to the image, marks on for new images) and what a change of
// them does to the marks of the job's images: the change code of the
// settings dialog's OK.
#include "platform/core/Types.h"

#include <string>

struct PRINTMARKSETTINGS
{
  BOOL bPrint = FALSE;
  std::string strHeadText;
  std::string strFootText;
  double dDistance = 2;   // cm
  double dFontSize = 0.6; // cm
  double dLineGap = 0.2;  // cm
};

// Change codes of the settings' OK: 1 marks switched off (every mark goes),
// 2 nothing that shows, 3 only the distance (marks placed again), 4 texts,
// font or gap (marks made again), 5 off and still off, 6 switched on (marks
// made for the flagged images).
constexpr int PRINT_MARKS_OFF = 1;
constexpr int PRINT_MARKS_UNCHANGED = 2;
constexpr int PRINT_MARKS_MOVED = 3;
constexpr int PRINT_MARKS_REDRAWN = 4;
constexpr int PRINT_MARKS_STILL_OFF = 5;
constexpr int PRINT_MARKS_ON = 6;

// The profile's defaults (section "PrintMarkSet") and their writing: the
// File menu's OK and the view's Default Setting write them, nothing else.
PRINTMARKSETTINGS ReadPrintMarkDefaults();
void WritePrintMarkDefaults(const PRINTMARKSETTINGS& settings);
