#pragma once
// The path rasterizer: turns clicked or dragged points into 8-connected pixel
// paths (straight polylines and the interpolating uniform cubic B-spline),
// samples curves for thick strokes, width profiles and offset curves, turns
// closed pixel outlines into filled spans, and computes parallel paths with
// limited miter joins.
//
// A CPathRaster lives on the stack of one caller for one operation and owns no
// memory. Every operation that takes an output buffer and a capacity (in
// items) writes into the application's screen scratch buffer
// (AppState().m_pScreenBuf) when the buffer is null or the capacity is 0 or
// less; the result then lasts only until the next user of that buffer.
// After a call, m_pOut / m_nOut / m_pOutEnd describe the result and
// m_nResult holds the result code (a TranslateResult).
//
// Coordinates are image pixels, y downward. Rounding a real value v to a pixel
// is floor(v + 0.5) unless an operation says otherwise.
#include "imaging/ScanRun.h"
#include "platform/core/Types.h"

#include <cmath>
#include <vector>

struct DPOINT
{
  double x;
  double y;
};

// One sample of a sampled curve.
struct PATHSAMPLE
{
  double x, y;   // position
  double dx, dy; // derivative by the segment parameter (not normalised)
  double s;      // length of the sample polyline from the first sample
  double t;      // segment parameter in [0, 1]; the profile value after ApplyProfileAlongPath
};

// Working record of one sample of a parallel path (see OffsetPath).
struct OFFSETREC
{
  double x, y;   // position on the user's path
  double dx, dy; // tangent
  double ox, oy; // the point moved sideways
  int nState;    // OFFSET_* below
  int nSpare;
};

// States of OFFSETREC::nState.
enum
{
  OFFSET_REMOVED = -1,
  OFFSET_INNER = 0,
  OFFSET_PIECE_LAST = 1,
  OFFSET_PIECE_FIRST = 2,
  OFFSET_CUT_FIRST = 3,  // the two records kept where the parallel path crosses itself
  OFFSET_CUT_SECOND = 4,
  OFFSET_CROSS_FIRST = 5, // the two records kept where the user's path crosses itself
  OFFSET_CROSS_SECOND = 6,
  OFFSET_JOIN_BEFORE = 7, // midpoint before a limited join
  OFFSET_JOIN_AFTER = 8,  // midpoint after a limited join
  OFFSET_JOIN = 9,
};

// Result codes; thrown inside an operation by a failing step and caught by the
// operation, which returns the code.
enum TranslateResult
{
  TR_SUCCESS = 0,
  TR_BUFFER_FULL = 1, // the output buffer is full, or an allocation failed
  TR_DEGENERATE = 2,  // too few points, or a degenerate curve
  TR_THIN_LINE = 3,   // RasterizeCurve: a thin centre line (POINTs) instead of spans
};

// Polynomial coefficients of one spline segment:
// x(t) = x[0] + x[1] t + x[2] t^2 + x[3] t^3, likewise y, t in [0, 1].
struct SPLINESEG
{
  double x[4];
  double y[4];
};

// The rounded start of a curve, from its control points.
using SplineStartFn = POINT (*)(const DPOINT* ctrl);
// The coefficients of the segment at the four-point window; advances the
// window by one control point.
using SplineCoeffFn = void (*)(const DPOINT*& window, SPLINESEG& seg);

// Where FindCrossing found two segments crossing: S1 = (a1, b1), S2 = (a2, b2),
// at parameter s on S1 and u on S2.
struct PATHCROSSING
{
  OFFSETREC* a1;
  OFFSETREC* b1;
  OFFSETREC* a2;
  OFFSETREC* b2;
  double s;
  double u;
};

class CPathRaster
{
public:
  CPathRaster() = default;
  virtual ~CPathRaster() = default;

  RECT m_rcBounds = {0, 0, 0, 0}; // box of the last result (right and bottom exclusive unless said)
  void* m_pOut = nullptr;          // first item of the last result
  void* m_pOutEnd = nullptr;       // one past its last item
  int m_nOut = 0;                  // number of items
  int m_nResult = 0;               // result code of the last operation
  // Every curve this object steps takes the full-precision root search for
  // each pixel: the slow reference the quick search must match pixel for
  // pixel.
  bool m_bFullSearch = false;

  // --- Polylines and the interpolating spline ---------------------------

