#pragma once
// The mirror tool's pixel work: a part of a layer reflected onto the other
// side of a horizontal, vertical or diagonal axis inside a rectangle, in
// place and as one undo step. Optionally only pixels of listed colours are
// reflected, and on levels layers (24-bit, grey ramps) the reflection is
// blended with an opacity, softened towards the rim by a profile; an ellipse
// table limits the work to the region's inscribed ellipse. Every write goes
// through the selection mask and the protected colours.
#include "platform/core/Types.h"

class CSpheroidProfile;
class CTiledImage;

// Directions: where the reflection goes.
constexpr int MIRROR_DOWN = 0;  // "v"
constexpr int MIRROR_UP = 1;    // "^"
constexpr int MIRROR_RIGHT = 2; // ">"
constexpr int MIRROR_LEFT = 3;  // "<"

// Axes.
constexpr int MIRROR_AXIS_HORIZONTAL = 0; // "---"
constexpr int MIRROR_AXIS_VERTICAL = 1;   // "|"
constexpr int MIRROR_AXIS_RISING = 2;     // "/"
constexpr int MIRROR_AXIS_FALLING = 3;    // "\"

constexpr int MIRROR_MAX_COLORS = 30;

struct MIRRORCOLOR
{
  int nIndex = 0;  // palette index 0 .. 255
  COLORREF cr = 0; // the colour, red in the low byte
};

struct MIRROROPTIONS
{
  int nCount = 0;                      // listed colours in pColors; 0 reflects every pixel
  const MIRRORCOLOR* pColors = nullptr;
  BOOL bSoftCapable = FALSE;           // blending applies (levels layers only)
  BOOL bSoft = FALSE;                  // the profile fades the reflection
  int nOpacity = 100;                  // percent
  CSpheroidProfile* pProfile = nullptr; // sized to the band when blending
  const int* pEllipse = nullptr;       // left inset of each row of the region, or none
};

// Levels layers, on which the reflection may be blended: 24-bit, or 8-bit
// with a grey ramp (separation type 2).
BOOL IsMirrorSoftCapable(const CTiledImage* image);

// The region's rows about axis row a (directions down and up; others do
// nothing). reach = min(bottom - a, a - top): when it equals bottom - a the
// axis lies between rows a - 1 and a (edge-centred), else row a maps onto
// itself (pixel-centred). FALSE when nothing ran (no memory: "Memory OUT").
BOOL MirrorHorizontal(CTiledImage* image, int direction, RECT rect, int a, const MIRROROPTIONS& options);
// The region's columns about axis column a (directions right and left),
// with the same reach rule across the columns. Pixels pair by image column,
// so a region crossing an image edge keeps its axis.
BOOL MirrorVertical(CTiledImage* image, int direction, RECT rect, int a, const MIRROROPTIONS& options);
// The square (left, top, side right - left): "/" runs from its top-right to
// its bottom-left pixel; down and right reflect the upper-left triangle,
// up and left the lower-right one.
BOOL MirrorRisingDiagonal(CTiledImage* image, int direction, RECT square, const MIRROROPTIONS& options);
// "\" runs from the square's top-left to its bottom-right pixel; up and
// right reflect the lower-left triangle, down and left the upper-right one.
BOOL MirrorFallingDiagonal(CTiledImage* image, int direction, RECT square, const MIRROROPTIONS& options);

// The Full Image squares about pivot (x, y) of a W x H image: the part of
// the line through the pivot inside the image.
RECT MirrorRisingSquare(int x, int y, int width, int height);
RECT MirrorFallingSquare(int x, int y, int width, int height);
