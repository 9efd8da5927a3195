// The floating paste image: resampling, colour keys, stamp and colour mapping.
#include "tools/selection/PasteImage.h"

#include "imaging/AppState.h"
#include "imaging/ByteWords.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/ShareUnits.h"
#include "imaging/TileMemory.h"
#include "imaging/TileRows.h"
#include "imaging/TiledImage.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

std::unique_ptr<CTiledImage> NewImage(int width, int height, int bits, const CTiledImage& settings)
{
  auto image = std::make_unique<CTiledImage>();
  image->Create(width, height, static_cast<WORD>(bits), 0xFFFFFF);
  CPaintContext::CopyImageSettings(image.get(), &settings);
  return image;
}

void ScaleOnly(CTiledImage* src, CTiledImage* mask, double sx, double sy, std::unique_ptr<CTiledImage>* outImage,
               std::unique_ptr<CTiledImage>* outMask)
{
  const int w = src->m_nWidth, h = src->m_nHeight, bpp = src->GetBytesPerPixel();
  // A scale the drag allows always keeps two pixels; one is the floor here.
  const int n = std::max(1, RoundHalfAway(w * sx)), m = std::max(1, RoundHalfAway(h * sy));
  auto image = NewImage(n, m, src->m_nBits, *src);
  auto newMask = std::make_unique<CTiledImage>();
  newMask->Create(n, m, 8, 0xFFFFFF);
  std::vector<int> column(static_cast<std::size_t>(n));
  for (int c = 0; c < n; ++c)
    column[c] = std::min(RoundHalfAway(static_cast<double>(c) * w / n), w - 1);
  std::vector<BYTE> srcRow(static_cast<std::size_t>(w) * bpp), srcMask(static_cast<std::size_t>(w));
  std::vector<BYTE> outRow(static_cast<std::size_t>(n) * bpp), outMaskRow(static_cast<std::size_t>(n));
  for (int r = 0; r < m; ++r)
  {
    const int q = std::min(RoundHalfAway(static_cast<double>(r) * h / m), h - 1);
    src->ReadRowRepeat(0, q, w, srcRow.data());
    mask->ReadRowRepeat(0, q, w, srcMask.data());
    for (int c = 0; c < n; ++c)
    {
      const int p = column[c];
      std::copy_n(&srcRow[static_cast<std::size_t>(p) * bpp], bpp, &outRow[static_cast<std::size_t>(c) * bpp]);
      outMaskRow[c] = srcMask[p];
    }
    image->WriteRowRepeat(0, r, n, outRow.data());
    newMask->WriteRowRepeat(0, r, n, outMaskRow.data());
  }
  *outImage = std::move(image);
  *outMask = std::move(newMask);
}

