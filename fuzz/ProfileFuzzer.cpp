// Fuzz target: the .ini reader and writer (platform/core/Profile.h), which
// read settings, layer groups and tie-method files users hand around.
//
// On any file:
//  - every key the listing names reads back as a value, not as missing;
//  - writing a key (new or existing) changes exactly that key's value, and
//    deleting it again leaves every other key's value alone.
#include "fuzz/FuzzSupport.h"

#include "platform/core/Profile.h"

#include <map>
#include <string>
#include <utility>

using namespace fuzzsupport;

namespace {

// A value can hold no line break, so this never is one.
const char kMissing[] = "\n";

std::string Fold(std::string s)
{
  for (char& c : s)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return s;
}

using Values = std::map<std::pair<std::string, std::string>, std::string>;

// Every section and key the listing names, by folded names, with its value.
Values ReadAll(const char* path)
{
  Values values;
  for (const std::string& section : GetPrivateProfileSectionNames(path))
    for (const std::string& key : GetPrivateProfileKeys(section.c_str(), path))
    {
      std::string value = GetPrivateProfileString(section.c_str(), key.c_str(), kMissing, path);
      Check(value != kMissing, "a listed key reads as missing");
      GetPrivateProfileInt(section.c_str(), key.c_str(), 0, path);
      values[{Fold(section), Fold(key)}] = value;
    }
  return values;
}

bool Writable(const std::string& name, bool key)
{
  if (name.find_first_of("\r\n") != std::string::npos)
    return false;
  if (key)
    return !name.empty() && name.find('=') == std::string::npos && name[0] != ';' && name[0] != '[';
  return name.find(']') == std::string::npos;
}

// Writes section/key = value (nullptr deletes) and checks that the file's
// values are expected afterwards.
void WriteAndCheck(const char* path, const std::string& section, const std::string& key, const char* value,
                   Values expected)
{
  Check(WritePrivateProfileString(section.c_str(), key.c_str(), value, path) != FALSE, "a write was refused");
  if (value)
    expected[{Fold(section), Fold(key)}] = value;
  else
    expected.erase({Fold(section), Fold(key)});
  Check(ReadAll(path) == expected, value ? "a write changed other values" : "a deletion changed other values");
}

} // namespace

ORVO_FUZZ_TARGET(profile)
{
  if (size > kMaxTextInput)
    return 0;
  static const std::string file = PrivatePath("input.ini");
  const char* path = file.c_str();
  WriteFile(file, data, size);
  // The cache tells files apart by stamp; inputs written in quick succession
  // can share one.
  WritePrivateProfileString(nullptr, nullptr, nullptr, path);

  const Values before = ReadAll(path);
  std::string section = "Fuzz", key;
  for (const std::string& s : GetPrivateProfileSectionNames(path))
    if (Writable(s, false))
    {
      section = s;
      for (const std::string& k : GetPrivateProfileKeys(s.c_str(), path))
        if (Writable(k, true))
        {
          key = k;
          break;
        }
      break;
    }

  // A new key, then gone again.
  WriteAndCheck(path, section, "FuzzKey", "new value", before);
  WriteAndCheck(path, section, "FuzzKey", nullptr, before);
  // An existing key changes its value only.
  if (!key.empty())
    WriteAndCheck(path, section, key, "12 changed", ReadAll(path));
  return 0;
}
