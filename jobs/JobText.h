#pragma once
// Numbers and words of the job (.pjf) and template (.ptf) files. The files
// are text written as "%d" and "%lf" (six decimals) with the C locale's
// decimal point, whatever locale the process runs in: a job saved on a
// desktop with a comma decimal must read back anywhere. Reading goes through
// the whole file in memory; every malformed or out-of-range value throws
// IDS_FILE_BAD_DATA (57368), never half a value.
#include "platform/core/Types.h"

#include <cstddef>
#include <string>
#include <string_view>

// out += value as "%d".
void AppendJobInt(std::string& out, long long value);
// out += value as "%lf": fixed, six decimals, '.' as the decimal point.
void AppendJobDouble(std::string& out, double value);
// A whole profile or file value read like "%lf": leading blanks, an optional
// sign, a decimal number; what follows the number is ignored. False when no
// finite number starts the text.
bool ParseJobDouble(std::string_view text, double* out);

class CJobTextReader
{
public:
  explicit CJobTextReader(std::string_view bytes) : m_text(bytes) {}

  // "%d": blanks (line ends included) are skipped; a value outside int
  // throws.
  int ReadInt();
  // "%lf"; infinities and NaN throw.
  double ReadDouble();
  // "%s": the next run of non-blank characters; throws at the end.
  std::string ReadWord();
  // The next word, or false at the end of the text (nothing consumed).
  bool TryReadWord(std::string* word);
  // The characters up to the line end, which is consumed; a carriage return
  // before it is dropped (files written on Windows). At the end of the text:
  // what is left.
  std::string ReadRestOfLine();
  // Exactly count raw bytes, or throws.
  std::string_view ReadBytes(std::size_t count);
  // True when nothing but blanks is left.
  bool AtEnd();

  std::size_t Tell() const { return m_pos; }
  void Seek(std::size_t pos) { m_pos = pos < m_text.size() ? pos : m_text.size(); }
  std::size_t Remaining() const { return m_text.size() - m_pos; }

private:
  void SkipBlanks();
  std::string_view m_text;
  std::size_t m_pos = 0;
};
