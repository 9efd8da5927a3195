// Fuzz target: the pattern line tool's pattern file Zu20.dat
// (`ParsePatternFile`, `ReadPatternFile`) and the pattern it loads
// (`CPatternShape::SetPattern`, `GetPattern`), over the bytes and through a
// file; the same bytes also go to SetPattern as raw points and strokes,
// without the reader in front.
//
// Whatever the bytes, the pattern holds at most 1000 points and 40 strokes,
// every stroke handed on lies inside the points, the file reader agrees with
// the byte reader, and what was read writes out and reads back the same.
#include "fuzz/FuzzSupport.h"

#include "platform/core/ByteOrder.h"
#include "tools/shapes/PatternFile.h"

using namespace fuzzsupport;

namespace {

bool Same(const PatternFileData& a, const PatternFileData& b)
{
  if (a.points.size() != b.points.size() || a.strokes != b.strokes)
    return false;
  for (std::size_t i = 0; i < a.points.size(); ++i)
    if (a.points[i].x != b.points[i].x || a.points[i].y != b.points[i].y)
      return false;
  return true;
}

void CheckShape(const CPatternShape& shape, int given)
{
  Check(shape.m_nPoints >= 0 && shape.m_nPoints <= std::clamp(given, 0, kPatternMaxPoints),
        "SetPattern made a point count outside the points given");
  Check(shape.m_nStroke >= 0 && shape.m_nStroke <= kPatternMaxStrokes, "SetPattern kept more than 40 strokes");
  Check(CountValidStrokes(shape.m_aStrokes, shape.m_nStroke + 1, shape.m_nPoints) == shape.m_nStroke + 1,
        "SetPattern kept a stroke outside the points");
  POINT points[kPatternMaxPoints];
  PATTERNSTROKE strokes[kPatternMaxStrokes + 1];
  int n = -1, mode = -1, s = -1;
  if (shape.GetPattern(points, &n, &mode, strokes, &s))
    Check(n == shape.m_nPoints && s == shape.m_nStroke && CountValidStrokes(strokes, s + 1, n) == s + 1,
          "GetPattern handed on another pattern than the one set");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size > kMaxTextInput)
    return 0;
  static const std::string path = PrivatePath("Zu20.dat");
  WriteFile(path, data, size);

  const PatternFileData read = ParsePatternFile(data, size);
  Check(Same(read, ReadPatternFile(path)), "the file reader read another pattern than the byte reader");
  Check(read.points.size() <= kPatternMaxPoints && read.strokes.size() <= kPatternMaxStrokes,
        "a pattern past the limits");
  const int n = static_cast<int>(read.points.size());
  Check(CountValidStrokes(read.strokes.data(), static_cast<int>(read.strokes.size()), n) ==
          static_cast<int>(read.strokes.size()),
        "the reader kept a stroke outside the points");
  Check(read.strokes.empty() || n > 0, "strokes without points");

  const std::string bytes = FormatPatternFile(read.points.data(), n, read.strokes.data(),
                                              static_cast<int>(read.strokes.size()));
  Check(Same(ParsePatternFile(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()), read),
        "a written pattern does not read back");

  static CPatternShape shape; // 8 KB of points: kept off the stack
  shape.SetDrawMode(1);
  shape.SetPattern(read.points.data(), n, read.strokes.data(), static_cast<int>(read.strokes.size()));
  CheckShape(shape, n);
  Check(shape.m_nPoints == n && shape.m_nStroke == static_cast<int>(read.strokes.size()),
        "SetPattern dropped part of a pattern the reader took");

  // Raw: the first 4 bytes the point count, the next 4 the stroke count, then
  // the strokes' pairs, the points from the same bytes.
  if (size >= 8)
  {
    const int rawN = GetLE32s(data);
    const int rawS = GetLE32s(data + 4);
    std::vector<POINT> points(kPatternMaxPoints);
    std::vector<PATTERNSTROKE> strokes(kPatternMaxStrokes);
    for (std::size_t i = 0; 8 + 8 * i + 8 <= size && i < points.size(); ++i)
    {
      points[i] = {GetLE32s(data + 8 + 8 * i), GetLE32s(data + 12 + 8 * i)};
      if (i < strokes.size())
        strokes[i] = {points[i].x, points[i].y};
    }
    shape.SetPattern(points.data(), rawN, strokes.data(), rawS);
    CheckShape(shape, rawN);
  }
  return 0;
}
