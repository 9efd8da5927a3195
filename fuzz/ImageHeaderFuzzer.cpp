// Fuzz targets header_<ext>: the header read of one format
// (CImageFile::ReadHeaderInfo, the format chosen by the extension), which the
// file dialogs and the print job run on every file they show.
//
// A header read that succeeded reports a size, and when the whole file also
// loads, the load has that size: the dialogs size their previews and the job
// its placement by what the header read says.
#include "fuzz/FuzzSupport.h"

#include "fileio/ImageFile.h"
#include "imaging/AppState.h"
#include "tests/support/SourceTree.h"

#include <cstdint>
#include <string>

using namespace fuzzsupport;

namespace {

// A cut JPEG loads, the decoder filling what the file lacks, so the load
// that checks the header's size takes time by the size claimed, not by the
// file's bytes: larger claims are not loaded.
constexpr std::int64_t kMaxJpegPixels = std::int64_t(4) << 20;

int ReadHeader(const std::string& ext, const std::uint8_t* data, std::size_t size)
{
  if (size > kMaxImageInput)
    return 0;
  StartTileMemory();
  // CMYK JPEG files convert through the profiles beside the program: the
  // source tree's.
  static const bool profiles = [] {
    AppState().m_szAppDir = ShippedResource();
    return true;
  }();
  (void)profiles;
  const std::string path = PrivatePath("input." + ext);
  WriteFile(path, data, size);

  CImageFile header;
  if (!Accepts([&] { header.ReadHeaderInfo(path.c_str(), 0); }, kImageFileIds))
    return 0;
  Check(header.m_nWidth > 0 && header.m_nHeight > 0, "a header read without a size");
  // The raw cache has no whole-image load.
  if (ext == "zut" || (ext == "jpg" && std::int64_t(header.m_nWidth) * header.m_nHeight > kMaxJpegPixels))
    return 0;
  CTiledImage image;
  if (Accepts([&] { image.LoadFile(path.c_str()); }, kImageFileIds))
    Check(image.m_nWidth == header.m_nWidth && image.m_nHeight == header.m_nHeight,
          "the header read and the load disagree on the size");
  return 0;
}

} // namespace

ORVO_FUZZ_TARGET_WITH(header_pcx, ReadHeader, "pcx")
ORVO_FUZZ_TARGET_WITH(header_bmp, ReadHeader, "bmp")
ORVO_FUZZ_TARGET_WITH(header_c08, ReadHeader, "c08")
ORVO_FUZZ_TARGET_WITH(header_tif, ReadHeader, "tif")
ORVO_FUZZ_TARGET_WITH(header_zus, ReadHeader, "zus")
ORVO_FUZZ_TARGET_WITH(header_zuf, ReadHeader, "zuf")
ORVO_FUZZ_TARGET_WITH(header_zut, ReadHeader, "zut")
ORVO_FUZZ_TARGET_WITH(header_jpg, ReadHeader, "jpg")
