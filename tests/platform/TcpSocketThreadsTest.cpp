// The TCP socket's connection: the look-up of a host name belongs to the
// connect time-out (the resolver runs on a helper thread), and a dotted
// address never asks the resolver.
#include "platform/core/Exceptions.h"
#include "platform/core/TcpSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <netdb.h>
#include <string>
#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A resolver the test holds up: every look-up waits until the test lets it
// go (at most 20 seconds, so that a broken test cannot hang), then answers
// the loopback address.
std::mutex g_lock;
std::condition_variable g_changed;
bool g_released = false;
int g_started = 0;
int g_finished = 0;

int HeldLookup(const char*, const char* service, const addrinfo* hints, addrinfo** result)
{
  std::unique_lock<std::mutex> lock(g_lock);
  ++g_started;
  g_changed.notify_all();
  g_changed.wait_for(lock, 20s, [] { return g_released; });
  const int r = ::getaddrinfo("127.0.0.1", service, hints, result);
  ++g_finished;
  g_changed.notify_all();
  return r;
}

// A resolver that answers at once: the loopback address, or no such name.
std::atomic<int> g_quickCalls{0};
int QuickLookup(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
  ++g_quickCalls;
  if (std::string(node) == "unknown.printer")
    return EAI_NONAME;
  return ::getaddrinfo("127.0.0.1", service, hints, result);
}

class TcpSocketThreadsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(m_listener.Listen("127.0.0.1", 0));
    m_nPort = m_listener.GetPort();
    std::lock_guard<std::mutex> lock(g_lock);
    g_released = false;
    g_started = g_finished = 0;
    g_quickCalls = 0;
  }
  void TearDown() override
  {
    // A held look-up is let go and waited for, so that it never outlives
    // the test.
    std::unique_lock<std::mutex> lock(g_lock);
    g_released = true;
    g_changed.notify_all();
    g_changed.wait_for(lock, 60s, [] { return g_finished == g_started; });
    lock.unlock();
    CTcpSocket::SetHostLookup(m_oldLookup);
  }

  // What connecting to the listener through host gives: "connected", the
  // failure's text, or the text thrown.
  std::string ConnectTo(const char* host, int timeout)
  {
    CTcpSocket socket;
    socket.m_nConnectTimeout = timeout;
    socket.Create(SOCK_STREAM);
    try
    {
      return socket.Connect(host, m_nPort) ? "connected" : socket.GetLastErrorText();
    }
    catch (const CMessageException& e)
    {
      return e.m_strMessage;
    }
  }

  CTcpSocket m_listener;
  int m_nPort = 0;
  CTcpSocket::HostLookup m_oldLookup = CTcpSocket::SetHostLookup(nullptr);
};

TEST_F(TcpSocketThreadsTest, ASlowNameLookupEndsAtTheConnectTimeOut)
{
  CTcpSocket::SetHostLookup(HeldLookup);
  const auto start = Clock::now();
  EXPECT_EQ(ConnectTo("slow.printer", 1), "Connect_gethostbyname()");
  const auto waited = Clock::now() - start;
  // The resolver still holds its look-up: the caller did not wait for it.
  std::lock_guard<std::mutex> lock(g_lock);
  EXPECT_EQ(g_started, 1);
  EXPECT_EQ(g_finished, 0);
  EXPECT_GE(waited, 1s) << "the look-up had the whole time-out";
}

TEST_F(TcpSocketThreadsTest, ANameThatResolvesInTimeConnects)
{
  CTcpSocket::SetHostLookup(QuickLookup);
  EXPECT_EQ(ConnectTo("printer.local", 5), "connected");
  EXPECT_EQ(ConnectTo("unknown.printer", 5), "Connect_gethostbyname()");
  EXPECT_EQ(g_quickCalls, 2);
}

TEST_F(TcpSocketThreadsTest, ADottedAddressNeverAsksTheResolver)
{
  CTcpSocket::SetHostLookup(HeldLookup);
  EXPECT_EQ(ConnectTo("127.0.0.1", 5), "connected");
  std::lock_guard<std::mutex> lock(g_lock);
  EXPECT_EQ(g_started, 0);
}

} // namespace
