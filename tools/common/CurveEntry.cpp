#include "tools/common/CurveEntry.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PathRaster.h"
#include "imaging/PlainFill.h"
#include "imaging/TiledImage.h"
#include "imaging/UndoManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace
{
RECT Grown(RECT r, int by)
{
  return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

RECT Union(RECT a, RECT b)
{
  if (a.left >= a.right || a.top >= a.bottom)
    return b;
  if (b.left >= b.right || b.top >= b.bottom)
    return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

RECT BoundsOf(const POINT* points, int count)
{
  RECT r{points[0].x, points[0].y, points[0].x + 1, points[0].y + 1};
  for (int i = 1; i < count; ++i)
    r = RECT{std::min(r.left, points[i].x), std::min(r.top, points[i].y), std::max<LONG>(r.right, points[i].x + 1),
             std::max<LONG>(r.bottom, points[i].y + 1)};
  return r;
}

// Whether an area the undo did not save has nothing on the layer, and so
// needed no saving.
BOOL NothingToSave(RECT r)
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  int x = r.left, y = r.top, cx = r.right - r.left, cy = r.bottom - r.top;
  return image && !(cx > 0 && cy > 0 && image->ClipRectToRepeat(&x, &y, &cx, &cy) && cx > 0 && cy > 0);
}

// FALSE when the area could not be saved.
BOOL SaveArea(RECT r)
{
  return AppState().m_undo.SaveRectLTRB(r.left, r.top, r.right, r.bottom) == 0 || NothingToSave(r);
}

struct SAVERUN
{
  int band;
  RECT r;
};

// Joins the runs (sorted by band, then left edge) of one band less than gap
// apart.
void JoinRuns(std::vector<SAVERUN>& runs, int gap)
{
  std::size_t out = 0;
  for (std::size_t i = 0; i < runs.size(); ++i)
  {
    if (out > 0 && runs[out - 1].band == runs[i].band && runs[i].r.left <= runs[out - 1].r.right + gap)
      runs[out - 1].r = Union(runs[out - 1].r, runs[i].r);
    else
      runs[out++] = runs[i];
  }
  runs.resize(out);
}

// The undo ring holds a few thousand records, and a figure of many pieces
// saves them all into one step: more than max(64, 4 per band) runs, or more
// than 1024, are too many.
bool TooManyRuns(const std::vector<SAVERUN>& runs)
{
  std::size_t bands = 0;
  for (std::size_t i = 0; i < runs.size(); ++i)
    bands += i == 0 || runs[i].band != runs[i - 1].band ? 1 : 0;
  return runs.size() > std::min<std::size_t>(1024, std::max<std::size_t>(64, bands * 4));
}

long long RunsArea(const std::vector<SAVERUN>& runs)
{
  long long area = 0;
  for (const SAVERUN& run : runs)
    area += static_cast<long long>(run.r.right - run.r.left) * (run.r.bottom - run.r.top);
  return area;
}

int BandOf(LONG y, int rows)
{
  return static_cast<int>(y >= 0 ? y / rows : -((-y + rows - 1) / rows));
}

// Whether the fine layout in bands of rows is the one to keep: it is when
// it needs few enough records, and at 64 rows, where each band becomes one
// record.
bool FineLayoutDone(std::vector<SAVERUN>& fine, int rows)
{
  if (!TooManyRuns(fine))
    return true;
  if (rows < 64)
    return false;
  JoinRuns(fine, INT_MAX / 2);
  return true;
}

// Keeps a scratch buffer's memory from one live repaint to the next (the
// repaint runs at every change of a control point), unless it grew past a
// few megabytes.
template <class T>
class CScratch
{
public:
  explicit CScratch(std::vector<T>& buf) : m_buf(buf) {}
  ~CScratch()
  {
    if (m_buf.capacity() * sizeof(T) > (std::size_t{4} << 20))
      std::vector<T>().swap(m_buf);
  }
  CScratch(const CScratch&) = delete;
  CScratch& operator=(const CScratch&) = delete;

private:
  std::vector<T>& m_buf;
};

// Saves the fine layout where it holds at most four fifths of the coarse
// one's pixels, else the coarse one, in one batch. A record too large for
// the pool fails alone while the smaller ones after it may fit: the first
// failure of an area with pixels on the layer ends the saving.
BOOL SaveLayout(const std::vector<SAVERUN>& fine, const std::vector<SAVERUN>& coarse)
{
  thread_local std::vector<RECT> rects;
  const CScratch<RECT> keep(rects);
  rects.clear();
  for (const SAVERUN& run : RunsArea(fine) * 5 <= RunsArea(coarse) * 4 ? fine : coarse)
    rects.push_back(run.r);
  CUndoManager& undo = AppState().m_undo;
  const int n = static_cast<int>(rects.size());
  for (int done = 0; done < n; ++done)
  {
    done += undo.SaveRects(rects.data() + done, n - done);
    if (done < n && !NothingToSave(rects[static_cast<std::size_t>(done)]))
      return FALSE;
  }
  return TRUE;
}

// The undo area of a long figure, given as count rectangles (areaOf(i),
// right and bottom exclusive), laid out two ways. Coarse: each rectangle in
// the band of 32 rows its top lies in, the band's rectangles less than 32
// pixels apart joined. Fine: each rectangle cut at the lines between bands of
// 8 rows, pieces less than 8 pixels apart joined, each run covering only the
// rows its pieces reach; a curve crosses such a band in a short stretch,
// where a taller band's extent holds much of its width around a slanted
// stroke. The fine layout is taken where it saves at least a fifth of the
// coarse one's pixels, else the coarse one keeps the step in fewer records.
// Either, when it needs too many records, goes to taller bands (the fine one
// up to 64 rows) and then saves one record per band. A figure whose whole
// box holds a few thousand pixels saves that box.
template <class Area>
BOOL SaveAreas(int count, Area areaOf)
{
  constexpr long long kSmallArea = 4096;
  RECT box{0, 0, 0, 0};
  for (int i = 0; i < count; ++i)
  {
    const RECT r = areaOf(i);
    if (r.left < r.right && r.top < r.bottom)
      box = Union(box, r);
  }
  if (box.left >= box.right)
    return TRUE;
  if (static_cast<long long>(box.right - box.left) * (box.bottom - box.top) <= kSmallArea)
    return SaveArea(box);
  const auto byBandAndLeft = [](const SAVERUN& p, const SAVERUN& q) {
    return p.band != q.band ? p.band < q.band : p.r.left < q.r.left;
  };

  std::vector<SAVERUN> coarse;
  coarse.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
  {
    const RECT r = areaOf(i);
    if (r.left < r.right && r.top < r.bottom)
      coarse.push_back({BandOf(r.top, 32), r});
  }
  std::sort(coarse.begin(), coarse.end(), byBandAndLeft);
  JoinRuns(coarse, 32);
  if (TooManyRuns(coarse))
    JoinRuns(coarse, INT_MAX / 2);

  std::vector<SAVERUN> fine;
  std::vector<int> starts;
  const int firstRow = static_cast<int>(box.top), lastRow = static_cast<int>(box.bottom) - 1;
  for (int rows = 8;; rows *= 2)
  {
    // The pieces go to their bands by counting (a long figure has thousands
    // of them), and each band's few are sorted by their left edge.
    const int firstBand = BandOf(firstRow, rows), lastBand = BandOf(lastRow, rows);
    starts.assign(static_cast<std::size_t>(lastBand - firstBand) + 2, 0);
    for (int i = 0; i < count; ++i)
    {
      const RECT r = areaOf(i);
      if (r.left < r.right && r.top < r.bottom)
        for (int band = BandOf(r.top, rows), last = BandOf(r.bottom - 1, rows); band <= last; ++band)
          ++starts[static_cast<std::size_t>(band - firstBand) + 1];
    }
    for (std::size_t k = 1; k < starts.size(); ++k)
      starts[k] += starts[k - 1];
    fine.resize(static_cast<std::size_t>(starts.back()));
    for (int i = 0; i < count; ++i)
    {
      const RECT r = areaOf(i);
      if (r.left >= r.right || r.top >= r.bottom)
        continue;
      for (int band = BandOf(r.top, rows), last = BandOf(r.bottom - 1, rows); band <= last; ++band)
      {
        const LONG top = std::max<LONG>(r.top, static_cast<LONG>(band) * rows);
        const LONG bottom = std::min<LONG>(r.bottom, static_cast<LONG>(band + 1) * rows);
        fine[static_cast<std::size_t>(starts[static_cast<std::size_t>(band - firstBand)]++)] =
            SAVERUN{band, RECT{r.left, top, r.right, bottom}};
      }
    }
    // starts[k] now ends band k.
    int from = 0;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k)
    {
      std::sort(fine.begin() + from, fine.begin() + starts[k],
                [](const SAVERUN& p, const SAVERUN& q) { return p.r.left < q.r.left; });
      from = starts[k];
    }
    JoinRuns(fine, 8);
    if (FineLayoutDone(fine, rows))
      break;
  }

  return SaveLayout(fine, coarse);
}

// One run of a band while the areas of spans in row order join it: its
// columns, and the first and last row of the spans that reached it. The
// rows the run covers follow from those two when the band is done (cutting
// at the band's lines keeps the lowest top and highest bottom where they
// were).
struct BANDRUN
{
  long long left, right;
  int yFirst, yLast;
};

// The areas of spans in row order: span i's columns grown by the left and
// right margins, its row by the top and bottom ones.
struct SPANAREAS
{
  const SCANRUN* spans;
  int n;
  RECT grow;
  long long Left(int i) const { return static_cast<long long>(std::min(spans[i].x1, spans[i].x2)) - grow.left; }
  long long Right(int i) const { return static_cast<long long>(std::max(spans[i].x1, spans[i].x2)) + grow.right; }
};

// Adds the areas of spans, in row order, to the runs of one band (sorted by
// left edge, each more than gap pixels from the next): an area and every run
// within gap of it become one run, in its place by left edge. Areas that
// come in order of their left edges (the spans of a row) start the search
// where the last one joined, since the runs left of it lie left of them too;
// one further left starts again at the first run. The runs of a band are
// then the groups that JoinRuns makes of the same areas in any order: groups
// chained less than gap apart.
class CBandJoiner
{
public:
  CBandJoiner(std::vector<BANDRUN>& runs, long long gap) : m_runs(runs), m_nGap(gap) {}
  void StartBand()
  {
    m_runs.clear();
    m_nAt = 0;
    m_nLastLeft = std::numeric_limits<long long>::min();
  }
  // An area whose rows come from spans of rows yFirst .. yLast. Most join
  // the run at the search's start and reach no further run: that path stays
  // short.
  void Add(long long left, long long right, int yFirst, int yLast)
  {
    std::size_t at = left < m_nLastLeft ? 0 : m_nAt;
    m_nLastLeft = left;
    BANDRUN* runs = m_runs.data();
    const std::size_t end = m_runs.size();
    while (at < end && runs[at].right + m_nGap < left)
      ++at;
    m_nAt = at;
    if (at == end || runs[at].left > right + m_nGap)
    {
      Insert(BANDRUN{left, right, yFirst, yLast});
      return;
    }
    BANDRUN& m = runs[at];
    m.left = std::min(m.left, left);
    m.yFirst = std::min(m.yFirst, yFirst);
    m.yLast = std::max(m.yLast, yLast);
    if (right > m.right)
    {
      m.right = right;
      if (at + 1 < end && runs[at + 1].left <= right + m_nGap)
        JoinFollowing();
    }
  }

private:
  // A run of its own at m_nAt.
  [[gnu::noinline]] void Insert(const BANDRUN& r)
  {
    m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(m_nAt), r);
  }

  // Run m_nAt grew to the right: the runs after it that it now reaches join it.
  [[gnu::noinline]] void JoinFollowing()
  {
    BANDRUN& m = m_runs[m_nAt];
    std::size_t next = m_nAt + 1;
    for (; next < m_runs.size() && m_runs[next].left <= m.right + m_nGap; ++next)
    {
      const BANDRUN& q = m_runs[next];
      m = BANDRUN{m.left, std::max(m.right, q.right), std::min(m.yFirst, q.yFirst), std::max(m.yLast, q.yLast)};
    }
    m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(m_nAt) + 1,
                 m_runs.begin() + static_cast<std::ptrdiff_t>(next));
  }

  std::vector<BANDRUN>& m_runs;
  long long m_nGap;
  std::size_t m_nAt = 0;
  long long m_nLastLeft = std::numeric_limits<long long>::min();
};

