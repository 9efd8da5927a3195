#pragma once
// Helpers the format files of CImageFile share; not part of the library's
// interface.
#include "platform/core/SafeSave.h"
#include "platform/core/Types.h"

#include <cstdint>
#include <string>

namespace imagefile_detail {

// The largest width or height a reader accepts. Rows of 24-bit pixels of this
// width still fit the int byte counts of the image model.
constexpr std::int64_t kMaxSide = 1 << 24;

// "Loading  %s%s" in the program's language: the file title, then its
// extension with the dot.
std::string MakeLoadCaption(const std::string& path);
// "Saving  %s.%s": the file title and the extension as split from the path,
// so the extension's own dot follows the format's dot.
std::string MakeSaveCaption(const std::string& path);

// The safe-save helpers of platform/core/SafeSave.h, by the names the
// format files use.
using ::MakeTempName;
using ::PrepareTempFor;
using ::RemoveStaleTemps;
using ::ReplaceWithTemp;
using ::ResolveWriteTarget;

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
