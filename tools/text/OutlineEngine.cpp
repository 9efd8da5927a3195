// The outline engine's state, image hooks, mark raster and progress.
#include "tools/text/OutlineEngine.h"

#include "imaging/BitOps.h"
#include "imaging/PaintHost.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// The references below are bound to members of this object, so assigning g_pOutlineImage changes
// m_pImage itself. They follow this engine alone: one created elsewhere has to be reached through
// its own members.
COutlineEngine g_outlineEngine;
CTiledImage*& g_pOutlineImage = g_outlineEngine.m_pImage;
int*& g_pOutlineColors = g_outlineEngine.m_pColors;
BOOL& g_bOutlineNoClip = g_outlineEngine.m_bNoClip;
COutlineMarkRaster& g_outlineMarks = g_outlineEngine.m_marks;

// --- Mark raster -----------------------------------------------------------------

BYTE COutlineMarkRaster::Get(int k, int r) const
{
  // k and r count from the rectangle's left and top, not from the layer, and are not checked here,
  // so callers test or clip them first. For k = 10 the mark bit is in byte 1, shifted down by 5.
  const int b1 = plane1[static_cast<std::size_t>(r) * stride1 + k / 8] >> (7 - k % 8) & 1;
  // For k = 10 the edge pair is in byte 2, shifted down by 2.
  const int b2 = plane2[static_cast<std::size_t>(r) * stride2 + k / 4] >> (6 - 2 * (k % 4)) & 3;
  return static_cast<BYTE>(b2 << 6 | b1);
}

// Keeps only bits 0, 6 and 7 of value. Each field is cleared before the new bits are merged in,
// because the other pixels of the same byte must keep theirs.
void COutlineMarkRaster::Set(int k, int r, int value)
{
  BYTE& p1 = plane1[static_cast<std::size_t>(r) * stride1 + k / 8];
  const int s1 = 7 - k % 8;
  p1 = static_cast<BYTE>((p1 & ~(1 << s1)) | (value & 1) << s1);
  BYTE& p2 = plane2[static_cast<std::size_t>(r) * stride2 + k / 4];
  const int s2 = 6 - 2 * (k % 4);
  p2 = static_cast<BYTE>((p2 & ~(3 << s2)) | (value >> 6 & 3) << s2);
}

// A null plane1 is what Contains, Crop and the row calls take for an empty raster, so the planes,
// strides and bounds are reset together.
void COutlineMarkRaster::Free()
{
  plane1.reset();
  plane2.reset();
  stride1 = stride2 = 0;
  left = top = right = bottom = 0;
}

BOOL COutlineMarkRaster::SetRect(int l, int t, int r, int b)
{
  if (l > r)
    std::swap(l, r);
  if (t > b)
    std::swap(t, b);
  // The old planes go before the new ones are requested, so the two sets never occupy memory at
  // once. The price is that a failure loses the former marks, which Crop avoids.
  Free();
  const std::size_t w = static_cast<std::size_t>(r - l), h = static_cast<std::size_t>(b - t);
  // Rows start on whole bytes: a width of 10 takes 3 bytes of edge pairs and 2 bytes of mark bits.
  const int s2 = static_cast<int>((w + 3) / 4), s1 = static_cast<int>((w + 7) / 8);
  // At least one byte each, so that an empty rectangle still counts as set.
  plane2.reset(new (std::nothrow) BYTE[std::max<std::size_t>(1, s2 * h)]());
  plane1.reset(new (std::nothrow) BYTE[std::max<std::size_t>(1, s1 * h)]());
  if (!plane1 || !plane2)
  {
    Free();
    return FALSE;
  }
  // Strides and bounds are filled in only when both planes exist, so a failed call leaves the
  // zeros set by Free.
  stride2 = s2;
  stride1 = s1;
  left = l, top = t, right = r, bottom = b;
  return TRUE;
}

