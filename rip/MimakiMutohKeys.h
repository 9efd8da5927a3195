#pragma once
// The settings of the Mimaki and Mutoh printers as their dialogs store them:
// the choice lists that follow one another (a Mimaki band decides its
// resolutions, a Mutoh 8000 resolution its dot sizes) and the keys OK writes,
// without a window. Only HorResolution, VerResolution, Compression and the
// model keys (ColorCount, MediaWidth, MediaLength) are read back by the rest
// of the system; the others are kept for the printer. Every writer checks its
// values first and writes nothing when it refuses.
#include "platform/core/Types.h"

#include <string>
#include <vector>

// The two Mimaki models, which share one dialog design.
enum class MimakiModel
{
  Tx1600S,  // "MiMaki_Tx_1600S"
  Tx2_1600, // "MiMaki_Tx2_1600"
};

// The Mimaki band list, "Control Panel" first.
const std::vector<std::string>& MimakiBandNames();

// The resolutions a Mimaki band offers, and whether the list can be changed
// (only "Control Panel" and an unknown band fix it at 360). Bands compare
// exactly.
struct MIMAKIRESOLUTIONS
{
  std::vector<std::string> items;
  bool bEnabled = false;
};
MIMAKIRESOLUTIONS MimakiResolutions(const std::string& band);
// The entry a rebuilt resolution list selects: the one that was selected,
// else "360", else the first.
int MimakiResolutionAfterRebuild(const std::vector<std::string>& items, const std::string& previous);

// The index a choice list selects for a stored text: an entry equal to it
// (any case), else the first that begins with it (any case), else the first.
int SelectStoredText(const std::vector<std::string>& items, const std::string& stored);

// A timing group of the Mimaki dialog: the printer's own panel setting
// (stored as -1) or the value of the dialog.
constexpr int MIMAKI_CONTROL_PANEL = -1;

// What the Mimaki dialog holds when OK is pressed.
struct MIMAKIVALUES
{
  std::string strMedia = "Paper";
  std::string strBand = "Control Panel";
  int nHorResolution = 360;
  int nBiUniDirection = MIMAKI_CONTROL_PANEL; // -1 Control Panel, 0 Bi, 1 Uni
  BOOL bCompression = TRUE;
  BOOL bOverPrintingPanel = FALSE; // the "Control Panel" radios of the groups
  BOOL bScanDryPanel = FALSE;
  BOOL bFileDryPanel = FALSE;
  int nOverPrinting = 1;      // 1..9
  double dScanDryTime = 0;    // 0..9.9 seconds
  int nFileDryTime = 0;       // 0..999 seconds
};

// The ranges of the Mimaki timing values.
constexpr int MIMAKI_OVER_PRINTING_MIN = 1, MIMAKI_OVER_PRINTING_MAX = 9;
constexpr double MIMAKI_SCAN_DRY_MAX = 9.9;
constexpr int MIMAKI_FILE_DRY_MAX = 999;

// Which Mimaki value lies outside its range (only groups set to a value are
// checked: a "Control Panel" group stores -1 whatever its field shows).
enum class MimakiRange
{
  Valid,
  OverPrinting,
  ScanDryTime,
  FileDryTime,
};
MimakiRange CheckMimakiValues(const MIMAKIVALUES& values);

// The scan drying time as stored and as its slider shows it: tenths of a
// second, truncated (2.35 s is 23). A decimal that the double holds just
// below its value (2.3 as 2.2999...) still counts as itself.
int ScanDryTenths(double seconds);

// The stored Mimaki settings of a section, as the dialog shows them when it
// opens (defaults for keys never written; a negative stored timing selects
// the group's "Control Panel" and shows 1, 0 and 0).
MIMAKIVALUES LoadMimakiSet(const std::string& section);
// Writes Media, Band, HorResolution, BiUniDirection, Compression,
// OverPrinting, ScanDryTime (tenths) and FileDryTime to section, then, when
// section is exactly the model's name, its ColorCount, MediaWidth and
// MediaLength. Nothing is written and the failing range returned when a
// value is out of range.
MimakiRange SaveMimakiSet(MimakiModel model, const std::string& section, const MIMAKIVALUES& values);

// The model name of a Mimaki dialog and the model keys it writes.
const char* MimakiModelName(MimakiModel model);

// The longest printable media length of these models (2^23 - 1).
constexpr int MIMAKI_MUTOH_MEDIA_LENGTH = 8388607;

// The section the Mutoh 8000 dialog always uses.
constexpr char MUTOH8000_SECTION[] = "Mutoh8000";

// What the two Mutoh dialogs hold when OK is pressed. The Mutoh dialog
// stores no VerResolution and no Over_Printings.
struct MUTOHVALUES
{
  std::string strMedia = "Paper";
  std::string strPass = "1";
  std::string strDot;
  int nHorResolution = 360;
  int nVerResolution = 360;
  int nBiUniDirection = 0; // 0 Bi, 1 Uni
  BOOL bCompression = TRUE;
  int nOverPrintings = 1; // Mutoh 8000: 1..9
};

// The Mutoh 8000 resolution list ("180x180" .. "1440x1440").
const std::vector<std::string>& Mutoh8000Resolutions();
// Splits "720x360" at its "x"; FALSE when either side is not a number.
BOOL ParseMutoh8000Resolution(const std::string& text, int& horizontal, int& vertical);
// The dot sizes the Mutoh 8000 prints at a resolution: all five at 360x360
// and 720x720, "Normal" only at any other.
std::vector<std::string> Mutoh8000Dots(int horizontal, int vertical);

// Writes Media, Band, Dot, HorResolution, BiUniDirection and Compression to
// section, then, when section is exactly "Mutoh", its model keys.
void SaveMutohSet(const std::string& section, const MUTOHVALUES& values);
// Writes Media, Band, Dot, HorResolution, VerResolution, BiUniDirection,
// Compression, Over_Printings and the model keys to section "Mutoh8000".
void SaveMutoh8000Set(const MUTOHVALUES& values);
