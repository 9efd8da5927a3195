// Boundary tracing: the stages CHK, GET1 and GET2 and the walks along one
// outline, writing polygon or curve records.
#include "tools/text/OutlineTrace.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/text/CurveFit.h"
#include "tools/text/OutlineEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// The layer is read through a direct-mapped cache of 64 by 64 pixel blocks. Shift and mask split a
// coordinate, so the size must stay a power of two: x = 130 lies in block 2 (130 >> 6) at column 2
// (130 & 63).
constexpr int kBlockShift = 6;
constexpr int kBlockSize = 1 << kBlockShift;
constexpr int kBlockSlots = 1024;
constexpr int kOutsideValue = 0x1FF; // index 255 marked

// Directions are single bits, 1 for -x, 2 for -y, 4 for +x and 8 for +y, so a set of them fits one
// int. A position is a vertex, the top-left corner of the pixel with the same coordinates.
int StepX(int d)
{
  return d == 1 ? -1 : d == 4 ? 1 : 0;
}

int StepY(int d)
{
  return d == 2 ? -1 : d == 8 ? 1 : 0;
}

CTiledImage* Layer(OUTLINECTX* ctx)
{
  return ctx->engine->m_pImage;
}

// Unsigned arithmetic lets the products wrap and keeps the slot in 0 .. 1023. Different blocks can
// share a slot, so a user must compare the block's own coordinates before trusting the slot.
int SlotOf(int bx, int by)
{
  return static_cast<int>((static_cast<unsigned>(bx) * 73856093u ^ static_cast<unsigned>(by) * 19349663u) %
                          kBlockSlots);
}

// Palette index of one pixel, fetched a whole block at a time. The copy does not follow later
// writes to the layer: whoever changes pixels during a trace has to call ForgetBlocks.
BYTE LayerIndex(OUTLINECTX* ctx, int x, int y)
{
  if (ctx->blocks.empty())
    ctx->blocks.resize(kBlockSlots);
  const int bx = x >> kBlockShift, by = y >> kBlockShift;
  OUTLINECTX::BLOCK& b = ctx->blocks[static_cast<std::size_t>(SlotOf(bx, by))];
  // A slot holding another block is simply overwritten; both coordinates must match because the
  // hash is not unique.
  if (b.bx != bx || b.by != by)
  {
    b.pixels.resize(kBlockSize * kBlockSize);
    Layer(ctx)->GetRect(bx * kBlockSize, by * kBlockSize, kBlockSize, kBlockSize, b.pixels.data(), 255);
    b.bx = bx, b.by = by;
  }
  return b.pixels[static_cast<std::size_t>((y & (kBlockSize - 1)) * kBlockSize + (x & (kBlockSize - 1)))];
}

// The layer's row y from column x changed: cached blocks of it are stale.
void ForgetBlocks(OUTLINECTX* ctx, int x, int y, int count)
{
  if (ctx->blocks.empty())
    return;
  // The last column is x + count - 1, so a span that crosses a block border drops both blocks: x =
  // 60 with count 10 ends at 69 and covers blocks 0 and 1.
  for (int bx = x >> kBlockShift; bx <= (x + count - 1) >> kBlockShift; ++bx)
  {
    OUTLINECTX::BLOCK& b = ctx->blocks[static_cast<std::size_t>(SlotOf(bx, y >> kBlockShift))];
    // Only a slot that really holds this block is emptied; a different block in the same slot is
    // still current.
    if (b.bx == bx && b.by == (y >> kBlockShift))
      b.bx = b.by = -1;
  }
}

bool InsideRect(const OUTLINECTX* ctx, int x, int y)
{
  return x >= ctx->left && x < ctx->right && y >= ctx->top && y < ctx->bottom;
}

// A side's colour code: the value of a traced pixel (the marked value
// replaced by colour 1 where that records a former colour), else outside.
int SideCode(OUTLINECTX* ctx, int x, int y)
{
  const int v = OutlineReducedValue(ctx, OutlinePixelValue(ctx, x, y));
  if (v == OUTLINE_OUTSIDE_CODE)
    return OUTLINE_OUTSIDE_CODE;
  // 319 is replaced when colour 1 has bit 8 clear: with colour 1 = 5 the side is recorded as 5. A
  // colour 1 of -1 has bit 8 set and is not 319, so the marked value stays as it is.
  if (v == OUTLINE_MARKED_VALUE && (!(ctx->colour1 & 0x100) || ctx->colour1 == OUTLINE_MARKED_VALUE))
    return ctx->colour1 & 0x1FF;
  return v;
}

// The left-hand and right-hand pixels of a step leaving (x, y).
void SidePixels(int x, int y, int d, int* lx, int* ly, int* rx, int* ry)
{
  // y grows downwards, so a step to +x runs along the top side of pixel (x, y): that pixel is on
  // the right hand and (x, y - 1) on the left.
  switch (d)
  {
  case 1: *lx = x - 1, *ly = y, *rx = x - 1, *ry = y - 1; break;     // BL, TL
  case 2: *lx = x - 1, *ly = y - 1, *rx = x, *ry = y - 1; break;     // TL, TR
  case 4: *lx = x, *ly = y - 1, *rx = x, *ry = y; break;             // TR, BR
  default: *lx = x, *ly = y, *rx = x - 1, *ry = y; break;            // BR, BL
  }
}

// The first step's sides serve for the whole chain: a walk ends at a junction, and at the other
// vertices it passes, the same two values stay on its two hands. The walks do not set the codes
// themselves, so this has to run before them.
void SetSideCodes(OUTLINECTX* ctx, int x, int y, int d)
{
  int lx, ly, rx, ry;
  SidePixels(x, y, d, &lx, &ly, &rx, &ry);
  ctx->leftCode = SideCode(ctx, lx, ly);
  ctx->rightCode = SideCode(ctx, rx, ry);
}