// A run of the areas of one slice of rows, and the row of the slice's first
// span.
struct SLICERUN
{
  BANDRUN run;
  int row;
};

// The areas of spans in row order joined within slices of rows, into out
// slice by slice. A slice ends wherever a band of 8 rows starts or stops
// taking areas (the rows its areas reach cut at the band's lines), and so
// wherever a band of 16, 32 or 64 rows does, and a band of 32 rows taking
// the areas whole: every band takes whole slices. Runs chained less than 8
// apart are chained less than any wider gap apart too, so a band's runs are
// the joins of its slices' runs, and each span is joined once instead of
// once for every band and layout. false (out unfinished) where a span lies
// above the one before it: the spans are not in row order.
bool SliceRuns(const SPANAREAS& a, std::vector<BANDRUN>& runs, std::vector<SLICERUN>& out)
{
  constexpr long long kRows = 8;
  out.clear();
  CBandJoiner joiner(runs, 8);
  // The last row at or above y where row + shift is a multiple of 8.
  const auto lineAbove = [](long long y, long long shift) { return y - ((y + shift) % kRows + kRows) % kRows; };
  int i = 0;
  while (i < a.n)
  {
    const int row = a.spans[i].y;
    const long long end = std::min(lineAbove(row, a.grow.bottom), lineAbove(row, -static_cast<long long>(a.grow.top))) + kRows;
    joiner.StartBand();
    for (int last = row; i < a.n && a.spans[i].y < end; ++i)
    {
      const int y = a.spans[i].y;
      if (y < last)
        return false;
      last = y;
      const long long left = a.Left(i), right = a.Right(i);
      if (left < right)
        joiner.Add(left, right, y, y);
    }
    for (const BANDRUN& r : runs)
      out.push_back(SLICERUN{r, row});
  }
  return true;
}

