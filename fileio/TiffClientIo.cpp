// libtiff's client I/O over a CImageFile and over a read-only descriptor.
// libtiff is C: no exception may cross it, so every procedure catches and
// reports failure through its return value.
#include "fileio/TiffClientIo.h"

#include "fileio/ImageFile.h"
#include "fileio/detail/TiffFormat.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The handlers are global to libtiff, so one call covers every handle. Both open functions call
// this before TIFFClientOpen, because opening can already report errors; call_once keeps
// concurrent opens from installing the handlers twice.
void SilenceLibtiff()
{
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

CImageFile* FileOf(thandle_t h)
{
  return static_cast<CImageFile*>(h);
}

// No try block is needed here: TiffReadProc catches everything itself and returns -1.
tmsize_t FileRead(thandle_t h, void* buffer, tmsize_t size)
{
  return static_cast<tmsize_t>(FileOf(h)->TiffReadProc(buffer, size));
}

tmsize_t FileWrite(thandle_t h, void* buffer, tmsize_t size)
{
  return static_cast<tmsize_t>(FileOf(h)->TiffWriteProc(buffer, size));
}

toff_t FileSeek(thandle_t h, toff_t offset, int whence)
{
  try
  {
    int origin = whence == SEEK_CUR ? CFile::current : whence == SEEK_END ? CFile::end : CFile::begin;
    // The whole 64-bit position: files beyond 4 GB must not wrap.
    return static_cast<toff_t>(FileOf(h)->Seek(static_cast<std::int64_t>(offset), origin));
  }
  catch (...)
  {
    // All bits set is libtiff's failure value for a seek; 0 would pass for a valid position.
    return static_cast<toff_t>(-1);
  }
}

int FileClose(thandle_t)
{
  return 0; // the file object keeps its file
}

toff_t FileSize(thandle_t h)
{
  try
  {
    return static_cast<toff_t>(FileOf(h)->GetFileSize64());
  }
  catch (...)
  {
    return 0;
  }
}

// Returning 0 tells libtiff that there is no mapping, so it goes through the read and seek
// procedures instead.
int NoMap(thandle_t, void**, toff_t*)
{
  return 0;
}

void NoUnmap(thandle_t, void*, toff_t)
{
}

// The descriptor travels as the value of the handle pointer itself; nothing is allocated and the
// pointer must not be dereferenced.
int FdOf(thandle_t h)
{
  return static_cast<int>(reinterpret_cast<std::intptr_t>(h));
}

tmsize_t FdRead(thandle_t h, void* buffer, tmsize_t size)
{
  tmsize_t done = 0;
  // One read may deliver less than asked, so the loop goes on until size bytes or the end of the
  // file.
  while (done < size)
  {
    ssize_t n = ::read(FdOf(h), static_cast<char*>(buffer) + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR)
      continue;
    // Bytes that arrived before the error are still reported; -1 is returned only when there are
    // none.
    if (n < 0)
      return done > 0 ? done : -1;
    if (n == 0)
      break;
    done += n;
  }
  return done;
}

tmsize_t FdWrite(thandle_t h, void* buffer, tmsize_t size)
{
  ssize_t n;
  do
    n = ::write(FdOf(h), buffer, static_cast<std::size_t>(size));
  while (n < 0 && errno == EINTR);
  return n;
}

toff_t FdSeek(thandle_t h, toff_t offset, int whence)
{
  off_t pos = ::lseek(FdOf(h), static_cast<off_t>(offset), whence);
  return pos < 0 ? static_cast<toff_t>(-1) : static_cast<toff_t>(pos);
}

int FdClose(thandle_t h)
{
  return ::close(FdOf(h));
}

// A failing fstat gives size 0, with which TiffStrileCanHold refuses every strip.
toff_t FdSize(thandle_t h)
{
  struct stat st;
  return ::fstat(FdOf(h), &st) == 0 ? static_cast<toff_t>(st.st_size) : 0;
}

} // namespace

