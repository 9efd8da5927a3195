#include "patterns/CheckGrid.h"

#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/ShareUnits.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringIds.h"
#include "platform/core/Processors.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const char kMeshCaption[] = "Mesh  ";

// Image rows of one rendering saved before they are written, so that Esc
// can put them back. The scratch is tiled like any image, in the image's tile
// bands, and kept by the grid from one rendering to the next (the tile memory
// may page it out). A row equal to the one saved just before it is not
// written again: its entry names the row that holds the copy. Blank layers
// and plain checks repeat their rows, so most of them then cost a compare
// instead of a copy.
//
// One keeper a thread: each saves the rows of the bands it renders into the
// scratch rows of the same numbers, so two threads never write one scratch
// tile, and notes them in the band's own list.
class CRowKeeper
{
public:
  struct Kept
  {
    int y;
    int from; // the scratch row holding its pixels
  };

  // The scratch shared by the keepers of one rendering, laid out on the
  // first row saved.
  struct CShared
  {
    CShared(CTiledImage* image, CTiledImage& saved) : m_pImage(image), m_saved(saved) {}
    void Prepare()
    {
      std::call_once(m_once, [this] {
        const CTiledImage& im = *m_pImage;
        if (!m_saved.m_bTilesAllocated || m_saved.m_nWidth != im.m_nWidth || m_saved.m_nHeight != im.m_nHeight ||
            m_saved.m_nTileHeight != im.m_nTileHeight || m_saved.m_nInterleave != im.m_nInterleave)
          m_saved.AllocateTiles(im.m_nWidth, im.m_nHeight, 8, im.m_nInterleave, 0, im.m_nTileHeight);
      });
    }
    CTiledImage* m_pImage;
    CTiledImage& m_saved;
    std::once_flag m_once;
  };

  explicit CRowKeeper(CShared& shared)
    : m_shared(shared), m_old(static_cast<std::size_t>(shared.m_pImage->m_nWidth)), m_last(m_old.size())
  {
  }
  // The rows saved from now on are noted in rows.
  void NoteIn(std::vector<Kept>* rows) { m_rows = rows; }
  // Row y of the image as it is now, good until the next Read or Keep.
  const BYTE* Read(int y)
  {
    m_shared.m_pImage->ReadRow(m_old.data(), y);
    return m_old.data();
  }
  // Saves the row last read as row y's pixels before the rendering.
  void Keep(int y)
  {
    if (m_lastRow < 0 || std::memcmp(m_old.data(), m_last.data(), m_old.size()) != 0)
    {
      m_shared.Prepare();
      m_shared.m_saved.WriteRow(m_old.data(), y);
      m_old.swap(m_last);
      m_lastRow = y;
    }
    m_rows->push_back({y, m_lastRow});
  }
  // Puts back the rows noted in each list.
  static void PutBack(CShared& shared, const std::vector<std::vector<Kept>>& lists)
  {
    std::vector<BYTE> row(static_cast<std::size_t>(shared.m_pImage->m_nWidth));
    for (const std::vector<Kept>& rows : lists)
      for (const Kept& k : rows)
      {
        shared.m_saved.ReadRow(row.data(), k.from);
        shared.m_pImage->WriteRow(row.data(), k.y);
      }
  }

private:
  CShared& m_shared;
  std::vector<BYTE> m_old, m_last; // the row read, the row saved last
  int m_lastRow = -1;
  std::vector<Kept>* m_rows = nullptr;
};

std::vector<int> Ends(const std::vector<StripeItem>& items, int limit)
{
  std::vector<int> ends(items.size());
  double sum = 0;
  int last = 0;
  for (std::size_t k = 0; k < items.size(); ++k)
  {
    sum += items[k].dWidth;
    const double v = std::clamp(sum + 0.5, 0.0, static_cast<double>(limit));
    last = std::max(last, static_cast<int>(v));
    ends[k] = last;
  }
  return ends;
}

// Index of the first of items 0..count-2 whose end lies beyond v, else the last.
int IndexAt(const std::vector<int>& ends, int v)
{
  const auto n = static_cast<int>(ends.size());
  for (int k = 0; k + 1 < n; ++k)
    if (ends[static_cast<std::size_t>(k)] > v)
      return k;
  return n - 1;
}

// The pattern position at which row y starts, minus the step: the first
// band walked may lie wholly before the row.
double RowPhase(const CHECKGEOMETRY& g, int y)
{
  double phase = std::fmod(g.phase0 + y * g.slope, g.step);
  if (phase > 0)
    phase -= g.step;
  return phase;
}

