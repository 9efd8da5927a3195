// The undo manager: the ring of records over the circular byte pool, saving,
// undo and redo, and the pool's settings.
#include "imaging/UndoManager.h"

#include "imaging/AppState.h"
#include "imaging/BitOps.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintHost.h"
#include "imaging/RowSpanWrites.h"
#include "imaging/ShareUnits.h"
#include "imaging/TiledImage.h"
#include "imaging/TileMemory.h"
#include "platform/core/Profile.h"
#include "platform/core/Processors.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

// Below this a pool is not worth having; LoadSettings and ResizePool stop
// halving there.
constexpr int kSmallestPool = 1024;

// Bytes of a pixel record of cx x cy pixels: 1-bit rows packed, each row
// starting in a new byte; 8-bit one byte a pixel; 24-bit three bytes a pixel
// (blue, green, red) and one spare byte at the end.
std::int64_t RecordBytes(int bits, int cx, int cy)
{
  if (bits == 1)
    return std::int64_t(cy) * ((std::int64_t(cx) + 7) / 8);
  if (bits == 24)
    return std::int64_t(cx) * cy * 3 + 1;
  return std::int64_t(cx) * cy;
}

std::size_t PackedRowBytes(int cx)
{
  return (static_cast<std::size_t>(cx) + 7) / 8;
}

// Bytes of one row of a pixel record cx pixels wide.
std::size_t RecordRowBytes(const CTiledImage& image, int cx)
{
  return image.m_nBits == 1 ? PackedRowBytes(cx) : static_cast<std::size_t>(cx) * image.GetBytesPerPixel();
}

bool InsideImage(const CTiledImage& image, int x, int y, int cx, int cy)
{
  return x >= 0 && y >= 0 && std::int64_t(x) + cx <= image.m_nWidth && std::int64_t(y) + cy <= image.m_nHeight;
}

// One byte a pixel (0 or 1, anything non-zero counting as 1) to packed bits,
// first pixel in the most significant bit, the unused low bits 0.
void PackRow(const BYTE* pixels, int count, BYTE* bits)
{
  std::memset(bits, 0, PackedRowBytes(count));
  for (int i = 0; i < count; ++i)
    if (pixels[i])
      bits[i >> 3] |= static_cast<BYTE>(0x80 >> (i & 7));
}

void UnpackRow(const BYTE* bits, int count, BYTE* pixels)
{
  for (int i = 0; i < count; ++i)
    pixels[i] = (bits[i >> 3] >> (7 - (i & 7))) & 1;
}

// Whether a record of image may show one image pixel at several positions:
// a rectangle that reaches from the image into its mirrored or turned copies
// (repeat types 3 to 20) does. Inside the image, and in the drop repeats
// within one image size, every position is a pixel of its own.
bool MayFold(const CTiledImage& image, int x, int y, int cx, int cy)
{
  const int type = image.m_bRepeat ? image.m_nRepeatType : 0;
  return type >= 3 && type <= 20 && !InsideImage(image, x, y, cx, cy);
}

// Copies pixel (sx, sy) of record bytes src, scx pixels wide, to (dx, dy)
// of dst, dcx pixels wide, at the given depth.
void CopyRecordPixel(int bits, const BYTE* src, int scx, int sx, int sy, BYTE* dst, int dcx, int dx, int dy)
{
  if (bits == 1)
  {
    const BYTE bit = (src[sy * PackedRowBytes(scx) + sx / 8] >> (7 - sx % 8)) & 1;
    BYTE& d = dst[dy * PackedRowBytes(dcx) + dx / 8];
    const BYTE m = static_cast<BYTE>(0x80 >> (dx % 8));
    d = bit ? static_cast<BYTE>(d | m) : static_cast<BYTE>(d & ~m);
    return;
  }
  const std::size_t bpp = bits == 24 ? 3 : 1;
  std::memcpy(dst + (std::size_t(dy) * dcx + dx) * bpp, src + (std::size_t(sy) * scx + sx) * bpp, bpp);
}

// Calls fn(x, y, mx, my) for every position (x, y) of the rectangle x0..x1,
// y0..y1 (right and bottom exclusive) that shows image pixel (mx, my).
template <class F>
void ForEachShownPixel(CTiledImage& image, int x0, int y0, int x1, int y1, F&& fn)
{
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
    {
      int mx = x, my = y;
      if (image.MapRepeat(&mx, &my) != 4)
        fn(x, y, mx, my);
    }
}

