/*
 * Builds, writes and reads a fixed-size binary file made of a text header and two equally large
 * node blocks. A full read checks the length and then the signature before it fills the caller's
 * buffers, and ends by bounding the node data, because later steps use it as lattice coordinates.
 * The header texts can also be read alone, without the blocks; that path reports failure by return
 * codes, while the full read and the write throw.
 */
#include "color/ColorAdjustFile.h"

#include "platform/core/Exceptions.h"
#include "platform/core/File.h"
#include "platform/core/SafeSave.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace {

std::unique_ptr<BYTE[]> ZeroedBlock()
{
  try
  {
    // make_unique value-initialises the array, which is what zeroes the block.
    return std::make_unique<BYTE[]>(ADJUST_BLOCK_BYTES);
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }
}

// The longest start of text of at most max bytes that does not end inside a
// UTF-8 character.
std::string_view CutText(const std::string& text, std::size_t max)
{
  std::size_t n = std::min(text.size(), max);
  // text[n] is the first byte dropped; while it is a continuation byte, the cut moves back. With
  // max 255 and a two-byte character at bytes 254 and 255, n goes from 255 to 254 and the whole
  // character is left out.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
      --n;
  return std::string_view(text).substr(0, n);
}

std::string FieldText(const char* field, std::size_t max)
{
  // strnlen stops at max, so a field without a terminator does not run on into the next one.
  return std::string(field, strnlen(field, max));
}

bool IsColorAdjustMagic(const char* header)
{
  return std::memcmp(header, CAF_MAGIC, 7) == 0;
}

} // namespace

CColorAdjustBlocks::CColorAdjustBlocks(bool second) : m_pFirst(ZeroedBlock())
{
  if (second)
    m_pSecond = ZeroedBlock();
}

std::string BuildColorAdjustHeader(const CAFTEXTS& texts)
{
  std::string header(CAF_HEADER_BYTES, '\0');
  std::memcpy(header.data(), CAF_MAGIC, sizeof CAF_MAGIC - 1);
  const struct
  {
    const std::string& text;
    std::size_t offset, max;
  } fields[] = {{texts.scanner, CAF_SCANNER_OFFSET, CAF_SCANNER_MAX},
                {texts.printer, CAF_PRINTER_OFFSET, CAF_PRINTER_MAX},
                {texts.comment, CAF_COMMENT_OFFSET, CAF_COMMENT_MAX}};
  for (const auto& f : fields)
  {
    const std::string_view cut = CutText(f.text, f.max);
    std::memcpy(header.data() + f.offset, cut.data(), cut.size());
  }
  return header;
}

int ReadColorAdjustHeader(const std::string& path, CAFTEXTS* texts)
{
  if (path.empty())
    return -1;
  CFile file;
  if (!file.Open(path, CFile::modeRead))
    return -1;
  // Zeroed because Read may deliver fewer bytes: a short file then fails the signature check or
  // gives empty or shortened texts.
  char header[CAF_HEADER_BYTES] = {};
  try
  {
    file.Read(header, sizeof header);
  }
  catch (const CFileException&)
  {
    return -1;
  }
  if (!IsColorAdjustMagic(header))
    return -2;
  texts->scanner = FieldText(header + CAF_SCANNER_OFFSET, CAF_SCANNER_MAX);
  texts->printer = FieldText(header + CAF_PRINTER_OFFSET, CAF_PRINTER_MAX);
  texts->comment = FieldText(header + CAF_COMMENT_OFFSET, CAF_COMMENT_MAX);
  return 0;
}

void WriteColorAdjustFile(const std::string& path, const std::string& scanner, const std::string& printer,
                          const std::string& comment, const CColorAdjustBlocks& blocks)
{
  // Held in a local because the save call below only gets a view of it. Both blocks must exist, so
  // blocks made with second false do not fit here.
  const std::string header = BuildColorAdjustHeader({scanner, printer, comment});
  SaveFileSafely(path, {header, std::string_view(reinterpret_cast<const char*>(blocks.First()), ADJUST_BLOCK_BYTES),
                        std::string_view(reinterpret_cast<const char*>(blocks.Second()), ADJUST_BLOCK_BYTES)});
}

void ReadColorAdjustFile(const std::string& path, BYTE* first, BYTE* second)
{
  CFile file;
  CFileException error;
  if (path.empty() || !file.Open(path, CFile::modeRead, &error))
    ThrowFileException(path.empty() ? CFileException::badPath : error.m_cause, path, error.m_lOsError);
  // The full length is required even when second is null and its block is not read.
  if (file.GetLength() < static_cast<std::int64_t>(CAF_FILE_BYTES))
    ThrowFileException(CFileException::endOfFile, path);
  char header[CAF_HEADER_BYTES];
  file.ReadExact(header, sizeof header);
  if (!IsColorAdjustMagic(header))
    ThrowFileException(CFileException::invalidFile, path);
  file.ReadExact(first, static_cast<UINT>(ADJUST_BLOCK_BYTES));
  if (second)
    file.ReadExact(second, static_cast<UINT>(ADJUST_BLOCK_BYTES));
  BoundColorAdjustData(first, second);
}

void BoundColorAdjustData(BYTE* first, BYTE* second)
{
  for (std::size_t n = 0; n < std::size_t(ADJUST_NODES); ++n)
  {
    BYTE& flag = first[4 * n + 3];
    // flag is a reference, so the masked value is stored and also picks the branch below: 7
    // becomes 3.
    flag &= 3;
    if (!second)
      continue;
    BYTE* entry = second + 4 * n;
    // A coordinate of 200 becomes 128, the last node, so any three of them index inside the
    // lattice. Entries of filled nodes stay as read. The correction only ever raises a boundary
    // node's depth, so a leftover byte 3 would count as depth.
    if (flag == 0 || flag == 3)
      for (int c = 0; c < 3; ++c)
        entry[c] = std::min<BYTE>(entry[c], ADJUST_SIDE - 1);
    else if (flag == 2)
      entry[3] = 0;
  }
}