// Progress display of one stage, tied to a scope: the destructor sends the closing step -1 on
// early error returns as well.
class CStageProgress
{
public:
  CStageProgress(OUTLINECTX* ctx, const char* name) : m_engine(*ctx->engine), m_nTotal(ctx->height)
  {
    m_engine.ProgressSetText(name);
    m_engine.ProgressBegin(-2, m_nTotal);
    // About one report per percent of the rows, and at least 1 so that the modulo in Row is
    // defined. For 250 rows the interval is 3; as 250 is no multiple of 3, Row tests for the last
    // row separately.
    m_nEvery = std::max(1, static_cast<int>(std::ceil(m_nTotal * 0.01)));
  }
  ~CStageProgress() { m_engine.ProgressStep(-1); }
  CStageProgress(const CStageProgress&) = delete;
  CStageProgress& operator=(const CStageProgress&) = delete;
  void Row(int done)
  {
    if (done % m_nEvery == 0 || done == m_nTotal)
      m_engine.ProgressStep(done);
  }

private:
  COutlineEngine& m_engine;
  int m_nTotal;
  int m_nEvery = 1;
};

// Writes a point of a polygon record (doubled pixels); the first one is the
// start point of the record head.
int WritePoint(OUTLINECTX* ctx, OUTLINEPOINT p)
{
  const int v[2] = {p.x, p.y};
  ctx->startWritten = true;
  return WriteVectorInts(ctx, v, 2);
}

} // namespace

// --- Pixels, codes and edges -------------------------------------------------------

int OutlinePixelValue(OUTLINECTX* ctx, int x, int y)
{
  if (!InsideRect(ctx, x, y))
    return kOutsideValue;
  BYTE mark = 0;
  ctx->engine->m_marks.GetAt(x, y, &mark);
  return LayerIndex(ctx, x, y) | (mark & OUTLINE_MARK_BIT) << 8;
}

// Marked and unmarked pixels have separate tables, so one index can be traced in one state and not
// in the other. Untraced values all collapse to the outside code, which is why no boundary appears
// between two untraced colours.
int OutlineReducedValue(OUTLINECTX* ctx, int value)
{
  const int index = value & 0xFF;
  const bool traced = (value & 0x100) ? ctx->tracedMarked[index] != 0 : ctx->traced[index] != 0;
  return traced ? value : OUTLINE_OUTSIDE_CODE;
}

BYTE OutlinePixelMark(OUTLINECTX* ctx, int x, int y)
{
  if (!InsideRect(ctx, x, y))
    return OUTLINE_MARK_OUTSIDE;
  BYTE mark = 0;
  ctx->engine->m_marks.GetAt(x, y, &mark);
  return mark;
}

// Classifies the four pixels around a vertex. High nibble 4: the low nibble names the pixels cut
// off from the rest (1 TL, 2 TR, 4 BR, 8 BL). 0x50 and 0x60 are straight edges, 0 means no edge.
// High nibble 8 is a junction whose low nibble holds the directions of its edges.
int ClassifyVertexWindow(int tl, int tr, int bl, int br)
{
  // Equal diagonals weigh 8 and equal neighbours 1, so the sum alone tells the pattern: all equal
  // gives 8 + 8 + 4 = 20, three equal 8 + 1 + 1 = 10, two halves 2, one diagonal pair 8, a
  // checkerboard 16, one neighbouring pair 1, all different 0.
  const int t = 8 * (tr == bl) + 8 * (tl == br) + (tl == tr) + (tr == br) + (bl == br) + (tl == bl);
  switch (t)
  {
  case 20:
    return 0;
  case 10:
    if (tl == tr && tl == bl)
      return 0x44;
    if (tl == tr)
      return 0x48;
    if (tl == bl)
      return 0x42;
    return 0x41;
  case 2:
    return tl == tr ? 0x50 : 0x60;
  // The equal diagonal pair counts as joined and the other two pixels are each cut off, so two
  // chains pass this vertex without meeting.
  case 8:
    return tl == br ? 0x4A : 0x45;
  // In a checkerboard with the outside the outside pixels are the ones cut off, which joins the
  // two traced pixels diagonally. With two traced values neither pair is preferred and the vertex
  // becomes a junction of four edges.
  case 16:
    if (tl == OUTLINE_OUTSIDE_CODE)
      return 0x45;
    if (tr == OUTLINE_OUTSIDE_CODE)
      return 0x4A;
    return 0x8F;
  // The edge between the two equal pixels is absent. With TL = TR there is no edge upwards,
  // leaving 1 + 4 + 8 = 0x0D.
  case 1:
    if (tl == tr)
      return 0x8D;
    if (tl == bl)
      return 0x8E;
    if (bl == br)
      return 0x87;
    return 0x8B;
  default:
    return 0x8F;
  }
}

int VertexCode(OUTLINECTX* ctx, int x, int y)
{
  auto r = [&](int px, int py) { return OutlineReducedValue(ctx, OutlinePixelValue(ctx, px, py)); };
  return ClassifyVertexWindow(r(x - 1, y - 1), r(x, y - 1), r(x - 1, y), r(x, y));
}