// The runs of the slices' areas in bands of rows into out, band by band,
// each band's by left edge: with cut, each area cut at the lines between
// bands (the fine layout), else each whole in the band its top lies in (the
// coarse one).
void LayOutBands(const std::vector<SLICERUN>& slices, RECT grow, int rows, bool cut, long long gap,
                 std::vector<BANDRUN>& runs, std::vector<SAVERUN>& out)
{
  out.clear();
  const long long up = grow.top, down = grow.bottom;
  const std::size_t n = slices.size();
  CBandJoiner joiner(runs, gap);
  std::size_t lo = 0;
  int band = INT_MIN;
  while (lo < n)
  {
    band = std::max(band, BandOf(static_cast<LONG>(slices[lo].row - up), rows));
    const long long top = static_cast<long long>(band) * rows, bottom = top + rows;
    joiner.StartBand();
    std::size_t i = lo;
    for (; i < n && slices[i].row - up < bottom; ++i)
    {
      const BANDRUN& r = slices[i].run;
      joiner.Add(r.left, r.right, r.yFirst, r.yLast);
    }
    for (const BANDRUN& r : runs)
    {
      long long t = r.yFirst - up, b = r.yLast + 1 + down;
      if (cut)
        t = std::max(t, top), b = std::min(b, bottom);
      out.push_back(SAVERUN{band, RECT{static_cast<LONG>(r.left), static_cast<LONG>(t), static_cast<LONG>(r.right),
                                       static_cast<LONG>(b)}});
    }
    if (!cut)
    {
      lo = i;
      continue;
    }
    // The next band takes the areas that reach below this one.
    ++band;
    while (lo < n && slices[lo].row + 1 + down <= bottom)
      ++lo;
  }
}

