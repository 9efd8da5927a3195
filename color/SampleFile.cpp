#include "color/SampleFile.h"

#include "color/ColorDataText.h"
#include "color/InkMeasureTable.h"
#include "color/ProfileChoice.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/RegularFile.h"
#include "platform/core/Profile.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using colortext::EqualsNoCase;
using colortext::FormatFixed;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
// A sample file holds a few hundred rows and one profile; printer profiles
// stay well below this.
constexpr std::size_t kMaxSampleFile = 16u << 20;

double TextNumber(const std::string& text)
{
  const double v = CLocaleStrtod(text.c_str());
  return std::isfinite(v) ? v : 0.0;
}

bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// The next white-space separated token of text from pos; false at the end.
bool NextToken(std::string_view text, std::size_t& pos, std::string_view& token)
{
  while (pos < text.size() && IsSpace(text[pos]))
    ++pos;
  if (pos >= text.size())
    return false;
  const std::size_t start = pos;
  while (pos < text.size() && !IsSpace(text[pos]))
    ++pos;
  token = text.substr(start, pos - start);
  return true;
}

// The whole file when it is a regular file not larger than limit; false
// otherwise (a FIFO named by a sample file would block the load).
bool ReadFileBytes(const std::string& path, std::string& out, std::size_t limit)
{
  return !path.empty() && ReadRegularFile(path, out, limit);
}

} // namespace

std::string FormatSampleFile(const SAMPLEFILE& sample)
{
  std::string text;
  for (char c : sample.profilePath)
    if (c != ' ')
      text += c;
  // An empty first line would leave the row count to be read as the path.
  if (text.empty())
    text = "-";
  text += "\r\n" + std::to_string(sample.rows.size()) + "\r\n";
  for (const SAMPLEROW& row : sample.rows)
  {
    for (size_t i = 0; i < row.size(); ++i)
    {
      if (i > 0)
        text += "\t ";
      text += row[i].empty() ? std::string("-") : row[i];
    }
    text += "\r\n";
  }
  text += sample.profile;
  const auto length = static_cast<uint32_t>(sample.profile.size());
  for (int shift = 0; shift < 32; shift += 8)
    text += static_cast<char>((length >> shift) & 0xFF);
  return text;
}

int ParseSampleFile(std::string_view bytes, SAMPLEFILE& out)
{
  if (bytes.size() < 4)
    return -2;
  const auto* tail = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size() - 4);
  const uint32_t length = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (static_cast<uint32_t>(tail[3]) << 24);
  // The profile lies between the text and the length word, never before the
  // file's start.
  if (length > bytes.size() - 4)
    return -2;
  const std::size_t textEnd = bytes.size() - 4 - length;
  const std::string_view text = bytes.substr(0, textEnd);

  SAMPLEFILE file;
  std::size_t pos = 0;
  std::string_view token;
  auto next = [&]() { return NextToken(text, pos, token) && token.size() <= SAMPLE_TOKEN_MAX; };
  if (!next())
    return -2;
  file.profilePath.assign(token);
  if (!next())
    return -2;
  int count = 0;
  {
    colortext::CTokenReader reader(token);
    if (!reader.NextInt(count) || count < 1)
      return -2;
  }
  // Every row needs eight tokens of the text part: a count beyond what the
  // text could hold is refused before anything is reserved.
  if (static_cast<std::size_t>(count) > text.size() / 16 + 1)
    return -2;
  // Rows are made as they are read: a count the text cannot back costs no
  // more than the rows it holds.
  file.rows.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), 1024));
  for (int r = 0; r < count; ++r)
  {
    SAMPLEROW& row = file.rows.emplace_back();
    for (std::string& cell : row)
    {
      if (!next())
        return -2;
      cell.assign(token);
    }
  }
  file.profile.assign(bytes.substr(textEnd, length));
  out = std::move(file);
  return 0;
}

int ReadSampleFile(const std::string& path, SAMPLEFILE& out)
{
  std::string bytes;
  if (!ReadFileBytes(path, bytes, kMaxSampleFile))
    return -1;
  return ParseSampleFile(bytes, out);
}

int WriteSampleFile(const std::string& path, const std::string& profilePath, const std::vector<SAMPLEROW>& rows,
                    const std::string& profileFile)
{
  SAMPLEFILE sample;
  sample.profilePath = profilePath;
  sample.rows = rows;
  if (!ReadFileBytes(FindFileNoCase(profileFile), sample.profile, kMaxSampleFile))
    sample.profile.clear();
  if (path.empty())
    return -1;
  return colortext::ReplaceFile(path, FormatSampleFile(sample)) ? 0 : -1;
}

std::string RestoreSampleProfile(const SAMPLEFILE& sample, const std::string& programFolder)
{
  if (!FindFileNoCase(sample.profilePath).empty())
    return sample.profilePath;
  if (sample.profile.empty())
    return std::string();
  const std::string path = programFolder.empty() ? std::string("Sample.icm") : programFolder + "/Sample.icm";
  return colortext::ReplaceFile(path, sample.profile) ? path : std::string();
}

int CmykBytePercent(BYTE value)
{
  return value * 100 / 255;
}

std::string BlockMeasureProfilePath(const std::string& programFolder)
{
  // The profile choice writes "default" for the shipped profile; an empty
  // key means the same.
  return ResolveProfileSetting(GetProfileString(ICC_PROFILE_SECTION, OUTPUT_CMYK_PROFILE_KEY, ""),
                               PROFILE_LIST_OUTPUT_CMYK, programFolder);
}

