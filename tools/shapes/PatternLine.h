#pragma once
// Pattern stamping: copies of a pattern repeated along the open curve through
// control points, each scaled, turned to the curve's direction plus an extra
// angle, with the pattern's base point on the curve. Scale, spacing and
// extra angle run linearly from their Begin to their End value. A drawn
// pattern (strokes of the shape editor) is painted with pen-width dots; an
// image pattern copies the pixels of a layer, limited by a colour rule.
#include "tools/shapes/PatternFile.h"

#include <vector>

class CTiledImage;
class CLiveStep;

// The page's values (sizes in percent, steps in pixels, angles in degrees).
struct PATTERNLINE
{
  int nSize1 = 100, nSize2 = 100, nSizeDiffer = 0;
  int nStep1 = 100, nStep2 = 100, nStepDiffer = 0;
  int nAngle1 = 0, nAngle2 = 0, nAngleDiffer = 0;
  BOOL bBasicLine = FALSE;
};

// The image pattern: the source layer and the colour rule of the Image
// Selector. Colours are COLORREFs on 24-bit sources, palette indices else.
struct PATTERNIMAGE
{
  CTiledImage* pSource = nullptr;
  BOOL bSelectColor = FALSE;
  int nInclude = 0; // 0 "Paste following colors", 1 "Don't paste following colors"
  std::vector<DWORD> colors;
};

// What is stamped: kind 0 an image, 1 strokes as polylines, 2 strokes as
// curves. strokes holds nStrokes + 1 entries (the last the editor's stroke in
// progress); nRefSize is the editor frame's larger side.
struct PATTERNSOURCE
{
  int nKind = 2;
  const POINT* pPoints = nullptr;
  int nPoints = 0;
  const PATTERNSTROKE* pStrokes = nullptr;
  int nStrokes = 0;
  POINT ptBase = {0, 0};
  int nRefSize = 0;
  const PATTERNIMAGE* pImage = nullptr;
};

// Where copy j sits: index into the curve's pixels, scale, angle (radians,
// the curve's direction plus the extra angle).
struct PATTERNPLACE
{
  int nIndex;
  double dScale;
  double dAngle;
};
// The copies along n curve pixels: N = trunc(2n / (step1 + step2)), at least
// 1; index k x step1 + trunc(k(k - 1)/2 x ds), ending at the first that
// reaches n; direction from pixel max(i - 3, 0) to min(i + 3, n - 1) (0 to 3
// for the first, to i itself for copy N); scale and extra angle from Begin by
// (End - Begin) / N a copy, so copy N has the End values.
std::vector<PATTERNPLACE> PlanPatternLine(const POINT* pixels, int n, const PATTERNLINE& line);

// The stamping as one undo step whose saved area holds every stamp (pen width
// and the pattern's reach from its base point included), so that Undo takes
// all of it back. FALSE (nothing saved, nothing painted) when the curve
// cannot be rasterised, the pattern is empty or the image source is missing.
// Esc in the progress window stops the stamping and keeps what was painted.
BOOL StampPatternAlongCurve(CTiledImage& layer, const POINT* points, int count, const PATTERNLINE& line,
                            const PATTERNSOURCE& pattern, int penWidth, CLiveStep* step);
