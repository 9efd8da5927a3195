/*
 * Carries the block settings from the profile into members and back, and feeds rows of bytes to
 * the output device. Constructor and destructor use the same keys, so values changed during a
 * session are what a later one starts with. Both row operations step the row number in the
 * caller's header, so calls sharing a header continue the numbering.
 */
#include "rip/PrinterSession.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

// The number a text starts with, as the C library's atof reads it in the C
// locale: leading blanks skipped, 0 when there is none.
double ReadLength(const char* key, const char* defaultValue)
{
  const std::string text = GetProfileString(CPrinterSession::SECTION, key, defaultValue);
  const char* first = text.c_str();
  while (*first == ' ' || *first == '\t')
    ++first;
  // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
  if (*first == '+')
    ++first;
  double value = 0;
  // A number too large for a double also ends here as 0; text after the number is ignored, so
  // "25mm" reads as 25.
  if (std::from_chars(first, text.c_str() + text.size(), value).ec != std::errc())
    return 0;
  return value;
}

void WriteLength(const char* key, double value)
{
  char text[400]; // "%f" of the largest double is 316 characters
  // to_chars writes no terminating zero, so one byte of the buffer is held back for it.
  const auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 6);
  *result.ptr = '\0';
  WriteProfileString(CPrinterSession::SECTION, key, text);
}

} // namespace

CPrinterSession::CPrinterSession()
{
  m_dBlockWidth = ReadLength("BlockWidth", "25");
  m_dBlockHeight = ReadLength("BlockHeight", "25");
  m_dHorSpace = ReadLength("HorSpaceSize", "5");
  m_dVerSpace = ReadLength("VerSpaceSize", "2");
  m_nColorOrInk = static_cast<int>(GetProfileInt(SECTION, "ColorOrInkValue", 0));
}

CPrinterSession::~CPrinterSession()
{
  WriteLength("BlockWidth", m_dBlockWidth);
  WriteLength("BlockHeight", m_dBlockHeight);
  WriteLength("HorSpaceSize", m_dHorSpace);
  WriteLength("VerSpaceSize", m_dVerSpace);
  WriteProfileInt(SECTION, "ColorOrInkValue", m_nColorOrInk);
}

CPrinterDevice& CPrinterSession::Device()
{
  CPrinterDevice* device = GetPrinterDevice();
  if (!device)
    throw CMessageException("no printer");
  return *device;
}

void CPrinterSession::WriteRows(BYTE* rows, int count, PrintRowHeader& header, BOOL mirror)
{
  CPrinterDevice& device = Device();
  // A negative width becomes 0 before the conversion, which would otherwise turn it into a huge
  // size.
  const std::size_t width = static_cast<std::size_t>(std::max(0, header.nWidth));
  for (int i = 0; i < count; ++i)
  {
    BYTE* row = rows + static_cast<std::size_t>(i) * width;
    // The caller's buffer stays reversed afterwards, so sending the same rows mirrored again would
    // turn them back.
    if (mirror)
      std::reverse(row, row + width);
    device.WriteRow(header, row);
    ++header.nRow;
  }
}

void CPrinterSession::WriteRowRepeated(const BYTE* source, int count, PrintRowHeader& header, BOOL mirror)
{
  CPrinterDevice& device = Device();
  const std::size_t width = static_cast<std::size_t>(std::max(0, header.nWidth));
  std::vector<BYTE> row(width);
  // For a width of 3 this takes bytes 0, 2, 4, or 4, 2, 0 when mirrored. The row is built once and
  // source is left unchanged.
  for (std::size_t x = 0; x < width; ++x)
    row[x] = source[2 * (mirror ? width - 1 - x : x)];
  for (int i = 0; i < count; ++i)
  {
    device.WriteRow(header, row.data());
    ++header.nRow;
  }
}
