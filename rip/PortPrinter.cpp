#include "rip/PortPrinter.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "rip/PackBits.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

std::mutex g_chooserLock;
PrinterFileChooser g_chooser;

constexpr char kCreateFailed[] = "failed create pinterport";
constexpr char kWriteFailed[] = "failed write printerport";
constexpr int kWriteRounds = 20;

// Opens path for writing, not shared with another writer; -1 on failure.
int OpenExclusive(const std::string& path, int flags)
{
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0)
    return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
  {
    ::close(fd);
    return -1;
  }
  return fd;
}

} // namespace

PrinterFileChooser SetPrinterFileChooser(PrinterFileChooser chooser)
{
  std::lock_guard<std::mutex> lock(g_chooserLock);
  std::swap(g_chooser, chooser);
  return chooser;
}

bool ChoosePrinterFile(const PRINTERFILEDIALOG& dialog, std::string& path)
{
  PrinterFileChooser chooser;
  {
    std::lock_guard<std::mutex> lock(g_chooserLock);
    chooser = g_chooser;
  }
  return chooser && chooser(dialog, path);
}

CPortPrinter::CPortPrinter(std::string name, int channels) : CPrinterDevice(std::move(name), channels) {}

CPortPrinter::~CPortPrinter()
{
  ClosePort();
}

void CPortPrinter::Open(const PRINTERSETTINGS& settings, int width, std::size_t size)
{
  CPrinterDevice::Open(settings, width, size);
  AllocOutputBuffer(width, size);
  OpenPort();
}

void CPortPrinter::Close()
{
  try
  {
    if (!m_bAborting && IsPortOpen())
      FlushChunks();
  }
  catch (...)
  {
    CPrinterDevice::Close();
    ClosePort();
    throw;
  }
  CPrinterDevice::Close();
  ClosePort();
}

void CPortPrinter::Abort()
{
  // Close, reached through the base, drops the port's pending output while
  // aborting.
  CPrinterDevice::Abort();
  ClosePort();
}

void CPortPrinter::PreparePage(const PrintPageInfo& page)
{
  CPrinterDevice::PreparePage(page);
  const std::size_t rowBytes = (static_cast<std::size_t>(std::max(page.nWidth, 0)) + 7) / 8;
  std::lock_guard<std::mutex> lock(m_csBuffer);
  m_nRowRoom = 0;
  ReserveRow(rowBytes);
}

void CPortPrinter::WriteRow(const PrintRowHeader& header, const BYTE* row)
{
  CPrinterDevice::WriteRow(header, row);
  if (m_bRipRecording && row && m_ripFile.IsWriting())
  {
    const int bytes = PackRow(row, header.nWidth);
    m_ripFile.WriteRow(GetPackedRow(), static_cast<std::size_t>(bytes));
  }
}

void CPortPrinter::EndJob()
{
  // Whether the job is whole is known only before the base end forgets the
  // page.
  const bool whole = !m_bCancel && m_bUsable && m_pageInfo.nRows > 0 && m_nRowsArrived >= m_pageInfo.nRows;
  const bool recording = m_bRipRecording && m_ripFile.IsWriting();
  // The job ends, and its RIP file is settled, also when the last bytes
  // cannot reach the printer.
  auto end = [this] {
    CPrinterDevice::EndJob();
    m_ripFile.FinishWrite();
    m_bRipRecording = FALSE;
  };
  try
  {
    FlushChunks();
  }
  catch (...)
  {
    end();
    throw;
  }
  std::vector<std::string> files = whole ? OutputFiles() : std::vector<std::string>();
  end();
  if (whole && recording)
    files.push_back(m_strRipPath);
  m_aJobFiles = std::move(files);
}

std::vector<std::string> CPortPrinter::OutputFiles() const
{
  if (m_bFileMode && m_hPort >= 0 && !m_strPortPath.empty())
    return {m_strPortPath};
  return {};
}

BOOL CPortPrinter::OpenRipFile(const std::string& path, const CRipFileHeader& header)
{
  m_bRipRecording = TRUE;
  m_strRipPath = path;
  if (!m_ripFile.Open(path, std::make_unique<CRipFileHeader>(header)))
    m_bRipRecording = FALSE;
  return m_bRipRecording;
}

void CPortPrinter::FreeBuffers()
{
  std::lock_guard<std::mutex> lock(m_csBuffer);
  m_pOutputBuffer.reset();
  m_nOutputBytes = m_nRowRoom = m_nPackOffset = 0;
  m_pChunkBuffer.reset();
  m_nChunkFill = 0;
}

void CPortPrinter::AllocOutputBuffer(int width, std::size_t size)
{
  const std::size_t rowBytes = (static_cast<std::size_t>(std::max(width, 0)) + 7) / 8;
  const std::size_t prefix = 3 * rowBytes + 3;
  size = std::max(size ? size : DEFAULT_BUFFER, prefix + 1000);
  auto buffer = std::make_unique<BYTE[]>(prefix + size + 5);
  std::lock_guard<std::mutex> lock(m_csBuffer);
  m_pOutputBuffer = std::move(buffer);
  m_nOutputBytes = prefix + size + 5;
  m_nExtraSize = size;
  m_nRowRoom = rowBytes;
  m_nPackOffset = 0;
}

