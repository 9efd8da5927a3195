/*
 * Wraps one POSIX file descriptor: Open translates the mode flags and stores descriptor and path,
 * the other calls work on them, and Close or the destructor gives the descriptor back. While
 * nothing is open m_fd is -1; reads, writes, seeks and the length calls then throw invalidFile,
 * whereas Flush does nothing. Reads and writes share one retry loop, and their failures leave as
 * CFileException carrying the path.
 */
#include "platform/core/File.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CFile::~CFile()
{
  Close();
}

BOOL CFile::Open(const std::string& path, UINT flags, CFileException* error)
{
  Close();
  int oflags = O_CLOEXEC;
  // modeRead is 0 and cannot be tested, so it is what remains when neither write flag is set;
  // modeReadWrite wins if both are.
  if (flags & modeReadWrite)
    oflags |= O_RDWR;
  else if (flags & modeWrite)
    oflags |= O_WRONLY;
  else
    oflags |= O_RDONLY;
  if (flags & modeNoFollow)
    oflags |= O_NOFOLLOW;
  // O_EXCL fails on an existing path, so there is never old content to empty and modeNoTruncate
  // has no effect here.
  if (flags & (modeCreateNew | modeCreateExclusive))
    oflags |= O_CREAT | O_EXCL | O_NOFOLLOW;
  else if (flags & modeCreate)
  {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate))
      oflags |= O_TRUNC;
  }
  int fd;
  do
    fd = ::open(path.c_str(), oflags, (flags & modeCreateNew) ? 0600 : 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
  {
    if (error)
      *error = CFileException(CFileException::ErrnoToCause(errno), path, errno);
    return FALSE;
  }
  m_fd = fd;
  m_strPath = path;
  return TRUE;
}

void CFile::Close()
{
  if (m_fd >= 0)
    ::close(m_fd);
  // Reset so that a second Close, or the destructor, does not close a number the system may have
  // given to another file since.
  m_fd = -1;
}

void CFile::Fail(int err) const
{
  ThrowFileException(CFileException::ErrnoToCause(err), m_strPath, err);
}

namespace {

// Calls transfer(done) (a read or write of the bytes after the first `done`)
// until count bytes have moved or a call moves none, retrying after signals.
// Returns the bytes moved, or -1 with errno set.
template <class Transfer>
ssize_t TransferAll(UINT count, Transfer transfer)
{
  UINT done = 0;
  while (done < count)
  {
    // With count 10 and a first transfer of 4 bytes, the next call gets done = 4 and asks for the
    // remaining 6.
    ssize_t n = transfer(done);
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      return -1;
    }
    // For a read this is the end of the file; the caller decides whether a short total is an
    // error.
    if (n == 0)
      break;
    done += static_cast<UINT>(n);
  }
  return done;
}

} // namespace

UINT CFile::Read(void* buffer, UINT count)
{
  if (m_fd < 0)
    ThrowFileException(CFileException::invalidFile, m_strPath);
  BYTE* p = static_cast<BYTE*>(buffer);
  ssize_t done = TransferAll(count, [&](UINT d) { return ::read(m_fd, p + d, count - d); });
  if (done < 0)
    Fail(errno);
  return static_cast<UINT>(done);
}

void CFile::ReadExact(void* buffer, UINT count)
{
  if (Read(buffer, count) != count)
    ThrowFileException(CFileException::endOfFile, m_strPath);
}

void CFile::Write(const void* buffer, UINT count)
{
  if (m_fd < 0)
    ThrowFileException(CFileException::invalidFile, m_strPath);
  const BYTE* p = static_cast<const BYTE*>(buffer);
  ssize_t done = TransferAll(count, [&](UINT d) { return ::write(m_fd, p + d, count - d); });
  if (done < 0)
    Fail(errno);
  // A write that moves nothing sets no errno, so the shortfall is reported as a full disk.
  if (static_cast<UINT>(done) != count)
    Fail(ENOSPC);
}

void CFile::ReadExactAt(void* buffer, UINT count, std::int64_t offset)
{
  if (m_fd < 0)
    ThrowFileException(CFileException::invalidFile, m_strPath);
  BYTE* p = static_cast<BYTE*>(buffer);
  ssize_t done =
    TransferAll(count, [&](UINT d) { return ::pread(m_fd, p + d, count - d, static_cast<off_t>(offset + d)); });
  if (done < 0)
    Fail(errno);
  if (static_cast<UINT>(done) != count)
    ThrowFileException(CFileException::endOfFile, m_strPath);
}

void CFile::WriteAt(const void* buffer, UINT count, std::int64_t offset)
{
  if (m_fd < 0)
    ThrowFileException(CFileException::invalidFile, m_strPath);
  const BYTE* p = static_cast<const BYTE*>(buffer);
  ssize_t done =
    TransferAll(count, [&](UINT d) { return ::pwrite(m_fd, p + d, count - d, static_cast<off_t>(offset + d)); });
  if (done < 0)
    Fail(errno);
  if (static_cast<UINT>(done) != count)
    Fail(ENOSPC);
}

std::int64_t CFile::Seek(std::int64_t offset, int from)
{
  if (m_fd < 0)
    ThrowFileException(CFileException::invalidFile, m_strPath);
  // A value of from other than current or end counts from the beginning.
  int whence = from == current ? SEEK_CUR : from == end ? SEEK_END : SEEK_SET;
  off_t pos = ::lseek(m_fd, static_cast<off_t>(offset), whence);
  if (pos < 0)
    ThrowFileException(CFileException::badSeek, m_strPath, errno);
  return pos;
}

std::int64_t CFile::GetPosition() const
{
  if (m_fd < 0)
    ThrowFileException(CFileException::invalidFile, m_strPath);
  off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
  if (pos < 0)
    Fail(errno);
  return pos;
}

std::int64_t CFile::GetLength() const
{
  if (m_fd < 0)
    ThrowFileException(CFileException::invalidFile, m_strPath);
  struct stat st;
  if (::fstat(m_fd, &st) != 0)
    Fail(errno);
  return st.st_size;
}

void CFile::SetLength(std::int64_t length)
{
  if (m_fd < 0)
    ThrowFileException(CFileException::invalidFile, m_strPath);
  if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
    Fail(errno);
}

void CFile::Flush()
{
  // fsync answers EINVAL for descriptors that cannot be synchronised, such as pipes; that is not
  // treated as a failure.
  if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL)
    Fail(errno);
}
