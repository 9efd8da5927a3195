// Plain pixel, row and column access of CTiledImage: the tile walk every pixel
// operation shares, and the bookkeeping of a write (modified flag, tile flags,
// preview). Plain operations address the image's own pixels; whatever part of
// a span lies outside the image is skipped.
#include "imaging/BitOps.h"
#include "imaging/RowSpanWrites.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Clips a row span to the image. Returns false when nothing is left; skip is
// the number of pixels cut from the span's start, so the caller's buffer
// offset moves with it.
bool ClipSpan(int length, int& pos, int& count, int& skip)
{
  skip = 0;
  if (count <= 0)
    return false;
  if (pos < 0)
  {
    if (static_cast<long long>(count) <= -static_cast<long long>(pos))
      return false;
    skip = -pos;
    count -= skip;
    pos = 0;
  }
  if (pos >= length)
    return false;
  count = std::min(count, length - pos);
  return true;
}

bool ClipRowSpan(const CTiledImage& img, int y, int& x, int& count, int& skip)
{
  if (y < 0 || y >= img.m_nHeight || !img.m_bTilesAllocated)
    return false;
  return ClipSpan(img.m_nWidth, x, count, skip);
}

bool ClipColumnSpan(const CTiledImage& img, int x, int& y, int& count, int& skip)
{
  if (x < 0 || x >= img.m_nWidth || !img.m_bTilesAllocated)
    return false;
  return ClipSpan(img.m_nHeight, y, count, skip);
}

// Calls store(previewPixel, i) for every preview pixel that samples pixel i of
// the written span of row y (at most one preview row samples a row).
template <class Store>
void ForEachPreviewSample(const CTiledImage& img, int y, int x, int count, Store store)
{
  IMAGEPREVIEW* p = img.m_pPreview.get();
  if (!p || count <= 0)
    return;
  // The preview row j with j x H / ph == y, if there is one.
  std::int64_t j = (static_cast<std::int64_t>(y) * p->height + img.m_nHeight - 1) / img.m_nHeight;
  if (j >= p->height || j * img.m_nHeight / p->height != y)
    return;
  BYTE* row = p->pBits.data() + j * p->stride;
  int bpp = p->nBits / 8;
  for (std::int64_t i = (static_cast<std::int64_t>(x) * p->width + img.m_nWidth - 1) / img.m_nWidth; i < p->width; ++i)
  {
    std::int64_t sx = i * img.m_nWidth / p->width;
    if (sx >= x + count)
      break;
    store(row + i * bpp, sx - x);
  }
}

// The tile holding all of row span (x, y, count) of a byte-a-pixel image
// (8 or 24 bits) when the span lies inside the image and inside that one
// tile, else null. Most spans of the painting and undo paths are such: they
// go straight to the tile instead of through the clipping and the tile walk.
inline IMAGETILE* TileOfInsideSpan(CTiledImage& img, int y, int x, int count)
{
  if (img.m_nBits == 1 || count <= 0 || x < 0 || y < 0 || y >= img.m_nHeight || count > img.m_nWidth - x ||
      !img.m_bTilesAllocated)
    return nullptr;
  IMAGETILE* t = img.TileAt(x, y);
  return count <= t->width - (x - t->x) ? t : nullptr;
}

// Walks a clipped row span tile by tile: piece(tile, tileRow, tileX, done, n)
// gets the tile's row bytes of image row y, the span's first column within
// the tile, the pixels done before this piece and its length. The tile is
// pinned for its piece, so other threads' fetches cannot take it away. A
// writer of every pixel of its pieces (writesPieces) pins a piece that spans
// the tile's width as a whole-row writer, so that a new tile written row by
// row skips its blank fill.
template <class Piece>
void ForEachRowPiece(CTiledImage& img, int y, int x, int count, Piece piece, bool writesPieces = false)
{
  int done = 0;
  while (done < count)
  {
    IMAGETILE* t = img.TileAt(x + done, y);
    int tx = x + done - t->x;
    int n = std::min(count - done, t->width - tx);
    const int tileRow = (y - t->y) / img.m_nInterleave;
    CTilePin pin = writesPieces && tx == 0 && n == t->width ? CTilePin(t, tileRow) : CTilePin(t);
    BYTE* row = pin.Data() + static_cast<std::size_t>(tileRow) * t->stride;
    piece(t, row, tx, done, n);
    done += n;
  }
}

