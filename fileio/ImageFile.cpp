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
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <signal.h>
#include <system_error>

namespace fs = std::filesystem;

namespace imagefile_detail {

// Temporary names beside the target: "<target>.~<process id>-<16 hex
// digits>.tmp". The process id keeps processes apart, also those forked from
// one parent (which share every other state); the random part keeps the
// names of one process apart, and apart from those of an earlier process
// that had the same id.
std::string MakeTempName(const std::string& target)
{
  std::random_device random;
  const std::uint64_t part = (std::uint64_t(random()) << 32) ^ random();
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(part));
  return target + ".~" + std::to_string(GetCurrentProcessId()) + "-" + hex + ".tmp";
}

namespace {

// The process id in name when name is a temporary of ours for the file
// called base (see MakeTempName); 0 otherwise.
long TempNameProcess(const std::string& name, const std::string& base)
{
  const std::string prefix = base + ".~";
  if (name.rfind(prefix, 0) != 0)
    return 0;
  std::size_t dash = name.find('-', prefix.size());
  if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 10 ||
      name.size() != dash + 1 + 16 + 4 || name.compare(dash + 17, 4, ".tmp") != 0)
    return 0;
  long pid = 0;
  for (std::size_t i = prefix.size(); i < dash; ++i)
  {
    if (name[i] < '0' || name[i] > '9')
      return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  for (std::size_t i = dash + 1; i < dash + 17; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])))
      return 0;
  return pid;
}

// A process with this id exists (it may belong to someone else).
bool ProcessExists(long pid)
{
  return pid > 0 && pid <= INT_MAX && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace

void RemoveStaleTemps(const std::string& target)
{
  const fs::path path(target);
  const std::string base = path.filename().string();
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
  {
    const std::string name = it->path().filename().string();
    const long pid = TempNameProcess(name, base);
    // A temporary of a save that may still be running stays: ours (another
    // object of this process may be writing it) or one of a live process.
    if (pid == 0 || pid == GetCurrentProcessId() || ProcessExists(pid))
      continue;
    std::error_code statusError, removeError;
    if (it->symlink_status(statusError).type() == fs::file_type::regular)
      fs::remove(it->path(), removeError);
  }
}

std::string PrepareTempFor(const std::string& target)
{
  RemoveStaleTemps(target);
  return MakeTempName(target);
}

std::string ResolveWriteTarget(const std::string& path)
{
  // Write beside the file a link points to, so that the rename replaces the
  // file and keeps the link.
  std::error_code ec;
  if (fs::is_symlink(path, ec))
  {
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (!ec)
      return resolved.string();
  }
  return path;
}

void ReplaceWithTemp(const std::string& temp, const std::string& target, const std::string& pathForErrors)
{
  std::error_code ec;
  // A replaced file keeps its permissions.
  fs::file_status old = fs::status(target, ec);
  if (!ec && fs::exists(old))
    fs::permissions(temp, old.permissions(), fs::perm_options::replace, ec);
  ec.clear();
  fs::rename(temp, target, ec);
  if (ec)
  {
    int cause = CFileException::ErrnoToCause(ec.value()), osError = ec.value();
    fs::remove(temp, ec);
    ThrowFileException(cause, pathForErrors, osError);
  }
}

} // namespace imagefile_detail

CImageFile::CImageFile()
{
  ClearLayerExtras();
}

CImageFile::~CImageFile()
{
  DeleteCmykTransform();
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
  std::vector<BYTE>().swap(m_rowBuffer);
  std::vector<BYTE>().swap(m_decodeBuffer);
  for (auto& runs : m_pMaskRuns)
    runs.reset();
  m_LayerSettings.nMaskRuns[0] = m_LayerSettings.nMaskRuns[1] = 0;
  m_pThumbnail.reset();
  m_nThumbnailBytes = 0;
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
  if (!m_file.Open(path, flags & (CFile::modeWrite | CFile::modeReadWrite), &error))
    throw error;
  m_strPath = path;
  m_nFileSize = m_file.GetLength();
  EnsureBuffer();
}

void CImageFile::CreateForWrite(const std::string& path, bool readBack)
{
  Close();
  std::string target = imagefile_detail::ResolveWriteTarget(path);
  std::string temp = imagefile_detail::PrepareTempFor(target);
  CFileException error;
  if (!m_file.Open(temp, (readBack ? CFile::modeReadWrite : CFile::modeWrite) | CFile::modeCreate, &error))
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
  FlushBuffer();
  m_file.Close();
  std::string temp = m_strTempPath;
  m_strTempPath.clear();
  m_nMode = 0;
  imagefile_detail::ReplaceWithTemp(temp, m_strTarget, m_strPath);
}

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
    distance += Tell();
    origin = CFile::begin;
  }
  FlushBuffer();
  m_nBufPos = m_nBufFill = 0;
  return m_file.Seek(distance, origin);
}

std::int64_t CImageFile::GetFileSize64() const
{
  if (!m_file.IsOpen())
    return 0;
  std::int64_t size = m_file.GetLength();
  return m_bWritePending ? std::max(size, Tell()) : size;
}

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
