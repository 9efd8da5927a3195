#include "rip/RipFile.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/SafeSave.h"
#include "rip/PackBits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

// Rows collect in this much memory between writes; a row whose worst packed
// size is larger gets a buffer of that size.
constexpr std::size_t kWriteBufferSize = 1 << 20;
// Rows are read in blocks of this many bytes, or of the longest packed row.
constexpr std::size_t kReadBufferSize = 1 << 20;
// The text header is at most 50 lines of 259 characters; a file whose header
// does not end within this many bytes is not a RIP file.
constexpr std::size_t kMaxHeaderText = 1 << 16;

bool IsBlank(BYTE c)
{
  // The white space "%s" stops at in the C locale.
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A text field as one token a reader can take back: blanks become "_", an
// empty field "_" (an empty line would shift every later field), and the
// text is cut to the reader's 259 characters without splitting a UTF-8
// character.
std::string HeaderToken(const std::string& text)
{
  std::string token = text.empty() ? std::string("_") : text;
  for (char& c : token)
    if (IsBlank(static_cast<BYTE>(c)))
      c = '_';
  if (token.size() > RIP_MAX_TEXT)
  {
    std::size_t cut = RIP_MAX_TEXT;
    while (cut > 0 && (static_cast<BYTE>(token[cut]) & 0xC0) == 0x80)
      --cut;
    token.resize(cut);
  }
  return token;
}

void AppendLine(std::string& out, std::string_view text)
{
  out.append(text);
  out.append("\r\n");
}

// "%lf": six decimals, whatever the program's locale.
void AppendDouble(std::string& out, double value)
{
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  AppendLine(out, std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

void AppendInt(std::string& out, std::int32_t value)
{
  AppendLine(out, std::to_string(value));
}

bool HeaderFits(const CRipFileHeader& h)
{
  const double values[] = {h.m_dXRes, h.m_dYRes, h.m_dWidth, h.m_dHeight, h.m_dLeft, h.m_dTop};
  for (double v : values)
    if (!std::isfinite(v))
      return false;
  if (h.m_nChannels < 0 || h.m_nChannels > RIP_MAX_CHANNELS || h.m_nWidth < 0 || h.m_nRows < 0 ||
      h.m_nLeft < 0 || h.m_nTop < 0 || h.m_nPreviewWidth < 0 || h.m_nPreviewHeight < 0)
    return false;
  return h.m_pPreview.size() ==
         static_cast<std::uint64_t>(h.m_nPreviewWidth) * static_cast<std::uint64_t>(h.m_nPreviewHeight) * 3;
}

// Tokens of the text header, split at white space as "%s" splits them.
class CHeaderTokens
{
public:
  CHeaderTokens(const BYTE* text, std::size_t length) : m_text(text), m_nLength(length) {}

  // False at the end of the text, or for a token longer than a field may be
  // or one cut off by the end of the text read.
  bool Next(std::string_view& token)
  {
    while (m_nPos < m_nLength && IsBlank(m_text[m_nPos]))
      ++m_nPos;
    const std::size_t start = m_nPos;
    while (m_nPos < m_nLength && !IsBlank(m_text[m_nPos]))
      ++m_nPos;
    if (m_nPos == start || m_nPos - start > RIP_MAX_TEXT || m_nPos == m_nLength)
      return false; // the header's last line ends with CR LF, so a token never ends the text
    token = std::string_view(reinterpret_cast<const char*>(m_text) + start, m_nPos - start);
    return true;
  }

  bool NextText(std::string& text)
  {
    std::string_view token;
    if (!Next(token))
      return false;
    text.assign(token);
    return true;
  }

  bool NextInt(std::int32_t& value)
  {
    std::string_view token;
    if (!Next(token))
      return false;
    if (token.size() > 1 && token[0] == '+')
      token.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return ec == std::errc() && ptr == token.data() + token.size();
  }

  bool NextDouble(double& value)
  {
    std::string_view token;
    if (!Next(token))
      return false;
    if (token.size() > 1 && token[0] == '+')
      token.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), value,
                                     std::chars_format::general);
    return ec == std::errc() && ptr == token.data() + token.size() && std::isfinite(value);
  }

  void Rewind() { m_nPos = 0; }
  std::size_t Position() const { return m_nPos; }

private:
  const BYTE* m_text;
  std::size_t m_nLength;
  std::size_t m_nPos = 0;
};

template <class T>
void ResizeOrThrow(std::vector<T>& v, std::size_t n)
{
  try
  {
    v.assign(n, T());
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }
}

} // namespace