// floor(d) for d >= 1, without the rounding-mode dance: below 2^52 the
// conversion through an integer drops exactly the fraction, and from there
// on every double is whole already.
inline double Whole(double d)
{
  return d < 4503599627370496.0 ? static_cast<double>(static_cast<std::int64_t>(d)) : d;
}

// One row's walk along the band pattern: d is what is left of the current
// band, x the first pixel not yet given to a run.
struct BandWalk
{
  double d = 0;
  int band = 1;
  int x = 0;
  // The next run of a width-pixel row, ending at the new x, in band.
  void Next(const CHECKGEOMETRY& g, int width)
  {
    while (d < 1)
    {
      band ^= 1;
      d += band == 0 ? g.A : g.B;
    }
    const double whole = Whole(d);
    const int n = whole >= static_cast<double>(width - x) ? width - x : static_cast<int>(whole);
    d -= whole;
    x += n;
  }
};

// Walks a width-pixel row starting at phase band by band, as the oblique
// rendering paints it: fill(x, n, band) for consecutive runs covering
// 0..width-1, band 0 a first-width band, 1 a second-width band. The phase
// is computed from the row rather than summed row after row, so a single
// cell's repaint and the hit test see exactly the bands of the whole
// rendering.
template <class F>
void WalkBands(const CHECKGEOMETRY& g, double phase, int width, F&& fill)
{
  BandWalk w{phase};
  while (w.x < width)
  {
    const int x = w.x;
    w.Next(g, width);
    fill(x, w.x - x, w.band);
  }
}

// Copies a run with 16-byte moves that stay inline (a loop of them would
// become a call to memcpy per run). The last move may run up to 15 bytes
// past the run: both rows have that much room after their pixels, and the
// next run overwrites what it wrote there.
inline void CopyRunOver(BYTE* to, const BYTE* from, int n)
{
  std::memcpy(to, from, 16);
  if (n <= 16)
    return;
  std::memcpy(to + 16, from + 16, 16);
  if (n <= 32)
    return;
  std::memcpy(to + 32, from + 32, 16);
  if (n > 48)
    std::memcpy(to + 48, from + 48, static_cast<std::size_t>(n - 48));
}

