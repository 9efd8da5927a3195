/*
 * Moves a pattern between its file, its byte form and the fixed arrays of CPatternShape. Loading
 * runs from ReadPatternFile through ParsePatternFile into SetPattern; saving runs from GetPattern
 * through FormatPatternFile to a safe save. Counts are limited before they size a copy or a loop,
 * and stroke lists taken from a shape or a file are cut by CountValidStrokes, so a damaged file
 * ends as a shorter or empty pattern.
 */
#include "tools/shapes/PatternFile.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Profile.h"
#include "platform/core/SafeSave.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
constexpr char kMagic[9] = {'Z', 'u', '2', '0', '.', 'd', 'a', 't', '\0'};
constexpr std::size_t kMagicSize = sizeof kMagic;

// Little-endian fields read with the end of the data in view: a field that
// does not fit is a short read.
class FieldReader
{
public:
  FieldReader(const BYTE* data, std::size_t size) : m_p(data), m_left(size) {}
  // A failed read moves nothing and leaves *out as it was; the position advances only after four
  // whole bytes.
  bool Int(std::int32_t* out)
  {
    if (m_left < 4)
      return false;
    *out = GetLE32s(m_p);
    m_p += 4;
    m_left -= 4;
    return true;
  }
private:
  const BYTE* m_p;
  std::size_t m_left;
};

void AppendInt(std::string& out, std::int32_t v)
{
  BYTE b[4];
  PutLE32(b, static_cast<std::uint32_t>(v));
  out.append(reinterpret_cast<const char*>(b), 4);
}
} // namespace

// Counting stops at the first bad stroke even if good ones follow: with 5 points, {0,3}, {2,4},
// {1,1} gives 1, because 2 + 4 runs past 5.
int CountValidStrokes(const PATTERNSTROKE* strokes, int nStrokes, int nPoints)
{
  int k = 0;
  while (k < nStrokes && IsValidStroke(strokes[k], nPoints))
    ++k;
  return k;
}

int CPatternShape::GetPattern(POINT* points, int* nPoints, int* drawMode, PATTERNSTROKE* strokes,
                              int* nStrokes) const
{
  const int n = std::clamp(m_nPoints, 0, kPatternMaxPoints);
  std::copy_n(m_aPoints, n, points);
  *nPoints = n;
  *drawMode = m_nDrawMode;
  // Both early returns leave *nStrokes untouched, so a caller has to set it beforehand or not use
  // it.
  if (m_nDrawMode == 0)
    return 1;
  if (n == 0)
    return 0;
  const int s = CountValidStrokes(m_aStrokes, std::clamp(m_nStroke, 0, kPatternMaxStrokes), n);
  // The extra entry is the one after the counted strokes; as s is at most 40, the copy stays
  // within the 41 entries of both arrays.
  if (strokes)
    std::copy_n(m_aStrokes, s + 1, strokes);
  *nStrokes = s;
  return 1;
}

void CPatternShape::SetPattern(const POINT* points, int n, const PATTERNSTROKE* strokes, int s)
{
  n = std::clamp(n, 0, kPatternMaxPoints);
  s = std::clamp(s, 0, kPatternMaxStrokes);
  std::copy_n(points, n, m_aPoints);
  m_nPoints = n;
  int kept = CountValidStrokes(strokes, s, n);
  std::copy_n(strokes, kept, m_aStrokes);
  // Example with 10 points and {0,4}, {2,6}, {5,9}: the third would end at 14, so the points are
  // cut to 5. The second now ends at 8, past the cut, and goes too, leaving one stroke and an open
  // entry {5,0}. The test kept < s comes first, so an empty list is never read.
  if (kept < s && strokes[kept].nStart >= 0 && strokes[kept].nStart < n)
  {
    m_nPoints = strokes[kept].nStart; // a stroke running past the points takes them with it
    // and with them any earlier stroke that reached into them
    kept = CountValidStrokes(m_aStrokes, kept, m_nPoints);
  }
  m_nStroke = kept;
  m_aStrokes[kept] = {m_nPoints, 0};
}

void CPatternShape::Clear()
{
  // The counts alone decide what is in use, so the old points may stay in the array.
  m_nPoints = 0;
  m_nStroke = 0;
  m_aStrokes[0] = {0, 0};
}