  // The 8-connected curve through the points (the spline for three or more,
  // a straight line for two). Consecutive repeated points are removed from
  // pts in place; *n becomes the number left and the freed slots hold copies
  // of the last point, so the caller's n entries still describe the same path.
  int RasterizeThroughPoints(POINT* pts, int* n, BOOL closed, POINT* out, int cap);
  int RasterizeThroughPointsF(DPOINT* pts, int* n, BOOL closed, POINT* out, int cap);
  int RasterizePolyline(const POINT* pts, int n, POINT* out, int cap);
  int RasterizePolylineF(const DPOINT* pts, int n, POINT* out, int cap);

  static int SplineControlPointCount(const DPOINT* pts, int n, BOOL closed);
  int SolveSplineControlPoints(const DPOINT* pts, int n, DPOINT* ctrl, int cap, BOOL closed);
  int RasterizeBSpline(const DPOINT* ctrl, int m, POINT* out, int cap);
  static int EstimateBSplinePixels(const DPOINT* ctrl, int m);
  int RasterizeSplineSegments(const DPOINT* ctrl, int m, POINT* out, int cap, SplineStartFn start,
                              SplineCoeffFn coeffs);
  static void BSplineSegmentCoeffs(const DPOINT*& window, SPLINESEG& seg);
  static POINT BSplineStartPoint(const DPOINT* ctrl);

  // --- Curve samples, thick strokes and offset curves -------------------

  int FlattenBSpline(const DPOINT* ctrl, int m, PATHSAMPLE* out, int cap, int steps);
  int FlattenSpline(const DPOINT* ctrl, int m, SplineCoeffFn coeffs, PATHSAMPLE* out, int cap, int steps);
  // Throws TranslateResult when the profile's spline cannot be solved.
  void ApplyProfileAlongPath(PATHSAMPLE* samples, int n, const DPOINT* profile, int k);

  // The drawing entry of the curve tools: spans of the filled outline
  // (result 0), a thin centre line written as POINTs into out (result 3), or
  // the pen-tip dot for a single point (result 0).
  int RasterizeCurve(const POINT* pts, int n, double width, BOOL squareTip, BOOL closed, SCANRUN* out, int cap);
  int RasterizeThickOpenCurve(const DPOINT* pts, int n, double width, BOOL closed, SCANRUN* out, int cap);
  int RasterizeThickCurveSquareCaps(const DPOINT* pts, int n, double width, BOOL closed, SCANRUN* out,
                                    int cap);
  int RasterizeVariableWidthStroke(const DPOINT* pts, int n, const DPOINT* profile, int k, SCANRUN* out,
                                   int cap);
  static void RoundCapPoints(DPOINT* pts9);
  static void FlatCapPoints(DPOINT* pts3);
  // Pixel points of the curve moved sideways by distance, in the default buffer.
  int RasterizeOffsetCurve(const POINT* pts, int n, double distance, int unused1 = 0, int unused2 = 0);
  int RasterizeOffsetCurveF(const DPOINT* pts, int n, double distance, BOOL closed);

  // --- Outlines to spans, circle outlines, quadratic curves -------------

  int OutlineToSpans(const POINT* outline, int n, SCANRUN* out, int cap);
  int ContoursToSpans(const POINT* points, int unused, SCANRUN* out, int cap, int nContours, const int* counts);
  // Returns the row after the last row; the result code is in m_nResult.
  int CircleOutlineRuns(int cx, int cy, int diameter, SCANRUN* out, int cap);
  int RasterizeGlyphContours(const DPOINT* ctrl3, int unused, POINT* out, int cap);

  // --- Parallel paths ----------------------------------------------------

  // Capacity in 16-byte units (DPOINTs); the buffer also holds the working data.
  int OffsetPath(const DPOINT* pts, int n, DPOINT* out, int cap, double distance, double limit);
  // Records [first, end) are the whole record array of the path.
  int FindCrossing(OFFSETREC* a0, OFFSETREC* a1, OFFSETREC* b0, OFFSETREC* b1, OFFSETREC* first,
                   OFFSETREC* end, PATHCROSSING* found);
  int TrimCrossings(OFFSETREC* a0, OFFSETREC* a1, OFFSETREC* b0, OFFSETREC* b1, OFFSETREC* first,
                    OFFSETREC* end);
  // Writes the join records after cur (at most four); next is the record that
  // follows them and last the last input record.
  OFFSETREC* JoinPieces(OFFSETREC* outStart, OFFSETREC* cur, const OFFSETREC* next, const OFFSETREC* last,
                        double a, double b);
  void SmoothClampedJoins(OFFSETREC* first, OFFSETREC* end);
  static OFFSETREC* PrevLiveRecord(OFFSETREC* rec, OFFSETREC* first);
  static OFFSETREC* NextLiveRecord(OFFSETREC* rec, OFFSETREC* end);