// A merged record through folded copies: positions of the union outside the
// old rectangle may show image pixels the old rectangle holds, changed since
// by the step. Every such position takes the value saved first, so that the
// record holds one value per image pixel and Undo writes it back whatever the
// order of the positions. The old rectangle is looked up piece by piece, one
// piece per copy (each copy is one image-sized cell of the repeat extent, and
// shows every pixel at most once), through a table over the image pixels the
// piece shows.
void SpreadFirstSaved(CTiledImage& image, const CUndoRecord& old, const BYTE* oldBytes, const CUndoRecord& r)
{
  struct Piece
  {
    RECT shown;             // image pixels the piece shows, right and bottom exclusive
    std::vector<int> where; // per pixel of shown: its index in the old record, -1 none
    int* At(int mx, int my)
    {
      if (mx < shown.left || mx >= shown.right || my < shown.top || my >= shown.bottom)
        return nullptr;
      return &where[std::size_t(my - shown.top) * (shown.right - shown.left) + (mx - shown.left)];
    }
  };
  const int W = image.m_nWidth, H = image.m_nHeight;
  // The repeat extent of the folded types starts at 0, so cells end at
  // multiples of the image size.
  auto cellEnd = [](int v, int size) { return (v / size + 1) * size; };
  std::vector<Piece> pieces;
  for (int y0 = old.y; y0 < old.y + old.cy;)
  {
    const int y1 = std::min(old.y + old.cy, cellEnd(y0, H));
    for (int x0 = old.x; x0 < old.x + old.cx;)
    {
      const int x1 = std::min(old.x + old.cx, cellEnd(x0, W));
      Piece p{{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {}};
      ForEachShownPixel(image, x0, y0, x1, y1, [&](int, int, int mx, int my) {
        p.shown = {std::min<LONG>(p.shown.left, mx), std::min<LONG>(p.shown.top, my),
                   std::max<LONG>(p.shown.right, mx + 1), std::max<LONG>(p.shown.bottom, my + 1)};
      });
      if (p.shown.right > p.shown.left)
      {
        p.where.assign(std::size_t(p.shown.right - p.shown.left) * (p.shown.bottom - p.shown.top), -1);
        ForEachShownPixel(image, x0, y0, x1, y1,
                          [&](int x, int y, int mx, int my) { *p.At(mx, my) = (y - old.y) * old.cx + (x - old.x); });
        pieces.push_back(std::move(p));
      }
      x0 = x1;
    }
    y0 = y1;
  }
  ForEachShownPixel(image, r.x, r.y, r.x + r.cx, r.y + r.cy, [&](int x, int y, int mx, int my) {
    if (x >= old.x && x < old.x + old.cx && y >= old.y && y < old.y + old.cy)
      return; // laid over already
    for (Piece& p : pieces)
      if (const int* k = p.At(mx, my); k && *k >= 0)
      {
        CopyRecordPixel(image.m_nBits, oldBytes, old.cx, *k % old.cx, *k / old.cx, r.pData, r.cx, x - r.x, y - r.y);
        return;
      }
  });
}

// A record takes a thread per this many bytes, up to eight, each reading
// batches of this many rows.
constexpr std::size_t kRecordBytesPerThread = 8 << 20;
constexpr int kRecordRowsPerBatch = 32;

// One row of a record inside the image, read straight from the tiles.
void ReadInsideRow(CTiledImage& image, int x, int y, int cx, BYTE* dst)
{
  if (image.m_nBits == 1)
  {
    std::memset(dst, 0, PackedRowBytes(cx));
    image.ReadRowSpanBits(dst, y, x, cx);
  }
  else
  {
    image.ReadRowSpan(dst, y, x, cx);
  }
}

// Reads the rectangle of image in the record layout into dst (without the
// spare byte of 24-bit records). A rectangle inside the image is read row by
// row straight from the tiles; any other goes through the repeat, with 255
// where no copy lies.
void ReadRecordPixels(CTiledImage& image, int x, int y, int cx, int cy, BYTE* dst)
{
  if (InsideImage(image, x, y, cx, cy))
  {
    // A large rectangle (a fill of a whole big layer saves hundreds of
    // megabytes) is read by several threads, each a batch of rows at a
    // time; readers of one image may read at once.
    const std::size_t rowBytes = RecordRowBytes(image, cx);
    const std::size_t total = rowBytes * static_cast<std::size_t>(cy);
    const int threads = total < kRecordBytesPerThread
                            ? 1
                            : static_cast<int>(std::min<std::size_t>(
                                  {static_cast<std::size_t>(GetUsableProcessorCount()), 8, total / kRecordBytesPerThread + 1}));
    if (threads <= 1)
    {
      for (int r = 0; r < cy; ++r)
        ReadInsideRow(image, x, y + r, cx, dst + r * rowBytes);
      return;
    }
    ShareUnits(
        (cy + kRecordRowsPerBatch - 1) / kRecordRowsPerBatch, threads, [] { return 0; },
        [&](int batch, int) {
          const int end = std::min(cy, (batch + 1) * kRecordRowsPerBatch);
          for (int r = batch * kRecordRowsPerBatch; r < end; ++r)
            ReadInsideRow(image, x, y + r, cx, dst + r * rowBytes);
        },
        [](int) {});
    return;
  }
  if (image.m_nBits == 1)
  {
    const std::size_t rowBytes = PackedRowBytes(cx);
    std::vector<BYTE> pixels(cx);
    for (int r = 0; r < cy; ++r)
    {
      image.GetRow(x, y + r, cx, pixels.data(), 255);
      PackRow(pixels.data(), cx, dst + r * rowBytes);
    }
    return;
  }
  image.GetRect(x, y, cx, cy, dst, 255);
}

// Writes record bytes into the rectangle of image. src is scratch: writes
// through mirrored copies reverse pieces of it.
void WriteRecordPixels(CTiledImage& image, int x, int y, int cx, int cy, BYTE* src)
{
  const bool inside = InsideImage(image, x, y, cx, cy);
  if (image.m_nBits == 1)
  {
    const std::size_t rowBytes = PackedRowBytes(cx);
    std::vector<BYTE> pixels(inside ? 0 : cx);
    for (int r = 0; r < cy; ++r)
    {
      if (inside)
      {
        image.WriteRowSpanBits(src + r * rowBytes, y + r, x, cx);
      }
      else
      {
        UnpackRow(src + r * rowBytes, cx, pixels.data());
        image.PutRow(x, y + r, cx, pixels.data());
      }
    }
    return;
  }
  if (inside)
  {
    // The preview is brought up to date once for the record's rows; when a
    // row cannot be written, for the rows reached, as row by row writes
    // would have left it.
    const std::size_t rowBytes = static_cast<std::size_t>(cx) * image.GetBytesPerPixel();
    int r = 0;
    try
    {
      for (; r < cy; ++r)
        WriteRowSpanPixels(image, src + r * rowBytes, y + r, x, cx);
    }
    catch (...)
    {
      UpdatePreviewRows(image, y, x, cx, r + 1, src, rowBytes);
      throw;
    }
    UpdatePreviewRows(image, y, x, cx, cy, src, rowBytes);
  }
  else
  {
    image.PutRect(x, y, cx, cy, src);
  }
}

// Exchanges the record's bytes with the image's pixels of its rectangle.
// Inside the image every pixel of the rectangle is a pixel of its own, so the
// exchange goes row by row through one row buffer; through the repeat two
// rows may show the same pixels, so the whole rectangle is read before
// anything is written. Returns false (nothing changed) when no buffer could
// be had.
bool ExchangePixels(CTiledImage& image, const CUndoRecord& r)
{
  try
  {
    if (InsideImage(image, r.x, r.y, r.cx, r.cy))
    {
      const std::size_t rowBytes = RecordRowBytes(image, r.cx);
      std::vector<BYTE> current(rowBytes);
      for (int k = 0; k < r.cy; ++k)
      {
        BYTE* saved = r.pData + k * rowBytes;
        ReadInsideRow(image, r.x, r.y + k, r.cx, current.data());
        WriteRecordPixels(image, r.x, r.y + k, r.cx, 1, saved);
        std::memcpy(saved, current.data(), rowBytes);
      }
      return true;
    }
    std::vector<BYTE> current(static_cast<std::size_t>(r.nBytes));
    ReadRecordPixels(image, r.x, r.y, r.cx, r.cy, current.data());
    WriteRecordPixels(image, r.x, r.y, r.cx, r.cy, r.pData);
    std::memcpy(r.pData, current.data(), current.size());
    return true;
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
}

// A new record of image in its slot: its bytes at place, in step group;
// everything else cleared.
void StartRecord(CUndoRecord& r, CTiledImage* image, BYTE* place, int bytes, int group)
{
  r = CUndoRecord();
  r.pImage = image;
  r.pData = place;
  r.nBytes = bytes;
  r.nGroup = group;
  r.bRepeat = image->m_bRepeat;
}

// A layout record: its head, the palette, then the pixels in the record
// layout. The head keeps the separation descriptor too, which belongs to the
// palette it describes.
struct LAYOUTHEAD
{
  int width, height, bits, interleave, tileWidth, tileHeight;
  int sepType, sepColors;
  SEPRANGE sepRange[sizeof(CTiledImage::m_aSepRange) / sizeof(SEPRANGE)];
};
constexpr std::size_t kPaletteBytes = 256 * sizeof(RGBQUAD);

std::int64_t LayoutBytes(int bits, int width, int height)
{
  return static_cast<std::int64_t>(sizeof(LAYOUTHEAD) + kPaletteBytes) + RecordBytes(bits, width, height);
}

void ReadLayout(CTiledImage& image, BYTE* dst)
{
  LAYOUTHEAD head = {image.m_nWidth,      image.m_nHeight,    image.m_nBits, image.m_nInterleave,
                     image.m_nTileWidth,  image.m_nTileHeight, image.m_nSepType, image.m_nSepColors, {}};
  std::memcpy(head.sepRange, image.m_aSepRange, sizeof head.sepRange);
  std::memcpy(dst, &head, sizeof head);
  if (image.m_pPalette)
    std::memcpy(dst + sizeof head, image.m_pPalette, kPaletteBytes);
  ReadRecordPixels(image, 0, 0, image.m_nWidth, image.m_nHeight, dst + sizeof head + kPaletteBytes);
}

// Lays the image out as saved and writes the saved palette and pixels.
void WriteLayout(CTiledImage& image, BYTE* src)
{
  LAYOUTHEAD head;
  std::memcpy(&head, src, sizeof head);
  image.AllocateTiles(head.width, head.height, head.bits, head.interleave, head.tileWidth, head.tileHeight);
  image.m_nSepType = head.sepType;
  image.m_nSepColors = head.sepColors;
  std::memcpy(image.m_aSepRange, head.sepRange, sizeof head.sepRange);
  if (image.m_pPalette)
    std::memcpy(image.m_pPalette, src + sizeof head, kPaletteBytes);
  if (image.m_pDibHeader)
    image.FillDibHeader(image.m_pDibHeader);
  WriteRecordPixels(image, 0, 0, head.width, head.height, src + sizeof head + kPaletteBytes);
}

// Exchanges the saved layer with the image as it is now. Returns false
// (nothing changed) when no buffer could be had.
bool ExchangeLayout(CTiledImage& image, const CUndoRecord& r)
{
  try
  {
    std::vector<BYTE> current(static_cast<std::size_t>(LayoutBytes(image.m_nBits, image.m_nWidth, image.m_nHeight)));
    if (current.size() > static_cast<std::size_t>(r.nBytes))
      return false;
    ReadLayout(image, current.data());
    WriteLayout(image, r.pData);
    std::memcpy(r.pData, current.data(), current.size());
    return true;
  }
  catch (...)
  {
    // No memory for the buffer or the new tiles.
    return false;
  }
}

} // namespace

CUndoManager::CUndoManager() : m_pRecords(std::make_unique<CUndoRecord[]>(UNDO_SLOTS)) {}

CUndoManager::~CUndoManager()
{
  ReleasePool();
}

// The pool comes from the tile arena: a pool grown for a big step (a fill
// of a whole large layer saves hundreds of megabytes) is mapped in huge
// pages rather than faulted in 4 KB at a time, and the memory of a pool
// given up serves the next one.
BYTE* CUndoManager::AllocatePool(std::size_t bytes)
{
  try
  {
    return AllocTileBytes(bytes);
  }
  catch (const CMemoryException&)
  {
    return nullptr;
  }
}

void CUndoManager::FreePool(BYTE* pool)
{
  FreeTileBytes(pool);
}

void CUndoManager::ReleasePool()
{
  if (m_pPool)
    FreePool(m_pPool);
  m_pPool = nullptr;
  m_pWritePos = nullptr;
}

// --- Settings and the pool --------------------------------------------------------

void CUndoManager::LoadSettings()
{
  int size = static_cast<int>(GetProfileInt("Undo", "UndoSize", UNDO_DEFAULT_POOL));
  if (size < kSmallestPool)
    size = UNDO_DEFAULT_POOL;
  m_bEnableAdd = static_cast<BOOL>(GetProfileInt("Undo", "EnablaeAdd", 1));
  Clear();
  ReleasePool();
  ResizePool(size);
  m_nConfigSize = m_nPoolSize;
  Reset();
}

int CUndoManager::ResizePool(int bytes)
{
  bytes = std::max(bytes, 1);
  if (m_pPool && bytes == m_nPoolSize)
  {
    m_bGrown = FALSE;
    return m_nPoolSize;
  }
  // The new block is sought while the old one is still held: when it cannot
  // be had, the old pool and its history stay. Without any pool, halves of
  // the size are tried, so that some history works whenever memory allows.
  BYTE* pool = AllocatePool(static_cast<std::size_t>(bytes));
  if (!pool && m_pPool)
    return m_nPoolSize;
  int size = bytes;
  while (!pool && size / 2 >= kSmallestPool)
  {
    size /= 2;
    pool = AllocatePool(static_cast<std::size_t>(size));
  }
  if (!pool)
  {
    m_nPoolSize = 0;
    return 0;
  }
  Clear(); // the records point into the old pool
  ReleasePool();
  m_pPool = pool;
  m_nPoolSize = size;
  m_bGrown = FALSE;
  return size;
}

void CUndoManager::Clear()
{
  m_nHead = m_nTail = 0;
  m_nRedoCount = 0;
}

void CUndoManager::Reset()
{
  if (m_bGrown)
    ResizePool(m_nConfigSize);
  m_bGrown = FALSE;
  Clear();
  m_bMerge = FALSE;
}

UNDOCONFIG CUndoManager::GetConfig() const
{
  UNDOCONFIG config;
  config.m_nUndoSize = UNDOCONFIG::CheckedSize(m_nPoolSize / 1024);
  config.m_bEnableAdd = m_bEnableAdd;
  return config;
}

void CUndoManager::ApplyConfig(const UNDOCONFIG& config)
{
  const int kb = UNDOCONFIG::CheckedSize(config.m_nUndoSize);
  ResizePool(kb * 1024);
  m_nConfigSize = kb * 1024;
  m_bEnableAdd = config.m_bEnableAdd;
  Clear();
  WriteProfileInt("Undo", "UndoSize", kb * 1024);
  WriteProfileInt("Undo", "EnablaeAdd", config.m_bEnableAdd);
}

void CUndoManager::Configure()
{
  UNDOCONFIG config = GetConfig();
  if (PaintHost().RunUndoConfigDialog(config))
    ApplyConfig(config);
}

// --- Steps and the ring --------------------------------------------------------------

void CUndoManager::BeginStep(BOOL merge)
{
  m_nRedoCount = 0;
  ++m_nGroupId;
  m_bMerge = merge;
  m_bStepLost = FALSE;
}

const CUndoRecord* CUndoManager::GetNewestRecord() const
{
  return IsEmpty() ? nullptr : &m_pRecords[Prev(m_nHead)];
}

BOOL CUndoManager::IsNewestStep(int token) const
{
  return token == m_nGroupId && StepHasRecords();
}

bool CUndoManager::StepHasRecords() const
{
  return !IsEmpty() && m_pRecords[Prev(m_nHead)].nGroup == m_nGroupId;
}

// Group ids never fall along the ring, so the records of the current step are
// the newest ones.
void CUndoManager::DropCurrentStep()
{
  while (StepHasRecords())
    m_nHead = Prev(m_nHead);
  m_nRedoCount = 0;
  m_bStepLost = TRUE;
}

int CUndoManager::DropOldestStep(int tail) const
{
  const int group = m_pRecords[tail].nGroup;
  do
    tail = Next(tail);
  while (tail != m_nHead && m_pRecords[tail].nGroup == group);
  return tail;
}

// The records kept close up in ring order from the tail; their bytes stay
// where they are, still in ring order, so the pool's free room is found as
// before (the bytes of a dropped record are free once the records around it
// go). A step left without records is gone from both sides.
void CUndoManager::ForgetImage(CTiledImage* image)
{
  if (!image)
    return;
  const int undoCount = GetUndoCount();
  const int liveCount = undoCount + m_nRedoCount;
  int write = m_nTail;
  int undoKept = 0;
  int redoKept = 0;
  for (int i = 0, read = m_nTail; i < liveCount; ++i, read = Next(read))
  {
    if (m_pRecords[read].pImage == image)
      continue;
    if (write != read)
      m_pRecords[write] = m_pRecords[read];
    write = Next(write);
    ++(i < undoCount ? undoKept : redoKept);
  }
  for (int i = undoKept + redoKept; i < liveCount; ++i, write = Next(write))
    m_pRecords[write] = CUndoRecord();
  m_nHead = (m_nTail + undoKept) % UNDO_SLOTS;
  m_nRedoCount = redoKept;
}

// Where n bytes can go, dropping whole steps from the oldest end of a copy of
// the tail. Records' bytes lie in ring order: the next record follows the
// newest one, or starts again at the pool's start when it does not fit before
// the pool's end. Null, with *stepTooLarge, when only dropping the step being
// written would make room.
BYTE* CUndoManager::FindPlace(std::size_t n, int* tail, bool* stepTooLarge) const
{
  BYTE* const start = m_pPool;
  BYTE* const end = m_pPool + m_nPoolSize;
  int t = m_nTail;
  for (;;)
  {
    if (t == m_nHead)
    {
      *tail = t;
      return start;
    }
    const CUndoRecord& newest = m_pRecords[Prev(m_nHead)];
    BYTE* const e = newest.pData + newest.nBytes;
    BYTE* const o = m_pRecords[t].pData;
    if (o < e)
    {
      // The bytes lie in one piece o .. e: room after it, or before it.
      if (static_cast<std::size_t>(end - e) >= n || static_cast<std::size_t>(o - start) >= n)
      {
        *tail = t;
        return static_cast<std::size_t>(end - e) >= n ? e : start;
      }
    }
    else if (static_cast<std::size_t>(o - e) >= n)
    {
      // Wrapped: the gap between the newest and the oldest bytes.
      *tail = t;
      return e;
    }
    if (m_pRecords[t].nGroup == m_nGroupId)
    {
      *stepTooLarge = true;
      return nullptr;
    }
    t = DropOldestStep(t);
  }
}

BYTE* CUndoManager::PlaceBytes(std::size_t n)
{
  if (!m_pPool || n > static_cast<std::size_t>(m_nPoolSize))
  {
    if (!m_bEnableAdd || n > static_cast<std::size_t>(INT_MAX))
    {
      PaintHost().ShowMessage(IDS_UNDO_MEMORY_OUT);
      return nullptr;
    }
    // Growing gives up the whole history, which would leave the step being
    // written in part: that step goes instead, and the history stays.
    if (StepHasRecords())
    {
      DropCurrentStep();
      return nullptr;
    }
    if (!m_bGrown)
      m_nConfigSize = m_nPoolSize;
    // A new pool empties the history; when none can be had the old pool and
    // its history stay.
    if (ResizePool(static_cast<int>(n)) != static_cast<int>(n))
    {
      PaintHost().ShowMessage(IDS_UNDO_MEMORY_OUT);
      return nullptr;
    }
    m_bGrown = TRUE;
    return m_pPool;
  }
  int tail = m_nTail;
  bool stepTooLarge = false;
  BYTE* place = FindPlace(n, &tail, &stepTooLarge);
  if (!place)
  {
    DropCurrentStep();
    return nullptr;
  }
  m_nTail = tail;
  return place;
}

// --- Saving -----------------------------------------------------------------------------

CUndoRecord& CUndoManager::AddPixelRecord(CTiledImage& image, BYTE* place, int x, int y, int cx, int cy)
{
  CUndoRecord& r = m_pRecords[m_nHead];
  StartRecord(r, &image, m_pWritePos = place, static_cast<int>(RecordBytes(image.m_nBits, cx, cy)), m_nGroupId);
  r.x = x;
  r.y = y;
  r.cx = cx;
  r.cy = cy;
  if (image.m_nBits == 24)
    r.pData[r.nBytes - 1] = 0;
  m_nHead = Next(m_nHead);
  // A new record takes the place the redo side starts at.
  m_nRedoCount = 0;
  return r;
}

int CUndoManager::SaveRectLTRB(int left, int top, int right, int bottom)
{
  return SaveRect(RECT{left, top, right, bottom});
}

int CUndoManager::SaveRect(RECT rect)
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image)
    return -1;
  image->m_bModified = TRUE;
  return SaveRectOf(image, rect);
}

