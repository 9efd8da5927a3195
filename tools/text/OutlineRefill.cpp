// The refill of vector files: SORT turns the file's steps into y-monotone
// edges sorted by their first row, FILL walks the rows with an active list
// ordered by x. The edge store grows with the edges made, and every step of
// a record comes from bytes of the file, so a hostile header cannot make it
// allocate beyond twice the file's steps.
#include "tools/text/OutlineRefill.h"

#include "imaging/AppState.h"
#include "imaging/TiledImage.h"
#include "tools/text/OutlineEngine.h"
#include "tools/text/VecFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_map>

namespace {

int GetInt(const BYTE* p)
{
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return static_cast<int>(v);
}

std::int64_t FileBytes(FILE* file)
{
  if (std::fseek(file, 0, SEEK_END) != 0)
    return -1;
  return std::ftell(file);
}

bool IsLinear(double a)
{
  return std::fabs(a) <= 1e-11;
}

double YAt(double y0, double b, double a, double t)
{
  return y0 + 2 * b * t + a * t * t;
}

// One monotone piece t0 .. t1 of the segment.
void AddPiece(double X0, double Y0, double cx, double cy, double X1, double Y1, double t0, double t1, int leftCode,
              int rightCode, std::vector<OUTLINEEDGE>& out)
{
  OUTLINEEDGE e;
  e.y0 = Y0, e.b = cy - Y0, e.a = Y0 - 2 * cy + Y1;
  e.A = X0 - 2 * cx + X1, e.B = 2 * (cx - X0), e.C = X0;
  e.linear = IsLinear(e.a);
  const double ya = YAt(e.y0, e.b, e.a, t0), yb = YAt(e.y0, e.b, e.a, t1);
  if (!(std::isfinite(ya) && std::isfinite(yb)) || ya == yb)
    return;
  const bool down = yb > ya;
  const double top = std::min(ya, yb), bottom = std::max(ya, yb);
  const double first = std::floor(top + 0.5), last = std::floor(bottom - 0.5);
  if (last < first || first > std::numeric_limits<int>::max() || last < std::numeric_limits<int>::min())
    return;
  e.firstRow = static_cast<int>(std::max(first, double(std::numeric_limits<int>::min())));
  e.lastRow = static_cast<int>(std::min(last, double(std::numeric_limits<int>::max())));
  // Going down the record's left side lies on +x, going up its right side.
  e.codePlus = down ? leftCode : rightCode;
  e.codeMinus = down ? rightCode : leftCode;
  if (!e.linear)
    e.sign = (t0 + t1) / 2 > -e.b / e.a ? 1 : -1;
  e.order = static_cast<int>(std::min<std::size_t>(out.size(), std::numeric_limits<int>::max()));
  out.push_back(e);
}

} // namespace

void SegmentToEdges(double x0, double y0, double cx, double cy, double x1, double y1, int leftCode, int rightCode,
                    std::vector<OUTLINEEDGE>& out)
{
  const double a = y0 - 2 * cy + y1, b = cy - y0;
  if (!IsLinear(a))
  {
    const double tm = -b / a;
    if (tm > 0 && tm < 1)
    {
      AddPiece(x0, y0, cx, cy, x1, y1, 0, tm, leftCode, rightCode, out);
      AddPiece(x0, y0, cx, cy, x1, y1, tm, 1, leftCode, rightCode, out);
      return;
    }
  }
  AddPiece(x0, y0, cx, cy, x1, y1, 0, 1, leftCode, rightCode, out);
}

double EdgeXAt(const OUTLINEEDGE& e, int row)
{
  const double yc = row + 0.5;
  double t;
  if (e.linear)
    t = (yc - e.y0) / (2 * e.b);
  else
  {
    const double state = (e.b / e.a) * (e.b / e.a) - (e.y0 - yc) / e.a;
    t = -e.b / e.a + e.sign * std::sqrt(std::max(state, 0.0));
  }
  return t * (t * e.A + e.B) + e.C;
}

bool EdgeBefore(const OUTLINEEDGE& a, const OUTLINEEDGE& b)
{
  if (a.x != b.x)
    return a.x < b.x;
  return a.codePlus == b.codeMinus && b.codePlus != a.codeMinus;
}

