#include "patterns/TieMethod.h"

#include "platform/core/CLocaleText.h"
#include "platform/core/Profile.h"
#include "platform/core/ProfileWrites.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>

namespace {

const char* const kGeneral = "GENERAL";

// One %d conversion as scanf does it: blanks, an optional sign, at least one
// digit. Values beyond the int range stop at its ends.
bool ScanInt(std::string_view text, std::size_t& pos, int& value)
{
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
    ++pos;
  std::size_t p = pos;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-'))
    negative = text[p++] == '-';
  if (p >= text.size() || !std::isdigit(static_cast<unsigned char>(text[p])))
    return false;
  long long v = 0;
  while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])))
  {
    v = std::min<long long>(v * 10 + (text[p] - '0'), 1LL << 32);
    ++p;
  }
  v = negative ? -v : v;
  value = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
  pos = p;
  return true;
}

// Reads up to three integers separated as the separator says: ',' must be
// the very next character, ' ' takes any run of blanks (or none). Stops at
// the first conversion that fails, as scanf does.
void ScanThree(const std::string& text, char separator, int values[3])
{
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i)
  {
    if (i > 0)
    {
      if (separator == ',')
      {
        if (pos >= text.size() || text[pos] != ',')
          return;
        ++pos;
      }
      else
      {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
          ++pos;
      }
    }
    int v = 0;
    if (!ScanInt(text, pos, v))
      return;
    values[i] = v;
  }
}

std::string MethodSection(int k)
{
  return "Method" + std::to_string(k);
}

// The numbers k in 1..count of the sections named "Method<k>" (case as the
// profile functions match it, no leading zeros), ascending and unique.
std::vector<long long> PresentMethodSections(const std::string& path, long long count)
{
  std::vector<long long> present;
  for (const std::string& name : GetPrivateProfileSectionNames(path.c_str()))
  {
    if (name.size() < 7 || name.size() > 16)
      continue;
    std::string lower = name.substr(0, 6);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower != "method" || name[6] == '0')
      continue;
    long long k = 0;
    const char* first = name.data() + 6;
    const char* last = name.data() + name.size();
    auto [end, ec] = std::from_chars(first, last, k);
    if (ec == std::errc() && end == last && k >= 1 && k <= count)
      present.push_back(k);
  }
  std::sort(present.begin(), present.end());
  present.erase(std::unique(present.begin(), present.end()), present.end());
  return present;
}

// The section numbers worth reading, ascending: every present one and the
// first absent one, which stands for all absent ones since they read the
// same defaults (a later one only repeats its colour and is refused).
std::vector<long long> MethodSectionsToRead(const std::string& path, long long count)
{
  std::vector<long long> read = PresentMethodSections(path, count);
  long long absent = 1;
  for (long long k : read)
  {
    if (k != absent)
      break;
    ++absent;
  }
  if (absent <= count)
    read.insert(std::lower_bound(read.begin(), read.end(), absent), absent);
  return read;
}

} // namespace

double NormalizeTieAngle(double angle)
{
  // fmod takes the whole turns off exactly, so the loops below run at most
  // once whatever the size of the angle.
  angle = std::fmod(angle, 360.0);
  while (angle > 180.0)
    angle -= 360.0;
  while (angle < -180.0)
    angle += 360.0;
  return angle;
}

std::string FormatTieMethodLine(const TieLayoutMethod& m)
{
  return CLocaleFormat("%6d      %8.2lf      (%6ld,%6ld)  =>  (%6ld,%6ld)", m.nColorNo, m.dAngle,
                       static_cast<long>(m.nFromX), static_cast<long>(m.nFromY), static_cast<long>(m.nToX),
                       static_cast<long>(m.nToY));
}

int CTieMethodList::Insert(const TieLayoutMethod& method)
{
  if (IsFull() || method.nColorNo < 1 || !std::isfinite(method.dAngle))
    return -1;
  auto at = std::find_if(m_methods.begin(), m_methods.end(),
                         [&](const TieLayoutMethod& m) { return m.nColorNo >= method.nColorNo; });
  if (at != m_methods.end() && at->nColorNo == method.nColorNo)
    return -1;
  TieLayoutMethod copy = method;
  copy.dAngle = NormalizeTieAngle(copy.dAngle);
  const auto inserted = m_methods.insert(at, copy);
  return static_cast<int>(inserted - m_methods.begin());
}

TieLayoutMethod CTieMethodList::RemoveAt(int index)
{
  TieLayoutMethod removed = m_methods[index];
  m_methods.erase(m_methods.begin() + index);
  return removed;
}