namespace {

// Row r of a plane shifted left by bits (0..7) into dst: every byte takes the
// high bits of the next one.
void ShiftRow(const BYTE* src, int srcBytes, int firstByte, int bits, BYTE* dst, int dstBytes)
{
  // With bits = 2, the source bytes 00011011 and 11000000 give 01101111: the first loses its top
  // pair and the second supplies the bottom one.
  for (int i = 0; i < dstBytes; ++i)
  {
    const int j = firstByte + i;
    // The last destination byte can ask for a source byte beyond the row's end. That reads as 0,
    // so nothing of the next row leaks in.
    const int hi = j < srcBytes ? src[j] : 0;
    const int lo = j + 1 < srcBytes ? src[j + 1] : 0;
    dst[i] = static_cast<BYTE>(bits ? (hi << bits | lo >> (8 - bits)) : hi);
  }
}

} // namespace

BOOL COutlineMarkRaster::Crop(int l, int t, int r, int b)
{
  if (!plane1)
    return SetRect(l, t, r, b);
  if (l == left && t == top && r == right && b == bottom)
    return TRUE;
  // Reversed corners are refused here, while SetRect swaps them.
  if (l < left || t < top || r > right || b > bottom || l > r || t > b)
    return FALSE;
  const int w = r - l, h = b - t, dx = l - left;
  const int s2 = (w + 3) / 4, s1 = (w + 7) / 8;
  // The cropped planes are built beside the current ones, which are replaced only after both are
  // complete. That is how a failed allocation leaves the raster untouched.
  std::unique_ptr<BYTE[]> n2(new (std::nothrow) BYTE[std::max<std::size_t>(1, std::size_t(s2) * h)]());
  std::unique_ptr<BYTE[]> n1(new (std::nothrow) BYTE[std::max<std::size_t>(1, std::size_t(s1) * h)]());
  if (!n1 || !n2)
    return FALSE;
  {
    CTimedProgressCtrl progress(h, "Resizeing1...");
    for (int row = 0; row < h; ++row)
    {
      // A left edge moved by dx = 5 pixels is 10 bits in this plane: skip 1 byte, then shift by 2.
      // In plane1 the same move is 0 bytes and a shift of 5.
      ShiftRow(&plane2[static_cast<std::size_t>(row + t - top) * stride2], stride2, dx / 4, 2 * (dx % 4),
               &n2[static_cast<std::size_t>(row) * s2], s2);
      progress.Step(row + 1);
    }
  }
  {
    CTimedProgressCtrl progress(h, "Resizeing2...");
    for (int row = 0; row < h; ++row)
    {
      ShiftRow(&plane1[static_cast<std::size_t>(row + t - top) * stride1], stride1, dx / 8, dx % 8,
               &n1[static_cast<std::size_t>(row) * s1], s1);
      progress.Step(row + 1);
    }
  }
  plane2 = std::move(n2);
  plane1 = std::move(n1);
  stride2 = s2;
  stride1 = s1;
  left = l, top = t, right = r, bottom = b;
  return TRUE;
}

BOOL COutlineMarkRaster::GetAt(int x, int y, BYTE* out) const
{
  // Outside the rectangle *out is not written, so the caller has to look at the result before
  // using it.
  if (!Contains(x, y))
    return FALSE;
  *out = Get(x - left, y - top);
  return TRUE;
}

BOOL COutlineMarkRaster::SetAt(int x, int y, int value)
{
  if (!Contains(x, y))
    return FALSE;
  Set(x - left, y - top, value);
  return TRUE;
}

void COutlineMarkRaster::FillSpan(int y, int x1, int x2, BYTE value)
{
  if (!plane1 || y < top || y >= bottom)
    return;
  // Both ends are clipped to the rectangle and made relative to its left edge, with k2 exclusive.
  // Spans that miss it or run backwards end at the next test.
  const int k1 = std::max(x1, left) - left, k2 = std::min(x2, right) - left;
  if (k2 <= k1)
    return;
  const int r = y - top;
  // 0xC1 gives 3 and 0 gives 0, which whole-byte fills can handle. 0x40 gives 1 and 0x80 gives 2,
  // where the two bits of a pixel differ.
  const int pair = value >> 6 & 3;
  if (pair == 1 || pair == 2)
  {
    // Only one of the two edge bits: pixel by pixel.
    for (int k = k1; k < k2; ++k)
      Set(k, r, value);
    return;
  }
  // Plane2 holds two bits a pixel, both set or both clear here.
  (value & 1 ? SetBits : ClearBits)(plane1.get() + static_cast<std::size_t>(r) * stride1, k1, k2 - k1);
  (pair ? SetBits : ClearBits)(plane2.get() + static_cast<std::size_t>(r) * stride2, 2 * k1, 2 * (k2 - k1));
}

