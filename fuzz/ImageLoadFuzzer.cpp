// Fuzz targets load_<ext>: opening an image file of one format, as the
// program does (CTiledImage::LoadFile, the format chosen by the extension).
//
// After a load that succeeded:
//  - the image has a size and a depth the image model takes, and every pixel
//    can be read (a tiled file's tiles are read on demand and may still be
//    refused as bad data);
//  - a reduced load (file-dialog preview) accepts the file too; its size is
//    the full size divided by the reduction factor, and without reduction
//    it holds the same pixels;
//  - for formats the program also writes, saving the image in the same
//    format and loading it again gives the same size, depth, pixels and
//    palette.
#include "fuzz/FuzzSupport.h"

#include "fileio/IccTiffReader.h"
#include "fileio/ImageFile.h"
#include "imaging/AppState.h"
#include "tests/support/SourceTree.h"

#include <cstring>
#include <string>

using namespace fuzzsupport;

namespace {

// Images larger than this (from a small run-length coded file) are only
// checked at their first and last rows, to keep each input fast.
constexpr std::int64_t kMaxCheckedBytes = std::int64_t(32) << 20;

// A cut JPEG loads, the decoder filling what the file lacks, so its work
// grows with the size the header claims and not with the file's bytes:
// larger claims are read only as far as the header.
constexpr std::int64_t kMaxJpegPixels = std::int64_t(4) << 20;

std::int64_t StoredBytes(const CTiledImage& image)
{
  return std::int64_t(image.m_nWidth) * image.m_nHeight * image.GetBytesPerPixel();
}

// Sets a load-mode flag for one load, cleared however the load ends.
class CLoadMode
{
public:
  explicit CLoadMode(BOOL& flag) : m_flag(flag) { m_flag = TRUE; }
  ~CLoadMode() { m_flag = FALSE; }
  CLoadMode(const CLoadMode&) = delete;
  CLoadMode& operator=(const CLoadMode&) = delete;

private:
  BOOL& m_flag;
};

bool SamePalette(const std::string& ext, const CTiledImage& a, const CTiledImage& b)
{
  if (a.m_nBits != 8)
    return true;
  // A C08 file holds the format's 16 fixed colours at 240..255, whatever
  // the layer shows there.
  const int entries = ext == "c08" ? 240 : 256;
  for (int i = 0; i < entries; ++i)
    if (a.m_pPalette[i].rgbRed != b.m_pPalette[i].rgbRed || a.m_pPalette[i].rgbGreen != b.m_pPalette[i].rgbGreen ||
        a.m_pPalette[i].rgbBlue != b.m_pPalette[i].rgbBlue)
      return false;
  return true;
}

void CheckReducedLoad(const std::string& ext, const std::string& path, const CTiledImage& full,
                      const std::vector<BYTE>* fullPixels)
{
  CTiledImage reduced;
  bool loaded = false;
  {
    CLoadMode preview(g_bPreviewLoad);
    loaded = Accepts([&] { reduced.LoadFile(path.c_str()); }, kImageFileIds);
  }
  Check(loaded, "a reduced load refuses a file the full load accepts");
  // A .zus file shows its stored preview instead, of its own size.
  if (ext == "zus")
    return;
  // Only these loaders reduce; the others load the whole image whatever the flag.
  const bool reduces = ext == "pcx" || ext == "bmp" || ext == "tif" || ext == "jpg";
  // Colour TIFF files are reduced by the colour-managed reader's own
  // thumbnail limit; 1- and 8-bit ones by the own reader's.
  const int factor = ext == "tif" && full.m_nBits == 24 ? CIccTiffReader::ReducedStep(full.m_nWidth, full.m_nHeight, false)
                     : reduces ? CImageFile::ComputeLoadScale(full.m_nWidth, full.m_nHeight, full.m_nBits)
                               : 1;
  Check(reduced.m_nBits == full.m_nBits, "a reduced load changes the depth");
  Check(reduced.m_nWidth == std::max(1, full.m_nWidth / factor) &&
          reduced.m_nHeight == std::max(1, full.m_nHeight / factor),
        "a reduced load has another size than the reduction factor gives");
  if (factor == 1 && fullPixels)
  {
    std::vector<BYTE> pixels;
    if (Accepts([&] { pixels = PixelsOf(reduced); }, kImageFileIds))
      Check(pixels == *fullPixels && SamePalette(ext, full, reduced), "a load without reduction differs from the full load");
  }
}

void CheckSaveAndReload(const std::string& ext, CTiledImage& image, const std::vector<BYTE>& pixels)
{
  const std::string copy = PrivatePath("copy." + ext);
  bool saved = Accepts(
    [&] {
      if (ext == "zuf")
        CImageFile().SaveZuf(copy.c_str(), &image, 2); // a copy; the image stays bound to its file
      else
        CImageFile().Save(copy.c_str(), &image, 0);
    },
    kImageFileIds);
  if (!saved)
    return;
  CTiledImage back;
  bool reloaded = Accepts([&] { back.LoadFile(copy.c_str()); }, kImageFileIds);
  Check(reloaded, "a file the program wrote cannot be opened again");
  Check(back.m_nWidth == image.m_nWidth && back.m_nHeight == image.m_nHeight && back.m_nBits == image.m_nBits,
        "save and load change the size or the depth");
  std::vector<BYTE> backPixels;
  Check(Accepts([&] { backPixels = PixelsOf(back); }, kImageFileIds), "a file the program wrote has unreadable tiles");
  Check(backPixels == pixels, "save and load change the pixels");
  Check(SamePalette(ext, image, back), "save and load change the palette");
}

int LoadImage(const std::string& ext, const std::uint8_t* data, std::size_t size)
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