// Copies exactly n > 0 bytes, in moves that overlap rather than run past
// the end: the bytes after the run are already right.
inline void CopyRun(BYTE* to, const BYTE* from, int n)
{
  if (n > 48)
    std::memcpy(to, from, static_cast<std::size_t>(n));
  else if (n >= 16)
  {
    // Inline moves, as in CopyRunOver.
    std::memcpy(to, from, 16);
    if (n > 32)
      std::memcpy(to + 16, from + 16, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  }
  else if (n >= 8)
  {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  }
  else if (n >= 4)
  {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  }
  else
  {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// The band walks of several rows at once. A row's walk is one chain of
// additions, each waiting for the one before it, so a row alone keeps the
// processor mostly idle; kLanes rows walked side by side fill that time.
// Each lane does exactly the additions, truncations and subtractions
// BandWalk does, so the runs are the same to the last pixel.
//
// Once a row's first run is made, what is left of a band is below one
// pixel; with both bands at least a pixel wide every later run is then one
// band, the bands alternate, and every lane takes the same steps. Narrower
// bands (and sizes whose pixel counts could leave 32 bits) walk each row
// alone with BandWalk.
class CBandRuns
{
public:
  static constexpr int kLanes = 8;

  CBandRuns(const CHECKGEOMETRY& g, int width) : m_g(g), m_width(width)
  {
    if (!(g.A >= 1 && g.B >= 1) || width <= 0)
      return;
    // Every run after a row's first is at least floor(min(A, B)) pixels and
    // the first at least one, so this many steps end every row; the walk
    // stops at the first block boundary after that.
    const double shortest = std::trunc(std::min(g.A, g.B));
    const double steps = (std::floor(std::ceil(width / shortest) / kBlock) + 1) * kBlock;
    // Rows already ended go on stepping with the others: their ends stay in
    // 32 bits as long as all steps of the longest band do.
    if (width + steps * (std::max(g.A, g.B) + 1) >= 2147483647.0)
      return;
    m_steps = static_cast<int>(steps);
    // A run after a row's first is the whole part of what was left of a
    // band (below one pixel) plus the band's width: that width's whole part
    // or one more.
    for (int move : {16, 8})
      if (m_narrowMove == 0 && shortest >= move && shortest + 1 <= 2 * move)
        m_narrowMove = move;
    m_ends.resize(static_cast<std::size_t>(m_steps) * kLanes);
  }

  // Walks the rows starting at phases[0 .. count-1], count at most kLanes.
  void Walk(const double* phases, int count)
  {
    double d[kLanes], wNext[kLanes], wAfter[kLanes];
    int x[kLanes];
    for (int l = 0; l < kLanes; ++l)
    {
      m_phase[l] = l < count ? phases[l] : 0;
      BandWalk w{m_phase[l]};
      if (l < count && m_width > 0)
        w.Next(m_g, m_width);
      else
        w = {0, 1, m_width};
      m_firstBand[l] = w.band;
      m_firstEnd[l] = w.x;
      d[l] = w.d;
      x[l] = w.x;
      // Band 0 (A) is followed by band 1 (B) and the other way round.
      wNext[l] = w.band == 0 ? m_g.B : m_g.A;
      wAfter[l] = w.band == 0 ? m_g.A : m_g.B;
    }
    if (m_steps > 0)
      m_walked = Steps(d, x, wNext, wAfter);
  }

  // Lane's row as WalkBands paints it: from[band] over each run of band.
  void Paint(int lane, BYTE* line, const BYTE* const from[2]) const
  {
    if (m_steps == 0)
    {
      WalkBands(m_g, m_phase[lane], m_width, [&](int x, int n, int band) { CopyRunOver(line + x, from[band] + x, n); });
      return;
    }
    // The wider band's pixels everywhere, then the narrower band's runs over
    // them: half the runs to copy. The runs after the first alternate, so
    // step k (ending at m_ends[k]) is a run of the narrower band when k is
    // odd after a first run of that band, even otherwise.
    const int wide = m_g.A >= m_g.B ? 0 : 1, narrow = wide ^ 1;
    // In locals: the stores into the line could alias the members as far as
    // the compiler knows, and it would load them again for every run.
    const int width = m_width, walked = m_walked;
    const int* const ends = m_ends.data() + lane;
    const BYTE* const over = from[narrow];
    std::memcpy(line, from[wide], static_cast<std::size_t>(width));
    const int first = m_firstEnd[lane];
    if (m_firstBand[lane] == narrow)
      CopyRun(line, over, first);
    int k = m_firstBand[lane] == narrow ? 1 : 0;
    if (k == 0)
    {
      if (first >= width)
        return;
      CopyRun(line + first, over + first, std::min(ends[0], width) - first);
      k = 2;
    }
    // Step k's run starts where step k - 1 ended. The runs wholly inside
    // the row first, then the one the row's end cuts.
    if (m_narrowMove == 16)
      k = CopyInnerRuns<16>(line, over, ends, k, walked, width);
    else if (m_narrowMove == 8)
      k = CopyInnerRuns<8>(line, over, ends, k, walked, width);
    for (; k < walked; k += 2)
    {
      const int x = ends[static_cast<std::size_t>(k - 1) * kLanes];
      if (x >= width)
        break;
      CopyRun(line + x, over + x, std::min(ends[static_cast<std::size_t>(k) * kLanes], width) - x);
    }
  }

private:
  static constexpr int kBlock = 8; // steps between looks at whether all rows ended

  // Copies the runs of steps k, k + 2, ... that end inside the row, each
  // between move and 2 * move pixels long: two moves of move bytes, from
  // its start and up to its end, need no look at its length. Answers the
  // first step not copied.
  template <int move>
  static int CopyInnerRuns(BYTE* line, const BYTE* over, const int* ends, int k, int walked, int width)
  {
    for (; k < walked; k += 2)
    {
      const int x = ends[static_cast<std::size_t>(k - 1) * kLanes], end = ends[static_cast<std::size_t>(k) * kLanes];
      if (end > width)
        break;
      std::memcpy(line + x, over + x, move);
      std::memcpy(line + end - move, over + end - move, move);
    }
    return k;
  }

  // Steps every lane from its state after the first run until every row has
  // ended; the end of step k of lane l goes to m_ends[k * kLanes + l].
  // Answers the number of steps taken.
  int Steps(double* d, int* x, const double* wNext, const double* wAfter)
  {
    int k = 0;
#if defined(__SSE2__)
    constexpr int kRegs = kLanes / 2;
    __m128d vd[kRegs], wn[kRegs], wa[kRegs];
    __m128i vx[kRegs];
    for (int j = 0; j < kRegs; ++j)
    {
      vd[j] = _mm_loadu_pd(d + 2 * j);
      wn[j] = _mm_loadu_pd(wNext + 2 * j);
      wa[j] = _mm_loadu_pd(wAfter + 2 * j);
      vx[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(x + 2 * j));
    }
    const __m128i width = _mm_set1_epi32(m_width);
    auto step = [](__m128d& dj, __m128d w, __m128i& xj, int* to) {
      dj = _mm_add_pd(dj, w);
      const __m128i whole = _mm_cvttpd_epi32(dj);
      dj = _mm_sub_pd(dj, _mm_cvtepi32_pd(whole));
      xj = _mm_add_epi32(xj, whole);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(to), xj);
    };
    while (k < m_steps)
    {
      for (int s = 0; s < kBlock; s += 2, k += 2)
      {
        int* to = m_ends.data() + static_cast<std::size_t>(k) * kLanes;
        for (int j = 0; j < kRegs; ++j)
          step(vd[j], wn[j], vx[j], to + 2 * j);
        for (int j = 0; j < kRegs; ++j)
          step(vd[j], wa[j], vx[j], to + kLanes + 2 * j);
      }
      __m128i open = _mm_setzero_si128();
      for (int j = 0; j < kRegs; ++j)
        open = _mm_or_si128(open, _mm_cmplt_epi32(vx[j], width));
      // Only the low two 32-bit lanes of each register hold ends.
      if ((_mm_movemask_epi8(open) & 0xFF) == 0)
        break;
    }
#else
    while (k < m_steps)
    {
      for (int s = 0; s < kBlock; ++s, ++k)
        for (int l = 0; l < kLanes; ++l)
        {
          d[l] += s % 2 ? wAfter[l] : wNext[l];
          const double whole = static_cast<double>(static_cast<int>(d[l]));
          d[l] -= whole;
          x[l] += static_cast<int>(whole);
          m_ends[static_cast<std::size_t>(k) * kLanes + l] = x[l];
        }
      if (*std::min_element(x, x + kLanes) >= m_width)
        break;
    }
#endif
    return k;
  }

  CHECKGEOMETRY m_g;
  int m_width;
  int m_steps = 0; // 0: each row walked alone
  int m_walked = 0;
  int m_narrowMove = 0; // see CopyInnerRuns; 0 when the narrower band fits neither
  std::vector<int> m_ends;
  double m_phase[kLanes] = {};
  int m_firstBand[kLanes] = {}, m_firstEnd[kLanes] = {};
};

// Makes the lines of an oblique rendering, row after row, the bands of a
// few rows walked together: the row of cells in their first and in their
// second colours, and per row the runs of its bands taking their pixels
// from one of the two. A line repeats the last one made when it is the next
// row of the same row of cells at the same phase (upright bands); such rows
// need no walk, and none at all when they go where the last one is.
class CObliqueLines
{
public:
  static constexpr int kRows = CBandRuns::kLanes; // rows per Start at most

  // room: bytes of every line, at least 16 more than the columns use.
  CObliqueLines(const CCheckGrid& grid, const CHECKGEOMETRY& g, const std::vector<int>& rowEnds,
                const std::vector<int>& columnEnds, std::size_t room)
    : m_grid(grid), m_g(g), m_rowEnds(rowEnds), m_columnEnds(columnEnds), m_used(columnEnds.back()),
      m_runs(g, m_used), m_firsts(room), m_seconds(room)
  {
  }

  // Rows y .. y + count - 1 for Line; their bands are walked when the first
  // of them needs it.
  void Start(int y, int count)
  {
    m_y = y;
    m_lanes = 0;
    m_walked = false;
    for (int i = 0; i < count; ++i)
    {
      m_phase[i] = RowPhase(m_g, y + i);
      if (i == 0 || m_phase[i] != m_phase[i - 1])
        m_walks[m_lanes++] = m_phase[i];
      m_lane[i] = m_lanes - 1;
    }
  }

  // Row i of those started at to; rows in order. A line repeating the last
  // one is not made again when to is where that one is.
  void Line(int i, BYTE* to)
  {
    const int y = m_y + i;
    const bool next = y == m_lastY + 1;
    m_lastY = y;
    if (m_r < 0 || y >= m_rowEnds[static_cast<std::size_t>(m_r)])
      StartRowOfCells(y);
    else if (next && m_phase[i] == m_linePhase)
    {
      if (to != m_last)
        std::memcpy(to, m_last, static_cast<std::size_t>(m_used));
      m_last = to;
      return;
    }
    if (!m_walked)
      m_runs.Walk(m_walks, m_lanes);
    m_walked = true;
    m_linePhase = m_phase[i];
    m_last = to;
    const BYTE* const from[2] = {m_seconds.data(), m_firsts.data()};
    m_runs.Paint(m_lane[i], to, from);
  }

private:
  void StartRowOfCells(int y)
  {
    while (y >= m_rowEnds[static_cast<std::size_t>(++m_r)])
    {
    }
    int x = 0;
    for (int c = 0; c < m_grid.Columns(); ++c)
    {
      const int right = m_columnEnds[static_cast<std::size_t>(c)];
      const CheckCell cell = m_grid.GetCell(m_r, c);
      if (right > x)
      {
        std::memset(m_firsts.data() + x, cell.nFirst, static_cast<std::size_t>(right - x));
        std::memset(m_seconds.data() + x, cell.nSecond, static_cast<std::size_t>(right - x));
      }
      x = std::max(x, right);
    }
  }

  const CCheckGrid& m_grid;
  const CHECKGEOMETRY& m_g;
  const std::vector<int>&m_rowEnds, &m_columnEnds;
  int m_used;
  CBandRuns m_runs;
  std::vector<BYTE> m_firsts, m_seconds;
  int m_r = -1, m_lastY = -2;
  // The rows started: the first, each one's phase and lane, the phases walked.
  int m_y = 0, m_lanes = 0;
  bool m_walked = false;
  double m_phase[kRows] = {}, m_walks[kRows] = {};
  int m_lane[kRows] = {};
  double m_linePhase = 0;
  BYTE* m_last = nullptr;
};

BYTE BandColor(const CheckCell& cell, int band)
{
  return band == 0 ? cell.nSecond : cell.nFirst;
}

} // namespace

CCheckGrid::CCheckGrid(CheckDesign design) : m_design(std::move(design))
{
  m_design.cells.resize(m_design.rows.size() * m_design.columns.size());
}

void CCheckGrid::Start(const std::vector<CrossingColor>* table)
{
  const int R = Rows(), C = Columns();
  m_design.cells.assign(static_cast<std::size_t>(R) * C, CheckCell{});
  if (IsOblique())
  {
    TwoColorCells();
    return;
  }
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c)
    {
      const BYTE h = m_design.rows[static_cast<std::size_t>(r)].nColor;
      const BYTE v = m_design.columns[static_cast<std::size_t>(c)].nColor;
      BYTE first = (r + c) % 2 == 0 ? h : v;
      if (table)
        for (const CrossingColor& e : *table)
          if (e.nHor == h && e.nVer == v)
          {
            first = e.nObject;
            break;
          }
      SetCell(r, c, first, 0);
    }
}

