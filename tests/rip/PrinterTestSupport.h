#pragma once
// What the printer tests share: a folder of the test's own that is the
// program's profile folder and the printer folder, a file chooser that
// answers what the test says, and rows of dots made from packed bytes.
#include "rip/PrinterDevice.h"
#include "platform/core/Profile.h"
#include "rip/PortPrinter.h"
#include "rip/PrinterRegistry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The printer entries the registry tests install and print through.
inline constexpr char kGroup[] = "Group_File_Printer";
inline constexpr char kEpson[] = "Epson_Stylus_Photo_750";

using Bytes = std::vector<BYTE>;

class PrinterTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SetProfilePath(m_dir.File("orvo.ini"));
    SetPrinterFolder(m_dir.Path());
  }
  void TearDown() override
  {
    SetPrinterFileChooser(nullptr);
    SetPrinterFolder("");
  }

  static void Set(const std::string& section, const char* key, const std::string& value)
  {
    ASSERT_TRUE(WriteProfileString(section.c_str(), key, value.c_str()));
  }
  void UsePrinter(const std::string& name) { Set("DigitalPrinter", "PrinterName", name); }

  // The chooser answers path each time and counts how often it was asked.
  void ChooseFile(const std::string& path, int cancelsFirst = 0)
  {
    SetPrinterFileChooser([this, path, cancelsFirst](const PRINTERFILEDIALOG& dialog, std::string& chosen) {
      m_lastDialog = dialog;
      if (++m_nChooserCalls <= cancelsFirst)
        return false;
      chosen = path;
      return true;
    });
  }

  std::string WriteText(const std::string& name, const std::string& text) const
  {
    const std::string path = m_dir.File(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static Bytes ReadBytes(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static std::string ReadText(const std::string& path)
  {
    const Bytes b = ReadBytes(path);
    return std::string(b.begin(), b.end());
  }

  TempDir m_dir;
  int m_nChooserCalls = 0;
  PRINTERFILEDIALOG m_lastDialog;
};

// width dots, one byte each, whose bits are those of packed (first dot in
// the most significant bit); dots past the packed bytes are blank.
inline Bytes DotsFromBits(const Bytes& packed, int width)
{
  Bytes dots(static_cast<std::size_t>(width), 0);
  for (int x = 0; x < width && static_cast<std::size_t>(x / 8) < packed.size(); ++x)
    dots[static_cast<std::size_t>(x)] = (packed[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1 ? static_cast<BYTE>(1 + x % 250) : 0;
  return dots;
}

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A printer on the network, as far as a test needs one: a listening socket
// on 127.0.0.1 that takes one connection and keeps every byte it receives
// until the sender closes. A capture that does not read takes the connection
// and then leaves the bytes where they are, as a jammed printer does.
class TcpCapture
{
public:
  explicit TcpCapture(bool reads = true) : m_bReads(reads)
  {
    m_hListen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (!reads)
    {
      // A small window, so that the sender's data piles up early.
      const int small = 4096;
      ::setsockopt(m_hListen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(m_hListen, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(m_hListen, 1) != 0 ||
        ::getsockname(m_hListen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    m_nPort = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
  }
  ~TcpCapture() { Finish(); }
  TcpCapture(const TcpCapture&) = delete;
  TcpCapture& operator=(const TcpCapture&) = delete;

  int Port() const { return m_nPort; }
  // Waits for the sender to close (a reading capture) and gives what came.
  Bytes Finish()
  {
    m_bStop = true;
    if (m_thread.joinable())
      m_thread.join();
    if (m_hListen >= 0)
      ::close(m_hListen);
    m_hListen = -1;
    return m_received;
  }

private:
  void Run()
  {
    int peer = -1;
    while (peer < 0 && !m_bStop)
    {
      pollfd p{m_hListen, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0)
        peer = ::accept(m_hListen, nullptr, nullptr);
    }
    if (peer < 0)
      return;
    BYTE buffer[65536];
    int idle = 0;
    for (;;)
    {
      pollfd p{peer, POLLIN, 0};
      if (!m_bReads)
      {
        if (m_bStop)
          break;
        ::poll(nullptr, 0, 20);
        continue;
      }
      // A reading capture stops at the sender's close; Finish waits for it,
      // but not for ever when a failed test left the sender open.
      if (::poll(&p, 1, 50) <= 0)
      {
        if (m_bStop && ++idle > 100)
          break;
        continue;
      }
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0)
        break;
      m_received.insert(m_received.end(), buffer, buffer + n);
    }
    ::close(peer);
  }

  bool m_bReads;
  int m_hListen = -1;
  int m_nPort = 0;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
  Bytes m_received;
};
