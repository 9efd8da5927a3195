#include "platform/core/TcpSocket.h"

#include "platform/core/Exceptions.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

std::string Format(const char* format, int a, int b = 0)
{
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

using Clock = std::chrono::steady_clock;

// Waits for events on fd until end (nullptr: without limit). Returns poll's
// result (0 on time-out); EINTR restarts the wait with what is left.
int WaitUntil(int fd, short events, const Clock::time_point* end)
{
  for (;;)
  {
    int ms = -1;
    if (end)
    {
      // Rounded up, so that the wait never ends before the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*end - Clock::now()).count();
      ms = left > 0 ? static_cast<int>(std::min<long long>(left, INT_MAX)) : 0;
    }
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, ms);
    if (r >= 0 || errno != EINTR)
      return r;
  }
}

// Waits for events on fd; timeout in seconds, -1 without limit.
int WaitFor(int fd, short events, int timeout)
{
  if (timeout < 0)
    return WaitUntil(fd, events, nullptr);
  const Clock::time_point end = Clock::now() + std::chrono::seconds(timeout);
  return WaitUntil(fd, events, &end);
}

std::atomic<CTcpSocket::HostLookup> g_hostLookup{nullptr};

// The answer of one look-up, shared by the caller and the helper thread
// that asks the resolver: whichever lets go last frees it.
struct HostAnswer
{
  std::mutex lock;
  std::condition_variable done;
  bool answered = false;
  bool found = false;
  in_addr address{};
};

// The first IPv4 address of host, looked up on a helper thread and waited
// for until end (nullptr: without limit). The resolver cannot be
// interrupted, so a slow one is left behind to finish on its own; its
// answer then goes nowhere.
bool LookUpHost(const std::string& host, const Clock::time_point* end, in_addr* address)
{
  const CTcpSocket::HostLookup chosen = g_hostLookup.load();
  const CTcpSocket::HostLookup lookup = chosen ? chosen : &::getaddrinfo;
  auto answer = std::make_shared<HostAnswer>();
  try
  {
    std::thread([answer, host, lookup] {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* found = nullptr;
      const bool ok = lookup(host.c_str(), nullptr, &hints, &found) == 0 && found && found->ai_addr;
      in_addr first{};
      if (ok)
        first = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
      if (found)
        ::freeaddrinfo(found);
      std::lock_guard<std::mutex> guard(answer->lock);
      answer->found = ok;
      answer->address = first;
      answer->answered = true;
      answer->done.notify_all();
    }).detach();
  }
  catch (const std::system_error&)
  {
    return false; // no thread to ask with: as good as no answer
  }
  std::unique_lock<std::mutex> guard(answer->lock);
  const auto answered = [&] { return answer->answered; };
  if (end)
    answer->done.wait_until(guard, *end, answered);
  else
    answer->done.wait(guard, answered);
  if (!answer->answered || !answer->found)
    return false;
  *address = answer->address;
  return true;
}

// The socket number never 0, which means "no socket".
int KeepAwayFromZero(int fd)
{
  if (fd != 0)
    return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
  ::close(fd);
  return moved;
}

void MakeNonBlocking(int fd)
{
  const int flags = ::fcntl(fd, F_GETFL);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

} // namespace

CTcpSocket::~CTcpSocket()
{
  // Not the virtual Close: a derived part is gone by now.
  if (m_hSocket > 0)
    ::close(m_hSocket);
}

void CTcpSocket::Close()
{
  if (m_hSocket > 0)
    ::close(m_hSocket);
  m_hSocket = 0;
}

void CTcpSocket::Create(int type)
{
  Close();
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd >= 0)
    fd = KeepAwayFromZero(fd);
  if (fd < 0)
    throw CMessageException(Format("Create SocketError = %d", errno));
  MakeNonBlocking(fd);
  m_hSocket = fd;
}

CTcpSocket::HostLookup CTcpSocket::SetHostLookup(HostLookup lookup)
{
  return g_hostLookup.exchange(lookup);
}

