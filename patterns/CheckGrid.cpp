#include "patterns/CheckGrid.h"

#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringIds.h"
#include "platform/core/TimedProgress.h"
#include "platform/core/WorkerThread.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

const char kMeshCaption[] = "Mesh  ";

// Image rows of one rendering saved before they are written, so that Esc
// can put them back. The scratch is tiled like any image and kept by the
// grid from one rendering to the next (the tile memory may page it out).
// A row equal to the one saved just before it is not written again: its
// entry names the row that holds the copy. Blank layers and plain checks
// repeat their rows, so most of them then cost a compare instead of a copy.
class CRowKeeper
{
public:
  CRowKeeper(CTiledImage* image, CTiledImage& saved)
    : m_pImage(image), m_saved(saved), m_old(static_cast<std::size_t>(image->m_nWidth)), m_last(m_old.size())
  {
  }
  // Row y of the image as it is now, good until the next Read or Keep.
  const BYTE* Read(int y)
  {
    m_pImage->ReadRow(m_old.data(), y);
    return m_old.data();
  }
  // Saves the row last read as row y's pixels before the rendering.
  void Keep(int y)
  {
    if (m_lastRow < 0 || std::memcmp(m_old.data(), m_last.data(), m_old.size()) != 0)
    {
      if (!m_saved.m_bTilesAllocated || m_saved.m_nWidth != m_pImage->m_nWidth ||
          m_saved.m_nHeight != m_pImage->m_nHeight)
        m_saved.AllocateTiles(m_pImage->m_nWidth, m_pImage->m_nHeight, 8, 4, 0, 0);
      m_saved.WriteRow(m_old.data(), y);
      m_old.swap(m_last);
      m_lastRow = y;
    }
    m_rows.push_back({y, m_lastRow});
  }
  void PutBack()
  {
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it)
    {
      m_saved.ReadRow(m_old.data(), it->from);
      m_pImage->WriteRow(m_old.data(), it->y);
    }
    m_rows.clear();
  }

private:
  struct Kept
  {
    int y;
    int from; // the scratch row holding its pixels
  };
  CTiledImage* m_pImage;
  CTiledImage& m_saved;
  std::vector<BYTE> m_old, m_last; // the row read, the row saved last
  int m_lastRow = -1;
  std::vector<Kept> m_rows;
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