// An edge has one bit, kept by the pixel whose bottom or right side it is, so both walking
// directions find the same bit: step 4 from (3, 5) and step 1 from (4, 5) both test the bottom bit
// of pixel (3, 4).
bool EdgeTraced(OUTLINECTX* ctx, int x, int y, int d)
{
  switch (d)
  {
  case 1: return (OutlinePixelMark(ctx, x - 1, y - 1) & OUTLINE_MARK_BOTTOM) != 0;
  case 2: return (OutlinePixelMark(ctx, x - 1, y - 1) & OUTLINE_MARK_RIGHT) != 0;
  case 4: return (OutlinePixelMark(ctx, x, y - 1) & OUTLINE_MARK_BOTTOM) != 0;
  default: return (OutlinePixelMark(ctx, x - 1, y) & OUTLINE_MARK_RIGHT) != 0;
  }
}

// Must choose the same pixel and bit as EdgeTraced for every direction; otherwise walks would not
// see their own edges and could fail to stop.
void MarkEdgeTraced(OUTLINECTX* ctx, int x, int y, int d)
{
  int px = x - 1, py = y - 1;
  BYTE bit = OUTLINE_MARK_BOTTOM;
  if (d == 2)
    bit = OUTLINE_MARK_RIGHT;
  else if (d == 4)
    px = x;
  else if (d == 8)
    py = y, bit = OUTLINE_MARK_RIGHT;
  // Edges on the top and left sides of the rectangle belong to pixels outside it and have no bit
  // of their own; EdgeTraced reads OUTLINE_MARK_OUTSIDE for them.
  if (!InsideRect(ctx, px, py))
    return;
  COutlineMarkRaster& marks = ctx->engine->m_marks;
  BYTE mark = 0;
  if (marks.GetAt(px, py, &mark))
    marks.SetAt(px, py, mark | bit);
}

namespace {

// The direction after arriving in d at a vertex of the given code (not a
// junction): keep the odd pixel on the same hand.
int TurnAt(int code, int d)
{
  // Straight codes leave odd at 0 and the walk goes on in d. Arriving in direction 1, the walk has
  // TR and BR beside it: an odd TR turns it up (2), an odd BR down (8). In 0x45 and 0x4A just one
  // of the two tests applies, as neighbouring pixels are not both odd.
  const int odd = (code & 0xF0) == 0x40 ? code & 0x0F : 0;
  switch (d)
  {
  case 1: return (odd & 2) ? 2 : (odd & 4) ? 8 : 1;
  case 2: return (odd & 4) ? 4 : (odd & 8) ? 1 : 2;
  case 4: return (odd & 1) ? 2 : (odd & 8) ? 8 : 4;
  default: return (odd & 1) ? 1 : (odd & 2) ? 4 : 8;
  }
}

} // namespace

// Gives the next step after arriving in d: 0 where no edge goes on or a junction ends the chain,
// -1 where the next edge is already traced. Closed walks end through -1, so the edge just walked
// must be marked before this call.
int NextDirection(OUTLINECTX* ctx, int d, int x, int y)
{
  const int code = VertexCode(ctx, x, y);
  if (code == 0 || (code & 0x80))
    return 0;
  const int next = TurnAt(code, d);
  return EdgeTraced(ctx, x, y, next) ? -1 : next;
}

// The set of directions in which an open chain can start at this vertex; straight and diagonal
// vertices start none.
int GetStartDirections(OUTLINECTX* ctx, int x, int y)
{
  const int code = VertexCode(ctx, x, y);
  auto open = [&](int d) { return !EdgeTraced(ctx, x, y, d); };
  if (code & 0x80)
  {
    int dirs = 0;
    for (int d : {1, 2, 4, 8})
      if ((code & d) && open(d))
        dirs |= d;
    return dirs;
  }
  // A corner starts a chain where exactly one of its two edges is traced.
  auto corner = [&](int a, int b) { return !open(b) && open(a) ? a : !open(a) && open(b) ? b : 0; };
  switch (code)
  {
  case 0x41: return corner(1, 2);
  case 0x42: return corner(4, 2);
  case 0x44: return corner(4, 8);
  case 0x48: return corner(1, 8);
  default: return 0;
  }
}

// Closed outlines start to +x along the top side of their odd BR pixel. The traced test keeps an
// outline with several such corners from being written twice.
bool IsInnerStart(OUTLINECTX* ctx, int x, int y)
{
  const int code = VertexCode(ctx, x, y);
  return (code == 0x44 || code == 0x45) && !EdgeTraced(ctx, x, y, 4);
}

// --- Polygon points ----------------------------------------------------------------

namespace {

// Appends p, dropping the middle one of three collinear points in a row when
// it lies between the other two.
void WritePolygonPoint(std::vector<OUTLINEPOINT>& out, OUTLINEPOINT p)
{
  const std::size_t n = out.size();
  if (n >= 2)
  {
    // The products are formed in 64 bits because doubled coordinates of large layers could
    // overflow an int. For (0,0), (2,0), (6,0) cross is 0 and dot 2 * 4 = 8, so (2,0) gives way to
    // (6,0); a reversal has a negative dot and keeps its turning point.
    const OUTLINEPOINT a = out[n - 2], b = out[n - 1];
    const long long cross = static_cast<long long>(b.x - a.x) * (p.y - a.y) - static_cast<long long>(b.y - a.y) * (p.x - a.x);
    const long long dot = static_cast<long long>(b.x - a.x) * (p.x - b.x) + static_cast<long long>(b.y - a.y) * (p.y - b.y);
    if (cross == 0 && dot >= 0)
    {
      out[n - 1] = p;
      return;
    }
  }
  // Matters only for the second point: with two or more points a duplicate has cross 0 and dot 0
  // and was handled above.
  if (n >= 1 && out[n - 1].x == p.x && out[n - 1].y == p.y)
    return;
  out.push_back(p);
}

} // namespace