void CPortPrinter::ReserveRow(std::size_t rowBytes)
{
  if (m_pOutputBuffer && rowBytes <= m_nRowRoom)
    return;
  // A row wider than the buffer was made for: room for it, the gap between
  // the coded and the packed row, and the size asked for beyond that.
  const std::size_t need = 3 * rowBytes + 3 + std::max<std::size_t>(m_nExtraSize, 1000) + 5;
  if (!m_pOutputBuffer || need > m_nOutputBytes)
  {
    m_pOutputBuffer = std::make_unique<BYTE[]>(need);
    m_nOutputBytes = need;
  }
  m_nRowRoom = rowBytes;
  // Coding writes from the buffer start and may grow a row by a third; the
  // packed row it reads lies far enough behind. Pre-packed rows need the
  // same gap: they are coded as well.
  m_nPackOffset = m_nCompressMode == 2 ? 2 * rowBytes + 3 : 0;
}

int CPortPrinter::PackRow(const BYTE* row, int length)
{
  if (length <= 0)
    return 0;
  const auto bytes = m_bPackedInput ? static_cast<std::size_t>(length) : (static_cast<std::size_t>(length) + 7) / 8;
  if (!m_pOutputBuffer || bytes > m_nRowRoom)
  {
    std::lock_guard<std::mutex> lock(m_csBuffer);
    ReserveRow(bytes);
  }
  BYTE* out = m_pOutputBuffer.get() + m_nPackOffset;
  if (!row)
    std::memset(out, 0, bytes);
  else if (m_bPackedInput)
    std::memcpy(out, row, bytes);
  else
    PackDotsToBits(row, static_cast<std::size_t>(length), out);
  return static_cast<int>(bytes);
}

int CPortPrinter::CompressRow(int length)
{
  if (length <= 0 || !m_pOutputBuffer)
    return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(length), m_nRowRoom);
  return static_cast<int>(PackBitsEncode(m_pOutputBuffer.get() + m_nPackOffset, n, m_pOutputBuffer.get()));
}

int CPortPrinter::WriteChunks(const BYTE* bytes, int length)
{
  if (length <= 0)
    return 0;
  if (!m_bPrinterOutput || !m_bUsable)
    return length;
  const auto total = static_cast<std::size_t>(length);
  // A write larger than the queue goes out as it lies, after what waits.
  if (total >= CHUNK_BUFFER)
    return FlushChunks() ? WritePieces(bytes, length) : length;
  if (!m_pChunkBuffer)
    m_pChunkBuffer = std::make_unique<BYTE[]>(CHUNK_BUFFER);
  if (m_nChunkFill + total > CHUNK_BUFFER && !FlushChunks())
    return length;
  std::memcpy(m_pChunkBuffer.get() + m_nChunkFill, bytes, total);
  m_nChunkFill += total;
  return 0;
}

bool CPortPrinter::FlushChunks()
{
  // The queue is empty whatever happens: bytes a failed port did not take
  // are not sent again.
  const auto fill = static_cast<int>(m_nChunkFill);
  m_nChunkFill = 0;
  return fill == 0 || WritePieces(m_pChunkBuffer.get(), fill) == 0;
}

int CPortPrinter::WritePieces(const BYTE* bytes, int length)
{
  const bool whole = m_bFileMode || m_strPortName == "NIC";
  int rest = length;
  while (rest > 0 && m_bPrinterOutput && m_bUsable)
  {
    const int piece = whole ? rest : std::min(rest, CHUNK_SIZE);
    const int written = WritePort(bytes + (length - rest), piece);
    if (written <= 0)
      break;
    rest -= written;
  }
  return rest;
}

void CPortPrinter::EmitRow(const PrintRowHeader& header, const BYTE* row, const BYTE* prefix, int prefixLength)
{
  m_nLastRow = header.nRow;
  WriteChunks(prefix, prefixLength);
  int bytes = PackRow(row, header.nWidth);
  const BYTE* out = GetPackedRow();
  if (m_nCompressMode == 2)
  {
    bytes = CompressRow(bytes);
    out = m_pOutputBuffer.get();
  }
  WriteChunks(out, bytes);
}

std::string CPortPrinter::PortDevicePath(const std::string& port)
{
  std::string upper = port;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!upper.empty() && upper.back() == ':')
    upper.pop_back();
  struct Family
  {
    const char* prefix;
    const char* device;
  };
  static const Family families[] = {{"LPT", "/dev/lp"}, {"COM", "/dev/ttyS"}, {"USB", "/dev/usb/lp"}};
  for (const Family& f : families)
  {
    const std::size_t n = std::strlen(f.prefix);
    if (upper.size() > n && upper.compare(0, n, f.prefix) == 0 &&
        std::all_of(upper.begin() + static_cast<std::ptrdiff_t>(n), upper.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
      const int number = std::atoi(upper.c_str() + n);
      if (number >= 1)
        return f.device + std::to_string(number - 1);
    }
  }
  return port;
}

