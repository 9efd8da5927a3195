/*
 * Loads the printer list and the model files into vectors that share one index, and writes them
 * back as whole files. A save loads the file again, merges one entry and replaces the text. The
 * lookups answer from what the vectors hold, so a load has to come before a query. Names given by
 * callers are checked before they become part of a path, and the folder in front of them is shared
 * by all registries under a mutex.
 */
#include "rip/PrinterRegistry.h"

#include "color/ColorDataText.h"
#include "platform/core/SystemInfo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

using colortext::EqualsNoCase;
using colortext::ReplaceFile;

namespace {

std::mutex g_folderLock;
std::string g_strFolder; // empty: the program's folder

constexpr char kPrinterList[] = "PrinterList.txt";
constexpr char kFirstPrinter[] = "Epson_Stylus_Photo_750";

// Whitespace-separated tokens of a text file, each cut to the longest name
// (the rest of a longer token is skipped, so it stays one token).
class CTokenReader
{
public:
  explicit CTokenReader(const std::string& path) : m_in(path, std::ios::binary) {}
  bool IsOpen() const { return m_in.is_open(); }

  // A token longer than the limit is read to its end: of 300 characters the first 259 are kept,
  // and the next call starts at the following token. False comes only when the text has run out,
  // with token left empty.
  bool Next(std::string& token)
  {
    token.clear();
    int c = m_in.get();
    // EOF is tested before IsBlank because it is negative and would count as a blank, so the loop
    // would not end.
    while (c != EOF && IsBlank(c))
      c = m_in.get();
    for (; c != EOF && !IsBlank(c); c = m_in.get())
      if (token.size() < PRINTER_MAX_NAME)
        token.push_back(static_cast<char>(c));
    return !token.empty();
  }

  // A decimal number as "%d" reads it: an optional sign and digits; false
  // for a token that does not start with one.
  bool NextInt(int& value)
  {
    std::string token;
    if (!Next(token))
      return false;
    char* end = nullptr;
    // Digits at the start are enough: "12abc" gives 12. A token without a number is used up all
    // the same and leaves value as it was.
    const long v = std::strtol(token.c_str(), &end, 10);
    if (end == token.c_str())
      return false;
    // Values beyond an int are cut to plus or minus 2147483647, as long can be wider than int.
    value = v > 0x7FFFFFFFL ? 0x7FFFFFFF : v < -0x7FFFFFFFL ? -0x7FFFFFFF : static_cast<int>(v);
    return true;
  }

private:
  // Blanks, line ends and every other control character part tokens, so no
  // name ever holds one (a zero byte would cut a file name short).
  static bool IsBlank(int c) { return c <= ' ' || c == 0x7F; }

  std::ifstream m_in;
};

// A name the files can hold: one token of at most 259 characters.
bool IsStorableName(const std::string& name)
{
  if (name.empty() || name.size() > PRINTER_MAX_NAME)
    return false;
  // Taken as unsigned char, since bytes from 0x80 up would be negative in a signed char and be
  // refused as blanks.
  for (unsigned char c : name)
    if (c <= ' ' || c == 0x7F)
      return false;
  return true;
}

// Returns a copy, so the lock is not held while the caller works with files.
std::string Folder()
{
  std::lock_guard<std::mutex> lock(g_folderLock);
  return g_strFolder.empty() ? GetProgramFolder() : g_strFolder;
}

} // namespace

void SetPrinterFolder(const std::string& folder)
{
  std::lock_guard<std::mutex> lock(g_folderLock);
  g_strFolder = folder;
  // The slash lets paths be made by appending the name. An empty folder stays empty, which Folder
  // reads as the program's folder.
  if (!g_strFolder.empty() && g_strFolder.back() != '/')
    g_strFolder += '/';
}

std::string GetPrinterFolder()
{
  return Folder();
}

bool IsPlainFileName(const std::string& name)
{
  // Two dots are refused anywhere in the name, so "a..b" is not plain either.
  if (!IsStorableName(name) || name.find("..") != std::string::npos || name == ".")
    return false;
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find(':') == std::string::npos;
}

std::string PrinterFolderFile(const std::string& name)
{
  if (!IsPlainFileName(name))
    return "";
  const std::string folder = Folder();
  // With the error code a folder that cannot be opened does not throw here: the loop finds no
  // entries and the exact name is returned.
  std::error_code ec;
  if (std::filesystem::exists(folder + name, ec))
    return folder + name;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
  {
    const std::string found = entry.path().filename().string();
    if (EqualsNoCase(found, name))
      return folder + found;
  }
  // A file that does not exist still gets a path, which is how SaveModels creates a new model
  // file.
  return folder + name;
}

int CPrinterRegistry::LoadPrinterList()
{
  CTokenReader in(PrinterFolderFile(kPrinterList));
  if (!in.IsOpen())
    return 0;
  int count = 0;
  // An unreadable count leaves 0, so the lists are emptied and the load reports no printers.
  in.NextInt(count);
  m_astrPrinterNames.clear();
  m_nPrinterCount = 0;
  if (count < 1)
    return 0;
  // The count is only as good as the names behind it.
  std::string name;
  // A count of 5 with 3 names behind it gives 3 printers.
  for (int i = 0; i < count && in.Next(name); ++i)
    m_astrPrinterNames.push_back(name);
  m_nPrinterCount = static_cast<int>(m_astrPrinterNames.size());
  return 1;
}

