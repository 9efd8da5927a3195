/*
 * Checks that colour adjust files are written to a fixed byte layout, come back as expected, and
 * are refused when short or foreign. The file tests build a header or a pair of blocks in memory,
 * store it under a TempDir, read it through the code under test and compare bytes, texts or
 * errors. The two readers report failure differently: the header reader returns a negative code,
 * while the block reader throws CFileException. Sizes and offsets are mostly spelled out as plain
 * numbers, so a changed constant shows up as a changed file format.
 */
#include "color/ColorAdjustFile.h"

#include "platform/core/Exceptions.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  // The empty braces build the end-of-stream iterator. A file that did not open gives an empty
  // string, which the size assertion of the caller catches.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes)
{
  // The temporary stream closes at the end of this statement, so the bytes are on file before a
  // reader opens it. Opening also truncates, so a case that reuses the path keeps nothing of a
  // longer one before it.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every byte of both blocks different from its neighbours, the flags kept to
// stored values, so a shifted or swapped block shows.
void FillPattern(const CColorAdjustBlocks& b)
{
  for (std::size_t n = 0; n < ADJUST_BLOCK_BYTES; ++n)
  {
    // Byte 3 of each node is its flag. With flag 1 the entry in the second block is a colour and
    // not a redirect, so reading leaves values above 128 alone and the blocks can be compared byte
    // for byte.
    b.First()[n] = static_cast<BYTE>(n % 4 == 3 ? 1 : n * 7 + 1);
    b.Second()[n] = static_cast<BYTE>(n % 4 == 3 ? 1 : n * 13 + 5);
  }
}

bool AllZero(const std::string& s, std::size_t from, std::size_t to)
{
  // Tests the half-open range from .. to - 1. When nothing but zeros follows, the search gives
  // npos, which is also >= to, so callers must check the length of the string themselves.
  return s.find_first_not_of('\0', from) >= to;
}

TEST(ColorAdjustBlocks, StartZeroed)
{
  const CColorAdjustBlocks b;
  for (const BYTE* block : {b.First(), b.Second()})
  {
    const BYTE* nonzero = std::find_if(block, block + ADJUST_BLOCK_BYTES, [](BYTE v) { return v != 0; });
    EXPECT_EQ(nonzero, block + ADJUST_BLOCK_BYTES);
  }
  // Passing false leaves out the second block, and its pointer is null.
  EXPECT_EQ(CColorAdjustBlocks(false).Second(), nullptr);
}

TEST(ColorAdjustFile, WrittenLayoutAndReadBack)
{
  TempDir dir;
  const std::string path = dir.Path() + "/Adjust.caf";
  const CColorAdjustBlocks blocks;
  FillPattern(blocks);
  WriteColorAdjustFile(path, "Scanner X", "Printer Y", "", blocks);

  const std::string file = ReadAll(path);
  // 4096 header bytes plus two blocks of 129 * 129 * 129 nodes at 4 bytes, 8586756 each; the
  // second block therefore starts at 4096 + 8586756 = 8590852.
  ASSERT_EQ(file.size(), 17177608u);
  EXPECT_EQ(file.substr(0, 36), std::string("caf1.00 Orvo Color Adjust Data File") + '\0');
  EXPECT_TRUE(AllZero(file, 36, 50));
  EXPECT_EQ(file.substr(50, 10), std::string("Scanner X") + '\0');
  // The name starts at 50 and has 9 characters, so its terminator is byte 59 and the rest of the
  // field must be zero up to the printer field at 306.
  EXPECT_TRUE(AllZero(file, 59, 306));
  EXPECT_EQ(file.substr(306, 10), std::string("Printer Y") + '\0');
  // An empty comment leaves the rest of the header zero.
  EXPECT_TRUE(AllZero(file, 315, 4096));
  EXPECT_EQ(std::memcmp(file.data() + 4096, blocks.First(), ADJUST_BLOCK_BYTES), 0);
  EXPECT_EQ(std::memcmp(file.data() + 8590852, blocks.Second(), ADJUST_BLOCK_BYTES), 0);

  CAFTEXTS texts;
  ASSERT_EQ(ReadColorAdjustHeader(path, &texts), 0);
  EXPECT_EQ(texts.scanner, "Scanner X");
  EXPECT_EQ(texts.printer, "Printer Y");
  EXPECT_EQ(texts.comment, "");

  const CColorAdjustBlocks read;
  ReadColorAdjustFile(path, read.First(), read.Second());
  EXPECT_EQ(std::memcmp(read.First(), blocks.First(), ADJUST_BLOCK_BYTES), 0);
  EXPECT_EQ(std::memcmp(read.Second(), blocks.Second(), ADJUST_BLOCK_BYTES), 0);
}

// Limits count bytes, not characters: 255 for scanner and printer, 3532 for the comment. In the
// last case 254 + 2 bytes would need 256, so the cut falls back to 254 and no half character is
// stored.
TEST(ColorAdjustFile, LongTextsAreCutKeepingTheirTerminators)
{
  const std::string e = "\xC3\xA9"; // a two-byte character
  struct Case
  {
    CAFTEXTS in;
    CAFTEXTS want;
  } cases[] = {
    {{std::string(300, 's'), std::string(256, 'p'), std::string(4000, 'c')},
     {std::string(255, 's'), std::string(255, 'p'), std::string(3532, 'c')}},
    // Exactly as long as the fields: kept whole.
    {{std::string(255, 's'), "p", std::string(3532, 'c')}, {std::string(255, 's'), "p", std::string(3532, 'c')}},
    // A character that would straddle the end is left out whole.
    {{std::string(254, 's') + e, "p" + e, std::string(3531, 'c') + e},
     {std::string(254, 's'), "p" + e, std::string(3531, 'c')}},
  };
  TempDir dir;
  const std::string path = dir.Path() + "/h.caf";
  for (const Case& c : cases)
  {
    const std::string header = BuildColorAdjustHeader(c.in);
    ASSERT_EQ(header.size(), 4096u);
    // The scanner field covers bytes 50 to 305 and the printer field 306 to 561, so these are
    // their last bytes and must stay zero even for a full text.
    EXPECT_EQ(header[305], '\0');
    EXPECT_EQ(header[561], '\0');
    EXPECT_EQ(header[4095], '\0');
    WriteAll(path, header);
    CAFTEXTS got;
    ASSERT_EQ(ReadColorAdjustHeader(path, &got), 0);
    EXPECT_EQ(got.scanner, c.want.scanner);
    EXPECT_EQ(got.printer, c.want.printer);
    EXPECT_EQ(got.comment, c.want.comment);
  }
}

TEST(ColorAdjustFile, HeaderCheckAndFieldsWithoutTerminator)
{
  TempDir dir;
  const std::string path = dir.Path() + "/h.caf";
  // Just the first seven bytes decide, and case matters. A file of exactly those seven bytes is
  // accepted although it ends before the text fields; a shorter or empty one gives -2, whereas a
  // file that cannot be opened gives -1.
  struct Case
  {
    std::string start;
    int want;
  } cases[] = {
    {"caf1.00", 0}, {"caf1.00x", 0}, {"CAF1.00", -2}, {"caf1.01", -2}, {"caf1.0", -2}, {"", -2},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.start);
    WriteAll(path, c.start);
    CAFTEXTS texts;
    EXPECT_EQ(ReadColorAdjustHeader(path, &texts), c.want);
  }
  CAFTEXTS texts;
  EXPECT_EQ(ReadColorAdjustHeader(dir.Path() + "/missing.caf", &texts), -1);
  EXPECT_EQ(ReadColorAdjustHeader("", &texts), -1);

  // Fields filled to the end with no terminator: each text stops at its field.
  std::string header = "caf1.00" + std::string(4089, 'x');
  WriteAll(path, header);
  ASSERT_EQ(ReadColorAdjustHeader(path, &texts), 0);
  EXPECT_EQ(texts.scanner, std::string(255, 'x'));
  EXPECT_EQ(texts.printer, std::string(255, 'x'));
  EXPECT_EQ(texts.comment, std::string(3532, 'x'));
}

