#include "adjust/BowSkew.h"

#include "fileio/ImageFile.h"
#include "imaging/BitOps.h"
#include "imaging/ShareUnits.h"
#include "imaging/TiledImage.h"
#include "platform/core/Processors.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// The result's tile grid as AllocateTiles lays it out for 1-bit images
// (interleave 4, default tiles of 2880 x 720): the model counts its tiles in
// an int, so a result with more tiles cannot be made.
constexpr std::int64_t kTileWidth = 2880;
constexpr std::int64_t kTileHeight = 720;
constexpr std::int64_t kInterleave = 4;
// The rows a correction keeps in memory at most; beyond it columns are moved
// one at a time.
constexpr std::int64_t kWindowBytes = 64LL << 20;
// Room the row buffers keep beyond the row's bytes.
constexpr std::int64_t kRowSlack = 8;
// How many pieces of a result row ahead the ring row a piece reads is
// fetched.
constexpr std::size_t kPrefetchAhead = 4;

bool ModelCanLayOut(std::int64_t W, std::int64_t H)
{
  if (W < 1 || H < 1 || W > INT_MAX - 8 * kRowSlack || H > INT_MAX)
    return false;
  const std::int64_t tilesX = (W + kTileWidth - 1) / kTileWidth;
  const std::int64_t band = kInterleave * kTileHeight;
  const std::int64_t tileRows = kInterleave * (H / band) + std::min(H % band, kInterleave);
  return tilesX * tileRows <= INT_MAX;
}

std::size_t RowBufferBytes(int W)
{
  return static_cast<std::size_t>((static_cast<std::int64_t>(W) + 7) / 8 + kRowSlack);
}

// The largest lift of any column.
std::int64_t LargestShift(int op, std::int64_t L, std::int64_t W)
{
  if (op == BOWSKEW_SKEW)
    return BowSkewColumnShift(op, W - 1, L, W);
  // The bow rises toward column W / 2, whose lift is the largest; the one
  // before it may tie.
  const std::int64_t m = W / 2;
  std::int64_t s = BowSkewColumnShift(op, m, L, W);
  if (m > 0)
    s = std::max(s, BowSkewColumnShift(op, m - 1, L, W));
  return s;
}

std::unique_ptr<CTiledImage> NewResult(const BOWSKEWPLAN& plan)
{
  auto image = std::make_unique<CTiledImage>();
  // AllocateTiles leaves every pixel 0, white in the palette it gives.
  image->AllocateTiles(plan.nWidth, plan.nHeight, 1, 4, 0, 0);
  image->m_nDpi = plan.nDpi;
  return image;
}

// Puts enlarged source row i into the result: zoom rows from plan.nTop + i x zoom.
void PlaceSourceRow(CTiledImage* image, const BOWSKEWPLAN& plan, BYTE* row, int w, int i, const BYTE* table)
{
  if (plan.nZoom > 1)
    ExpandBits(row, row, w, plan.nZoom, table);
  const int first = plan.nTop + i * plan.nZoom;
  for (int j = 0; j < plan.nZoom; ++j)
    image->WriteRowBits(row, first + j);
}

// A run of neighbouring columns with the same lift.
struct SHIFTRUN
{
  int first;
  int count;
  int shift;
};

std::vector<SHIFTRUN> ShiftRuns(const BOWSKEWPLAN& plan)
{
  std::vector<SHIFTRUN> runs;
  for (int i = 0; i < plan.nWidth; ++i)
  {
    const int s = static_cast<int>(BowSkewColumnShift(plan.nOperator, i, plan.nShift, plan.nWidth));
    if (!runs.empty() && runs.back().shift == s)
      ++runs.back().count;
    else
      runs.push_back({i, 1, s});
  }
  return runs;
}

// Column by column, as the lift is defined: pixel k takes pixel k + shift,
// the lowest shift pixels become 0.
void ShiftColumnsOneByOne(CTiledImage* image, const BOWSKEWPLAN& plan, CTimedProgressCtrl& progress)
{
  const int W = plan.nWidth, H = plan.nHeight;
  std::vector<BYTE> column(static_cast<std::size_t>(H));
  for (int i = 0; i < W; ++i)
  {
    StepOrBreak(progress, i);
    const int s = static_cast<int>(BowSkewColumnShift(plan.nOperator, i, plan.nShift, W));
    if (s == 0)
      continue;
    image->ReadColumn(column.data(), i);
    std::memmove(column.data(), column.data() + s, static_cast<std::size_t>(H - s));
    std::memset(column.data() + (H - s), 0, static_cast<std::size_t>(s));
    image->WriteColumn(column.data(), i);
  }
}