CRipFile::CRipFile() = default;

CRipFile::~CRipFile()
{
  CloseRead();
  try
  {
    FinishWrite();
  }
  catch (...)
  {
    // A destructor cannot report; FinishWrite has deleted the broken file.
  }
  StopFlusher();
}

BOOL CRipFile::Open(const std::string& path, std::unique_ptr<CRipFileHeader> header)
{
  CloseRead();
  FinishWrite();
  if (header)
    return OpenWrite(path, std::move(header));
  return OpenRead(path);
}

// ---------------------------------------------------------------- writing

BOOL CRipFile::OpenWrite(const std::string& path, std::unique_ptr<CRipFileHeader> header)
{
  if (!HeaderFits(*header))
    return FALSE;
  const std::size_t rowBytes = static_cast<std::size_t>(header->RowBytes());
  const std::size_t entries =
    static_cast<std::size_t>(header->m_nChannels) * static_cast<std::size_t>(header->m_nRows);
  header->m_strVersion = "002";

  std::string text;
  AppendLine(text, "002");
  AppendLine(text, HeaderToken(header->m_strPrinter));
  AppendLine(text, HeaderToken(header->m_strJobName));
  AppendLine(text, HeaderToken(header->m_strMode));
  AppendInt(text, header->m_nReserved);
  for (double v : {header->m_dXRes, header->m_dYRes, header->m_dWidth, header->m_dHeight,
                   header->m_dLeft, header->m_dTop})
    AppendDouble(text, v);
  for (std::int32_t v : {header->m_nWidth, header->m_nRows, header->m_nLeft, header->m_nTop,
                         header->m_nPreviewWidth, header->m_nPreviewHeight, header->m_nChannels})
    AppendInt(text, v);
  for (int c = 0; c < header->m_nChannels; ++c)
    AppendLine(text, HeaderToken(header->m_strChannel[c]));

  // The file is written beside its name and takes the name only when it is
  // complete: a print that is cancelled, fails or is killed leaves the file
  // an earlier print made there as it was, and two prints to one name each
  // write their own.
  const std::string target = ResolveWriteTarget(path);
  const std::string temp = PrepareTempFor(target);
  CFileException error;
  if (!m_file.Open(temp, CFile::modeWrite | CFile::modeCreateExclusive, &error))
  {
    error.m_strFileName = path;
    throw error;
  }
  m_strPath = path;
  m_strTarget = target;
  m_strTemp = temp;
  m_pHeader = std::move(header);
  m_nRowBytes = rowBytes;
  m_nNextRow = m_nNextChannel = 0;
  m_nWriteFill = 0;
  m_bTableWritten = false;
  m_bWriting = true;
  try
  {
    ResizeOrThrow(m_pHeader->m_pRowLengths, entries);
    m_file.Write(text.data(), static_cast<UINT>(text.size()));
    // The preview may be larger than one UINT write.
    const BYTE* preview = m_pHeader->m_pPreview.data();
    std::size_t left = m_pHeader->m_pPreview.size();
    while (left > 0)
    {
      const std::size_t n = std::min<std::size_t>(left, 1u << 30);
      m_file.Write(preview, static_cast<UINT>(n));
      preview += n;
      left -= n;
    }
  }
  catch (...)
  {
    AbandonWrite();
    throw;
  }
  return TRUE;
}

