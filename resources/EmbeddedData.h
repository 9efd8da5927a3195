#pragma once
#include <cstddef>
#include <string_view>

// A data file built into the program (see cmake/EmbedFiles.cmake).
struct EmbeddedFile
{
  const char* name;          // path below resources/, e.g. "strings/en.txt"
  const unsigned char* data; // the file's bytes, followed by one 0 byte
  std::size_t size;          // bytes, without the trailing 0
};

// nullptr when no file of that name was embedded.
const EmbeddedFile* FindEmbeddedFile(const char* name);
