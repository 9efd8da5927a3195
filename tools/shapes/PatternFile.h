#pragma once
// The pattern that the pattern line tool repeats along its curve: up to 1000
// points in the shape editor's pixels, grouped into up to 40 finished strokes
// plus the stroke in progress, and the file Zu20.dat that keeps it between
// runs. No Qt: the editor window wraps CPatternShape, the stamping and the
// fuzz target use it as it stands.
//
// Zu20.dat, little-endian, no padding:
//   9 bytes  "Zu20.dat" and a zero byte
//   int32 N  points, 0..1000
//   N x (int32 x, int32 y)
//   int32 S  finished strokes, 0..40 (older files leave it out when N is 0)
//   S x (int32 start index, int32 point count)
// The stroke in progress is not a stroke of the file: its points are in the
// list and belong to no stroke once read.
#include "platform/core/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kPatternMaxPoints = 1000;
constexpr int kPatternMaxStrokes = 40;

struct PATTERNSTROKE
{
  std::int32_t nStart;
  std::int32_t nCount;
};

inline bool operator==(const PATTERNSTROKE& a, const PATTERNSTROKE& b)
{
  return a.nStart == b.nStart && a.nCount == b.nCount;
}

// The strokes at the head of the list that lie inside nPoints points:
// 0 <= start, 0 <= count and start + count <= nPoints, summed without
// overflow. The first stroke that breaks the rule ends the list, wherever a
// stroke list is read (file, editor, painting, stamping), so that no count
// below 0 or index past the points reaches a loop or the rasteriser.
int CountValidStrokes(const PATTERNSTROKE* strokes, int nStrokes, int nPoints);
inline bool IsValidStroke(const PATTERNSTROKE& s, int nPoints)
{
  return s.nStart >= 0 && s.nCount >= 0 && nPoints >= 0 && s.nStart <= nPoints && s.nCount <= nPoints - s.nStart;
}

// The editor's pattern as the page and the stamping see it.
class CPatternShape
{
public:
  POINT m_aPoints[kPatternMaxPoints] = {};
  int m_nPoints = 0;
  int m_nDrawMode = 2; // 0 dots ("Image"), 1 lines, 2 curves
  BOOL m_bPickBasePoint = FALSE;
  POINT m_ptBase = {0, 0};
  POINT m_ptRubber = {0, 0};
  // The entry at m_nStroke is the stroke in progress.
  PATTERNSTROKE m_aStrokes[kPatternMaxStrokes + 1] = {};
  int m_nStroke = 0;

  void SetDrawMode(int mode) { m_nDrawMode = mode; }
  void SetBasePoint(int x, int y) { m_ptBase = {x, y}; }
  int GetBasePoint(POINT* out) const
  {
    *out = m_ptBase;
    return 1;
  }
  void BeginBasePointPick() { m_bPickBasePoint = TRUE; }

  // Points and mode always; in mode 0 the result is 1 and the strokes are
  // not given; otherwise 0 without points, else the strokes (the finished
  // ones that are valid, and the entry after them) and their count, 1.
  // strokes may be null; it holds kPatternMaxStrokes + 1 entries.
  int GetPattern(POINT* points, int* nPoints, int* drawMode, PATTERNSTROKE* strokes, int* nStrokes) const;
  // n is limited to 0..1000 and s to 0..40; strokes are kept in order up to
  // the first that breaks the stroke rule. That stroke is dropped; when its
  // start lies within the points, the points from its start on go too (a
  // stroke running past the end). The stroke in progress starts after the
  // points, empty.
  void SetPattern(const POINT* points, int n, const PATTERNSTROKE* strokes, int s);
  void Clear();
};

// What a pattern file holds.
struct PatternFileData
{
  std::vector<POINT> points;
  std::vector<PATTERNSTROKE> strokes;
};

// Reads the bytes of a pattern file. A foreign magic, N outside 1..1000 or a
// short point list give an empty pattern; S missing or outside 1..40 gives
// the points alone; a short stroke list gives an empty pattern; the strokes
// end at the first that breaks the stroke rule.
PatternFileData ParsePatternFile(const BYTE* data, std::size_t size);
// The bytes of the file for the first n points and s strokes (each limited
// as the file allows). S is written also when N is 0.
std::string FormatPatternFile(const POINT* points, int n, const PATTERNSTROKE* strokes, int s);

// Zu20.dat in the user's data folder: beside the Windows profile, the folder
// that stands for the Windows directory.
std::string PatternFilePath();
// Reads path; a missing or unreadable file gives an empty pattern.
PatternFileData ReadPatternFile(const std::string& path);
// Writes the shape's pattern to path through a temporary renamed over it, so
// a failure leaves the old file. Mode 0 ("Image") writes nothing. FALSE when
// the file could not be written.
BOOL WritePatternFile(const std::string& path, const CPatternShape& shape);
// The page's load: the file's pattern into the shape through SetPattern.
void LoadPatternFile(const std::string& path, CPatternShape& shape);
