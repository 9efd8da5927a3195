#pragma once
// What every fuzz target shares: a folder of the process's own for the input
// files (the readers take paths) and the swap file, the tile memory started
// on it, and the line between a refusal a reader may end in and a fault.
//
// A reader given hostile bytes may only refuse them with the program's own
// failures: a string-table id, a file exception, a memory exception or a
// message exception. Anything else escaping a reader (std::bad_alloc,
// std::length_error, a crash, a sanitizer report) is a finding, and so is a
// broken invariant a target checks after a read that succeeded.
#include "fuzz/FuzzTarget.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fuzzsupport {

// Inputs longer than this are skipped without a read, so that a run given a
// larger -max_len by mistake still measures the readers and not the disc.
// The C08 layout alone takes about 64 KB.
constexpr std::size_t kMaxImageInput = 128 * 1024;
constexpr std::size_t kMaxTextInput = 16 * 1024;

// The process's own folder below the system temp folder ($TMPDIR), made on
// first use and removed at exit.
const std::string& PrivateFolder();
// PrivateFolder() + "/" + name.
std::string PrivatePath(const std::string& name);

// Starts the tile memory once per process: a budget of 256 MB of physical
// memory (anything larger goes to the swap file) and the swap file in
// PrivateFolder(), never in the folder the program's profile names.
void StartTileMemory();

// Writes the bytes to path, replacing what was there.
void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Reports a broken invariant and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool ok, const char* what)
{
  if (!ok)
    Fail(what);
}

// Runs read(); true when it returned, false when it refused the input with
// one of the program's failures. A thrown string id must be one of
// allowedIds; any other failure escapes and ends the run.
template <class Read>
bool Accepts(Read&& read, std::span<const int> allowedIds)
{
  try
  {
    read();
    return true;
  }
  catch (int id)
  {
    if (std::find(allowedIds.begin(), allowedIds.end(), id) == allowedIds.end())
      Fail("string id " + std::to_string(id) + ", which the reader does not document");
  }
  catch (const CFileException&)
  {
  }
  catch (const CMemoryException&)
  {
  }
  catch (const CMessageException&)
  {
  }
  return false;
}

// The refusals of the image-file readers. Nothing cancels a headless load, so
// "User Break" is not among them.
constexpr int kImageFileIds[] = {IDS_FILE_TYPE_ERROR, IDS_NOT_SUPPORT_FORMAT, IDS_FILE_BAD_DATA,
                                 IDS_NOT_SUPPORT_COMPRESSION};

// Reads every byte of [data, data + size), so that a buffer shorter than its
// owner says shows as a sanitizer report.
void TouchAll(const BYTE* data, std::size_t size);

// The stored values of the whole image, row after row: one byte per 1-bit
// and 8-bit pixel, three per 24-bit pixel.
std::vector<BYTE> PixelsOf(CTiledImage& image);

} // namespace fuzzsupport
