#pragma once
// Files the program reads are opened as regular files only: a FIFO, a device
// or a folder at a path read (planted there, or named by a file) is refused
// at once instead of blocking in the open or reading without end.
#include <cstddef>
#include <cstdio>
#include <string>

// Opens path for reading only when it names a regular file (also through a
// link); anything else is refused with EINVAL. A descriptor, or -1 with
// errno set.
int OpenRegularForRead(const std::string& path);
// The same as a stream opened "rb"; nullptr with errno set.
std::FILE* OpenRegularFile(const std::string& path);
// The whole of a regular file into out when it holds at most limit bytes;
// false otherwise (no such file, no regular file, larger, a read error).
bool ReadRegularFile(const std::string& path, std::string& out, std::size_t limit);