// Short, foreign and missing files are refused before a block is read.
TEST(ColorAdjustFile, ReaderRefusesShortAndForeignFiles)
{
  TempDir dir;
  const std::string path = dir.Path() + "/r.caf";
  const std::string whole = BuildColorAdjustHeader({"s", "p", "c"}) + std::string(2 * ADJUST_BLOCK_BYTES, '\x01');
  std::string foreign = whole;
  // Turns the signature into caf1.01 while the size stays right, so the signature alone causes the
  // refusal.
  foreign[6] = '1';
  struct Case
  {
    std::string bytes;
    int cause;
  } cases[] = {
    {whole.substr(0, CAF_FILE_BYTES - 1), CFileException::endOfFile},
    {whole.substr(0, CAF_HEADER_BYTES + ADJUST_BLOCK_BYTES), CFileException::endOfFile},
    {whole.substr(0, 100), CFileException::endOfFile},
    {foreign, CFileException::invalidFile},
  };
  const CColorAdjustBlocks read;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.bytes.size());
    WriteAll(path, c.bytes);
    // A marker value that differs from the 0x01 bytes in the file, so a block read too early would
    // show.
    std::memset(read.First(), 0x77, ADJUST_BLOCK_BYTES);
    std::memset(read.Second(), 0x77, ADJUST_BLOCK_BYTES);
    // With a null second pointer just the first block is wanted, yet the whole file must still be
    // there: the case holding the header and one full block is refused too.
    for (BYTE* second : {read.Second(), static_cast<BYTE*>(nullptr)})
    {
      try
      {
        ReadColorAdjustFile(path, read.First(), second);
        ADD_FAILURE() << "read";
      }
      catch (const CFileException& e)
      {
        EXPECT_EQ(e.m_cause, c.cause);
      }
    }
    EXPECT_EQ(read.First()[4 * 1000], 0x77);
    EXPECT_EQ(read.Second()[ADJUST_BLOCK_BYTES - 1], 0x77);
  }
  EXPECT_THROW(ReadColorAdjustFile(dir.Path() + "/missing.caf", read.First(), read.Second()), CFileException);
}

