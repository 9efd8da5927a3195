/*
 * Turns the values of the Mimaki and Mutoh dialogs into profile keys, reads a Mimaki set back, and
 * supplies the choice lists those dialogs offer. A Mimaki save passes the range check first, then
 * writes the settings, then the model keys; the two Mutoh saves share one helper and go straight
 * to writing. Model keys come from constant tables. Timings are stored in coded form, a negative
 * number for the printer's panel and tenths of a second for scan drying, so loading and saving
 * have to agree on both.
 */
#include "rip/MimakiMutohKeys.h"

#include "platform/core/Profile.h"
#include "rip/PrinterSettingsKeys.h"

#include <cmath>
#include <cstdlib>

namespace {

struct MODELKEYS
{
  // Doubles as the profile section: WriteModelKeys writes the two numbers only to a section
  // spelled exactly like this.
  const char* name;
  int nColorCount;
  int nMediaWidth;
};

constexpr MODELKEYS kMimakiTx1600S = {"MiMaki_Tx_1600S", 7, 1600};
constexpr MODELKEYS kMimakiTx2_1600 = {"MiMaki_Tx2_1600", 8, 1600};
constexpr MODELKEYS kMutoh = {"Mutoh", 6, 1600};
constexpr MODELKEYS kMutoh8000 = {MUTOH8000_SECTION, 8, 2400};

const MODELKEYS& Keys(MimakiModel model)
{
  // Any value but Tx1600S gets the Tx2 row, so a model added to the enum needs its own case here.
  return model == MimakiModel::Tx1600S ? kMimakiTx1600S : kMimakiTx2_1600;
}

void WriteString(const std::string& section, const char* key, const std::string& value)
{
  WriteProfileString(section.c_str(), key, value.c_str());
}

void WriteInt(const std::string& section, const char* key, int value)
{
  WriteProfileInt(section.c_str(), key, value);
}

int ReadInt(const std::string& section, const char* key, int def)
{
  return static_cast<int>(GetProfileInt(section.c_str(), key, def));
}

// The model keys belong to the model's own section only (the names compare
// case-sensitively): another printer sharing the dialog keeps its own.
void WriteModelKeys(const MODELKEYS& model, const std::string& section)
{
  if (section != model.name)
    return;
  WriteInt(section, "ColorCount", model.nColorCount);
  WriteInt(section, "MediaWidth", model.nMediaWidth);
  WriteInt(section, "MediaLength", MIMAKI_MUTOH_MEDIA_LENGTH);
}

// Writes the keys the two Mutoh dialogs share, up to Compression.
void WriteMutohKeys(const std::string& section, const MUTOHVALUES& values, bool vertical)
{
  WriteString(section, "Media", values.strMedia);
  WriteString(section, "Band", values.strPass);
  WriteString(section, "Dot", values.strDot);
  WriteInt(section, "HorResolution", values.nHorResolution);
  if (vertical)
    WriteInt(section, "VerResolution", values.nVerResolution);
  // Every non-zero direction is stored as 1; the Mimaki panel value -1 has no counterpart in this
  // key.
  WriteInt(section, "BiUniDirection", values.nBiUniDirection == 0 ? 0 : 1);
  WriteInt(section, "Compression", values.bCompression ? 1 : 0);
}

bool ReadNumber(const std::string& text, int& value)
{
  const char* start = text.c_str();
  while (*start == ' ')
    ++start;
  char* end = nullptr;
  const long v = std::strtol(start, &end, 10);
  // Without digits end stays at start. A number too big for long comes back as the largest or
  // smallest long, which the range test refuses as well, so the cast below never loses digits.
  if (end == start || v < 1 || v > 100000)
    return false;
  while (*end == ' ')
    ++end;
  // Only spaces may follow the number: for "360x2" the scan stops at the x and the text is
  // refused.
  if (*end != '\0')
    return false;
  value = static_cast<int>(v);
  return true;
}

} // namespace

const std::vector<std::string>& MimakiBandNames()
{
  // MimakiResolutions compares with these same spellings; a name changed only here would fall
  // through to its last return and lock the list at 360.
  static const std::vector<std::string> bands = {"Control Panel", "2 Division & Standard Speed",
                                                 "4 Division & Standard Speed", "8 Division & Standard Speed",
                                                 "High Speed"};
  return bands;
}

MIMAKIRESOLUTIONS MimakiResolutions(const std::string& band)
{
  if (band == "High Speed")
    return {{"180", "360", "720"}, true};
  if (band == "8 Division & Standard Speed" || band == "4 Division & Standard Speed")
    return {{"360", "720"}, true};
  if (band == "2 Division & Standard Speed")
    return {{"360"}, true};
  return {{"360"}, false};
}

int MimakiResolutionAfterRebuild(const std::vector<std::string>& items, const std::string& previous)
{
  // The outer loop goes by preference, so the previous choice wins wherever it stands. With "180"
  // selected and a new list of "360" and "720", the first pass finds nothing and the second
  // answers 0.
  for (const std::string& wanted : {previous, std::string("360")})
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == wanted)
        return static_cast<int>(i);
  return items.empty() ? -1 : 0;
}

int SelectStoredText(const std::vector<std::string>& items, const std::string& stored)
{
  const int found = FindListEntry(items, stored);
  // The condition groups as (found >= 0 || items.empty()): an empty list passes on the lookup's
  // own answer, because index 0 would name an entry that does not exist.
  return found >= 0 || items.empty() ? found : 0;
}

