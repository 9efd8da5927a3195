#include "color/ChannelSetFile.h"

#include "color/ColorData.h"
#include "color/ColorDataText.h"

#include <algorithm>


using colortext::CTokenReader;
using colortext::EqualsNoCase;
using colortext::FormatFixed;

namespace {

CHANNELSETRECORD NoneRecord()
{
  CHANNELSETRECORD none;
  none.name = "N";
  none.flag2 = "n";
  none.flag3 = "n";
  return none;
}

// Unversioned files hold no densities: each step's is the colour-difference
// path from the paper through the steps before it, and the limit is the
// last step's.
void DensitiesFromColourDifferences(CHANNELSETRECORD& r, double L, double a, double b)
{
  double density = 0.0;
  double prev[3] = {L, a, b};
  for (int k = 0; k < r.steps; ++k)
  {
    double* v = r.values[k];
    density += DeltaE(prev[0], prev[1], prev[2], v[2], v[3], v[4]);
    v[1] = density;
    prev[0] = v[2];
    prev[1] = v[3];
    prev[2] = v[4];
  }
  r.limit = r.steps > 0 ? r.values[r.steps - 1][1] : 0.0;
}

} // namespace

int CChannelSetFile::ReadColorFile(const std::string& path)
{
  std::string text;
  if (path.empty() || colortext::ReadWholeFile(path, text) != 0)
    return 0;

  // Nothing of an earlier file may survive into this one: a field this file
  // does not reach reads as empty or zero, never as the last file's.
  auto clear = [this]() {
    m_strPrinter.clear();
    m_nCount = 0;
    for (CHANNELSETRECORD& r : m_records)
      r = CHANNELSETRECORD{};
    m_dPaperBase = m_dPaperL = m_dPaperA = m_dPaperB = 0.0;
  };
  clear();
  CTokenReader in(text);
  std::string_view token;
  m_nVersion = 1;
  if (in.Next(token) && EqualsNoCase(token, "Ver3"))
    m_nVersion = 3;
  else if (EqualsNoCase(token, "Ver2"))
    m_nVersion = 2;
  else
    in.Restart();

  // Reads the file's fields in order; false where a token is missing or not
  // the number expected. The counts, and channel records fewer than the
  // count, refuse the file: a channel without its name and flags would be
  // written back as a line that shifts every field after it.
  bool refused = false;
  int records = 0;
  auto readFields = [&]() -> bool {
    if (!in.Next(token))
      return false;
    m_strPrinter.assign(token);
    int count = 0;
    if (!in.NextInt(count))
      return false;
    if (count < 0 || count > MAX_CHANNELS)
    {
      refused = true;
      return false;
    }
    m_nCount = count;
    if (!in.Next(token)) // the halftone mode, not kept
      return false;
    for (int c = 0; c < m_nCount; ++c)
    {
      CHANNELSETRECORD& r = m_records[c];
      std::string_view name, flag2, flag3;
      if (!in.Next(name) || !in.Next(flag2) || !in.Next(flag3))
        return false;
      r.name.assign(name);
      r.flag2.assign(flag2);
      r.flag3.assign(flag3);
      ++records;
    }
    if (m_nVersion == 3 && !in.NextNumber(m_dPaperBase))
      return false;
    if (!in.NextNumber(m_dPaperL) || !in.NextNumber(m_dPaperA) || !in.NextNumber(m_dPaperB))
      return false;
    if (m_nVersion == 2)
      m_dPaperBase = 0.0;
    for (int c = 0; c < m_nCount; ++c)
    {
      CHANNELSETRECORD& r = m_records[c];
      int steps = 0;
      if (!in.NextInt(steps))
        return false;
      if (steps < 0 || steps > CHANNELSETRECORD::MAX_STEPS)
      {
        refused = true;
        return false;
      }
      r.steps = steps;
      if (m_nVersion >= 2 && !in.NextNumber(r.limit))
        return false;
      for (int k = 0; k < steps; ++k)
      {
        double* v = r.values[k];
        if (!in.NextNumber(v[0]) || (m_nVersion >= 2 && !in.NextNumber(v[1])) || !in.NextNumber(v[2]) ||
            !in.NextNumber(v[3]) || !in.NextNumber(v[4]))
          return false;
      }
    }
    return true;
  };
  readFields();
  if (refused || records < m_nCount)
  {
    clear();
    return 0;
  }
  if (m_nVersion == 1)
    for (int c = 0; c < m_nCount; ++c)
      DensitiesFromColourDifferences(m_records[c], m_dPaperL, m_dPaperA, m_dPaperB);
  m_records[m_nCount] = NoneRecord();
  return 1;
}

std::vector<std::string> CChannelSetFile::ItemTexts() const
{
  std::vector<std::string> texts;
  for (int c = 0; c < m_nCount; ++c)
  {
    std::string text = m_records[c].name;
    for (int e = 0; e < c; ++e)
      if (EqualsNoCase(m_records[e].name, m_records[c].name))
      {
        text += " (" + std::to_string(c + 1) + ")";
        break;
      }
    texts.push_back(std::move(text));
  }
  return texts;
}

std::string CChannelSetFile::Format(const std::vector<int>& sources) const
{
  static const CHANNELSETRECORD none = NoneRecord();
  auto source = [&](int k) -> const CHANNELSETRECORD& {
    const int s = k < static_cast<int>(sources.size()) ? sources[k] : NONE;
    return s >= 0 && s < m_nCount ? m_records[s] : none;
  };
  // Within the readers' bound, so that whatever was read (or summed from an
  // unversioned file's colours) reads back.
  auto number = [](double v) {
    return FormatFixed(std::clamp(v, -colortext::kMaxNumber, colortext::kMaxNumber), 12, 4);
  };

  std::string out = "Ver3\r\n" + m_strPrinter + "\t" + std::to_string(m_nCount) + "\r\nErrorDiffusion\r\n";
  for (int k = 0; k < m_nCount; ++k)
  {
    const CHANNELSETRECORD& r = source(k);
    out += r.name + "\t" + r.flag2 + "\t" + r.flag3 + " \r\n";
  }
  out += number(m_dPaperBase) + " " + number(m_dPaperL) + " " + number(m_dPaperA) + " " + number(m_dPaperB) + "\r\n";
  for (int k = 0; k < m_nCount; ++k)
  {
    const CHANNELSETRECORD& r = source(k);
    out += std::to_string(r.steps) + " \r\n" + number(r.limit) + " \r\n";
    for (int s = 0; s < r.steps; ++s)
    {
      const double* v = r.values[s];
      out += number(v[0]) + " " + number(v[1]) + " " + number(v[2]) + " " + number(v[3]) + " " + number(v[4]) + "\r\n";
    }
  }
  return out;
}

int CChannelSetFile::WriteColorFile(const std::string& path, const std::vector<int>& sources) const
{
  if (path.empty() || !colortext::ReplaceFile(path, Format(sources)))
    return -1;
  return 0;
}
