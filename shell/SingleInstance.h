#pragma once
// One running program per user: a lock file held with flock(2) plus a local
// socket of the same name stand in for the named mutex of the system. The
// lock goes away with the process, however it ends, so a crash never leaves
// the program unable to start.
//
// The user's lock lives in one place that depends on nothing but the user id
// (UserLockFolder), so starts from su, ssh, cron or another desktop session,
// whose environments differ, still see each other.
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

  // folder: where the lock file and socket live; empty for the user's lock
  // folder.
  Result Create(const std::string& name, const std::string& folder = "");
  void Close();
  bool IsOwner() const { return m_fd >= 0; }
  // TRUE when some process listens on the name's socket.
  static bool IsRunning(const std::string& name, const std::string& folder = "");

  // The calling user's lock folder: "orvo-<uid>" in the system's temporary
  // folder (never $TMPDIR or $XDG_RUNTIME_DIR, which differ from session to
  // session); when another user holds that name, or it is a link or not a
  // folder, ".cache/Orvo-<uid>" in the home folder of the password database
  // (not $HOME, which su may keep). Made private on the way (see
  // MakePrivateFolder); empty when neither can be.
  static std::string UserLockFolder();
  // Makes dir a folder only the calling user can enter: creates it with mode
  // 0700, or accepts an existing one when it is a real folder (not a link)
  // owned by that user, taking group and other access away. False otherwise.
  static bool MakePrivateFolder(const std::string& dir);

private:
  int m_fd = -1;
  std::unique_ptr<QLocalServer> m_pServer;
};