int CUndoManager::SaveRects(const RECT* rects, int count)
{
  if (!rects || count <= 0)
    return 0;
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image)
    return 0;
  image->m_bModified = TRUE;
  int saved = 0;
  while (saved < count && SaveRectOf(image, rects[saved]) == 0)
    ++saved;
  return saved;
}

int CUndoManager::SaveRectOf(CTiledImage* image, RECT rect)
{
  if (m_bStepLost)
    return -1;

  std::int64_t left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
  std::int64_t top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
  int x = static_cast<int>(left), y = static_cast<int>(top);
  int cx = static_cast<int>(std::min<std::int64_t>(right - left, INT_MAX));
  int cy = static_cast<int>(std::min<std::int64_t>(bottom - top, INT_MAX));
  if (cx <= 0 || cy <= 0 || !image->ClipRectToRepeat(&x, &y, &cx, &cy) || cx <= 0 || cy <= 0)
    return -1;
  // Wider and taller than the image: the image itself holds every pixel the
  // rectangle shows. (A cut at the rectangle's own corner would miss pixels
  // of mirrored copies.)
  if (cx > image->m_nWidth && cy > image->m_nHeight)
  {
    x = y = 0;
    cx = image->m_nWidth;
    cy = image->m_nHeight;
  }
  const int bits = image->m_nBits;
  std::int64_t bytes = RecordBytes(bits, cx, cy);

  // Merge: the newest record of this step on this layer grows to the union,
  // and the pixels it saved first are laid over the union's afterwards.
  CUndoRecord old;
  std::vector<BYTE> oldBytes;
  if (m_bMerge && !IsEmpty())
  {
    const CUndoRecord& newest = m_pRecords[Prev(m_nHead)];
    if (newest.nGroup == m_nGroupId && newest.pImage == image && !newest.bPalette && !newest.bLayout &&
        newest.bRepeat == image->m_bRepeat && newest.nBytes == RecordBytes(bits, newest.cx, newest.cy))
    {
      const std::int64_t ux = std::min(x, newest.x), uy = std::min(y, newest.y);
      const std::int64_t ucx = std::max<std::int64_t>(std::int64_t(x) + cx, std::int64_t(newest.x) + newest.cx) - ux;
      const std::int64_t ucy = std::max<std::int64_t>(std::int64_t(y) + cy, std::int64_t(newest.y) + newest.cy) - uy;
      if (ucx <= image->m_nWidth && ucy <= image->m_nHeight &&
          RecordBytes(bits, static_cast<int>(ucx), static_cast<int>(ucy)) <= m_nPoolSize)
      {
        try
        {
          oldBytes.assign(newest.pData, newest.pData + newest.nBytes);
          old = newest;
          m_nHead = Prev(m_nHead);
          x = static_cast<int>(ux);
          y = static_cast<int>(uy);
          cx = static_cast<int>(ucx);
          cy = static_cast<int>(ucy);
          bytes = RecordBytes(bits, cx, cy);
        }
        catch (const std::bad_alloc&)
        {
          oldBytes.clear(); // no copy: the rectangle becomes a record of its own
        }
      }
    }
  }

  if (!MakeSlot())
    return -1;
  BYTE* place = PlaceBytes(static_cast<std::size_t>(bytes));
  if (!place)
    return -1;

  CUndoRecord& r = AddPixelRecord(*image, place, x, y, cx, cy);
  try
  {
    ReadRecordPixels(*image, x, y, cx, cy, r.pData);
  }
  catch (...)
  {
    // A tile that cannot be read leaves no record of bytes never read: the
    // new record goes, and one it was to merge with comes back as it was
    // (its bytes may lie where the new record was placed).
    if (oldBytes.empty())
      m_nHead = Prev(m_nHead);
    else
    {
      std::memcpy(place, oldBytes.data(), oldBytes.size());
      r = old;
      r.pData = place;
    }
    throw;
  }

  if (!oldBytes.empty())
  {
    const int dx = old.x - x, dy = old.y - y;
    if (bits == 1)
    {
      const std::size_t oldRow = PackedRowBytes(old.cx), newRow = PackedRowBytes(cx);
      for (int k = 0; k < old.cy; ++k)
        CopyBits(r.pData + (dy + k) * newRow + dx / 8, oldBytes.data() + k * oldRow, dx % 8, 0, old.cx);
    }
    else
    {
      const std::size_t bpp = bits == 24 ? 3 : 1;
      for (int k = 0; k < old.cy; ++k)
        std::memcpy(r.pData + ((dy + k) * std::size_t(cx) + dx) * bpp, oldBytes.data() + k * old.cx * bpp,
                    old.cx * bpp);
    }
    if (MayFold(*image, x, y, cx, cy))
    {
      try
      {
        SpreadFirstSaved(*image, old, oldBytes.data(), r);
      }
      catch (const std::bad_alloc&)
      {
        // The record cannot be made exact: the step goes whole.
        DropCurrentStep();
        return -1;
      }
    }
  }
  return 0;
}