BOOL COutlineMarkRaster::GetRow(int y, int count, BYTE* out) const
{
  // Testing the left edge also rejects a raster without planes and one of zero width, not just a
  // row out of range.
  if (!Contains(left, y))
    return FALSE;
  count = std::min(count, Width());
  for (int k = 0; k < count; ++k)
    out[k] = Get(k, y - top);
  return TRUE;
}

BOOL COutlineMarkRaster::PutRow(int y, int count, const BYTE* in)
{
  if (!Contains(left, y))
    return FALSE;
  count = std::min(count, Width());
  for (int k = 0; k < count; ++k)
    Set(k, y - top, in[k]);
  return TRUE;
}

BOOL COutlineMarkRaster::ReadRect(int x1, int y1, int x2, int y2, BYTE* out) const
{
  if (!Contains(x1, y1) || x2 < x1 || y2 < y1)
    return FALSE;
  // The inner max widens an empty range to one column, then the min cuts it at the right edge.
  // Rows are packed at the clipped width: with right = 10, x from 8 to 14 yields 2 marks a row,
  // not 6.
  x2 = std::min(std::max(x2, x1 + 1), right);
  y2 = std::min(std::max(y2, y1 + 1), bottom);
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x)
      *out++ = Get(x - left, y - top);
  return TRUE;
}

BOOL COutlineMarkRaster::WriteRect(int x1, int y1, int x2, int y2, const BYTE* in)
{
  if (!Contains(x1, y1) || x2 < x1 || y2 < y1)
    return FALSE;
  // Clips exactly as ReadRect does, so a buffer read with the same corners goes back to the same
  // pixels while the rectangle is unchanged.
  x2 = std::min(std::max(x2, x1 + 1), right);
  y2 = std::min(std::max(y2, y1 + 1), bottom);
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x)
      Set(x - left, y - top, *in++);
  return TRUE;
}

namespace {

// The part of the row at a linear address inside the rectangle: the row, the
// first rectangle column and the first and last index into the caller's
// buffer; false when nothing of it lies inside.
bool RowPartInside(const COutlineMarkRaster& m, int imageWidth, std::int64_t offset, int length, int* r, int* k, int* i0,
                   int* i1)
{
  // Addresses below the first pixel, such as the palette's, have no marks.
  if (!m.plane1 || imageWidth <= 0 || offset < OUTLINE_PIXEL_OFFSET || length <= 0)
    return false;
  // With imageWidth 100, offset 1146 is 250 pixels in: y = 2, x0 = 50. For a rectangle from 60 to
  // 80 and length 40, buffer indices 10 to 29 lie inside and k starts at 0. A run belongs to this
  // one row and does not wrap into the next.
  const std::int64_t y = (offset - OUTLINE_PIXEL_OFFSET) / imageWidth;
  const int x0 = static_cast<int>((offset - OUTLINE_PIXEL_OFFSET) % imageWidth);
  if (y < m.top || y >= m.bottom)
    return false;
  *i0 = std::max(m.left - x0, 0);
  *i1 = std::min(m.right - x0, length);
  *r = static_cast<int>(y - m.top);
  *k = x0 + *i0 - m.left;
  return *i1 > *i0;
}

} // namespace

