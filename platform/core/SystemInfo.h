#pragma once
// Facts about the machine and the places the program keeps its files.
#include <cstdint>
#include <string>

// Installed physical memory in bytes.
std::int64_t GetTotalPhysicalMemory();

// The system's temporary folder, ending with a path separator.
std::string GetTempFolder();
