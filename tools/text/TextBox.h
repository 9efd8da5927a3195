#pragma once
// The text tool's box: its ten points, the hit test and the cursor, the
// drags of its handles, the turn by the rotation handle and by the key R,
// and the reset of Draw. Headless: the tool hands in image and client
// points and carries out what the box decides (XOR drawing, capture,
// repaints).
//
// Points in image pixels (hw = W / 2, hh = H / 2, u = (cos A, sin A),
// n = u turned a quarter): 0 the centre C, 1 = C + hw u (the end edge),
// 2 a corner, 3 = C + hh n, 4 the corner opposite 8, 5 opposite 1, 6
// opposite 2, 7 opposite 3, 8 a corner, 9 the rotation handle 40 pixels
// beyond point 1. Handle k and handle k + 4 lie opposite each other.
#include "platform/core/Types.h"
#include "tools/text/TextShape.h"

#include <string>

// Cursors of the text box: ours, and the framework's sizing arrows.
constexpr int IDC_TEXT_SHAPE = 134;   // over the shape handle
constexpr int IDC_TEXT_OUTSIDE = 205; // outside the box
constexpr int IDC_TEXT_MOVE = 206;    // inside the box
constexpr int IDC_TEXT_ROTATE = 222;  // over the rotation handle
constexpr int IDC_TEXT_SIZENWSE = 32642;
constexpr int IDC_TEXT_SIZENESW = 32643;
constexpr int IDC_TEXT_SIZEWE = 32644;
constexpr int IDC_TEXT_SIZENS = 32645;

// What the box is grabbed by.
constexpr int TEXT_HIT_NONE = -1;
constexpr int TEXT_HIT_INSIDE = 0;  // 1..8 the resize handles
constexpr int TEXT_HIT_ROTATE = 9;
constexpr int TEXT_HIT_SHAPE = 10;

constexpr int TEXT_BOX_POINTS = 10;
constexpr double TEXT_ROTATE_REACH = 40.0; // rotation handle beyond point 1
constexpr int TEXT_HIT_REACH = 6;          // half side of the hit square

// The hit and the cursor over a client point.
struct TEXTHIT
{
  int hit = TEXT_HIT_NONE;
  int cursor = IDC_TEXT_OUTSIDE;
};

// The sizing cursor for a handle seen from the centre (client pixels).
int TextSizingCursor(POINT centre, POINT handle);

// The hit test: client points 0..9 of the box, the shape handle (client;
// only with a shape) and the mouse.
TEXTHIT TextHitTest(const POINT (&client)[TEXT_BOX_POINTS], const POINT* shapeHandle, POINT m);

// A turn brought to the next multiple of 45 degrees, in (-pi, pi] (key R).
double TextNextEighth(double a);
// A turn snapped to the nearest multiple of 45 degrees, in [0, 2 pi] (Shift).
double TextSnapEighth(double a);

// The profile's face name as the font's 32-byte field takes it: a name too
// long for the field falls back to "Arial".
std::string TextFitFaceName(const std::string& name);

// What a key asks of the text tool (the page sends the same keys).
enum class TEXTKEY
{
  Ignore,
  Commit,  // Space
  Respace, // C, c
  Draw,    // D, d
  Turn,    // R, r
  Reshape, // S, s
  Refont,  // T, t
};
TEXTKEY TextKeyAction(UINT key);

class CTextBox
{
public:
  TEXTBOX m_box;                        // C, A, W and H
  DPOINT m_aPoints[TEXT_BOX_POINTS] = {}; // exact; point 0 is C
  POINT m_aPixels[TEXT_BOX_POINTS] = {};  // rounded
  DPOINT m_ptSnapshot = {0.0, 0.0};     // C at the button down

  // Points 0..9 from C, A, W and H, then the shape handle.
  void UpdateBoxPoints(CTextShape* shape);
  // Draw: no turn, no size, the centre at the given image point; the
  // shape's defaults are set (its handle is placed after the layout).
  void Reset(POINT centre, CTextShape* shape);
  // The button went down on the box.
  void TakeSnapshot() { m_ptSnapshot = m_aPoints[0]; }
  // Hit 0: the box and the shape handle move by an image difference; the
  // box is not laid out again.
  void Move(POINT delta, CTextShape* shape);
  // Hits 1..9: q (the mouse plus the drag offset, image), W0 x H0 the size
  // at the button down; edges keep the opposite edge, corners the
  // proportions and the opposite corner, 9 turns (snapped with Shift).
  void DragHandle(int hit, DPOINT q, double W0, double H0, BOOL shift, CTextShape* shape);
  // R: the next multiple of 45 degrees.
  void TurnNext(CTextShape* shape);
  // The size factors after a drag; a zero base keeps them.
  void ApplyFactors(double baseWidth, double baseHeight, double* widthFactor, double* heightFactor) const;

private:
  void Round();
};