BOOL COutlineMarkRaster::ReadRowAt(int imageWidth, std::int64_t offset, BYTE* out, int length) const
{
  // Zeroing the whole buffer first is what makes every mark outside the rectangle read 0; the loop
  // then fills only the inside part. A run that misses the rectangle is therefore still a success.
  std::memset(out, 0, static_cast<std::size_t>(std::max(0, length)));
  int r, k, i0, i1;
  if (!RowPartInside(*this, imageWidth, offset, length, &r, &k, &i0, &i1))
    return TRUE;
  const BYTE* p1 = plane1.get() + static_cast<std::size_t>(r) * stride1;
  const BYTE* p2 = plane2.get() + static_cast<std::size_t>(r) * stride2;
  // Same unpacking as Get, with the row addresses worked out once for the run.
  for (int i = i0; i < i1; ++i, ++k)
    out[i] = static_cast<BYTE>((p2[k >> 2] >> (6 - 2 * (k & 3)) & 3) << 6 | (p1[k >> 3] >> (7 - (k & 7)) & 1));
  return TRUE;
}

BOOL COutlineMarkRaster::ReadMarkBitsAt(int imageWidth, std::int64_t offset, BYTE* out, int length) const
{
  std::memset(out, 0, static_cast<std::size_t>(std::max(0, length)));
  int r, k, i0, i1;
  if (!RowPartInside(*this, imageWidth, offset, length, &r, &k, &i0, &i1))
    return TRUE;
  UnpackBitsToBytes(out + i0, plane1.get() + static_cast<std::size_t>(r) * stride1, k, i1 - i0);
  return TRUE;
}

BOOL COutlineMarkRaster::WriteRowAt(int imageWidth, std::int64_t offset, const BYTE* in, int length)
{
  // Entries outside are skipped without notice: TRUE does not tell the caller that anything was
  // stored.
  int r, k, i0, i1;
  if (!RowPartInside(*this, imageWidth, offset, length, &r, &k, &i0, &i1))
    return TRUE;
  BYTE* p1 = plane1.get() + static_cast<std::size_t>(r) * stride1;
  BYTE* p2 = plane2.get() + static_cast<std::size_t>(r) * stride2;
  for (int i = i0; i < i1; ++i, ++k)
  {
    const int s1 = 7 - (k & 7), s2 = 6 - 2 * (k & 3);
    p1[k >> 3] = static_cast<BYTE>((p1[k >> 3] & ~(1 << s1)) | (in[i] & 1) << s1);
    p2[k >> 2] = static_cast<BYTE>((p2[k >> 2] & ~(3 << s2)) | (in[i] >> 6 & 3) << s2);
  }
  return TRUE;
}

// --- Engine ----------------------------------------------------------------------

COutlineProgressCtrl::~COutlineProgressCtrl() = default;

COutlineEngine::COutlineEngine() = default;
COutlineEngine::~COutlineEngine() = default;

void COutlineEngine::Message(int id) const
{
  // Without a sink the message is dropped, and the caller learns of the failure only from the
  // return value.
  if (m_messageSink)
    m_messageSink(id);
}

int COutlineEngine::ImageWrite(int, std::int64_t offset, const BYTE* src, int length)
{
  CTiledImage* image = m_pImage;
  if (!image || image->m_nWidth == 0)
    return -1;
  // The palette is recognised only as one complete block with this exact offset and length. Other
  // addresses below the pixels are accepted and ignored.
  if (offset == OUTLINE_PALETTE_OFFSET && length == OUTLINE_PALETTE_BYTES)
  {
    if (image->m_pPalette)
      for (int i = 0; i < 256; ++i)
      {
        // Entries are packed red, green, blue, so entry 2 starts at src[6]; the fourth byte of the
        // RGBQUAD is left alone.
        image->m_pPalette[i].rgbRed = src[3 * i];
        image->m_pPalette[i].rgbGreen = src[3 * i + 1];
        image->m_pPalette[i].rgbBlue = src[3 * i + 2];
      }
    return 0;
  }
  if (offset < OUTLINE_PIXEL_OFFSET || length <= 0)
    return 0;
  const int w = image->m_nWidth;
  const std::int64_t rowIndex = (offset - OUTLINE_PIXEL_OFFSET) / w;
  // The row number must fit the int that the image calls take.
  if (rowIndex > INT_MAX)
    return 0;
  const int x = static_cast<int>((offset - OUTLINE_PIXEL_OFFSET) % w), y = static_cast<int>(rowIndex);
  if (y < image->m_nHeight && length <= w - x)
  {
    // Inside the layer the write is plain: no copy for the repeat's
    // reversing of mirrored pieces.
    image->WriteRowSpan(src, y, x, length);
    return 0;
  }
  // Rows below the layer and runs past its right edge go through the repeat. PutRow works on a
  // copy, so the caller's const bytes stay as they are.
  std::unique_ptr<BYTE[]> row(new BYTE[static_cast<std::size_t>(length)]);
  std::memcpy(row.get(), src, static_cast<std::size_t>(length));
  image->PutRow(x, y, length, row.get());
  return 0;
}