// SaveAreas for the areas of spans in row order, given the runs of their
// slices (SliceRuns): the same records. The areas of a slice of rows are
// consecutive, and each went straight into its slice's few runs instead of
// being sorted with all the others; each layout joins the slices' runs.
// runs, coarse and fine are scratch.
BOOL SaveSlicesInRowOrder(const SPANAREAS& a, const std::vector<SLICERUN>& slices, std::vector<BANDRUN>& runs,
                          std::vector<SAVERUN>& coarse, std::vector<SAVERUN>& fine)
{
  constexpr long long kSmallArea = 4096;
  if (slices.empty())
    return TRUE;
  // The box of the areas: the slices' runs hold every span with an area.
  long long left = slices[0].run.left, right = slices[0].run.right;
  int first = slices[0].run.yFirst, last = slices[0].run.yLast;
  for (const SLICERUN& s : slices)
  {
    left = std::min(left, s.run.left);
    right = std::max(right, s.run.right);
    first = std::min(first, s.run.yFirst);
    last = std::max(last, s.run.yLast);
  }
  const long long top = static_cast<long long>(first) - a.grow.top;
  const long long bottom = static_cast<long long>(last) + 1 + a.grow.bottom;
  if ((right - left) * (bottom - top) <= kSmallArea)
    return SaveArea(RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                         static_cast<LONG>(bottom)});

  LayOutBands(slices, a.grow, 32, false, 32, runs, coarse);
  if (TooManyRuns(coarse))
    JoinRuns(coarse, INT_MAX / 2);
  for (int rows = 8;; rows *= 2)
  {
    LayOutBands(slices, a.grow, rows, true, 8, runs, fine);
    if (FineLayoutDone(fine, rows))
      break;
  }
  return SaveLayout(fine, coarse);
}

// The square around (x, y) that a dot or pen stamp of the size reaches, with
// a margin.
RECT AroundPixel(LONG x, LONG y, int size)
{
  const int by = std::abs(size) / 2 + 2;
  return RECT{x - by, y - by, x + 1 + by, y + 1 + by};
}

void FillSpans(CTiledImage& layer, int colour, const SCANRUN* spans, int n)
{
  // Spans inside the layer, painted with a value written blindly (no
  // selection, no protected colours), go straight to the tiles: what
  // FillSpan would write, without its selection look-up and clipping per
  // span. One thread: a live repaint lasts about a millisecond, less than
  // starting and joining workers costs on a busy machine.
  const std::int64_t plain = PlainFillValue(&layer, colour);
  if (plain >= 0 && RunsInsideImage(layer, spans, n))
  {
    FillPlainRuns(layer, spans, n, static_cast<DWORD>(plain), 1);
    if (n > 0) // the paint context as its span fill leaves it
      g_paintContext.m_pTarget = &layer, g_paintContext.m_nFillColor = colour;
    return;
  }
  for (int i = 0; i < n; ++i)
    g_paintContext.FillSpan(&layer, colour, std::min(spans[i].x1, spans[i].x2), spans[i].y,
                            std::abs(spans[i].x2 - spans[i].x1));
}

// The pixels of the open curve (or polyline) through the points, copied out
// of the raster's buffer.
BOOL PixelsThrough(POINT* points, int* count, BOOL curve, std::vector<POINT>& pixels)
{
  CPathRaster raster;
  std::vector<POINT> buf;
  const int n = *count;
  std::vector<POINT> in(points, points + n);
  const int r = RasterIntoBuffer(buf, [&](POINT* out, int cap) {
    std::copy(in.begin(), in.end(), points);
    *count = n;
    return curve ? raster.RasterizeThroughPoints(points, count, FALSE, out, cap)
                 : raster.RasterizePolyline(points, *count, out, cap);
  });
  if (r != TR_SUCCESS || raster.m_nOut <= 0)
    return FALSE;
  const POINT* p = static_cast<const POINT*>(raster.m_pOut);
  pixels.insert(pixels.end(), p, p + raster.m_nOut);
  return TRUE;
}
} // namespace

