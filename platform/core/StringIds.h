#pragma once
// String-table ids that travel as thrown integers or are shown by id.
// The texts live in resources/strings/*.txt.

constexpr int IDS_FILE_TYPE_ERROR = 57349;       // "FILE TYPE ERROR"
constexpr int IDS_NOT_SUPPORT_FORMAT = 57367;    // "NOT  SUPPORT SUCH FORMAT"
constexpr int IDS_FILE_BAD_DATA = 57368;         // "FILE  BAD DATA"
constexpr int IDS_NOT_SUPPORT_COMPRESSION = 57369; // "NOT  SUPPORT  SUCH   COMPRESSION"
constexpr int IDS_USER_BREAK = 57370;            // "User Break"

constexpr int IDS_APP_TITLE = 57344;             // "Orvo"
constexpr int IDS_SYSTEM_ERROR = 57347;          // "System Error"
constexpr int IDS_OUT_OF_MEMORY = 57350;         // "OUT OF MEMORY"
constexpr int IDS_FILE_CAUSE_FIRST = 57351;      // file-exception cause 0; causes 0..14 follow
constexpr int IDS_FILE_ERROR = 57366;            // "File Error", any other cause
constexpr int IDS_OUTLINE_BUFFER_FULL = 36;      // "The Region Outline Buffer is out of space."
constexpr int IDS_LOADING_FILE = 194;            // "Loading  %s%s": file title, extension with its dot
constexpr int IDS_LOADING = 62170;               // "Loading"
constexpr int IDS_LOADING_DOTS = 62171;          // "Loading..."
constexpr int IDS_PRINTING = 62172;              // "Printing..."
constexpr int IDS_INK_CONFIGURE_ERROR = 215;     // "Ink configure error!", thrown for inks a job or RIP file cannot print
constexpr int IDS_ZOOM = 47;                     // "Zoom", caption of the resampling progress