int CUndoManager::SaveBandsChangingRows(const RECT* bands, int count, const std::function<void(int y)>& change)
{
  if (!bands || count <= 0)
    return -1;
  auto rows = [&](const RECT& b) {
    return std::pair<int, int>(std::min(b.top, b.bottom), std::max(b.top, b.bottom));
  };
  // A band over the rows of the one before it, starting at or right of its
  // right edge, lies beside it: the two are saved and changed row by row
  // together.
  auto beside = [&](int i) {
    return i > 0 && rows(bands[i]) == rows(bands[i - 1]) &&
           std::min(bands[i].left, bands[i].right) >= std::max(bands[i - 1].left, bands[i - 1].right);
  };
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  bool inside = image && !m_bMerge;
  for (int i = 0; i < count && inside; ++i)
  {
    const RECT& b = bands[i];
    const int x = std::min(b.left, b.right), y = std::min(b.top, b.bottom);
    const std::int64_t cx = std::int64_t(std::max(b.left, b.right)) - x;
    const std::int64_t cy = std::int64_t(std::max(b.top, b.bottom)) - y;
    inside = cx > 0 && cy > 0 && cx <= INT_MAX && cy <= INT_MAX &&
             InsideImage(*image, x, y, static_cast<int>(cx), static_cast<int>(cy)) &&
             (i == 0 || beside(i) || y >= rows(bands[i - 1]).second);
  }
  if (!inside)
  {
    // Through the repeat or a merge the rows of a record are not the rows
    // changed: every band is saved whole before anything changes.
    for (int i = 0; i < count; ++i)
      if (SaveRect(bands[i]) != 0)
        return -1;
    for (int i = 0; i < count; ++i)
      if (!beside(i))
        for (auto [y, end] = rows(bands[i]); y < end; ++y)
          change(y);
    return 0;
  }
  image->m_bModified = TRUE;
  if (m_bStepLost)
    return -1;
  // Room for every band first: a band refused later would leave the rows
  // changed before it without their undo. On a refusal the records given
  // room so far go again (unless the refusal dropped the whole step).
  int first = -1;
  auto refuse = [&] {
    if (first >= 0 && !m_bStepLost)
      m_nHead = first;
    return -1;
  };
  for (int i = 0; i < count; ++i)
  {
    const RECT& b = bands[i];
    const int x = std::min(b.left, b.right), y = std::min(b.top, b.bottom);
    const int cx = std::max(b.left, b.right) - x, cy = std::max(b.top, b.bottom) - y;
    if (!MakeSlot())
      return refuse();
    BYTE* place = PlaceBytes(static_cast<std::size_t>(RecordBytes(image->m_nBits, cx, cy)));
    if (!place)
      return refuse();
    // A pool grown for the first band starts a new history.
    if (i == 0)
      first = m_nHead;
    AddPixelRecord(*image, place, x, y, cx, cy);
  }
  // The records of bands side by side follow each other in the ring, and
  // the next rows' records start lower: a run of records starting on the
  // same row is one group of rows.
  for (int slot = first; slot != m_nHead;)
  {
    const int top = m_pRecords[slot].y, height = m_pRecords[slot].cy;
    int end = Next(slot);
    while (end != m_nHead && m_pRecords[end].y == top)
      end = Next(end);
    int row = 0, read = 0; // read: records of the group holding row `row`
    try
    {
      for (; row < height; ++row)
      {
        read = 0;
        for (int k = slot; k != end; k = Next(k), ++read)
        {
          CUndoRecord& r = m_pRecords[k];
          ReadInsideRow(*image, r.x, top + row, r.cx, r.pData + row * RecordRowBytes(*image, r.cx));
        }
        change(top + row);
      }
    }
    catch (...)
    {
      // The rows not yet saved hold the pool's old bytes: an Undo would
      // write them over the layer. The step keeps only the rows saved (the
      // row being changed among them); records left without a row, the
      // group's last ones, go with the later groups' records.
      m_nHead = slot;
      for (int k = slot, i = 0; k != end; k = Next(k), ++i)
      {
        const int saved = i < read ? row + 1 : row;
        if (saved == 0)
          break;
        CUndoRecord& r = m_pRecords[k];
        r.cy = saved;
        r.nBytes = static_cast<int>(RecordBytes(image->m_nBits, r.cx, saved));
        if (image->m_nBits == 24)
          r.pData[r.nBytes - 1] = 0;
        m_nHead = Next(k);
      }
      throw;
    }
    slot = end;
  }
  return 0;
}

