// Fuzz target: the colour-managed TIFF reader (CIccTiffReader) with every
// layout libtiff reads, embedded profiles included: the whole load, a
// thumbnail load and the raw cache conversion.
//
// After a load that succeeded the layer is 24-bit of the file's size (the
// thumbnail of the size its step gives) and every pixel can be read; a raw
// cache file that was written holds its header and every row, and none is
// left behind by a conversion that failed.
#include "fuzz/FuzzSupport.h"
#include "fuzz/RowReports.h"

#include "fileio/IccTiffReader.h"
#include "fileio/RawImage.h"

#include <filesystem>
#include <string>

using namespace fuzzsupport;

namespace {

// Images larger than this (from a small compressed file) are not loaded
// whole, to keep each input fast.
constexpr std::int64_t kMaxPixels = std::int64_t(4) << 20;

} // namespace

ORVO_FUZZ_TARGET(icc_tiff)
{
  if (size > kMaxImageInput)
    return 0;
  StartTileMemory();
  static const std::string path = PrivatePath("input.tif");
  static const std::string raw = PrivatePath("output.zut");
  WriteFile(path, data, size);

  int width = 0, height = 0;
  {
    CIccTiffReader probe;
    probe.Open(path.c_str());
    width = static_cast<int>(probe.m_nWidth);
    height = static_cast<int>(probe.m_nHeight);
    if (!probe.m_pTiff || std::int64_t(width) * height > kMaxPixels)
      return 0;
  }
  CTiledImage image;
  CIccTiffReader reader;
  reader.m_bShowProgress = FALSE;
  int fw = 0, fh = 0;
  if (Accepts([&] { reader.LoadImage(path.c_str(), &image, &fw, &fh); }, kImageFileIds))
  {
    Check(image.m_nBits == 24 && image.m_nWidth == width && image.m_nHeight == height && fw == width &&
            fh == height,
          "a colour-managed load of another size or depth than the file's");
    Accepts([&] { PixelsOf(image); }, kImageFileIds);
  }

  CTiledImage thumbnail;
  CIccTiffReader small;
  small.m_bThumbnailLoad = TRUE;
  if (Accepts([&] { small.LoadImage(path.c_str(), &thumbnail, nullptr, nullptr); }, kImageFileIds))
  {
    const int step = CIccTiffReader::ReducedStep(width, height, false);
    Check(thumbnail.m_nWidth == std::max(1, width / step) && thumbnail.m_nHeight == std::max(1, height / step),
          "a thumbnail of another size than its step gives");
  }

  std::error_code ec;
  std::filesystem::remove(raw, ec);
  CIccTiffReader converter;
  converter.m_bShowProgress = FALSE;
  BOOL written = FALSE;
  RowReports reports;
  Accepts([&] { written = converter.ConvertToRaw(path.c_str(), raw.c_str(), reports.Listener()); }, kImageFileIds);
  const bool exists = std::filesystem::exists(raw, ec);
  Check(written == (exists ? TRUE : FALSE), "a raw cache file left by a failed conversion, or none by one that worked");
  std::uintmax_t pixelBytes = 3;
  if (exists)
  {
    const std::uintmax_t bytes = std::filesystem::file_size(raw, ec);
    const std::uintmax_t rgb = RAW_HEADER_SIZE + std::uintmax_t(width) * height * 3;
    const std::uintmax_t ink = RAW_HEADER_SIZE + std::uintmax_t(width) * height * 4;
    Check(bytes == rgb || bytes == ink, "a raw cache file without every row");
    pixelBytes = bytes == ink ? 4 : 3;
  }
  reports.CheckAgainst(std::uintmax_t(width) * pixelBytes, height, exists);
  return 0;
}