int COutlineEngine::ImageRead(int, std::int64_t offset, BYTE* dst, int length)
{
  CTiledImage* image = m_pImage;
  if (!image || image->m_nWidth == 0)
    return -1;
  if (offset == OUTLINE_PALETTE_OFFSET && length == OUTLINE_PALETTE_BYTES)
  {
    for (int i = 0; i < 256; ++i)
    {
      // A layer without a palette reads as 256 black entries.
      const RGBQUAD q = image->m_pPalette ? image->m_pPalette[i] : RGBQUAD{};
      dst[3 * i] = q.rgbRed;
      dst[3 * i + 1] = q.rgbGreen;
      dst[3 * i + 2] = q.rgbBlue;
    }
    return 0;
  }
  if (offset < OUTLINE_PIXEL_OFFSET || length <= 0)
    return 0;
  const int w = image->m_nWidth;
  const std::int64_t rowIndex = (offset - OUTLINE_PIXEL_OFFSET) / w;
  if (rowIndex > INT_MAX)
  {
    // Rows too far down to address read as 255, the same value handed to GetRow below.
    std::memset(dst, 255, static_cast<std::size_t>(length));
    return 0;
  }
  const int x = static_cast<int>((offset - OUTLINE_PIXEL_OFFSET) % w), y = static_cast<int>(rowIndex);
  if (y < image->m_nHeight && length <= w - x)
    image->ReadRowSpan(dst, y, x, length);
  else
    image->GetRow(x, y, length, dst, 255);
  return 0;
}

int COutlineEngine::ReadRect(int, int x1, int y1, int x2, int y2, BYTE* dst, int mode)
{
  CTiledImage* image = m_pImage;
  if (!image || image->m_nWidth == 0)
    return -1;
  if (mode == 1)
  {
    CPaintHost& host = PaintHost();
    COstrelView* view = host.GetActiveView();
    POINT a{x1, y1}, b{x2, y2}, ia{}, ib{};
    host.ViewClientToImage(view, image, &a, &ia);
    host.ViewClientToImage(view, image, &b, &ib);
    x1 = ia.x, y1 = ia.y, x2 = ib.x, y2 = ib.y;
  }
  else if (mode != 0)
    return -1;
  // Taken after the conversion, so in mode 1 dst must hold w * h bytes of the rectangle in image
  // pixels, not in client pixels. An empty or reversed rectangle answers 0 and leaves dst alone.
  const int w = x2 - x1, h = y2 - y1;
  if (w <= 0 || h <= 0)
    return 0;
  // Beyond the layer the buffer holds 251; the left and top are filled too,
  // so that no byte of the buffer is left as it was.
  if (x1 < 0 || y1 < 0 || x2 > image->m_nWidth || y2 > image->m_nHeight)
    std::memset(dst, OUTLINE_READ_FILL, static_cast<std::size_t>(w) * h);
  for (int y = std::max(0, y1); y < std::min(y2, image->m_nHeight); ++y)
  {
    // Clipping may move x and shorten count, so the target column is taken from the new x. Bytes
    // of the row that are cut off keep what the buffer held before.
    int x = x1, count = w;
    image->ClipRowToRepeat(&x, y, &count);
    if (count > 0)
      image->ReadRowRepeat(x, y, count, dst + static_cast<std::size_t>(y - y1) * w + (x - x1));
  }
  return 0;
}