bool CTieMethodList::Contains(int colorNo) const
{
  return std::any_of(m_methods.begin(), m_methods.end(),
                     [&](const TieLayoutMethod& m) { return m.nColorNo == colorNo; });
}

BOOL CTieMethodList::ReadMethodFile(const std::string& path)
{
  if (path.empty())
    return FALSE;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > static_cast<std::uintmax_t>(TIE_MAX_FILE_BYTES))
    return FALSE;
  const char* file = path.c_str();
  if (static_cast<int>(GetPrivateProfileInt(kGeneral, "TieMethod", 0, file)) != TIE_FILE_MARK)
    return FALSE;
  const long long count = static_cast<int>(GetPrivateProfileInt(kGeneral, "MethodCount", 0, file));
  m_methods.clear();
  for (long long k : MethodSectionsToRead(path, count))
  {
    if (IsFull())
      break;
    const std::string section = MethodSection(static_cast<int>(k));
    const char* s = section.c_str();
    TieLayoutMethod m;
    m.nColorNo = static_cast<int>(GetPrivateProfileInt(s, "ColorNo", 1, file));
    if (m.nColorNo <= 0)
      continue;
    // The profile functions give the default for an empty value: only the
    // key list tells an empty Angle (skipped) from a missing one (45.0).
    std::string angle = GetPrivateProfileString(s, "Angle", "", file);
    if (angle.empty())
    {
      const std::vector<std::string> keys = GetPrivateProfileKeys(s, file);
      const bool present = std::any_of(keys.begin(), keys.end(), [](const std::string& key) {
        return key.size() == 5 && std::equal(key.begin(), key.end(), "angle",
                                             [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
      });
      if (present)
        continue;
      angle = "45.0";
    }
    m.dAngle = CLocaleStrtod(angle.c_str());
    if (!std::isfinite(m.dAngle))
      continue;
    m.nFromX = static_cast<int>(GetPrivateProfileInt(s, "FromX", 0, file));
    m.nFromY = static_cast<int>(GetPrivateProfileInt(s, "FromY", 0, file));
    m.nToX = static_cast<int>(GetPrivateProfileInt(s, "ToX", 0, file));
    m.nToY = static_cast<int>(GetPrivateProfileInt(s, "ToY", 0, file));
    Insert(m);
  }
  return TRUE;
}

BOOL CTieMethodList::WriteMethodFile(const std::string& path) const
{
  if (path.empty())
    return FALSE;
  // One write of the whole list: a save killed half-way leaves the old list
  // or the new one, never old methods under the new count.
  std::vector<PROFILEWRITE> writes = {{kGeneral, "TieMethod", std::to_string(TIE_FILE_MARK)},
                                      {kGeneral, "MethodCount", std::to_string(GetCount())}};
  for (int k = 0; k < GetCount(); ++k)
  {
    const TieLayoutMethod& m = m_methods[k];
    const std::string s = MethodSection(k + 1);
    writes.push_back({s, "ColorNo", std::to_string(m.nColorNo)});
    writes.push_back({s, "Angle", CLocaleFormat("%lf", m.dAngle)});
    writes.push_back({s, "FromX", std::to_string(m.nFromX)});
    writes.push_back({s, "FromY", std::to_string(m.nFromY)});
    writes.push_back({s, "ToX", std::to_string(m.nToX)});
    writes.push_back({s, "ToY", std::to_string(m.nToY)});
  }
  return WritePrivateProfileStrings(writes, path.c_str());
}

TIESOLIDCOLORS ParseSolidColors(const std::string& text)
{
  TIESOLIDCOLORS c;
  ScanThree(text, ',', c.n);
  ScanThree(text, ' ', c.n);
  if (c.n[1] <= 0)
  {
    c.n[1] = c.n[2];
    c.n[2] = -1;
  }
  if (c.n[0] <= 0)
  {
    c.n[0] = c.n[1];
    c.n[1] = c.n[2];
    c.n[2] = -1;
  }
  return c;
}

std::string FormatSolidColors(const TIESOLIDCOLORS& c)
{
  char text[48] = "";
  if (c.n[0] > 0 && c.n[1] > 0 && c.n[2] > 0)
    std::snprintf(text, sizeof text, "%d,%d,%d", c.n[0], c.n[1], c.n[2]);
  else if (c.n[0] > 0 && c.n[1] > 0)
    std::snprintf(text, sizeof text, "%d,%d", c.n[0], c.n[1]);
  else if (c.n[0] > 0)
    std::snprintf(text, sizeof text, "%d", c.n[0]);
  return text;
}
