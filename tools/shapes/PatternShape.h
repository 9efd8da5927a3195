#pragma once
// The shape editor's input and drawing without a window: the pattern line
// page's editor (tools/shapes/gui/PatternPages.h) passes its mouse and keys
// here and paints what DrawPatternShape lists, so the fuzz target and the
// tests run the same code as the window.
#include "tools/shapes/PatternFile.h"

#include <vector>

class CPatternShapeInput
{
public:
  explicit CPatternShapeInput(CPatternShape& shape) : m_shape(shape) {}

  // Each answers TRUE when the editor is to repaint.
  // Left press: with ctrl a double click; a pending base-point pick takes
  // the point; else dots append, lines start or go on with the stroke in
  // progress (the mouse is captured), curves add one point.
  BOOL LButtonDown(int x, int y, BOOL ctrl);
  // With the capture every move is a point of the stroke; without it the
  // rubber line follows the pointer in lines mode.
  BOOL MouseMove(int x, int y);
  // Ends the capture, the release point added when it differs from the last.
  BOOL LButtonUp(int x, int y);
  // Finishes the stroke in progress (lines and curves, up to 40 strokes).
  BOOL LButtonDblClk();
  // The stroke in progress's points, else the last finished stroke, else
  // everything; with ctrl everything.
  BOOL RButtonDown(BOOL ctrl);
  BOOL RButtonDblClk();
  // Space finishes the stroke in progress in curves mode.
  BOOL KeyDown(UINT key);
  BOOL HasCapture() const { return m_bCapture; }

  CPatternShape& m_shape;

private:
  void AppendToStroke(int x, int y);
  BOOL m_bCapture = FALSE;
};

// What the editor paints, in its client pixels: single pixels (dots mode),
// polylines of the pen width (a stroke's points, a curve's pixels, the
// rubber line) and the base point's red cross (two lines, ends excluded).
struct PATTERNDRAWING
{
  std::vector<POINT> dots;
  std::vector<std::vector<POINT>> lines;
  POINT cross[4];
};
// leftUp: the left button is up (the rubber line is drawn only then). In
// curves mode a stroke with a point beyond 16384 pixels (a damaged file) is
// drawn as straight lines.
PATTERNDRAWING DrawPatternShape(const CPatternShape& shape, BOOL leftUp);
