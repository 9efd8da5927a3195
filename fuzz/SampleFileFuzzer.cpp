// Fuzz target: the colour sample file reader (.sam, ParseSampleFile and
// ReadSampleFile), over the bytes and through a file.
//
// The two agree; a refused file leaves the caller's record as it was; a
// taken one has at least the paper row, tokens of at most 259 characters
// without white space, and a profile that fits before the length word;
// what was read writes out and reads back the same, and writing that again
// gives the same bytes.
#include "fuzz/FuzzSupport.h"

#include "color/SampleFile.h"

#include <string_view>

using namespace fuzzsupport;

namespace {

bool IsToken(const std::string& token)
{
  if (token.empty() || token.size() > SAMPLE_TOKEN_MAX)
    return false;
  for (char c : token)
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f')
      return false;
  return true;
}

} // namespace

ORVO_FUZZ_TARGET(sam_file)
{
  if (size > kMaxImageInput)
    return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  SAMPLEFILE parsed;
  parsed.profilePath = "untouched";
  const int result = ParseSampleFile(bytes, parsed);
  Check(result == 0 || result == -2, "an answer other than 0 or -2");

  const std::string path = PrivatePath("input.sam");
  WriteFile(path, data, size);
  SAMPLEFILE read;
  Check(ReadSampleFile(path, read) == result, "the file and the bytes read differently");
  if (result != 0)
  {
    Check(parsed.profilePath == "untouched" && parsed.rows.empty(), "a refused file changed the record");
    return 0;
  }
  Check(read.rows == parsed.rows && read.profile == parsed.profile && read.profilePath == parsed.profilePath,
        "the file and the bytes read differently");
  Check(!parsed.rows.empty(), "a file taken without the paper row");
  Check(parsed.profile.size() + 4 <= size, "a profile larger than the file");
  Check(IsToken(parsed.profilePath), "a profile path that is no token");
  for (const SAMPLEROW& row : parsed.rows)
    for (const std::string& cell : row)
      Check(IsToken(cell), "a cell that is no token");

  const std::string written = FormatSampleFile(parsed);
  SAMPLEFILE back;
  Check(ParseSampleFile(written, back) == 0, "a written file that does not read");
  Check(back.rows == parsed.rows && back.profile == parsed.profile && back.profilePath == parsed.profilePath,
        "a written file that reads back otherwise");
  Check(FormatSampleFile(back) == written, "writing what was read back gives other bytes");
  return 0;
}
