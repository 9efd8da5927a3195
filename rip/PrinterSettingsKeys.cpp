/*
 * Maps what the printer dialogs hold to profile keys and reads part of them back. The
 * DigitalPrinter section stores the selected printer's name, and that name is itself the section
 * for the printer's own keys. SavePrinterSet takes the name from its argument, while the
 * size-adjust and file-printer functions look up the stored one through CurrentPrinter, so they
 * act on whichever printer was saved last. Ink data passes from the colour file through a vector
 * of per-channel flags before any of it becomes a key.
 */
#include "rip/PrinterSettingsKeys.h"

#include "color/ColorDataText.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

using colortext::EqualsNoCase;

namespace {

// One channel's entry from the colour file; its position in the vector becomes the number in the
// InkName and InkUsed keys.
struct INKFLAGS
{
  std::string strName;
  bool bUsed = false;
  bool bText = false;
};

// The colour file's header as far as the keys need it.
PrinterSetResult ReadColorFileInks(const std::string& path, std::vector<INKFLAGS>& inks)
{
  std::string text;
  if (colortext::ReadWholeFile(path, text) != 0)
    return PrinterSetResult::ColorFileUnreadable;
  colortext::CTokenReader in(text);
  std::string_view token;
  int channels = 0;
  if (!colortext::ReadColorFileHead(in, token, channels))
    return PrinterSetResult::ColorFileUnreadable;
  if (channels > PRINTER_SET_MAX_CHANNELS)
    return PrinterSetResult::TooManyChannels;
  // The value is not used, but it has to be consumed: otherwise it would be taken for the first
  // ink's name and every following triple would shift by one.
  if (!in.Next(token)) // the halftone method
    return PrinterSetResult::ColorFileUnreadable;
  for (int c = 0; c < channels; ++c)
  {
    std::string_view name, used, textInk;
    if (!in.Next(name) || !in.Next(used) || !in.Next(textInk))
      return PrinterSetResult::ColorFileUnreadable;
    // Only a lower-case "y" sets a flag; any other token, "Y" included, counts as no and is not an
    // error.
    inks.push_back({std::string(name), used == "y", textInk == "y"});
  }
  // Here Written means only that the header was read; no key has been stored yet.
  return PrinterSetResult::Written;
}

void WriteString(const std::string& section, const char* key, const std::string& value)
{
  WriteProfileString(section.c_str(), key, value.c_str());
}

void WriteInt(const std::string& section, const char* key, int value)
{
  WriteProfileInt(section.c_str(), key, value);
}

std::string CurrentPrinter()
{
  return GetProfileString("DigitalPrinter", "PrinterName", "");
}

// A positive decimal at the start of text (after blanks); pos moves past it.
bool ReadPositive(const std::string& text, std::size_t& pos, int& value)
{
  while (pos < text.size() && text[pos] == ' ')
    ++pos;
  const char* start = text.c_str() + pos;
  char* end = nullptr;
  // An overflowing number comes back as LONG_MAX or LONG_MIN, which the range test below refuses;
  // the upper limit also keeps the cast to int exact.
  const long v = std::strtol(start, &end, 10);
  if (end == start || v < 1 || v > 100000)
    return false;
  pos += static_cast<std::size_t>(end - start);
  value = static_cast<int>(v);
  return true;
}

} // namespace

bool IsDriverLibraryPrinter(const std::string& printer)
{
  static const char* const families[] = {"MelpiePrinter", "BrolloPrinter", "TolvarPrinter", "UmbrinPrinter",
                                         "DrivetPrinter", "ZandrelPrinter", "EsolvPrinter",  "RantoPrinter",
                                         "PennetPrinter", "VelkPrinter",    "OrvoPrinter",   "QPrint"};
  for (const char* family : families)
    if (printer == family)
      return true;
  return false;
}

const std::vector<std::string>& PrinterPortNames()
{
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<std::string> ports = {"LPT1", "LPT2", "LPT3", "LPT4", "Card",
                                                 "Com1", "Com2", "Com3", "PRN",  "NIC"};
  return ports;
}

int FindListEntry(const std::vector<std::string>& entries, const std::string& name)
{
  // Two passes, so that a full match late in the list beats an earlier prefix match: for "Com1" in
  // {"Com10", "Com1"} the result is 1, not 0.
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (EqualsNoCase(entries[i], name))
      return static_cast<int>(i);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].size() >= name.size() && EqualsNoCase(std::string_view(entries[i]).substr(0, name.size()), name))
      return static_cast<int>(i);
  return -1;
}

// Does not apply PRINTER_SET_MAX_CHANNELS, so the count returned may be larger than SavePrinterSet
// accepts.
int ReadColorFileChannels(const std::string& path, std::string* printer)
{
  std::string text;
  if (colortext::ReadWholeFile(path, text) != 0)
    return -1;
  colortext::CTokenReader in(text);
  std::string_view name;
  int channels = 0;
  if (!colortext::ReadColorFileHead(in, name, channels))
    return -1;
  if (printer)
    *printer = std::string(name);
  return channels;
}