// The source pixel an output pixel of the turned image samples: output pixel
// (j, i) reads X = trunc((dx cos phi - dy sin phi) / sx + cw) and
// Y = trunc((dx sin phi + dy cos phi) / sy + ch), with dx = j - cW and
// dy = i - cH. The products of each column and of each row are worked out
// once; every product is rounded on its own (the file is built without fused
// multiply-adds), so the sums give the coordinates of the formula exactly.
// X and Y are monotone along a row, so the columns whose source lies inside
// the image form one interval, found by bisection.
class CTurnMap
{
public:
  CTurnMap(double cosPhi, double sinPhi, double sx, double sy, int w, int h, int W, int H)
    : m_cos(cosPhi), m_sin(sinPhi), m_sx(sx), m_sy(sy), m_cw(w / 2), m_ch(h / 2), m_w(w), m_h(h), m_cH(H / 2),
      m_colCos(static_cast<std::size_t>(W)), m_colSin(static_cast<std::size_t>(W))
  {
    for (int j = 0; j < W; ++j)
    {
      const double dx = j - W / 2;
      m_colCos[j] = dx * cosPhi;
      m_colSin[j] = dx * sinPhi;
    }
  }
  // The products of output row i. The map itself is only read, so threads
  // share it, each with the rows it works.
  struct ROW
  {
    double sin, cos;
  };
  ROW RowAt(int i) const
  {
    const double dy = i - m_cH;
    return {dy * m_sin, dy * m_cos};
  }
  int X(const ROW& r, int j) const { return static_cast<int>((m_colCos[j] - r.sin) / m_sx + m_cw); }
  int Y(const ROW& r, int j) const { return static_cast<int>((m_colSin[j] + r.cos) / m_sy + m_ch); }
  // The coordinates of columns j0 .. j1 - 1 of the row. A division by 1
  // changes nothing, so unit scales leave it out.
  void Row(const ROW& r, int j0, int j1, int* xs, int* ys) const
  {
    const double *c = m_colCos.data() + j0, *s = m_colSin.data() + j0;
    const double rs = r.sin, rc = r.cos, cw = m_cw, ch = m_ch, sx = m_sx, sy = m_sy;
    const int n = j1 - j0;
    if (sx == 1.0)
      for (int k = 0; k < n; ++k)
        xs[k] = static_cast<int>((c[k] - rs) + cw);
    else
      for (int k = 0; k < n; ++k)
        xs[k] = static_cast<int>((c[k] - rs) / sx + cw);
    if (sy == 1.0)
      for (int k = 0; k < n; ++k)
        ys[k] = static_cast<int>((s[k] + rc) + ch);
    else
      for (int k = 0; k < n; ++k)
        ys[k] = static_cast<int>((s[k] + rc) / sy + ch);
  }
  // The columns of j0 .. j1 - 1 of the row whose source pixel lies inside
  // the source: lo .. hi - 1 (empty when hi == lo).
  void InsideSpan(const ROW& r, int j0, int j1, int* lo, int* hi) const
  {
    // The first column where a test that fails and then holds along the row
    // holds; j1 when it never does. (A bisection of our own: clang's build
    // of the fuzz targets cannot take the standard ranges over an iota.)
    auto first = [&](auto holds) {
      int below = j0, above = j1;
      while (below < above)
      {
        const int mid = below + (above - below) / 2;
        if (holds(mid))
          above = mid;
        else
          below = mid + 1;
      }
      return below;
    };
    int from = j0, to = j1;
    // A growing coordinate enters the source at 0 and leaves it at the far
    // side; a shrinking one the other way round.
    auto keepInside = [&](bool growing, int extent, auto coordinate) {
      if (growing)
      {
        from = std::max(from, first([&](int j) { return coordinate(j) >= 0; }));
        to = std::min(to, first([&](int j) { return coordinate(j) >= extent; }));
      }
      else
      {
        from = std::max(from, first([&](int j) { return coordinate(j) < extent; }));
        to = std::min(to, first([&](int j) { return coordinate(j) < 0; }));
      }
    };
    keepInside(m_cos >= 0, m_w, [&](int j) { return X(r, j); });
    keepInside(m_sin >= 0, m_h, [&](int j) { return Y(r, j); });
    *lo = from;
    *hi = std::max(from, to);
  }
  // Down the rows, the source moves right when sin phi < 0 and down when
  // cos phi > 0.
  bool Rightward() const { return m_sin < 0; }
  bool Downward() const { return m_cos >= 0; }

private:
  double m_cos, m_sin, m_sx, m_sy, m_cw, m_ch;
  int m_w, m_h, m_cH;
  std::vector<double> m_colCos, m_colSin;
};

// Scattered reads of an image straight from its tiles: a window of pinned
// tiles of 3 x 12 tile sizes with the start of each of its rows per tile
// column, moved only when a read falls outside it. No pixel goes through a
// tile lookup, and no window is copied.
class CTileWindow
{
public:
  explicit CTileWindow(CTiledImage& image)
    : m_image(image), m_tileWidth(std::max(image.m_nTileWidth, 1)),
      m_width(std::min(image.m_nWidth, 3 * m_tileWidth)),
      m_height(std::min(image.m_nHeight, 12 * std::max(image.m_nTileHeight, 1)))
  {
  }
  bool Holds(int x, int y) const { return x >= m_left && x < m_right && y >= m_top && y < m_bottom; }
  // The part of the window in one tile column: columns left .. right - 1 and
  // rows top .. bottom - 1 of the image; row y starts at rows[y - top], at
  // image column tileX.
  struct COLUMN
  {
    const BYTE* const* rows;
    int left, right, top, bottom, tileX;
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  };
  // The tile column of the window holding column x.
  COLUMN Column(int x) const
  {
    const int c = x / m_tileWidth, tileX = c * m_tileWidth;
    return {m_rows.ColumnStarts(c), std::max(m_left, tileX), std::min(m_right, tileX + m_tileWidth), m_top, m_bottom,
            tileX};
  }
  // Moves the window over the pixels (x0, y0) .. (x1, y1) of a row's run
  // (x1, y1 inclusive), or over its start and as much of it as fits; room
  // to spare goes the way the strip travels.
  void Place(int x0, int y0, int x1, int y1, bool rightward, bool downward)
  {
    m_left = Start(x0, x1, m_width, m_image.m_nWidth, rightward);
    m_top = Start(y0, y1, m_height, m_image.m_nHeight, downward);
    m_right = m_left + m_width;
    m_bottom = m_top + m_height;
    m_rows.Pin(m_image, m_left, m_top, m_right, m_bottom);
  }

private:
  static int Start(int a, int b, int size, int extent, bool forward)
  {
    const int lo = std::min(a, b), hi = std::max(a, b);
    int start;
    if (hi - lo < size)
      start = forward ? lo : hi - size + 1;
    else
      start = b >= a ? a : a - size + 1;
    return std::clamp(start, 0, extent - size);
  }

  CTiledImage& m_image;
  const int m_tileWidth, m_width, m_height;
  int m_left = 0, m_right = 0, m_top = 0, m_bottom = 0;
  CTileRows m_rows;
};