// dst field = src field where both start at bit first of their rows. The
// fields are a few bytes long, so the bytes between the end bytes go eight
// at a time inline rather than through a library call.
void CopyAlignedBits(BYTE* dst, const BYTE* src, int first, int count)
{
  const int last = first + count - 1;
  const int b0 = first >> 3, b1 = last >> 3;
  const BYTE m0 = static_cast<BYTE>(0xFF >> (first & 7));
  const BYTE m1 = static_cast<BYTE>(0xFF << (7 - (last & 7)));
  if (b0 == b1)
  {
    const BYTE m = m0 & m1;
    dst[b0] = static_cast<BYTE>((dst[b0] & ~m) | (src[b0] & m));
    return;
  }
  dst[b0] = static_cast<BYTE>((dst[b0] & ~m0) | (src[b0] & m0));
  int i = b0 + 1;
  for (; i + 8 <= b1; i += 8)
  {
    std::uint64_t v;
    std::memcpy(&v, src + i, 8);
    std::memcpy(dst + i, &v, 8);
  }
  for (; i < b1; ++i)
    dst[i] = src[i];
  dst[b1] = static_cast<BYTE>((dst[b1] & ~m1) | (src[b1] & m1));
}

// Rows kept for a pass: row r lives in slot r mod Rows(). The passes carry
// the slot of their first row along instead of dividing per copy.
class CRowRing
{
public:
  CRowRing(int width, int rows)
    : m_stride(RowBufferBytes(width)), m_nRows(rows), m_bytes(m_stride * static_cast<std::size_t>(rows))
  {
  }
  int Rows() const { return m_nRows; }
  BYTE* Slot(int index) { return m_bytes.data() + m_stride * static_cast<std::size_t>(index); }
  // The slot index + offset with index a slot and 0 <= offset < Rows().
  int Add(int index, int offset) const { return index + offset >= m_nRows ? index + offset - m_nRows : index + offset; }

private:
  std::size_t m_stride;
  int m_nRows;
  std::vector<BYTE> m_bytes;
};

// Columns first .. first + count - 1 of a result row, which all read one
// ring row: rowOffset rows below the row the pass counts from.
struct ROWPIECE
{
  int first;
  int count;
  int rowOffset;
};

// out takes each piece's columns from row base + rowOffset, in slot
// ring.Add(baseSlot, rowOffset); pieces whose row lies outside 0 .. rows - 1
// are left as they are.
void GatherPieces(BYTE* out, const std::vector<ROWPIECE>& pieces, CRowRing& ring, int base, int baseSlot, int rows)
{
  auto source = [&](const ROWPIECE& piece) { return ring.Slot(ring.Add(baseSlot, piece.rowOffset)); };
  const std::size_t n = pieces.size();
  for (std::size_t k = 0; k < n; ++k)
  {
    // Each piece reads another ring row, which the hardware does not
    // foresee: ask for the bytes of a later piece while this one copies.
    if (k + kPrefetchAhead < n)
      __builtin_prefetch(source(pieces[k + kPrefetchAhead]) + pieces[k + kPrefetchAhead].first / 8);
    const ROWPIECE& piece = pieces[k];
    const int row = base + piece.rowOffset;
    if (row >= 0 && row < rows)
      CopyAlignedBits(out, source(piece), piece.first, piece.count);
  }
}

// The same lift, row by row from the top: result row y takes, for each run
// of columns with lift s, those columns of row y + s. Rows below y are not
// read again, so the image is rewritten in place while a ring keeps the
// original rows y .. y + largest lift.
void ShiftColumnsByRows(CTiledImage* image, const BOWSKEWPLAN& plan, CTimedProgressCtrl& progress)
{
  const int W = plan.nWidth, H = plan.nHeight;
  std::vector<ROWPIECE> pieces;
  for (const SHIFTRUN& run : ShiftRuns(plan))
    pieces.push_back({run.first, run.count, run.shift});
  CRowRing ring(W, plan.nTop + 1);
  std::vector<BYTE> out(RowBufferBytes(W));
  for (int r = 0; r < std::min(ring.Rows(), H); ++r)
    image->ReadRowBits(ring.Slot(r), r);
  int slotY = 0; // y mod ring.Rows()
  for (int y = 0; y < H; ++y)
  {
    StepOrBreak(progress, static_cast<int>(static_cast<std::int64_t>(y) * W / H));
    // The runs cover the whole row; only near the bottom, where some lifts
    // reach past the last row, do their columns become 0.
    if (y + plan.nTop >= H)
      std::fill(out.begin(), out.end(), BYTE(0));
    GatherPieces(out.data(), pieces, ring, y, slotY, H);
    image->WriteRowBits(out.data(), y);
    // Row y is no longer a source: its slot takes the next row the ring needs.
    if (const int next = y + ring.Rows(); next < H)
      image->ReadRowBits(ring.Slot(slotY), next);
    slotY = ring.Add(slotY, 1);
  }
}