namespace {

// Bounding box of points.
bool BoundingBox(const POINT* points, int count, RECT* box)
{
  if (!points || count <= 0)
    return false;
  *box = {points[0].x, points[0].y, points[0].x, points[0].y};
  for (int i = 1; i < count; ++i)
  {
    box->left = std::min(box->left, points[i].x);
    box->top = std::min(box->top, points[i].y);
    box->right = std::max(box->right, points[i].x);
    box->bottom = std::max(box->bottom, points[i].y);
  }
  return true;
}

RECT Grown(const RECT& box, int left, int top, int right, int bottom)
{
  return {box.left - left, box.top - top, box.right + right, box.bottom + bottom};
}

} // namespace

int CUndoManager::SavePolygonArea(const POINT* points, int count, int margin, RECT* out)
{
  RECT box;
  if (!BoundingBox(points, count, &box))
    return -1;
  box = Grown(box, margin, margin, margin, margin);
  if (out)
    *out = box;
  return SaveRect(box);
}

int CUndoManager::SavePolygonAreaEx(const POINT* points, int count, int left, int top, int right, int bottom,
                                    RECT* out)
{
  RECT box;
  if (!BoundingBox(points, count, &box))
    return -1;
  box = Grown(box, left + 1, top + 1, right + 1, bottom + 1);
  if (out)
    *out = box;
  return SaveRect(box);
}

