// Opening files the program reads as regular files only.
#include "platform/core/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Opens the path without blocking, then checks the file type on the descriptor rather than the
// path, so the file checked is the one that gets read. The stream and whole-file readers both
// build on that descriptor.
int OpenRegularForRead(const std::string& path)
{
  // Without O_NONBLOCK the open of a FIFO waits for a writer.
  int fd;
  do
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0)
    return -1;
  struct stat st;
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (!S_ISREG(st.st_mode))
    err = EINVAL;
  else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    err = errno;
  if (err != 0)
  {
    ::close(fd);
    // close may change errno, so the saved cause is put back after it.
    errno = err;
    return -1;
  }
  return fd;
}

std::FILE* OpenRegularFile(const std::string& path)
{
  const int fd = OpenRegularForRead(path);
  if (fd < 0)
    return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (!file)
  {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return file;
}

bool ReadRegularFile(const std::string& path, std::string& out, std::size_t limit)
{
  const int fd = OpenRegularForRead(path);
  if (fd < 0)
    return false;
  struct stat st;
  // The size is checked before the buffer is allocated; exactly limit bytes still pass.
  bool ok = ::fstat(fd, &st) == 0 && st.st_size >= 0 && static_cast<std::uint64_t>(st.st_size) <= limit;
  if (ok)
  {
    out.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (ok && done < out.size())
    {
      const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
      if (n < 0 && errno == EINTR)
        continue;
      // A read of 0 here means the file shrank after fstat: the result is false, and out keeps the
      // bytes read so far, padded with zeros.
      ok = n > 0;
      done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
  }
  ::close(fd);
  return ok;
}