// Hands put(k, row, tx) every source pixel k of a run whose coordinates are
// in xs and ys (inside the source, monotone along the run): row is the start
// of the pixel's row in its tile, tx its column in the tile. The run is
// taken in pieces that lie in one tile column of the window, which moves
// where the run leaves it.
template <class Put>
void GatherRun(CTileWindow& window, const int* xs, const int* ys, int n, bool rightward, bool downward, Put put)
{
  int k = 0;
  while (k < n)
  {
    if (!window.Holds(xs[k], ys[k]))
      window.Place(xs[k], ys[k], xs[n - 1], ys[n - 1], rightward, downward);
    const CTileWindow::COLUMN column = window.Column(xs[k]);
    // The piece is an interval of the run: from k up to its first pixel
    // outside the column.
    int end = n;
    if (!column.Holds(xs[n - 1], ys[n - 1]))
    {
      int a = k + 1;
      end = n - 1;
      while (a < end)
      {
        const int m = a + (end - a) / 2;
        if (column.Holds(xs[m], ys[m]))
          a = m + 1;
        else
          end = m;
      }
    }
    const BYTE* const* rows = column.rows;
    const int top = column.top, tileX = column.tileX;
    for (int m = k; m < end; ++m)
      put(m, rows[ys[m] - top], xs[m] - tileX);
    k = end;
  }
}

// The value of 1-bit pixel tx of a tile row.
inline BYTE BitAt(const BYTE* row, int tx) { return static_cast<BYTE>((row[tx >> 3] >> (7 - (tx & 7))) & 1); }

// The first byte of row[from .. end - 1] that the test passes, else end; the
// test answers for eight bytes at once with the top bit of each passing byte
// set.
template <class Test>
int FindByte(const BYTE* row, int from, int end, Test test)
{
  int x = from;
  for (; x + 8 <= end; x += 8)
    if (const std::uint64_t hits = test(LoadWord(row + x)))
      return x + FirstSetByte(hits);
  for (; x < end; ++x)
    if (test(std::uint64_t{row[x]}) & 0x80)
      return x;
  return end;
}

constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kTop = 0x8080808080808080ULL, kOnes = 0x0101010101010101ULL;
// Bytes of 255 (0x7F + 0x7F never carries into the next byte).
inline std::uint64_t Outside(std::uint64_t w)
{
  const std::uint64_t z = ~w;
  return ~(((z & kLow7) + kLow7) | z) & kTop;
}
inline std::uint64_t NotOutside(std::uint64_t w) { return ~Outside(w) & kTop; }
// Bytes below PASTE_OPAQUE_BELOW (127): a byte of 127 or more has its top bit
// set, or its low seven bits overflow into it when one is added.
static_assert(PASTE_OPAQUE_BELOW == 127);
inline std::uint64_t Transparent(std::uint64_t w) { return (((w & kLow7) + kOnes) | w) & kTop; }
inline std::uint64_t Opaque(std::uint64_t w) { return ~Transparent(w) & kTop; }
// Runs shorter than this on average cost more as calls of their own than as
// part of a whole row.
constexpr std::size_t kShortRun = 32;
// The stamp's undo bands: at least this many rows each, and at most this
// many bands.
constexpr int kStampBandRows = 64;
constexpr int kStampBands = 512;
// Runs of the stamp's mask kept from finding the bands to the stamp itself.
constexpr std::size_t kKeptRuns = 1 << 20;

// Calls run(a, b) for every run a .. b - 1 of row[0 .. n - 1] whose bytes pass
// the test, left to right.
template <class In, class Out, class Run>
void ForEachRun(const BYTE* row, int n, In in, Out out, Run run)
{
  for (int a = FindByte(row, 0, n, in); a < n;)
  {
    const int b = FindByte(row, a + 1, n, out);
    run(a, b);
    a = FindByte(row, b, n, in);
  }
}

// The thread count SetPasteThreads set, 0 for the size's choice.
std::atomic<int> g_nPasteThreads{0};
// A thread costs its start and a window of source tiles of its own: small
// pastes, which a drag turns again at every release, stay on one.
constexpr std::int64_t kPastePixelsPerThread = 1 << 18;

int PasteThreads(std::int64_t pixels)
{
  if (const int set = g_nPasteThreads.load(); set > 0)
    return set;
  return static_cast<int>(std::min<std::int64_t>(
    {std::max(std::thread::hardware_concurrency(), 1u), 8, pixels / kPastePixelsPerThread + 1}));
}

