// The recent-images list in the profile: File1 the newest, at most eight.
#include "jobs/JobLayout.h"

#include "platform/core/Profile.h"

#include <algorithm>
#include <filesystem>

namespace {

const char* const LIST_SECTION = "Recent Images List";
const char* const COUNT_SECTION = "Recent Images Count";

// A damaged or oversized count is brought back into 0 to the maximum, so reading never goes past
// the list's limit.
int StoredCount()
{
  return std::clamp(static_cast<int>(GetProfileInt(COUNT_SECTION, "Images Count", 0)), 0, RECENT_IMAGES_MAX);
}

// Writes the list from File1 on, then passes null for the numbers the shorter list no longer uses:
// going from 8 entries to 7 does this for File8. The old count must therefore be taken before the
// list is changed.
void StoreList(const std::vector<std::string>& list, int oldCount)
{
  for (std::size_t i = 0; i < list.size(); ++i)
    WriteProfileString(LIST_SECTION, ("File" + std::to_string(i + 1)).c_str(), list[i].c_str());
  for (int i = static_cast<int>(list.size()); i < oldCount; ++i)
    WriteProfileString(LIST_SECTION, ("File" + std::to_string(i + 1)).c_str(), nullptr);
  WriteProfileInt(COUNT_SECTION, "Images Count", static_cast<int>(list.size()));
}

} // namespace

std::vector<std::string> GetRecentImages()
{
  std::vector<std::string> list;
  const int n = StoredCount();
  for (int i = 1; i <= n; ++i)
    list.push_back(GetProfileString(LIST_SECTION, ("File" + std::to_string(i)).c_str(), ""));
  return list;
}

// Moves or inserts the path at the front. Paths are compared character by character, so two
// spellings of one file are separate entries.
void AddToRecentImages(const std::string& path)
{
  std::vector<std::string> list = GetRecentImages();
  const int oldCount = static_cast<int>(list.size());
  auto found = std::find(list.begin(), list.end(), path);
  // Already the newest, so nothing is written. The second test matters for an empty list, where
  // begin and end are equal.
  if (found == list.begin() && found != list.end())
    return;
  if (found != list.end())
    list.erase(found);
  else if (static_cast<int>(list.size()) >= RECENT_IMAGES_MAX)
    list.pop_back();
  list.insert(list.begin(), path);
  StoreList(list, oldCount);
}

void RemoveFromRecentImages(const std::string& path)
{
  std::vector<std::string> list = GetRecentImages();
  const int oldCount = static_cast<int>(list.size());
  auto found = std::find(list.begin(), list.end(), path);
  if (found == list.end())
    return;
  list.erase(found);
  StoreList(list, oldCount);
}

std::string RecentImageMenuText(const std::string& path)
{
  constexpr std::size_t MAX_TEXT = 48;
  if (path.size() <= MAX_TEXT)
    return path;
  // A drive ("C:"), or the first folder of a path from the root ("/home"),
  // then "..." and the file name.
  const std::size_t sep = path.find_last_of("/\\");
  const std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
  const char slash = sep == std::string::npos ? '/' : path[sep];
  std::string root;
  if (path.size() >= 2 && path[1] == ':')
    root = path.substr(0, 2);
  else if (!path.empty() && path[0] == '/' && path.find('/', 1) < sep)
    root = path.substr(0, path.find('/', 1));
  // A long path such as C:\jobs\...many folders...\a.tif becomes C:\...\a.tif. If even that is
  // over 48 characters the name alone is returned, which may itself be longer.
  std::string text = root + slash + "..." + slash + name;
  return text.size() <= MAX_TEXT ? text : name;
}
