#pragma once
// The masking line: a smooth line drawn once around the repeat, along which a
// repeating design is cut into its unit (the band between the line and its
// repeat copy). The line is a list of points in layer pixels and a list of
// segments over them; consecutive segments share their joint point, so the
// line may turn a corner there. It is closed by its end point, the first
// point one repeat further on (a layer width to the right for a horizontal
// line, a layer height down for a vertical one), reached from the last point
// by a straight segment. No windows here: CMaskingLineTool edits the line.
#include "platform/core/Types.h"

#include <string>
#include <vector>

constexpr int MASKING_HORIZONTAL = 0;
constexpr int MASKING_VERTICAL = 1;

// Points nFirst .. nFirst + nCount - 1 of the line, drawn as one curve: a dot
// for one point, a straight line for two, the interpolating spline for more.
struct LINESEGMENT
{
  int nFirst;
  int nCount;
};

// The line and its state: -1 no line, 0 one point, 1 drawing, 2 the current
// segment was ended and the next click starts a new one at its last point.
struct MASKINGLINE
{
  std::vector<POINT> aPoints;
  std::vector<LINESEGMENT> aSegments;
  int nLastSegment = -1;
  int nState = -1;

  // Points in use: up to the end of the last segment (0 without a line).
  int PointCount() const;
  // A click at p: starts the line (state -1), or appends p to the current
  // segment.
  void AddPoint(POINT p);
  // Space in state 1: the current segment ends and a new one starts at its
  // last point (state 2). FALSE in any other state.
  BOOL EndSegment();
  // Ctrl+click: the last point goes (a segment of one point gives its place
  // back to the one before); the line is gone once its first point goes.
  void RemoveLastPoint();
};

// The pixels of the closed line, segment by segment: the end point is the
// first point + (width, 0) for a horizontal line, + (0, height) for a
// vertical one. Empty without points. Throws CMemoryException when the line
// cannot be held.
std::vector<POINT> RasterizeMaskingLine(const MASKINGLINE& line, int direction, int width, int height);

// The boundary a finished line sets: horizontal: top and bottom span the
// line and its copy one layer height down, widened by margin (left and right
// stay); vertical: left and right likewise. Right and bottom inclusive.
void SetBoundaryFromLine(RECT& boundary, const std::vector<POINT>& pixels, int direction, int width, int height,
                         int margin);

// Margin units of the page: 0 pixel, 1 millimetre, 2 centimetre, 3 inch.
constexpr int MASKING_UNITS = 4;
// The margin in pixels of a text in unit at dpi: its leading number (0 when
// there is none), rounded half up. An unknown unit reads as pixels.
int MarginToPixels(const std::string& text, int unit, int dpi);
// pixels shown in unit at dpi ("%0.2f" pixels, "%0.3f" mm, "%0.4f" cm,
// "%0.5f" inches).
std::string MarginText(int pixels, int unit, int dpi);