// The one value of every pixel of an 8-bit image, or -1 when there are two
// or more (or the image is not 8-bit). A pasted image without a shape and
// without colour keys has a mask of zeros: its turned mask needs no reads.
// Bands of rows are checked on up to `threads` threads.
int UniformValue(CTiledImage& image, int threads)
{
  if (image.m_nBits != 8 || image.m_nWidth <= 0 || image.m_nHeight <= 0)
    return -1;
  const int width = image.m_nWidth;
  std::vector<BYTE> first(static_cast<std::size_t>(width));
  image.ReadRow(first.data(), 0);
  const BYTE value = first[0];
  const std::uint64_t word = kOnes * value;
  constexpr int kBandRows = 64;
  std::atomic<bool> differs{false};
  ShareUnits(
    (image.m_nHeight + kBandRows - 1) / kBandRows, threads,
    [width] { return std::vector<BYTE>(static_cast<std::size_t>(width)); },
    [&](int band, std::vector<BYTE>& row) {
      for (int y = band * kBandRows; y < std::min(image.m_nHeight, (band + 1) * kBandRows); ++y)
      {
        if (differs.load(std::memory_order_relaxed))
          return;
        image.ReadRow(row.data(), y);
        int x = 0;
        for (; x + 8 <= width; x += 8)
          if (LoadWord(&row[x]) != word)
            break;
        for (; x < width; ++x)
          if (row[x] != value)
            break;
        if (x < width)
          differs.store(true, std::memory_order_relaxed);
      }
    },
    [](int) {});
  return differs.load() ? -1 : value;
}

void Turned(CTiledImage* src, CTiledImage* mask, double sx, double sy, double angle,
            std::unique_ptr<CTiledImage>* outImage, std::unique_ptr<CTiledImage>* outMask)
{
  const int w = src->m_nWidth, h = src->m_nHeight, bpp = src->GetBytesPerPixel();
  int W = 0, H = 0;
  FloatingSize(w, h, sx, sy, angle, &W, &H);
  W = std::max(W, 1);
  H = std::max(H, 1);
  auto image = NewImage(W, H, src->m_nBits, *src);
  auto newMask = NewImage(W, H, 8, *mask);
  double phi = -angle;
  if (phi < -kPi)
    phi += 2 * kPi;
  else if (phi > kPi)
    phi -= 2 * kPi;
  CTurnMap map(std::cos(phi), std::sin(phi), sx, sy, w, h, W, H);
  const bool rightward = map.Rightward(), downward = map.Downward();
  CTimedProgressCtrl progress(image->m_nTilesX * image->m_nTileRows + newMask->m_nTilesX * newMask->m_nTileRows,
                              nullptr);
  int step = 0;
  const int threads = PasteThreads(static_cast<std::int64_t>(W) * H);
  // The output in units of whole tiles: one band (interleave x tile height
  // rows) of one tile column of the image written, taken top to bottom, so
  // that the source reads of neighbouring rows stay in one window of tiles.
  // Units are shared out to threads, each with a scratch of its own from
  // makeScratch(); only the calling thread steps the progress, a tile at a
  // time, so Esc there (or a failure anywhere) stops them all. With direct
  // set a unit's rows go straight into its tiles, pinned to be overwritten
  // (no blank fill first), and segment(scratch, row, x0, count, i, to) fills
  // all count pixels of row i at to; otherwise to is null and segment
  // writes its row itself.
  auto pass = [&](CTiledImage& out, bool direct, auto makeScratch, auto segment) {
    const int tileWidth = std::max(out.m_nTileWidth, 1), tileRows = std::max(out.m_nTileHeight, 1);
    const int il = std::max(out.m_nInterleave, 1), band = il * tileRows;
    const int bandsDown = (H + band - 1) / band;
    auto tilesIn = [&](int unit) { return std::min(il, out.m_nTileRows - unit % bandsDown * il); };
    auto run = [&](int unit, auto& scratch) {
      const int column = unit / bandsDown, top = unit % bandsDown * band, bottom = std::min(top + band, H);
      const int x0 = column * tileWidth, count = std::min(tileWidth, W - x0);
      std::vector<std::unique_ptr<CTileOverwritePin>> pins;
      if (direct)
        for (int k = 0; k < tilesIn(unit); ++k)
          pins.push_back(
            std::make_unique<CTileOverwritePin>(out.GetTile((top / band * il + k) * out.m_nTilesX + column)));
      for (int i = top; i < bottom; ++i)
      {
        BYTE* to = nullptr;
        if (direct)
        {
          const CTileOverwritePin& pin = *pins[static_cast<std::size_t>((i - top) % il)];
          to = pin.Data() + static_cast<std::size_t>((i - top) / il) * pin.Tile()->stride;
        }
        segment(scratch, map.RowAt(i), x0, count, i, to);
        if (direct)
          out.UpdatePreview(i, x0, count, to);
      }
      for (auto& pin : pins)
      {
        pin->Written();
        out.MarkTileWritten(pin->Tile());
      }
    };
    ShareUnits(out.m_nTilesX * bandsDown, threads, makeScratch, run, [&](int unit) {
      for (int k = 0; k < tilesIn(unit); ++k)
        StepOrBreak(progress, ++step);
    });
  };
  const std::size_t widest = static_cast<std::size_t>(std::max({image->m_nTileWidth, newMask->m_nTileWidth, 1}));
  // What a thread holds: the window of source tiles it reads, the source
  // coordinates of a run, and the rows of a strip the image pass works.
  struct SCRATCH
  {
    CTileWindow window;
    std::vector<int> xs, ys;
    std::vector<BYTE> shown, pixels;
  };
  auto scratchOn = [widest](CTiledImage& from) {
    return [&from, widest] { return SCRATCH{CTileWindow(from), std::vector<int>(widest), std::vector<int>(widest),
                                            std::vector<BYTE>(widest), std::vector<BYTE>(widest)}; };
  };
  {
    const bool bits = mask->m_nBits == 1;
    const int uniform = UniformValue(*mask, threads);
    pass(*newMask, true, scratchOn(*mask),
         [&](SCRATCH& s, const CTurnMap::ROW& r, int x0, int count, int, BYTE* row) {
           int lo, hi;
           map.InsideSpan(r, x0, x0 + count, &lo, &hi);
           std::fill_n(row, count, PASTE_OUTSIDE);
           if (lo < hi && uniform >= 0)
             std::fill_n(row + (lo - x0), hi - lo, static_cast<BYTE>(uniform));
           else if (lo < hi)
           {
             map.Row(r, lo, hi, s.xs.data(), s.ys.data());
             BYTE* to = row + (lo - x0);
             if (bits)
               GatherRun(s.window, s.xs.data(), s.ys.data(), hi - lo, rightward, downward,
                         [to](int k, const BYTE* from, int tx) { to[k] = BitAt(from, tx); });
             else
               GatherRun(s.window, s.xs.data(), s.ys.data(), hi - lo, rightward, downward,
                         [to](int k, const BYTE* from, int tx) { to[k] = from[tx]; });
           }
         });
  }
  // Pixels whose new mask is 255 are not sampled: they keep the new image's
  // blank bytes. 1-bit rows, packed in their tiles, are written run by run.
  const bool direct = src->m_nBits != 1;
  auto imagePass = [&](auto read) {
    pass(*image, direct, scratchOn(*src),
         [&](SCRATCH& s, const CTurnMap::ROW& r, int x0, int count, int i, BYTE* row) {
           newMask->ReadRowSpan(s.shown.data(), i, x0, count);
           if (direct)
             std::memset(row, image->GetBlankByte(), static_cast<std::size_t>(count) * bpp);
           ForEachRun(s.shown.data(), count, NotOutside, Outside, [&](int a, int b) {
             map.Row(r, x0 + a, x0 + b, s.xs.data(), s.ys.data());
             BYTE* to = (direct ? row : s.pixels.data()) + static_cast<std::size_t>(a) * bpp;
             GatherRun(s.window, s.xs.data(), s.ys.data(), b - a, rightward, downward,
                       [to, read](int k, const BYTE* from, int tx) { read(to, k, from, tx); });
             if (!direct)
               image->WriteRowSpan(to, i, x0 + a, b - a);
           });
         });
  };
  if (src->m_nBits == 24)
    imagePass([](BYTE* to, int k, const BYTE* from, int tx) {
      std::memcpy(to + static_cast<std::size_t>(k) * 3, from + static_cast<std::size_t>(tx) * 3, 3);
    });
  else if (src->m_nBits == 8)
    imagePass([](BYTE* to, int k, const BYTE* from, int tx) { to[k] = from[tx]; });
  else
    imagePass([](BYTE* to, int k, const BYTE* from, int tx) { to[k] = BitAt(from, tx); });
  *outImage = std::move(image);
  *outMask = std::move(newMask);
}
DWORD EntryForm(const RGBQUAD& q)
{
  return q.rgbBlue | (q.rgbGreen << 8) | (static_cast<DWORD>(q.rgbRed) << 16);
}

