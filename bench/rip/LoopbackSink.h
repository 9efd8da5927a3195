#pragma once
// A TCP printer on the loopback interface for the print benchmarks: it takes
// every connection on a port of its own and reads and drops what it is sent.
#include <arpa/inet.h>
#include <atomic>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TcpSink
{
public:
  TcpSink()
  {
    m_hListen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(m_hListen, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_hListen, 4) != 0 ||
        ::getsockname(m_hListen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      std::abort();
    m_nPort = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~TcpSink()
  {
    m_bStop = true;
    m_thread.join();
    ::close(m_hListen);
  }
  TcpSink(const TcpSink&) = delete;
  TcpSink& operator=(const TcpSink&) = delete;
  int Port() const { return m_nPort; }

private:
  void Run()
  {
    std::vector<char> buffer(1 << 20);
    while (!m_bStop)
    {
      pollfd p{m_hListen, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0)
        continue;
      const int peer = ::accept(m_hListen, nullptr, nullptr);
      if (peer < 0)
        continue;
      while (::recv(peer, buffer.data(), buffer.size(), 0) > 0)
      {
      }
      ::close(peer);
    }
  }

  int m_hListen = -1;
  int m_nPort = 0;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
};
