#pragma once
// The system's strings by id, in three languages. The tables are data files in
// resources/strings/ built into the program. Each line is "<id><TAB><text>";
// in the text, \n, \t and \\ stand for a line break, a tab and a backslash;
// lines starting with '#' and blank lines are ignored.
#include "platform/core/StringIds.h"

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

enum StringLanguage
{
  LANGUAGE_ENGLISH = 0,
  LANGUAGE_CHINESE_SIMPLIFIED = 1,
  LANGUAGE_CHINESE_TRADITIONAL = 2,
};

// The language strings are looked up in; a setting of the program, English by
// default. Out-of-range values select English.
void SetStringLanguage(int language);
int GetStringLanguage();

// The text of the id in the current language; a text missing there falls back
// to English, and an id missing everywhere gives "".
std::string LoadString(int id);
// The text of the id with each "%s" replaced by the next of args, in order,
// and "%%" by "%"; the arguments (file names) are never read as formats.
std::string LoadStringWith(int id, std::initializer_list<std::string_view> args);

// Parses one table text into the map; exposed for tests of the file format.
// Returns the number of lines that were neither comments, blank, nor entries.
int ParseStringTable(const char* text, std::size_t size, std::map<int, std::string>& out);