int Distance2(const RGBQUAD& q, BYTE b, BYTE g, BYTE r)
{
  const int db = q.rgbBlue - b, dg = q.rgbGreen - g, dr = q.rgbRed - r;
  return db * db + dg * dg + dr * dr;
}

// The layer's pixels counted per index.
std::vector<std::int64_t> CountIndices(CTiledImage& image)
{
  std::vector<std::int64_t> counts(256, 0);
  std::vector<BYTE> row(static_cast<std::size_t>(image.m_nWidth));
  for (int y = 0; y < image.m_nHeight; ++y)
  {
    image.ReadRow(row.data(), y);
    for (BYTE v : row)
      ++counts[v];
  }
  return counts;
}
} // namespace

int SetPasteThreads(int threads) { return g_nPasteThreads.exchange(std::max(threads, 0)); }

void FloatingSize(int w, int h, double sx, double sy, double angle, int* width, int* height)
{
  const double c = std::cos(angle), s = std::sin(angle);
  *width = static_cast<int>(std::fabs(w * sx * c) + std::fabs(h * sy * s) + 0.5);
  *height = static_cast<int>(std::fabs(w * sx * s) + std::fabs(h * sy * c) + 0.5);
}

void TransformPasteSource(CTiledImage* src, CTiledImage* mask, double sx, double sy, double angle,
                          std::unique_ptr<CTiledImage>* outImage, std::unique_ptr<CTiledImage>* outMask)
{
  outImage->reset();
  outMask->reset();
  if (!src || !mask || sx < PASTE_MIN_SCALE || sy < PASTE_MIN_SCALE)
    return;
  if (sx == 1.0 && sy == 1.0 && angle == 0)
  {
    auto image = std::make_unique<CTiledImage>(*src, FALSE);
    auto copy = std::make_unique<CTiledImage>(*mask, FALSE);
    *outImage = std::move(image);
    *outMask = std::move(copy);
  }
  else if (std::fabs(angle) <= 0.001)
    ScaleOnly(src, mask, sx, sy, outImage, outMask);
  else
    Turned(src, mask, sx, sy, angle, outImage, outMask);
}

