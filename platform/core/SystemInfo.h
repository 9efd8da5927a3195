#pragma once
// Facts about the machine and the places the program keeps its files.
#include <cstdint>
#include <string>

// Installed physical memory in bytes.
std::int64_t GetTotalPhysicalMemory();

// The id of the running process.
int GetCurrentProcessId();

// The system's temporary folder, ending with a path separator.
std::string GetTempFolder();

// The user's own cache folder for the program ($XDG_CACHE_HOME or ~/.cache,
// below "Orvo"), created when missing, ending with a path separator; the
// system temporary folder when there is no home.
std::string GetUserCacheFolder();

// The folder the program's executable lies in, ending with a path separator.
std::string GetProgramFolder();

// The program's profile file "<title>.ini": next to the program when that
// folder can be written, else in the user's configuration folder
// ($XDG_CONFIG_HOME or ~/.config, below "Orvo"), which is created.
std::string ChooseProfilePath(const std::string& title);

// The string-table language the desktop's locale asks for (LANG, LC_ALL,
// LC_MESSAGES): 1 Simplified Chinese, 2 Traditional Chinese, else 0 English.
int GetLocaleLanguage();