// Turns axis-parallel runs into a smoother polygon in doubled pixels, so that run middles stay
// integers. Middles are always offered, corners only where keep allows. Four runs of length 1
// stepping right and down from (0,0) with specialStep 1 have middles (1,0), (2,1), (3,2), (4,3),
// which WritePolygonPoint merges into one diagonal.
std::vector<OUTLINEPOINT> PolygonPoints(const std::vector<OUTLINERUN>& runs, OUTLINEPOINT start, bool closed,
                                        int specialStep)
{
  std::vector<OUTLINEPOINT> out;
  const int n = static_cast<int>(runs.size());
  if (n == 0)
    return out;
  // Indices wrap around so that a closed outline can look past its last run; adding n before the
  // second modulo also brings negative indices into range.
  auto runStart = [&](int i) {
    i = ((i % n) + n) % n;
    return i == 0 ? start : runs[static_cast<std::size_t>(i - 1)].end;
  };
  auto len = [&](int i) { return runs[static_cast<std::size_t>(((i % n) + n) % n)].length; };
  auto mid = [&](int i) {
    const OUTLINEPOINT a = runStart(i), b = runs[static_cast<std::size_t>(((i % n) + n) % n)].end;
    return OUTLINEPOINT{a.x + b.x, a.y + b.y};
  };
  auto dbl = [](OUTLINEPOINT p) { return OUTLINEPOINT{2 * p.x, 2 * p.y}; };
  auto opposite = [](int a, int b) { return (a > 0) != (b > 0); };
  const int s = specialStep;
  // Vertex i lies between run i and run i + 1.
  auto keep = [&](int i, bool firstClauseOnly) {
    const int r = std::abs(len(i)), nx = std::abs(len(i + 1));
    const bool hasAfter = closed || i + 2 < n, hasBefore = closed || i >= 1;
    // A corner stays when both its runs are longer than s, or when run i is and the outline turns
    // back after a short run. Runs i and i + 2 lie on the same axis, so opposite signs mean a bump
    // and equal signs a staircase. The second clause is the mirror case, a short run i before a
    // long one.
    if (r > s && (nx > s || (hasAfter && opposite(len(i), len(i + 2)))))
      return true;
    return !firstClauseOnly && hasBefore && r <= s && nx > s && opposite(len(i - 1), len(i + 1));
  };
  // An open chain keeps its exact end points, because other chains meet it there. A single run
  // needs nothing but these two.
  if (!closed)
  {
    WritePolygonPoint(out, dbl(start));
    if (n > 1)
      for (int i = 0; i < n; ++i)
      {
        WritePolygonPoint(out, mid(i));
        if (i + 1 < n && keep(i, i == 0))
          WritePolygonPoint(out, dbl(runs[static_cast<std::size_t>(i)].end));
      }
    WritePolygonPoint(out, dbl(runs.back().end));
    return out;
  }
  // A closed outline starts at the middle of its second run and goes round
  // once more over the first runs, so that every vertex meets the same rule.
  for (int k = 1; k <= n; ++k)
  {
    WritePolygonPoint(out, mid(k));
    if (keep(k, false))
      WritePolygonPoint(out, dbl(runs[static_cast<std::size_t>(k % n)].end));
  }
  WritePolygonPoint(out, mid(1));
  return out;
}

// --- Polygon records ---------------------------------------------------------------

namespace {

// Walks one straight run from (x, y) in direction d, marking its edges; the
// run's length and the direction after it (0 or -1 end the outline).
int FollowStraightRun(OUTLINECTX* ctx, int* x, int* y, int d, int* next)
{
  int length = 0;
  for (;;)
  {
    // Marked before stepping, so that a closed outline returning to its start finds its first edge
    // traced and ends.
    MarkEdgeTraced(ctx, *x, *y, d);
    *x += StepX(d);
    *y += StepY(d);
    ++length;
    *next = NextDirection(ctx, d, *x, *y);
    if (*next != d)
      return length;
  }
}

int WritePolygonRecord(OUTLINECTX* ctx, const std::vector<OUTLINEPOINT>& points, int* segments)
{
  if (BeginVectorRecord(ctx) != 0)
    return -2;
  for (const OUTLINEPOINT& p : points)
    if (WritePoint(ctx, p) != 0)
      return -2;
  return EndVectorRecord(ctx, segments) == 0 ? 0 : -2;
}

// Joins the unit steps of a ring into signed runs. One of dx and dy is zero, so their sum is the
// signed length: (0,0), (1,0), (2,0), (2,1) become a run of 2 ending at (2,0) and a run of 1
// ending at (2,1).
std::vector<OUTLINERUN> RunsOfVertices(const std::vector<OUTLINEPOINT>& v)
{
  std::vector<OUTLINERUN> runs;
  for (std::size_t i = 1; i < v.size(); ++i)
  {
    const int dx = v[i].x - v[i - 1].x, dy = v[i].y - v[i - 1].y;
    if (!runs.empty())
    {
      OUTLINERUN& last = runs.back();
      const OUTLINEPOINT prev = runs.size() >= 2 ? runs[runs.size() - 2].end : v[0];
      const bool sameAxis = (last.end.x != prev.x) == (dx != 0);
      const bool sameSign = (last.length > 0) == (dx + dy > 0);
      if (sameAxis && sameSign)
      {
        last.length += dx + dy;
        last.end = v[i];
        continue;
      }
    }
    runs.push_back({dx + dy, v[i]});
  }
  return runs;
}

} // namespace

