/*
 * Writes and reads the numbers and words of job text with to_chars and from_chars, which ignore
 * the process locale. ScanDouble is the double parser behind both ParseJobDouble, which reports
 * failure as false, and ReadDouble, which throws. CJobTextReader moves one position through a view
 * it does not own, so fields must be read in the order they stand in the text.
 */
#include "jobs/JobText.h"

#include "platform/core/StringIds.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A number at the start of text, as "%lf" takes it; the characters used in
// *used. A '+' sign is allowed, which std::from_chars does not take itself.
bool ScanDouble(std::string_view text, double* out, std::size_t* used)
{
  std::size_t start = 0;
  bool negative = false;
  if (start < text.size() && (text[start] == '+' || text[start] == '-'))
  {
    negative = text[start] == '-';
    ++start;
  }
  // No second sign, and no "inf" / "nan": a job holds finite lengths only.
  if (start >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[start])) || text[start] == '.'))
    return false;
  double value = 0;
  // An exponent is accepted, so 1e3 reads as 1000, while 1e999 is out of range and refused. On
  // failure *out keeps its old value.
  auto [end, ec] = std::from_chars(text.data() + start, text.data() + text.size(), value, std::chars_format::general);
  if (ec != std::errc() || !std::isfinite(value))
    return false;
  *out = negative ? -value : value;
  *used = static_cast<std::size_t>(end - text.data());
  return true;
}

} // namespace

void AppendJobInt(std::string& out, long long value)
{
  // The longest value, the lowest long long, takes 20 characters.
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void AppendJobDouble(std::string& out, double value)
{
  // The largest double has 309 digits before the point.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (ec != std::errc())
  {
    out += "0.000000";
    return;
  }
  out.append(buffer, end);
}

bool ParseJobDouble(std::string_view text, double* out)
{
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  std::size_t used = 0;
  return ScanDouble(text.substr(i), out, &used);
}

void CJobTextReader::SkipBlanks()
{
  while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
    ++m_pos;
}

bool CJobTextReader::AtEnd()
{
  // Moves past the blanks it tests, so calling this before ReadRestOfLine or ReadBytes drops
  // leading blanks from their result.
  SkipBlanks();
  return m_pos >= m_text.size();
}

int CJobTextReader::ReadInt()
{
  SkipBlanks();
  std::size_t start = m_pos;
  if (start < m_text.size() && m_text[start] == '+')
    ++start;
  // Parsed as long long so that 3000000000 reaches the int range test; a number too big even for
  // that sets ec.
  long long value = 0;
  auto [end, ec] = std::from_chars(m_text.data() + start, m_text.data() + m_text.size(), value);
  if (ec != std::errc() || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw IDS_FILE_BAD_DATA;
  m_pos = static_cast<std::size_t>(end - m_text.data());
  return static_cast<int>(value);
}

double CJobTextReader::ReadDouble()
{
  SkipBlanks();
  double value = 0;
  std::size_t used = 0;
  if (!ScanDouble(m_text.substr(m_pos), &value, &used))
    throw IDS_FILE_BAD_DATA;
  m_pos += used;
  return value;
}

bool CJobTextReader::TryReadWord(std::string* word)
{
  SkipBlanks();
  if (m_pos >= m_text.size())
    return false;
  std::size_t start = m_pos;
  while (m_pos < m_text.size() && !IsBlank(m_text[m_pos]))
    ++m_pos;
  word->assign(m_text.substr(start, m_pos - start));
  return true;
}

std::string CJobTextReader::ReadWord()
{
  std::string word;
  if (!TryReadWord(&word))
    throw IDS_FILE_BAD_DATA;
  return word;
}

std::string CJobTextReader::ReadRestOfLine()
{
  // Blanks are not skipped here: right after ReadInt took the last number on a line, this returns
  // an empty string and moves to the next line.
  std::size_t start = m_pos;
  std::size_t end = m_text.find('\n', start);
  if (end == std::string_view::npos)
    end = m_text.size();
  m_pos = end < m_text.size() ? end + 1 : end;
  if (end > start && m_text[end - 1] == '\r')
    --end;
  return std::string(m_text.substr(start, end - start));
}

std::string_view CJobTextReader::ReadBytes(std::size_t count)
{
  // Compared with what is left, since m_pos + count could wrap around for a huge count.
  if (count > Remaining())
    throw IDS_FILE_BAD_DATA;
  std::string_view bytes = m_text.substr(m_pos, count);
  m_pos += count;
  // The view points into the reader's text and is valid only while those bytes live.
  return bytes;
}