BOOL CTcpSocket::Connect(const char* host, int port)
{
  // One deadline for the look-up and the connection together.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(std::max(m_nConnectTimeout, 0));
  const Clock::time_point* end = m_nConnectTimeout < 0 ? nullptr : &deadline;
  m_strHost = host ? host : "";
  m_nPort = port;
  m_strLastError.clear();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // A dotted address needs no resolver.
  if (::inet_pton(AF_INET, m_strHost.c_str(), &address.sin_addr) != 1 &&
      (m_strHost.empty() || !LookUpHost(m_strHost, end, &address.sin_addr)))
    throw CMessageException("Connect_gethostbyname()");
  if (m_hSocket <= 0)
    return FALSE;
  int error = 0;
  if (::connect(m_hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
  {
    error = errno;
    if (error == EINPROGRESS)
    {
      const int r = WaitUntil(m_hSocket, POLLOUT, end);
      socklen_t size = sizeof error;
      if (r == 0)
        error = ETIMEDOUT;
      else if (r < 0)
        error = errno;
      else if (::getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    }
  }
  if (error != 0)
  {
    m_strLastError = Format("Connect SocketError = %d", error);
    return FALSE;
  }
  // Print data goes out in pieces of a few kilobytes; sending each at once
  // keeps the printer's buffer fed.
  const int one = 1;
  ::setsockopt(m_hSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return TRUE;
}

int CTcpSocket::FailSend(int error)
{
  m_strLastError = Format("send connect SocketError = %d, m_hSocket = %d", error, m_hSocket);
  Close();
  return -1;
}

int CTcpSocket::Send(const void* bytes, int length, int timeout)
{
  if (m_hSocket <= 0)
    return FailSend(EBADF);
  if (length <= 0)
    return 0;
  if (WaitFor(m_hSocket, POLLOUT, timeout) < 0)
    return FailSend(errno);
  // Also after a wait that timed out: the send then takes what fits, often
  // nothing.
  const ssize_t sent = ::send(m_hSocket, bytes, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
    return FailSend(errno);
  if (sent <= 0)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
  }
  return static_cast<int>(sent);
}

int CTcpSocket::SendAll(const void* bytes, int length, int timeout)
{
  const auto limit = std::chrono::seconds(timeout < 0 ? 0 : timeout);
  const BYTE* p = static_cast<const BYTE*>(bytes);
  int total = 0;
  auto lastProgress = Clock::now();
  while (total < length)
  {
    // Each wait is bounded by what is left of the time-out since the last
    // byte went out, so a peer that stopped reading ends the send after one
    // time-out, not one per round.
    int wait = timeout;
    if (timeout >= 0)
    {
      const auto left = std::chrono::duration_cast<std::chrono::seconds>(limit - (Clock::now() - lastProgress));
      wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    const int sent = Send(p + total, length - total, wait);
    if (sent < 0)
    {
      Close();
      return -1;
    }
    if (sent > 0)
    {
      total += sent;
      lastProgress = Clock::now();
    }
    else if (timeout >= 0 && Clock::now() - lastProgress >= limit)
      return FailSend(ETIMEDOUT);
  }
  return total;
}

int CTcpSocket::Receive(void* buffer, int size, int timeout)
{
  const int r = m_hSocket > 0 ? WaitFor(m_hSocket, POLLIN, timeout) : -1;
  if (r == 0)
    throw CMessageException("Receive timeout");
  const ssize_t got = r > 0 ? ::recv(m_hSocket, buffer, static_cast<std::size_t>(size < 0 ? 0 : size), 0) : -1;
  if (got < 0)
    throw CMessageException("Receive");
  return static_cast<int>(got);
}

int CTcpSocket::Accept(CTcpSocket& socket, sockaddr_in* address, int timeout)
{
  const int r = m_hSocket > 0 ? WaitFor(m_hSocket, POLLIN, timeout) : -1;
  if (r == 0)
    return 0;
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  int fd = r > 0 ? ::accept4(m_hSocket, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC) : -1;
  if (fd >= 0)
    fd = KeepAwayFromZero(fd);
  if (fd < 0)
  {
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
      return 0;
    throw CMessageException(Format("Accept =%d", errno));
  }
  MakeNonBlocking(fd);
  socket.Close();
  socket.m_hSocket = fd;
  socket.m_nPort = ntohs(peer.sin_port);
  if (address)
    *address = peer;
  return 1;
}

BOOL CTcpSocket::Listen(const char* host, int port, int backlog)
{
  if (m_hSocket <= 0)
    Create(SOCK_STREAM);
  const int one = 1;
  ::setsockopt(m_hSocket, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, host ? host : "0.0.0.0", &address.sin_addr) != 1 ||
      ::bind(m_hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_hSocket, backlog) != 0)
  {
    Close();
    return FALSE;
  }
  m_nPort = GetPort();
  return TRUE;
}

int CTcpSocket::GetPort() const
{
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (m_hSocket <= 0 || ::getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return 0;
  return ntohs(address.sin_port);
}
