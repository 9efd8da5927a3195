#pragma once
// One running program per user: a lock file held with flock(2) plus a local
// socket of the same name stand in for the named mutex of the system. The
// lock goes away with the process, however it ends, so a crash never leaves
// the program unable to start.
#include <memory>
#include <string>

class QLocalServer;

class CSingleInstance
{
public:
  enum Result
  {
    Created,        // this process is the one instance
    AlreadyRunning, // another process holds the name
    Failed,         // the lock could not be made at all
  };

  CSingleInstance();
  ~CSingleInstance();
  CSingleInstance(const CSingleInstance&) = delete;
  CSingleInstance& operator=(const CSingleInstance&) = delete;

  // folder: where the lock file and socket live; empty for the user's
  // runtime folder ($XDG_RUNTIME_DIR, else the temporary folder).
  Result Create(const std::string& name, const std::string& folder = "");
  void Close();
  bool IsOwner() const { return m_fd >= 0; }
  // TRUE when some process listens on the name's socket.
  static bool IsRunning(const std::string& name, const std::string& folder = "");

  static std::string RuntimeFolder();

private:
  int m_fd = -1;
  std::string m_strLockPath;
  std::unique_ptr<QLocalServer> m_pServer;
};