CBlockMeasureTable::CBlockMeasureTable()
{
  InitPaperRow();
}

bool CBlockMeasureTable::SetProfile(const std::string& path, bool reload)
{
  if (!reload && !m_strProfilePath.empty() && EqualsNoCase(path, m_strProfilePath))
    return false;
  COutputIccProfile profile;
  if (!profile.Open(path) || !profile.IsValid() || !profile.CreateLabTransforms(TYPE_CMYK_8, INTENT_PERCEPTUAL, 3) ||
      !profile.m_hFromLab)
    return false;
  // The profile held is replaced only by one that converts.
  std::swap(m_profile.m_hProfile, profile.m_hProfile);
  std::swap(m_profile.m_hToLab, profile.m_hToLab);
  std::swap(m_profile.m_hFromLab, profile.m_hFromLab);
  m_strProfilePath = path;
  for (size_t r = 1; r < m_rows.size(); ++r)
    ConvertRow(r);
  return true;
}

bool CBlockMeasureTable::LabToCmyk(double L, double a, double b, int cmyk[4]) const
{
  if (!m_profile.m_hFromLab)
    return false;
  unsigned short lab16[3];
  LabToLab16(L, a, b, lab16);
  BYTE device[4] = {};
  m_profile.LabToDevice(lab16, device, 1);
  for (int i = 0; i < 4; ++i)
    cmyk[i] = CmykBytePercent(device[i]);
  return true;
}

void CBlockMeasureTable::ConvertRow(size_t row)
{
  BLOCKMEASUREROW& r = m_rows[row];
  int cmyk[4];
  if (!LabToCmyk(TextNumber(r[2]), TextNumber(r[3]), TextNumber(r[4]), cmyk))
  {
    // Without a profile nothing is known of the inks: a mark, not a zero a
    // colourist could take for a measured value.
    for (int i = 0; i < 4; ++i)
      r[static_cast<size_t>(5 + i)] = "-";
    return;
  }
  for (int i = 0; i < 4; ++i)
    r[static_cast<size_t>(5 + i)] = std::to_string(cmyk[i]);
}

void CBlockMeasureTable::InitPaperRow()
{
  m_rows.assign(1, BLOCKMEASUREROW{"P", "", "100", "0", "0", "0", "0", "0", "0"});
  m_color.assign(1, kWhite);
}

void CBlockMeasureTable::AddMeasurements(const ColorMeterSample* samples, int count, int bPaper)
{
  if (!samples || count < 1)
    return;
  if (bPaper)
  {
    const ColorMeterSample& s = samples[0];
    m_rows[0][2] = FormatFixed(s.L, 7, 2);
    m_rows[0][3] = FormatFixed(s.a, 7, 3);
    m_rows[0][4] = FormatFixed(s.b, 7, 3);
    m_color[0] = kWhite;
    return;
  }
  for (int i = 0; i < count; ++i)
  {
    const ColorMeterSample& s = samples[i];
    BLOCKMEASUREROW row;
    row[0] = std::to_string(m_rows.size());
    row[2] = FormatFixed(s.L, 7, 3);
    row[3] = FormatFixed(s.a, 7, 3);
    row[4] = FormatFixed(s.b, 7, 3);
    m_rows.push_back(row);
    m_color.push_back(LabDisplayColor(s.L, s.a, s.b));
    ConvertRow(m_rows.size() - 1);
    m_swatch[0] = s.L;
    m_swatch[1] = s.a;
    m_swatch[2] = s.b;
  }
}

void CBlockMeasureTable::DeleteRow(int row)
{
  if (row < 1 || row >= GetRowCount())
    return;
  m_rows.erase(m_rows.begin() + row);
  m_color.erase(m_color.begin() + row);
  for (size_t r = 1; r < m_rows.size(); ++r)
    m_rows[r][0] = std::to_string(r);
}

void CBlockMeasureTable::ShowRow(int row)
{
  if (row < 0 || row >= GetRowCount())
    return;
  const BLOCKMEASUREROW& r = m_rows[static_cast<size_t>(row)];
  if (r[2].empty())
  {
    m_swatch[0] = -10000;
    return;
  }
  m_swatch[0] = TextNumber(r[2]);
  m_swatch[1] = TextNumber(r[3]);
  m_swatch[2] = TextNumber(r[4]);
}

void CBlockMeasureTable::LoadRows(const std::vector<SAMPLEROW>& rows)
{
  InitPaperRow();
  m_swatch[0] = 100;
  m_swatch[1] = 0;
  m_swatch[2] = 0;
  for (size_t r = 0; r < rows.size(); ++r)
  {
    const SAMPLEROW& in = rows[r];
    BLOCKMEASUREROW row{r == 0 ? std::string("P") : in[0], "", in[1], in[2], in[3], in[4], in[5], in[6], in[7]};
    if (r == 0)
    {
      m_rows[0] = row;
      continue;
    }
    m_swatch[0] = std::trunc(TextNumber(in[1]));
    m_swatch[1] = std::trunc(TextNumber(in[2]));
    m_swatch[2] = std::trunc(TextNumber(in[3]));
    m_rows.push_back(row);
    m_color.push_back(LabDisplayColor(m_swatch[0], m_swatch[1], m_swatch[2]));
  }
}

std::vector<SAMPLEROW> CBlockMeasureTable::GetSampleRows() const
{
  std::vector<SAMPLEROW> rows;
  rows.reserve(m_rows.size());
  for (const BLOCKMEASUREROW& r : m_rows)
    rows.push_back({r[0], r[2], r[3], r[4], r[5], r[6], r[7], r[8]});
  return rows;
}
