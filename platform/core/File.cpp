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
  if (flags & modeReadWrite)
    oflags |= O_RDWR;
  else if (flags & modeWrite)
    oflags |= O_WRONLY;
  else
    oflags |= O_RDONLY;
  if (flags & modeNoFollow)
    oflags |= O_NOFOLLOW;
  if (flags & modeCreate)
  {
    oflags |= O_CREAT;
    if (!(flags & modeNoTruncate))
      oflags |= O_TRUNC;
  }
  int fd;
  do
    fd = ::open(path.c_str(), oflags, 0666);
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
  m_fd = -1;
}

void CFile::Fail(int err) const
{
  ThrowFileException(CFileException::ErrnoToCause(err), m_strPath, err);
}

UINT CFile::Read(void* buffer, UINT count)
{
  if (m_fd < 0)
    ThrowFileException(CFileException::invalidFile, m_strPath);
  BYTE* p = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count)
  {
    ssize_t n = ::read(m_fd, p + done, count - done);
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      Fail(errno);
    }
    if (n == 0)
      break;
    done += static_cast<UINT>(n);
  }
  return done;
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
  UINT done = 0;
  while (done < count)
  {
    ssize_t n = ::write(m_fd, p + done, count - done);
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      Fail(errno);
    }
    if (n == 0)
      Fail(ENOSPC);
    done += static_cast<UINT>(n);
  }
}

std::int64_t CFile::Seek(std::int64_t offset, int from)
{
  if (m_fd < 0)
    ThrowFileException(CFileException::invalidFile, m_strPath);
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
  if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL)
    Fail(errno);
}