// Walks a clipped column span: pixel(tile, pixelPtrRow, tileX, i) for each
// pixel i of the span, going down the tile rows of each band in turn so that
// every tile is pinned once per span.
template <class Pixel>
void ForEachColumnPixel(CTiledImage& img, int x, int y, int count, Pixel pixel)
{
  const int il = img.m_nInterleave;
  const int band = il * img.m_nTileHeight;
  const int end = y + count - 1;
  const int column = x / img.m_nTileWidth;
  for (int bandTop = y - y % band; bandTop <= end; bandTop += band)
  {
    for (int k = 0; k < il; ++k)
    {
      int tileRow = (bandTop / band) * il + k;
      if (tileRow >= img.m_nTileRows)
        break;
      IMAGETILE* t = img.GetTile(tileRow * img.m_nTilesX + column);
      // The tile's rows are t->y, t->y + il, ...; take those within y..end.
      int first = y > t->y ? (y - t->y + il - 1) / il : 0;
      int last = std::min(t->rows - 1, (end - t->y) / il);
      if (end < t->y || first > last)
        continue;
      CTilePin pin(t);
      BYTE* data = pin.Data();
      int tx = x - t->x;
      for (int r = first; r <= last; ++r)
        pixel(t, data + static_cast<std::size_t>(r) * t->stride, tx, t->y + r * il - y);
    }
  }
}

// Sets or clears bit k of a packed row.
inline void PutBit(BYTE* row, int k, bool set)
{
  BYTE mask = static_cast<BYTE>(0x80 >> (k & 7));
  row[k >> 3] = set ? row[k >> 3] | mask : row[k >> 3] & ~mask;
}

// A raw value as the bytes a pixel stores: one byte (0 or 1 for 1-bit
// images), or blue, green, red.
inline void StoredPixel(int bits, DWORD value, BYTE* px)
{
  px[0] = static_cast<BYTE>(bits == 1 ? value != 0 : value);
  px[1] = static_cast<BYTE>(value >> 8);
  px[2] = static_cast<BYTE>(value >> 16);
}

inline DWORD RawFromBytes(const BYTE* p)
{
  return p[0] | (p[1] << 8) | (p[2] << 16);
}

// A COLORREF and a raw 24-bit value differ in the order of their outer bytes.
inline DWORD SwapRedBlue(DWORD v)
{
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

} // namespace

IMAGETILE* CTiledImage::TileAt(int x, int y)
{
  int tileRow = m_nInterleave * (y / m_nInterleave / m_nTileHeight) + (y % m_nInterleave);
  return &m_pTiles[static_cast<std::size_t>(tileRow) * m_nTilesX + x / m_nTileWidth];
}

void CTiledImage::MarkTileWritten(IMAGETILE* tile)
{
  // Writers of different rows of one tile come here at the same time. Each
  // field only ever goes one way here, so a read first keeps the usual case
  // (already marked) free of shared writes, and the updates are atomic.
  std::atomic_ref<BOOL> modified(m_bModified);
  if (!modified.load(std::memory_order_relaxed))
    modified.store(TRUE, std::memory_order_relaxed);
  std::atomic_ref<int> packedLen(tile->nPackedLen);
  if (packedLen.load(std::memory_order_relaxed) != 0)
    packedLen.store(0, std::memory_order_relaxed);
  std::atomic_ref<int> flags(tile->nFlags);
  if (flags.load(std::memory_order_relaxed) & (TILE_IN_FILE | TILE_IN_SWAP))
    flags.fetch_and(~(TILE_IN_FILE | TILE_IN_SWAP), std::memory_order_relaxed);
}

void CTiledImage::UpdatePreview(int y, int x, int count, const BYTE* src)
{
  if (!m_pPreview)
    return;
  // A copy of a known size per sample instead of a call to memcpy.
  if (m_nBits == 24)
    ForEachPreviewSample(*this, y, x, count, [&](BYTE* px, std::int64_t i) { std::memcpy(px, src + i * 3, 3); });
  else
    ForEachPreviewSample(*this, y, x, count, [&](BYTE* px, std::int64_t i) { *px = src[i]; });
}

// Single pixels.

void CTiledImage::GetPixelRaw(DWORD* out, int x, int y)
{
  *out = 0;
  BYTE px[3];
  int skip, count = 1;
  if (!ClipRowSpan(*this, y, x, count, skip))
    return;
  ReadRowSpan(px, y, x, 1);
  *out = m_nBits == 24 ? RawFromBytes(px) : px[0];
}