MimakiRange CheckMimakiValues(const MIMAKIVALUES& values)
{
  if (!values.bOverPrintingPanel &&
      (values.nOverPrinting < MIMAKI_OVER_PRINTING_MIN || values.nOverPrinting > MIMAKI_OVER_PRINTING_MAX))
    return MimakiRange::OverPrinting;
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
  if (!values.bScanDryPanel && !(values.dScanDryTime >= 0 && values.dScanDryTime <= MIMAKI_SCAN_DRY_MAX))
    return MimakiRange::ScanDryTime;
  if (!values.bFileDryPanel && (values.nFileDryTime < 0 || values.nFileDryTime > MIMAKI_FILE_DRY_MAX))
    return MimakiRange::FileDryTime;
  return MimakiRange::Valid;
}

int ScanDryTenths(double seconds)
{
  // 1e-9 of a tenth lifts a decimal the double holds just below itself; no
  // field shows that many places, so no typed value crosses a tenth by it.
  return static_cast<int>(std::floor(seconds * 10 + 1e-9));
}

const char* MimakiModelName(MimakiModel model)
{
  return Keys(model).name;
}

MIMAKIVALUES LoadMimakiSet(const std::string& section)
{
  MIMAKIVALUES values;
  values.strMedia = GetProfileString(section.c_str(), "Media", "");
  values.strBand = GetProfileString(section.c_str(), "Band", "");
  values.nHorResolution = ReadInt(section, "HorResolution", 360);
  const int direction = ReadInt(section, "BiUniDirection", MIMAKI_CONTROL_PANEL);
  // Only -1 and 0 are kept as stored; any other number, such as 5, becomes 1.
  values.nBiUniDirection = direction == MIMAKI_CONTROL_PANEL || direction == 0 ? direction : 1;
  values.bCompression = ReadInt(section, "Compression", 1) != 0 ? TRUE : FALSE;
  const int over = ReadInt(section, "OverPrinting", 1);
  values.bOverPrintingPanel = over < 0 ? TRUE : FALSE;
  // A negative number only means the panel, so the field gets a value that passes the range check
  // if the user switches the group over.
  values.nOverPrinting = over < 0 ? 1 : over;
  const int scan = ReadInt(section, "ScanDryTime", 0);
  values.bScanDryPanel = scan < 0 ? TRUE : FALSE;
  // The divisor is a double to keep the tenths: a stored 23 becomes 2.3, and ScanDryTenths turns
  // that back into 23.
  values.dScanDryTime = scan < 0 ? 0 : scan / 10.0;
  const int file = ReadInt(section, "FileDryTime", 0);
  values.bFileDryPanel = file < 0 ? TRUE : FALSE;
  values.nFileDryTime = file < 0 ? 0 : file;
  return values;
}

MimakiRange SaveMimakiSet(MimakiModel model, const std::string& section, const MIMAKIVALUES& values)
{
  // Checked before anything is written: a refused OK keeps the dialog open
  // and must leave the stored settings as they were.
  const MimakiRange range = CheckMimakiValues(values);
  if (range != MimakiRange::Valid)
    return range;
  WriteString(section, "Media", values.strMedia);
  WriteString(section, "Band", values.strBand);
  WriteInt(section, "HorResolution", values.nHorResolution);
  WriteInt(section, "BiUniDirection", values.nBiUniDirection);
  WriteInt(section, "Compression", values.bCompression ? 1 : 0);
  WriteInt(section, "OverPrinting", values.bOverPrintingPanel ? MIMAKI_CONTROL_PANEL : values.nOverPrinting);
  // A panel group's field was not range-checked, and here it is not converted either, so an odd
  // number in it never reaches the cast to int.
  WriteInt(section, "ScanDryTime",
           values.bScanDryPanel ? MIMAKI_CONTROL_PANEL : ScanDryTenths(values.dScanDryTime));
  WriteInt(section, "FileDryTime", values.bFileDryPanel ? MIMAKI_CONTROL_PANEL : values.nFileDryTime);
  WriteModelKeys(Keys(model), section);
  return MimakiRange::Valid;
}

const std::vector<std::string>& Mutoh8000Resolutions()
{
  static const std::vector<std::string> resolutions = {"180x180", "360x360", "720x360",  "360x720",
                                                       "720x720", "1080x1080", "1440x1440"};
  return resolutions;
}

BOOL ParseMutoh8000Resolution(const std::string& text, int& horizontal, int& vertical)
{
  const std::size_t x = text.find_first_of("xX");
  int h = 0, v = 0;
  // Both halves are read into locals, so a refused text leaves the caller's numbers untouched. An
  // x at the very end gives an empty second half, which ReadNumber refuses.
  if (x == std::string::npos || !ReadNumber(text.substr(0, x), h) || !ReadNumber(text.substr(x + 1), v))
    return FALSE;
  horizontal = h;
  vertical = v;
  return TRUE;
}

std::vector<std::string> Mutoh8000Dots(int horizontal, int vertical)
{
  // Equal sides alone are not enough: 1080x1080 gets "Normal" only, as 720x360 does.
  if (horizontal == vertical && (horizontal == 360 || horizontal == 720))
    return {"Normal", "Variable", "Big_Dot", "Middle_Dot", "Small_Dot"};
  return {"Normal"};
}

void SaveMutohSet(const std::string& section, const MUTOHVALUES& values)
{
  WriteMutohKeys(section, values, false);
  WriteModelKeys(kMutoh, section);
}

void SaveMutoh8000Set(const MUTOHVALUES& values)
{
  const std::string section = MUTOH8000_SECTION;
  WriteMutohKeys(section, values, true);
  WriteInt(section, "Over_Printings", values.nOverPrintings);
  // The table row takes its name from the same constant as the section, so the name test always
  // passes here.
  WriteModelKeys(kMutoh8000, section);
}
