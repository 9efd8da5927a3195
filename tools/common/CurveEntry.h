#pragma once
// What the curve tools share: control points placed by freehand strokes,
// drags and clicks, their hit test, the live step a tool may take back while
// it is still the newest undo group, figures made of pieces that share their
// end points, and the painting of curves, closed curve figures, parallel
// copies and rows of dots. No windows here: the tools draw their feedback
// through the paint host.
#include "imaging/PathRaster.h"
#include "imaging/ScanRun.h"
#include "platform/core/Types.h"

#include <algorithm>
#include <vector>

class CTiledImage;
class CDC;

// Runs a rasteriser call into buf, growing it while the call answers a full
// buffer, so that the result never depends on the shared screen buffer's
// size. call(T* out, int cap) returns the result code. The buffer grows to
// 64 MB at most; a call still full at that size answers TR_BUFFER_FULL.
template <class T, class F>
int RasterIntoBuffer(std::vector<T>& buf, F call)
{
  constexpr int kLimit = (1 << 26) / static_cast<int>(sizeof(T));
  int cap = buf.empty() ? 4096 : static_cast<int>(buf.size());
  for (;;)
  {
    buf.resize(static_cast<std::size_t>(cap));
    const int r = call(buf.data(), cap);
    if (r != TR_BUFFER_FULL || cap >= kLimit)
      return r;
    cap = std::min(cap * 4, kLimit);
  }
}
class COstrelView;

constexpr int CURVE_CURSOR_DRAW = 205;
constexpr int CURVE_CURSOR_HAND = 134;
constexpr int CURVE_CURSOR_PENCIL = 144;

// Half side, in layer pixels, of the square in which a control point lies
// under the pointer: 8 screen pixels at the view's zoom (4 at 2:1, 2 at 4:1,
// 1 from 8:1 to 64:1, 8 x n at 1:n, 8 at any other zoom).
int ControlPointTolerance(int zoom);

// The first of the points inside the square from p - t (inclusive) to p + t
// (exclusive); -1 for none.
int HitControlPoint(const POINT* points, int count, POINT p, int t);

// Freehand fit: the open curve through the collected points, 3 or 4 control
// points at the pixels 0, n/2, n - 1 or 0, n/3, 2n/3, n - 1 of its n pixels.
// Returns the number written to out, 0 when the curve has 10 pixels or fewer
// or cannot be rasterised. points may be changed (repeats removed).
int FitFreehandStroke(POINT* points, int count, int controls, POINT* out);

// The colour a commit paints with on the layer: the COLORREF on 24-bit
// layers, the palette index otherwise.
int ForegroundOf(const CTiledImage& layer);
int BackgroundOf(const CTiledImage& layer);

// The step of a live figure: painted as one undo group that a later change
// takes back. A step no longer the newest group (Edit > Undo, another
// command) is never taken back: the figure then counts as permanent.
class CLiveStep
{
public:
  // Opens the group; Save and the painting follow, End closes it. End
  // answers whether the group is live: FALSE when the saves did not fit the
  // undo pool, and the caller then paints nothing. whole: every save of the
  // group succeeded; a group saved in part is taken away.
  void Begin();
  BOOL End(BOOL whole = TRUE);
  // Takes the live group back when it is still the newest one. TRUE when
  // something was undone.
  BOOL Take();
  // As Take, for a repaint that follows at once: the group is not kept for
  // Redo (the repaint's step would give it up), which spares copying the
  // painted pixels out.
  BOOL TakeForRepaint();
  // The figure stays: nothing of it will be taken back.
  void Keep() { m_bLive = FALSE; }
  BOOL IsLive() const { return m_bLive; }
  void SetLive(BOOL live) { m_bLive = live; }

private:
  BOOL m_bLive = FALSE;
  int m_nToken = 0;
};

// Holds the square-tip flag on for stamping thin lines and puts the user's
// choice back on every way out.
class CSquareTipGuard
{
public:
  explicit CSquareTipGuard(BOOL force);
  ~CSquareTipGuard();
  CSquareTipGuard(const CSquareTipGuard&) = delete;
  CSquareTipGuard& operator=(const CSquareTipGuard&) = delete;

private:
  BOOL m_bSaved;
};

// One curve with the pen into the open undo step: for w > 10 the filled
// stroke of width w - 1 (flat ends with the square tip), its rows grown by 3
// saved; for w <= 10 dots of width w along the centre line, its pixels grown
// by max(w + 2, 5). The rows are saved in short bands, each as the runs its
// rows reach, not as the whole bounding box. squareThin forces square dots
// for w <= 3. With a step the area is saved as that live step, else into
// the step the caller opened. Returns TRUE when something was painted (nothing is saved else).
BOOL PaintCurvePiece(CTiledImage& layer, int colour, const POINT* points, int count, int width, BOOL squareTip,
                     BOOL closed, BOOL squareThin, CLiveStep* step);

// The undo area of spans (y, x1, x2 with x2 exclusive, either order) into the
// open step: each span's row grown by the margins of grow (left, top, right,
// bottom), laid out in short bands as PaintCurvePiece saves, so rows that
// several spans reach are saved once. FALSE when a save did not fit.
BOOL SaveSpansArea(const SCANRUN* spans, int n, RECT grow);

// A figure of pieces that share their end points: piece k + 1 starts at the
// last point of piece k. Curve pieces are smooth curves through their
// points, the others polylines.
struct CURVEPIECE
{
  int nStart = 0;
  int nCount = 0;
  BOOL bCurve = TRUE;
};