void CTiledImage::SetPixelRaw(DWORD value, int x, int y)
{
  BYTE px[3];
  StoredPixel(m_nBits, value, px);
  WriteRowSpan(px, y, x, 1);
}

void CTiledImage::GetPixelColor(DWORD* out, int x, int y)
{
  DWORD raw;
  GetPixelRaw(&raw, x, y);
  if (m_nBits == 24)
    *out = raw;
  else
  {
    const RGBQUAD& q = m_pPalette[raw & 0xFF];
    *out = q.rgbBlue | (q.rgbGreen << 8) | (q.rgbRed << 16) | (static_cast<DWORD>(q.rgbReserved) << 24);
  }
}

int CTiledImage::GetPixelRawRepeat(int x, int y, DWORD* out)
{
  if (MapRepeat(&x, &y) == 4)
    return -1;
  GetPixelRaw(out, x, y);
  return 0;
}

int CTiledImage::SetPixelRawRepeat(int x, int y, DWORD value)
{
  if (MapRepeat(&x, &y) == 4)
    return -1;
  SetPixelRaw(value, x, y);
  return 0;
}

int CTiledImage::GetPixel(int x, int y, DWORD* out)
{
  if (GetPixelRawRepeat(x, y, out) != 0)
    return -1;
  if (m_nBits == 24)
    *out = SwapRedBlue(*out);
  return 0;
}

int CTiledImage::SetPixel(int x, int y, DWORD value)
{
  return SetPixelRawRepeat(x, y, m_nBits == 24 ? SwapRedBlue(value) : value);
}

// Row spans.

void CTiledImage::ReadRowSpan(BYTE* dst, int y, int x, int count)
{
  if (IMAGETILE* t = TileOfInsideSpan(*this, y, x, count))
  {
    const std::size_t bpp = static_cast<std::size_t>(GetBytesPerPixel());
    CTilePin pin(t);
    const BYTE* row = pin.Data() + static_cast<std::size_t>((y - t->y) / m_nInterleave) * t->stride;
    std::memcpy(dst, row + static_cast<std::size_t>(x - t->x) * bpp, static_cast<std::size_t>(count) * bpp);
    return;
  }
  int skip;
  if (!ClipRowSpan(*this, y, x, count, skip))
    return;
  int bpp = GetBytesPerPixel();
  dst += static_cast<std::size_t>(skip) * bpp;
  ForEachRowPiece(*this, y, x, count, [&](IMAGETILE*, BYTE* row, int tx, int done, int n) {
    if (m_nBits == 1)
      UnpackBitsToBytes(dst + done, row + tx / 8, tx % 8, n);
    else
      std::memcpy(dst + static_cast<std::size_t>(done) * bpp, row + static_cast<std::size_t>(tx) * bpp,
                  static_cast<std::size_t>(n) * bpp);
  });
}

namespace {

// WriteRowSpan, with or without its preview update.
template <bool kPreview>
void WriteSpan(CTiledImage& img, const BYTE* src, int y, int x, int count)
{
  if (IMAGETILE* t = TileOfInsideSpan(img, y, x, count))
  {
    const std::size_t bpp = static_cast<std::size_t>(img.GetBytesPerPixel());
    if constexpr (kPreview)
      img.UpdatePreview(y, x, count, src);
    const int tx = x - t->x, tileRow = (y - t->y) / img.m_nInterleave;
    // A span over the tile's whole width writes every pixel of its tile row.
    CTilePin pin = tx == 0 && count == t->width ? CTilePin(t, tileRow) : CTilePin(t);
    BYTE* row = pin.Data() + static_cast<std::size_t>(tileRow) * t->stride;
    std::memcpy(row + static_cast<std::size_t>(tx) * bpp, src, static_cast<std::size_t>(count) * bpp);
    img.MarkTileWritten(t);
    return;
  }
  int skip;
  if (!ClipRowSpan(img, y, x, count, skip))
    return;
  int bpp = img.GetBytesPerPixel();
  src += static_cast<std::size_t>(skip) * bpp;
  if constexpr (kPreview)
    img.UpdatePreview(y, x, count, src);
  ForEachRowPiece(img, y, x, count, [&](IMAGETILE* t, BYTE* row, int tx, int done, int n) {
    if (img.m_nBits == 1)
      PackBytesToBits(row + tx / 8, src + done, tx % 8, n);
    else
      std::memcpy(row + static_cast<std::size_t>(tx) * bpp, src + static_cast<std::size_t>(done) * bpp,
                  static_cast<std::size_t>(n) * bpp);
    img.MarkTileWritten(t);
  }, true);
}

} // namespace