void CCheckGrid::TwoColorCells()
{
  const int R = Rows(), C = Columns();
  std::array<int, 256> side;
  side.fill(-1);
  auto rowColor = [&](int r) { return m_design.rows[static_cast<std::size_t>(r)].nColor; };
  auto columnColor = [&](int c) { return m_design.columns[static_cast<std::size_t>(c)].nColor; };
  for (;;)
  {
    bool seeded = false;
    for (int r = 0; r < R && !seeded; ++r)
    {
      const BYTE h = rowColor(r);
      if (side[h] >= 0)
        continue;
      for (int c = 0; c < C; ++c)
        if (columnColor(c) != h)
        {
          side[h] = 0;
          if (side[columnColor(c)] < 0)
            side[columnColor(c)] = 1;
          seeded = true;
          break;
        }
    }
    if (!seeded)
      break;
    for (bool changed = true; changed;)
    {
      changed = false;
      for (int r = 0; r < R; ++r)
        for (int c = 0; c < C; ++c)
        {
          const BYTE h = rowColor(r), v = columnColor(c);
          if (h == v || (side[h] >= 0) == (side[v] >= 0))
            continue;
          if (side[h] < 0)
            side[h] = 1 - side[v];
          else
            side[v] = 1 - side[h];
          changed = true;
        }
    }
  }
  for (int r = 0; r < R; ++r)
    for (int c = 0; c < C; ++c)
    {
      const BYTE h = rowColor(r), v = columnColor(c);
      if (side[h] == 0)
        SetCell(r, c, h, v);
      else
        SetCell(r, c, v, h);
    }
}