class CCurveFigure
{
public:
  static constexpr int kMaxPieces = 5000;
  explicit CCurveFigure(int maxPoints) : m_nMaxPoints(maxPoints) { Clear(); }

  void Clear();
  CURVEPIECE& Current() { return m_pieces[static_cast<std::size_t>(m_nCurrent)]; }
  // The next piece, from the last point of the current one, when the current
  // one has 2 points or more and fewer than kMaxPieces pieces exist.
  void StartNextPiece();
  // Appends p to the current piece while fewer than the limit of points are
  // in use (the figure's first point becomes piece 0 = {0, 1}).
  BOOL AppendToPiece(POINT p, BOOL skipRepeat);
  // With toStart, closes the figure back to point 0 when its last point is
  // elsewhere (the closing point goes in even at the point limit). Returns
  // the number of pieces that make the figure; piece records past the last
  // one are never written.
  int Close(BOOL toStart);
  // The points of pieces 0 .. pieces - 1 in order (shared points repeated,
  // so that they separate the pieces).
  std::vector<POINT> PiecePoints(int pieces) const;
  // One piece back (Esc).
  void StepBack();
  BOOL RoomForPoint() const { return m_nPoints < m_nMaxPoints; }
  POINT Last() const { return m_points[static_cast<std::size_t>(m_nPoints - 1)]; }

  std::vector<POINT> m_points;
  int m_nPoints = 0;
  std::vector<CURVEPIECE> m_pieces;
  int m_nCurrent = 0;
  int m_nMaxPoints;
};

// The closed outline of pieces 0 .. pieces - 1 as spans and their half-open
// bounds. Curve pieces lose their repeated points in place. FALSE when a
// piece cannot be rasterised.
BOOL FigureSpans(CCurveFigure& figure, int pieces, std::vector<SCANRUN>& spans, RECT* bounds);

// The round-ended stroke of width w through the points: two points become
// three (their midpoint between), a closed three-point list ends at (+1, +1)
// from its start. Spans in spans when not null; returns the bounds (empty
// when the stroke cannot be rasterised).
RECT StrokeThroughPoints(const POINT* points, int count, int width, std::vector<SCANRUN>* spans);

// The curve block's commit: one undo step for the figure's area, the inside
// filled in the foreground colour, with outline the pieces stroked with pen
// width in the background colour. FALSE when nothing was filled.
BOOL FillCurveFigure(CTiledImage& layer, CCurveFigure& figure, int pieces, BOOL outline, int penWidth);

// One parallel copy of the line at the signed offset as one undo step: runs
// split at repeated points, dots of the pen width. FALSE when the offset
// cannot be computed.
BOOL PaintParallelCopy(CTiledImage& layer, int colour, const POINT* points, int count, int offset, int width);

// Where one dot of a row sits (index into the curve's pixels) and its size.
struct DOTPLACE
{
  int nIndex;
  int nSize;
};
struct DOTROW
{
  int nSize1 = 12, nSize2 = 3, nSizeJitter = 0;
  int nStep1 = 8, nStep2 = 4, nStepJitter = 0;
};
// The dots of a row along n pixels: N = 2n / (step1 + step2) steps (at least
// 1), index k x step1 + trunc(k(k - 1)/2 x ds) (+ jitter), size trunc(size1 +
// k x dd) (+ jitter, drawn after the step's). The row ends at an index that
// reaches n; a jitter that brings an index below 0 drops that dot only.
std::vector<DOTPLACE> PlanDotRow(int n, const DOTROW& row);

// The row along the open curve through the points as one undo step, with the
// base line of the pen width in the background colour under it. FALSE
// (nothing saved) when the curve cannot be rasterised.
BOOL StampDotsAlongCurve(CTiledImage& layer, const POINT* points, int count, const DOTROW& row, BOOL baseLine,
                         int penWidth, CLiveStep* step);

// What the curve tools ask of their page: show the mode (and the option
// box) again after a key changed them, read the page's values into the tool.
class CCurvePageLink
{
public:
  virtual ~CCurvePageLink() = default;
  virtual void ShowMode() = 0;
  virtual void ShowOption() {}
  virtual void ReadControls() {}
};

// --- Feedback in the view ---------------------------------------------------------
// All of it XOR with a one-pixel pen in the rubber-band colour, so that a
// second call removes it.

// Crosses at the control points, a line between two, from three on the
// spline through the client points drawn through every fourth pixel and the
// last one.
void DrawControlFeedback(COstrelView* view, CTiledImage* layer, const POINT* points, int count, BOOL closed,
                         BOOL crosses);
// The pieces of a figure (curves without crosses, polylines) and crosses at
// point 0 and at every point more than 16 client pixels from the one before.
void DrawFigureFeedback(COstrelView* view, CTiledImage* layer, const CCurveFigure& figure);
// The parallel copy's preview: every piece moved sideways by the offset in
// screen pixels (two-point pieces and polylines segment by segment).
void DrawParallelPreview(COstrelView* view, CTiledImage* layer, const CCurveFigure& figure, int offset);
// The freehand trail: a black line straight on the screen, gone with the
// next repaint.
void DrawFreehandTrail(COstrelView* view, POINT from, POINT to);
// The pen's outline under the pointer: the layer square of the pen width
// round the pixel at the client point, mapped back to the client, as a
// rectangle for the square tip, else as an ellipse of two arcs.
void DrawPenOutline(COstrelView* view, CTiledImage* layer, POINT client, int width, BOOL square);
// The client point of a layer pixel.
POINT LayerToClient(COstrelView* view, CTiledImage* layer, POINT p);
