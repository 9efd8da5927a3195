#include "imaging/ClipboardDib.h"

#include "imaging/TiledImage.h"
#include "platform/core/ByteOrder.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

int PaletteEntries(int bits)
{
  return bits == 1 ? 2 : bits == 8 ? 256 : 0;
}

// Where the pixels of a bitmap end, counted from its start: the header, C
// colour-table entries and height rows of the width's stride. False when a
// header from another program asks for more than 64 bits hold. *pixelBytes
// is the size of the rows alone.
bool DibEnd(std::uint64_t header, std::uint64_t colours, long long width, long long height, int bits,
            std::uint64_t* pixelBytes, std::uint64_t* end)
{
  if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
    return false;
  const auto stride = static_cast<std::uint64_t>(DibStride(width, bits)); // below 2^50
  return !__builtin_mul_overflow(stride, static_cast<std::uint64_t>(height), pixelBytes) &&
         !__builtin_add_overflow(header + 4 * colours, *pixelBytes, end);
}

} // namespace

long long DibStride(long long width, int bits)
{
  return ((width * bits + 31) / 32) * 4;
}

void PutDibHeader(BYTE* p, int width, int height, int bits, DWORD sizeImage, LONG pelsPerMeter)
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

std::vector<BYTE> ImageToClipboardDib(CTiledImage* img, DWORD* stamp, long long physMemory, DWORD tick)
{
  if (!img)
    return {};
  const int bits = img->m_nBits;
  const int P = PaletteEntries(bits);
  const long long stride = DibStride(img->m_nWidth, bits);
  const long long S = stride * img->m_nHeight;
  const LONG pels = img->m_pDibHeader ? img->m_pDibHeader->biXPelsPerMeter : 0;
  *stamp = CLIP_STAMP;
  if (44 + 4LL * P + S > physMemory / 16 || S + 4 > std::numeric_limits<std::uint32_t>::max())
  {
    // Other programs get an 8 x 8 black square; the program keeps its own
    // copy, which the tick stamp names.
    *stamp = tick;
    std::vector<BYTE> dib(1132, 0);
    PutDibHeader(dib.data(), 8, 8, 8, 1132, pels);
    PutLE32(dib.data() + 1128, tick);
    return dib;
  }
  std::vector<BYTE> dib(static_cast<size_t>(44 + 4LL * P + S), 0);
  PutDibHeader(dib.data(), img->m_nWidth, img->m_nHeight, bits, static_cast<DWORD>(S + 4), pels);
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
  PutLE32(pixels + S, CLIP_STAMP);
  return dib;
}

bool IsOwnClipboardDib(const BYTE* dib, size_t size, DWORD stamp)
{
  if (!dib || size < 40 || GetLE32(dib) != 40)
    return false;
  const int bits = GetLE16(dib + 14);
  const DWORD used = GetLE32(dib + 32);
  std::uint64_t S = 0, at = 0;
  // The stamp is read only where the block holds it.
  if (!DibEnd(40, used ? used : PaletteEntries(bits), GetLE32s(dib + 4), GetLE32s(dib + 8), bits, &S, &at) ||
      at > size || size - at < 4)
    return false;
  return GetLE32(dib + 20) >= S + 4 && GetLE32(dib + at) == stamp;
}

ClipRead ClipboardDibToImage(const BYTE* dib, size_t size, DWORD stamp, std::unique_ptr<CTiledImage>* image,
                             std::unique_ptr<CTiledImage>* mask, int* messageId)
{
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
  if (IsOwnClipboardDib(dib, size, stamp))
    return ClipRead::Own;
  const long long w = GetLE32s(dib + 4);
  const long long hs = GetLE32s(dib + 8);
  const long long h = hs < 0 ? -hs : hs;
  const DWORD used = GetLE32(dib + 32);
  if (used > 256)
    return ClipRead::Refused;
  const long long C = used ? used : PaletteEntries(bits);
  const long long stride = DibStride(w, bits);
  // The block must hold what the header promises before anything is read.
  std::uint64_t S = 0, need = 0;
  if (!DibEnd(headerSize, static_cast<std::uint64_t>(C), w, h, bits, &S, &need) || need > size)
    return ClipRead::Refused;
  auto img = std::make_unique<CTiledImage>();
  img->Create(static_cast<int>(w), static_cast<int>(h), static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
  // A resolution outside what image files may carry (10..10000 dpi) is
  // not taken: the layer keeps its own, as a file's would.
  const LONG pels = GetLE32s(dib + 24);
  const long dpi = std::lround(pels * 0.0254);
  if (dpi >= 10 && dpi <= 10000)
    img->m_nDpi = static_cast<int>(dpi);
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
  PutLE32(file.data() + 10, 14 + GetLE32(dib.data()) + 4 * C);
  std::memcpy(file.data() + 14, dib.data(), dib.size());
  return file;
}

bool BmpFileToDib(const BYTE* file, size_t size, std::vector<BYTE>* dib)
{
  if (!file || size < 14 + 40 || file[0] != 'B' || file[1] != 'M')
    return false;
  dib->assign(file + 14, file + size);
  return true;
}
