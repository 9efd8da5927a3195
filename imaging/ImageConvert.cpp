// The paint context's whole-image operations: depth and grey conversions,
// inversion, mirroring and resampling.
#include "imaging/ImageConvert.h"

#include "imaging/ColorModels.h"
#include "imaging/ImageRotate.h"
#include "imaging/TiledImage.h"
#include "platform/core/Exceptions.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// Zero-filled buffer of the given size. A failed allocation leaves as the program's memory
// exception instead of std::bad_alloc.
std::vector<BYTE> AllocateBytes(std::size_t bytes)
{
  try
  {
    return std::vector<BYTE>(bytes);
  }
  catch (const std::bad_alloc&)
  {
    ThrowMemoryException();
  }
}

void SetGreyRamp(RGBQUAD* palette)
{
  for (int i = 0; i < 256; ++i)
    palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
}

int GreyOf(const RGBQUAD& q)
{
  return RgbToGray(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// The separation state the grey conversions leave: one colour over all 256
// indices, no layer colour.
void MarkGreySeparated(CTiledImage* image)
{
  image->m_crColor = 0;
  image->m_nSepType = 2;
  image->m_nSepColors = 1;
  image->m_aSepRange[0] = {0, 256};
}

// Esc arrives as a thrown int holding this string id, so the handlers use this test to tell a stop
// from other int codes.
bool IsUserBreak(int id)
{
  return id == IDS_USER_BREAK;
}

// Column offsets of nearest-pixel resampling: source column of each
// destination column, never past the last source column.
bool BuildColumnTable(std::vector<int>& table, int dstWidth, double xscale, int srcWidth)
{
  try
  {
    table.resize(static_cast<std::size_t>(dstWidth));
  }
  catch (const std::bad_alloc&)
  {
    // Reported by return value, not by exception: both resamplers turn it into their -1 result.
    return false;
  }
  // Truncation picks the source column: 6 columns shrunk to 4 have a scale of 1.5 and use columns
  // 0, 1, 3 and 4. The minimum keeps a product that rounds up from reaching srcWidth.
  for (int i = 0; i < dstWidth; ++i)
    table[i] = std::min(static_cast<int>(i * xscale), srcWidth - 1);
  return true;
}

// Resamples one destination row from the source row `row` and the row below
// it (`below`, the same row at the bottom). bpp 1 or 3; rightLimit is the
// last column whose right neighbour exists.
void ResampleRow(const BYTE* row, const BYTE* below, BYTE* out, int dstWidth, int bpp, double xscale, double fy,
                 const std::vector<int>& columns, bool interpolate, int rightLimit)
{
  for (int i = 0; i < dstWidth; ++i)
  {
    const int col = columns[i];
    const BYTE* self = row + static_cast<std::size_t>(col) * bpp;
    BYTE* d = out + static_cast<std::size_t>(i) * bpp;
    if (!interpolate)
    {
      std::memcpy(d, self, static_cast<std::size_t>(bpp));
      continue;
    }
    // Fraction of a source pixel past col: at a scale of 0.5, destination column 3 lies at 1.5, so
    // col is 1 and fx is 0.5.
    const double fx = i * xscale - col;
    // At the limit the pixel serves as its own right neighbour, so nothing beyond the row is read.
    const int rightCol = col < rightLimit ? col + 1 : col;
    const BYTE* right = row + static_cast<std::size_t>(rightCol) * bpp;
    const BYTE* down = below + static_cast<std::size_t>(col) * bpp;
    // Each channel is blended on its own from three samples: the pixel, its right neighbour and
    // the one below.
    for (int k = 0; k < bpp; ++k)
      d[k] = InterpolateThreePoint(self[k], right[k], down[k], fx, fy);
  }
}

} // namespace

// Builds a new 8-bit image in which indices 0 and 1 keep the two colours of the 1-bit source.
// Returns null for a missing or empty image, another depth, or a stop by the user; the source is
// only read.
std::unique_ptr<CTiledImage> CPaintContext::ConvertBitmapTo8Bit(CTiledImage* src)
{
  if (!src || src->m_nBits != 1 || src->m_nWidth <= 0 || src->m_nHeight <= 0)
    return nullptr;
  auto dst = std::make_unique<CTiledImage>();
  dst->Create(src->m_nWidth, src->m_nHeight, 8, 0xFF);
  CopyImageSettings(dst.get(), src);
  // All 256 entries are set after CopyImageSettings, so the final palette does not depend on what
  // that call leaves there. Indices 2 to 255 are white.
  for (int i = 0; i < 256; ++i)
    dst->m_pPalette[i] = {255, 255, 255, 0};
  dst->m_pPalette[0] = src->m_pPalette[0];
  dst->m_pPalette[1] = src->m_pPalette[1];

  std::vector<BYTE> row = AllocateBytes(static_cast<std::size_t>(src->m_nWidth) + 16);
  try
  {
    CTimedProgressCtrl progress(src->m_nHeight, " ");
    for (int y = 0; y < src->m_nHeight; ++y)
    {
      StepOrBreak(progress, y);
      // The same buffer goes from the 1-bit reader to the 8-bit writer, which relies on ReadRow
      // delivering one byte per pixel.
      src->ReadRow(row.data(), y);
      dst->WriteRow(row.data(), y);
    }
  }
  catch (int id)
  {
    // Stopped: no half-converted image is handed out.
    if (IsUserBreak(id))
      return nullptr;
    throw;
  }
  // Two separated colours of one index each; a range is a first index and a count.
  dst->m_nSepType = 1;
  dst->m_nSepColors = 2;
  dst->m_aSepRange[0] = {0, 1};
  dst->m_aSepRange[1] = {1, 1};
  return dst;
}

// Builds a new 8-bit image whose pixel values are the grey levels themselves, since its palette is
// the plain ramp. Null has the same meanings as in ConvertBitmapTo8Bit.
std::unique_ptr<CTiledImage> CPaintContext::ConvertRgbToGray(CTiledImage* src)
{
  if (!src || src->m_nBits != 24 || src->m_nWidth <= 0 || src->m_nHeight <= 0)
    return nullptr;
  auto dst = std::make_unique<CTiledImage>();
  dst->Create(src->m_nWidth, src->m_nHeight, 8, 0xFF);
  CopyImageSettings(dst.get(), src);
  SetGreyRamp(dst->m_pPalette);

  const std::size_t width = static_cast<std::size_t>(src->m_nWidth);
  std::vector<BYTE> rgb = AllocateBytes(width * 3 + 16);
  std::vector<BYTE> grey = AllocateBytes(width + 16);
  try
  {
    CTimedProgressCtrl progress(src->m_nHeight, " ");
    for (int y = 0; y < src->m_nHeight; ++y)
    {
      StepOrBreak(progress, y);
      src->ReadRow(rgb.data(), y);
      // Pixels are stored B, G, R, so red is the byte at 3 * x + 2.
      for (std::size_t x = 0; x < width; ++x)
        grey[x] = static_cast<BYTE>(RgbToGray(rgb[3 * x + 2], rgb[3 * x + 1], rgb[3 * x]));
      dst->WriteRow(grey.data(), y);
    }
  }
  catch (int id)
  {
    if (IsUserBreak(id))
      return nullptr;
    throw;
  }
  MarkGreySeparated(dst.get());
  return dst;
}

// Works in place on 8-bit images. Separation types 2 and 3 change only the palette; for other
// types the pixels are rewritten as grey levels, and the palette becomes the ramp they index.
void CPaintContext::ConvertIndexedToGray(CTiledImage* image)
{
  if (!image || image->m_nBits != 8)
    return;
  RGBQUAD* pal = image->m_pPalette;

  if (image->m_nSepType == 2 || image->m_nSepType == 3)
  {
    // Separated: the pixels stay, each separated colour's palette range
    // becomes a grey ramp unless it is grey already.
    bool covered[256] = {};
    auto setGrey = [&](int index, int level) {
      pal[index] = {static_cast<BYTE>(level), static_cast<BYTE>(level), static_cast<BYTE>(level), 0};
    };
    // Held to 0..50, so a negative count reads no range and an oversized one reads at most 50.
    const int colours = std::clamp(image->m_nSepColors, 0, 50);
    for (int c = 0; c < colours; ++c)
    {
      const int first = image->m_aSepRange[c].first;
      // A count of 256 is cut to 255, so a range over the whole palette leaves index 255 to the
      // last loop, where it takes the grey of its own colour.
      const int count = std::min(image->m_aSepRange[c].count, 255);
      // Too short for a ramp: the first index takes the grey of its own colour. This also holds
      // for a count of 0 or less.
      if (count < 2)
      {
        if (first >= 0 && first < 256)
        {
          setGrey(first, GreyOf(pal[first]));
          covered[first] = true;
        }
        continue;
      }
      bool allGrey = true;
      for (int k = 0; k < count; ++k)
      {
        const int i = first + k;
        if (i < 0 || i > 255)
          continue;
        // Marked even when the range turns out to be grey already, so that the last loop leaves it
        // alone.
        covered[i] = true;
        if (pal[i].rgbRed != pal[i].rgbGreen || pal[i].rgbGreen != pal[i].rgbBlue)
          allGrey = false;
      }
      if (allGrey)
        continue;
      // Dividing by count, not count - 1, keeps the last level below 255: four indices get 0, 64,
      // 128 and 191.
      const double step = 255.0 / count;
      for (int k = 0; k < count; ++k)
      {
        const int i = first + k;
        if (i >= 0 && i <= 255)
          setGrey(i, static_cast<int>(k * step + 0.5));
      }
    }
    // Indices outside the ranges have no ramp to join and keep their own brightness.
    for (int i = 0; i < 256; ++i)
      if (!covered[i])
        setGrey(i, GreyOf(pal[i]));
    return;
  }

  // Not separated: every pixel becomes the grey of its old palette entry.
  BYTE map[256];
  RGBQUAD oldPalette[256];
  std::memcpy(oldPalette, pal, sizeof(oldPalette));
  // Must be built before SetGreyRamp overwrites the palette it reads.
  for (int i = 0; i < 256; ++i)
    map[i] = static_cast<BYTE>(GreyOf(pal[i]));

  const int width = image->m_nWidth, height = image->m_nHeight;
  // Without pixels there is nothing to map, but the palette and separation state still change as
  // for a full image.
  if (width <= 0 || height <= 0)
  {
    SetGreyRamp(pal);
    MarkGreySeparated(image);
    return;
  }
  std::vector<BYTE> row = AllocateBytes(static_cast<std::size_t>(width) + 16);
  // The original rows, kept as they are converted, so that Esc can put the
  // image back as it was instead of leaving it half grey.
  CTiledImage backup;
  backup.Create(width, height, 8, 0xFF);
  // The palette changes only after the row buffer and backup have been set up, so an exception
  // from either leaves the image as it was.
  SetGreyRamp(pal);
  int done = 0, backedUp = 0;
  try
  {
    CTimedProgressCtrl progress(height, " ");
    for (; done < height; ++done)
    {
      StepOrBreak(progress, done);
      image->ReadRow(row.data(), done);
      backup.WriteRow(row.data(), done);
      // Raised before the image row is written, so a write that fails part way is restored too. If
      // writing row 5 throws, done is 5 but backedUp is 6.
      backedUp = done + 1;
      for (int x = 0; x < width; ++x)
        row[x] = map[row[x]];
      image->WriteRow(row.data(), done);
    }
  }
  catch (...)
  {
    // Esc (or a failure) part way: put back the rows already converted and
    // the palette, then let the caller report it.
    for (int y = 0; y < backedUp; ++y)
    {
      backup.ReadRow(row.data(), y);
      image->WriteRow(row.data(), y);
    }
    std::memcpy(pal, oldPalette, sizeof(oldPalette));
    throw;
  }
  // Set only once all rows are converted; the handler above therefore has no separation state to
  // put back.
  MarkGreySeparated(image);
}

// Inverts the colours in place. Indexed images change only in their palette and keep their pixels;
// 24-bit images have every row rewritten.
void CPaintContext::InvertImage(CTiledImage* image)
{
  if (!image)
    return;
  // The complement of a byte is 255 minus its value, so 200 becomes 55. The reserved byte is left
  // alone.
  auto invertEntry = [](RGBQUAD& q) {
    q.rgbBlue = static_cast<BYTE>(~q.rgbBlue);
    q.rgbGreen = static_cast<BYTE>(~q.rgbGreen);
    q.rgbRed = static_cast<BYTE>(~q.rgbRed);
  };
  switch (image->m_nBits)
  {
  case 1:
    invertEntry(image->m_pPalette[0]);
    invertEntry(image->m_pPalette[1]);
    break;
  case 8:
    for (int i = 0; i < 256; ++i)
      invertEntry(image->m_pPalette[i]);
    break;
  case 24:
  {
    const int width = image->m_nWidth;
    std::vector<BYTE> row = AllocateBytes(static_cast<std::size_t>(width) * 3 + 16);
    for (int y = 0; y < image->m_nHeight; ++y)
    {
      image->GetRow(0, y, width, row.data(), 0xFFFFFF);
      for (std::size_t i = 0; i < static_cast<std::size_t>(width) * 3; ++i)
        row[i] = static_cast<BYTE>(~row[i]);
      image->PutRow(0, y, width, row.data());
    }
    break;
  }
  default: break;
  }
}

// Flips in place: top to bottom when vertical is set, otherwise left to right. Other depths are
// left unchanged.
void CPaintContext::MirrorImage(CTiledImage* image, BOOL vertical)
{
  if (!image || (image->m_nBits != 1 && image->m_nBits != 8 && image->m_nBits != 24))
    return;
  const int width = image->m_nWidth, height = image->m_nHeight;
  const int bpp = image->GetBytesPerPixel();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bpp;
  std::vector<BYTE> a = AllocateBytes(rowBytes + 16), b = AllocateBytes(rowBytes + 16);
  if (vertical)
  {
    // Stops at half the height because each pass places two rows. With 5 rows, 0 and 4 then 1 and
    // 3 change places, and row 2 stays.
    for (int i = 0; i < height / 2; ++i)
    {
      // GetRowClipped takes start and length by pointer, so both are set afresh for each pass.
      int xa = 0, na = width, xb = 0, nb = width;
      image->GetRowClipped(&xa, i, &na, a.data());
      image->GetRowClipped(&xb, height - 1 - i, &nb, b.data());
      // Both rows must be in the buffers before either is written, or one would be lost.
      image->PutRow(0, i, width, b.data());
      image->PutRow(0, height - 1 - i, width, a.data());
    }
    return;
  }
  for (int y = 0; y < height; ++y)
  {
    int x = 0, n = width;
    image->GetRowClipped(&x, y, &n, a.data());
    ReversePixelsInto(b.data(), a.data(), width, bpp);
    image->PutRow(0, y, width, b.data());
  }
}

// Fills dst, already created at the wanted size and with the depth of src, from the whole of src.
// Returns 0, or -1 for missing or empty images, differing or unsupported depths, or a failed
// buffer allocation.
int CPaintContext::ScaleImage(CTiledImage* src, CTiledImage* dst, int flags)
{
  if (!src || !dst || src->m_nBits != dst->m_nBits)
    return -1;
  const int bits = src->m_nBits;
  if (bits != 1 && bits != 8 && bits != 24)
    return -1;
  const int srcW = src->m_nWidth, srcH = src->m_nHeight, dstW = dst->m_nWidth, dstH = dst->m_nHeight;
  if (srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0)
    return -1;
  // Source pixels per destination pixel: above 1 shrinks, below 1 enlarges. The two axes are
  // independent, so proportions may change.
  const double xscale = static_cast<double>(srcW) / dstW, yscale = static_cast<double>(srcH) / dstH;
  // Indexed pixels cannot be blended: only 24-bit images interpolate.
  const bool interpolate = bits == 24 && (flags & SCALE_INTERPOLATE);
  const int bpp = src->GetBytesPerPixel();

  std::vector<int> columns;
  if (!BuildColumnTable(columns, dstW, xscale, srcW))
    return -1;
  std::vector<BYTE> row, below, out;
  try
  {
    row.resize(static_cast<std::size_t>(srcW) * bpp + 16);
    // Without interpolation the lower row is never read; the loop then passes row in its place.
    below.resize(interpolate ? row.size() : 0);
    out.resize(static_cast<std::size_t>(dstW) * bpp + 16);
  }
  catch (const std::bad_alloc&)
  {
    return -1;
  }

  // The progress window only shows; Esc does not stop a resampling.
  const std::string caption = LoadString(IDS_ZOOM);
  std::unique_ptr<CTimedProgressCtrl> progress;
  if (flags & SCALE_PROGRESS)
    progress = std::make_unique<CTimedProgressCtrl>(dstH, caption.c_str());
  // No row is loaded yet, so the first pass reads one. When enlarging, neighbouring destination
  // rows share a source row: 2 rows scaled to 4 use 0, 0, 1, 1 and need only two loads.
  int loadedRow = -1;
  for (int j = 0; j < dstH; ++j)
  {
    if (progress)
      progress->Step(j);
    const double sy = j * yscale;
    const int srcRow = std::min(static_cast<int>(sy), srcH - 1);
    if (srcRow != loadedRow)
    {
      src->ReadRow(row.data(), srcRow);
      if (interpolate)
        src->ReadRow(below.data(), srcRow + 1 < srcH ? srcRow + 1 : srcRow);
      loadedRow = srcRow;
    }
    ResampleRow(row.data(), interpolate ? below.data() : row.data(), out.data(), dstW, bpp, xscale, sy - srcRow,
                columns, interpolate, srcW - 1);
    dst->WriteRow(out.data(), j);
  }
  return 0;
}

// The same resampling between plain memory buffers, with strides in bytes. Shows no progress,
// whatever the flags. Returns 0, or -1 for rejected arguments or a failed column table.
int CPaintContext::ScaleBuffer(const BYTE* src, int x0, int y0, int x1, int y1, int srcStride, int srcRows, int bits,
                               BYTE* dst, int dstWidth, int dstHeight, int dstStride, int flags)
{
  // The source rectangle is x0..x1-1, y0..y1-1; it and the destination must
  // lie inside their buffers.
  const int bpp = bits == 24 ? 3 : (bits == 1 || bits == 8) ? 1 : 0;
  // The byte widths are multiplied in 64 bits, so a huge column number cannot overflow and slip
  // past the stride test.
  if (!src || !dst || bpp == 0 || x0 < 0 || y0 < 0 || x1 <= x0 || y1 <= y0 || y1 > srcRows || dstWidth <= 0 ||
      dstHeight <= 0 || static_cast<std::int64_t>(x1) * bpp > srcStride ||
      static_cast<std::int64_t>(dstWidth) * bpp > dstStride)
    return -1;
  const int srcW = x1 - x0, srcH = y1 - y0;
  const double xscale = static_cast<double>(srcW) / dstWidth, yscale = static_cast<double>(srcH) / dstHeight;
  // Unlike in ScaleImage, one-byte pixels are blended too when the flag is set, so it suits bytes
  // that are levels, not palette indices.
  const bool interpolate = (flags & SCALE_INTERPOLATE) != 0;

  std::vector<int> columns;
  if (!BuildColumnTable(columns, dstWidth, xscale, srcW))
    return -1;
  // The right neighbour may lie beyond the rectangle, as far as the stride.
  const int rightLimit = srcStride / bpp - 1 - x0;
  for (int j = 0; j < dstHeight; ++j)
  {
    const double sy = j * yscale;
    const int srcRow = std::min(static_cast<int>(sy), srcH - 1);
    // The row pointer starts at x0, so columns and rightLimit count from there. With a stride of
    // 30, 3 bytes per pixel and x0 = 2, the limit is 7, which is column 9 of the buffer.
    const BYTE* row = src + static_cast<std::size_t>(y0 + srcRow) * srcStride + static_cast<std::size_t>(x0) * bpp;
    // The lower neighbour may lie below the rectangle as long as the buffer has that row. With y1
    // = 10 and 20 source rows, row 9 blends with row 10; only the buffer's last row repeats
    // itself.
    const int belowRow = y0 + srcRow + 1 < srcRows ? y0 + srcRow + 1 : y0 + srcRow;
    const BYTE* below = src + static_cast<std::size_t>(belowRow) * srcStride + static_cast<std::size_t>(x0) * bpp;
    ResampleRow(row, below, dst + static_cast<std::size_t>(j) * dstStride, dstWidth, bpp, xscale, sy - srcRow, columns,
                interpolate, rightLimit);
  }
  return 0;
}