int ControlPointTolerance(int zoom)
{
  switch (zoom)
  {
  case 2: return 4;
  case 4: return 2;
  case 8: case 16: case 32: case 64: return 1;
  case -1: case -2: case -4: case -8: case -16: case -32: case -64: return -8 * zoom;
  default: return 8;
  }
}

int HitControlPoint(const POINT* points, int count, POINT p, int t)
{
  for (int i = 0; i < count; ++i)
    if (points[i].x >= p.x - t && points[i].x < p.x + t && points[i].y >= p.y - t && points[i].y < p.y + t)
      return i;
  return -1;
}

int FitFreehandStroke(POINT* points, int count, int controls, POINT* out)
{
  if (count < 1)
    return 0;
  std::vector<POINT> pixels;
  int n = count;
  if (!PixelsThrough(points, &n, TRUE, pixels))
    return 0;
  const int total = static_cast<int>(pixels.size());
  if (total <= 10)
    return 0;
  if (controls == 3)
  {
    out[0] = pixels[0];
    out[1] = pixels[static_cast<std::size_t>(total / 2)];
    out[2] = pixels[static_cast<std::size_t>(total - 1)];
    return 3;
  }
  out[0] = pixels[0];
  out[1] = pixels[static_cast<std::size_t>(total / 3)];
  out[2] = pixels[static_cast<std::size_t>(2 * total / 3)];
  out[3] = pixels[static_cast<std::size_t>(total - 1)];
  return 4;
}

int ForegroundOf(const CTiledImage& layer)
{
  return layer.m_nBits == 24 ? static_cast<int>(AppState().m_crForeColor) : AppState().m_nForeIndex;
}

int BackgroundOf(const CTiledImage& layer)
{
  return layer.m_nBits == 24 ? static_cast<int>(AppState().m_crBackColor) : AppState().m_nBackIndex;
}

void CLiveStep::Begin()
{
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  m_nToken = undo.GetStepToken();
}

BOOL CLiveStep::End(BOOL whole)
{
  CUndoManager& undo = AppState().m_undo;
  undo.EndStep();
  m_bLive = undo.IsNewestStep(m_nToken);
  // A step saved in part goes: nothing has been painted over it yet.
  if (m_bLive && !whole)
  {
    undo.UndoWithoutRedo();
    m_bLive = FALSE;
  }
  return m_bLive;
}

BOOL CLiveStep::Take()
{
  const BOOL newest = m_bLive && AppState().m_undo.IsNewestStep(m_nToken);
  m_bLive = FALSE;
  return newest && AppState().m_undo.Undo() == 0;
}

BOOL CLiveStep::TakeForRepaint()
{
  const BOOL newest = m_bLive && AppState().m_undo.IsNewestStep(m_nToken);
  m_bLive = FALSE;
  return newest && AppState().m_undo.UndoWithoutRedo() == 0;
}

CSquareTipGuard::CSquareTipGuard(BOOL force) : m_bSaved(AppState().m_bSquareTip)
{
  if (force)
    AppState().m_bSquareTip = TRUE;
}

CSquareTipGuard::~CSquareTipGuard()
{
  AppState().m_bSquareTip = m_bSaved;
}

BOOL SaveSpansArea(const SCANRUN* spans, int n, RECT grow)
{
  const auto areaOf = [&](int i) {
    return RECT{std::min(spans[i].x1, spans[i].x2) - grow.left, spans[i].y - grow.top,
                std::max(spans[i].x1, spans[i].x2) + grow.right, spans[i].y + 1 + grow.bottom};
  };
  // No area has a row.
  if (grow.top + 1 + grow.bottom <= 0)
    return TRUE;
  // The rasteriser's spans come in row order: the quick layout, which finds
  // out on its way whether they do. Its scratch stays from one live repaint
  // to the next.
  thread_local std::vector<BANDRUN> runs;
  thread_local std::vector<SLICERUN> slices;
  thread_local std::vector<SAVERUN> coarse, fine;
  const CScratch<BANDRUN> keepRuns(runs);
  const CScratch<SLICERUN> keepSlices(slices);
  const CScratch<SAVERUN> keepCoarse(coarse), keepFine(fine);
  const SPANAREAS a{spans, n, grow};
  if (!SliceRuns(a, runs, slices))
    return SaveAreas(n, areaOf);
  return SaveSlicesInRowOrder(a, slices, runs, coarse, fine);
}