CheckCell CCheckGrid::GetCell(int row, int column) const
{
  return m_design.cells[static_cast<std::size_t>(row) * m_design.columns.size() + static_cast<std::size_t>(column)];
}

void CCheckGrid::SetCell(int row, int column, BYTE first, BYTE second)
{
  m_design.cells[static_cast<std::size_t>(row) * m_design.columns.size() + static_cast<std::size_t>(column)] = {
    first, second};
}

CHECKGEOMETRY CCheckGrid::Geometry(int width, int height) const
{
  CHECKGEOMETRY g;
  const double W = width, H = height;
  const double angle = m_design.record.dAngle;
  const double a = std::fabs(angle);
  const double P = m_design.record.dObliqueWidth;
  const double O = m_design.dOffset;
  double S;
  if (a >= std::atan(H))
  {
    g.step = P;
    S = O;
    g.slope = 0;
  }
  else if (a <= std::atan(1.0 / W))
  {
    // Practically horizontal: the image is one long line, row after row.
    g.step = W * P;
    S = W * std::trunc(O);
    g.slope = W;
  }
  else
  {
    g.step = P / std::sin(a);
    S = O / std::sin(a);
    g.slope = 1.0 / std::tan(angle);
  }
  g.phase0 = (std::trunc(S / g.step) + 1) * g.step - S;
  if (m_design.record.nConstant)
  {
    g.step = std::trunc(g.step + 0.5);
    g.phase0 = std::trunc(g.phase0 + 0.5);
  }
  double w1 = m_design.dObliqueWidth1, w2 = m_design.dObliqueWidth2;
  if (!(w1 >= 0 && w2 >= 0 && w1 + w2 > 0))
    w1 = w2 = 1;
  g.A = g.step * w1 / (w1 + w2);
  g.B = g.step * w2 / (w1 + w2);
  return g;
}