void CRipFile::WriteRow(const BYTE* packedBits)
{
  if (!m_bWriting || m_nNextRow >= m_pHeader->m_nRows || m_pHeader->m_nChannels == 0)
    return;
  // Made with the first row: a file without rows needs none, however wide
  // its header says its rows are.
  if (m_writeBuffer.empty())
    ResizeOrThrow(m_writeBuffer, std::max(kWriteBufferSize, PackBitsBound(m_nRowBytes)));
  if (m_nWriteFill + PackBitsBound(m_nRowBytes) > m_writeBuffer.size())
    FlushWrite();
  const std::size_t packed = PackRow(packedBits, m_nRowBytes);
  m_pHeader->m_pRowLengths[static_cast<std::size_t>(m_nNextRow) * m_pHeader->m_nChannels +
                           m_nNextChannel] = static_cast<std::int32_t>(packed);
  m_nWriteFill += packed;
  if (++m_nNextChannel == m_pHeader->m_nChannels)
  {
    m_nNextChannel = 0;
    ++m_nNextRow;
  }
}

void CRipFile::WriteRow(const BYTE* packedBits, std::size_t bytes)
{
  if (bytes >= m_nRowBytes)
  {
    WriteRow(packedBits);
    return;
  }
  if (!m_bWriting)
    return;
  if (m_padRow.size() != m_nRowBytes)
    ResizeOrThrow(m_padRow, m_nRowBytes);
  std::memcpy(m_padRow.data(), packedBits, bytes);
  std::memset(m_padRow.data() + bytes, 0, m_nRowBytes - bytes);
  WriteRow(m_padRow.data());
}

std::size_t CRipFile::PackRow(const BYTE* source, std::size_t length)
{
  return PackBitsEncode(source, length, m_writeBuffer.data() + m_nWriteFill);
}

void CRipFile::FlushWrite()
{
  WaitFlushed();
  if (m_nWriteFill == 0)
    return;
  if (!m_flusher.joinable())
  {
    try
    {
      m_bFlusherQuit = false;
      m_flusher = std::thread([this] { FlusherLoop(); });
    }
    catch (const std::system_error&)
    {
      WriteNow(); // no thread to be had: written here
      return;
    }
  }
  {
    std::lock_guard lock(m_flushMutex);
    m_flushBuffer.swap(m_writeBuffer);
    m_nFlushFill = m_nWriteFill;
    m_bFlushOut = true;
  }
  m_flushCv.notify_all();
  m_nWriteFill = 0;
  // The first time round the flusher had no buffer to give back.
  if (m_writeBuffer.size() < m_flushBuffer.size())
    ResizeOrThrow(m_writeBuffer, m_flushBuffer.size());
}

void CRipFile::WriteNow()
{
  try
  {
    if (m_nWriteFill > 0)
      m_file.Write(m_writeBuffer.data(), static_cast<UINT>(m_nWriteFill));
    m_nWriteFill = 0;
  }
  catch (...)
  {
    AbandonWrite();
    throw;
  }
}

void CRipFile::FlusherLoop()
{
  std::unique_lock lock(m_flushMutex);
  for (;;)
  {
    m_flushCv.wait(lock, [this] { return m_bFlushOut || m_bFlusherQuit; });
    if (!m_bFlushOut)
      return;
    lock.unlock();
    std::exception_ptr failure;
    try
    {
      m_file.Write(m_flushBuffer.data(), static_cast<UINT>(m_nFlushFill));
    }
    catch (...)
    {
      failure = std::current_exception();
    }
    lock.lock();
    m_flushFailure = failure;
    m_bFlushOut = false;
    m_flushCv.notify_all();
  }
}

void CRipFile::WaitFlushed()
{
  std::exception_ptr failure;
  {
    std::unique_lock lock(m_flushMutex);
    m_flushCv.wait(lock, [this] { return !m_bFlushOut; });
    failure = std::exchange(m_flushFailure, nullptr);
  }
  if (failure)
  {
    AbandonWrite();
    std::rethrow_exception(failure);
  }
}

void CRipFile::StopFlusher()
{
  if (!m_flusher.joinable())
    return;
  {
    std::lock_guard lock(m_flushMutex);
    m_bFlusherQuit = true;
  }
  m_flushCv.notify_all();
  m_flusher.join();
  std::lock_guard lock(m_flushMutex);
  m_bFlushOut = false;
  m_flushFailure = nullptr;
}