// Direction 0 asks for a closed outline, which starts to +x; other values start an open chain. The
// side codes must already be in ctx. Returns 0 or -2.
int TraceRegionPolygon(OUTLINECTX* ctx, int x, int y, int direction, int* segments)
{
  const bool closed = direction == 0;
  int d = closed ? 4 : direction;
  const OUTLINEPOINT start{x, y};
  std::vector<OUTLINERUN> runs;
  for (;;)
  {
    int next = 0;
    const int length = FollowStraightRun(ctx, &x, &y, d, &next);
    // Runs to -x and -y get negative lengths; PolygonPoints tells bumps from staircases by these
    // signs.
    runs.push_back({(d == 1 || d == 2) ? -length : length, {x, y}});
    if (next <= 0)
      break;
    d = next;
  }
  // A closed outline on the pixel grid must come back to its start and has at least four runs, as
  // even a single pixel does. Anything else is reported before a record is begun.
  if (closed && (x != start.x || y != start.y || runs.size() < 4))
  {
    ctx->engine->Message(OUTLINE_MSG_DATA_ERROR);
    return -2;
  }
  return WritePolygonRecord(ctx, PolygonPoints(runs, start, closed, ctx->specialStep), segments);
}

// --- Curve records -----------------------------------------------------------------

namespace {

// Neighbouring ring points are one unit step apart, so their difference gives the direction of the
// edge to mark.
void MarkOutlineTraced(OUTLINECTX* ctx)
{
  for (int i = 0; i + 1 < ctx->count; ++i)
  {
    const FITPOINT a = RingAt(ctx, i), b = RingAt(ctx, i + 1);
    const int dx = static_cast<int>(b.x - a.x), dy = static_cast<int>(b.y - a.y);
    MarkEdgeTraced(ctx, static_cast<int>(a.x), static_cast<int>(a.y), dx < 0 ? 1 : dx > 0 ? 4 : dy < 0 ? 2 : 8);
  }
}

// A small closed outline: its edges are marked and it is written by the
// staircase rule as straight quadratic segments.
int WriteSimplifiedOutline(OUTLINECTX* ctx)
{
  MarkOutlineTraced(ctx);
  std::vector<OUTLINEPOINT> vertices;
  for (int i = 0; i < ctx->count; ++i)
  {
    const FITPOINT p = RingAt(ctx, i);
    vertices.push_back({static_cast<int>(p.x), static_cast<int>(p.y)});
  }
  const std::vector<OUTLINEPOINT> points =
    PolygonPoints(RunsOfVertices(vertices), vertices.front(), true, ctx->specialStep);
  for (std::size_t i = 1; i < points.size(); ++i)
  {
    // PolygonPoints works in doubled pixels, the curve writer in pixels. The control point in the
    // middle of the two ends makes the quadratic a straight line.
    const double ax = points[i - 1].x / 2.0, ay = points[i - 1].y / 2.0;
    const double bx = points[i].x / 2.0, by = points[i].y / 2.0;
    if (WriteCurveSegment(ctx, ax, ay, (ax + bx) / 2, (ay + by) / 2, bx, by) != 0)
      return -1;
  }
  return 0;
}

// The pre-walk of a closed outline in curve mode: 1 small and kept, -1
// dropped, -2 broken, 0 long with (x, y, direction) moved to a break point
// and the start and closing points stored for the fitter.
int TraceOutlineRing(OUTLINECTX* ctx, int* x, int* y, int* direction)
{
  RingReset(ctx);
  const int sx = *x, sy = *y;
  // The limit lies above specialCircle, so an outline short enough for the special treatment is
  // sure to close within the loop.
  const int maxSteps = std::max(120, ctx->specialCircle + 8);
  int cx = sx, cy = sy, d = 4, steps = 0;
  bool closed = false;
  RingPush(ctx, cx, cy);
  while (steps < maxSteps)
  {
    cx += StepX(d), cy += StepY(d);
    ++steps;
    RingPush(ctx, cx, cy);
    if (cx == sx && cy == sy)
    {
      closed = true;
      break;
    }
    const int code = VertexCode(ctx, cx, cy);
    // Chains through junctions belong to stage GET1. Meeting one here, or a vertex without an
    // edge, means the values do not form a closed outline.
    if (code == 0 || (code & 0x80))
    {
      ctx->engine->Message(OUTLINE_MSG_DATA_ERROR);
      return -2;
    }
    // The pre-walk marks nothing: the turn without the traced test.
    d = TurnAt(code, d);
  }
  if (closed && steps <= ctx->specialCircle)
  {
    if (steps <= ctx->omissible)
    {
      // A dropped outline is marked all the same; otherwise another of its top-left corners could
      // start it again.
      MarkOutlineTraced(ctx);
      return -1;
    }
    return 1;
  }
  // The break point is sought a quarter of the walk away from both ends, so that ring points lie
  // on either side of it. After 120 steps the ring holds 121 points: up to 90 is accepted, else 60
  // is taken. The cap count - 2 keeps the point bp + 1 in the ring.
  const int q = steps / 4;
  int bp = NextBreakPoint(ctx, q);
  if (bp < 0 || bp > ctx->count - 1 - q)
    bp = std::min(2 * q, ctx->count - 2);
  const FITPOINT p = RingAt(ctx, bp), n = RingAt(ctx, bp + 1);
  *x = static_cast<int>(p.x), *y = static_cast<int>(p.y);
  *direction = n.x < p.x ? 1 : n.x > p.x ? 4 : n.y < p.y ? 2 : 8;
  double back = 0, fwd = 0;
  const int cls = ClassifyVertex(ctx, bp, &back, &fwd);
  ctx->fitFlags = 0;
  FITPOINT smooth{};
  double slope = 0;
  // The outline starts and closes in the same estimated point with the same slope, so the join
  // shows no corner. If the estimate fails, class 7 falls to the branch below and uses the vertex
  // itself.
  if (cls == 7 && EstimateSmoothPoint(ctx, bp, &smooth, &slope) == 1)
  {
    ctx->startX = ctx->closeX = smooth.x, ctx->startY = ctx->closeY = smooth.y;
    ctx->startSlope = ctx->closeSlope = slope;
    ctx->fitFlags = 3;
  }
  else
  {
    // Bit 1 of fitFlags says a start point is stored, bit 2 a closing point. The start takes the
    // forward slope and the closing point the backward one, so the two may differ at a corner.
    if (cls == 1 || cls == 3 || cls == 7)
      ctx->startX = p.x, ctx->startY = p.y, ctx->startSlope = fwd, ctx->fitFlags |= 1;
    if (cls == 2 || cls == 3 || cls == 7)
      ctx->closeX = p.x, ctx->closeY = p.y, ctx->closeSlope = back, ctx->fitFlags |= 2;
  }
  return 0;
}

} // namespace