std::vector<int> CCheckGrid::RowEnds(int limit) const
{
  return Ends(m_design.rows, limit);
}

std::vector<int> CCheckGrid::ColumnEnds(int limit) const
{
  return Ends(m_design.columns, limit);
}

bool CCheckGrid::Render(CTiledImage* image)
{
  return IsOblique() ? RenderOblique(image) : RenderPlain(image);
}

bool CCheckGrid::RenderPlain(CTiledImage* image)
{
  if (!image || Rows() == 0 || Columns() == 0)
    return true;
  const std::vector<int> rowEnds = RowEnds(image->m_nHeight), columnEnds = ColumnEnds(image->m_nWidth);
  const std::size_t width = static_cast<std::size_t>(image->m_nWidth);
  return RenderRows(image, rowEnds.back(), [&] {
    // One line per row of cells, written to each image row of it.
    return [&, line = std::vector<BYTE>(width), r = -1](int y, int) mutable {
      if (r >= 0 && y < rowEnds[static_cast<std::size_t>(r)])
        return static_cast<const BYTE*>(line.data());
      while (y >= rowEnds[static_cast<std::size_t>(++r)])
      {
      }
      int x = 0;
      for (int c = 0; c < Columns(); ++c)
      {
        const int right = columnEnds[static_cast<std::size_t>(c)];
        if (right > x)
          std::memset(line.data() + x, GetCell(r, c).nFirst, static_cast<std::size_t>(right - x));
        x = std::max(x, right);
      }
      return static_cast<const BYTE*>(line.data());
    };
  }, columnEnds.back());
}

bool CCheckGrid::RenderOblique(CTiledImage* image)
{
  if (!image || Rows() == 0 || Columns() == 0)
    return true;
  const int W = image->m_nWidth, H = image->m_nHeight;
  const std::vector<int> rowEnds = RowEnds(H), columnEnds = ColumnEnds(W);
  const CHECKGEOMETRY g = Geometry(W, H);
  // The columns end at the last boundary: pixels beyond it belong to none.
  const int used = columnEnds.back();
  // 16 bytes of room after each line for the runs' last moves.
  const std::size_t room = static_cast<std::size_t>(W) + 16;
  // Every row's line in the same buffer, made just before the row is
  // compared and written, while it is still in the nearest cache.
  struct CLines
  {
    CLines(const CCheckGrid& grid, const CHECKGEOMETRY& g, const std::vector<int>& rowEnds,
           const std::vector<int>& columnEnds, std::size_t room)
      : make(grid, g, rowEnds, columnEnds, room), line(room)
    {
    }
    // Rows come in order; a band's end cuts the rows started together.
    const BYTE* operator()(int y, int end)
    {
      if (y >= next)
      {
        first = y;
        next = y + std::min(CObliqueLines::kRows, end - y);
        make.Start(y, next - y);
      }
      make.Line(y - first, line.data());
      return line.data();
    }
    CObliqueLines make;
    std::vector<BYTE> line;
    int first = 0, next = 0;
  };
  return RenderRows(image, rowEnds.back(), [&] { return CLines(*this, g, rowEnds, columnEnds, room); }, used);
}

