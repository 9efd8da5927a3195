// Saves that replace a file: temporaries beside the target, their stale
// leftovers, and the rename that replaces the target.
#include "platform/core/SafeSave.h"
#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <signal.h>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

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

} // namespace

bool ProcessExists(long pid)
{
  return pid > 0 && pid <= INT_MAX && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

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

void SaveFileSafely(const std::string& path, std::string_view bytes)
{
  SaveFileSafely(path, {bytes});
}

void SaveFileSafely(const std::string& path, std::initializer_list<std::string_view> pieces)
{
  const std::string target = ResolveWriteTarget(path);
  const std::string temp = PrepareTempFor(target);
  {
    CFile file;
    CFileException error;
    if (!file.Open(temp, CFile::modeWrite | CFile::modeCreateExclusive, &error))
      ThrowFileException(error.m_cause, path, error.m_lOsError);
    try
    {
      for (std::string_view bytes : pieces)
        for (std::size_t done = 0; done < bytes.size();)
        {
          const UINT chunk = static_cast<UINT>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
          file.Write(bytes.data() + done, chunk);
          done += chunk;
        }
      file.Flush();
      file.Close();
    }
    catch (...)
    {
      file.Close();
      std::error_code ec;
      fs::remove(temp, ec);
      throw;
    }
  }
  ReplaceWithTemp(temp, target, path);
}

std::FILE* ReplaceWithNewFile(const std::string& path)
{
  std::string temp = PrepareTempFor(path);
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
  {
    if (attempt > 0)
      temp = MakeTempName(path);
    fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST)
      return nullptr;
  }
  if (fd < 0)
    return nullptr;
  std::FILE* file = ::fdopen(fd, "wb+");
  if (!file || std::rename(temp.c_str(), path.c_str()) != 0)
  {
    if (file)
      std::fclose(file);
    else
      ::close(fd);
    ::unlink(temp.c_str());
    return nullptr;
  }
  return file;
}

void CheckCanCreateBeside(const std::string& target)
{
  const std::string temp = PrepareTempFor(target);
  CFile file;
  CFileException error;
  if (!file.Open(temp, CFile::modeWrite | CFile::modeCreateExclusive, &error))
    ThrowFileException(error.m_cause, target, error.m_lOsError);
  file.Close();
  std::error_code ec;
  fs::remove(temp, ec);
}
