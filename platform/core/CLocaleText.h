#pragma once
// Numbers as text with the C locale's decimal point, whatever locale the
// process runs in. The GUI takes the desktop's locale at start-up, and under
// a comma-decimal one the C library's printf and strtod would write "0,5" and
// read "0.5" as 0: every number the program writes to or reads from a file,
// a profile or a command text goes through these instead.
//
// They behave exactly as their C library namesakes do in the "C" locale and
// leave the locale of the calling thread and of the process as they were;
// any thread may call them.
#include <cstddef>
#include <string>

// snprintf in the C locale.
int CLocaleSnprintf(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The whole text printf would write, in the C locale.
std::string CLocaleFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// strtod and strtof in the C locale (end: as the C library sets it).
double CLocaleStrtod(const char* text, char** end = nullptr);
float CLocaleStrtof(const char* text, char** end = nullptr);