PatternFileData ParsePatternFile(const BYTE* data, std::size_t size)
{
  PatternFileData out;
  if (size < kMagicSize || std::memcmp(data, kMagic, kMagicSize) != 0)
    return out;
  FieldReader r(data + kMagicSize, size - kMagicSize);
  std::int32_t n = 0;
  if (!r.Int(&n) || n < 1 || n > kPatternMaxPoints)
    return out;
  std::vector<POINT> points(static_cast<std::size_t>(n));
  for (POINT& p : points)
    if (!r.Int(&p.x) || !r.Int(&p.y))
      return out;
  // The points are handed over before S is read, so a missing or bad S returns them alone. From
  // here on the count comes from n, as the local vector has been moved from.
  out.points = std::move(points);
  std::int32_t s = 0;
  if (!r.Int(&s) || s < 1 || s > kPatternMaxStrokes)
    return out;
  std::vector<PATTERNSTROKE> strokes(static_cast<std::size_t>(s));
  for (PATTERNSTROKE& st : strokes)
    if (!r.Int(&st.nStart) || !r.Int(&st.nCount))
      return {};
  strokes.resize(static_cast<std::size_t>(CountValidStrokes(strokes.data(), s, n)));
  out.strokes = std::move(strokes);
  return out;
}

std::string FormatPatternFile(const POINT* points, int n, const PATTERNSTROKE* strokes, int s)
{
  n = std::clamp(n, 0, kPatternMaxPoints);
  s = std::clamp(s, 0, kPatternMaxStrokes);
  std::string out(kMagic, kMagicSize);
  // Header, two counts and 8 bytes per entry: one point and one stroke make 9 + 8 + 16 = 33 bytes.
  out.reserve(kMagicSize + 8 + 8 * static_cast<std::size_t>(n + s));
  AppendInt(out, n);
  for (int i = 0; i < n; ++i)
  {
    AppendInt(out, points[i].x);
    AppendInt(out, points[i].y);
  }
  AppendInt(out, s);
  for (int i = 0; i < s; ++i)
  {
    AppendInt(out, strokes[i].nStart);
    AppendInt(out, strokes[i].nCount);
  }
  return out;
}

std::string PatternFilePath()
{
  return (std::filesystem::path(GetWindowsProfilePath()).parent_path() / "Zu20.dat").string();
}

PatternFileData ReadPatternFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return {};
  // The largest file the reader takes is 9 + 4 + 8000 + 4 + 320 bytes; more
  // is never looked at.
  constexpr std::size_t kMostRead = kMagicSize + 8 + 8 * (kPatternMaxPoints + kPatternMaxStrokes);
  std::vector<BYTE> bytes(kMostRead);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Trimmed to what was really read, so that a short file is parsed as short and not as padded
  // with zeros.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return ParsePatternFile(bytes.data(), bytes.size());
}

BOOL WritePatternFile(const std::string& path, const CPatternShape& shape)
{
  // Mode 0 has to leave before GetPattern, which would return 1 without giving a stroke count.
  if (shape.m_nDrawMode == 0)
    return TRUE;
  POINT points[kPatternMaxPoints];
  PATTERNSTROKE strokes[kPatternMaxStrokes + 1];
  int n = 0, mode = 0, s = 0;
  if (!shape.GetPattern(points, &n, &mode, strokes, &s))
  {
    // No points: the finished (empty) strokes are written all the same.
    s = CountValidStrokes(shape.m_aStrokes, std::clamp(shape.m_nStroke, 0, kPatternMaxStrokes), 0);
    std::copy_n(shape.m_aStrokes, s, strokes);
  }
  try
  {
    std::error_code ec;
    // With an error code, a folder that cannot be made does not throw here; the result is left to
    // the save.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    SaveFileSafely(path, FormatPatternFile(points, n, strokes, s));
    return TRUE;
  }
  catch (...)
  {
    return FALSE; // the old file stays; the page has nothing to tell the user
  }
}

void LoadPatternFile(const std::string& path, CPatternShape& shape)
{
  // A failed read arrives as two empty lists, so the shape is emptied rather than left with its
  // earlier pattern. Its draw mode and base point stay.
  const PatternFileData d = ReadPatternFile(path);
  shape.SetPattern(d.points.data(), static_cast<int>(d.points.size()), d.strokes.data(),
                   static_cast<int>(d.strokes.size()));
}