namespace {

struct FILLSTATE
{
  COutlineEngine& engine;
  int width, height;
  int skip;
  // The colour of the pixels the engine took over (index 63 marked), -1
  // when there are none: they are judged by it, not by the marker.
  int former = -1;
  COutlineProtection protection;
  bool dataErrorShown = false;
  int boxLeft = std::numeric_limits<int>::max(), boxTop = std::numeric_limits<int>::max();
  int boxRight = std::numeric_limits<int>::min(), boxBottom = std::numeric_limits<int>::min();
  std::vector<BYTE> pixels{}, marks{}; // one span, reused
};

void PaintSpan(FILLSTATE& s, int row, int from, int to, int code)
{
  if (!s.engine.m_bNoClip)
    from = std::max(from, 0), to = std::min(to, s.width - 1);
  if (to < from)
    from = to;
  s.boxLeft = std::min(s.boxLeft, from), s.boxRight = std::max(s.boxRight, to);
  s.boxTop = std::min(s.boxTop, row), s.boxBottom = std::max(s.boxBottom, row);
  if (code == s.skip || row < 0 || row >= s.height)
    return;
  // Columns outside the layer are never written, whatever the clip flag.
  from = std::max(from, 0), to = std::min(to, s.width - 1);
  if (to < from)
    return;
  // Written straight into the layer through the engine, so neither the
  // selection nor an active document has a say; the layer's protected
  // colours decide which pixels take the code, and only those lose their
  // marks.
  const int n = to - from + 1;
  const std::int64_t offset = OutlinePixelOffset(from, row, s.width);
  s.pixels.resize(static_cast<std::size_t>(n)), s.marks.resize(s.pixels.size());
  if (s.protection.AllowsAll())
  {
    std::memset(s.pixels.data(), code & 0xFF, s.pixels.size());
    s.engine.ImageWrite(0, offset, s.pixels.data(), n);
    s.engine.m_marks.FillSpan(row, from, to + 1, 0);
    return;
  }
  s.engine.ImageRead(0, offset, s.pixels.data(), n);
  s.engine.m_marks.ReadRowAt(s.width, offset, s.marks.data(), n);
  bool written = false;
  for (std::size_t i = 0; i < s.pixels.size(); ++i)
  {
    const bool taken = s.pixels[i] == (OUTLINE_MARKED_VALUE & 0xFF) && (s.marks[i] & OUTLINE_MARK_BIT);
    if (!s.protection.Allows(taken && s.former >= 0 ? s.former : s.pixels[i]))
      continue;
    s.pixels[i] = static_cast<BYTE>(code);
    s.marks[i] = 0;
    written = true;
  }
  if (written)
  {
    s.engine.ImageWrite(0, offset, s.pixels.data(), n);
    s.engine.m_marks.WriteRowAt(s.width, offset, s.marks.data(), n);
  }
}

// Puts after each edge of the row the first later edge whose minus side is
// its plus side, when the next one is not; the others keep their order.
// False when some edge has no such partner (a damaged file). The edges by
// code are listed only at the first edge out of place, so a row costs its
// length whatever the codes, not its square.
bool PairEdges(std::vector<OUTLINEEDGE*>& active)
{
  const std::size_t n = active.size();
  bool paired = true;
  std::size_t head = 1;
  while (head < n && active[head]->codeMinus == active[head - 1]->codePlus)
    ++head;
  if (head >= n)
    return true;
  // From here on: untaken edges in their order, and per code the list of
  // untaken edges with that minus side, its taken front skipped lazily.
  struct QUEUE
  {
    std::vector<std::size_t> at;
    std::size_t front = 0;
  };
  std::unordered_map<int, QUEUE> byCode;
  for (std::size_t k = head; k < n; ++k)
    byCode[active[k]->codeMinus].at.push_back(k);
  std::vector<char> taken(n, 0);
  std::vector<OUTLINEEDGE*> out(active.begin(), active.begin() + static_cast<std::ptrdiff_t>(head));
  out.reserve(n);
  while (out.size() < n)
  {
    while (taken[head])
      ++head;
    std::size_t pick = head;
    const int wanted = out.back()->codePlus;
    if (active[head]->codeMinus != wanted)
    {
      const auto it = byCode.find(wanted);
      if (it != byCode.end())
      {
        QUEUE& q = it->second;
        while (q.front < q.at.size() && taken[q.at[q.front]])
          ++q.front;
        if (q.front < q.at.size())
          pick = q.at[q.front];
        else
          paired = false;
      }
      else
        paired = false;
    }
    taken[pick] = 1;
    out.push_back(active[pick]);
  }
  active.swap(out);
  return paired;
}

void FillEdges(FILLSTATE& s, std::vector<OUTLINEEDGE>& edges, int firstRow, int lastRow)
{
  std::vector<OUTLINEEDGE*> active;
  std::size_t next = 0;
  const int start = edges.empty() ? 0 : std::max(edges.front().firstRow, firstRow);
  s.engine.ProgressBegin(0, std::max(lastRow - start + 1, 1));
  s.engine.ProgressSetText("FILL");
  auto before = [](const OUTLINEEDGE* a, const OUTLINEEDGE* b) { return EdgeBefore(*a, *b); };
  for (int row = start; row <= lastRow && (next < edges.size() || !active.empty()); ++row)
  {
    // Joining edges are sorted among themselves and merged in, so that a
    // row where many start costs n log n, not n squared.
    const std::size_t joined = active.size();
    for (; next < edges.size() && edges[next].firstRow <= row; ++next)
    {
      OUTLINEEDGE* e = &edges[next];
      if (e->lastRow < row)
        continue;
      e->x = EdgeXAt(*e, row);
      active.push_back(e);
    }
    const auto middle = active.begin() + static_cast<std::ptrdiff_t>(joined);
    std::stable_sort(middle, active.end(), before);
    std::inplace_merge(active.begin(), middle, active.end(), before);
    if (!active.empty() && active.front()->codeMinus != OUTLINE_OUTSIDE_CODE)
    {
      auto it = std::find_if(active.begin(), active.end(),
                             [](const OUTLINEEDGE* e) { return e->codeMinus == OUTLINE_OUTSIDE_CODE; });
      if (it != active.end())
        std::rotate(active.begin(), it, it + 1);
    }
    if (!PairEdges(active) && !s.dataErrorShown)
    {
      s.dataErrorShown = true;
      s.engine.Message(OUTLINE_MSG_DATA_ERROR);
    }
    for (std::size_t i = 0; i + 1 < active.size(); ++i)
    {
      OUTLINEEDGE* L = active[i];
      const OUTLINEEDGE* N = active[i + 1];
      if (L->codePlus == OUTLINE_OUTSIDE_CODE)
        continue;
      const double from = std::floor(L->x + 0.5), to = std::floor(N->x - 0.5);
      const double lo = double(std::numeric_limits<int>::min()) / 2, hi = double(std::numeric_limits<int>::max()) / 2;
      PaintSpan(s, row, static_cast<int>(std::clamp(from, lo, hi)), static_cast<int>(std::clamp(to, lo, hi)),
                L->codePlus);
    }
    std::erase_if(active, [row](const OUTLINEEDGE* e) { return e->lastRow <= row; });
    for (OUTLINEEDGE* e : active)
      e->x = EdgeXAt(*e, row + 1);
    // Edges keep nearly their order from row to row; crossings re-sort.
    if (!std::is_sorted(active.begin(), active.end(), before))
      std::stable_sort(active.begin(), active.end(), before);
    s.engine.ProgressStep(row - start);
  }
  s.engine.ProgressStep(-1);
}

int Refill(COutlineEngine& engine, FILE* file, int* x0, int* y0, int* x1, int y1, int x2, int* y2, int former)
{
  const std::int64_t size = file ? FileBytes(file) : -1;
  if (size < VEC_HEADER_BYTES + 4)
    return -1;
  BYTE word[4];
  if (std::fseek(file, static_cast<long>(size - 4), SEEK_SET) != 0 || std::fread(word, 1, 4, file) != 4)
    return -1;
  const int skip = GetInt(word);
  CVecFileWalk walk;
  if (!walk.Open(file))
    return -1;
  const double X0 = *x0, Y0 = *y0, X1 = *x1, Y1 = y1, X2 = x2, Y2 = *y2;
  walk.SetCorners(X0, Y0, X1, Y1, X2, Y2);

  // SORT: every step mapped, a line as a quadratic whose control point is
  // its start.
  std::vector<OUTLINEEDGE> edges;
  // About one edge per 16 bytes of steps (a curve, or a polygon's vertical
  // and horizontal pair): room taken once instead of grown and copied, at
  // most a million edges before any is made.
  edges.reserve(static_cast<std::size_t>(std::min<std::int64_t>((size - VEC_HEADER_BYTES) / 16, 1 << 20)));
  engine.ProgressBegin(0, walk.Records());
  engine.ProgressSetText("SORT");
  bool damaged = false;
  for (int i = 0; i < walk.Records() && !damaged; ++i)
  {
    if (!walk.NextRecord())
    {
      damaged = true;
      break;
    }
    double px, py;
    walk.Map(walk.StartX(), walk.StartY(), &px, &py);
    for (std::size_t k = 0; k < walk.Steps(); ++k)
    {
      const int* step = walk.Step(k);
      double ex, ey, cx = px, cy = py;
      if (!walk.Curves())
        walk.Map(step[0], step[1], &ex, &ey);
      else
      {
        walk.Map(step[0], step[1], &cx, &cy);
        walk.Map(step[2], step[3], &ex, &ey);
      }
      SegmentToEdges(px, py, cx, cy, ex, ey, walk.LeftCode(), walk.RightCode(), edges);
      px = ex, py = ey;
    }
    engine.ProgressStep(i);
  }
  engine.ProgressStep(-1);
  if (damaged)
    return -1;
  // By first row, in the order made within a row; sorted in place, since a
  // scratch copy of the store costs as much again in fresh memory.
  std::sort(edges.begin(), edges.end(), [](const OUTLINEEDGE& p, const OUTLINEEDGE& q) {
    return p.firstRow != q.firstRow ? p.firstRow < q.firstRow : p.order < q.order;
  });

  // The orientation of the three points: collinear paints nothing, a
  // mirrored map swaps the sides.
  const double D = (X0 - X1) * (Y1 - Y2) - (Y0 - Y1) * (X1 - X2);
  if (D == 0)
    return 0;
  if (D < 0)
    for (OUTLINEEDGE& e : edges)
      std::swap(e.codeMinus, e.codePlus);
  const double ys[] = {Y0, Y1, Y2, Y1 + Y2 - Y0};
  const double yMin = *std::min_element(std::begin(ys), std::end(ys));
  const double yMax = *std::max_element(std::begin(ys), std::end(ys));
  const CTiledImage* layer = engine.m_pImage;
  FILLSTATE s{engine, layer ? layer->m_nWidth : 0, layer ? layer->m_nHeight : 0, skip, former,
              COutlineProtection(layer)};
  // Rows outside the layer paint nothing: the walk stays within it.
  FillEdges(s, edges, static_cast<int>(std::clamp(std::floor(yMin), 0.0, double(s.height))),
            static_cast<int>(std::clamp(std::ceil(yMax), -1.0, double(s.height) - 1)));
  if (s.boxRight < s.boxLeft)
    *x0 = *y0 = *x1 = *y2 = 0;
  else
    *x0 = s.boxLeft, *y0 = s.boxTop, *x1 = s.boxRight + 1, *y2 = s.boxBottom + 1;
  return 0;
}

} // namespace