void CTiledImage::WriteRowSpan(const BYTE* src, int y, int x, int count)
{
  WriteSpan<true>(*this, src, y, x, count);
}

void WriteRowSpanPixels(CTiledImage& image, const BYTE* src, int y, int x, int count)
{
  WriteSpan<false>(image, src, y, x, count);
}

void UpdatePreviewRows(CTiledImage& image, int y, int x, int count, int rows, const BYTE* src, std::size_t pitch)
{
  const IMAGEPREVIEW* p = image.m_pPreview.get();
  if (!p || rows <= 0 || count <= 0)
    return;
  // Preview row j samples image row j x H / ph.
  const std::int64_t h = image.m_nHeight;
  for (std::int64_t j = (static_cast<std::int64_t>(y) * p->height + h - 1) / h; j < p->height; ++j)
  {
    const std::int64_t row = j * h / p->height;
    if (row >= static_cast<std::int64_t>(y) + rows)
      break;
    image.UpdatePreview(static_cast<int>(row), x, count, src + static_cast<std::size_t>(row - y) * pitch);
  }
}

void CTiledImage::WriteRowSpanStrided(const BYTE* src, int y, int x, int count, int step)
{
  int skip;
  if (step < 1 || !ClipRowSpan(*this, y, x, count, skip))
    return;
  int bpp = GetBytesPerPixel();
  const std::size_t pitch = static_cast<std::size_t>(step) * bpp;
  src += skip * pitch;
  ForEachPreviewSample(*this, y, x, count, [&](BYTE* px, std::int64_t i) { std::memcpy(px, src + i * pitch, bpp); });
  ForEachRowPiece(*this, y, x, count, [&](IMAGETILE* t, BYTE* row, int tx, int done, int n) {
    const BYTE* s = src + done * pitch;
    if (m_nBits == 1)
    {
      for (int i = 0; i < n; ++i, s += pitch)
        PutBit(row, tx + i, *s != 0);
    }
    else
    {
      BYTE* d = row + static_cast<std::size_t>(tx) * bpp;
      for (int i = 0; i < n; ++i, s += pitch, d += bpp)
        std::memcpy(d, s, bpp);
    }
    MarkTileWritten(t);
  });
}

void CTiledImage::ReadRowSpanBits(BYTE* bits, int y, int x, int count)
{
  int skip;
  if (m_nBits != 1 || !ClipRowSpan(*this, y, x, count, skip))
    return;
  ForEachRowPiece(*this, y, x, count, [&](IMAGETILE*, BYTE* row, int tx, int done, int n) {
    int dstBit = skip + done;
    CopyBits(bits + dstBit / 8, row + tx / 8, dstBit % 8, tx % 8, n);
  });
}

void CTiledImage::WriteRowSpanBits(const BYTE* bits, int y, int x, int count)
{
  int skip;
  if (m_nBits != 1 || !ClipRowSpan(*this, y, x, count, skip))
    return;
  ForEachPreviewSample(*this, y, x, count, [&](BYTE* px, std::int64_t i) {
    std::int64_t k = skip + i;
    *px = (bits[k >> 3] >> (7 - (k & 7))) & 1;
  });
  ForEachRowPiece(*this, y, x, count, [&](IMAGETILE* t, BYTE* row, int tx, int done, int n) {
    int srcBit = skip + done;
    CopyBits(row + tx / 8, bits + srcBit / 8, tx % 8, srcBit % 8, n);
    MarkTileWritten(t);
  });
}

void CTiledImage::WriteRowSpanBitsStrided(BYTE* bits, int y, int x, int count, int step)
{
  if (m_nBits != 1 || count <= 0 || step < 1)
    return;
  // The bits come every step-th byte: compact them in place first.
  int bytes = ((count + 31) / 32) * 4;
  for (int i = 1; i < bytes; ++i)
    bits[i] = bits[static_cast<std::size_t>(i) * step];
  WriteRowSpanBits(bits, y, x, count);
}