int CUndoManager::SavePolygonAreaClient(const POINT* points, int count, int margin, RECT* out)
{
  RECT box;
  if (!BoundingBox(points, count, &box))
    return -1;
  box = Grown(box, margin, margin, margin, margin);
  if (out)
    *out = box;
  return SaveClientRect(box);
}

bool CUndoManager::MakeSlot()
{
  if (!IsFull())
    return true;
  if (m_pRecords[m_nTail].nGroup == m_nGroupId)
  {
    DropCurrentStep(); // the step alone fills the ring
    return false;
  }
  m_nTail = DropOldestStep(m_nTail);
  return true;
}

int CUndoManager::SaveLayout(int width, int height, int bits)
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image || !image->m_bTilesAllocated)
    return -1;
  image->m_bModified = TRUE;
  if (m_bStepLost || !MakeSlot())
    return -1;
  // The record swaps in place: it must hold either layout.
  const std::int64_t bytes = std::max(LayoutBytes(image->m_nBits, image->m_nWidth, image->m_nHeight),
                                      LayoutBytes(bits, std::max(width, 0), std::max(height, 0)));
  BYTE* place = PlaceBytes(static_cast<std::size_t>(bytes));
  if (!place)
    return -1;
  CUndoRecord& r = m_pRecords[m_nHead];
  StartRecord(r, image, m_pWritePos = place, static_cast<int>(bytes), m_nGroupId);
  r.cx = image->m_nWidth;
  r.cy = image->m_nHeight;
  r.bLayout = TRUE;
  ReadLayout(*image, r.pData);
  m_nHead = Next(m_nHead);
  m_nRedoCount = 0;
  return 0;
}

