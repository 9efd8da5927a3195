// Fuzz targets raw_pcx and raw_zus: the raw cache converters of the print
// pipeline (CImageFile::ConvertPcxToRaw and ConvertZusToRaw), which stream a
// source file row by row into a .zut.
//
// A conversion that succeeded leaves a .zut whose header has the source's
// size and whose rows are all there. For PCX sources, whose cache holds
// colours, the cache shows what opening the source shows: the colour of
// every pixel of the loaded layer (1-bit layers in their layer colour on
// white).
#include "fuzz/FuzzSupport.h"
#include "fuzz/RowReports.h"

#include "fileio/ImageFile.h"

#include <filesystem>
#include <memory>
#include <string>

using namespace fuzzsupport;

namespace {

constexpr std::int64_t kMaxComparedPixels = std::int64_t(2) << 20;

// Red, green, blue of every pixel as the loaded layer shows it.
std::vector<BYTE> ColoursOf(CTiledImage& image)
{
  std::vector<BYTE> stored = PixelsOf(image);
  const std::size_t n = static_cast<std::size_t>(image.m_nWidth) * image.m_nHeight;
  std::vector<BYTE> rgb(3 * n);
  for (std::size_t i = 0; i < n; ++i)
  {
    if (image.m_nBits == 24)
    {
      rgb[3 * i] = stored[3 * i + 2];
      rgb[3 * i + 1] = stored[3 * i + 1];
      rgb[3 * i + 2] = stored[3 * i];
      continue;
    }
    const RGBQUAD& q = image.m_pPalette[stored[i]];
    rgb[3 * i] = q.rgbRed;
    rgb[3 * i + 1] = q.rgbGreen;
    rgb[3 * i + 2] = q.rgbBlue;
  }
  return rgb;
}

int Convert(const std::string& ext, const std::uint8_t* data, std::size_t size)
{
  if (size > kMaxImageInput)
    return 0;
  StartTileMemory();
  const std::string source = PrivatePath("input." + ext);
  static const std::string raw = PrivatePath("cache.zut");
  WriteFile(source, data, size);
  std::error_code ec;
  std::filesystem::remove(raw, ec);

  RowReports reports;
  bool converted = Accepts(
    [&] {
      CImageFile file;
      if (ext == "pcx")
        file.ConvertPcxToRaw(source.c_str(), raw.c_str());
      else
        file.ConvertZusToRaw(source.c_str(), raw.c_str(), reports.Listener());
    },
    kImageFileIds);
  if (!converted)
  {
    Check(!std::filesystem::exists(raw, ec), "a conversion that failed leaves a cache file");
    return 0;
  }

  CImageFile header, cache;
  Check(Accepts([&] { header.ReadHeaderInfo(source.c_str(), 0); }, kImageFileIds),
        "a converted source has no readable header");
  Check(Accepts([&] { cache.ReadRawInfo(raw.c_str()); }, kImageFileIds), "the converter wrote an unreadable cache");
  Check(cache.m_nWidth == header.m_nWidth && cache.m_nHeight == header.m_nHeight,
        "the cache has another size than its source");
  const std::int64_t bpp = cache.m_RawHeader.nBytesPerPixel;
  const std::int64_t pixels = std::int64_t(cache.m_nWidth) * cache.m_nHeight;
  Check(std::int64_t(std::filesystem::file_size(raw, ec)) == RAW_HEADER_SIZE + pixels * bpp,
        "the cache file does not hold every row");
  if (ext != "pcx")
    reports.CheckAgainst(std::uintmax_t(cache.m_nWidth) * std::uintmax_t(bpp), cache.m_nHeight, true);

  if (ext != "pcx" || pixels > kMaxComparedPixels)
    return 0;
  Check(bpp == 3, "a colour cache without three bytes a pixel");
  CTiledImage layer;
  if (!Accepts([&] { layer.LoadFile(source.c_str()); }, kImageFileIds))
    return 0;
  std::unique_ptr<CRawImage> rect;
  Check(Accepts([&] { rect = CImageFile().ReadRect(raw.c_str(), 0, 0, cache.m_nWidth - 1, cache.m_nHeight - 1); },
                kImageFileIds),
        "the cache cannot be read back");
  std::vector<BYTE> shown = ColoursOf(layer);
  Check(std::equal(shown.begin(), shown.end(), rect->m_pBits.get()), "the cache shows other colours than the layer");
  return 0;
}

} // namespace

ORVO_FUZZ_TARGET_WITH(raw_pcx, Convert, "pcx")
ORVO_FUZZ_TARGET_WITH(raw_zus, Convert, "zus")