void CPortPrinter::OpenPort()
{
  if (!m_bPrinterOutput)
    return;
  ClosePort();
  m_nWritePosition = 0;
  if (m_strPortName == "PRN")
  {
    m_bFileMode = TRUE;
    PRINTERFILEDIALOG dialog{"", "prn", m_strPrinterName + ".prn", "Prn Files (*.prn)|*.prn||"};
    std::string path;
    // Shown again until the user gives a file; without a chooser there is
    // nobody to ask.
    while (!ChoosePrinterFile(dialog, path))
    {
      std::lock_guard<std::mutex> lock(g_chooserLock);
      if (!g_chooser)
        break;
    }
    m_hPort = path.empty() ? -1 : OpenExclusive(path, O_CREAT | O_TRUNC);
    m_strPortPath = path;
  }
  else if (m_strPortName == "NIC")
  {
    m_bFileMode = FALSE;
    const std::string host = GetProfileString("DigitalPrinter", "PrinterIPAddress", "192.168.1.100");
    const int port = static_cast<int>(GetProfileInt("DigitalPrinter", "PrinterPortNumber", 9100));
    m_socket.m_nConnectTimeout = m_nConnectTimeout;
    m_socket.Create(SOCK_STREAM);
    BOOL connected = FALSE;
    try
    {
      connected = m_socket.Connect(host.c_str(), port);
    }
    catch (...)
    {
      m_socket.Close();
      m_bUsable = FALSE;
      throw;
    }
    if (!connected)
    {
      m_socket.Close();
      m_bUsable = FALSE;
      throw CMessageException("Connect Failed");
    }
    m_strPortPath = host + ":" + std::to_string(port);
    return;
  }
  else
  {
    m_bFileMode = FALSE;
    m_strPortPath = PortDevicePath(m_strPortName);
    m_hPort = m_strPortPath.empty() ? -1 : OpenExclusive(m_strPortPath, O_NONBLOCK);
  }
  if (m_hPort < 0)
  {
    m_bUsable = FALSE;
    throw CMessageException(kCreateFailed);
  }
}

void CPortPrinter::ClosePort()
{
  // What is still queued has no port to go to (an abort drops it).
  m_nChunkFill = 0;
  m_socket.Close();
  if (m_hPort >= 0)
  {
    // An abort drops what a serial port still holds; a normal close lets
    // the driver finish it.
    if (m_bAborting && ::isatty(m_hPort))
      ::tcflush(m_hPort, TCOFLUSH);
    ::close(m_hPort);
  }
  m_hPort = -1;
}

int CPortPrinter::WritePort(const BYTE* bytes, int length)
{
  if (!m_bPrinterOutput)
    return 0;
  if (m_strPortName == "NIC")
  {
    // Sent in rounds of at most a second, so that a cancelled job stops
    // waiting for a printer that takes nothing (what is left is dropped); the
    // time-out still counts from the last byte that went out.
    using Clock = std::chrono::steady_clock;
    int total = 0;
    auto lastProgress = Clock::now();
    while (total < length && !m_bCancel)
    {
      int sent = m_socket.Send(bytes + total, length - total, 1);
      if (sent == 0 && Clock::now() - lastProgress >= std::chrono::seconds(m_nSendTimeout))
        sent = m_socket.SendAll(bytes + total, length - total, 0); // gives up with the time-out's text
      if (sent < 0)
      {
        m_bUsable = FALSE;
        throw CMessageException(m_socket.GetLastErrorText());
      }
      if (sent > 0)
        lastProgress = Clock::now();
      total += sent;
    }
    return total;
  }
  return WriteDevice(bytes, length);
}

bool CPortPrinter::WaitForPort(std::int64_t milliseconds)
{
  // The port's time-out (2 s and 50 ms for every byte still to go), waited
  // in slices so that a cancelled job does not sit it out.
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!m_bCancel)
  {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0)
      return false;
    pollfd p{m_hPort, POLLOUT, 0};
    const int r = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left, 250)));
    if (r > 0)
      return true;
    if (r < 0 && errno != EINTR)
      return false;
  }
  return false;
}

int CPortPrinter::WriteDevice(const BYTE* bytes, int length)
{
  if (m_hPort < 0)
    throw CMessageException(kWriteFailed);
  int done = 0;
  for (int round = 0; round < kWriteRounds && done < length; ++round)
  {
    const int rest = length - done;
    if (!m_bFileMode && !WaitForPort(2000 + 50 * static_cast<std::int64_t>(rest)))
      continue;
    const ssize_t n = ::write(m_hPort, bytes + done, static_cast<std::size_t>(rest));
    if (n > 0)
    {
      done += static_cast<int>(n);
      m_nWritePosition += n;
    }
  }
  if (done < length)
    throw CMessageException(kWriteFailed);
  return length;
}