template <class MakeLines>
bool CCheckGrid::RenderRows(CTiledImage* image, int rows, MakeLines&& makeLines, int count)
{
  if (!m_scratch.p)
    m_scratch.p = std::make_unique<CTiledImage>();
  // Bands of whole tile bands, shared out to threads: two threads never
  // write one tile of the image or of the scratch. Each thread makes the
  // lines of its bands itself.
  const int tileBand = std::max(image->m_nTileHeight * image->m_nInterleave, 1);
  const int bandRows = std::max(kRenderBandRows / tileBand, 1) * tileBand;
  const int bands = rows > 0 ? (rows + bandRows - 1) / bandRows : 0;
  int threads = m_nRenderThreads > 0 ? m_nRenderThreads : std::min(GetUsableProcessorCount(), kMostRenderThreads);
  // The workers' masked writes ask for the selection; asked once here
  // first, a document brings its record up to date on this thread, so
  // theirs only read it.
  if (threads > 1 && bands > 1 && AppState().m_pSelectionSource)
    AppState().m_pSelectionSource->GetActiveSelection();
  CRowKeeper::CShared shared(image, *m_scratch.p);
  std::vector<std::vector<CRowKeeper::Kept>> kept(static_cast<std::size_t>(bands));
  CTimedProgressCtrl progress(image->m_nHeight, kMeshCaption);
  struct CThreadWork
  {
    decltype(makeLines()) lines;
    CRowKeeper keeper;
  };
  try
  {
    ShareUnits(
      bands, threads, [&] { return CThreadWork{makeLines(), CRowKeeper(shared)}; },
      [&](int band, CThreadWork& work) {
        const int top = band * bandRows, bottom = std::min(rows, top + bandRows);
        work.keeper.NoteIn(&kept[static_cast<std::size_t>(band)]);
        for (int y = top; y < bottom; ++y)
        {
          const BYTE* line = work.lines(y, bottom);
          // A row that already shows the line is left alone: nothing to
          // save or write, and its tiles stay clean.
          if (std::memcmp(work.keeper.Read(y), line, static_cast<std::size_t>(count)) == 0)
            continue;
          work.keeper.Keep(y);
          CPaintContext::PutSpanMasked(image, 0, y, count, line);
        }
      },
      [&](int band) {
        for (int y = band * bandRows, bottom = std::min(rows, y + bandRows); y < bottom; ++y)
          StepOrBreak(progress, y);
      });
  }
  catch (int id)
  {
    if (id != IDS_USER_BREAK)
      throw;
    CRowKeeper::PutBack(shared, kept);
    return false;
  }
  return true;
}

void CCheckGrid::RenderCell(CTiledImage* image, int row, int column)
{
  if (!image || row < 0 || row >= Rows() || column < 0 || column >= Columns())
    return;
  const int W = image->m_nWidth, H = image->m_nHeight;
  const std::vector<int> rowEnds = RowEnds(H), columnEnds = ColumnEnds(W);
  const int top = row ? rowEnds[static_cast<std::size_t>(row) - 1] : 0;
  const int left = column ? columnEnds[static_cast<std::size_t>(column) - 1] : 0;
  const int bottom = rowEnds[static_cast<std::size_t>(row)], right = columnEnds[static_cast<std::size_t>(column)];
  if (right <= left)
    return;
  const CheckCell cell = GetCell(row, column);
  std::vector<BYTE> line(static_cast<std::size_t>(right - left), cell.nFirst);
  const bool oblique = IsOblique();
  const CHECKGEOMETRY g = oblique ? Geometry(W, H) : CHECKGEOMETRY{};
  for (int y = top; y < bottom; ++y)
  {
    // Every row from the cell's left edge, in the bands the whole rendering
    // paints there.
    if (oblique)
      WalkBands(g, RowPhase(g, y), right, [&](int x, int n, int band) {
        const int from = std::max(x, left);
        if (x + n > from)
          std::memset(line.data() + (from - left), BandColor(cell, band), static_cast<std::size_t>(x + n - from));
      });
    CPaintContext::PutSpanMasked(image, left, y, right - left, line.data());
  }
}

