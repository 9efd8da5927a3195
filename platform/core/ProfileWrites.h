#pragma once
// Several writes to one .ini-format file made at once (platform/core/Profile.h
// has the format and the single writes): a file written section by section
// and key by key, such as a list saved whole, is never seen half-written.
#include "platform/core/Types.h"

#include <string>
#include <vector>

struct PROFILEWRITE
{
  std::string section;
  std::string key;
  std::string value;
};

// The writes of WritePrivateProfileString(section, key, value, path), in
// order, made to the file in one replacement: a kill at any point leaves the
// file with none of them or with all. FALSE, with the file untouched, when
// one of them would be refused.
BOOL WritePrivateProfileStrings(const std::vector<PROFILEWRITE>& writes, const char* path);
