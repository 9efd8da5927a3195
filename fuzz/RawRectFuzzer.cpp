// Fuzz targets rect_zut and rect_bmp: the rectangle reader of the print
// pipeline (CImageFile::ReadRect into a CRawImage), over a raw cache (.zut)
// or a BMP file.
//
// Input: 4 bytes that place the rectangle, then the file. Each corner lies
// within 64 pixels of the image's left or top edge or of its right or bottom
// edge, and the sides run from -15 (an empty rectangle) to 240, so
// rectangles cross every edge without asking for much memory.
//
// A rectangle that was read holds exactly its width x height pixels (every
// byte is touched, so a short buffer shows), and agrees with the same part of
// a read of the whole image: pixels inside the image are the image's, the
// rest is the fill (white for BMP, zero for the raw cache).
#include "fuzz/FuzzSupport.h"

#include "fileio/ImageFile.h"

#include <memory>
#include <string>

using namespace fuzzsupport;

namespace {

// Whole images larger than this are not read for the comparison.
constexpr std::int64_t kMaxWholeBytes = std::int64_t(8) << 20;

int Place(BYTE b, int extent)
{
  return ((b & 0x80) ? extent : 0) + (b & 0x7F) - 64;
}

int ReadRect(const std::string& ext, const std::uint8_t* data, std::size_t size)
{
  if (size < 4 || size > kMaxImageInput)
    return 0;
  StartTileMemory();
  const std::string path = PrivatePath("input." + ext);
  WriteFile(path, data + 4, size - 4);

  int width = 0, height = 0;
  {
    CImageFile info;
    if (Accepts([&] { info.ReadHeaderInfo(path.c_str(), 0); }, kImageFileIds))
    {
      width = info.m_nWidth;
      height = info.m_nHeight;
    }
  }
  const int x0 = Place(data[0], width), y0 = Place(data[1], height);
  const int x1 = x0 + data[2] - 16, y1 = y0 + data[3] - 16;

  std::unique_ptr<CRawImage> rect;
  if (!Accepts([&] { rect = CImageFile().ReadRect(path.c_str(), x0, y0, x1, y1); }, kImageFileIds))
    return 0;
  Check(rect != nullptr, "a rectangle read returns nothing");
  const int w = std::max(0, x1 - x0 + 1), h = std::max(0, y1 - y0 + 1);
  Check(rect->m_nWidth == w && rect->m_nHeight == h, "the rectangle read has another size than asked");
  Check(rect->m_nBytesPerPixel >= 1 && rect->m_nBytesPerPixel <= RAW_MAX_BYTES_PER_PIXEL,
        "the rectangle read has a pixel size nothing takes");
  const std::size_t bytes = rect->GetPixelBytes();
  Check(bytes == 0 || rect->m_pBits != nullptr, "a rectangle read without pixels");
  TouchAll(rect->m_pBits.get(), bytes);

  const std::int64_t bpp = rect->m_nBytesPerPixel;
  if (w == 0 || h == 0 || width <= 0 || height <= 0 || std::int64_t(width) * height * bpp > kMaxWholeBytes)
    return 0;
  std::unique_ptr<CRawImage> whole;
  Check(Accepts([&] { whole = CImageFile().ReadRect(path.c_str(), 0, 0, width - 1, height - 1); }, kImageFileIds),
        "the whole image cannot be read where a part of it can");
  Check(whole->m_nBytesPerPixel == bpp, "two reads of one file disagree on the pixel size");
  const BYTE fill = ext == "bmp" ? 0xFF : 0x00;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
    {
      const int sx = x0 + x, sy = y0 + y;
      const bool inside = sx >= 0 && sx < width && sy >= 0 && sy < height;
      const BYTE* got = rect->m_pBits.get() + (std::int64_t(y) * w + x) * bpp;
      const BYTE* want = inside ? whole->m_pBits.get() + (std::int64_t(sy) * width + sx) * bpp : nullptr;
      for (std::int64_t k = 0; k < bpp; ++k)
        Check(got[k] == (inside ? want[k] : fill), "a rectangle differs from the same part of the whole image");
    }
  return 0;
}

} // namespace

ORVO_FUZZ_TARGET_WITH(rect_zut, ReadRect, "zut")
ORVO_FUZZ_TARGET_WITH(rect_bmp, ReadRect, "bmp")
