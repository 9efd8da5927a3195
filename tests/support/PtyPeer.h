#pragma once
// A pseudo-terminal standing in for a serial instrument: the test talks on
// the master side, the code under test opens the slave through the port name
// "Com1", which a profile of the test's own maps to it.
#include "platform/core/Profile.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

class PtyPeer
{
public:
  PtyPeer()
  {
    int slave = -1;
    char name[256] = {};
    if(openpty(&m_master, &slave, name, nullptr, nullptr) == 0)
    {
      m_slaveName = name;
      // The code under test opens its own descriptor of the slave; the line
      // stays while the master is open.
      close(slave);
      fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    }
    SetProfilePath(m_dir.File("orvo.ini"));
    WritePrivateProfileString("SerialPortDevices", "Com1", m_slaveName.c_str(), m_dir.File("orvo.ini").c_str());
  }
  ~PtyPeer()
  {
    HangUp();
    SetProfilePath("");
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool Ok() const { return m_master >= 0 && !m_slaveName.empty(); }
  const std::string& SlaveName() const { return m_slaveName; }
  const TempDir& Dir() const { return m_dir; }

  void Send(const std::string& bytes)
  {
    size_t done = 0;
    while(done < bytes.size())
    {
      ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
      if(n > 0)
        done += static_cast<size_t>(n);
      else if(n < 0 && errno != EAGAIN)
        return;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // What the code under test sent, waiting until count bytes came or
  // timeoutMs passed.
  std::string Receive(size_t count, int timeoutMs = 2000)
  {
    std::string got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // At least one look, also with no time to wait.
    do
    {
      pollfd pfd{m_master, POLLIN, 0};
      if(poll(&pfd, 1, timeoutMs > 0 ? 10 : 0) > 0 && (pfd.revents & POLLIN))
      {
        char buffer[512];
        ssize_t n = read(m_master, buffer, sizeof buffer);
        if(n > 0)
          got.append(buffer, static_cast<size_t>(n));
      }
    } while(got.size() < count && std::chrono::steady_clock::now() < deadline);
    return got;
  }
  // Everything sent so far, after a short settling time.
  std::string Drain(int settleMs = 50) { return Receive(static_cast<size_t>(-1), settleMs); }
  void HangUp()
  {
    if(m_master >= 0)
      close(m_master);
    m_master = -1;
  }

private:
  TempDir m_dir;
  int m_master = -1;
  std::string m_slaveName;
};