// Closed outlines are first walked without a record, then either written from that ring or walked
// again from the break point. Returns 0 when written, -1 when dropped and -2 on failure.
int TraceRegionCurves(OUTLINECTX* ctx, int x, int y, int direction, int* segments)
{
  ctx->startWritten = false;
  ctx->fitFlags = 0;
  bool small = false;
  if (direction == 0)
  {
    const int r = TraceOutlineRing(ctx, &x, &y, &direction);
    // Left before BeginVectorRecord, so a dropped outline leaves no empty record in the file.
    if (r == -2 || r == -1)
      return r;
    small = r == 1;
  }
  if (BeginVectorRecord(ctx) != 0)
    return -2;
  if (small)
  {
    if (WriteSimplifiedOutline(ctx) != 0)
      return -2;
  }
  else
  {
    RingReset(ctx);
    RingPush(ctx, x, y);
    int d = direction;
    for (;;)
    {
      MarkEdgeTraced(ctx, x, y, d);
      x += StepX(d), y += StepY(d);
      // A full ring is passed to the fitter before the next push; argument 0 marks this as an
      // intermediate call, and the call after the loop passes 1 for the end of the chain.
      if (ctx->count == VEC_RING_POINTS && FitOutlineCurves(ctx, 0) != 0)
        return -2;
      RingPush(ctx, x, y);
      const int next = NextDirection(ctx, d, x, y);
      if (next <= 0)
        break;
      d = next;
    }
    if (FitOutlineCurves(ctx, 1) != 0)
      return -2;
  }
  // A record needs its start point even when nothing wrote one during fitting.
  if (!ctx->startWritten)
  {
    const FITPOINT p = RingAt(ctx, 0);
    const int v[2] = {CurveFileX(ctx, p.x), CurveFileY(ctx, p.y)};
    if (WriteVectorInts(ctx, v, 2) != 0)
      return -2;
  }
  return EndVectorRecord(ctx, segments) == 0 ? 0 : -2;
}

// --- Stages ------------------------------------------------------------------------

int TraceRectBorder(OUTLINECTX* ctx, int* records, int* segments)
{
  CStageProgress progress(ctx, "CHK");
  const int recordLength = ctx->curves ? 38 : 30;
  long endOffset = std::ftell(ctx->file);
  // One record with one straight segment from (ax, ay) to (bx, by).
  auto border = [&](int ax, int ay, int bx, int by, int leftCode, int rightCode) {
    int v[8];
    int n = 0;
    // A record stores the offset of its own end, counted on from the position at entry: from 100,
    // polygon records store 130, then 160. Nothing else may write to the file in between.
    endOffset += recordLength;
    v[n++] = ctx->curves ? 2 : 1;
    v[n++] = recordLength;
    v[n++] = static_cast<int>(endOffset);
    v[n++] = leftCode;
    v[n++] = rightCode;
    if (WriteVectorInts(ctx, v, n) != 0)
      return false;
    n = 0;
    if (ctx->curves)
    {
      v[n++] = CurveFileX(ctx, ax), v[n++] = CurveFileY(ctx, ay);
      v[n++] = CurveFileX(ctx, (ax + bx) / 2.0), v[n++] = CurveFileY(ctx, (ay + by) / 2.0);
      v[n++] = CurveFileX(ctx, bx), v[n++] = CurveFileY(ctx, by);
    }
    else
    {
      v[n++] = 2 * ax, v[n++] = 2 * ay, v[n++] = 2 * bx, v[n++] = 2 * by;
    }
    ++*records;
    ++*segments;
    return WriteVectorInts(ctx, v, n) == 0;
  };
  // -1 stands for untraced so that the run loop can skip it with v >= 0.
  auto sideOf = [&](int px, int py) {
    const int v = OutlineReducedValue(ctx, OutlinePixelValue(ctx, px, py));
    return v == OUTLINE_OUTSIDE_CODE ? -1 : v;
  };
  // Runs of one traced value along a row (horizontal) or column.
  auto runs = [&](bool horizontal, int fixed, auto&& emit) {
    const int from = horizontal ? ctx->left : ctx->top, to = horizontal ? ctx->right : ctx->bottom;
    int i = from;
    while (i < to)
    {
      const int v = horizontal ? sideOf(i, fixed) : sideOf(fixed, i);
      int j = i + 1;
      while (j < to && (horizontal ? sideOf(j, fixed) : sideOf(fixed, j)) == v)
        ++j;
      if (v >= 0 && !emit(i, j, horizontal ? SideCode(ctx, i, fixed) : SideCode(ctx, fixed, i)))
        return false;
      i = j;
    }
    return true;
  };
  const int out = OUTLINE_OUTSIDE_CODE;
  // The codes follow SidePixels: going to +x the top side has the outside on its left hand, the
  // bottom side on its right. The vertical sides below are walked to +y, where the left side has
  // the region on its left hand.
  bool ok = runs(true, ctx->top, [&](int a, int b, int c) { return border(a, ctx->top, b, ctx->top, out, c); }) &&
            runs(true, ctx->bottom - 1,
                 [&](int a, int b, int c) { return border(a, ctx->bottom, b, ctx->bottom, c, out); });
  progress.Row(ctx->height / 2);
  COutlineMarkRaster& marks = ctx->engine->m_marks;
  // The whole row is marked, untraced pixels included. Only the bottom and right sides need this,
  // since their edges are stored in pixels inside the rectangle.
  for (int x = ctx->left; x < ctx->right && ok; ++x)
  {
    BYTE m = 0;
    if (marks.GetAt(x, ctx->bottom - 1, &m))
      marks.SetAt(x, ctx->bottom - 1, m | OUTLINE_MARK_BOTTOM);
  }
  ok = ok && runs(false, ctx->left, [&](int a, int b, int c) { return border(ctx->left, a, ctx->left, b, c, out); }) &&
       runs(false, ctx->right - 1,
            [&](int a, int b, int c) { return border(ctx->right, a, ctx->right, b, out, c); });
  for (int y = ctx->top; y < ctx->bottom && ok; ++y)
  {
    BYTE m = 0;
    if (marks.GetAt(ctx->right - 1, y, &m))
      marks.SetAt(ctx->right - 1, y, m | OUTLINE_MARK_RIGHT);
  }
  BYTE m = 0;
  if (marks.GetAt(ctx->right - 1, ctx->bottom - 1, &m))
    marks.SetAt(ctx->right - 1, ctx->bottom - 1, m | OUTLINE_MARK_RIGHT | OUTLINE_MARK_BOTTOM);
  progress.Row(ctx->height);
  return ok ? 0 : -1;
}

