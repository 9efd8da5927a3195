#pragma once
// The text handling the colour data files share (.clr, .cha): reading a small
// file whole, white-space separated tokens with strict numbers, numbers
// written in the C locale, and saving through a temporary beside the target.
#include <cstddef>
#include <string>
#include <string_view>

namespace colortext {

// Files of colour data are a few kilobytes; anything larger is not one.
constexpr std::size_t kMaxFileSize = 1 << 20;

// The largest magnitude a number of a colour data file may have. Real values
// are small (ink fractions, densities, L a b); the bound keeps every sum and
// square derived from them finite, and writers keep to it, so that every
// file the program writes reads back.
constexpr double kMaxNumber = 1e6;

// The whole file into out, answered as the colour data readers answer: 0,
// -1 when the path is empty or the file cannot be opened, -2 when it is
// larger than kMaxFileSize.
int ReadWholeFile(const std::string& path, std::string& out);

// Tokens separated by spaces, tabs, line ends (either kind), vertical tabs
// and form feeds.
class CTokenReader
{
public:
  explicit CTokenReader(std::string_view text) : m_text(text) {}

  // False at the end of the text.
  bool Next(std::string_view& token);
  // An optional sign and decimal digits, within int; false otherwise or at
  // the end.
  bool NextInt(int& value);
  // Decimal with an optional sign, fraction and exponent ("1", "-.5",
  // "2.5e-3"), at most kMaxNumber in magnitude. No "inf", "nan" or
  // hexadecimal forms.
  bool NextNumber(double& value);
  void Restart() { m_pos = 0; }

private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

// The head of a .clr file: the version token when there is one ("Ver2" or
// "Ver3", any case; otherwise reading starts again at the first token), the
// printer name and the channel count (0 or more). False when it does not
// read.
bool ReadColorFileHead(CTokenReader& in, std::string_view& printer, int& channels);

// printf's "%*.*f" in the C locale, whatever the process's locale.
std::string FormatFixed(double value, int width, int precision);

// Writes data to a temporary file beside path and renames it over path (over
// the file a link at path names, keeping the link), so that a failure or a
// kill leaves the old file. The temporary is made as every save makes one
// (platform/core/SafeSave.h): created exclusively under an unforeseeable
// name, and the temporaries killed saves of path left are removed first.
// False on any failure (the temporary is removed).
bool ReplaceFile(const std::string& path, std::string_view data);

// ASCII comparison without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace colortext
