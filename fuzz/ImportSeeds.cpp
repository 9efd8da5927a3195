// Seeds of the import readers' fuzz targets: JPEG (libjpeg's own encoder:
// baseline and progressive RGB, grey, Adobe CMYK), Photoshop files of every
// mode in raw and PackBits data, TIFF files of the layouts the colour-managed
// reader takes (libtiff's writer, one with an embedded profile), and ICC
// profiles made by Little CMS. Called by MakeCorpus.cpp.
#include "color/LittleCms.h"
#include "imaging/TiledImage.h"
#include "tests/support/SourceTree.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <tiffio.h>

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;
using PutSeed = std::function<void(const std::vector<std::string>&, const std::string&, const Bytes&)>;

namespace {

// A repeatable pattern that differs by column, row and channel, wrapping modulo 256: Sample(10, 3,
// 2) is 370 + 33 + 160 = 563, stored as 51.
BYTE Sample(int x, int y, int c)
{
  return static_cast<BYTE>(x * 37 + y * 11 + c * 80);
}

// Compresses a Sample pattern into memory. jpeg_std_error's default handler exits the process on a
// fatal error, so there is no failure result to check.
Bytes EncodeJpeg(int width, int height, int components, J_COLOR_SPACE space, bool progressive)
{
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = space;
  // The defaults depend on in_color_space and input_components, so those come first; quality,
  // progression and density come after, or this call would reset them.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  if (progressive)
    jpeg_simple_progression(&c);
  // Unit 2 is dots per centimetre, so 118 is about 300 dpi.
  c.density_unit = 2;
  c.X_density = c.Y_density = 118;
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * components);
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < components; ++k)
        row[static_cast<std::size_t>(x) * components + k] = Sample(x, y, k);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // out and size are final only after jpeg_finish_compress. The buffer comes from malloc and
  // outlives jpeg_destroy_compress, so it is copied and then freed here.
  Bytes bytes(out, out + size);
  std::free(out);
  return bytes;
}

// Appends the low 16 bits, high byte first; higher bits are dropped.
void Big16(Bytes& b, unsigned v)
{
  b.push_back(static_cast<BYTE>(v >> 8));
  b.push_back(static_cast<BYTE>(v));
}

void Big32(Bytes& b, unsigned v)
{
  Big16(b, v >> 16);
  Big16(b, v & 0xFFFF);
}

// A Photoshop file of one mode; PackBits rows are literal runs.
Bytes MakePsdSeed(int mode, int channels, int depth, bool packBits, bool resources)
{
  // A sample takes one byte at depth 8 and two at depth 16.
  const int w = 9, h = 5, bytes = depth / 8;
  Bytes f = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  Big16(f, static_cast<unsigned>(channels));
  Big32(f, h);
  Big32(f, w);
  Big16(f, static_cast<unsigned>(depth));
  Big16(f, static_cast<unsigned>(mode));
  if (mode == 2)
  {
    // Indexed mode carries a palette of 256 entries times 3 bytes; the other modes write a zero
    // length, since the field itself must be there.
    Big32(f, 768);
    for (int i = 0; i < 768; ++i)
      f.push_back(static_cast<BYTE>(i * 3));
  }
  else
    Big32(f, 0);
  Bytes res;
  if (resources)
  {
    // Each block is a signature, a 16-bit id (0x03ED is 1005), an empty name padded to two bytes,
    // a 32-bit length and the data. Both lengths, 16 and 2, are even, so no pad byte follows.
    const BYTE block1005[] = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16, 1, 44, 0, 0, 0, 1, 0, 1,
                              1, 44, 0, 0, 0, 1, 0, 1};
    const BYTE block1046[] = {'8', 'B', 'I', 'M', 0x04, 0x16, 0, 0, 0, 0, 0, 2, 0, 200};
    res.insert(res.end(), std::begin(block1005), std::end(block1005));
    res.insert(res.end(), std::begin(block1046), std::end(block1046));
  }
  // The length is written even when there are no resources. An empty layer section and the
  // compression code follow, in that fixed order.
  Big32(f, static_cast<unsigned>(res.size()));
  f.insert(f.end(), res.begin(), res.end());
  Big32(f, 0);
  Big16(f, packBits ? 1 : 0);
  const int rowBytes = w * bytes;
  // The byte counts of all rows of all channels precede the first row. A row is one control byte
  // plus its data: 10 at depth 8, 19 at depth 16.
  if (packBits)
    for (int i = 0; i < channels * h; ++i)
      Big16(f, static_cast<unsigned>(rowBytes + 1));
  for (int c = 0; c < channels; ++c)
    for (int y = 0; y < h; ++y)
    {
      // A PackBits control byte n announces n + 1 literal bytes, so 9 bytes are announced by 8.
      // One run holds at most 128 bytes, so a wider image would need several runs a row.
      if (packBits)
        f.push_back(static_cast<BYTE>(rowBytes - 1));
      for (int x = 0; x < rowBytes; ++x)
        f.push_back(Sample(x, y, c));
    }
  return f;
}