// A crafted file cannot make a redirect leave the lattice.
TEST(ColorAdjustFile, ReadRedirectsStayInsideTheLattice)
{
  TempDir dir;
  const std::string path = dir.Path() + "/crafted.caf";
  const CColorAdjustBlocks blocks;
  // The low two bits of the flag survive reading: 0xFF becomes 3 and 4 becomes 0. If the result is
  // 0 or 3 the entry is a redirect and its three indices are capped at 128, so 129 becomes 128;
  // its fourth byte stays.
  struct Node
  {
    BYTE flag;         // as stored in the first block
    BYTE entry[4];     // second-block entry as stored
    BYTE flagRead;     // first-block flag after reading
    BYTE entryRead[4]; // second-block entry after reading
  } nodes[] = {
    {0, {200, 129, 255, 0}, 0, {128, 128, 128, 0}}, // empty: a redirect
    {3, {128, 0, 250, 1}, 3, {128, 0, 128, 1}},     // outer band: a redirect
    {1, {200, 129, 255, 1}, 1, {200, 129, 255, 1}}, // filled: a copy of its colour
    {2, {200, 129, 255, 9}, 2, {200, 129, 255, 0}}, // boundary: its depth starts at 0
    {0xFF, {255, 255, 255, 7}, 3, {128, 128, 128, 7}}, // bits no step stores
    {4, {129, 1, 2, 0}, 0, {128, 1, 2, 0}},
  };
  for (std::size_t n = 0; n < std::size(nodes); ++n)
  {
    // Spreads the cases over separate nodes on the face j = 128, the highest index: case 4 sits at
    // (80, 128, 4). The factor 4 turns a node number into a byte offset.
    const std::size_t at = 4 * AdjustNodeIndex(static_cast<int>(n) * 20, 128, static_cast<int>(n));
    blocks.First()[at + 3] = nodes[n].flag;
    std::memcpy(blocks.Second() + at, nodes[n].entry, 4);
  }
  WriteColorAdjustFile(path, "s", "p", "c", blocks);
  const CColorAdjustBlocks read;
  ReadColorAdjustFile(path, read.First(), read.Second());
  for (std::size_t n = 0; n < std::size(nodes); ++n)
  {
    SCOPED_TRACE(n);
    const std::size_t at = 4 * AdjustNodeIndex(static_cast<int>(n) * 20, 128, static_cast<int>(n));
    EXPECT_EQ(read.First()[at + 3], nodes[n].flagRead);
    EXPECT_EQ(std::vector<BYTE>(read.Second() + at, read.Second() + at + 4),
              std::vector<BYTE>(nodes[n].entryRead, nodes[n].entryRead + 4));
  }
  // The first block alone: its flags are bounded the same way.
  const CColorAdjustBlocks firstOnly(false);
  ReadColorAdjustFile(path, firstOnly.First(), nullptr);
  // Case 4 again, stored as 0xFF.
  EXPECT_EQ(firstOnly.First()[4 * AdjustNodeIndex(80, 128, 4) + 3], 3);
}

} // namespace