// Result row y reads, in the run with lift s, enlarged row e = y - top + s,
// which is source row floor(e / zoom) = base + (phase + s) / zoom with
// base = floor((y - top) / zoom) and phase = (y - top) - base x zoom. The
// pieces depend on y only through the phase, so they are worked out once per
// phase, neighbouring runs that reach the same source row joined into one.
std::vector<std::vector<ROWPIECE>> PiecesByPhase(const std::vector<SHIFTRUN>& runs, int zoom)
{
  std::vector<std::vector<ROWPIECE>> phases(static_cast<std::size_t>(zoom));
  for (int phase = 0; phase < zoom; ++phase)
  {
    std::vector<ROWPIECE>& pieces = phases[static_cast<std::size_t>(phase)];
    for (const SHIFTRUN& run : runs)
    {
      const int offset = (phase + run.shift) / zoom;
      if (!pieces.empty() && pieces.back().rowOffset == offset)
        pieces.back().count += run.count;
      else
        pieces.push_back({run.first, run.count, offset});
    }
  }
  return phases;
}

// A source row widened zoom times: entry v of the table holds the zoom
// bytes v becomes, then zeros to eight bytes, so every source byte is one
// fixed eight-byte copy; each copy's zeros are overwritten by the next one,
// and the last leaves the bytes after the row 0. dst needs
// (source bytes - 1) x zoom + 8 bytes.
class CRowWidener
{
public:
  explicit CRowWidener(int zoom) : m_nZoom(zoom), m_table(256)
  {
    const std::unique_ptr<BYTE[]> bytes = BuildBitExpandTable(zoom);
    for (int v = 0; v < 256; ++v)
      std::memcpy(m_table[static_cast<std::size_t>(v)].data(), bytes.get() + static_cast<std::size_t>(v) * zoom,
                  static_cast<std::size_t>(zoom));
  }

  void Widen(BYTE* dst, const BYTE* src, int nbits) const
  {
    const int bytes = (nbits + 7) / 8;
    for (int i = 0; i + 1 < bytes; ++i, dst += m_nZoom)
      std::memcpy(dst, m_table[src[i]].data(), 8);
    // The last byte's bits after the row are not the row's.
    const BYTE tail = static_cast<BYTE>(src[bytes - 1] & (0xFF << ((8 - nbits % 8) % 8)));
    std::memcpy(dst, m_table[tail].data(), 8);
  }

private:
  int m_nZoom;
  std::vector<std::array<BYTE, 8>> m_table;
};

