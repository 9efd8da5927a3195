/*
 * Decides which ICC profiles a list offers, which item is selected and what text is stored for it.
 * Filling scans a folder and keeps the profiles of the list's colour space; SelectStored, Choose
 * and ChooseFile then move the remembered item, and ValueOf turns an item back into a setting.
 * Item numbers depend on the table's size, so fill the table before selecting anything.
 * ResolveProfileSetting stands apart and turns a stored setting into a file path.
 */
#include "color/ProfileChoice.h"

#include "color/ColorDataText.h"
#include "color/IccProfile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;
using colortext::EqualsNoCase;

namespace {

// The files of a folder whose extension is ext (any case), by name: the
// order a listing of the folder gives them on the systems the profiles come
// from, and one a test can foresee.
std::vector<std::string> FilesWithExtension(const std::string& folder, const char* ext)
{
  std::vector<std::string> names;
  std::error_code ec;
  // The error-code forms do not throw: a missing or unreadable folder gives an empty list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
  {
    if (!it->is_regular_file(ec))
      continue;
    if (EqualsNoCase(it->path().extension().string(), ext))
      names.push_back(it->path().string());
  }
  // Directory iteration has no set order. This sort compares bytes, so upper-case names come
  // before lower-case ones.
  std::sort(names.begin(), names.end());
  return names;
}

std::string JoinFolder(const std::string& folder, const char* name)
{
  if (folder.empty())
    return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

void CProfileChoiceList::Fill(const std::string& programFolder)
{
  FillFromFolder(JoinFolder(programFolder, m_nKind == PROFILE_LIST_OUTPUT_CMYK ? "profile/output" : "profile/input"));
}

void CProfileChoiceList::FillFromFolder(const std::string& folder)
{
  m_table.clear();
  // Two passes put every .icm file ahead of the .icc files, so .icc files are the first to miss
  // out when the table fills up.
  for (const char* ext : {".icm", ".icc"})
  {
    for (const std::string& path : FilesWithExtension(folder, ext))
    {
      if (static_cast<int>(m_table.size()) >= MAX_PROFILES)
        return;
      std::string description;
      if (OpenOfKind(path, &description))
        m_table.push_back({path, description});
    }
  }
}

bool CProfileChoiceList::OpenOfKind(const std::string& path, std::string* description) const
{
  CIccProfile profile;
  if (!profile.Open(path))
    return false;
  const int wanted = static_cast<int>(m_nKind == PROFILE_LIST_INPUT_RGB ? cmsSigRgbData : cmsSigCmykData);
  // Both CMYK lists look for the same colour space; they differ only in folder and in the "none"
  // item.
  if (profile.GetColorSpace() != wanted)
    return false;
  *description = profile.GetDescription();
  return true;
}

std::vector<std::string> CProfileChoiceList::Items() const
{
  // The order must match FirstTableItem, GetOpenItem and GetExtraItem. For input CMYK with three
  // table entries: 0 "default", 1 "none", 2 to 4 the table, 5 "Open...", 6 the extra profile.
  std::vector<std::string> items{"default"};
  if (m_nKind == PROFILE_LIST_INPUT_CMYK)
    items.emplace_back("none");
  for (const PROFILEENTRY& entry : m_table)
    items.push_back(entry.description);
  items.emplace_back("Open...");
  if (!m_extra.path.empty())
    items.push_back(m_extra.description);
  return items;
}

int CProfileChoiceList::FindInTable(const std::string& path) const
{
  // Paths are compared as text, so a relative and an absolute path to one file do not match.
  for (size_t i = 0; i < m_table.size(); ++i)
    if (EqualsNoCase(m_table[i].path, path))
      return static_cast<int>(i);
  return -1;
}

int CProfileChoiceList::SelectStored(const std::string& value)
{
  // A table path first, then the two words, then any other usable profile
  // as the extra item; whatever is left falls back to "default" (the key
  // itself changes only when OK is pressed).
  const int found = FindInTable(value);
  if (found >= 0)
    m_nRemembered = FirstTableItem() + found;
  else if (EqualsNoCase(value, "default"))
    m_nRemembered = 0;
  else if (m_nKind == PROFILE_LIST_INPUT_CMYK && EqualsNoCase(value, "none"))
    m_nRemembered = 1;
  else
  {
    std::string description;
    if (!value.empty() && OpenOfKind(value, &description))
    {
      // Set before GetExtraItem is asked, which answers -1 while the extra path is empty.
      m_extra = {value, description};
      m_nRemembered = GetExtraItem();
    }
    else
      m_nRemembered = 0;
  }
  return m_nRemembered;
}

int CProfileChoiceList::Choose(int item)
{
  const int last = GetExtraItem() >= 0 ? GetExtraItem() : GetOpenItem();
  // An item out of range is ignored just like "Open...", and the earlier choice stays.
  if (item >= 0 && item <= last && item != GetOpenItem())
    m_nRemembered = item;
  return m_nRemembered;
}

int CProfileChoiceList::ChooseFile(const std::string& path)
{
  const int found = FindInTable(path);
  if (found >= 0)
  {
    m_nRemembered = FirstTableItem() + found;
    return m_nRemembered;
  }
  std::string description;
  // Returns before anything is changed, so the former extra profile and selection survive a wrong
  // file.
  if (!OpenOfKind(path, &description))
    return -1;
  m_extra = {path, description};
  m_nRemembered = GetExtraItem();
  return m_nRemembered;
}

std::string CProfileChoiceList::ValueOf(int item) const
{
  if (item == GetExtraItem())
    return m_extra.path;
  // The kind matters here: in the other two lists item 1 is the first table entry.
  if (item == 1 && m_nKind == PROFILE_LIST_INPUT_CMYK)
    return "none";
  const int index = item - FirstTableItem();
  if (index >= 0 && index < static_cast<int>(m_table.size()))
    return m_table[static_cast<size_t>(index)].path;
  // Reached by item 0, by "Open..." and by numbers beyond the list.
  return "default";
}

const char* CProfileChoiceList::WrongSpaceMessage() const
{
  return m_nKind == PROFILE_LIST_INPUT_RGB ? "Not a RGB profile!" : "Not a CMYK profile!";
}

std::string ResolveProfileSetting(const std::string& value, int kind, const std::string& programFolder)
{
  if (!value.empty() && !EqualsNoCase(value, "default"))
    return value;
  // Both CMYK kinds share one default, the file below profile/output, even for the input list.
  return JoinFolder(programFolder, kind == PROFILE_LIST_INPUT_RGB ? DEFAULT_RGB_PROFILE_FILE : DEFAULT_CMYK_PROFILE_FILE);
}
