#include "shell/SingleInstance.h"

#include "platform/core/SystemInfo.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

std::string Folder(const std::string& folder)
{
  std::string f = folder.empty() ? CSingleInstance::RuntimeFolder() : folder;
  if (!f.empty() && f.back() == '/')
    f.pop_back();
  return f;
}

// The temporary folder is shared by all users: names there carry the uid.
std::string BaseName(const std::string& name, const std::string& folder)
{
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  bool shared = folder.empty() && !(runtime && *runtime);
  return shared ? name + "-" + std::to_string(::getuid()) : name;
}

} // namespace

CSingleInstance::CSingleInstance() = default;

CSingleInstance::~CSingleInstance()
{
  Close();
}

std::string CSingleInstance::RuntimeFolder()
{
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime)
    return runtime;
  return GetTempFolder();
}

CSingleInstance::Result CSingleInstance::Create(const std::string& name, const std::string& folder)
{
  Close();
  std::string dir = Folder(folder);
  std::string base = dir + "/" + BaseName(name, folder);
  int fd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0)
    return Failed;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
  {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? AlreadyRunning : Failed;
  }
  m_fd = fd;
  m_strLockPath = base + ".lock";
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
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(Folder(folder) + "/" + BaseName(name, folder) + ".sock"));
  bool ok = socket.waitForConnected(500);
  socket.abort();
  return ok;
}