TIFF* TiffOpenOnImageFile(CImageFile* file, const char* name, const char* mode)
{
  if (!file || !file->IsOpen())
    return nullptr;
  SilenceLibtiff();
  // libtiff reads the header where the file stands.
  try
  {
    file->Seek(0, CFile::begin);
  }
  catch (...)
  {
    return nullptr;
  }
  return TIFFClientOpen(name, mode, static_cast<thandle_t>(file), FileRead, FileWrite, FileSeek, FileClose, FileSize,
                        NoMap, NoUnmap);
}

TIFF* TiffOpenImageFile(CImageFile* file, const char* mode)
{
  return TiffOpenOnImageFile(file, "TIFFDATA IMAGE", mode);
}

TIFF* TiffOpenReadOnly(const char* path, const char* mode)
{
  SilenceLibtiff();
  int fd;
  do
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return nullptr;
  // From here a successful handle owns the descriptor, and TIFFClose releases it through FdClose.
  TIFF* tif = TIFFClientOpen(path, mode, reinterpret_cast<thandle_t>(static_cast<std::intptr_t>(fd)), FdRead, FdWrite,
                             FdSeek, FdClose, FdSize, NoMap, NoUnmap);
  // A refused file is not closed by libtiff.
  if (!tif)
    ::close(fd);
  return tif;
}

bool TiffStrileCanHold(TIFF* tif, std::uint32_t strile, std::uint64_t decodedBytes)
{
  // The index is checked first, so the offset and count lookups below stay within the directory's
  // tables.
  if (strile >= (TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif)))
    return false;
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  // Asking through the handle's own size procedure makes this work for both kinds of handle.
  const std::uint64_t size = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
  const std::uint64_t offset = TIFFGetStrileOffset(tif, strile);
  const std::uint64_t count = TIFFGetStrileByteCount(tif, strile);
  const std::uint64_t ratio = static_cast<std::uint64_t>(tiff_detail::MaxDecodedBytesPerStoredByte(compression));
  // Rounded up without adding to decodedBytes, which could wrap: with a ratio of 64, 1000 bytes
  // need 15 + 1 = 16 stored bytes.
  const std::uint64_t leastCount = decodedBytes / ratio + (decodedBytes % ratio != 0 ? 1 : 0);
  // Testing offset first keeps size - offset from wrapping, and offset + count is never formed.
  // With size 100, offset 90 and count 20, 20 > 10 refuses the strip.
  return count > 0 && offset <= size && count <= size - offset && leastCount <= count;
}

// --- The procedures on the file object ------------------------------------------

std::int64_t CImageFile::TiffReadProc(void* buffer, std::int64_t size)
{
  if (!IsOpen() || size < 0)
    return 0;
  try
  {
    std::int64_t done = 0;
    while (done < size)
    {
      // ReadUpTo takes a UINT, so a 64-bit size is split into pieces of at most INT_MAX bytes.
      UINT chunk = static_cast<UINT>(std::min<std::int64_t>(size - done, INT_MAX));
      UINT n = ReadUpTo(static_cast<BYTE*>(buffer) + done, chunk);
      done += n;
      // A short piece means the end of the file; the count so far is returned, not a failure.
      if (n < chunk)
        break;
    }
    return done;
  }
  catch (...)
  {
    return -1;
  }
}

std::int64_t CImageFile::TiffWriteProc(const void* buffer, std::int64_t size)
{
  if (!IsOpen() || size < 0)
    return 0;
  try
  {
    std::int64_t done = 0;
    while (done < size)
    {
      UINT chunk = static_cast<UINT>(std::min<std::int64_t>(size - done, INT_MAX));
      WriteChecked(static_cast<const BYTE*>(buffer) + done, chunk);
      // WriteChecked's failures arrive as exceptions, so a piece that returns counts in full. A
      // later failure still makes the whole call -1.
      done += chunk;
    }
    return done;
  }
  catch (...)
  {
    return -1;
  }
}

void CImageFile::CloseTiffHandle()
{
  if (m_pTiffState && m_pTiffState->pTiff)
  {
    TIFFClose(m_pTiffState->pTiff);
    // Cleared because the destructor of TIFFSTATE closes any handle it still finds, which would be
    // a second close.
    m_pTiffState->pTiff = nullptr;
  }
}