int CPrinterRegistry::LoadModels(const std::string& printer)
{
  // The extension counts towards the length limit: a printer name of 257 characters is plain, but
  // with ".pmg" it has 261 and the path comes back empty.
  const std::string path = IsPlainFileName(printer) ? PrinterFolderFile(printer + ".pmg") : "";
  if (path.empty())
    return 0;
  CTokenReader in(path);
  if (!in.IsOpen())
    return 0;
  int count = 0;
  in.NextInt(count);
  m_astrModelNames.clear();
  m_astrDllNames.clear();
  m_anChannels.clear();
  m_nModelCount = 0;
  if (count < 1)
    return 0;
  std::string model, library;
  int channels = 0;
  // An entry is added only when all three parts were read, so a file cut short loses its last
  // entry and the vectors keep equal lengths.
  for (int i = 0; i < count && in.Next(model) && in.Next(library) && in.NextInt(channels); ++i)
  {
    m_astrModelNames.push_back(model);
    m_astrDllNames.push_back(library);
    m_anChannels.push_back(channels);
  }
  m_nModelCount = static_cast<int>(m_astrModelNames.size());
  return 1;
}

BOOL CPrinterRegistry::SavePrinterList(const std::string& printer, BOOL reset)
{
  // The printer is only text in the list, so a path separator passes here; SaveModels makes a file
  // name of it and asks for a plain one.
  if (!IsStorableName(printer))
    return FALSE;
  LoadPrinterList();
  if (reset)
  {
    m_astrPrinterNames.assign(1, kFirstPrinter);
    m_nPrinterCount = 1;
  }
  bool listed = false;
  for (const std::string& name : m_astrPrinterNames)
    listed = listed || EqualsNoCase(name, printer);
  // The new name goes into the text only; the vectors show it after the next load. Two listed
  // names and a new one give a count of 3, with the new name first.
  std::string text = std::to_string(m_nPrinterCount + (listed ? 0 : 1)) + "\n";
  if (!listed)
    text += printer + "\n";
  for (const std::string& name : m_astrPrinterNames)
    text += name + "\n";
  return ReplaceFile(Folder() + kPrinterList, text) ? TRUE : FALSE;
}

BOOL CPrinterRegistry::SaveModels(const std::string& printer, const std::string& model, const std::string& library,
                                  int channels, BOOL reset)
{
  if (!IsPlainFileName(printer) || !IsStorableName(model) || !IsPlainFileName(library))
    return FALSE;
  LoadModels(printer);
  if (reset)
  {
    m_astrModelNames.clear();
    m_astrDllNames.clear();
    m_anChannels.clear();
    m_nModelCount = 0;
  }
  bool matched = false;
  // The loop goes on after a match, so duplicate entries all get the same library and channel
  // count.
  for (int i = 0; i < m_nModelCount; ++i)
    if (EqualsNoCase(m_astrModelNames[static_cast<std::size_t>(i)], model))
    {
      m_astrDllNames[static_cast<std::size_t>(i)] = library;
      m_anChannels[static_cast<std::size_t>(i)] = channels;
      matched = true;
    }
  auto line = [](const std::string& m, const std::string& l, int c) {
    return m + "\t" + l + "\t" + std::to_string(c) + "\n";
  };
  std::string text = std::to_string(m_nModelCount + (matched ? 0 : 1)) + "\n";
  if (!matched)
    text += line(model, library, channels);
  for (int i = 0; i < m_nModelCount; ++i)
  {
    const auto k = static_cast<std::size_t>(i);
    text += line(m_astrModelNames[k], m_astrDllNames[k], m_anChannels[k]);
  }
  // An existing file keeps the spelling it has on disc.
  std::string path = PrinterFolderFile(printer + ".pmg");
  return ReplaceFile(path, text) ? TRUE : FALSE;
}

int CPrinterRegistry::FindModel(const std::string& model) const
{
  for (int i = 0; i < m_nModelCount; ++i)
    if (EqualsNoCase(m_astrModelNames[static_cast<std::size_t>(i)], model))
      return i;
  return -1;
}

std::string CPrinterRegistry::GetModelDll(const std::string& model) const
{
  const int i = FindModel(model);
  return i < 0 ? "" : m_astrDllNames[static_cast<std::size_t>(i)];
}

int CPrinterRegistry::GetModelChannels(const std::string& model) const
{
  const int i = FindModel(model);
  return i < 0 ? 4 : m_anChannels[static_cast<std::size_t>(i)];
}

std::string CPrinterRegistry::GetModelName(int index) const
{
  // An index outside the loaded models gives an empty name instead of a read past the vector.
  return index < 0 || index >= m_nModelCount ? "" : m_astrModelNames[static_cast<std::size_t>(index)];
}

std::string CPrinterRegistry::GetPrinterName(int index) const
{
  return index < 0 || index >= m_nPrinterCount ? "" : m_astrPrinterNames[static_cast<std::size_t>(index)];
}