COutlineProtection::COutlineProtection(const CTiledImage* layer)
{
  std::fill(std::begin(m_allow), std::end(m_allow), true);
  if (!layer || (layer->m_nBits != 1 && layer->m_nBits != 8))
    return;
  const int targets = std::clamp(layer->m_nTargetCount, 0, 30);
  const int protects = std::clamp(layer->m_nProtectCount, 0, 30);
  switch (layer->m_nColorMaskMode)
  {
  case 0: return;
  case 1:
    if (targets == 0)
      return;
    std::fill(std::begin(m_allow), std::end(m_allow), false);
    for (int i = 0; i < targets; ++i)
      m_allow[layer->m_aTargetColors[i]] = true;
    break;
  case 2:
    if (protects == 0)
      return;
    for (int i = 0; i < protects; ++i)
      m_allow[layer->m_aProtectColors[i]] = false;
    break;
  default: // an unknown mode paints nothing, as the painting primitives do
    std::fill(std::begin(m_allow), std::end(m_allow), false);
    break;
  }
  m_bAll = false;
}

int RefillFromVectorFile(COutlineEngine& engine, FILE* file, int* x0, int* y0, int* x1, int y1, int x2, int* y2,
                         int former)
{
  CAppState& app = AppState();
  const BOOL regionValid = app.m_bRegionValid;
  app.m_bRegionValid = FALSE;
  int result = -1;
  try
  {
    result = Refill(engine, file, x0, y0, x1, y1, x2, y2, former);
  }
  catch (const std::bad_alloc&)
  {
    engine.ProgressStep(-1);
    engine.Message(OUTLINE_MSG_NO_MEMORY);
    result = -1;
  }
  app.m_bRegionValid = regionValid;
  return result;
}
