#pragma once
// The crop canvas and the Crop dialog (command 20160) without a window: the
// canvas size, the rectangle a drag, a handle or a typed value gives, the
// handle points and what lies under the cursor, and the dialog's values from
// the rectangle. Rectangles are client pixels of the canvas (right and
// bottom exclusive); lengths are cm of the crop frame unless named shown.
#include "jobs/JobLayout.h"
#include "platform/core/Types.h"

// The canvas client size for a frame of widthCm x heightCm on a work area
// of workCx x workCy with the window's frame fw x fh: at most five sixths of
// the width and two thirds of the height, keeping the frame's aspect.
SIZE JobCropCanvasClientSize(double widthCm, double heightCm, int workCx, int workCy, int fw, int fh);
// The client height that keeps the frame's aspect at client width cx.
int JobCropCanvasHeightFor(int cx, double widthCm, double heightCm);

struct JOBCROPCANVAS
{
  int cx = 0, cy = 0;             // client size
  double dWidthCm = 0, dHeightCm = 0; // what the client area stands for
};

// The eight handle points: 0 top-left, 1 top middle, 2 top-right, 3 right
// middle, 4 bottom-right, 5 bottom middle, 6 bottom-left, 7 left middle.
void JobCropHandles(const RECT& rc, POINT handles[8]);
// What a point is over: inside the rectangle (left and top included), on a
// handle (within 3 px both ways, the first in handle order), or nothing.
enum class JobCropHit { None, Inside, Handle };
JobCropHit JobCropHitTest(const RECT& rc, POINT pt, int* handle);

// The three drags. A new rectangle spans the press and the point, cut to
// the client area; a moved one keeps its size inside the client area; a
// handle moves its edges to the point (limited to the client area), and an
// edge brought within 2 px of the opposite one (or past it) lies on it.
RECT JobCropNewRect(const JOBCROPCANVAS& c, POINT down, POINT pt);
RECT JobCropMovedRect(const JOBCROPCANVAS& c, const RECT& rc, POINT down, POINT pt);
RECT JobCropResizedRect(const JOBCROPCANVAS& c, const RECT& rc, int handle, POINT pt);

// The rectangle as the dialog's box, each value rounded to 0.01 cm.
JOBCROPBOX JobCropBoxFromRect(const JOBCROPCANVAS& c, const RECT& rc);
// The rectangle of a box (the dialog's opening and its typed values).
RECT JobCropRectFromBox(const JOBCROPCANVAS& c, const JOBCROPBOX& box);
// Typed X or Y: the rectangle keeps its size, moves to box.x, box.y and is
// pushed back inside the client area. *pushed tells whether it had to be,
// so the dialog rewrites the user's X and Y only then.
RECT JobCropTypedPosition(const JOBCROPCANVAS& c, const RECT& rc, double xCm, double yCm,
                          bool* pushed = nullptr);
// Typed width or height: the far edges move; a far edge beyond the client
// area lies on it and the near edge moves back (not past 0).
RECT JobCropTypedSize(const JOBCROPCANVAS& c, const RECT& rc, double widthCm, double heightCm);

// A length in cm as the dialog shows it, rounded to the unit's precision:
// 0.01 mm, 0.0001 inch, 0.01 cm.
double JobCropShown(double cm, int nUnits);
// The shown box of the canvas rectangle (release and written-back values):
// rounded to 0.01 cm first, then to the unit.
JOBCROPBOX JobCropShownBox(const JOBCROPCANVAS& c, const RECT& rc, int nUnits);
// The box in cm of values shown in the unit.
JOBCROPBOX JobCropBoxFromShown(const JOBCROPBOX& shown, int nUnits);
