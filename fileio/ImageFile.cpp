// CImageFile: object life, the open file and its I/O buffer.
#include "fileio/ImageFile.h"
#include "color/IccProfile.h"
#include "fileio/detail/ImageFileDetail.h"
#include "fileio/detail/TiffFormat.h"
#include "fileio/detail/ZufFormat.h"

#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"

#include "platform/core/SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

CImageFile::CImageFile()
{
  ClearLayerExtras();
}

CImageFile::~CImageFile()
{
  DeleteCmykTransform();
  // A pending write makes Close call FlushBuffer, which can throw, and an exception leaving a
  // destructor would end the program.
  try
  {
    Close();
  }
  catch (...)
  {
    // A file written in place could not take its last bytes; nothing is left
    // to tell.
  }
}

void CImageFile::Close()
{
  // Bytes for a file written in place go out; a temporary file that was
  // never committed is dropped instead.
  if (m_bWritePending && m_strTempPath.empty() && m_file.IsOpen())
    FlushBuffer();
  // libtiff reads through this object: its handle goes first.
  CloseTiffHandle();
  m_file.Close();
  if (!m_strTempPath.empty())
  {
    // An unfinished write: the target keeps its old content.
    std::error_code ec;
    // The file is closed before it is removed, and the error_code overload reports a failed
    // removal in ec instead of throwing.
    fs::remove(m_strTempPath, ec);
    m_strTempPath.clear();
  }
  m_nBufPos = m_nBufFill = 0;
  m_bWritePending = false;
  m_nMode = 0;
}

void CImageFile::FreeBuffers()
{
  // The open file's position must be the logical one once the buffer goes.
  if (m_bWritePending)
    FlushBuffer();
  else if (m_nBufPos != m_nBufFill && m_file.IsOpen())
    Seek(0, CFile::current);
  m_ioBuffer.Release();
  m_nBufPos = m_nBufFill = 0;
  m_pPalette.reset();
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<BYTE>().swap(m_rowBuffer);
  std::vector<BYTE>().swap(m_decodeBuffer);
  for (auto& runs : m_pMaskRuns)
    runs.reset();
  m_LayerSettings.nMaskRuns[0] = m_LayerSettings.nMaskRuns[1] = 0;
  m_pThumbnail.reset();
  m_nThumbnailBytes = 0;
  // The state is kept while its TIFF handle is open; CloseTiffHandle has to run before it can go.
  if (m_pTiffState && !m_pTiffState->pTiff)
    m_pTiffState.reset();
  m_pZufState.reset();
}

tiff_detail::TIFFSTATE& CImageFile::Tiff()
{
  if (!m_pTiffState)
    m_pTiffState = std::make_unique<tiff_detail::TIFFSTATE>();
  return *m_pTiffState;
}

zuf_detail::ZUFSTATE& CImageFile::Zuf()
{
  if (!m_pZufState)
    m_pZufState = std::make_unique<zuf_detail::ZUFSTATE>();
  return *m_pZufState;
}

// FreeBuffers can release the buffer while the file stays open, so filling and writing call this
// first.
void CImageFile::EnsureBuffer()
{
  m_ioBuffer.Allocate(IMAGEFILE_IO_BUFFER_SIZE);
}

void CImageFile::OpenHandle(const std::string& path, UINT flags)
{
  if (flags & CFile::modeCreate)
  {
    CreateForWrite(path, (flags & CFile::modeReadWrite) != 0);
    return;
  }
  Close();
  CFileException error;
  // Only the write bits of flags are passed on. A failed open throws before m_strPath and
  // m_nFileSize change.
  if (!m_file.Open(path, flags & (CFile::modeWrite | CFile::modeReadWrite), &error))
    throw error;
  m_strPath = path;
  m_nFileSize = m_file.GetLength();
  EnsureBuffer();
}

// Writes go to a temporary file, and the target is untouched until CommitFile. m_strTempPath is
// set only once the open has succeeded, so after a failure Close has nothing to remove.
void CImageFile::CreateForWrite(const std::string& path, bool readBack)
{
  Close();
  std::string target = imagefile_detail::ResolveWriteTarget(path);
  std::string temp = imagefile_detail::PrepareTempFor(target);
  CFileException error;
  if (!m_file.Open(temp, (readBack ? CFile::modeReadWrite : CFile::modeWrite) | CFile::modeCreateExclusive, &error))
  {
    error.m_strFileName = path;
    throw error;
  }
  m_strPath = path;
  m_strTarget = target;
  m_strTempPath = temp;
  m_nFileSize = 0;
  EnsureBuffer();
  m_nBufPos = m_nBufFill = 0;
}

void CImageFile::CommitFile()
{
  if (m_strTempPath.empty())
    return;
  // If this flush throws, m_strTempPath is still set and Close drops the unfinished file.
  FlushBuffer();
  m_file.Close();
  std::string temp = m_strTempPath;
  // From here on Close no longer deletes the temporary file, which is about to replace the target.
  m_strTempPath.clear();
  m_nMode = 0;
  imagefile_detail::ReplaceWithTemp(temp, m_strTarget, m_strPath);
}

// Overwrites whatever the buffer holds, so read-ahead must be used up first. False means no more
// bytes came.
bool CImageFile::FillReadBuffer()
{
  EnsureBuffer();
  if (m_bWritePending)
    FlushBuffer();
  m_nBufPos = 0;
  m_nBufFill = m_file.Read(m_ioBuffer.data(), static_cast<UINT>(m_ioBuffer.size()));
  return m_nBufFill > 0;
}

