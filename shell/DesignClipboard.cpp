/*
 * Builds, recognises and reads the bitmaps that Copy and Paste exchange with other programs. A
 * copy goes from ImageToClipboardDib to PutDibOnClipboard, which offers the same bytes privately
 * and as a BMP file; a paste goes from GetDibFromClipboard to ClipboardDibToImage. The stamp ties
 * the two directions together: the caller keeps the value handed out when copying and passes it
 * back when pasting, so that a match can be answered with the internal images. The paste tool
 * factory kept here is separate from the bitmap code.
 */
#include "shell/DesignClipboard.h"

#include "imaging/TiledImage.h"
#include "platform/core/ByteOrder.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Null until a factory is installed, so whoever fetches it must be ready for null.
PasteToolFactory g_pasteFactory = nullptr;

// Bytes in one row, rounded up to a multiple of four: 5 pixels at 24 bits are 120 bits, (120 + 31)
// / 32 = 4 words, so 16 bytes. The width is taken as 64 bits because width x bits can exceed 32
// bits.
long long Stride(long long width, int bits)
{
  return ((width * bits + 31) / 32) * 4;
}

// Colours a table has when the header's count is 0. Depths other than 1 and 8 give 0, which for 24
// bits means that the pixels follow the header directly.
int PaletteEntries(int bits)
{
  return bits == 1 ? 2 : bits == 8 ? 256 : 0;
}

// Writes exactly 40 bytes at p, field by field in little-endian order, so the result doesn't
// depend on structure packing. The colour count stays 0, which makes readers derive the table size
// from the depth.
void PutHeader(BYTE* p, int width, int height, int bits, DWORD sizeImage, LONG pelsPerMeter)
{
  PutLE32(p + 0, 40);
  PutLE32(p + 4, static_cast<std::uint32_t>(width));
  PutLE32(p + 8, static_cast<std::uint32_t>(height));
  PutLE16(p + 12, 1);
  PutLE16(p + 14, static_cast<std::uint32_t>(bits));
  PutLE32(p + 16, 0);
  PutLE32(p + 20, sizeImage);
  PutLE32(p + 24, static_cast<std::uint32_t>(pelsPerMeter));
  PutLE32(p + 28, static_cast<std::uint32_t>(pelsPerMeter));
  PutLE32(p + 32, 0);
  PutLE32(p + 36, 0);
}