int COutlineEngine::GetPixel(int, int x, int y, int mode)
{
  CTiledImage* image = m_pImage;
  if (!image || image->m_nWidth == 0)
    return -1;
  if (mode == 1)
  {
    POINT c{x, y}, p{};
    PaintHost().ViewClientToImage(PaintHost().GetActiveView(), image, &c, &p);
    x = p.x, y = p.y;
  }
  else if (mode != 0)
    return -1;
  // -1 stands for a missing layer, an unknown mode, a failed read and a point outside alike.
  if (x < 0 || y < 0 || x >= image->m_nWidth || y >= image->m_nHeight)
    return -1;
  DWORD value = 0;
  if (image->GetPixel(x, y, &value) != 0)
    return -1;
  return static_cast<int>(value);
}

void COutlineEngine::ProgressBegin(int code, int total)
{
  if (code != -2)
    return;
  // The old window must be gone before the next is constructed; assignment alone would build the
  // new one first and have two alive for a moment.
  m_progress.reset();
  // The caption is whatever ProgressSetText stored last, so the text has to be set before this
  // call.
  m_progress = std::make_unique<COutlineProgressCtrl>(m_szProgressText);
  m_nProgressTotal = total;
}

void COutlineEngine::ProgressStep(int pos)
{
  if (pos == -1)
  {
    m_progress.reset();
    return;
  }
  // Positions are scaled to the control's 100 units: 30 of 120 gives 25. The product is formed in
  // long long, since a position above about 21 million times 100 would overflow an int.
  if (!m_progress || pos > m_nProgressTotal || m_nProgressTotal <= 0)
    return;
  // The engine cannot be cancelled: the Esc answer is not used.
  m_progress->Step(static_cast<int>(static_cast<long long>(pos) * 100 / m_nProgressTotal));
}

void COutlineEngine::ProgressSetText(const char* text)
{
  // Text longer than 63 characters is cut to fit with its terminator; null gives an empty caption.
  std::snprintf(m_szProgressText, sizeof m_szProgressText, "%s", text ? text : "");
}

// --- The program's engine --------------------------------------------------------

int OutlineImageWrite(int handle, std::int64_t offset, const BYTE* src, int length)
{
  return g_outlineEngine.ImageWrite(handle, offset, src, length);
}

int OutlineImageRead(int handle, std::int64_t offset, BYTE* dst, int length)
{
  return g_outlineEngine.ImageRead(handle, offset, dst, length);
}

int OutlineReadRect(int handle, int x1, int y1, int x2, int y2, BYTE* dst, int mode)
{
  return g_outlineEngine.ReadRect(handle, x1, y1, x2, y2, dst, mode);
}

int OutlineGetPixel(int handle, int x, int y, int mode)
{
  return g_outlineEngine.GetPixel(handle, x, y, mode);
}

// A count of zero or less answers -1 as well, with *out set to null.
int OutlineAlloc16(int n, void** out)
{
  *out = n > 0 ? std::malloc(static_cast<std::size_t>(n) * 16) : nullptr;
  return *out ? 0 : -1;
}

void OutlineFree(void* p)
{
  // Accepts null, and also fits blocks from OutlineAllocKB, which come from malloc too.
  std::free(p);
}

void* OutlineAllocKB(int n)
{
  return n > 0 ? std::malloc(static_cast<std::size_t>(n) * 1024) : nullptr;
}

void OutlineCopyBytes(void* dst, int dstOffset, const void* src, int srcOffset, int length)
{
  // memmove, so the two ranges may overlap within one buffer. Offsets are in bytes, and a negative
  // length copies nothing.
  std::memmove(static_cast<BYTE*>(dst) + dstOffset, static_cast<const BYTE*>(src) + srcOffset,
               static_cast<std::size_t>(std::max(0, length)));
}