void CCheckGrid::RenderPlainCell(CTiledImage* image, int row, int column)
{
  if (!IsOblique())
    RenderCell(image, row, column);
}

void CCheckGrid::RenderObliqueCell(CTiledImage* image, int row, int column)
{
  if (IsOblique())
    RenderCell(image, row, column);
}

bool CCheckGrid::HitTest(int width, int height, int x, int y, CHECKHIT* hit) const
{
  if (x < 0 || y < 0 || x >= width || y >= height || Rows() == 0 || Columns() == 0)
    return false;
  hit->row = IndexAt(RowEnds(height), y);
  hit->column = IndexAt(ColumnEnds(width), x);
  hit->band = -1;
  if (IsOblique())
  {
    const CHECKGEOMETRY g = Geometry(width, height);
    WalkBands(g, RowPhase(g, y), x + 1, [&](int, int, int band) { hit->band = band; });
  }
  return true;
}

bool CCheckGrid::Paint(CheckRange range, bool left, const CHECKHIT& hit, BYTE fore, BYTE back)
{
  if (hit.row < 0 || hit.row >= Rows() || hit.column < 0 || hit.column >= Columns())
    return true;
  const BYTE R = m_design.rows[static_cast<std::size_t>(hit.row)].nColor;
  const BYTE C = m_design.columns[static_cast<std::size_t>(hit.column)].nColor;
  const bool oblique = IsOblique();
  auto change = [&](int r, int c) {
    const CheckCell cell = GetCell(r, c);
    if (oblique && left)
      SetCell(r, c, hit.band == 1 ? fore : back, hit.band == 1 ? back : fore);
    else if (oblique)
      SetCell(r, c, cell.nSecond, cell.nFirst);
    else
      SetCell(r, c, left ? fore : back, 0);
  };
  if (range == CheckRange::Specify)
  {
    change(hit.row, hit.column);
    return true;
  }
  for (int r = 0; r < Rows(); ++r)
    for (int c = 0; c < Columns(); ++c)
    {
      const BYTE h = m_design.rows[static_cast<std::size_t>(r)].nColor;
      const BYTE v = m_design.columns[static_cast<std::size_t>(c)].nColor;
      bool affected = range == CheckRange::All;
      if (range == CheckRange::RowColumn)
        affected = h == R && v == C;
      else if (range == CheckRange::Cross)
        affected = (h == R && v == C) || (h == C && v == R);
      if (affected)
        change(r, c);
    }
  return false;
}

int CCheckGrid::CheckTargetImage(const CTiledImage* image) const
{
  if (!image || image->m_nBits == 24 || image->m_nWidth != m_design.record.nWidth ||
      image->m_nHeight != m_design.record.nHeight)
    return IDS_CHECK_TARGET_MISMATCH;
  return 0;
}

bool IsCheckDesignConsistent(const CheckDesign& d)
{
  auto total = [](const std::vector<StripeItem>& items) {
    double sum = 0;
    for (const StripeItem& item : items)
      sum += item.dWidth;
    return sum + 0.5 < 2147483647.0 ? static_cast<long long>(sum + 0.5) : -1LL;
  };
  if (d.rows.empty() || d.columns.empty() || d.cells.size() != d.rows.size() * d.columns.size())
    return false;
  if (total(d.rows) != d.record.nHeight || total(d.columns) != d.record.nWidth)
    return false;
  if (d.record.dObliqueWidth > 0 &&
      !(d.dObliqueWidth1 >= 0 && d.dObliqueWidth2 >= 0 && d.dObliqueWidth1 + d.dObliqueWidth2 > 0))
    return false;
  if (d.record.dObliqueWidth > 0)
  {
    // Finite but huge widths or periods overflow the band geometry: an
    // infinite or zero step would hang the band walk or turn NaN into pixel
    // counts, so such a file is refused like any other that does not fit.
    const CHECKGEOMETRY g = CCheckGrid(d).Geometry(d.record.nWidth, d.record.nHeight);
    if (!(std::isfinite(g.step) && std::isfinite(g.phase0) && std::isfinite(g.A) && std::isfinite(g.B) &&
          g.step > 0 && g.A + g.B > 0))
      return false;
  }
  return true;
}

bool CCheckGrid::Load(const std::string& path)
{
  CheckDesign design;
  if (!LoadCheckFile(path, &design) || !IsCheckDesignConsistent(design))
    return false;
  m_design = std::move(design);
  return true;
}

bool CCheckGrid::Save(const std::string& path) const
{
  return SaveCheckFile(path, m_design);
}