UINT CImageFile::ReadUpTo(void* buffer, UINT count)
{
  if (m_bWritePending)
    FlushBuffer();
  BYTE* dst = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count)
  {
    if (m_nBufPos < m_nBufFill)
    {
      std::size_t n = std::min<std::size_t>(count - done, m_nBufFill - m_nBufPos);
      std::memcpy(dst + done, m_ioBuffer.data() + m_nBufPos, n);
      m_nBufPos += n;
      done += static_cast<UINT>(n);
      continue;
    }
    // Large reads go straight to the caller's memory.
    if (count - done >= m_ioBuffer.size())
    {
      // The buffer is used up here, so the file's position is already the logical one and the
      // direct read continues in the right place.
      m_nBufPos = m_nBufFill = 0;
      UINT n = m_file.Read(dst + done, count - done);
      done += n;
      break;
    }
    if (!FillReadBuffer())
      break;
  }
  return done;
}

// On a short read the bytes that did arrive are in buffer and the position has moved on before the
// throw.
void CImageFile::ReadChecked(void* buffer, UINT count)
{
  if (ReadUpTo(buffer, count) != count)
    ThrowFileException(CFileException::endOfFile, m_strPath);
}

void CImageFile::WriteChecked(const void* buffer, UINT count)
{
  EnsureBuffer();
  if (!m_bWritePending)
  {
    // Read-ahead would put the file position past the logical one.
    if (m_nBufPos != m_nBufFill)
      Seek(0, CFile::current);
    m_nBufPos = m_nBufFill = 0;
  }
  if (m_nBufFill + count > m_ioBuffer.size())
    FlushBuffer();
  // A block this large never fits beside pending bytes, so the flush above has already sent those
  // out and the order in the file holds.
  if (count >= m_ioBuffer.size())
  {
    try
    {
      m_file.Write(buffer, count);
    }
    catch (CFileException& e)
    {
      e.m_strFileName = m_strPath;
      throw;
    }
    return;
  }
  std::memcpy(m_ioBuffer.data() + m_nBufFill, buffer, count);
  m_nBufFill += count;
  m_bWritePending = true;
}

// Reserves count bytes in the buffer for the caller to fill in place. They count as written at
// once, so they must be filled before any call that can flush. Null means count exceeds the whole
// buffer, and nothing was reserved.
BYTE* CImageFile::WriteSpace(UINT count)
{
  EnsureBuffer();
  if (!m_bWritePending)
  {
    if (m_nBufPos != m_nBufFill)
      Seek(0, CFile::current);
    m_nBufPos = m_nBufFill = 0;
  }
  if (count > m_ioBuffer.size())
    return nullptr;
  if (m_nBufFill + count > m_ioBuffer.size())
    FlushBuffer();
  BYTE* p = m_ioBuffer.data() + m_nBufFill;
  m_nBufFill += count;
  m_bWritePending = true;
  return p;
}

void CImageFile::FlushBuffer()
{
  if (!m_bWritePending)
    return;
  std::size_t n = m_nBufFill;
  // The state is cleared before the write, so a failed write is not tried again by a later Close
  // or the destructor.
  m_nBufFill = m_nBufPos = 0;
  m_bWritePending = false;
  try
  {
    m_file.Write(m_ioBuffer.data(), static_cast<UINT>(n));
  }
  catch (CFileException& e)
  {
    // Report the file the caller named, not the temporary one.
    e.m_strFileName = m_strPath;
    throw;
  }
}

// The logical position: with 1000 bytes read ahead from the start and 100 consumed, 1000 - (1000 -
// 100) = 100; with the file at 1000 and 50 bytes pending, 1050.
std::int64_t CImageFile::Tell() const
{
  std::int64_t pos = m_file.GetPosition();
  if (m_bWritePending)
    return pos + static_cast<std::int64_t>(m_nBufFill);
  return pos - static_cast<std::int64_t>(m_nBufFill - m_nBufPos);
}

std::int64_t CImageFile::Seek(std::int64_t distance, int origin)
{
  if (origin == CFile::current)
  {
    // The file's own position differs from the logical one by the buffered bytes, so a relative
    // move is made absolute while the buffer still counts.
    distance += Tell();
    origin = CFile::begin;
  }
  // Pending bytes belong at the old position and must go out before the move.
  FlushBuffer();
  m_nBufPos = m_nBufFill = 0;
  return m_file.Seek(distance, origin);
}

std::int64_t CImageFile::GetFileSize64() const
{
  if (!m_file.IsOpen())
    return 0;
  std::int64_t size = m_file.GetLength();
  // Pending bytes may lie inside the file or extend it: with size 1000, 50 bytes pending at 200
  // leave 1000, at 1000 they give 1050.
  return m_bWritePending ? std::max(size, Tell()) : size;
}

// Reads past the buffer, which Seek has emptied. The position stays after the bytes read and is
// not restored.
UINT CImageFile::ReadAt(std::int64_t offset, void* buffer, UINT count)
{
  Seek(offset, CFile::begin);
  return m_file.Read(buffer, count);
}

void CImageFile::Seek(std::int64_t offset)
{
  Seek(offset, CFile::begin);
}

UINT CImageFile::Read(void* buffer, UINT count)
{
  if (!m_file.IsOpen())
    return 0;
  return ReadUpTo(buffer, count);
}