// A file that cannot be opened gives an empty vector.
Bytes ReadAll(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The layout of one TIFF seed. samples already includes the extra alpha channel, and tile is the
// side of a square tile, or 0 for strips.
struct TIFFSEED
{
  const char* name;
  int samples, extra, bits, photometric, planar, compression, tile;
  bool profile;
};

// Writes the file at path, then returns its bytes; the file itself stays there. The result is
// empty when it cannot be created.
Bytes MakeTiffSeed(const fs::path& path, const TIFFSEED& s, const Bytes& icc)
{
  const int w = 20, h = 12;
  TIFF* t = TIFFOpen(path.string().c_str(), "w");
  if (!t)
    return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
  TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 118.11f);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 118.11f);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
  // This is a setting of the JPEG codec, known to libtiff only once the compression is set. It
  // lets the rows be passed as RGB while the codec converts them to YCbCr.
  if (s.compression == COMPRESSION_JPEG)
    TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  if (s.extra)
  {
    std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
  }
  if (s.profile)
    TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
  // Separate planes hold one sample per pixel each; contiguous data is a single plane with all
  // samples interleaved.
  const int planes = s.planar == PLANARCONFIG_SEPARATE ? s.samples : 1;
  const int perPixel = planes == 1 ? s.samples : 1;
  // For 20 pixels, 1-bit data takes 3 bytes, contiguous 8-bit RGB 60, and one separate plane of it
  // 20.
  const std::size_t rowBytes = s.bits == 1 ? (w + 7) / 8 : static_cast<std::size_t>(w) * perPixel * s.bits / 8;
  std::vector<BYTE> row(rowBytes);
  auto fill = [&](int p, int y) {
    for (std::size_t i = 0; i < rowBytes; ++i)
      row[i] = Sample(static_cast<int>(i), y, p);
  };
  if (s.tile)
  {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, s.tile);
    // Tiles at the image's edge are stored at full size too: the 20 x 12 image with 16-pixel tiles
    // takes two, at tx 0 and 16, each of 16 x 16 x 5 samples x 2 bytes = 2560.
    std::vector<BYTE> tile(static_cast<std::size_t>(TIFFTileSize(t)));
    for (int p = 0; p < planes; ++p)
      for (int ty = 0; ty < h; ty += s.tile)
        for (int tx = 0; tx < w; tx += s.tile)
        {
          for (std::size_t i = 0; i < tile.size(); ++i)
            tile[i] = Sample(static_cast<int>(i) + tx, ty, p);
          TIFFWriteTile(t, tile.data(), static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty), 0,
                        static_cast<std::uint16_t>(p));
        }
  }
  else
  {
    // JPEG strips must span whole blocks, 16 rows with YCbCr's default 2 x 2 subsampling. The
    // other layouts get strips of 5, 5 and 2 rows, so the last one is short.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.compression == COMPRESSION_JPEG ? 16 : 5);
    // Planes are the outer loop because compressed strips have to be written row after row,
    // without jumping between planes.
    for (int p = 0; p < planes; ++p)
      for (int y = 0; y < h; ++y)
      {
        fill(p, y);
        TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(p));
      }
  }
  // Closing flushes the last strip and writes the directory, so the file can be read back only
  // after this.
  TIFFClose(t);
  return ReadAll(path);
}

