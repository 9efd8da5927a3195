#pragma once
// Settings and several document files (layer groups, tie methods) are kept in
// the Windows .ini ("private profile") format, read and written here with the
// semantics existing callers rely on:
//
//   ; a comment (the first non-blank character is ';')
//   [Section]
//   Key=value
//
// - Section and key names match case-insensitively (ASCII). Whitespace around
//   a section name inside [ ], around a key and around a value is dropped.
//   Text after the closing ']' is ignored.
// - A value wrapped in a matching pair of "double" or 'single' quotes is read
//   without them, so quotes keep surrounding blanks. A ';' after a value is
//   part of the value (paths may contain ';'): only whole lines are comments.
// - When a section or a key is repeated, the first one wins; a repeated
//   section's later copies are not read. Key lines before the first section
//   and lines without '=' belong to no key and are only carried along.
// - Integers read like atoi: optional sign, decimal digits, stop at the first
//   other character ("12abc" is 12, "abc" is 0), 32-bit wrap-around. A
//   missing file, section or key, or an empty value, gives the default.
// - Every write goes to disk before it returns, through a temporary file in
//   the same folder renamed over the target, so readers (also in other
//   processes) see it at once and a crash never leaves half a file. Writes
//   keep every other byte: comments, order, key spelling and the file's line
//   ending (the first one found; new files get CRLF). A new key goes after
//   the last key line of its section, a new section at the end of the file
//   behind a blank line. Names or values that would break the line structure
//   (line breaks, '=' in a key, ']' in a section name) are refused.
// - Failures (folder missing or read-only, read-only file) return FALSE;
//   nothing throws. Parsed files are cached per path and re-read when their
//   size, inode or modification time (nanoseconds) changes. All functions are
//   safe to call from several threads.
#include <string>
#include <vector>

#include "platform/core/Types.h"

// Any .ini-format file, named by path.
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* path);
std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                    const char* path);
// key == nullptr deletes the whole section (every copy of it: each header and
// all lines up to the next header, comments included); value == nullptr
// deletes the key (every copy in the section). Deleting what is not there
// succeeds and leaves the file alone; so does writing the value it has.
// section == nullptr only drops the cached copy of path and returns FALSE.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* path);
// Each name once, spelled as at its first occurrence, in file order.
std::vector<std::string> GetPrivateProfileSectionNames(const char* path);
std::vector<std::string> GetPrivateProfileKeys(const char* section, const char* path);

// The program's own profile file. Set once at start-up, before other threads
// read settings; until then reads give defaults and writes fail.
void SetProfilePath(const std::string& path);
const std::string& GetProfilePath();
UINT GetProfileInt(const char* section, const char* key, int defaultValue);
std::string GetProfileString(const char* section, const char* key, const char* defaultValue = "");
BOOL WriteProfileInt(const char* section, const char* key, int value);
BOOL WriteProfileString(const char* section, const char* key, const char* value);

// The Windows profile (WIN.INI), where a few values are shared between tools
// and kept apart from the program's own profile (the brush template of the
// air brush, "AirBrush"/"TemplateName", and of the dry pen and gradients,
// "DryPen"/"TemplateName"). It is "win.ini" in the user's configuration
// folder ($XDG_CONFIG_HOME or ~/.config, below "Orvo"), made on the first
// write; SetWindowsProfilePath moves it (tests), "" goes back to the default.
void SetWindowsProfilePath(const std::string& path);
std::string GetWindowsProfilePath();
UINT GetWindowsProfileInt(const char* section, const char* key, int defaultValue);
std::string GetWindowsProfileString(const char* section, const char* key, const char* defaultValue = "");
BOOL WriteWindowsProfileString(const char* section, const char* key, const char* value);