  if (ext == "jpg")
  {
    CImageFile header;
    if (!Accepts([&] { header.ReadHeaderInfo(path.c_str(), 0); }, kImageFileIds) ||
        std::int64_t(header.m_nWidth) * header.m_nHeight > kMaxJpegPixels)
      return 0;
  }
  CTiledImage image;
  if (!Accepts([&] { image.LoadFile(path.c_str()); }, kImageFileIds))
    return 0;
  Check(image.m_bTilesAllocated && image.m_nWidth > 0 && image.m_nHeight > 0, "a loaded image without pixels");
  Check(image.m_nBits == 1 || image.m_nBits == 8 || image.m_nBits == 24, "a loaded image of a depth nothing draws");

  if (StoredBytes(image) > kMaxCheckedBytes)
  {
    std::vector<BYTE> row(static_cast<std::size_t>(image.m_nWidth) * 3);
    Accepts(
      [&] {
        image.ReadRow(row.data(), 0);
        image.ReadRow(row.data(), image.m_nHeight - 1);
      },
      kImageFileIds);
    CheckReducedLoad(ext, path, image, nullptr);
    return 0;
  }
  std::vector<BYTE> pixels;
  const bool readable = Accepts([&] { pixels = PixelsOf(image); }, kImageFileIds);
  CheckReducedLoad(ext, path, image, readable ? &pixels : nullptr);
  if (readable && ext != "zus")
    CheckSaveAndReload(ext, image, pixels);
  return 0;
}

} // namespace

ORVO_FUZZ_TARGET_WITH(load_pcx, LoadImage, "pcx")
ORVO_FUZZ_TARGET_WITH(load_bmp, LoadImage, "bmp")
ORVO_FUZZ_TARGET_WITH(load_c08, LoadImage, "c08")
ORVO_FUZZ_TARGET_WITH(load_tif, LoadImage, "tif")
ORVO_FUZZ_TARGET_WITH(load_zus, LoadImage, "zus")
ORVO_FUZZ_TARGET_WITH(load_zuf, LoadImage, "zuf")
ORVO_FUZZ_TARGET_WITH(load_jpg, LoadImage, "jpg")
ORVO_FUZZ_TARGET_WITH(load_psd, LoadImage, "psd")