// Takes ownership of the profile and closes it. The first save, with a null buffer, only asks for
// the size; a null handle or a failed query gives empty bytes.
Bytes SaveProfile(cmsHPROFILE h)
{
  cmsUInt32Number size = 0;
  Bytes bytes;
  if (h && cmsSaveProfileToMem(h, nullptr, &size) && size > 0)
  {
    bytes.resize(size);
    cmsSaveProfileToMem(h, bytes.data(), &size);
  }
  if (h)
    cmsCloseProfile(h);
  return bytes;
}

} // namespace

void WriteImportSeeds(const PutSeed& put, const fs::path& work)
{
  put({"load_jpg", "header_jpg"}, "rgb.jpg", EncodeJpeg(24, 16, 3, JCS_RGB, false));
  put({"load_jpg", "header_jpg"}, "progressive.jpg", EncodeJpeg(24, 16, 3, JCS_RGB, true));
  put({"load_jpg", "header_jpg"}, "grey.jpg", EncodeJpeg(16, 8, 1, JCS_GRAYSCALE, false));
  put({"load_jpg", "header_jpg"}, "cmyk.jpg", EncodeJpeg(16, 8, 4, JCS_CMYK, false));

  struct
  {
    const char* name;
    int mode, channels, depth;
    bool packBits, resources;
  } psd[] = {{"rgb.psd", 3, 3, 8, false, true},     {"cmyk-rle.psd", 4, 4, 8, true, false},
             {"indexed.psd", 2, 1, 8, false, true}, {"lab16-rle.psd", 9, 3, 16, true, false},
             {"grey16.psd", 1, 1, 16, false, true}, {"multi-rle.psd", 7, 4, 8, true, false}};
  for (const auto& p : psd)
    put({"load_psd"}, p.name, MakePsdSeed(p.mode, p.channels, p.depth, p.packBits, p.resources));

  // Kept in a variable because it is both a seed of its own and the profile embedded in the first
  // TIFF below.
  const Bytes srgb = SaveProfile(cmsCreate_sRGBProfile());
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  const Bytes grey = SaveProfile(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
  // Closing the grey profile does not free the curve passed to it, so that is done here.
  cmsFreeToneCurve(gamma);
  put({"icc_profile"}, "srgb.icm", srgb);
  put({"icc_profile"}, "grey.icm", grey);
  put({"icc_profile"}, "lab.icm", SaveProfile(cmsCreateLab2Profile(nullptr)));
  const fs::path cmyk = ShippedResource("profile/output/DefaultCMYK.icm");
  // Without this profile in the source tree the corpus simply has no CMYK profile seed.
  if (fs::exists(cmyk))
    put({"icc_profile"}, "cmyk.icm", ReadAll(cmyk));

  const TIFFSEED tiffs[] = {
    {"rgb-profile.tif", 3, 0, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 0, true},
    {"rgb-planar-lzw.tif", 3, 0, 8, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, COMPRESSION_LZW, 0, false},
    {"cmyk16-alpha-tiles.tif", 5, 1, 16, PHOTOMETRIC_SEPARATED, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, 16,
     false},
    {"bits1.tif", 1, 0, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, COMPRESSION_PACKBITS, 0, false},
    {"white-is-zero.tif", 1, 0, 8, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 0, false},
    {"ycbcr-jpeg.tif", 3, 0, 8, PHOTOMETRIC_YCBCR, PLANARCONFIG_CONTIG, COMPRESSION_JPEG, 0, false},
  };
  for (const auto& s : tiffs)
    put({"icc_tiff"}, s.name, MakeTiffSeed(work / s.name, s, srgb));
}
