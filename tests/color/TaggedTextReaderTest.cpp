/*
 * Checks how the reader cuts text into lines and lines into tokens. Lines are read through
 * ReadCleanLine, which strips comments, line ends and trailing tabs and splits what exceeds the
 * buffer; Tokenize then works on a line in memory, writing into it and returning offsets. Comment
 * characters and separators belong to each reader object, so every test sets up its own.
 */
#include "color/TaggedTextReader.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> ReadAll(CTaggedTextReader& r, const std::string& path, int size)
{
  std::vector<std::string> lines;
  std::FILE* f = std::fopen(path.c_str(), "r");
  // Keeps data() usable even for a size of zero.
  std::vector<char> buf(size > 0 ? size : 1);
  while (f && !std::feof(f))
  {
    int n = r.ReadCleanLine(f, buf.data(), size);
    // Blank lines come back with length 0 and are left out of the result.
    if (n > 0)
      lines.emplace_back(buf.data(), n);
  }
  if (f)
    std::fclose(f);
  return lines;
}

TEST(TaggedTextReaderTest, LinesCommentsAndTabs)
{
  TempDir dir;
  std::ofstream(dir.File("t.txt"), std::ios::binary) << "\r\n\r\none\r\ntwo # note\n\nthree\t\t\n  four  \t\nabcdefghij";
  CTaggedTextReader r;
  EXPECT_EQ(r.AddCommentChars("#", 1), 1);
  EXPECT_EQ(ReadAll(r, dir.File("t.txt"), 1024),
            (std::vector<std::string>{"one", "two ", "three", "  four  ", "abcdefghij"}));
  // A line longer than the buffer goes on as the next line.
  CTaggedTextReader small;
  // Five bytes hold four characters and the terminator, so "three" splits into "thre" and "e".
  // This reader was given no comment character, so the note stays in the text.
  EXPECT_EQ(ReadAll(small, dir.File("t.txt"), 5),
            (std::vector<std::string>{"one", "two ", "# no", "te", "thre", "e", "  fo", "ur  ", "abcd", "efgh", "ij"}));
}

TEST(TaggedTextReaderTest, ReadLineEdges)
{
  CTaggedTextReader r;
  char buf[8] = "x";
  EXPECT_EQ(r.ReadLine(nullptr, buf, 8), 0);
  EXPECT_EQ(r.ReadLine(stdin, buf, 0), 0);
  EXPECT_STREQ(buf, "x");
}

TEST(TaggedTextReaderTest, SetsStopAtFifty)
{
  CTaggedTextReader r;
  std::string many(60, '!');
  // The return value is the size of the set, not the number just added: 60 are offered, 50 kept,
  // and the comma finds no room.
  EXPECT_EQ(r.AddSeparators(many.data(), 60), CTaggedTextReader::MAX_CHARS);
  EXPECT_EQ(r.AddSeparators(",", 1), CTaggedTextReader::MAX_CHARS);
  EXPECT_EQ(r.IsSeparator(','), 0);
  EXPECT_EQ(r.IsSeparator('!'), 1);
  EXPECT_EQ(r.IsSeparator('\t'), 1);
}

TEST(TaggedTextReaderTest, TokenizeInPlace)
{
  CTaggedTextReader r;
  char line[] = "  Cyan\t 1  1 55";
  int starts[100];
  int count = -1;
  // A run of blanks and tabs counts as one separator. Each token is ended inside line itself,
  // which is why the offsets can be compared as C strings.
  r.Tokenize(line, static_cast<int>(sizeof line - 1), starts, &count);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(line + starts[0], "Cyan");
  EXPECT_STREQ(line + starts[1], "1");
  EXPECT_STREQ(line + starts[3], "55");

  r.Tokenize(line, 0, starts, &count);
  EXPECT_EQ(count, 0);

  // More tokens than room: the extra ones are not recorded.
  std::string many;
  for (int i = 0; i < 150; ++i)
    many += "t ";
  int few[10];
  // The limit of 10 matches the array; without it the 150 tokens would be written past its end.
  r.Tokenize(many.data(), static_cast<int>(many.size()), few, &count, 10);
  EXPECT_EQ(count, 10);
}

} // namespace