// N x rows 32-bit little-endian lengths, the last thing in the file.
void CRipFile::WriteLengthTable()
{
  FlushWrite();
  const auto& lengths = m_pHeader->m_pRowLengths;
  if (m_writeBuffer.empty() && !lengths.empty())
    ResizeOrThrow(m_writeBuffer, kWriteBufferSize);
  std::size_t i = 0;
  while (i < lengths.size())
  {
    const std::size_t n = std::min(lengths.size() - i, m_writeBuffer.size() / 4);
    for (std::size_t k = 0; k < n; ++k)
      PutLE32(m_writeBuffer.data() + 4 * k, static_cast<std::uint32_t>(lengths[i + k]));
    m_nWriteFill = 4 * n;
    FlushWrite();
    i += n;
  }
  m_bTableWritten = true;
}

void CRipFile::FinishWrite()
{
  if (!m_bWriting)
    return;
  const bool complete = m_nNextRow == m_pHeader->m_nRows || m_pHeader->m_nChannels == 0;
  if (!complete)
  {
    AbandonWrite();
    return;
  }
  WriteLengthTable(); // a failure abandons the file and throws
  WaitFlushed();      // likewise
  StopFlusher();
  m_file.Close();
  const std::string temp = m_strTemp, target = m_strTarget, path = m_strPath;
  ResetWrite();
  ReplaceWithTemp(temp, target, path); // a failure removes the temporary and throws
}

void CRipFile::AbandonWrite()
{
  StopFlusher(); // after the write in progress: nothing touches the file then
  m_file.Close();
  if (!m_strTemp.empty())
  {
    std::error_code ec;
    std::filesystem::remove(m_strTemp, ec);
  }
  ResetWrite();
}

void CRipFile::ResetWrite()
{
  m_bWriting = false;
  m_bTableWritten = false;
  m_nNextRow = m_nNextChannel = 0;
  m_nWriteFill = 0;
  StopFlusher();
  std::vector<BYTE>().swap(m_writeBuffer);
  std::vector<BYTE>().swap(m_flushBuffer);
  std::vector<BYTE>().swap(m_padRow);
  m_pHeader.reset();
  m_strPath.clear();
  m_strTarget.clear();
  m_strTemp.clear();
  m_nRowBytes = 0;
}

// ---------------------------------------------------------------- reading

bool CRipFile::ReadHeaderText(const BYTE* text, std::size_t length, std::size_t& end)
{
  CRipFileHeader& h = *m_pHeader;
  CHeaderTokens tokens(text, length);
  std::string first;
  if (!tokens.NextText(first))
    return false;
  const bool current = first == "002";
  if (!current)
  {
    h.m_strVersion = first;
    tokens.Rewind();
  }
  if (!tokens.NextText(h.m_strPrinter) || !tokens.NextText(h.m_strJobName) ||
      !tokens.NextText(h.m_strMode) || !tokens.NextInt(h.m_nReserved))
    return false;
  for (double* v : {&h.m_dXRes, &h.m_dYRes, &h.m_dWidth, &h.m_dHeight, &h.m_dLeft, &h.m_dTop})
    if (!tokens.NextDouble(*v))
      return false;
  for (std::int32_t* v : {&h.m_nWidth, &h.m_nRows, &h.m_nLeft, &h.m_nTop, &h.m_nPreviewWidth,
                          &h.m_nPreviewHeight, &h.m_nChannels})
    if (!tokens.NextInt(*v))
      return false;
  // The record holds 32 names and every count sizes something below.
  if (h.m_nChannels < 0 || h.m_nChannels > RIP_MAX_CHANNELS || h.m_nWidth < 0 || h.m_nRows < 0 ||
      h.m_nLeft < 0 || h.m_nTop < 0 || h.m_nPreviewWidth < 0 || h.m_nPreviewHeight < 0)
    return false;
  if (current)
    for (int c = 0; c < h.m_nChannels; ++c)
      if (!tokens.NextText(h.m_strChannel[c]))
        return false;
  end = tokens.Position();
  return true;
}

BOOL CRipFile::OpenRead(const std::string& path)
{
  if (!m_file.Open(path, CFile::modeRead))
    return FALSE;
  bool whole = false;
  try
  {
    whole = ReadLayout();
  }
  catch (const CFileException&)
  {
    // Read short: a truncated file.
  }
  catch (...)
  {
    CloseRead();
    throw;
  }
  if (!whole)
  {
    // A truncated or foreign file: nothing of it stays.
    CloseRead();
    return FALSE;
  }
  m_strPath = path;
  m_nBufferOffset = 0;
  m_nBufferFill = 0;
  m_bReading = true;
  return TRUE;
}