// The lines of rows 0..rows-1 made on a worker thread ahead of the rows
// being compared, saved and written. Walking an oblique row's bands costs
// about as much as writing the row, so on a big image the two overlap.
//
// The worker makes chunks of kChunk rows into a ring of kDepth chunks and
// publishes each whole chunk. The caller never waits for it: a line whose
// chunk is not there yet (the worker started late, or lost its core to
// another program) the caller makes itself, with a maker of its own, and the
// worker then skips to the chunk after the caller's. Either maker gives the
// same line, so who made a row never shows in the image; at worst the
// rendering takes what it takes without a thread. The worker sleeps while the
// ring is full and is woken once half of it is free again, so the two
// threads meet a few hundred times per rendering instead of once per row.
//
// make(y, to) makes row y's line in to; a maker may keep the last line it
// made and copy it when the next row repeats it.
class CLinesAhead
{
public:
  using Maker = std::function<void(int y, BYTE* to)>;
  CLinesAhead(int rows, std::size_t room, Maker workerMake, Maker ownMake)
    : m_room(room), m_ring(room * kChunk * kDepth), m_own(room), m_make(std::move(ownMake))
  {
    for (auto& done : m_done)
      done.store(-1, std::memory_order_relaxed);
    const int chunks = (rows + kChunk - 1) / kChunk;
    m_worker.Start([this, rows, chunks, make = std::move(workerMake)] {
      for (int c = 0; c < chunks; ++c)
      {
        // Chunk c goes into the slot of chunk c - kDepth, free once the
        // caller has gone on past that chunk.
        if (!SlotFree(c))
          SleepUntilFree(c);
        if (m_stop.load(std::memory_order_acquire))
          return;
        // Chunks the caller has reached it makes itself.
        c = std::max(c, CallerChunk() + 1);
        if (c >= chunks)
          return;
        const int end = std::min(rows, (c + 1) * kChunk);
        for (int y = c * kChunk; y < end; ++y)
          make(y, Slot(y));
        m_done[static_cast<std::size_t>(c % kDepth)].store(c, std::memory_order_release);
      }
    });
  }
  // Stops the worker wherever it is (Esc, a failure while writing).
  ~CLinesAhead()
  {
    m_stop.store(true, std::memory_order_seq_cst);
    m_taken.store(INT_MAX / 2, std::memory_order_seq_cst);
    m_taken.notify_one();
  }
  CLinesAhead(const CLinesAhead&) = delete;
  CLinesAhead& operator=(const CLinesAhead&) = delete;
  // Row y's line, good until Line(y + 1); rows are asked for in order.
  const BYTE* Line(int y)
  {
    // The caller is done with the lines above y: their slots are free.
    m_taken.store(y, std::memory_order_seq_cst);
    // Only the caller that takes the worker's wake-up row away wakes it:
    // a row stored for a later sleep is left for that sleep.
    int wakeAt = m_wakeAt.load(std::memory_order_seq_cst);
    if (y >= wakeAt && m_wakeAt.compare_exchange_strong(wakeAt, INT_MAX, std::memory_order_seq_cst))
      m_taken.notify_one();
    const int c = y / kChunk;
    if (m_done[static_cast<std::size_t>(c % kDepth)].load(std::memory_order_acquire) == c)
      return Slot(y);
    m_make(y, m_own.data());
    return m_own.data();
  }

private:
  // The chunk the caller is in, -1 before its first row.
  int CallerChunk() const
  {
    const int taken = m_taken.load(std::memory_order_seq_cst);
    return taken < 0 ? -1 : taken / kChunk;
  }
  bool SlotFree(int c) const { return CallerChunk() > c - kDepth; }
  // Sleeps until the caller has reached the row where half the ring is free
  // (or the rendering stops). The caller looks at m_wakeAt after each store
  // to m_taken, and the worker at m_taken after its store to m_wakeAt: with
  // both sequentially consistent, one of them sees the other's store, so no
  // wake-up is lost.
  void SleepUntilFree(int c)
  {
    const int wakeAt = (c - kDepth / 2 + 1) * kChunk;
    for (;;)
    {
      m_wakeAt.store(wakeAt, std::memory_order_seq_cst);
      const int taken = m_taken.load(std::memory_order_seq_cst);
      if (taken >= wakeAt || m_stop.load(std::memory_order_acquire))
        break;
      m_taken.wait(taken, std::memory_order_seq_cst);
    }
    m_wakeAt.store(INT_MAX, std::memory_order_relaxed);
  }
  static constexpr int kChunk = 8;
  static constexpr int kDepth = 16;
  BYTE* Slot(int y)
  {
    return m_ring.data() + m_room * static_cast<std::size_t>(y % (kChunk * kDepth));
  }
  std::size_t m_room;
  std::vector<BYTE> m_ring, m_own;
  Maker m_make;
  std::array<std::atomic<int>, kDepth> m_done;
  std::atomic<int> m_taken{-1}, m_wakeAt{INT_MAX};
  std::atomic<bool> m_stop{false};
  // Last member: destroyed first, so the worker is joined while the ring
  // and the counters it uses still exist.
  CWorkerThread m_worker;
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
  std::vector<BYTE> line(static_cast<std::size_t>(image->m_nWidth));
  int r = -1;
  return RenderRows(image, rowEnds.back(), [&](int y) {
    // One line per row of cells, written to each image row of it.
    if (r >= 0 && y < rowEnds[static_cast<std::size_t>(r)])
      return line.data();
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
    return line.data();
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
  // The row of cells in their first and in their second colours; a band
  // takes its pixels from one of the two. 16 bytes of room after each line
  // for the runs' last moves.
  const std::size_t room = static_cast<std::size_t>(W) + 16;
  // Each thread's maker keeps its own row of cells and last line. A line
  // repeats the maker's last one when it is the next row of the same row of
  // cells at the same phase (upright bands).
  auto newMaker = [&] {
    return [&, r = -1, lastY = -2, linePhase = 0.0, last = static_cast<BYTE*>(nullptr), firsts = std::vector<BYTE>(room),
            seconds = std::vector<BYTE>(room)](int y, BYTE* to) mutable {
      const double phase = RowPhase(g, y);
      const bool next = y == lastY + 1;
      lastY = y;
      if (r < 0 || y >= rowEnds[static_cast<std::size_t>(r)])
      {
        while (y >= rowEnds[static_cast<std::size_t>(++r)])
        {
        }
        int x = 0;
        for (int c = 0; c < Columns(); ++c)
        {
          const int right = columnEnds[static_cast<std::size_t>(c)];
          const CheckCell cell = GetCell(r, c);
          if (right > x)
          {
            std::memset(firsts.data() + x, cell.nFirst, static_cast<std::size_t>(right - x));
            std::memset(seconds.data() + x, cell.nSecond, static_cast<std::size_t>(right - x));
          }
          x = std::max(x, right);
        }
      }
      else if (next && phase == linePhase)
      {
        if (to != last)
          std::memcpy(to, last, static_cast<std::size_t>(used));
        last = to;
        return;
      }
      linePhase = phase;
      last = to;
      const BYTE* from[2] = {seconds.data(), firsts.data()};
      WalkBands(g, phase, used, [&](int x, int n, int band) { CopyRunOver(to + x, from[band] + x, n); });
    };
  };
  const int rows = rowEnds.back();
  // Below a million pixels a thread costs more than it saves.
  if (static_cast<long long>(rows) * used < (1LL << 20))
  {
    std::vector<BYTE> line(room);
    auto make = newMaker();
    return RenderRows(image, rows, [&](int y) {
      make(y, line.data());
      return line.data();
    }, used);
  }
  CLinesAhead lines(rows, room, newMaker(), newMaker());
  return RenderRows(image, rows, [&](int y) { return lines.Line(y); }, used);
}

template <class F>
bool CCheckGrid::RenderRows(CTiledImage* image, int rows, F&& lineOf, int count)
{
  if (!m_scratch.p)
    m_scratch.p = std::make_unique<CTiledImage>();
  CRowKeeper keeper(image, *m_scratch.p);
  CTimedProgressCtrl progress(image->m_nHeight, kMeshCaption);
  try
  {
    for (int y = 0; y < rows; ++y)
    {
      StepOrBreak(progress, y);
      const BYTE* line = lineOf(y);
      // A row that already shows the line is left alone: nothing to save or
      // write, and its tiles stay clean.
      if (std::memcmp(keeper.Read(y), line, static_cast<std::size_t>(count)) == 0)
        continue;
      keeper.Keep(y);
      CPaintContext::PutSpanMasked(image, 0, y, count, line);
    }
  }
  catch (int id)
  {
    if (id != IDS_USER_BREAK)
      throw;
    keeper.PutBack();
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
