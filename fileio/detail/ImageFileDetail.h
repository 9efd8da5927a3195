#pragma once
// Helpers the format files of CImageFile share; not part of the library's
// interface.
#include "platform/core/Types.h"

#include <cstdint>
#include <string>

namespace imagefile_detail {

// The largest width or height a reader accepts. Rows of 24-bit pixels of this
// width still fit the int byte counts of the image model.
constexpr std::int64_t kMaxSide = 1 << 24;

// "Loading  %s%s": the file title, then its extension with the dot.
std::string MakeLoadCaption(const std::string& path);
// "Saving  %s.%s": the file title and the extension as split from the path,
// so the extension's own dot follows the format's dot.
std::string MakeSaveCaption(const std::string& path);

// A temporary file name beside target, unique between objects and processes
// (also processes forked from one parent).
std::string MakeTempName(const std::string& target);
// Removes the temporaries of target that saves killed before they finished
// left behind: files named as MakeTempName names them, for exactly this
// target, of processes that no longer exist. Failures are ignored.
void RemoveStaleTemps(const std::string& target);
// What a save calls before it creates its temporary: RemoveStaleTemps, then
// a new name.
std::string PrepareTempFor(const std::string& target);
// The file a write to path replaces: the target of a symbolic link, so that
// the link survives.
std::string ResolveWriteTarget(const std::string& path);
// Renames temp over target, giving it target's permissions; on failure temp
// is removed and a CFileException with pathForErrors is thrown.
void ReplaceWithTemp(const std::string& temp, const std::string& target, const std::string& pathForErrors);

// Bytes of a row of width pixels of bits each, and the same padded to 4 bytes.
inline std::int64_t RowBytesOf(std::int64_t width, int bits)
{
  return (width * bits + 7) / 8;
}
inline std::int64_t StrideOf(std::int64_t width, int bits)
{
  return (width * bits + 31) / 32 * 4;
}

} // namespace imagefile_detail