bool CRipFile::ReadLayout()
{
  m_pHeader = std::make_unique<CRipFileHeader>();
  CRipFileHeader& h = *m_pHeader;
  const std::int64_t size = m_file.GetLength();
  std::vector<BYTE> text(static_cast<std::size_t>(std::min<std::int64_t>(size, kMaxHeaderText)));
  m_file.ReadExactAt(text.data(), static_cast<UINT>(text.size()), 0);
  std::size_t textEnd = 0;
  if (!ReadHeaderText(text.data(), text.size(), textEnd))
    return false;

  const std::int64_t rowBytes = h.RowBytes();
  const std::uint64_t entries =
    static_cast<std::uint64_t>(h.m_nChannels) * static_cast<std::uint64_t>(h.m_nRows);
  const std::uint64_t tableBytes = entries * 4;
  // Preview width and height are each below 2^31, so the product fits.
  const std::uint64_t previewBytes =
    static_cast<std::uint64_t>(h.m_nPreviewWidth) * static_cast<std::uint64_t>(h.m_nPreviewHeight) * 3;
  const std::uint64_t room = static_cast<std::uint64_t>(size) - textEnd;
  if (tableBytes > room || previewBytes > room - tableBytes)
    return false;

  // The table sizes every later read: each length must be one a packed row
  // of R bytes can have. Every item covers at most 128 bytes in at least 2,
  // and no item sequence longer than 2 x R bytes expands to only R. So the
  // rows' buffers (R bytes unpacked, the longest length packed) are never
  // larger than what the file's own row bytes decode to, whatever width
  // the header declares; the table and the preview were measured against
  // the file's bytes above, before anything was allocated for them.
  ResizeOrThrow(h.m_pRowLengths, static_cast<std::size_t>(entries));
  std::vector<BYTE> raw(static_cast<std::size_t>(std::min<std::uint64_t>(tableBytes, kReadBufferSize)));
  const std::int64_t minLength = rowBytes == 0 ? 0 : 2 * ((rowBytes + 127) / 128);
  const std::int64_t maxLength = 2 * rowBytes;
  const std::uint64_t rowRoom = room - tableBytes - previewBytes;
  std::uint64_t sum = 0;
  std::int32_t longest = 0;
  for (std::uint64_t done = 0; done < tableBytes;)
  {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(tableBytes - done, raw.size()));
    m_file.ReadExactAt(raw.data(), static_cast<UINT>(n), size - static_cast<std::int64_t>(tableBytes - done));
    for (std::size_t k = 0; k < n; k += 4)
    {
      const std::int32_t length = GetLE32s(raw.data() + k);
      // Each length is below 2^31 and the sum never passes the file's
      // size before it is refused, so the sum cannot overflow.
      if (length < minLength || length > maxLength || static_cast<std::uint64_t>(length) > rowRoom - sum)
        return false;
      h.m_pRowLengths[static_cast<std::size_t>((done + k) / 4)] = length;
      sum += static_cast<std::uint64_t>(length);
      longest = std::max(longest, length);
    }
    done += n;
  }
  // Between the header's last token and the preview lies that line's end
  // and nothing else: a wrong length table does not land exactly there.
  const std::uint64_t dataStart = static_cast<std::uint64_t>(size) - tableBytes - sum;
  const std::uint64_t previewStart = dataStart - previewBytes;
  const std::string_view lineEnd(reinterpret_cast<const char*>(text.data()) + textEnd,
                                 static_cast<std::size_t>(std::min<std::uint64_t>(previewStart, text.size()) - textEnd));
  if (previewStart > text.size() || (lineEnd != "\r\n" && lineEnd != "\n"))
    return false;

  ResizeOrThrow(h.m_pPreview, static_cast<std::size_t>(previewBytes));
  for (std::uint64_t done = 0; done < previewBytes;)
  {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(previewBytes - done, 1u << 30));
    m_file.ReadExactAt(h.m_pPreview.data() + done, static_cast<UINT>(n),
                       static_cast<std::int64_t>(previewStart + done));
    done += n;
  }
  m_nFileSize = size;
  m_nLongestPacked = static_cast<std::size_t>(longest);
  m_nRowBytes = static_cast<std::size_t>(rowBytes);
  m_nEntry = 0;
  m_nEntryOffset = static_cast<std::int64_t>(dataStart);
  return true;
}