int CUndoManager::SaveClientRect(RECT client)
{
  const POINT topLeft = {client.left, client.top}, bottomRight = {client.right, client.bottom};
  POINT a = {0, 0}, b = {0, 0};
  if (g_paintContext.ClientToImage(&topLeft, &a) < 0 || g_paintContext.ClientToImage(&bottomRight, &b) < 0)
    return -1;
  return SaveRectLTRB(a.x, a.y, b.x, b.y);
}

int CUndoManager::SavePalette()
{
  CTiledImage* image = g_paintContext.GetActiveImage(nullptr);
  if (!image || image->m_nBits == 24 || !image->m_pPalette)
    return -1;
  image->m_bModified = TRUE;
  if (m_bStepLost)
    return -1;
  if (!MakeSlot())
    return -1;
  const int n = image->m_nBits == 1 ? 8 : 1024;
  BYTE* place = PlaceBytes(static_cast<std::size_t>(n));
  if (!place)
    return -1;
  CUndoRecord& r = m_pRecords[m_nHead];
  StartRecord(r, image, m_pWritePos = place, n, m_nGroupId);
  r.bPalette = TRUE;
  std::memcpy(r.pData, image->m_pPalette, static_cast<std::size_t>(n));
  m_nHead = Next(m_nHead);
  m_nRedoCount = 0;
  return 0;
}