BOOL PaintCurvePiece(CTiledImage& layer, int colour, const POINT* points, int count, int width, BOOL squareTip,
                     BOOL closed, BOOL squareThin, CLiveStep* step)
{
  width = std::max(1, width);
  CPathRaster raster;
  thread_local std::vector<SCANRUN> spanBuf;
  const CScratch<SCANRUN> keep(spanBuf);
  const int r = RasterIntoBuffer(spanBuf, [&](SCANRUN* out, int cap) {
    return raster.RasterizeCurve(points, count, width, squareTip, closed, out, cap);
  });
  if (r != TR_SUCCESS && r != TR_THIN_LINE)
    return FALSE;
  if (step)
    step->Begin();
  // Nothing is painted that the step could not take back: a step that did not
  // fit the undo pool is gone.
  CUndoManager& undo = AppState().m_undo;
  const auto saved = [&](BOOL whole) {
    return step ? step->End(whole) : whole && undo.IsNewestStep(undo.GetStepToken());
  };
  // The raster's output stays in spanBuf until the painting is done.
  const int n = raster.m_nOut;
  if (r == TR_SUCCESS)
  {
    const SCANRUN* spans = static_cast<const SCANRUN*>(raster.m_pOut);
    const BOOL whole = SaveSpansArea(spans, n, RECT{3, 3, 3, 3});
    if (!saved(whole))
      return FALSE;
    FillSpans(layer, colour, spans, n);
    return TRUE;
  }
  const POINT* p = static_cast<const POINT*>(raster.m_pOut);
  const BOOL whole =
      SaveAreas(n, [&](int i) { return Grown(RECT{p[i].x, p[i].y, p[i].x + 1, p[i].y + 1}, std::max(width + 2, 5)); });
  if (!saved(whole))
    return FALSE;
  const CSquareTipGuard square(squareThin && width <= 3);
  for (int i = 0; i < n; ++i)
    g_paintContext.DrawDotAt(&layer, colour, p[i].x, p[i].y, width);
  return TRUE;
}

// --- Figures of pieces -------------------------------------------------------------

void CCurveFigure::Clear()
{
  m_points.assign(static_cast<std::size_t>(m_nMaxPoints) + 1, POINT{0, 0});
  m_pieces.assign(kMaxPieces, CURVEPIECE{});
  m_nPoints = 0;
  m_nCurrent = 0;
}

void CCurveFigure::StartNextPiece()
{
  const CURVEPIECE cur = Current();
  if (cur.nCount < 2 || m_nCurrent >= kMaxPieces - 1)
    return;
  ++m_nCurrent;
  Current() = CURVEPIECE{cur.nStart + cur.nCount - 1, 1, TRUE};
}

BOOL CCurveFigure::AppendToPiece(POINT p, BOOL skipRepeat)
{
  CURVEPIECE& cur = Current();
  if (m_nCurrent == 0 && cur.nCount == 0)
  {
    m_points[0] = p;
    m_nPoints = 1;
    cur.nStart = 0;
    cur.nCount = 1;
    return TRUE;
  }
  if (!RoomForPoint() || (skipRepeat && m_nPoints > 0 && Last().x == p.x && Last().y == p.y))
    return FALSE;
  m_points[static_cast<std::size_t>(m_nPoints++)] = p;
  ++cur.nCount;
  return TRUE;
}

int CCurveFigure::Close(BOOL toStart)
{
  CURVEPIECE& cur = Current();
  if (m_nPoints == 0)
    return 0;
  const POINT first = m_points[0];
  if (toStart && (Last().x != first.x || Last().y != first.y))
  {
    m_points[static_cast<std::size_t>(m_nPoints++)] = first;
    ++cur.nCount;
    return m_nCurrent + 1;
  }
  return m_nCurrent;
}

std::vector<POINT> CCurveFigure::PiecePoints(int pieces) const
{
  std::vector<POINT> out;
  for (int k = 0; k < pieces; ++k)
  {
    const CURVEPIECE& piece = m_pieces[static_cast<std::size_t>(k)];
    out.insert(out.end(), m_points.begin() + piece.nStart, m_points.begin() + piece.nStart + piece.nCount);
  }
  return out;
}

void CCurveFigure::StepBack()
{
  if (m_nPoints == 0)
    return;
  if (m_nPoints == 1)
  {
    Clear();
    return;
  }
  CURVEPIECE& cur = Current();
  if (cur.nCount > 1)
  {
    cur.nCount = 1;
    m_nPoints = cur.nStart + 1;
  }
  else if (m_nCurrent > 0)
  {
    --m_nCurrent;
    CURVEPIECE& prev = Current();
    prev.nCount = 1;
    m_nPoints = prev.nStart + 1;
  }
}