namespace {

// Separates the two negative results: a dropped outline (-1) counts no record but lets the stage
// go on, a failure (-2) stops it.
int TraceOne(OUTLINECTX* ctx, int x, int y, int d, int* records, int* segments)
{
  const int r = ctx->curves ? TraceRegionCurves(ctx, x, y, d, segments) : TraceRegionPolygon(ctx, x, y, d, segments);
  if (r == 0)
    ++*records;
  return r == -2 ? -1 : 0;
}

} // namespace

namespace {

// The reduced values of row y with one outside pixel at each end: entry
// i + 1 is column left + i. Traces change only edge marks, never the values
// of a row, so the scans keep two of these rows and read the marks of the
// few vertices on a boundary.
void LoadReducedRow(OUTLINECTX* ctx, int y, std::vector<int>& out)
{
  const int w = ctx->width;
  out.assign(static_cast<std::size_t>(w) + 2, OUTLINE_OUTSIDE_CODE);
  // The scans ask for the rows just above and below the rectangle; these are outside throughout,
  // so border vertices need no special case.
  if (y < ctx->top || y >= ctx->bottom)
    return;
  std::vector<BYTE>& pixels = ctx->rowPixels;
  std::vector<BYTE>& marks = ctx->rowMarks;
  pixels.resize(std::max(pixels.size(), static_cast<std::size_t>(w)));
  marks.resize(std::max(marks.size(), static_cast<std::size_t>(w)));
  Layer(ctx)->GetRow(ctx->left, y, w, pixels.data(), 255);
  if (!ctx->engine->m_marks.ReadRect(ctx->left, y, ctx->right, y + 1, marks.data()))
    std::fill(marks.begin(), marks.begin() + w, BYTE(0));
  for (int i = 0; i < w; ++i)
    out[static_cast<std::size_t>(i) + 1] =
      OutlineReducedValue(ctx, pixels[static_cast<std::size_t>(i)] | (marks[static_cast<std::size_t>(i)] & OUTLINE_MARK_BIT) << 8);
}

} // namespace

// Traces the open chains, those starting at junctions or at the border. The scan covers vertices,
// one more than the pixels in both directions, hence the inclusive limits.
int TraceAllBoundaries(OUTLINECTX* ctx, int* records, int* segments)
{
  CStageProgress progress(ctx, "GET1");
  std::vector<int> above, current;
  LoadReducedRow(ctx, ctx->top - 1, above);
  for (int y = ctx->top; y <= ctx->bottom; ++y)
  {
    LoadReducedRow(ctx, y, current);
    for (int x = ctx->left; x <= ctx->right; ++x)
    {
      const std::size_t i = static_cast<std::size_t>(x - ctx->left);
      // No boundary meets here: nothing can start.
      if (above[i] == above[i + 1] && above[i] == current[i] && above[i] == current[i + 1])
        continue;
      int dirs = GetStartDirections(ctx, x, y);
      for (int d = 1; d <= 8 && dirs; d <<= 1)
      {
        if (!(dirs & d))
          continue;
        SetSideCodes(ctx, x, y, d);
        if (TraceOne(ctx, x, y, d, records, segments) != 0)
          return -1;
        // The trace changed marks: what is left of this vertex's directions.
        dirs = GetStartDirections(ctx, x, y) & ~((d << 1) - 1);
      }
    }
    std::swap(above, current);
    progress.Row(std::min(y - ctx->top + 1, ctx->height));
  }
  return 0;
}

