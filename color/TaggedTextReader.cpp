/*
 * Splits text lines into tokens inside the caller's buffer, allocating nothing. Separators and
 * comment characters only accumulate, so they are registered before reading. Each line then goes
 * through ReadCleanLine and Tokenize, whose start offsets hold until the buffer is refilled.
 */
#include "color/TaggedTextReader.h"

#include <cstring>

CTaggedTextReader::CTaggedTextReader()
{
  AddSeparators(" \t\r\n", 4);
}

int CTaggedTextReader::AddTo(char* set, int* size, const char* chars, int n)
{
  for (int i = 0; chars && i < n && *size < MAX_CHARS; ++i)
    set[(*size)++] = chars[i];
  return *size;
}

int CTaggedTextReader::AddSeparators(const char* chars, int n)
{
  return AddTo(m_szSeparators, &m_nSeparators, chars, n);
}

int CTaggedTextReader::AddCommentChars(const char* chars, int n)
{
  return AddTo(m_szComments, &m_nComments, chars, n);
}

int CTaggedTextReader::IsSeparator(char c) const
{
  for (int i = 0; i < m_nSeparators; ++i)
    if (m_szSeparators[i] == c)
      return 1;
  return 0;
}

int CTaggedTextReader::ReadLine(std::FILE* f, char* buf, int size)
{
  if (!f || !buf || size <= 0)
    return 0;
  int n = 0;
  // One byte is kept for the terminator; the rest of a longer line comes back as the next line.
  while (n < size - 1)
  {
    int c = std::fgetc(f);
    if (c == EOF)
      break;
    if (c == '\n' || c == '\r')
    {
      if (n == 0)
        continue;
      break;
    }
    buf[n++] = static_cast<char>(c);
  }
  buf[n] = '\0';
  return n;
}

void CTaggedTextReader::StripComment(char* buf, int* len) const
{
  for (int i = 0; i < *len; ++i)
  {
    if (std::memchr(m_szComments, buf[i], m_nComments))
    {
      buf[i] = '\0';
      *len = i;
      break;
    }
  }
  // With '#' as a comment character, "ab\t#x" is cut to length 3, then to 2; trailing blanks stay.
  while (*len > 0 && buf[*len - 1] == '\t')
    buf[--*len] = '\0';
}

int CTaggedTextReader::ReadCleanLine(std::FILE* f, char* buf, int size)
{
  // 0 can also mean a line that was all comment.
  int len = ReadLine(f, buf, size);
  StripComment(buf, &len);
  return len;
}

void CTaggedTextReader::Tokenize(char* buf, int len, int* starts, int* count, int capacity) const
{
  *count = 0;
  if (!buf || !starts || len <= 0)
    return;
  bool inToken = false;
  // "ab c" gives starts 0 and 3; the last token needs a terminator already at buf[len].
  for (int i = 0; i < len; ++i)
  {
    if (IsSeparator(buf[i]))
    {
      buf[i] = '\0';
      inToken = false;
    }
    else if (!inToken)
    {
      inToken = true;
      if (*count < capacity)
        starts[(*count)++] = i;
    }
  }
}