BOOL FigureSpans(CCurveFigure& figure, int pieces, std::vector<SCANRUN>& spans, RECT* bounds)
{
  std::vector<POINT> outline;
  for (int k = 0; k < pieces; ++k)
  {
    CURVEPIECE& piece = figure.m_pieces[static_cast<std::size_t>(k)];
    if (piece.nCount < 1)
      continue;
    POINT* pts = figure.m_points.data() + piece.nStart;
    if (piece.nCount == 1)
    {
      outline.push_back(pts[0]);
      continue;
    }
    if (!PixelsThrough(pts, &piece.nCount, piece.bCurve, outline))
      return FALSE;
  }
  if (outline.empty())
    return FALSE;
  CPathRaster raster;
  std::vector<SCANRUN> buf;
  if (RasterIntoBuffer(buf, [&](SCANRUN* out, int cap) {
        return raster.OutlineToSpans(outline.data(), static_cast<int>(outline.size()), out, cap);
      }) != TR_SUCCESS)
    return FALSE;
  const SCANRUN* s = static_cast<const SCANRUN*>(raster.m_pOut);
  spans.assign(s, s + raster.m_nOut);
  *bounds = raster.m_rcBounds;
  return TRUE;
}

RECT StrokeThroughPoints(const POINT* points, int count, int width, std::vector<SCANRUN>* spans)
{
  if (count < 2)
    return RECT{0, 0, 0, 0};
  std::vector<DPOINT> d;
  for (int i = 0; i < count; ++i)
    d.push_back({static_cast<double>(points[i].x), static_cast<double>(points[i].y)});
  if (count == 2)
    d.insert(d.begin() + 1, {(d[0].x + d[1].x) / 2.0, (d[0].y + d[1].y) / 2.0});
  if (d.size() == 3 && d[2].x == d[0].x && d[2].y == d[0].y)
  {
    d[2].x += 1.0;
    d[2].y += 1.0;
  }
  CPathRaster raster;
  std::vector<SCANRUN> buf;
  if (RasterIntoBuffer(buf, [&](SCANRUN* out, int cap) {
        return raster.RasterizeThickOpenCurve(d.data(), static_cast<int>(d.size()), width, FALSE, out, cap);
      }) != TR_SUCCESS)
    return RECT{0, 0, 0, 0};
  if (spans)
  {
    const SCANRUN* s = static_cast<const SCANRUN*>(raster.m_pOut);
    spans->assign(s, s + raster.m_nOut);
  }
  return raster.m_rcBounds;
}

BOOL FillCurveFigure(CTiledImage& layer, CCurveFigure& figure, int pieces, BOOL outline, int penWidth)
{
  const int w = outline ? std::max(1, penWidth) : 1;
  RECT area{0, 0, 0, 0};
  for (int k = 0; k < pieces; ++k)
  {
    const CURVEPIECE& piece = figure.m_pieces[static_cast<std::size_t>(k)];
    if (piece.nCount < 1)
      continue;
    const POINT* pts = figure.m_points.data() + piece.nStart;
    area = Union(area, piece.bCurve ? StrokeThroughPoints(pts, piece.nCount, w, nullptr)
                                    : Grown(BoundsOf(pts, piece.nCount), w / 2 + 3));
  }
  // The spans first: a figure that cannot be filled opens no step, which
  // would otherwise take the user's next Undo while changing nothing.
  std::vector<SCANRUN> spans;
  RECT bounds{};
  if (!FigureSpans(figure, pieces, spans, &bounds))
    return FALSE;
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  const int token = undo.GetStepToken();
  SaveArea(area);
  undo.EndStep();
  if (!undo.IsNewestStep(token))
    return FALSE;
  FillSpans(layer, ForegroundOf(layer), spans.data(), static_cast<int>(spans.size()));
  if (!outline)
    return TRUE;
  const int back = BackgroundOf(layer);
  for (int k = 0; k < pieces; ++k)
  {
    const CURVEPIECE& piece = figure.m_pieces[static_cast<std::size_t>(k)];
    const POINT* pts = figure.m_points.data() + piece.nStart;
    if (piece.bCurve)
    {
      StrokeThroughPoints(pts, piece.nCount, w, &spans);
      FillSpans(layer, back, spans.data(), static_cast<int>(spans.size()));
      spans.clear();
      continue;
    }
    for (int i = 0; i + 1 < piece.nCount; ++i)
    {
      StrokeThroughPoints(pts + i, 2, w, &spans);
      FillSpans(layer, back, spans.data(), static_cast<int>(spans.size()));
      spans.clear();
    }
  }
  return TRUE;
}

