/*
 * Maps a port name to a device node, opens it as a non-blocking terminal and moves bytes with
 * poll-based waits. Open must succeed before line settings, transfers or waits do anything; they
 * report failure on a closed port. Two descriptors carry the state: the device, replaced by each
 * Open, and an eventfd that lets another thread interrupt a wait. Open empties the eventfd, so a
 * wake lasts until the next connection.
 */
#include "platform/core/SerialPort.h"

#include "platform/core/Profile.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace
{
const char SERIAL_SECTION[] = "SerialPortDevices";

struct PORTDEFAULT
{
  const char* pszName;
  const char* pszDevice;
};
const PORTDEFAULT PORT_DEFAULTS[] = {
  {"Com1", "/dev/ttyS0"},
  {"Com2", "/dev/ttyS1"},
  {"Com3", "/dev/ttyS2"},
  {"USB", "/dev/ttyUSB0"},
};
} // namespace

CSerialPort::CSerialPort() : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CSerialPort::~CSerialPort()
{
  Close();
  if(m_wakeFd >= 0)
    close(m_wakeFd);
}

std::string CSerialPort::DeviceForPort(const std::string& portName)
{
  // The match is exact and case-sensitive: "Com1" goes through the profile, while "COM1" comes
  // back unchanged as a path.
  for(const PORTDEFAULT& port : PORT_DEFAULTS)
    if(portName == port.pszName)
      return GetProfileString(SERIAL_SECTION, port.pszName, port.pszDevice);
  return portName;
}

bool CSerialPort::Open(const std::string& portName)
{
  Close();
  if(m_wakeFd < 0)
    return false;
  // A wake belongs to the previous connection.
  uint64_t count;
  // One read returns the whole count and resets it to zero; the next fails with EAGAIN, which ends
  // the loop.
  while(read(m_wakeFd, &count, sizeof count) > 0)
  {
  }
  const std::string device = DeviceForPort(portName);
  if(device.empty())
  {
    errno = ENOENT;
    return false;
  }
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if(fd < 0)
    return false;
  if(!isatty(fd) || ioctl(fd, TIOCEXCL) != 0)
  {
    // The error is saved before close, which may overwrite errno.
    int error = isatty(fd) ? errno : ENOTTY;
    close(fd);
    errno = error;
    return false;
  }
  m_fd = fd;
  return true;
}

void CSerialPort::Close()
{
  if(m_fd >= 0)
  {
    close(m_fd);
    m_fd = -1;
  }
}

void CSerialPort::MakeMeterLineSettings(termios& tio)
{
  // Raw bytes both ways: no line editing, echo, signals or translation.
  tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  tio.c_iflag |= INPCK;
  tio.c_oflag &= ~OPOST;
  tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // The size field must be emptied first, since its values share bits: CS7 merged into a leftover
  // CS8 would still be CS8. Clearing PARODD makes the parity even.
  tio.c_cflag &= ~(CSIZE | PARODD);
  tio.c_cflag |= CS7 | PARENB | CSTOPB | CRTSCTS | CREAD | CLOCAL;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  tio.c_cc[VSTART] = 0x11;
  tio.c_cc[VSTOP] = 0x13;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B9600);
}

bool CSerialPort::ApplyMeterLineSettings()
{
  termios tio{};
  if(m_fd < 0 || tcgetattr(m_fd, &tio) != 0)
    return false;
  MakeMeterLineSettings(tio);
  if(tcsetattr(m_fd, TCSANOW, &tio) == 0)
    return true;
  // The C library reports a character size or parity the device did not
  // take as EINVAL after the settings were written; a pseudo-terminal (a
  // serial adapter's stand-in, the tests' peer) never takes them. Accept the
  // line when everything else holds.
  termios got{};
  if(errno != EINVAL || tcgetattr(m_fd, &got) != 0)
    return false;
  // Only character size and parity may differ; stop bits, handshake and the remaining control
  // flags must still match.
  const tcflag_t mask = ~(CSIZE | PARENB | PARODD);
  return (got.c_cflag & mask) == (tio.c_cflag & mask) && got.c_iflag == tio.c_iflag &&
         got.c_lflag == tio.c_lflag && cfgetospeed(&got) == cfgetospeed(&tio);
}

long CSerialPort::Write(const void* bytes, size_t length)
{
  if(m_fd < 0)
    return -1;
  using Clock = std::chrono::steady_clock;
  // The deadline covers the whole call, not each chunk: 10 bytes get 2000 + 10 * 50 = 2500 ms.
  const auto deadline = Clock::now() + std::chrono::milliseconds(WRITE_CONSTANT_MS) +
                        std::chrono::milliseconds(WRITE_MS_PER_BYTE) * static_cast<long long>(length);
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  while(done < length)
  {
    ssize_t n = write(m_fd, p + done, length - done);
    if(n > 0)
    {
      done += static_cast<size_t>(n);
      continue;
    }
    // A hard error after partial progress still returns the bytes sent, so -1 means nothing went
    // out.
    if(n < 0 && errno != EAGAIN && errno != EINTR)
      return done > 0 ? static_cast<long>(done) : -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if(left <= 0)
      break;
    pollfd pfd{m_fd, POLLOUT, 0};
    if(poll(&pfd, 1, static_cast<int>(left)) < 0 && errno != EINTR)
      break;
  }
  return static_cast<long>(done);
}

int CSerialPort::BytesWaiting() const
{
  int count = 0;
  if(m_fd < 0 || ioctl(m_fd, FIONREAD, &count) != 0)
    return -1;
  return count;
}

long CSerialPort::Read(void* buffer, size_t size)
{
  if(m_fd < 0)
    return -1;
  ssize_t n = read(m_fd, buffer, size);
  // Nothing waiting or an interrupted call counts as zero bytes, not as failure.
  if(n < 0)
    return errno == EAGAIN || errno == EINTR ? 0 : -1;
  return static_cast<long>(n);
}

CSerialPort::WAITRESULT CSerialPort::WaitEvent()
{
  if(m_fd < 0 || m_wakeFd < 0)
    return WAIT_FAILED;
  for(;;)
  {
    pollfd pfd[2] = {{m_wakeFd, POLLIN, 0}, {m_fd, POLLIN, 0}};
    if(poll(pfd, 2, -1) < 0)
    {
      if(errno == EINTR)
        continue;
      return WAIT_FAILED;
    }
    // Tested before the line, so a stop wins over pending data. The count is left unread, which
    // keeps the wake set.
    if(pfd[0].revents & POLLIN)
      return WAIT_WOKEN;
    // A hung-up line may still hold bytes: hand them on before the hang-up.
    if(pfd[1].revents & (POLLHUP | POLLERR | POLLNVAL))
      return BytesWaiting() > 0 ? WAIT_DATA : WAIT_HANGUP;
    if(pfd[1].revents & POLLIN)
      return WAIT_DATA;
  }
}

void CSerialPort::Wake()
{
  if(m_wakeFd >= 0)
  {
    uint64_t one = 1;
    // The result can be ignored: a full counter refuses the write, but is already readable and
    // wakes the waiter.
    [[maybe_unused]] ssize_t n = write(m_wakeFd, &one, sizeof one);
  }
}