const BYTE* CRipFile::ReadRow(int row, int channel)
{
  if (!m_bReading)
    return nullptr;
  const CRipFileHeader& h = *m_pHeader;
  if (row < 0 || row >= h.m_nRows || channel < 0 || channel >= h.m_nChannels)
    return nullptr;
  if (m_readBuffer.empty())
    ResizeOrThrow(m_readBuffer, std::max(kReadBufferSize, m_nLongestPacked));

  // Walk the offset from the current entry to the requested one: forward by
  // the lengths between them, backward by the lengths from the requested one.
  const std::int64_t entry = static_cast<std::int64_t>(row) * h.m_nChannels + channel;
  const auto& lengths = h.m_pRowLengths;
  for (; m_nEntry < entry; ++m_nEntry)
    m_nEntryOffset += lengths[static_cast<std::size_t>(m_nEntry)];
  for (; m_nEntry > entry; --m_nEntry)
    m_nEntryOffset -= lengths[static_cast<std::size_t>(m_nEntry - 1)];

  const std::size_t length = static_cast<std::size_t>(lengths[static_cast<std::size_t>(entry)]);
  if (m_nEntryOffset < m_nBufferOffset ||
      m_nEntryOffset + static_cast<std::int64_t>(length) > m_nBufferOffset + static_cast<std::int64_t>(m_nBufferFill))
  {
    m_nBufferOffset = m_nEntryOffset;
    m_nBufferFill = 0;
    try
    {
      m_file.Seek(m_nEntryOffset, CFile::begin);
      m_nBufferFill = m_file.Read(m_readBuffer.data(), static_cast<UINT>(m_readBuffer.size()));
    }
    catch (const CFileException&)
    {
      m_nBufferFill = 0;
    }
    if (m_nBufferFill < length)
    {
      // The file shrank under us.
      m_unpacked.reset();
      return nullptr;
    }
  }
  const BYTE* packed = m_readBuffer.data() + (m_nEntryOffset - m_nBufferOffset);
  ++m_nEntry;
  m_nEntryOffset += static_cast<std::int64_t>(length);
  if (!m_unpacked)
  {
    // A header may claim rows far wider than its bytes unpack to: the row
    // buffer is taken only once a stored row is seen to fill it.
    if (PackBitsDecodedLength(packed, length, m_nRowBytes) != static_cast<std::ptrdiff_t>(m_nRowBytes))
      return nullptr;
    // Not cleared first: every read fills the R bytes it hands out.
    try
    {
      m_unpacked.reset(new BYTE[m_nRowBytes + 1]);
    }
    catch (const std::bad_alloc&)
    {
      ThrowMemoryException();
    }
  }
  if (!UnpackRow(packed, length))
    return nullptr;
  return m_unpacked.get();
}

// A damaged row (items that expand to more or less than R bytes or run past
// the stored length) is refused rather than half-filled.
bool CRipFile::UnpackRow(const BYTE* packed, std::size_t packedLength)
{
  const std::ptrdiff_t n = PackBitsDecode(packed, packedLength, m_unpacked.get(), m_nRowBytes);
  return n == static_cast<std::ptrdiff_t>(m_nRowBytes);
}

void CRipFile::CloseRead()
{
  m_bReading = false;
  if (!m_bWriting)
  {
    m_file.Close();
    m_pHeader.reset();
    m_strPath.clear();
    m_nRowBytes = 0;
  }
  m_nFileSize = 0;
  m_nLongestPacked = 0;
  m_nEntry = 0;
  m_nEntryOffset = 0;
  m_nBufferOffset = 0;
  m_nBufferFill = 0;
  std::vector<BYTE>().swap(m_readBuffer);
  m_unpacked.reset();
}
