/*
 * Keeps a program to one instance per lock name. Create takes an flock on a lock file and then
 * opens a local socket beside it; the lock decides who is the instance, while the socket lets
 * IsRunning ask from outside. Both calls must use the same name and folder to meet.
 */
#include "shell/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Folder(const std::string& folder)
{
  std::string f = folder.empty() ? CSingleInstance::UserLockFolder() : folder;
  // Drops one trailing slash but keeps "/" whole: "/run/x/" becomes "/run/x".
  if (f.size() > 1 && f.back() == '/')
    f.pop_back();
  return f;
}

// The home folder the password database gives the calling user.
std::string PasswdHome()
{
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system sets no limit, hence the fixed size.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return std::string();
  return found->pw_dir;
}

} // namespace

CSingleInstance::CSingleInstance() = default;

CSingleInstance::~CSingleInstance()
{
  Close();
}

bool CSingleInstance::MakePrivateFolder(const std::string& dir)
{
  if (dir.empty())
    return false;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  // Opened without following a link, then checked through the descriptor, so
  // that what is checked is what is used.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st{};
  // An existing folder with mode 0755 has bits within 077 and is reduced to 0700; it is refused if
  // that fails.
  bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            ((st.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  return ok;
}

std::string CSingleInstance::UserLockFolder()
{
  const std::string uid = std::to_string(::getuid());
  std::string temp = std::string(P_tmpdir) + "/orvo-" + uid;
  if (MakePrivateFolder(temp))
    return temp;
  std::string home = PasswdHome();
  if (home.empty())
    return std::string();
  std::string cache = home + "/.cache";
  ::mkdir(cache.c_str(), 0700); // usually there already
  std::string own = cache + "/Orvo-" + uid;
  return MakePrivateFolder(own) ? own : std::string();
}

CSingleInstance::Result CSingleInstance::Create(const std::string& name, const std::string& folder)
{
  Close();
  std::string dir = Folder(folder);
  if (dir.empty())
    return Failed;
  std::string base = dir + "/" + name;
  int fd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
  {
    // Saved before close, which may change errno. EWOULDBLOCK alone means that another holder has
    // the lock.
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? AlreadyRunning : Failed;
  }
  m_fd = fd;
  // Holding the lock, a socket left by a crashed instance can go.
  QString socket = QString::fromStdString(base + ".sock");
  QLocalServer::removeServer(socket);
  m_pServer = std::make_unique<QLocalServer>();
  m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
  m_pServer->listen(socket);
  return Created;
}

void CSingleInstance::Close()
{
  // The socket goes before the lock. In the other order a new owner could create its socket and
  // have it removed here.
  if (m_pServer)
  {
    m_pServer->close();
    m_pServer.reset();
  }
  if (m_fd >= 0)
  {
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
  }
}

bool CSingleInstance::IsRunning(const std::string& name, const std::string& folder)
{
  std::string dir = Folder(folder);
  if (dir.empty())
    return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(dir + "/" + name + ".sock"));
  // Waits at most half a second for an answer.
  bool ok = socket.waitForConnected(500);
  socket.abort();
  return ok;
}
