#pragma once
// Print mark texts: the head and foot texts of a job's images with their
// field codes ("{FileName}", "{FilePath}", "{Size}", "{Area}",
// "{Resolution}", "{Date}", "{Time}", "{NL}") replaced by the values of the
// image a mark belongs to, the test that a mark printed a date, time or
// printer resolution that is no longer current, and the temporary files the
// marks are saved in. No window: the clock and the printer's resolution are
// services the program installs and tests replace.
#include "platform/core/Types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CPlacedImage;

constexpr int MARK_TEXT_LIMIT = 4095; // characters of a mark text, stored or expanded
constexpr const char* MARK_TEXT_TOO_LONG = "Error:Text is too long!";
constexpr const char* MARK_TEMP_FILE_FAILED = "Error:Can't Create Temp File!";
constexpr const char* COLOR_BAR_NOT_MADE = "Error:Can't make the color bar!";
constexpr const char* COLOR_BAR_NO_ROOM = "Error:No room for the color bar!";

// Bits of the codes whose value changes while a job is open.
constexpr int MARK_FIELD_RESOLUTION = 1;
constexpr int MARK_FIELD_DATE = 2;
constexpr int MARK_FIELD_TIME = 4;
// Which of them the text holds anywhere.
int MarkTextFields(const std::string& text);

// --- Services -------------------------------------------------------------------
struct MARKTIME
{
  int nYear = 0, nMonth = 0, nDay = 0; // month 1-12
  int nHour = 0, nMinute = 0;          // hour 0-23
};
// The local time now; the default reads the system clock.
using MarkClock = std::function<MARKTIME()>;
// The current printer's output resolution (dpi across and down); the default
// is 360 x 360, a printer without a device.
using MarkResolution = std::function<void(double* x, double* y)>;
// Install a service and return the previous one; an empty one restores the
// default.
MarkClock SetMarkClock(MarkClock clock);
MarkResolution SetMarkResolution(MarkResolution resolution);
MARKTIME MarkNow();
void MarkPrinterResolution(double* x, double* y);

// --- Expansion --------------------------------------------------------------------
// What the codes of one image expand to besides the clock and the printer.
struct MARKTEXTSOURCE
{
  std::string strPath;  // the image's file; empty when it has none
  double dWidth = 0;    // cm: printed size, or its group's extent
  double dHeight = 0;
  int nUnit = 1;        // the program's unit: 2 cm, 3 inch, else mm
};
// The text with its codes replaced. Unknown names, "{NL}" and a "{" left
// open (by the end of the text or another "{") are kept as typed. The
// values printed for "{Resolution}", "{Date}" and "{Time}" are stored in
// mark (when given) for the stale test; *lines counts the "{NL}" codes.
// A result that would pass MARK_TEXT_LIMIT characters is MARK_TEXT_TOO_LONG.
std::string ExpandMarkText(const MARKTEXTSOURCE& source, const std::string& text, CPlacedImage* mark,
                           int* lines = nullptr);
// The lines of an expanded text: "{NL}" breaks, empty lines vanish.
std::vector<std::string> SplitMarkLines(const std::string& expanded);

// Whether the mark printed a value of the fields that is no longer current:
// the minute for the time, the day for the date, the truncated resolution.
BOOL IsTextMarkStale(const CPlacedImage* mark, int fields);

// --- Temporary files ----------------------------------------------------------------
// Mark and bar files live in a folder private to the process (the program's
// folder may be read-only), removed at exit; folders left by processes that
// ended are removed when the first one is made. A name keeps the prefix
// "zoz" and ends in ".zus" (ink images) or ".pcx"; the file is created
// empty and exclusively. FALSE after 100 names that could not be created.
BOOL MakeTempFileName(std::string* name, BOOL bInk);
// A mark or bar file's name, shared by its record and the undo steps that
// copy it: the file goes with the last of them.
std::shared_ptr<std::string> MarkFileName(const std::string& path);
// Mirrors a mark's display image in place and its printed part with it.
void MirrorMarkInPlace(CPlacedImage* m);
std::string MarkTempFolder();
// The candidate names MakeTempFileName tries (tests make them collide).
using MarkTempNameSource = std::function<std::string(BOOL bInk)>;
MarkTempNameSource SetMarkTempNameSource(MarkTempNameSource source);
