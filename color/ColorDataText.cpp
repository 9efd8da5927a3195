/*
 * Turns the text of colour data files into checked values and back. A caller loads a file into one
 * string, puts a CTokenReader over it and takes tokens in file order, with ReadColorFileHead first
 * for a .clr file. The reader and the tokens it hands out are views, so that string must outlive
 * them unchanged.
 */
#include "color/ColorDataText.h"

#include "platform/core/Exceptions.h"
#include "platform/core/SafeSave.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace colortext {

namespace {

bool IsBlank(char c)
{
  // Plain comparisons keep the answer free of the locale and defined for negative char values,
  // unlike isspace.
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

char LowerAscii(char c)
{
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The length of the decimal number at the start of t (sign, digits with an
// optional fraction, optional exponent); 0 when t does not start with one.
std::size_t DecimalLength(std::string_view t)
{
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-'))
    ++i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i]))
    ++i, ++digits;
  if (i < t.size() && t[i] == '.')
  {
    ++i;
    while (i < t.size() && IsDigit(t[i]))
      ++i, ++digits;
  }
  if (digits == 0)
    return 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E'))
  {
    // The exponent is tried with a separate index and taken only if it has digits: "2e" gives 1,
    // not 2, so NextNumber refuses the token.
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-'))
      ++j;
    std::size_t expDigits = 0;
    while (j < t.size() && IsDigit(t[j]))
      ++j, ++expDigits;
    if (expDigits > 0)
      i = j;
  }
  return i;
}

} // namespace

int ReadWholeFile(const std::string& path, std::string& out)
{
  std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  if (!f)
    return -1;
  out.clear();
  char buffer[8192];
  int result = 0;
  for (;;)
  {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, f);
    if (got == 0)
      break;
    // Tested before appending, so out never grows past the limit; after -2 it holds the part read
    // so far.
    if (out.size() + got > kMaxFileSize)
    {
      result = -2;
      break;
    }
    out.append(buffer, got);
  }
  std::fclose(f);
  return result;
}

bool CTokenReader::Next(std::string_view& token)
{
  while (m_pos < m_text.size() && IsBlank(m_text[m_pos]))
    ++m_pos;
  if (m_pos >= m_text.size())
    return false;
  std::size_t start = m_pos;
  while (m_pos < m_text.size() && !IsBlank(m_text[m_pos]))
    ++m_pos;
  token = m_text.substr(start, m_pos - start);
  return true;
}

bool CTokenReader::NextInt(int& value)
{
  std::string_view t;
  if (!Next(t))
    return false;
  // from_chars takes a leading minus but not a plus.
  if (!t.empty() && t[0] == '+')
    t.remove_prefix(1);
  if (t.empty() || t[0] == '+')
    return false;
  // The whole token must be used up: "12x" returns false, though value has already become 12.
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  return ec == std::errc() && end == t.data() + t.size();
}

bool CTokenReader::NextNumber(double& value)
{
  std::string_view t;
  // Screened first because from_chars by itself would accept "inf" and "nan".
  if (!Next(t) || DecimalLength(t) != t.size())
    return false;
  if (t[0] == '+')
    t.remove_prefix(1);
  double v = 0.0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (ec != std::errc() || end != t.data() + t.size() || !(std::fabs(v) <= kMaxNumber))
    return false;
  value = v;
  return true;
}

std::string FormatFixed(double value, int width, int precision)
{
  // The largest double has 309 digits before the point, leaving room for a sign, the point and 89
  // decimals; a longer result makes to_chars fail and the text "0".
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
  std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

bool ReplaceFile(const std::string& path, std::string_view data)
{
  if (path.empty())
    return false;
  try
  {
    SaveFileSafely(path, data);
    return true;
  }
  catch (const CFileException&)
  {
    return false;
  }
}

bool EqualsNoCase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i]))
      return false;
  return true;
}

bool ReadColorFileHead(CTokenReader& in, std::string_view& printer, int& channels)
{
  std::string_view token;
  if (!in.Next(token))
    return false;
  // The first token is then the printer name and is read again. Restart goes back to the start of
  // the text, so the reader must come here unused.
  if (!EqualsNoCase(token, "Ver2") && !EqualsNoCase(token, "Ver3"))
    in.Restart();
  return in.Next(printer) && in.NextInt(channels) && channels >= 0;
}

} // namespace colortext