void CTiledImage::FillRowSpan(DWORD value, int y, int x, int count)
{
  int skip;
  if (!ClipRowSpan(*this, y, x, count, skip))
    return;
  BYTE px[3];
  StoredPixel(m_nBits, value, px);
  int bpp = GetBytesPerPixel();
  ForEachPreviewSample(*this, y, x, count, [&](BYTE* p, std::int64_t) { std::memcpy(p, px, bpp); });
  ForEachRowPiece(*this, y, x, count, [&](IMAGETILE* t, BYTE* row, int tx, int, int n) {
    if (m_nBits == 1)
    {
      if (px[0])
        SetBits(row + tx / 8, tx % 8, n);
      else
        ClearBits(row + tx / 8, tx % 8, n);
    }
    else if (m_nBits == 8)
      std::memset(row + tx, px[0], n);
    else
    {
      // The first pixel, then doubling copies of what is already filled.
      BYTE* d = row + static_cast<std::size_t>(tx) * 3;
      std::size_t total = static_cast<std::size_t>(n) * 3;
      std::memcpy(d, px, 3);
      for (std::size_t filled = 3; filled < total;)
      {
        std::size_t c = std::min(filled, total - filled);
        std::memcpy(d + filled, d, c);
        filled += c;
      }
    }
    MarkTileWritten(t);
  });
}

// Column spans.

void CTiledImage::ReadColumnSpan(BYTE* dst, int x, int y, int count)
{
  int skip;
  if (!ClipColumnSpan(*this, x, y, count, skip))
    return;
  int bpp = GetBytesPerPixel();
  dst += static_cast<std::size_t>(skip) * bpp;
  ForEachColumnPixel(*this, x, y, count, [&](IMAGETILE*, const BYTE* row, int tx, int i) {
    if (m_nBits == 1)
      dst[i] = (row[tx >> 3] >> (7 - (tx & 7))) & 1;
    else
      std::memcpy(dst + static_cast<std::size_t>(i) * bpp, row + static_cast<std::size_t>(tx) * bpp, bpp);
  });
}

void CTiledImage::ReadColumnSpanBits(BYTE* bits, int x, int y, int count)
{
  if (m_nBits != 1 || count <= 0)
    return;
  // The buffer's bits past the span's end stay 0 in the last byte.
  std::memset(bits, 0, (static_cast<std::size_t>(count) + 7) / 8);
  int skip;
  if (!ClipColumnSpan(*this, x, y, count, skip))
    return;
  ForEachColumnPixel(*this, x, y, count, [&](IMAGETILE*, const BYTE* row, int tx, int i) {
    int k = skip + i;
    if ((row[tx >> 3] >> (7 - (tx & 7))) & 1)
      bits[k >> 3] |= static_cast<BYTE>(0x80 >> (k & 7));
  });
}

namespace {

// Writes a clipped column span pixel by pixel; source(i) gives the bytes of
// pixel i as a byte buffer holds them.
template <class Source>
void WriteColumnPixels(CTiledImage& img, int x, int y, int count, Source source)
{
  const int bpp = img.GetBytesPerPixel();
  ForEachColumnPixel(img, x, y, count, [&](IMAGETILE* t, BYTE* row, int tx, int i) {
    const BYTE* s = source(i);
    if (img.m_nBits == 1)
      PutBit(row, tx, *s != 0);
    else
      std::memcpy(row + static_cast<std::size_t>(tx) * bpp, s, bpp);
    img.MarkTileWritten(t);
    img.UpdatePreview(y + i, x, 1, s);
  });
}

} // namespace

void CTiledImage::WriteColumnSpan(const BYTE* src, int x, int y, int count)
{
  int skip;
  if (!ClipColumnSpan(*this, x, y, count, skip))
    return;
  const int bpp = GetBytesPerPixel();
  src += static_cast<std::size_t>(skip) * bpp;
  WriteColumnPixels(*this, x, y, count, [&](int i) { return src + static_cast<std::size_t>(i) * bpp; });
}

void CTiledImage::FillColumnSpan(DWORD value, int x, int y, int count)
{
  int skip;
  if (!ClipColumnSpan(*this, x, y, count, skip))
    return;
  BYTE px[3];
  StoredPixel(m_nBits, value, px);
  WriteColumnPixels(*this, x, y, count, [&](int) { return px; });
}