// --- Undo and redo ------------------------------------------------------------------------

bool CUndoManager::SwapRecord(CUndoRecord& r)
{
  CTiledImage& image = *r.pImage;
  if (r.bPalette)
  {
    std::swap_ranges(r.pData, r.pData + r.nBytes, reinterpret_cast<BYTE*>(image.m_pPalette));
    PaintHost().InvalidatePalettePanel(FALSE);
    return true;
  }
  const BOOL repeat = image.m_bRepeat;
  image.m_bRepeat = r.bRepeat;
  const bool swapped = r.bLayout ? ExchangeLayout(image, r) : ExchangePixels(image, r);
  image.m_bRepeat = repeat;
  return swapped;
}

int CUndoManager::Undo()
{
  return TakeBackStep(true);
}

int CUndoManager::UndoWithoutRedo()
{
  return TakeBackStep(false);
}

// A step's records mostly lie on one layer, and a layer's place in the
// active document and whether it is shown do not change while the step is
// taken back or brought back: the layer last found so is remembered instead
// of asked again for each record. A question to the user forgets it, as the
// user might change the layers while it is asked.
struct CUndoManager::LayerSeen
{
  CTiledImage* shown = nullptr;      // a layer of the active document, shown
  CTiledImage* inDocument = nullptr; // a layer of the active document
};

int CUndoManager::TakeBackStep(bool keep)
{
  if (IsEmpty())
    return -1;
  const int group = m_pRecords[Prev(m_nHead)].nGroup;
  LayerSeen seen;
  while (!IsEmpty() && m_pRecords[Prev(m_nHead)].nGroup == group)
    if (TakeBackRecord(keep, seen) == -1)
      return -1;
  return 0;
}

int CUndoManager::UndoRecord()
{
  return TakeBackRecord(true);
}

int CUndoManager::TakeBackRecord(bool keep)
{
  LayerSeen seen;
  return TakeBackRecord(keep, seen);
}

int CUndoManager::TakeBackRecord(bool keep, LayerSeen& seen)
{
  if (IsEmpty())
    return -1;
  const int slot = Prev(m_nHead);
  CUndoRecord& r = m_pRecords[slot];
  BOOL apply = TRUE;
  if (!r.pImage || r.pImage != seen.shown)
  {
    // A shown layer is a layer of the active document.
    apply = r.pImage && g_paintContext.IsLayerOfActiveDocument(r.pImage);
    if (r.pImage && g_paintContext.IsLayerShown(r.pImage))
      seen.shown = r.pImage;
    else
    {
      seen = LayerSeen();
      const int answer = PaintHost().AskYesNoCancel(IDS_UNDO_INVISIBLE_LAYER);
      if (answer == IDCANCEL)
        return -1;
      if (answer == IDNO)
        apply = FALSE;
    }
  }
  m_nHead = slot;
  ++m_nRedoCount;
  // A record passed over keeps the bytes from before the change, while its
  // layer keeps the changed pixels: Redo must pass it over too.
  r.bPassedOver = !apply;
  // A palette is always exchanged: the write-back below knows only pixels
  // and layouts.
  if (apply && !((keep || r.bPalette) && SwapRecord(r)))
  {
    // Not to be kept, or no room to keep the current pixels: take the step
    // back all the same, with nothing left to redo.
    CTiledImage& image = *r.pImage;
    const BOOL repeat = image.m_bRepeat;
    image.m_bRepeat = r.bRepeat;
    if (r.bLayout)
    {
      try
      {
        WriteLayout(image, r.pData);
      }
      catch (...)
      {
        // Nothing is thrown out of the history; the layer keeps what it has.
      }
    }
    else
      WriteRecordPixels(image, r.x, r.y, r.cx, r.cy, r.pData);
    image.m_bRepeat = repeat;
    m_nRedoCount = 0;
  }
  if (!keep)
    m_nRedoCount = 0;
  if (COstrelView* view = PaintHost().GetActiveView())
    PaintHost().InvalidateView(view, nullptr, TRUE);
  return 0;
}

int CUndoManager::Redo()
{
  if (m_nRedoCount == 0)
    return -1;
  CTiledImage* active = g_paintContext.GetActiveImage(nullptr);
  if (!active || m_pRecords[m_nHead].pImage != active)
    return -1;
  const int group = m_pRecords[m_nHead].nGroup;
  LayerSeen seen;
  const auto inDocument = [&](CTiledImage* image) {
    if (image && image != seen.inDocument && g_paintContext.IsLayerOfActiveDocument(image))
      seen.inDocument = image;
    return image && image == seen.inDocument;
  };
  while (m_nRedoCount > 0)
  {
    // Each record goes back into the layer it was saved from.
    CUndoRecord& r = m_pRecords[m_nHead];
    if (r.bPassedOver)
      r.bPassedOver = FALSE;
    else if (inDocument(r.pImage) && !SwapRecord(r))
    {
      m_nRedoCount = 0;
      break;
    }
    m_nHead = Next(m_nHead);
    --m_nRedoCount;
    if (m_pRecords[m_nHead].nGroup != group)
      break;
  }
  if (COstrelView* view = PaintHost().GetActiveView())
    PaintHost().InvalidateView(view, nullptr, TRUE);
  return 0;
}
