// Fuzz target: the whole-file TIFF raster read (CImageFile::ReadTiffRaster),
// which hands a TIFF's pixels to callers that keep no tiled image.
//
// A raster that was read holds every row (each byte is touched, so a short
// buffer shows) and the same stored values and, for 8-bit files, the same
// palette as the own reader's whole-image load gives.
#include "fuzz/FuzzSupport.h"

#include "fileio/ImageFile.h"

#include <memory>
#include <string>

using namespace fuzzsupport;

namespace {

constexpr std::int64_t kMaxComparedPixels = std::int64_t(2) << 20;

} // namespace

ORVO_FUZZ_TARGET(tiff_raster)
{
  if (size > kMaxImageInput)
    return 0;
  StartTileMemory();
  static const std::string path = PrivatePath("input.tif");
  WriteFile(path, data, size);

  std::unique_ptr<BYTE[]> bits;
  std::unique_ptr<RGBQUAD[]> palette;
  int width = 0, height = 0, depth = 0, dpi = 0;
  if (!Accepts([&] { CImageFile().ReadTiffRaster(path.c_str(), &bits, &palette, &width, &height, &depth, &dpi); },
               kImageFileIds))
    return 0;
  Check(width > 0 && height > 0 && (depth == 1 || depth == 8 || depth == 24), "a raster of no size or depth");
  Check(bits != nullptr && (depth == 24 || palette != nullptr), "a raster without its pixels or palette");
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * depth + 7) / 8;
  TouchAll(bits.get(), rowBytes * static_cast<std::size_t>(height));

  if (std::int64_t(width) * height > kMaxComparedPixels)
    return 0;
  CTiledImage layer;
  // The own reader's whole-image load (opening a layer converts to 24 bits).
  if (!Accepts([&] { CImageFile().LoadTiff(path.c_str(), &layer); }, kImageFileIds))
    return 0;
  Check(layer.m_nWidth == width && layer.m_nHeight == height && layer.m_nBits == depth,
        "the raster and the layer disagree on size or depth");
  std::vector<BYTE> stored = PixelsOf(layer);
  const int bpp = depth == 24 ? 3 : 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
    {
      const BYTE* row = bits.get() + static_cast<std::size_t>(y) * rowBytes;
      const BYTE* px = &stored[(static_cast<std::size_t>(y) * width + x) * bpp];
      if (depth == 1)
        Check(((row[x / 8] >> (7 - x % 8)) & 1) == px[0], "the raster and the layer disagree on a pixel");
      else
        for (int k = 0; k < bpp; ++k)
          Check(row[static_cast<std::size_t>(x) * bpp + k] == px[k], "the raster and the layer disagree on a pixel");
    }
  if (depth == 8)
    for (int i = 0; i < 256; ++i)
      Check(palette[i].rgbRed == layer.m_pPalette[i].rgbRed && palette[i].rgbGreen == layer.m_pPalette[i].rgbGreen &&
              palette[i].rgbBlue == layer.m_pPalette[i].rgbBlue,
            "the raster and the layer disagree on the palette");
  return 0;
}
