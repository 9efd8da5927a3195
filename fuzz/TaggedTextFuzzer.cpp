// Fuzz target: the line and token reader of the tagged text files
// (CTaggedTextReader) with line buffers and token arrays of every small size,
// which the ink definition file alone never tries.
//
// Input: the line buffer size (1..64), the token capacity (0..15), the
// number of extra separators and comment characters (0..7 each) and those
// characters, then the text. Buffers are exactly as large as given, so an
// overrun shows.
//
// Every line read fits its buffer and is terminated, holds no line end and
// no comment character, and ends in no tab; every token recorded starts
// inside the line, after the one before, on a character that is no separator.
#include "fuzz/FuzzSupport.h"

#include "color/TaggedTextReader.h"

#include <cstdio>
#include <cstring>
#include <memory>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(tagged_text)
{
  if (size < 3 || size > kMaxTextInput)
    return 0;
  const int bufferSize = 1 + data[0] % 64;
  const int capacity = data[1] % 16;
  const int separators = data[2] & 7, comments = (data[2] >> 4) & 7;
  std::size_t pos = 3;
  if (size < pos + separators + comments)
    return 0;
  CTaggedTextReader reader;
  reader.AddSeparators(reinterpret_cast<const char*>(data + pos), separators);
  pos += separators;
  const char* commentChars = reinterpret_cast<const char*>(data + pos);
  reader.AddCommentChars(commentChars, comments);
  pos += comments;

  if (pos == size)
    return 0; // fmemopen takes no empty buffer
  std::unique_ptr<char[]> text(new char[size - pos]);
  std::memcpy(text.get(), data + pos, size - pos);
  std::FILE* f = ::fmemopen(text.get(), size - pos, "r");
  if (!f)
    return 0;
  std::unique_ptr<char[]> buf(new char[bufferSize]);
  std::unique_ptr<int[]> starts(new int[capacity + 1]);
  // Each read consumes at least one byte, or ends the file.
  for (std::size_t lines = 0; lines <= size; ++lines)
  {
    int len = reader.ReadCleanLine(f, buf.get(), bufferSize);
    Check(len >= 0 && len < bufferSize && buf[len] == '\0', "a line that overruns its buffer");
    for (int i = 0; i < len; ++i)
    {
      Check(buf[i] != '\n' && buf[i] != '\r', "a line end inside a line");
      Check(std::memchr(commentChars, buf[i], comments) == nullptr, "a comment character left in a line");
    }
    Check(len == 0 || buf[len - 1] != '\t', "a line ending in a tab");
    int count = -1;
    reader.Tokenize(buf.get(), len, starts.get(), &count, capacity);
    Check(count >= 0 && count <= capacity, "more tokens than the caller has room for");
    for (int i = 0; i < count; ++i)
      Check(starts[i] >= (i > 0 ? starts[i - 1] + 1 : 0) && starts[i] < len && !reader.IsSeparator(buf[starts[i]]),
            "a token outside its line or on a separator");
    if (std::feof(f))
      break;
  }
  std::fclose(f);
  return 0;
}
