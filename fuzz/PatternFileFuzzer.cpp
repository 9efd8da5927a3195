// Fuzz target: the pattern line tool's pattern file Zu20.dat
// (`ParsePatternFile`, `ReadPatternFile`) and the pattern it loads
// (`CPatternShape::SetPattern`, `GetPattern`), over the bytes and through a
// file; the same bytes also go to SetPattern as raw points and strokes,
// without the reader in front.
//
// The pattern read is then painted as the editor paints it (lines and
// curves, and with the raw bytes as a stroke list the editor never made) and
// stamped once along a short curve as the pattern line tool stamps it.
//
// Whatever the bytes, the pattern holds at most 1000 points and 40 strokes,
// every stroke handed on lies inside the points, the file reader agrees with
// the byte reader, and what was read writes out and reads back the same.
#include "fuzz/FuzzSupport.h"

#include "platform/core/ByteOrder.h"
#include "imaging/TiledImage.h"
#include "tools/shapes/PatternFile.h"
#include "tools/shapes/PatternLine.h"
#include "tools/shapes/PatternShape.h"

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

// The editor's painting draws only points of the pattern, and only strokes
// that lie inside them.
void CheckDrawing(const CPatternShape& shape)
{
  for (BOOL leftUp : {FALSE, TRUE})
  {
    const PATTERNDRAWING d = DrawPatternShape(shape, leftUp);
    Check(d.lines.size() <= kPatternMaxStrokes + 2, "the editor drew more lines than strokes");
    if (shape.m_nDrawMode == 1)
      for (const std::vector<POINT>& line : d.lines)
        Check(line.size() <= static_cast<std::size_t>(kPatternMaxPoints), "a drawn line longer than the points");
  }
}

// One stamping of the pattern along a short curve: every copy is laid out
// (its strokes rasterised) before the undo area is saved.
void Stamp(const CPatternShape& shape)
{
  static CTiledImage layer;
  if (layer.m_nWidth == 0)
  {
    StartTileMemory();
    layer.Create(64, 48, 8, 0);
  }
  POINT points[kPatternMaxPoints];
  PATTERNSTROKE strokes[kPatternMaxStrokes + 1];
  int n = 0, mode = 0, s = 0;
  if (!shape.GetPattern(points, &n, &mode, strokes, &s))
    return;
  PATTERNSOURCE source;
  source.nKind = mode;
  source.pPoints = points, source.nPoints = n;
  source.pStrokes = strokes, source.nStrokes = s;
  shape.GetBasePoint(&source.ptBase);
  source.nRefSize = 160;
  PATTERNLINE line;
  line.nStep1 = line.nStep2 = 20;
  const POINT curve[] = {{4, 4}, {30, 20}, {60, 8}};
  StampPatternAlongCurve(layer, curve, 3, line, source, 1, nullptr);
}

} // namespace

ORVO_FUZZ_TARGET(pattern_file)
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
  for (int mode : {2, 1})
  {
    shape.SetDrawMode(mode);
    CheckDrawing(shape);
    if (n > 0)
      Stamp(shape);
  }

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
    // The stroke table as the bytes give it, as if the editor had made it.
    shape.m_nStroke = std::clamp(rawS, 0, kPatternMaxStrokes);
    for (int i = 0; i <= shape.m_nStroke; ++i)
      shape.m_aStrokes[i] = strokes[static_cast<std::size_t>(std::min(i, kPatternMaxStrokes - 1))];
    CheckDrawing(shape);
  }
  return 0;
}