  // Rounding to a pixel: floor(v + 0.5). Values far outside any image (only
  // degenerate curves make them) are held at +-2^30 so that the conversion
  // stays defined; NaN gives 0.
  static int RoundPixel(double v)
  {
    constexpr double kLimit = 1073741823.0;
    const double r = std::floor(v + 0.5);
    if (r >= -kLimit && r <= kLimit)
      return static_cast<int>(r);
    return r > kLimit ? static_cast<int>(kLimit) : r < -kLimit ? -static_cast<int>(kLimit) : 0;
  }

private:
  // The caller's buffer, or the default buffer with its capacity in items.
  static void* DefaultBuffer(int itemSize, int& cap);
  template <class T>
  static T* PickBuffer(T* out, int& cap)
  {
    if (out && cap > 0)
      return out;
    return static_cast<T*>(DefaultBuffer(static_cast<int>(sizeof(T)), cap));
  }

  // Appends pixel points to a buffer; a point that does not fit throws
  // TR_BUFFER_FULL.
  struct PointWriter
  {
    POINT* pOut;
    int nCap;
    int n = 0;
    // The points are an outline's, read only for each row's leftmost and
    // rightmost pixel: of a run of pixels along a row only its ends need
    // writing.
    bool bRowEnds = false;
    void Emit(int x, int y)
    {
      if (n >= nCap)
        throw TR_BUFFER_FULL;
      pOut[n].x = x;
      pOut[n].y = y;
      ++n;
    }
    const POINT& Last() const { return pOut[n - 1]; }
    // Fills toward e so that the path stays 8-connected, then emits e
    // (nothing when e is the current point).
    void FillTo(int ex, int ey);
  };
  // One segment's pixels: the quick search, and where it cannot vouch for a
  // pixel, the whole segment again by the full search.
  static void StepSegment(const SPLINESEG& seg, PointWriter& w, bool quick);
  static void StepSegmentExact(const SPLINESEG& seg, PointWriter& w);
  // FALSE when it gave up; the points written then mean nothing.
  static bool StepSegmentQuick(const SPLINESEG& seg, PointWriter& w);
  void SetPointResult(POINT* out, int n);
  // The smallest rectangle holding the n points (corners inclusive).
  static RECT PointBounds(const POINT* pts, int n);

  // Control points of the spline through pts into a working array; the
  // object's output then describes nothing (the array is the caller's).
  int SolveWorking(const DPOINT* pts, int n, std::vector<DPOINT>& ctrl, BOOL closed);
  int RasterizeThroughPointsImpl(DPOINT* pts, int n, BOOL closed, POINT* out, int cap);
  // Open interpolating spline through the points, rasterized into out;
  // m_rcBounds is left alone when bounds is false (an outline's pieces,
  // whose spans get their own), and the pieces' runs along a row then hold
  // only their ends.
  int RasterizeOpenThrough(const DPOINT* pts, int n, POINT* out, int cap, bool bounds = true);
  // RasterizeSplineSegments without the bounds; rowEnds as in PointWriter.
  int StepSplineSegments(const DPOINT* ctrl, int m, POINT* out, int cap, SplineStartFn start, SplineCoeffFn coeffs,
                         bool rowEnds = false);
  enum CapStyle
  {
    CAP_ROUND,
    CAP_SQUARE,
    CAP_STRAIGHT,
  };
  int ThickOutline(const DPOINT* pts, int n, double width, BOOL closed, CapStyle caps, const DPOINT* profile,
                   int k, SCANRUN* out, int cap);
  int DotSpans(int x, int y, int size, BOOL squareTip, SCANRUN* out, int cap);
  int FinishSpans(SCANRUN* out, int nRuns);
};

// A parameter u in [0, 1] where c3 u^3 + c2 u^2 + c1 u + c0 = 0.
double SolveCubicInUnit(double c0, double c1, double c2, double c3);