// Result row y takes, for each run of columns with lift s, those columns of
// enlarged source row y + s - top (0 above and below the source). Source rows
// are read and enlarged once, into the ring, when a result row first needs
// them; a result row needs at most top / zoom + 2 of them. Each call makes
// rows y0 .. y1 - 1 with a ring of its own, so bands of rows can be made on
// threads side by side: a row depends on the source alone.
void ComposeRowsFromLayer(CTiledImage* image, CTiledImage* source, const BOWSKEWPLAN& plan,
                          const std::vector<std::vector<ROWPIECE>>& phases, int ringRows, int y0, int y1)
{
  const int W = plan.nWidth, H = plan.nHeight, zoom = plan.nZoom, top = plan.nTop;
  const int w = source->m_nWidth, h = source->m_nHeight;
  CRowRing ring(W, ringRows);
  std::vector<BYTE> out(RowBufferBytes(W));
  std::vector<BYTE> narrow(RowBufferBytes(w));
  const CRowWidener widener(zoom);
  // base = floor((y0 - top) / zoom), the phase within it and base's slot.
  const int e = y0 - top;
  int base = e >= 0 ? e / zoom : -((-e + zoom - 1) / zoom);
  int phase = e - base * zoom;
  int baseSlot = ((base % ringRows) + ringRows) % ringRows;
  // The last source row read into the ring: none yet, the rows from the
  // first this band reads on come next (row r lives in slot r mod ringRows).
  int loaded = std::max(base, 0) - 1;
  int loadedSlot = ((loaded % ringRows) + ringRows) % ringRows;
  for (int y = y0; y < y1; ++y)
  {
    // Result row y reads enlarged rows y - top .. y at most.
    const int deepest = std::min(y / zoom, h - 1);
    while (loaded < deepest)
    {
      ++loaded;
      loadedSlot = ring.Add(loadedSlot, 1);
      BYTE* r = ring.Slot(loadedSlot);
      if (zoom > 1)
      {
        source->ReadRowBits(narrow.data(), loaded);
        widener.Widen(r, narrow.data(), w);
      }
      else
        source->ReadRowBits(r, loaded);
    }
    if (y < top || y + top >= H)
      std::fill(out.begin(), out.end(), BYTE(0));
    // rowOffset is at most (zoom - 1 + top) / zoom < ringRows.
    GatherPieces(out.data(), phases[static_cast<std::size_t>(phase)], ring, base, baseSlot, h);
    image->WriteRowBits(out.data(), y);
    if (++phase == zoom)
    {
      phase = 0;
      ++base;
      baseSlot = ring.Add(baseSlot, 1);
    }
  }
}

// The whole result in bands of whole tile bands (each thread writes tiles
// no other one does), as many threads at a time as rings fit in the window.
void ComposeFromLayer(CTiledImage* image, CTiledImage* source, const BOWSKEWPLAN& plan, int ringRows)
{
  const int H = plan.nHeight;
  const std::vector<std::vector<ROWPIECE>> phases = PiecesByPhase(ShiftRuns(plan), plan.nZoom);
  const std::int64_t ringBytes = static_cast<std::int64_t>(RowBufferBytes(plan.nWidth)) * ringRows;
  const int threads = static_cast<int>(
      std::clamp<std::int64_t>(kWindowBytes / std::max<std::int64_t>(ringBytes, 1), 1, std::min(GetUsableProcessorCount(), 8)));
  const int align = std::max(image->m_nInterleave, 1) * std::max(image->m_nTileHeight, 1);
  CTimedProgressCtrl progress(plan.nWidth, "La Tuo La Xie");
  ForRowBands(
      H, align, threads,
      [&](int from, int to) { ComposeRowsFromLayer(image, source, plan, phases, ringRows, from, to); },
      [&](int done) { StepOrBreak(progress, static_cast<int>(static_cast<std::int64_t>(done) * plan.nWidth / H)); });
}

} // namespace

std::int64_t BowSkewColumnShift(int op, std::int64_t i, std::int64_t L, std::int64_t W)
{
  if (W <= 0)
    return 0;
  if (op == BOWSKEW_SKEW)
    return i * L / W;
  return 2 * L * (i < W / 2 ? i : W - i) / W;
}

double BowSkewShiftLength(const BOWSKEWPARAMS& params, int w, int dpi)
{
  if (params.nMeasure == BOWSKEW_DISTANCE)
    return std::trunc(params.nZoom * static_cast<double>(dpi) * params.dDistance * 0.03937007874015748 + 0.5);
  double a = params.dDegree;
  a -= std::trunc(a / 360.0) * 360.0;
  if (a < 0)
    a += 360.0;
  if (a >= 360.0)
    a -= 360.0;
  const double t = std::tan(a * 0.017453292) * params.nZoom * w;
  return params.nOperator == BOWSKEW_SKEW ? std::trunc(t + 0.5) : std::trunc((t + 1) * 0.5);
}