BOOL PaintParallelCopy(CTiledImage& layer, int colour, const POINT* points, int count, int offset, int width)
{
  width = std::max(1, width);
  if (count < 2)
    return FALSE;
  std::vector<DPOINT> d;
  for (int i = 0; i < count; ++i)
    d.push_back({static_cast<double>(points[i].x), static_cast<double>(points[i].y)});
  CPathRaster raster;
  std::vector<DPOINT> buf(static_cast<std::size_t>(count) * 64 + 4096);
  if (RasterIntoBuffer(buf, [&](DPOINT* out, int cap) {
        return raster.OffsetPath(d.data(), count, out, cap, offset, 5.0);
      }) != TR_SUCCESS ||
      raster.m_nOut < 1)
    return FALSE;
  const DPOINT* o = static_cast<const DPOINT*>(raster.m_pOut);
  std::vector<DPOINT> path(o, o + raster.m_nOut);
  path.push_back(path.back());
  path.push_back({path.back().x + 1.0, path.back().y});
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  std::size_t start = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i)
  {
    if (path[i].x != path[i + 1].x || path[i].y != path[i + 1].y)
      continue;
    std::vector<DPOINT> run(path.begin() + static_cast<std::ptrdiff_t>(start),
                            path.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    start = i + 1;
    double l = run[0].x, t = run[0].y, r = run[0].x, b = run[0].y;
    for (const DPOINT& q : run)
    {
      l = std::min(l, q.x);
      t = std::min(t, q.y);
      r = std::max(r, q.x);
      b = std::max(b, q.y);
    }
    SaveArea(RECT{static_cast<int>(std::floor(l)) - width, static_cast<int>(std::floor(t)) - width,
                  static_cast<int>(std::ceil(r)) + 1 + width, static_cast<int>(std::ceil(b)) + 1 + width});
    const std::vector<DPOINT> runIn = run;
    int n = 0;
    CPathRaster line;
    std::vector<POINT> lineBuf;
    if (RasterIntoBuffer(lineBuf, [&](POINT* out, int cap) {
          run = runIn;
          n = static_cast<int>(run.size());
          return line.RasterizeThroughPointsF(run.data(), &n, FALSE, out, cap);
        }) != TR_SUCCESS)
      continue;
    const POINT* p = static_cast<const POINT*>(line.m_pOut);
    const std::vector<POINT> pixels(p, p + line.m_nOut);
    for (const POINT& q : pixels)
      g_paintContext.DrawDot(&layer, colour, q.x, q.y, width);
  }
  undo.EndStep();
  return TRUE;
}

std::vector<DOTPLACE> PlanDotRow(int n, const DOTROW& row)
{
  std::vector<DOTPLACE> dots;
  const int steps = std::max(1, 2 * n / std::max(1, row.nStep1 + row.nStep2));
  const double ds = static_cast<double>(row.nStep2 - row.nStep1) / steps;
  const double dd = static_cast<double>(row.nSize2 - row.nSize1) / steps;
  for (int k = 0; k <= steps; ++k)
  {
    long long index = static_cast<long long>(k) * row.nStep1 +
                      static_cast<long long>(std::trunc(static_cast<double>(k) * (k - 1) / 2.0 * ds));
    if (k > 0 && row.nStepJitter != 0)
      index += g_paintContext.RandomOffset(row.nStepJitter);
    if (index >= n)
      break;
    int size = static_cast<int>(std::trunc(row.nSize1 + k * dd));
    if (row.nSizeJitter != 0)
      size += g_paintContext.RandomOffset(row.nSizeJitter);
    // A jitter that pulls a dot before the curve's first pixel has nowhere
    // to put it: that dot is left out and the row goes on.
    if (index < 0)
      continue;
    dots.push_back(DOTPLACE{static_cast<int>(index), size});
  }
  return dots;
}

BOOL StampDotsAlongCurve(CTiledImage& layer, const POINT* points, int count, const DOTROW& row, BOOL baseLine,
                         int penWidth, CLiveStep* step)
{
  std::vector<POINT> ctrl(points, points + count);
  std::vector<POINT> pixels;
  int n = count;
  if (count < 1 || !PixelsThrough(ctrl.data(), &n, TRUE, pixels))
    return FALSE;
  // The plan comes first: the saves below then cover exactly the dots it
  // places (and the base line), and the jitter's numbers are drawn as before.
  const std::vector<DOTPLACE> dots = PlanDotRow(static_cast<int>(pixels.size()), row);
  CLiveStep own;
  CLiveStep& live = step ? *step : own;
  live.Begin();
  const int line = baseLine ? static_cast<int>(pixels.size()) : 0;
  const BOOL whole = SaveAreas(line + static_cast<int>(dots.size()), [&](int i) {
    if (i < line)
      return AroundPixel(pixels[i].x, pixels[i].y, penWidth);
    const DOTPLACE& dot = dots[static_cast<std::size_t>(i - line)];
    const POINT p = pixels[static_cast<std::size_t>(dot.nIndex)];
    return AroundPixel(p.x, p.y, dot.nSize);
  });
  if (!live.End(whole))
    return FALSE;
  if (baseLine)
  {
    const int back = BackgroundOf(layer);
    for (const POINT& p : pixels)
      g_paintContext.DrawDotAt(&layer, back, p.x, p.y, penWidth);
  }
  const int fore = ForegroundOf(layer);
  const BOOL square = AppState().m_bSquareTip;
  for (const DOTPLACE& dot : dots)
  {
    const POINT p = pixels[static_cast<std::size_t>(dot.nIndex)];
    const int s = dot.nSize;
    if (square)
      g_paintContext.FillRect(&layer, fore, p.x - s / 2, p.y - s / 2, p.x - s / 2 + s, p.y - s / 2 + s);
    else
      g_paintContext.DrawDotAt(&layer, fore, p.x, p.y, s);
  }
  return TRUE;
}
