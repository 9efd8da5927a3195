#pragma once
// CTcpSocket: a small wrapper of one Internet socket, used for printers that
// take raw print data on a TCP port. Every wait has a limit, so a peer that
// stops reading or answering never holds the caller for ever:
// - Connect waits at most m_nConnectTimeout seconds, the look-up of a host
//   name included: the resolver runs on a helper thread that is left to
//   finish on its own when it is slower (its late answer is dropped);
// - Send waits at most its time-out for room, then sends what fits (possibly
//   nothing);
// - SendAll gives up when no byte went out for a whole time-out.
// The socket is non-blocking underneath; SIGPIPE is never raised.
//
// Failures the caller shows are thrown as CMessageException with the texts
// the program uses ("Create SocketError = %d", "Connect_gethostbyname()",
// "Receive timeout", "Receive", "Accept =%d"). A failed send does not throw:
// it closes the socket, keeps its text ("send connect SocketError = %d,
// m_hSocket = %d") in GetLastErrorText() and returns -1. Error numbers are
// the system's errno values.
//
// No lock: one thread uses an object at a time.
#include "platform/core/Types.h"

#include <cstddef>
#include <string>

struct addrinfo;
struct sockaddr_in;

class CTcpSocket
{
public:
  CTcpSocket() = default;
  virtual ~CTcpSocket();
  CTcpSocket(const CTcpSocket&) = delete;
  CTcpSocket& operator=(const CTcpSocket&) = delete;

  // Waits for a connection on a listening socket and hands it to socket
  // (closing what socket held). address, when given, receives the peer's.
  // Returns 1; 0 when the wait was interrupted or timed out (timeout in
  // seconds, -1 without limit); throws "Accept =%d" otherwise.
  virtual int Accept(CTcpSocket& socket, sockaddr_in* address = nullptr, int timeout = -1);
  // Closes the socket when there is one.
  virtual void Close();
  // Waits at most timeout seconds for data, then receives up to size bytes.
  // Returns the bytes received, 0 when the peer closed. Throws "Receive
  // timeout" after the wait, "Receive" when the receive fails.
  virtual int Receive(void* buffer, int size, int timeout);
  // Waits at most timeout seconds (-1: without limit) until the socket can
  // take bytes, then sends what it takes. Returns the bytes sent, which may
  // be 0 (then it has slept 50 ms), or -1 after a failure (socket closed).
  virtual int Send(const void* bytes, int length, int timeout);

  // An Internet socket of that type (SOCK_STREAM); throws "Create
  // SocketError = %d".
  void Create(int type);
  // host as a dotted address or a name for the resolver (a name it does not
  // know, or does not answer for within the time-out, throws
  // "Connect_gethostbyname()"). TRUE when connected within m_nConnectTimeout
  // seconds of the call; FALSE when refused, unreachable or too slow
  // (GetLastErrorText says which).
  BOOL Connect(const char* host, int port);
  // Sends every byte. Returns length, or -1 after a failure or when no byte
  // could be sent for timeout seconds (the socket is then closed).
  int SendAll(const void* bytes, int length, int timeout);
  // A listening socket on host:port (port 0: a free port, see GetPort);
  // FALSE when it cannot be made.
  BOOL Listen(const char* host, int port, int backlog = 4);

  int GetHandle() const { return m_hSocket; }
  bool IsOpen() const { return m_hSocket > 0; }
  // The port of a listening or connected socket.
  int GetPort() const;
  const std::string& GetLastErrorText() const { return m_strLastError; }

  int m_nConnectTimeout = 20; // seconds; -1 without limit

  // How host names are looked up, with getaddrinfo's signature (the result
  // is freed with freeaddrinfo); getaddrinfo itself when none is set. Tests
  // set a slow one. Returns the one set before.
  using HostLookup = int (*)(const char* node, const char* service, const addrinfo* hints, addrinfo** result);
  static HostLookup SetHostLookup(HostLookup lookup);

private:
  // Closes the socket and keeps the send failure's text.
  int FailSend(int error);

  int m_hSocket = 0; // 0: none
  std::string m_strHost;
  int m_nPort = 0;
  std::string m_strLastError;
};
