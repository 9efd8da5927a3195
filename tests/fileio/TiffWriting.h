#pragma once
// TIFF fixtures written with libtiff itself, in any layout: strips or tiles,
// samples together or in planes, any compression libtiff writes, 1, 8 or 16
// bits, extra samples, a resolution and an embedded ICC profile. And the RGB
// that libtiff's RGBA interface reads from a file, as an oracle.
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

// How a test TIFF is laid out: what libtiff is told before the samples go in.
struct TIFFFILELAYOUT
{
  int width = 0;
  int height = 0;
  int samples = 3;      // per pixel, extra samples included
  int extra = 0;        // extra samples (the last ones), unassociated alpha
  int bits = 8;         // 1, 8 or 16
  int photometric = PHOTOMETRIC_RGB;
  int planar = PLANARCONFIG_CONTIG;
  int compression = COMPRESSION_NONE;
  int tile = 0;         // tile side (a multiple of 16); 0 for strips
  int rowsPerStrip = 0; // 0: libtiff's default
  float resolution = 0; // 0: no resolution tags
  int unit = RESUNIT_INCH;
  std::vector<std::uint8_t> icc;
};

// samples: 8-bit values, samples per pixel interleaved, rows top first (16-bit
// files store v x 257); for 1-bit files the packed rows, (width + 7) / 8
// bytes each. Returns false when libtiff refuses.
inline bool WriteTiffFile(const std::string& path, const TIFFFILELAYOUT& s, const std::vector<std::uint8_t>& samples)
{
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t)
    return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
  TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
  if (s.compression == COMPRESSION_JPEG)
  {
    TIFFSetField(t, TIFFTAG_JPEGQUALITY, 90);
    // RGB goes in; libtiff stores it as subsampled YCbCr.
    if (s.photometric == PHOTOMETRIC_YCBCR)
      TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  }
  if (s.extra > 0)
  {
    std::vector<std::uint16_t> kinds(static_cast<std::size_t>(s.extra), EXTRASAMPLE_UNASSALPHA);
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, s.extra, kinds.data());
  }
  if (s.resolution > 0)
  {
    TIFFSetField(t, TIFFTAG_XRESOLUTION, s.resolution);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, s.resolution);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, s.unit);
  }
  if (!s.icc.empty())
    TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(s.icc.size()), s.icc.data());
  const int bytes = s.bits / 8;
  const int planes = s.planar == PLANARCONFIG_SEPARATE ? s.samples : 1;
  const int perPixel = planes == 1 ? s.samples : 1;
  const std::size_t rowBytes =
    s.bits == 1 ? static_cast<std::size_t>(s.width + 7) / 8 : static_cast<std::size_t>(s.width) * perPixel * bytes;
  // One plane's row y in file form.
  auto planeRow = [&](int plane, int y, std::uint8_t* out) {
    if (s.bits == 1)
    {
      std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(y * rowBytes), rowBytes, out);
      return;
    }
    for (int x = 0; x < s.width; ++x)
      for (int c = 0; c < perPixel; ++c)
      {
        std::uint8_t v = samples[(static_cast<std::size_t>(y) * s.width + x) * s.samples + (planes == 1 ? c : plane)];
        std::uint8_t* d = out + (static_cast<std::size_t>(x) * perPixel + c) * bytes;
        if (bytes == 2)
        {
          std::uint16_t w = static_cast<std::uint16_t>(v * 257);
          std::memcpy(d, &w, 2);
        }
        else
          *d = v;
      }
  };
  bool ok = true;
  std::vector<std::uint8_t> row(rowBytes);
  if (s.tile == 0)
  {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip > 0 ? s.rowsPerStrip : TIFFDefaultStripSize(t, 0));
    for (int p = 0; p < planes && ok; ++p)
      for (int y = 0; y < s.height && ok; ++y)
      {
        planeRow(p, y, row.data());
        ok = TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(p)) >= 0;
      }
  }
  else
  {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, s.tile);
    const std::size_t pixelBytes = static_cast<std::size_t>(perPixel) * bytes;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(t)));
    for (int p = 0; p < planes && ok; ++p)
      for (int ty = 0; ty < s.height && ok; ty += s.tile)
        for (int tx = 0; tx < s.width && ok; tx += s.tile)
        {
          std::fill(tile.begin(), tile.end(), 0);
          for (int y = ty; y < std::min(ty + s.tile, s.height); ++y)
          {
            planeRow(p, y, row.data());
            const int cols = std::min(s.tile, s.width - tx);
            std::copy_n(row.begin() + static_cast<std::ptrdiff_t>(tx * pixelBytes), cols * pixelBytes,
                        tile.begin() + static_cast<std::ptrdiff_t>((y - ty) * s.tile * pixelBytes));
          }
          ok = TIFFWriteTile(t, tile.data(), static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), 0,
                             static_cast<std::uint16_t>(p)) >= 0;
        }
  }
  TIFFClose(t);
  return ok;
}