DWORD PasteKeyForm(COLORREF colour)
{
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void BuildPasteMaskRows(CTiledImage* src, CTiledImage* mask, const COLORREF* keys, int count, int include,
                        BOOL selectColor)
{
  if (!src || !mask)
    return;
  count = std::clamp(count, 0, 32);
  std::vector<DWORD> forms(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    forms[i] = PasteKeyForm(keys[i]);
  // Palette colours compare equal to keys only with their reserved byte 0.
  if (src->m_pPalette)
    for (int i = 0; i < 256; ++i)
      src->m_pPalette[i].rgbReserved = 0;
  const bool keyed = selectColor && count > 0;
  const int w = std::min(src->m_nWidth, mask->m_nWidth), bpp = src->GetBytesPerPixel();
  std::vector<BYTE> pixels(static_cast<std::size_t>(w) * bpp), row(static_cast<std::size_t>(mask->m_nWidth));
  const int rows = std::min(src->m_nHeight, mask->m_nHeight);
  for (int y = 0; y < rows; ++y)
  {
    mask->ReadRow(row.data(), y);
    if (keyed)
      src->ReadRowSpan(pixels.data(), y, 0, w);
    for (int x = 0; x < w; ++x)
    {
      if (row[x] == PASTE_OUTSIDE)
        continue;
      row[x] = 0;
      if (!keyed)
        continue;
      const BYTE* p = &pixels[static_cast<std::size_t>(x) * bpp];
      const DWORD colour = bpp == 3 ? p[0] | (p[1] << 8) | (static_cast<DWORD>(p[2]) << 16)
                                    : EntryForm(src->m_pPalette[p[0]]);
      const bool isKey = std::find(forms.begin(), forms.end(), colour) != forms.end();
      if (isKey == (include != 0))
        row[x] = PASTE_KEYED;
    }
    mask->WriteRow(row.data(), y);
  }
}

PasteStamp ChoosePasteStamp(int layerBits, int floatBits)
{
  if (layerBits == floatBits && layerBits != 8)
    return PasteStamp::Copy;
  if (floatBits == 24)
    return PasteStamp::RgbIntoIndexed;
  if (layerBits == 8)
    return PasteStamp::IndexedInto8;
  if (layerBits == 24)
    return PasteStamp::IndexedIntoRgb;
  return PasteStamp::IndexedInto1;
}

BOOL PalettesEqual(const CTiledImage& floating, const CTiledImage& layer)
{
  if (floating.m_nBits != 8 || !floating.m_pPalette || !layer.m_pPalette)
    return FALSE;
  for (int i = 0; i < 256; ++i)
  {
    const RGBQUAD &a = floating.m_pPalette[i], &b = layer.m_pPalette[i];
    if (a.rgbRed != b.rgbRed || a.rgbGreen != b.rgbGreen || a.rgbBlue != b.rgbBlue)
      return FALSE;
  }
  return TRUE;
}

std::vector<PASTECANDIDATE> PasteCandidates(CTiledImage& floating)
{
  if (floating.m_nBits == 1)
    return {{0, 0}, {1, 0}};
  const std::vector<std::int64_t> counts = CountIndices(floating);
  std::vector<PASTECANDIDATE> order;
  for (int i = 0; i < 256; ++i)
    order.push_back({i, counts[i]});
  std::stable_sort(order.begin(), order.end(), [](const PASTECANDIDATE& a, const PASTECANDIDATE& b) {
    return a.count != b.count ? a.count > b.count : a.index > b.index;
  });
  return order;
}

int NearestPaletteIndex(const RGBQUAD* palette, int count, BYTE b, BYTE g, BYTE r)
{
  int best = PASTE_MAX_DISTANCE2, index = 0;
  for (int i = 0; i < count; ++i)
  {
    const int d = Distance2(palette[i], b, g, r);
    if (d < best)
    {
      best = d;
      index = i;
    }
  }
  return index;
}

void BuildExclusiveIndexMap(CTiledImage& floating, const CTiledImage& layer, BYTE map[256])
{
  std::fill_n(map, 256, BYTE{0});
  // The taken marks live beside the palette, so the layer's reserved bytes
  // stay as they are.
  std::vector<bool> taken(256, false);
  const double bound = std::sqrt(static_cast<double>(PASTE_MAX_DISTANCE2));
  for (const PASTECANDIDATE& c : PasteCandidates(floating))
  {
    const RGBQUAD& t = floating.m_pPalette[c.index];
    double best = bound;
    int found = -1;
    for (int j = 0; j < 256; ++j)
    {
      if (taken[j])
        continue;
      const double d = std::sqrt(static_cast<double>(Distance2(layer.m_pPalette[j], t.rgbBlue, t.rgbGreen, t.rgbRed)));
      if (d < best)
      {
        best = d;
        found = j;
      }
    }
    if (found < 0)
      found = 0;
    map[c.index] = static_cast<BYTE>(found);
    taken[found] = true;
  }
}

BOOL MergePastePalette(CTiledImage& floating, CTiledImage& layer)
{
  if (floating.m_nBits == 24 || layer.m_nBits != 8)
    return FALSE;
  if (PalettesEqual(floating, layer))
    return TRUE;
  const std::vector<std::int64_t> used = CountIndices(layer);
  const std::vector<PASTECANDIDATE> candidates = PasteCandidates(floating);
  auto usedColour = [&](const RGBQUAD& q) {
    for (int j = 0; j < 256; ++j)
      if (used[j] > 0 && layer.m_pPalette[j].rgbRed == q.rgbRed && layer.m_pPalette[j].rgbGreen == q.rgbGreen &&
          layer.m_pPalette[j].rgbBlue == q.rgbBlue)
        return true;
    return false;
  };
  std::size_t next = 0;
  for (int j = 0; j < layer.GetPaletteSize() && j < 256 && next < candidates.size(); ++j)
  {
    if (used[j] > 0)
      continue;
    while (next < candidates.size())
    {
      const RGBQUAD& q = floating.m_pPalette[candidates[next].index];
      const bool placed = !usedColour(q);
      if (placed)
      {
        layer.m_pPalette[j].rgbBlue = q.rgbBlue;
        layer.m_pPalette[j].rgbGreen = q.rgbGreen;
        layer.m_pPalette[j].rgbRed = q.rgbRed;
      }
      ++next;
      if (next < candidates.size() && candidates[next].count == 0)
        next = candidates.size();
      if (placed)
        break;
    }
  }
  return FALSE;
}

void StampPasteImage(CTiledImage& layer, CTiledImage& floating, CTiledImage& mask, int left, int top,
                     BOOL samePalette)
{
  CHostWaitCursor wait;
  const int W = floating.m_nWidth, H = floating.m_nHeight;
  const PasteStamp variant = ChoosePasteStamp(layer.m_nBits, floating.m_nBits);
  BYTE map[256];
  for (int i = 0; i < 256; ++i)
    map[i] = static_cast<BYTE>(i);
  if (variant == PasteStamp::IndexedInto8 && !samePalette)
    BuildExclusiveIndexMap(floating, layer, map);
  else if (variant == PasteStamp::IndexedInto1)
    for (int i = 0; i < floating.GetPaletteSize(); ++i)
    {
      const RGBQUAD& q = floating.m_pPalette[i];
      map[i] = static_cast<BYTE>(NearestPaletteIndex(layer.m_pPalette, 2, q.rgbBlue, q.rgbGreen, q.rgbRed));
    }
  std::unique_ptr<CTimedProgressCtrl> progress;
  if (variant == PasteStamp::RgbIntoIndexed || variant == PasteStamp::IndexedInto1)
    progress = std::make_unique<CTimedProgressCtrl>(H, "     ");
  CUndoManager& undo = AppState().m_undo;
  undo.BeginStep(FALSE);
  struct CEndStep
  {
    CUndoManager& undo;
    ~CEndStep() { undo.EndStep(); }
  } end{undo};
  const int fb = floating.GetBytesPerPixel(), lb = layer.GetBytesPerPixel();
  CNearestIndexCache nearest(layer.m_pPalette, layer.GetPaletteSize());
  // The converted pixels a .. b - 1 of floating row from into layer row to.
  auto convert = [&](const BYTE* from, BYTE* to, int a, int b) {
    switch (variant)
    {
    case PasteStamp::Copy:
      std::copy(from + static_cast<std::size_t>(a) * fb, from + static_cast<std::size_t>(b) * fb,
                to + static_cast<std::size_t>(a) * lb);
      break;
    case PasteStamp::IndexedInto8:
    case PasteStamp::IndexedInto1:
      for (int x = a; x < b; ++x)
        to[x] = map[from[x]];
      break;
    case PasteStamp::IndexedIntoRgb:
      for (int x = a; x < b; ++x)
      {
        const RGBQUAD& q = floating.m_pPalette[from[x]];
        BYTE* l = to + static_cast<std::size_t>(x) * 3;
        l[0] = q.rgbBlue;
        l[1] = q.rgbGreen;
        l[2] = q.rgbRed;
      }
      break;
    case PasteStamp::RgbIntoIndexed:
      for (int x = a; x < b; ++x)
      {
        const BYTE* f = from + static_cast<std::size_t>(x) * 3;
        to[x] = nearest.Find(f[0], f[1], f[2]);
      }
      break;
    }
  };
  // Wholly inside the layer every stamped pixel is a layer pixel of its own,
  // so the runs of opaque mask can be read and written alone: the pixels
  // between them would only be written back as they were. Rows of many
  // short runs go whole, as outside the layer.
  const bool inside = left >= 0 && top >= 0 && static_cast<std::int64_t>(left) + W <= layer.m_nWidth &&
                      static_cast<std::int64_t>(top) + H <= layer.m_nHeight;
  std::vector<BYTE> from(static_cast<std::size_t>(W) * fb), shown(static_cast<std::size_t>(W));
  std::vector<BYTE> row(static_cast<std::size_t>(W) * lb);
  // The runs of opaque mask, all rows' one after the other: rowRuns[i] is
  // where row i's start and how many there are, or -1 when the row is read
  // again as it is stamped (before the runs found are too many to keep).
  std::vector<std::pair<int, int>> runs;
  std::vector<std::pair<int, int>> rowRuns;
  std::size_t keptRuns = 0;
  auto findRuns = [&](int i) {
    mask.ReadRow(shown.data(), i);
    ForEachRun(shown.data(), W, Opaque, Transparent, [&](int a, int b) { runs.emplace_back(a, b); });
  };
  auto stampRow = [&](int y) {
    const int i = y - top;
    if (progress)
      progress->Step(i); // the stamp does not stop on Esc
    const std::pair<int, int>* first = nullptr;
    std::size_t count = 0;
    if (!rowRuns.empty() && rowRuns[i].first >= 0)
    {
      first = runs.data() + rowRuns[i].first;
      count = static_cast<std::size_t>(rowRuns[i].second);
    }
    else
    {
      runs.resize(keptRuns);
      findRuns(i);
      first = runs.data() + keptRuns;
      count = runs.size() - keptRuns;
    }
    if (count == 0)
      return;
    if (inside && count * kShortRun <= static_cast<std::size_t>(W))
    {
      for (std::size_t k = 0; k < count; ++k)
      {
        const auto [a, b] = first[k];
        // A copy reads straight into the row it writes.
        BYTE* in = variant == PasteStamp::Copy ? row.data() : from.data();
        floating.ReadRowSpan(in + static_cast<std::size_t>(a) * fb, i, a, b - a);
        if (variant != PasteStamp::Copy)
          convert(from.data(), row.data(), a, b);
        CPaintContext::PutSpanMasked(&layer, left + a, y, b - a, row.data() + static_cast<std::size_t>(a) * lb);
      }
      return;
    }
    floating.ReadRow(from.data(), i);
    layer.GetRow(left, y, W, row.data(), 0xFFFFFFFF);
    for (std::size_t k = 0; k < count; ++k)
      convert(from.data(), row.data(), first[k].first, first[k].second);
    CPaintContext::PutSpanMasked(&layer, left, y, W, row.data());
  };
  // Wholly inside the layer only the pixels under the runs change: the undo
  // saves bands of rows, each as wide as its rows' runs reach, instead of the
  // whole rectangle (a turned image leaves its corners out). Bands are few,
  // so a stamp stays a handful of records. The runs found on the way are
  // kept for the stamp, up to a bound.
  std::vector<RECT> bands;
  if (inside)
  {
    rowRuns.assign(static_cast<std::size_t>(H), {-1, 0});
    const int bandRows = std::max(kStampBandRows, (H + kStampBands - 1) / kStampBands);
    for (int i0 = 0; i0 < H; i0 += bandRows)
    {
      int x0 = W, x1 = 0, y0 = -1, y1 = -1;
      for (int i = i0; i < std::min(H, i0 + bandRows); ++i)
      {
        const std::size_t start = runs.size();
        findRuns(i);
        if (runs.size() > start)
        {
          x0 = std::min(x0, runs[start].first);
          x1 = std::max(x1, runs.back().second);
          if (y0 < 0)
            y0 = i;
          y1 = i + 1;
        }
        if (runs.size() <= kKeptRuns)
          rowRuns[i] = {static_cast<int>(start), static_cast<int>(runs.size() - start)};
        else
          runs.resize(start);
      }
      if (y0 >= 0)
        bands.push_back(RECT{left + x0, top + y0, left + x1, top + y1});
    }
    keptRuns = runs.size();
  }
  // Nothing opaque, or not inside: the whole rectangle, as one record.
  if (bands.empty())
    bands.push_back(RECT{left, top, left + W, top + H});
  // Each layer row is saved for Undo just before it is stamped, while its
  // pixels are in the cache; a refused save stamps nothing.
  undo.SaveBandsChangingRows(bands.data(), static_cast<int>(bands.size()), stampRow);
}