int PlanBowSkew(const BOWSKEWPARAMS& params, int w, int h, int dpi, BOWSKEWPLAN* plan)
{
  if (params.nZoom < 1 || params.nZoom > 8)
    return IDS_ZOOM_TIME_ERROR;
  const double length = BowSkewShiftLength(params, w, dpi);
  // NaN fails both comparisons and is refused with the rest.
  if (!(length > 1) || !(length <= INT_MAX))
    return IDS_BAD_SHIFT_LENGTH;
  const std::int64_t L = static_cast<std::int64_t>(length);
  const std::int64_t W = static_cast<std::int64_t>(params.nZoom) * w;
  const std::int64_t top = W > 0 ? std::max(L, LargestShift(params.nOperator, L, W)) : L;
  const std::int64_t H = static_cast<std::int64_t>(params.nZoom) * h + top;
  const std::int64_t resolution = static_cast<std::int64_t>(params.nZoom) * dpi;
  if (!ModelCanLayOut(W, H) || top > INT_MAX || resolution > INT_MAX)
    return IDS_BAD_SHIFT_LENGTH;
  plan->nShift = static_cast<int>(L);
  plan->nTop = static_cast<int>(top);
  plan->nWidth = static_cast<int>(W);
  plan->nHeight = static_cast<int>(H);
  plan->nDpi = static_cast<int>(resolution);
  plan->nZoom = params.nZoom;
  plan->nOperator = params.nOperator;
  return 0;
}

std::unique_ptr<CTiledImage> BuildBowSkewFromLayer(CTiledImage* source, const BOWSKEWPLAN& plan)
{
  if (!source || source->m_nBits != 1 || static_cast<std::int64_t>(source->m_nWidth) * plan.nZoom != plan.nWidth ||
      static_cast<std::int64_t>(source->m_nHeight) * plan.nZoom + plan.nTop != plan.nHeight)
    throw IDS_SOURCE_NOT_ONE_BIT_TIFF;
  auto image = NewResult(plan);
  // The source is at hand: each result row is put together once from the
  // enlarged source rows its columns lift from, which a ring of source rows
  // holds, instead of placing the rows and moving them again.
  const std::size_t stride = RowBufferBytes(plan.nWidth);
  const int ringRows = plan.nTop / plan.nZoom + 2;
  if (static_cast<std::int64_t>(stride) * ringRows <= kWindowBytes)
  {
    ComposeFromLayer(image.get(), source, plan, ringRows);
    return image;
  }
  std::unique_ptr<BYTE[]> table = plan.nZoom > 1 ? BuildBitExpandTable(plan.nZoom) : nullptr;
  std::vector<BYTE> row(stride);
  for (int i = 0; i < source->m_nHeight; ++i)
  {
    source->ReadRowBits(row.data(), i);
    PlaceSourceRow(image.get(), plan, row.data(), source->m_nWidth, i, table.get());
  }
  ShiftBowSkewColumns(image.get(), plan);
  return image;
}

std::unique_ptr<CTiledImage> BuildBowSkewFromFile(const char* path, const BOWSKEWPLAN& plan)
{
  CImageFile file;
  file.OpenTiffForRead(path);
  const int w = file.m_nWidth, h = file.m_nHeight;
  if (file.m_nBits != 1 || file.m_nPlanes != 1 || static_cast<std::int64_t>(w) * plan.nZoom != plan.nWidth ||
      static_cast<std::int64_t>(h) * plan.nZoom + plan.nTop != plan.nHeight)
    throw IDS_SOURCE_NOT_ONE_BIT_TIFF;
  auto image = NewResult(plan);
  std::unique_ptr<BYTE[]> table = plan.nZoom > 1 ? BuildBitExpandTable(plan.nZoom) : nullptr;
  // The reader fills whole rows of the file's own width; the buffer is
  // sized for the widened row.
  std::vector<BYTE> row(RowBufferBytes(plan.nWidth));
  const std::filesystem::path name(path);
  const std::string caption = LoadStringWith(IDS_LOADING_FILE, {name.stem().string(), name.extension().string()});
  {
    CTimedProgressCtrl progress(h, caption.c_str());
    for (int i = 0; i < h; ++i)
    {
      file.ReadTiffRow(row.data());
      PlaceSourceRow(image.get(), plan, row.data(), w, i, table.get());
      StepOrBreak(progress, i + 1);
    }
  }
  file.FinishRead();
  ShiftBowSkewColumns(image.get(), plan);
  return image;
}

void ShiftBowSkewColumns(CTiledImage* image, const BOWSKEWPLAN& plan, std::int64_t windowBytes)
{
  CTimedProgressCtrl progress(plan.nWidth, "La Tuo La Xie");
  const std::int64_t ringBytes = static_cast<std::int64_t>(RowBufferBytes(plan.nWidth)) * (plan.nTop + 1);
  if (ringBytes <= windowBytes)
    ShiftColumnsByRows(image, plan, progress);
  else
    ShiftColumnsOneByOne(image, plan, progress);
}
