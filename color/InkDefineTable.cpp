/*
 * Loads ink rows from a text file into a fixed table and answers name lookups by id. Load checks
 * the title and hands each block to ReadDefineBlock, which passes its lines to AddRow; rows of
 * kind 1 are also copied to a second table, the one FindInkName searches. The counts are not
 * reset, so another Load on the same object appends. The message handler is a single global shared
 * by all tables.
 */
#include "color/InkDefineTable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// 墨水定义文件 in GBK.
const char kTitle[] = "\xC4\xAB\xCB\xAE\xB6\xA8\xD2\xE5\xCE\xC4\xBC\xFE";
const char kMessage[] = "Invalidate InkDefinition file!";
constexpr int kLineSize = 1024;

CInkDefineTable::MessageHandler g_pfnMessage = nullptr;

void UpperAscii(char* s)
{
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z')
      *s = static_cast<char>(*s - 'a' + 'A');
}

// Compares a copy because the line may go on to AddRow, where ink names keep their case. The
// marker must be given in upper case.
bool EqualsUpper(const char* line, const char* marker)
{
  char copy[kLineSize];
  std::snprintf(copy, sizeof copy, "%s", line);
  UpperAscii(copy);
  return std::strcmp(copy, marker) == 0;
}

// atoi's reading (blanks, sign, digits, stop at anything else) with 32-bit
// wrap-around instead of undefined overflow: the numbers come from a file.
int ReadInt(const char* s)
{
  while (*s == ' ' || (*s >= '\t' && *s <= '\r'))
    ++s;
  bool negative = false;
  if (*s == '+' || *s == '-')
    negative = *s++ == '-';
  // For example, 4294967297 wraps to 1.
  std::uint32_t v = 0;
  for (; *s >= '0' && *s <= '9'; ++s)
    v = v * 10u + static_cast<std::uint32_t>(*s - '0');
  if (negative)
    v = 0u - v;
  return static_cast<int>(v);
}

// 50 gives 127, and 100 gives 254, because 2.55 as a double lies just below the decimal value;
// rounding would change the stored bytes.
BYTE LightnessByte(int L)
{
  // L x 2.55 in double precision, truncated toward zero, kept modulo 256.
  auto v = static_cast<std::int64_t>(static_cast<double>(L) * 2.55);
  return static_cast<BYTE>(static_cast<std::uint64_t>(v) & 0xFF);
}

// -20 gives 108, 127 gives 255 and 128 wraps to 0.
BYTE OffsetByte(int v)
{
  return static_cast<BYTE>((static_cast<std::uint32_t>(v) + 128u) & 0xFF);
}

} // namespace

// Returns the replaced handler so that the caller can put it back.
CInkDefineTable::MessageHandler CInkDefineTable::SetMessageHandler(MessageHandler handler)
{
  MessageHandler old = g_pfnMessage;
  g_pfnMessage = handler;
  return old;
}

void CInkDefineTable::Report()
{
  if (g_pfnMessage)
    g_pfnMessage(kMessage);
  else
    std::fprintf(stderr, "%s\n", kMessage);
}

BOOL CInkDefineTable::Load(const std::string& path)
{
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f)
  {
    Report();
    return FALSE;
  }
  m_reader.AddCommentChars(";", 1);
  char buf[kLineSize];
  m_reader.ReadCleanLine(f, buf, kLineSize);
  // The title's bytes all lie outside ASCII, so upper-casing leaves them intact.
  UpperAscii(buf);
  if (std::strcmp(buf, kTitle) != 0)
  {
    std::fclose(f);
    Report();
    return FALSE;
  }
  while (!std::feof(f))
  {
    m_reader.ReadCleanLine(f, buf, kLineSize);
    if (EqualsUpper(buf, "[DEFINE]"))
      ReadDefineBlock(f, buf, kLineSize);
  }
  std::fclose(f);
  return TRUE;
}

// Each line is stored before the end of the file is tested, so a last row without a closing marker
// still counts.
BOOL CInkDefineTable::ReadDefineBlock(std::FILE* f, char* buf, int size)
{
  int len = m_reader.ReadCleanLine(f, buf, size);
  if (EqualsUpper(buf, "[/OPTION]"))
    return TRUE;
  for (;;)
  {
    AddRow(buf, len);
    if (std::feof(f))
      break;
    len = m_reader.ReadCleanLine(f, buf, size);
    if (EqualsUpper(buf, "[/OPTION]"))
      break;
  }
  return TRUE;
}

void CInkDefineTable::AddRow(char* line, int len)
{
  int starts[100];
  int count = 0;
  m_reader.Tokenize(line, len, starts, &count, 100);
  if (count < 3 || m_nInkCount >= MAX_INKS)
    return;
  InkDefineEntry& e = m_aInks[m_nInkCount++];
  e = InkDefineEntry{};
  std::snprintf(e.szName, sizeof e.szName, "%.*s", MAX_NAME, line + starts[0]);
  e.nId = ReadInt(line + starts[1]);
  e.nKind = ReadInt(line + starts[2]);
  // Missing colour values store 0, as a row of three tokens does.
  if (count > 3)
    e.L = LightnessByte(ReadInt(line + starts[3]));
  if (count > 4)
    e.a = OffsetByte(ReadInt(line + starts[4]));
  if (count > 5)
    e.b = OffsetByte(ReadInt(line + starts[5]));
  // Copied last, when every field of the entry is set.
  if (e.nKind == 1 && m_nKind1Count < MAX_INKS)
    m_aKind1Inks[m_nKind1Count++] = e;
}

// The pointer refers into m_aKind1Inks and is valid only as long as this object.
const char* CInkDefineTable::FindInkName(int id) const
{
  for (int i = 0; i < m_nKind1Count; ++i)
    if (m_aKind1Inks[i].nId == id)
      return m_aKind1Inks[i].szName;
  return nullptr;
}