// A foreign image of any format as a 24-bit packed bitmap.
std::vector<BYTE> QImageToDib(const QImage& source)
{
  const QImage img = source.convertToFormat(QImage::Format_RGB888);
  const int w = img.width(), h = img.height();
  const long long stride = Stride(w, 24);
  std::vector<BYTE> dib(40 + static_cast<size_t>(stride) * h);
  // The image size is given without the four stamp bytes, so IsOwnClipboardDib, which wants at
  // least S + 4 here, turns a converted foreign image down.
  PutHeader(dib.data(), w, h, 24, static_cast<DWORD>(stride * h), img.dotsPerMeterX());
  for (int k = 0; k < h; ++k)
  {
    // Rows are stored bottom-up, so output row 0 comes from the last image row.
    const uchar* src = img.constScanLine(h - 1 - k);
    BYTE* dst = dib.data() + 40 + static_cast<size_t>(stride) * k;
    for (int x = 0; x < w; ++x)
    {
      // The source holds red, green, blue; a bitmap holds blue, green, red.
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return dib;
}

} // namespace

std::vector<BYTE> ImageToClipboardDib(CTiledImage* img, DWORD* stamp, long long physMemory, DWORD tick)
{
  if (!img)
    return {};
  const int bits = img->m_nBits;
  const int P = PaletteEntries(bits);
  const long long stride = Stride(img->m_nWidth, bits);
  const long long S = stride * img->m_nHeight;
  const LONG pels = img->m_pDibHeader ? img->m_pDibHeader->biXPelsPerMeter : 0;
  *stamp = CLIP_STAMP;
  // 44 is the header plus the stamp. With 1 GiB of memory the limit is 64 MiB. The second test
  // keeps S + 4 within the header's 32-bit size field.
  if (44 + 4LL * P + S > physMemory / 16 || S + 4 > std::numeric_limits<std::uint32_t>::max())
  {
    // Other programs get an 8 x 8 black square; the program keeps its own
    // copy, which the tick stamp names.
    *stamp = tick;
    // 40 header bytes + 256 x 4 table bytes + 8 rows of 8 bytes + 4 stamp bytes = 1132, which puts
    // the stamp at 1128. The zero fill makes each table entry and each pixel black.
    std::vector<BYTE> dib(1132, 0);
    PutHeader(dib.data(), 8, 8, 8, 1132, pels);
    PutLE32(dib.data() + 1128, tick);
    return dib;
  }
  std::vector<BYTE> dib(static_cast<size_t>(44 + 4LL * P + S), 0);
  PutHeader(dib.data(), img->m_nWidth, img->m_nHeight, bits, static_cast<DWORD>(S + 4), pels);
  for (int i = 0; i < P; ++i)
  {
    const RGBQUAD& q = img->m_pPalette[i];
    BYTE* e = dib.data() + 40 + 4 * i;
    e[0] = q.rgbBlue;
    e[1] = q.rgbGreen;
    e[2] = q.rgbRed;
    e[3] = q.rgbReserved;
  }
  BYTE* pixels = dib.data() + 40 + 4 * P;
  // The bitmap packs 1-bit rows the way the tiles hold them.
  for (int k = 0; k < img->m_nHeight; ++k)
  {
    BYTE* dst = pixels + static_cast<size_t>(stride) * k;
    const int y = img->m_nHeight - 1 - k;
    if (bits == 1)
      img->ReadRowBits(dst, y);
    else
      img->ReadRow(dst, y);
  }
  // The stamp lies directly behind the last row, where IsOwnClipboardDib computes its place from
  // the header alone.
  PutLE32(pixels + S, CLIP_STAMP);
  return dib;
}

// Finds the stamp from the header's own figures and compares it. A header of another size, or a
// top-down bitmap with its negative height, can't be the program's own, since PutHeader is used
// here with 40 and positive heights.
bool IsOwnClipboardDib(const BYTE* dib, size_t size, DWORD stamp)
{
  if (!dib || size < 40 || GetLE32(dib) != 40)
    return false;
  const long long w = GetLE32s(dib + 4), h = GetLE32s(dib + 8);
  const int bits = GetLE16(dib + 14);
  if (w <= 0 || h <= 0)
    return false;
  const DWORD used = GetLE32(dib + 32);
  const long long C = used ? used : PaletteEntries(bits);
  const long long S = Stride(w, bits) * h;
  const long long at = 40 + 4 * C + S;
  // The order matters: the offset is compared with the block size before the stamp is read there.
  return GetLE32(dib + 20) >= S + 4 && at + 4 <= static_cast<long long>(size) && GetLE32(dib + at) == stamp;
}

ClipRead ClipboardDibToImage(const BYTE* dib, size_t size, DWORD stamp, std::unique_ptr<CTiledImage>* image,
                             std::unique_ptr<CTiledImage>* mask, int* messageId)
{
  // Both results are emptied first, so a refusal or an own bitmap leaves no image from an earlier
  // call behind.
  image->reset();
  mask->reset();
  *messageId = IDS_CLIPBOARD_DAMAGED;
  if (!dib || size < 40)
    return ClipRead::Refused;
  const DWORD headerSize = GetLE32(dib);
  if (headerSize < 40 || headerSize > size)
    return ClipRead::Refused;
  const int bits = GetLE16(dib + 14);
  // A compressed bitmap is not read; keeping the previous copy instead
  // would paste something else than what the user copied.
  if (GetLE32(dib + 16) != 0 || (bits != 1 && bits != 8 && bits != 24))
  {
    *messageId = IDS_ONLY_1_8_24_BITS;
    return ClipRead::Refused;
  }
  // Tested before any image is created: for an own bitmap both results stay empty and the caller
  // uses its internal copy.
  if (IsOwnClipboardDib(dib, size, stamp))
    return ClipRead::Own;
  const long long w = GetLE32s(dib + 4);
  const long long hs = GetLE32s(dib + 8);
  // A negative height marks top-down rows; the sign is kept in hs for the row order below.
  const long long h = hs < 0 ? -hs : hs;
  if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
    return ClipRead::Refused;
  const DWORD used = GetLE32(dib + 32);
  if (used > 256)
    return ClipRead::Refused;
  // A 24-bit bitmap may carry a colour table too. It is counted here so that the pixels are found
  // behind it, though its colours are not loaded.
  const long long C = used ? used : PaletteEntries(bits);
  const long long stride = Stride(w, bits);
  // The block must hold what the header promises before anything is read.
  const long long need = headerSize + 4 * C + stride * h;
  if (need > static_cast<long long>(size))
    return ClipRead::Refused;
  auto img = std::make_unique<CTiledImage>();
  img->Create(static_cast<int>(w), static_cast<int>(h), static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
  const LONG pels = GetLE32s(dib + 24);
  // Pixels per metre to dots per inch: 2835 x 0.0254 = 72.009, so 72. A missing or negative
  // resolution leaves the value the new image already has.
  const int dpi = static_cast<int>(std::lround(pels * 0.0254));
  if (dpi > 0)
    img->m_nDpi = dpi;
  const BYTE* table = dib + headerSize;
  for (long long i = 0; i < C && bits != 24; ++i)
    img->m_pPalette[i] = RGBQUAD{table[4 * i], table[4 * i + 1], table[4 * i + 2], 0};
  img->FillDibHeader(img->m_pDibHeader);
  const BYTE* pixels = table + 4 * C;
  for (long long k = 0; k < h; ++k)
  {
    const BYTE* src = pixels + stride * k;
    // Positive heights are stored bottom-up, negative ones top-down.
    const int y = static_cast<int>(hs > 0 ? h - 1 - k : k);
    if (bits == 1)
      img->WriteRowBits(src, y);
    else
      img->WriteRow(src, y);
  }
  auto m = std::make_unique<CTiledImage>();
  m->Create(static_cast<int>(w), static_cast<int>(h), 8, 0); // all selected
  *image = std::move(img);
  *mask = std::move(m);
  *messageId = 0;
  return ClipRead::Rebuilt;
}

// Puts the 14-byte file header before the unchanged bitmap, so the stamp travels at the end of the
// file and BmpFileToDib brings it back.
std::vector<BYTE> DibToBmpFile(const std::vector<BYTE>& dib)
{
  if (dib.size() < 40)
    return {};
  const int bits = GetLE16(dib.data() + 14);
  const DWORD used = GetLE32(dib.data() + 32);
  const DWORD C = used ? used : static_cast<DWORD>(PaletteEntries(bits));
  std::vector<BYTE> file(14 + dib.size());
  // BITMAPFILEHEADER: "BM", file size, two reserved words, pixel offset.
  file[0] = 'B';
  file[1] = 'M';
  PutLE32(file.data() + 2, static_cast<std::uint32_t>(file.size()));
  PutLE32(file.data() + 6, 0);
  // For an own 8-bit bitmap this is 14 + 40 + 4 x 256 = 1078.
  PutLE32(file.data() + 10, 14 + GetLE32(dib.data()) + 4 * C);
  std::memcpy(file.data() + 14, dib.data(), dib.size());
  return file;
}

bool BmpFileToDib(const BYTE* file, size_t size, std::vector<BYTE>* dib)
{
  // 54 bytes are the file header and the smallest bitmap header; the bitmap's own fields are left
  // for ClipboardDibToImage to check.
  if (!file || size < 14 + 40 || file[0] != 'B' || file[1] != 'M')
    return false;
  dib->assign(file + 14, file + size);
  return true;
}

// Looks at the offered types only, without fetching data, so GetDibFromClipboard can still fail
// after a true answer.
bool ClipboardHasBitmap()
{
  const QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  return data && (data->hasFormat(CLIP_MIME_PRIVATE) || data->hasFormat(CLIP_MIME_BMP) || data->hasImage());
}

bool PutDibOnClipboard(const std::vector<BYTE>& dib)
{
  QClipboard* cb = QGuiApplication::clipboard();
  if (!cb || dib.empty())
    return false;
  auto* data = new QMimeData;
  data->setData(CLIP_MIME_PRIVATE, QByteArray(reinterpret_cast<const char*>(dib.data()), static_cast<int>(dib.size())));
  const std::vector<BYTE> file = DibToBmpFile(dib);
  data->setData(CLIP_MIME_BMP, QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size())));
  // The clipboard takes ownership of data, so it must not be deleted here.
  cb->setMimeData(data);
  return true;
}