PrinterSetResult SavePrinterSet(const PRINTERSETVALUES& values)
{
  std::vector<INKFLAGS> inks;
  // Comes before the first write because a bad file found later would leave the new address stored
  // beside the old inks.
  if (!values.strColorFile.empty())
  {
    const PrinterSetResult read = ReadColorFileInks(values.strColorFile, inks);
    if (read != PrinterSetResult::Written)
      return read;
  }
  const std::string& printer = values.strPrinter;
  WriteString("DigitalPrinter", "PrinterIPAddress", values.strAddress);
  WriteInt("DigitalPrinter", "PrinterPortNumber", values.nPortNumber);
  // With no printer selected (none installed, or the list cleared) the
  // printer chosen before stays: an empty name would fail the next print.
  if (printer.empty())
    return PrinterSetResult::Written;
  WriteString("DigitalPrinter", "PrinterName", printer);
  WriteString(printer, "PrinterPortName", values.strPort);
  WriteString(printer, "ColorFileDir", values.strColorFile);
  WriteInt(printer, "DensitySelector", values.bNoColorManagement ? 1 : 0);
  if (!values.strModel.empty())
    WriteString(printer, "Model", values.strModel);
  // Without a colour file the ink keys and TextColorInkNo keep what an earlier save stored.
  if (values.strColorFile.empty())
    return PrinterSetResult::Written;
  // A later flag overwrites an earlier one: with channels 1 and 3 flagged, 3 is stored.
  int textInk = 0;
  for (std::size_t c = 0; c < inks.size(); ++c)
  {
    char key[32];
    std::snprintf(key, sizeof key, "InkName%d", static_cast<int>(c));
    WriteString(printer, key, inks[c].strName);
    std::snprintf(key, sizeof key, "InkUsed%d", static_cast<int>(c));
    WriteInt(printer, key, inks[c].bUsed ? 1 : 0);
    if (inks[c].bText)
      textInk = static_cast<int>(c);
  }
  WriteInt(printer, "TextColorInkNo", textInk);
  return PrinterSetResult::Written;
}

OUTPUTSIZEADJUST LoadOutputSizeAdjust()
{
  const std::string printer = CurrentPrinter();
  auto read = [&](const char* key) {
    return CLocaleStrtod(GetProfileString(printer.c_str(), key, "100").c_str());
  };
  // The order must follow the fields of OUTPUTSIZEADJUST; all are doubles, so a swap would still
  // compile.
  return {read("SizeAdjustSoftWidth"), read("SizeAdjustTrueWidth"), read("SizeAdjustSoftLength"),
          read("SizeAdjustTrueLength")};
}

BOOL SaveOutputSizeAdjust(const OUTPUTSIZEADJUST& values)
{
  // Written as a negated range test so that NaN, which fails every comparison, is refused too.
  for (double v : {values.dSoftWidth, values.dTrueWidth, values.dSoftLength, values.dTrueLength})
    if (!(v > 0 && v <= SIZE_ADJUST_MAX))
      return FALSE;
  const std::string printer = CurrentPrinter();
  auto write = [&](const char* key, double value) {
    WriteString(printer, key, colortext::FormatFixed(value, 0, 6));
  };
  write("SizeAdjustSoftWidth", values.dSoftWidth);
  write("SizeAdjustTrueWidth", values.dTrueWidth);
  write("SizeAdjustSoftLength", values.dSoftLength);
  write("SizeAdjustTrueLength", values.dTrueLength);
  return TRUE;
}

std::string FormatFilePrinterResolution(int horizontal, int vertical)
{
  return horizontal == vertical ? std::to_string(horizontal)
                                : std::to_string(horizontal) + " X " + std::to_string(vertical);
}

BOOL ParseFilePrinterResolution(const std::string& text, int& horizontal, int& vertical)
{
  std::size_t pos = 0;
  int h = 0, v = 0;
  if (!ReadPositive(text, pos, h))
    return FALSE;
  // In "360 X 370" the first number ends at 3, X is at 4 and the second read starts at 5. Text
  // between the number and X is skipped, and without an X the one number serves both directions.
  const std::size_t x = text.find_first_of("Xx", pos);
  if (x == std::string::npos)
    v = h;
  else if (pos = x + 1; !ReadPositive(text, pos, v))
    return FALSE;
  // Assigned only once both numbers are good, so a refused text leaves the caller's values alone.
  horizontal = h;
  vertical = v;
  return TRUE;
}

BOOL SaveFilePrinterSet(const FILEPRINTERVALUES& values)
{
  int horizontal = 0, vertical = 0;
  if (values.nChannels < 1 || values.nChannels > PRINTER_SET_MAX_CHANNELS ||
      !ParseFilePrinterResolution(values.strResolution, horizontal, vertical))
    return FALSE;
  const std::string printer = CurrentPrinter();
  WriteString(printer, "Media", values.strMedia);
  WriteInt(printer, "HorResolution", horizontal);
  WriteInt(printer, "VerResolution", vertical);
  WriteInt(printer, "ColorCount", values.nChannels);
  // Width and length are fixed here rather than taken from the dialog, so each save replaces
  // whatever the section held.
  WriteInt(printer, "MediaWidth", 2200);
  WriteInt(printer, "MediaLength", 10000);
  WriteInt(printer, "Compression", values.bCompression ? 1 : 0);
  return TRUE;
}
