// Fuzz target: the serial colorimeter's line assembly (CMinoltaLineBuffer)
// and line parser, as its worker meets them: arbitrary bytes arriving in reads
// of any size, every complete line handed to the meter's OnLine.
//
// Input: the read size (1 + first byte, so 1..256 bytes a read), then the
// byte stream.
//
// Every line handed on is 1..512 bytes and ends in its only line feed; the
// bytes kept for the next read stay below 512; a line the parser takes gives
// a record of one sample that is not the paper.
#include "fuzz/FuzzSupport.h"

#include "color/MinoltaMeter.h"

#include <algorithm>
#include <cstring>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(minolta_line)
{
  if (size < 1 || size > kMaxTextInput)
    return 0;
  const std::size_t readSize = 1 + data[0];
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  std::size_t left = size - 1;

  // No message service is installed: boxes answer at once, results go
  // nowhere but the record.
  CMinoltaMeter meter;
  CMinoltaLineBuffer buffer;
  auto onLine = [&](char* line, int length) {
    Check(length >= 1 && static_cast<std::size_t>(length) <= CMinoltaLineBuffer::LINE_BYTES, "line length");
    Check(line[length - 1] == '\n', "line ends in its line feed");
    Check(std::memchr(line, '\n', static_cast<std::size_t>(length - 1)) == nullptr, "one line feed a line");
    double L, a, b;
    bool parsed = true;
    try
    {
      CMinoltaMeter::ParseLine(line, L, a, b);
    }
    catch (int error)
    {
      Check(error == 1, "parse failure is the integer 1");
      parsed = false;
    }
    const int before = meter.GetRecord().nCount;
    meter.OnLine(line, length);
    const METERRECORD record = meter.GetRecord();
    if (parsed)
      Check(record.nCount == 1 && record.bPaper == 0, "a parsed line gives one sample");
    else
      Check(record.nCount == before, "a broken line leaves the record");
  };
  while (left > 0)
  {
    const std::size_t n = std::min({left, readSize, buffer.Room()});
    Check(n > 0, "the buffer always has room for the next read");
    std::memcpy(buffer.Tail(), bytes, n);
    bytes += n;
    left -= n;
    buffer.Add(n, onLine);
    Check(buffer.Fill() < CMinoltaLineBuffer::LINE_BYTES, "kept bytes stay below a full buffer");
  }
  return 0;
}