// Tries the types from the most to the least faithful: the private one and the BMP file can carry
// the stamp, while a decoded image has lost it. A BMP entry without a valid file start falls
// through to the image.
bool GetDibFromClipboard(std::vector<BYTE>* dib)
{
  const QClipboard* cb = QGuiApplication::clipboard();
  const QMimeData* data = cb ? cb->mimeData() : nullptr;
  if (!data)
    return false;
  if (data->hasFormat(CLIP_MIME_PRIVATE))
  {
    const QByteArray b = data->data(CLIP_MIME_PRIVATE);
    dib->assign(b.begin(), b.end());
    return true;
  }
  if (data->hasFormat(CLIP_MIME_BMP))
  {
    const QByteArray b = data->data(CLIP_MIME_BMP);
    if (BmpFileToDib(reinterpret_cast<const BYTE*>(b.constData()), static_cast<size_t>(b.size()), dib))
      return true;
  }
  if (data->hasImage())
  {
    const QImage img = qvariant_cast<QImage>(data->imageData());
    if (!img.isNull())
    {
      *dib = QImageToDib(img);
      return true;
    }
  }
  return false;
}

// Returns the previous factory so that a caller can put it back later.
PasteToolFactory SetPasteToolFactory(PasteToolFactory factory)
{
  PasteToolFactory old = g_pasteFactory;
  g_pasteFactory = factory;
  return old;
}

PasteToolFactory GetPasteToolFactory()
{
  return g_pasteFactory;
}