namespace {

// The colour-2 pass over a finished row: traced pixels take an unmarked
// colour 2, or keep their value when colour 2 is the marked value; the edge
// marks of the row go.
void FinishRow(OUTLINECTX* ctx, int y)
{
  const int c2 = ctx->colour2;
  // Three cases: 0 .. 255 repaints, 319 only clears edge marks, and any other value, -1 included,
  // leaves the row untouched.
  const bool repaint = !(c2 & 0x100) && c2 >= 0 && c2 < 256;
  if (!repaint && c2 != OUTLINE_MARKED_VALUE)
    return;
  const int w = ctx->width;
  std::vector<BYTE> pixels(static_cast<std::size_t>(w)), marks(static_cast<std::size_t>(w));
  COutlineMarkRaster& raster = ctx->engine->m_marks;
  bool pixelsChanged = false, marksChanged = false;
  for (int i = 0; i < w; ++i)
  {
    const int x = ctx->left + i;
    const int value = OutlinePixelValue(ctx, x, y);
    pixels[static_cast<std::size_t>(i)] = static_cast<BYTE>(value);
    BYTE mark = 0;
    raster.GetAt(x, y, &mark);
    BYTE newMark = static_cast<BYTE>(mark & ~(OUTLINE_MARK_BOTTOM | OUTLINE_MARK_RIGHT));
    if (repaint && OutlineReducedValue(ctx, value) != OUTLINE_OUTSIDE_CODE)
    {
      pixelsChanged = pixelsChanged || (value & 0xFF) != c2;
      pixels[static_cast<std::size_t>(i)] = static_cast<BYTE>(c2);
      // Clears the mark bit too, since colour 2 is an unmarked value here.
      newMark = 0;
    }
    marks[static_cast<std::size_t>(i)] = newMark;
    marksChanged = marksChanged || newMark != mark;
  }
  if (pixelsChanged)
  {
    Layer(ctx)->PutRow(ctx->left, y, w, pixels.data());
    // Without this the cached blocks would still return the colours from before the repaint.
    ForgetBlocks(ctx, ctx->left, y, w);
  }
  if (marksChanged)
    for (int i = 0; i < w; ++i)
      raster.SetAt(ctx->left + i, y, marks[static_cast<std::size_t>(i)]);
}

} // namespace

// Traces what is left after TraceAllBoundaries: closed outlines without junctions. Those touching
// the border were handled before, so only vertices inside the rectangle are visited.
int TraceInnerBoundaries(OUTLINECTX* ctx, int* records, int* segments)
{
  CStageProgress progress(ctx, "GET2");
  std::vector<int> above, current;
  LoadReducedRow(ctx, ctx->top, above);
  for (int y = ctx->top + 1; y <= ctx->bottom - 1; ++y)
  {
    LoadReducedRow(ctx, y, current);
    for (int x = ctx->left + 1; x <= ctx->right - 1; ++x)
    {
      const std::size_t i = static_cast<std::size_t>(x - ctx->left);
      // The top-left vertex of a closed outline: TL = TR = BL with BR other
      // (0x44), or the diagonal 0x45.
      const int tl = above[i], tr = above[i + 1], bl = current[i], br = current[i + 1];
      // The row values rule out most vertices cheaply; IsInnerStart then checks the edge mark,
      // which an earlier trace may have set.
      if (tl == tr && tl == bl)
      {
        if (br == tl)
          continue;
      }
      else if (ClassifyVertexWindow(tl, tr, bl, br) != 0x45)
        continue;
      if (!IsInnerStart(ctx, x, y))
        continue;
      // The sides of a first step to +x, the direction in which both walks begin when called with
      // 0.
      ctx->leftCode = SideCode(ctx, x, y - 1);
      ctx->rightCode = SideCode(ctx, x, y);
      if (TraceOne(ctx, x, y, 0, records, segments) != 0)
        return -1;
    }
    // Row y - 1 can be repainted now, because the vertex rows still to come compare row y and
    // those below it.
    FinishRow(ctx, y - 1);
    std::swap(above, current);
    progress.Row(y - ctx->top);
  }
  // The loop finishes rows up to bottom - 2, so the last one is done here; with a height of 1 the
  // loop does not run and this is the only row.
  FinishRow(ctx, ctx->bottom - 1);
  progress.Row(ctx->height);
  return 0;
}

// Runs the three stages into a new file and returns 0, or -1 when creation or a stage fails. The
// region flag is off during the trace and gets its former value back afterwards.
int TraceToVectorFile(COutlineEngine& engine, const char* path, double difference, int omissible, int specialCircle,
                      int specialStep, int angle, double directionDifference, int colour1, int colour2, int left,
                      int top, int right, int bottom, int trailer)
{
  CAppState& app = AppState();
  const BOOL regionValid = app.m_bRegionValid;
  app.m_bRegionValid = FALSE;
  if (difference < 0.5)
    difference = 0;
  // The inner block releases the context before the region flag is restored.
  int result = -1;
  {
    OutlineCtxPtr ctx = CreateVectorFile(engine, path, difference, directionDifference, angle, specialCircle,
                                         specialStep, omissible, colour1, colour2, left, top, right, bottom);
    if (ctx)
    {
      int records = 0, segments = 0;
      // The order matters: the border marks decide where open chains start, and the closed
      // outlines are what those chains leave over. The first failure skips the rest,
      // CompleteVectorFile included.
      if (TraceRectBorder(ctx.get(), &records, &segments) == 0 &&
          TraceAllBoundaries(ctx.get(), &records, &segments) == 0 &&
          TraceInnerBoundaries(ctx.get(), &records, &segments) == 0 &&
          CompleteVectorFile(ctx.get(), records, segments, trailer) == 0)
        result = 0;
    }
  }
  app.m_bRegionValid = regionValid;
  return result;
}
