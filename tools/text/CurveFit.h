#pragma once
// Curve fitting of the outline engine: the vertices of an outline, held in
// the trace record's point ring, become quadratic Bézier segments. Corners
// stay sharp, smooth stretches share their tangent at the joints, and a
// segment is taken only when every vertex it replaces lies within
// Difference of it across its chord; what cannot be fitted becomes straight
// pieces within 1 pixel of their chords.
//
// Ring positions here count from the ring's head (0) to its tail (count - 1).
// Slopes are dy/dx, clamped to +-9999999999.9 (vertical).
#include "tools/text/VecFile.h"

struct FITPOINT
{
  double x;
  double y;
};

// The ring: emptied, a vertex appended at the tail, a vertex by position.
void RingReset(OUTLINECTX* ctx);
void RingPush(OUTLINECTX* ctx, int x, int y);
FITPOINT RingAt(const OUTLINECTX* ctx, int pos);

// Fits and writes the ring from head to tail. Partial mode (closing 0) stops
// once 1000 points or fewer remain, keeping them, the current start point
// and slope for the next call; closing mode (1) runs to the tail, ending at
// the stored closing point when there is one. 0, or -1 after a failed write.
int FitOutlineCurves(OUTLINECTX* ctx, int closing);
// Writes the record's start point when it has none yet, then the control
// and end point, in file coordinates.
int WriteCurveSegment(OUTLINECTX* ctx, double sx, double sy, double cx, double cy, double ex, double ey);

// Geometry helpers (ring positions; -1 for none).
int FindFitSpanBackward(const OUTLINECTX* ctx, int p, int* n);
int FindFitSpanForward(const OUTLINECTX* ctx, int p, int* n);
int FindStraightRunForward(const OUTLINECTX* ctx, int p);
int FindFarthestFromChord(const OUTLINECTX* ctx, int a, int b);
int FindCornerBetween(const OUTLINECTX* ctx, int a, int b);
int NextBreakPoint(const OUTLINECTX* ctx, int p);
bool EstimateTangentBackward(const OUTLINECTX* ctx, int p, int* end, double* slope);
bool EstimateTangentForward(const OUTLINECTX* ctx, int p, int* end, double* slope);
// 7 smooth, 3 corner (both tangents), 1 only forward, 2 only backward, 0
// none; the tangents' slopes where they exist.
int ClassifyVertex(const OUTLINECTX* ctx, int p, double* backward, double* forward);
// The slope of the line halfway between the backward and forward tangents
// of a smooth vertex.
double SmoothSlope(const OUTLINECTX* ctx, int p, double backward, double forward);
// The two-sided fit at a smooth vertex: 1 with the fitted position of P and
// the slope there (P itself and the chord's slope when the first fit fails),
// 0 when too few points lie around P.
int EstimateSmoothPoint(const OUTLINECTX* ctx, int p, FITPOINT* pos, double* slope);
// Every ring point of from..to lies within Difference of the curve S, C, E.
bool SegmentFitsPoints(const OUTLINECTX* ctx, FITPOINT s, FITPOINT c, FITPOINT e, int from, int to);
// Solves the packed symmetric 3 x 3 system (a00 a01 a02 a11 a12 a22) for x;
// returns how many leading equations it could solve (3 when all).
int SolveSymmetric(const double packed[6], const double rhs[3], double x[3]);

// A point in the normalised coordinates of curve records.
int CurveFileX(const OUTLINECTX* ctx, double x);
int CurveFileY(const OUTLINECTX* ctx, double y);
