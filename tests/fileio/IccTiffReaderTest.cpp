// The colour-managed TIFF reader: every layout libtiff writes loads to the RGB
// it holds (the transform path exactly, the RGBA path as libtiff reads it,
// embedded and default profiles as tificc converts), resolutions, reduced
// loads, the raw cache, and failures that are errors rather than empty
// images.
#include "fileio/IccTiffReader.h"
#include "color/IccProfile.h"
#include "tests/fileio/HeapUse.h"
#include "tests/fileio/ImportTestSupport.h"
#include "tests/fileio/TiffTestSupport.h"
#include "tests/fileio/TiffWriting.h"

#include "fileio/TiffClientIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

// Fixtures name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The independent reference for colour conversions. Tests that need it begin with SKIP_WITHOUT, so
// a machine without Little CMS's command line tools skips them instead of failing.
const char* const kTificc = "/usr/bin/tificc";

std::string ShippedProfile(const std::string& relative)
{
  return ResourcesFolder() + "/profile/" + relative;
}

// Smooth ramps with a little noise: every value occurs, and JPEG keeps it
// close.
std::vector<BYTE> MakeSamples(int width, int height, int samples, unsigned seed)
{
  // A fixed seed makes a run repeatable. Each caller passes its own number, so images compared
  // within one test do not share their noise.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-6, 6);
  std::vector<BYTE> s(static_cast<std::size_t>(width) * height * samples);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < samples; ++c)
      {
        // Sample 0 ramps with x, sample 1 with y, sample 2 along the diagonal, and a fourth starts
        // over with x under its own noise. At 53 x 37, pixel (26, 18) gives 127, 127 and 62 before
        // noise. The max(1, ...) keeps one-pixel-wide or one-pixel-high images from dividing by
        // zero.
        int v = (c % 3 == 0 ? x * 255 / std::max(1, width - 1) : c % 3 == 1 ? y * 255 / std::max(1, height - 1)
                                                                            : (x + y) * 127 / std::max(1, width + height)) +
                noise(rng);
        // Noise of up to 6 either way can leave the byte range at the ends of a ramp, so clamp
        // before the cast; otherwise -3 would wrap to 253.
        s[(static_cast<std::size_t>(y) * width + x) * samples + c] = static_cast<BYTE>(std::clamp(v, 0, 255));
      }
  return s;
}

// The colour samples of interleaved pixels (the first three of each).
std::vector<BYTE> ColourOf(const std::vector<BYTE>& samples, int perPixel)
{
  std::vector<BYTE> rgb;
  // perPixel must be at least 3, since three samples are copied whatever the step. With 4 per
  // pixel, a b c d e f g h becomes a b c e f g. An incomplete last pixel is dropped.
  for (std::size_t i = 0; i + perPixel <= samples.size(); i += perPixel)
    rgb.insert(rgb.end(), samples.begin() + static_cast<std::ptrdiff_t>(i),
               samples.begin() + static_cast<std::ptrdiff_t>(i) + 3);
  return rgb;
}

// Reader and image belong to the caller, who can set the reader's options beforehand and look at
// its flags and the image afterwards.
std::vector<BYTE> LoadRgb(const std::string& path, CIccTiffReader& reader, CTiledImage& img)
{
  int w = 0, h = 0;
  reader.LoadImage(path.c_str(), &img, &w, &h);
  return RgbOf(img);
}

int OpenDescriptors()
{
  // The directory iterator's own descriptor is counted too. It adds the same to each call, so only
  // the difference between two counts means something.
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
  {
    (void)e;
    ++n;
  }
  return n;
}

} // namespace

using IccTiffReaderTest = ImageFileTest;

// Each case is written, loaded through the reader directly and then through CImageFile. The first
// result is held against the samples or libtiff's reading, the second against the first.
TEST_F(IccTiffReaderTest, EveryLayoutLoadsToTheColoursItHolds)
{
  // RGB layouts take the transform from the built-in sRGB profile, which
  // must change nothing; the others go through libtiff's RGBA interface.
  const int W = 53, H = 37;
  const std::vector<BYTE> rgb = MakeSamples(W, H, 3, 1), rgba = MakeSamples(W, H, 4, 2),
                          grey = MakeSamples(W, H, 1, 3);
  // Rows of packed bits start on a byte boundary: 53 pixels take 7 bytes, 259 for the 37 rows, and
  // the last 3 bits of each row are padding.
  std::vector<BYTE> bits((W + 7) / 8 * H);
  // Because 37 is odd, the pattern runs through all 256 byte values before it repeats.
  for (std::size_t i = 0; i < bits.size(); ++i)
    bits[i] = static_cast<BYTE>(i * 37 + 11);
  struct
  {
    const char* what;
    TIFFFILELAYOUT layout;
    // Points at the vectors above, which therefore have to outlive the table.
    const std::vector<BYTE>* samples;
    bool transform; // expected: the samples themselves, else libtiff's reading
    // Largest difference allowed in a sample. Only the lossy JPEG case, which is also converted
    // from YCbCr, gets any slack.
    int tolerance;
  } cases[] = {
    {"strips", {W, H}, &rgb, true, 0},
    {"strips of 7 rows", {.width = W, .height = H, .rowsPerStrip = 7}, &rgb, true, 0},
    {"tiles", {.width = W, .height = H, .tile = 16}, &rgb, true, 0},
    {"planar strips", {.width = W, .height = H, .planar = PLANARCONFIG_SEPARATE, .rowsPerStrip = 5}, &rgb, true, 0},
    {"planar tiles", {.width = W, .height = H, .planar = PLANARCONFIG_SEPARATE, .tile = 16}, &rgb, true, 0},
    {"LZW", {.width = W, .height = H, .compression = COMPRESSION_LZW}, &rgb, true, 0},
    {"Deflate tiles", {.width = W, .height = H, .compression = COMPRESSION_ADOBE_DEFLATE, .tile = 32}, &rgb, true, 0},
    {"16 bits", {.width = W, .height = H, .bits = 16}, &rgb, true, 0},
    {"alpha", {.width = W, .height = H, .samples = 4, .extra = 1}, &rgba, true, 0},
    {"planar alpha", {.width = W, .height = H, .samples = 4, .extra = 1, .planar = PLANARCONFIG_SEPARATE}, &rgba, true, 0},
    {"CMYK", {.width = W, .height = H, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED}, &rgba, false, 0},
    {"grey", {.width = W, .height = H, .samples = 1, .photometric = PHOTOMETRIC_MINISBLACK}, &grey, false, 0},
    {"white is zero", {.width = W, .height = H, .samples = 1, .photometric = PHOTOMETRIC_MINISWHITE}, &grey, false, 0},
    {"1 bit", {.width = W, .height = H, .samples = 1, .bits = 1, .photometric = PHOTOMETRIC_MINISBLACK}, &bits, false, 0},
    {"JPEG YCbCr",
     {.width = W, .height = H, .photometric = PHOTOMETRIC_YCBCR, .compression = COMPRESSION_JPEG, .rowsPerStrip = 16},
     &rgb, false, 1},
  };
  for (const auto& c : cases)
  {
    // One file name serves all cases; each write replaces the previous case's file.
    std::string path = File("layout.tif");
    ASSERT_TRUE(WriteTiffFile(path, c.layout, *c.samples)) << c.what;
    // For transform cases ColourOf drops the alpha sample, so the loaded colours must be the
    // stored ones, not blended with alpha. The 16-bit case is also held against the 8-bit samples
    // it was written from.
    std::vector<BYTE> expected = c.transform ? ColourOf(*c.samples, c.layout.samples) : RgbByLibtiff(path);
    ASSERT_FALSE(expected.empty()) << c.what;
    CIccTiffReader reader;
    CTiledImage img;
    std::vector<BYTE> got = LoadRgb(path, reader, img);
    EXPECT_EQ(img.m_nBits, 24) << c.what;
    EXPECT_EQ(img.m_nWidth, W) << c.what;
    EXPECT_LE(MaxDifference(got, expected), c.tolerance) << c.what;
    // Through the image file object: the same pixels.
    CTiledImage viaLoad;
    // Checked for exact equality even for JPEG: both routes have to decode alike, whatever the
    // tolerance against libtiff.
    ASSERT_EQ(CImageFile().Load(path.c_str(), &viaLoad, 0), IMAGEFILE_TIFF) << c.what;
    EXPECT_EQ(RgbOf(viaLoad), got) << c.what;
  }
}

// The file goes from RGB to CMYK and back through tificc, which gives both an input with an
// embedded profile and the expected RGB. tiffcp then rearranges the CMYK file without touching its
// colours, so one expected result serves every layout.
TEST_F(IccTiffReaderTest, EmbeddedProfilesConvertAsTificcDoes)
{
  SKIP_WITHOUT(kTificc);
  SKIP_WITHOUT(kTiffCp);
  const int W = 64, H = 40;
  std::string rgb = File("rgb.tif"), cmyk = File("cmyk.tif"), oracle = File("oracle.tif");
  ASSERT_TRUE(WriteTiffFile(rgb, {W, H}, MakeSamples(W, H, 3, 4)));
  // A CMYK file carrying its profile, converted back to sRGB by tificc.
  ASSERT_TRUE(RunCommand(std::string(kTificc) + " -o " + Q(ShippedProfile("output/DefaultCMYK.icm")) + " -e " + Q(rgb) +
                         " " + Q(cmyk)));
  // The quotes keep the shell from expanding the asterisk; *sRGB is Little CMS's name for its
  // built-in profile. No input profile is named, so the one embedded in the file is used.
  ASSERT_TRUE(RunCommand(std::string(kTificc) + " -o '*sRGB' " + Q(cmyk) + " " + Q(oracle)));
  const std::vector<BYTE> expected = RgbByLibtiff(oracle);
  // An oracle that could not be read stops the test here; 64 x 40 pixels make 7680 bytes.
  ASSERT_EQ(expected.size(), std::size_t(W) * H * 3);
  for (const char* layout : {"", "-t", "-p separate", "-c lzw", "-c zip -t"})
  {
    std::string variant = File("variant.tif");
    // The layout options stay unquoted so that the shell splits "-c zip -t" into separate
    // arguments; the empty string makes a plain copy.
    ASSERT_TRUE(RunCommand(std::string(kTiffCp) + " " + layout + " " + Q(cmyk) + " " + Q(variant))) << layout;
    CIccTiffReader reader;
    CTiledImage img;
    std::vector<BYTE> got = LoadRgb(variant, reader, img);
    EXPECT_TRUE(reader.m_bEmbeddedProfile) << layout;
    // One level of slack for rounding between two separately run conversions.
    EXPECT_LE(MaxDifference(got, expected), 1) << layout;
  }
}

// A temporary folder plays the program's folder, with a CMYK profile in it under the name the
// reader looks for. The CMYK file has to be converted with it, and the RGB file has to be left
// alone.
TEST_F(IccTiffReaderTest, TheDefaultProfileBesideTheProgramServesFilesOfItsColourSpace)
{
  SKIP_WITHOUT(kTificc);
  const int W = 40, H = 30;
  TempDir program;
  std::filesystem::copy_file(ShippedProfile("output/DefaultCMYK.icm"), program.File("GG32X.DLL"));
  std::string cmyk = File("plain-cmyk.tif"), rgb = File("plain-rgb.tif"), oracle = File("oracle.tif");
  const std::vector<BYTE> inks = MakeSamples(W, H, 4, 5), colours = MakeSamples(W, H, 3, 6);
  ASSERT_TRUE(WriteTiffFile(cmyk, {.width = W, .height = H, .samples = 4, .photometric = PHOTOMETRIC_SEPARATED}, inks));
  ASSERT_TRUE(WriteTiffFile(rgb, {W, H}, colours));
  // The file embeds no profile, so tificc is told to use the same one with -i.
  ASSERT_TRUE(RunCommand(std::string(kTificc) + " -i " + Q(program.File("GG32X.DLL")) + " -o '*sRGB' " + Q(cmyk) + " " +
                         Q(oracle)));
  {
    CIccTiffReader reader;
    // The folder has to be set before loading, because the default profile is looked up from it.
    reader.m_strProgramDir = program.Path();
    CTiledImage img;
    EXPECT_LE(MaxDifference(LoadRgb(cmyk, reader, img), RgbByLibtiff(oracle)), 1);
  }
  // An RGB file with a CMYK default profile: no transform, libtiff's reading.
  CIccTiffReader reader;
  reader.m_strProgramDir = program.Path();
  // Open alone already settles whether a transform applies, so the flag can be read before any
  // pixel is loaded. Close then frees the reader for the complete load below.
  reader.Open(rgb.c_str());
  EXPECT_TRUE(reader.m_bNoTransform);
  reader.Close();
  CTiledImage img;
  // No tolerance: without a transform the stored RGB has to come back unchanged.
  EXPECT_EQ(LoadRgb(rgb, reader, img), colours);
}

TEST_F(IccTiffReaderTest, ADamagedEmbeddedProfileIsIgnored)
{
  const int W = 20, H = 10;
  const std::vector<BYTE> colours = MakeSamples(W, H, 3, 7);
  TIFFFILELAYOUT layout;
  layout.width = W;
  layout.height = H;
  // The profile tag is present and has a length, but its content cannot be parsed, so the reader
  // has to fall back as if there were no profile.
  layout.icc.assign(300, 0x5A); // not a profile
  std::string path = File("badicc.tif");
  ASSERT_TRUE(WriteTiffFile(path, layout, colours));
  CIccTiffReader reader;
  CTiledImage img;
  EXPECT_EQ(LoadRgb(path, reader, img), colours);
  EXPECT_FALSE(reader.m_bEmbeddedProfile);
}

TEST_F(IccTiffReaderTest, ResolutionsAreTruncatedAndImplausibleOnesBecome72)
{
  struct
  {
    float resolution;
    int unit;
    int dpi;
  } cases[] = {
    {118.11f, RESUNIT_CENTIMETER, 299}, {300, RESUNIT_INCH, 300}, {5, RESUNIT_INCH, 72},
    {20000, RESUNIT_INCH, 72},          {300, RESUNIT_NONE, 72},  {0, RESUNIT_INCH, 72},
    {4.2e9f, RESUNIT_INCH, 72},         {1e30f, RESUNIT_CENTIMETER, 72}, // beyond any int
  };
  for (const auto& c : cases)
  {
    // A fresh 8 x 4 layout for each case, so no resolution or unit carries over from the one
    // before.
    TIFFFILELAYOUT layout{8, 4};
    layout.resolution = c.resolution;
    layout.unit = c.unit;
    std::string path = File("dpi.tif");
    ASSERT_TRUE(WriteTiffFile(path, layout, MakeSamples(8, 4, 3, 8)));
    CTiledImage img;
    CImageFile().Load(path.c_str(), &img, 0);
    EXPECT_EQ(img.m_nDpi, c.dpi) << c.resolution << " unit " << c.unit;
  }
}

TEST_F(IccTiffReaderTest, ReducedLoadsKeepEveryStepthRowAndPixel)
{
  // 4000 x 3000 RGB is 34.33 MB: a job load takes step 4 (limit 2 MB), a
  // thumbnail step 34 (limit 0.03 MB).
  const int W = 4000, H = 3000;
  std::vector<BYTE> samples(static_cast<std::size_t>(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
    {
      // Each pixel encodes its own position: red and green hold the low bytes of x and y, blue
      // their high parts. Pixel (3944, 2958) is 104, 142, 191. A row or column taken from the
      // wrong place therefore shows up as a wrong colour. Blue peaks at 15 + 11 * 16 = 191, so it
      // never overflows.
      BYTE* p = &samples[(static_cast<std::size_t>(y) * W + x) * 3];
      p[0] = static_cast<BYTE>(x);
      p[1] = static_cast<BYTE>(y);
      p[2] = static_cast<BYTE>(x / 256 + y / 256 * 16);
    }
  std::string path = File("big.tif");
  ASSERT_TRUE(WriteTiffFile(path, {.width = W, .height = H, .rowsPerStrip = 3}, samples));
  struct
  {
    bool job;
    int step, width, height;
  } cases[] = {{true, 4, 1000, 750}, {false, 34, 117, 88}};
  for (const auto& c : cases)
  {
    CIccTiffReader reader;
    reader.m_bJobImageLoad = c.job;
    reader.m_bThumbnailLoad = !c.job;
    CTiledImage img;
    // These receive the size of the file, not of the reduced image.
    int fw = 0, fh = 0;
    reader.LoadImage(path.c_str(), &img, &fw, &fh);
    EXPECT_EQ(fw, W);
    EXPECT_EQ(fh, H);
    EXPECT_EQ(reader.m_nStep, c.step);
    // Asserted rather than expected, because the pixel reads below rely on this size.
    ASSERT_EQ(img.m_nWidth, c.width);
    ASSERT_EQ(img.m_nHeight, c.height);
    // The first two rows and the last one; a step that is slightly off adds up to the largest
    // error at the far end. For the thumbnail the last pixel is 116 * 34 = 3944, still inside the
    // source.
    for (int j : {0, 1, c.height - 1})
      for (int i : {0, 7, c.width - 1})
      {
        DWORD v;
        img.GetPixelRaw(&v, i, j);
        const BYTE* p = &samples[(static_cast<std::size_t>(j) * c.step * W + static_cast<std::size_t>(i) * c.step) * 3];
        // A raw pixel holds blue in the lowest byte and red in the third, the reverse of the order
        // in the samples.
        EXPECT_EQ(v, DWORD(p[2]) | DWORD(p[1]) << 8 | DWORD(p[0]) << 16) << i << "," << j << " step " << c.step;
      }
  }
  // The image file object reports what the reduced load found.
  CImageFile f;
  IMAGELOADOPTIONS job;
  job.bJobImageLoad = TRUE;
  // The options have to be in place before Load, which passes the job flag on and then fills in
  // the scale and source size checked below.
  f.SetLoadOptions(job);
  f.m_bShowProgress = FALSE;
  CTiledImage img;
  f.Load(path.c_str(), &img, 0);
  EXPECT_EQ(img.m_nWidth, 1000);
  EXPECT_EQ(f.m_nLoadScale, 4);
  EXPECT_EQ(f.m_nSourceWidth, W);
  EXPECT_EQ(f.m_nSourceHeight, H);
}

// The same load yields two results of different precision: the image's dpi is a whole number,
// while the placed size is computed from the resolution as stored. Here the width is 4000 / 59.1,
// about 67.68 cm.
TEST_F(IccTiffReaderTest, AJobLoadReportsThePlacedSizeAtTheUntruncatedResolution)
{
  // 59.1 dots per centimetre is 150.114 dpi; truncated to 150 dpi the
  // 4000-pixel width would be placed 0.02 cm too wide.
  const int W = 4000, H = 10;
  TIFFFILELAYOUT layout;
  layout.width = W;
  layout.height = H;
  layout.resolution = 59.1f;
  layout.unit = RESUNIT_CENTIMETER;
  std::string path = File("cm.tif");
  ASSERT_TRUE(WriteTiffFile(path, layout, MakeSamples(W, H, 3, 8)));
  // Starts from the float, as the file does. The double 59.1 differs from it by about 1.5e-6,
  // which would shift the width by some 1.7e-6 cm and miss the 1e-9 tolerance.
  const double cmPerPixel = 1.0 / static_cast<double>(59.1f);
  CImageFile f;
  IMAGELOADOPTIONS job;
  job.bJobImageLoad = TRUE;
  f.SetLoadOptions(job);
  f.m_bShowProgress = FALSE;
  CTiledImage img;
  f.Load(path.c_str(), &img, 0);
  EXPECT_EQ(img.m_nDpi, 150);
  EXPECT_NEAR(f.m_dImportWidth, W * cmPerPixel, 1e-9);
  EXPECT_NEAR(f.m_dImportHeight, H * cmPerPixel, 1e-9);
  // A load outside job import says nothing of a placed size.
  f.SetLoadOptions({});
  // The same object is used again on purpose: the size left by the job load has to be cleared, not
  // carried into this one.
  f.Load(path.c_str(), &img, 0);
  EXPECT_EQ(f.m_dImportWidth, 0);
}

// Three kinds of failure have to stay distinguishable: data that does not decode, a file that is
// no TIFF, and a file that is not there. The first two carry a message id, the last a file
// exception with name and cause.
TEST_F(IccTiffReaderTest, FilesThatCannotBeReadAreErrorsNeverEmptyImages)
{
  const int W = 64, H = 64;
  std::string good = File("good.tif");
  ASSERT_TRUE(WriteTiffFile(good, {.width = W, .height = H, .compression = COMPRESSION_ADOBE_DEFLATE, .rowsPerStrip = 8},
                            MakeSamples(W, H, 3, 9)));
  // libtiff writes the first strip right after the header: damage its
  // compressed bytes so that it no longer inflates.
  std::vector<BYTE> bytes = ReadBytes(good);
  // Header and directory stay intact, so the file still opens as a TIFF and the failure comes only
  // when the strip is decoded.
  std::fill(bytes.begin() + 12, bytes.begin() + 60, 0xFF);
  std::string truncated = File("damaged.tif"), notTiff = File("text.tif");
  WriteBytes(truncated, bytes);
  WriteBytes(notTiff, std::vector<BYTE>{'h', 'e', 'l', 'l', 'o', ' ', 't', 'i', 'f', 'f'});
  CTiledImage img;
  EXPECT_EQ(ThrownId([&] { CImageFile().Load(truncated.c_str(), &img, 0); }), IDS_FILE_BAD_DATA);
  EXPECT_EQ(ThrownId([&] { CImageFile().Load(notTiff.c_str(), &img, 0); }), IDS_NOT_SUPPORT_FORMAT);
  // A missing file raises another exception type, whose fields are checked too, so it is caught
  // here by hand. ADD_FAILURE is needed because a load that threw nothing would otherwise pass.
  try
  {
    CImageFile().Load(File("absent.tif").c_str(), &img, 0);
    ADD_FAILURE() << "a missing file loaded";
  }
  catch (const CFileException& e)
  {
    EXPECT_EQ(e.m_strFileName, File("absent.tif"));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  }
  // Reduced loads and the raw cache alike; no cache file is left behind.
  CIccTiffReader preview;
  preview.m_bJobImageLoad = TRUE;
  EXPECT_EQ(ThrownId([&] { preview.LoadImage(truncated.c_str(), &img, nullptr, nullptr); }), IDS_FILE_BAD_DATA);
  std::string raw = File("cut.zut");
  // ConvertToRaw reports failure through its return value, where LoadImage throws.
  EXPECT_FALSE(CIccTiffReader().ConvertToRaw(truncated.c_str(), raw.c_str()));
  EXPECT_FALSE(CIccTiffReader().ConvertToRaw(notTiff.c_str(), raw.c_str()));
  EXPECT_FALSE(FileExists(raw));
}

namespace {

// A TIFF of width x height RGB pixels in one strip (or one tile) of the
// given compression that holds only the given bytes.
bool WriteShortTiff(const std::string& path, std::uint32_t width, std::uint32_t height, bool tiled, int compression,
                    std::vector<BYTE> data)
{
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t)
    return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  // A tiled file gets one tile as large as the image. TIFF tile sides are multiples of 16, so
  // width and height have to be as well.
  if (tiled)
  {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, width);
    TIFFSetField(t, TIFFTAG_TILELENGTH, height);
  }
  else
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
  const tmsize_t n = static_cast<tmsize_t>(data.size());
  // The raw writers store the bytes as given, bypassing the codec. That is how a few bytes can
  // stand for a strip or tile of any declared size.
  const bool ok = (tiled ? TIFFWriteRawTile(t, 0, data.data(), n) : TIFFWriteRawStrip(t, 0, data.data(), n)) > 0;
  // Closing writes the directory, without which the file could not be opened again; it also
  // releases the handle when the write failed.
  TIFFClose(t);
  return ok;
}

} // namespace

// Declared sizes far beyond what the stored bytes could decode to have to be refused from the
// directory alone. The second half guards the other side: the limit must not turn away real files
// that compress extremely well.
TEST_F(IccTiffReaderTest, FilesTooShortForTheirStripsOrTilesAreRefusedBeforeAnythingIsAllocated)
{
  // Whatever a refusal allocates (profiles, transform, libtiff's directory)
  // stays far below one band of these images.
  const std::int64_t kSmall = std::int64_t(32) << 20;
  // As the fuzzer made them: some 140 bytes standing for a Deflate strip of
  // 1 GB or a tile of 805 MB. And a JPEG tile of 805 MB in 20 KB, where a
  // whole stream would take at least a bit for each of its 12 million
  // blocks.
  const std::vector<BYTE> deflated = {0x78, 0x9C, 0x63, 0x60, 0xA0, 0x0C, 0x00, 0x00, 0x00, 0x40, 0x00, 0x01};
  const std::string strip = File("strip.tif"), tile = File("tile.tif"), jpeg = File("jpeg.tif");
  // 100000 x 3579 x 3 is 1,073,700,000 bytes, just under 1 GiB.
  ASSERT_TRUE(WriteShortTiff(strip, 100000, 3579, false, COMPRESSION_ADOBE_DEFLATE, deflated));
  ASSERT_TRUE(WriteShortTiff(tile, 16384, 16384, true, COMPRESSION_ADOBE_DEFLATE, deflated));
  // 16384 x 16384 is 4,194,304 blocks for each component and 12,582,912 for three. At one bit each
  // that is 1,572,864 bytes, far more than the 20,000 stored here.
  ASSERT_TRUE(WriteShortTiff(jpeg, 16384, 16384, true, COMPRESSION_JPEG, std::vector<BYTE>(20000, 0)));
  for (const std::string& path : {strip, tile, jpeg})
  {
    // A full load, a job load, a thumbnail.
    for (int mode = 0; mode < 3; ++mode)
    {
      CIccTiffReader reader;
      reader.m_bShowProgress = FALSE;
      // Mode 0 leaves both flags off, which is the full load.
      reader.m_bJobImageLoad = mode == 1;
      reader.m_bThumbnailLoad = mode == 2;
      CTiledImage img;
      int id = 0;
      const std::int64_t bytes =
        BytesAllocatedBy([&] { id = ThrownId([&] { reader.LoadImage(path.c_str(), &img, nullptr, nullptr); }); });
      EXPECT_EQ(id, IDS_FILE_BAD_DATA) << path << " mode " << mode;
      // Without a sanitizer runtime the count is -1 and this holds trivially; the id and the
      // unallocated tiles are still checked.
      EXPECT_LT(bytes, kSmall) << path << " mode " << mode;
      EXPECT_FALSE(img.m_bTilesAllocated) << path << " mode " << mode;
    }
    const std::string raw = File("short.zut");
    BOOL written = TRUE;
    const std::int64_t bytes = BytesAllocatedBy([&] { written = CIccTiffReader().ConvertToRaw(path.c_str(), raw.c_str()); });
    EXPECT_FALSE(written) << path;
    EXPECT_LT(bytes, kSmall) << path;
    EXPECT_FALSE(FileExists(raw)) << path;
  }

  // The most compressible data of each compression still opens: one strip
  // of white, at the best ratio Deflate, LZW and PackBits reach.
  const int W = 2048, H = 1024;
  // 2048 x 1024 x 3 is 6,291,456 bytes in a single strip. Deflate shrinks by at most about 1032 to
  // 1, so such a strip can take as little as some 6 KB.
  for (int compression : {COMPRESSION_ADOBE_DEFLATE, COMPRESSION_LZW, COMPRESSION_PACKBITS})
  {
    const std::string path = File("white.tif");
    ASSERT_TRUE(WriteTiffFile(path, {.width = W, .height = H, .compression = compression, .rowsPerStrip = H},
                              std::vector<BYTE>(std::size_t(W) * H * 3, 0xFF)));
    CTiledImage img;
    ASSERT_EQ(CImageFile().Load(path.c_str(), &img, 0), IMAGEFILE_TIFF) << compression;
    const std::vector<BYTE> rgb = RgbOf(img);
    EXPECT_TRUE(std::all_of(rgb.begin(), rgb.end(), [](BYTE v) { return v == 0xFF; })) << compression;
  }
}

TEST_F(IccTiffReaderTest, EscDuringALoadBreaksAndReleasesTheFile)
{
  std::string path = File("esc.tif");
  ASSERT_TRUE(WriteTiffFile(path, {200, 100}, MakeSamples(200, 100, 3, 10)));
  // Taken before the load, to be compared once the inner block has destroyed the progress object
  // and the image. A break must not leave the TIFF open.
  const int before = OpenDescriptors();
  {
    CCancellingProgress cancel(1, 40);
    CTiledImage img;
    EXPECT_EQ(ThrownId([&] { CImageFile().Load(path.c_str(), &img, 0); }), IDS_USER_BREAK);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(IccTiffReaderTest, RawCacheKeepsInksOfCmykAndOneBitFiles)
{
  // Converts a file and takes the cache apart: a 36-byte header with the bytes per pixel as a
  // little-endian number at offset 8, then the pixels. A file shorter than the header yields 0 and
  // no pixels.
  auto rawPixels = [&](const std::string& tif, int* bytesPerPixel) {
    std::string raw = File("out.zut");
    CIccTiffReader reader;
    reader.m_bShowProgress = FALSE;
    EXPECT_TRUE(reader.ConvertToRaw(tif.c_str(), raw.c_str())) << tif;
    std::vector<BYTE> bytes = ReadBytes(raw);
    *bytesPerPixel = bytes.size() >= 36 ? GetLE32s(&bytes[8]) : 0;
    // The min keeps the start iterator inside a file that is shorter than its header.
    return std::vector<BYTE>(bytes.begin() + std::min<std::size_t>(36, bytes.size()), bytes.end());
  };
  int bpp = 0;
  // 1-bit, black is zero, width 10: pixels 9 and 10 come from the top bits of
  // each row's second byte; black pixels are full ink.
  std::string bilevel = File("bits.tif");
  // Two bytes per row, highest bit first. Row 0 is 11110000 01: pixels 0 to 3 and 9 are set, hence
  // white and without ink, and 4 to 8 are black. Row 1 is the exact opposite.
  const std::vector<BYTE> rowBits = {0xF0, 0x40, 0x0F, 0x80};
  ASSERT_TRUE(WriteTiffFile(bilevel, {.width = 10, .height = 2, .samples = 1, .bits = 1,
                                      .photometric = PHOTOMETRIC_MINISBLACK}, rowBits));
  std::vector<BYTE> ink = rawPixels(bilevel, &bpp);
  ASSERT_EQ(bpp, 4);
  // Pixels follow each other without row padding, or the size would exceed 80 bytes.
  ASSERT_EQ(ink.size(), 2u * 10 * 4);
  const int expectInk[2][10] = {{0, 0, 0, 0, 255, 255, 255, 255, 255, 0}, {255, 255, 255, 255, 0, 0, 0, 0, 0, 255}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x)
    {
      // Black is the fourth byte of a pixel; a bilevel file puts all its ink there and leaves cyan
      // at 0.
      EXPECT_EQ(ink[(y * 10 + x) * 4 + 3], expectInk[y][x]) << x << "," << y;
      EXPECT_EQ(ink[(y * 10 + x) * 4], 0);
    }
  // White is zero: a set bit is black.
  ASSERT_TRUE(WriteTiffFile(bilevel, {.width = 10, .height = 2, .samples = 1, .bits = 1,
                                      .photometric = PHOTOMETRIC_MINISWHITE}, rowBits));
  ink = rawPixels(bilevel, &bpp);
  // The same bits with the opposite meaning: pixels 0 and 9 are set and now carry ink, pixel 4 is
  // clear and carries none.
  EXPECT_EQ(ink[3], 255);
  EXPECT_EQ(ink[9 * 4 + 3], 255);
  EXPECT_EQ(ink[4 * 4 + 3], 0);

  // CMYK with an alpha sample, in strips and tiles: the four inks as stored.
  const int W = 37, H = 21;
  const std::vector<BYTE> inks = MakeSamples(W, H, 5, 11);
  std::vector<BYTE> expected;
  for (std::size_t i = 0; i < inks.size(); i += 5)
    expected.insert(expected.end(), inks.begin() + static_cast<std::ptrdiff_t>(i),
                    inks.begin() + static_cast<std::ptrdiff_t>(i) + 4);
  // A tile of 0 means strips. With tiles of 16, the 37 x 21 image needs 3 across and 2 down, and
  // the last column uses only 5 of its 16 pixels, so the padding has to be left out.
  for (int tile : {0, 16})
    for (int bits : {8, 16})
    {
      std::string cmyk = File("inks.tif");
      TIFFFILELAYOUT layout{.width = W, .height = H, .samples = 5, .extra = 1, .bits = bits,
                    .photometric = PHOTOMETRIC_SEPARATED, .tile = tile};
      ASSERT_TRUE(WriteTiffFile(cmyk, layout, inks));
      // Expected values are the 8-bit inks even for 16-bit files: the cache holds one byte per
      // ink.
      EXPECT_EQ(rawPixels(cmyk, &bpp), expected) << "tile " << tile << " bits " << bits;
      EXPECT_EQ(bpp, 4);
    }

  // Colour files: red, green, blue as the load gives them.
  std::string rgb = File("rgb.tif");
  const std::vector<BYTE> colours = MakeSamples(W, H, 3, 12);
  ASSERT_TRUE(WriteTiffFile(rgb, {.width = W, .height = H, .tile = 16}, colours));
  // The file has no profile to convert from, so the stored colours come back unchanged, in the
  // samples' red, green, blue order.
  EXPECT_EQ(rawPixels(rgb, &bpp), colours);
  EXPECT_EQ(bpp, 3);
}

// A round trip through Save and Load: colour, repeat, drop and mask runs are not pixels, so a
// plain TIFF reading would lose them.
TEST_F(IccTiffReaderTest, LoadAppliesTheLayerExtrasTheProgramWrites)
{
  std::mt19937 rng(13);
  auto src = MakeRandomImage(48, 30, 24, rng);
  src->m_crColor = RGB(12, 34, 56);
  src->m_nRepeatType = 4;
  src->m_nDropNum = 1;
  src->m_nDropDen = 3;
  // The count has to match the array allocated next.
  src->m_nMaskRuns[0] = 2;
  src->m_pMaskRuns[0] = std::make_unique<SCANRUN[]>(2);
  src->m_pMaskRuns[0][0] = {0, 1, 5};
  src->m_pMaskRuns[0][1] = {3, 2, 9};
  std::string path = File("extras.tif");
  CImageFile().Save(path.c_str(), src.get(), 0);
  CTiledImage back;
  ASSERT_EQ(CImageFile().Load(path.c_str(), &back, 0), IMAGEFILE_TIFF);
  EXPECT_EQ(back.m_nBits, 24);
  EXPECT_EQ(RgbOf(back), RgbOf(*src));
  EXPECT_EQ(back.m_crColor, RGB(12, 34, 56));
  EXPECT_EQ(back.m_nRepeatType, 4);
  EXPECT_EQ(back.m_nDropDen, 3);
  ASSERT_EQ(back.m_nMaskRuns[0], 2);
  // The last field of the last run, which comes back right only if both runs were read in order.
  EXPECT_EQ(back.m_pMaskRuns[0][1].x2, 9);
}

// The file is built by hand, byte by byte, so that only a few small pieces are really written. An
// offset cut to 32 bits would point at 512 MiB, into the hole, instead of 4.5 GiB.
TEST_F(IccTiffReaderTest, FilesBeyondFourGigabytesAreReadWhereTheirOffsetsPoint)
{
  // A BigTIFF whose directory and strip lie beyond 4 GiB, in a sparse file.
  const std::uint64_t base = (std::uint64_t(9) << 29); // 4.5 GiB
  const int W = 16, H = 4;
  std::string path = File("big.tif");
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  std::vector<BYTE> head(16, 0);
  head[0] = head[1] = 'I';
  // 43 marks a BigTIFF, and the 8 after it is the size of its offsets in bytes. The directory's
  // offset follows at byte 8, low half first.
  PutLE16(&head[2], 43);
  PutLE16(&head[4], 8);
  PutLE32(&head[8], static_cast<std::uint32_t>(base));
  PutLE32(&head[12], static_cast<std::uint32_t>(base >> 32));
  struct
  {
    WORD tag, type;
    std::uint64_t value;
  } entries[] = {{256, 3, W}, {257, 3, H}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                 {273, 16, base + 4096}, {277, 3, 1}, {278, 3, H}, {279, 16, W * H}};
  // A BigTIFF directory is an 8-byte count, 20 bytes for each entry and the 8-byte offset of the
  // next directory, left 0 because there is none. Nine entries make 196 bytes, which end well
  // before the pixels at base + 4096.
  std::vector<BYTE> ifd(8 + 20 * std::size(entries) + 8, 0);
  PutLE32(&ifd[0], static_cast<std::uint32_t>(std::size(entries)));
  for (std::size_t i = 0; i < std::size(entries); ++i)
  {
    BYTE* e = &ifd[8 + 20 * i];
    PutLE16(e, entries[i].tag);
    PutLE16(e + 2, entries[i].type);
    // The count is 8 bytes wide; its upper half at e + 8 stays zero from the vector's
    // initialisation. The value follows at e + 12, and being little-endian, a short one sits in
    // its first bytes as TIFF requires.
    PutLE32(e + 4, 1);
    PutLE32(e + 12, static_cast<std::uint32_t>(entries[i].value));
    PutLE32(e + 16, static_cast<std::uint32_t>(entries[i].value >> 32));
  }
  std::vector<BYTE> pixels(W * H);
  // 64 pixels in steps of 4 run from 0 to 252, so no two are alike.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<BYTE>(i * 4);
  bool written = ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
                 ::pwrite(fd, ifd.data(), ifd.size(), static_cast<off_t>(base)) == static_cast<ssize_t>(ifd.size()) &&
                 ::pwrite(fd, pixels.data(), pixels.size(), static_cast<off_t>(base + 4096)) ==
                   static_cast<ssize_t>(pixels.size());
  ::close(fd);
  if (!written)
    GTEST_SKIP() << "the temporary folder takes no sparse file beyond 4 GiB";

  CTiledImage img;
  ASSERT_EQ(CImageFile().Load(path.c_str(), &img, 0), IMAGEFILE_TIFF);
  std::vector<BYTE> rgb = RgbOf(img);
  // Grey pixels load as three equal samples, so looking at the first of each is enough to find the
  // pixel.
  for (std::size_t i = 0; i < pixels.size(); ++i)
    ASSERT_EQ(rgb[3 * i], pixels[i]) << i;

  // The same through libtiff on the image file object's own file.
  CImageFile f;
  // The TIFF handle works on the file f has open, so f is opened first and the handle is closed
  // while f still exists.
  f.OpenForRead(path);
  TIFF* t = TiffOpenImageFile(&f, "r");
  ASSERT_NE(t, nullptr);
  std::vector<BYTE> strip(pixels.size());
  EXPECT_EQ(TIFFReadEncodedStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size())),
            static_cast<tmsize_t>(strip.size()));
  EXPECT_EQ(strip, pixels);
  TIFFClose(t);
  std::filesystem::remove(path);
}

TEST_F(IccTiffReaderTest, IndexedAndOneBitFilesOfTheOwnKindKeepTheirDepth)
{
  // A saved 8-bit or 1-bit design opens with its palette indices; the same
  // file compressed with LZW (which only libtiff decodes) opens in colour.
  std::mt19937 rng(14);
  for (int bits : {1, 8})
  {
    auto src = MakeRandomImage(40, 20, bits, rng);
    std::string path = File("own.tif");
    CImageFile().Save(path.c_str(), src.get(), 0);
    CTiledImage back;
    CImageFile().Load(path.c_str(), &back, 0);
    EXPECT_EQ(back.m_nBits, bits);
    EXPECT_EQ(PixelsOf(back), PixelsOf(*src)) << bits;
  }
  // Placed after the first half, so that files of the own kind are tested even where tiffcp is
  // absent.
  SKIP_WITHOUT(kTiffCp);
  auto src = MakeRandomImage(40, 20, 8, rng);
  std::string own = File("own8.tif"), lzw = File("lzw8.tif");
  CImageFile().Save(own.c_str(), src.get(), 0);
  ASSERT_TRUE(RunCommand(std::string(kTiffCp) + " -c lzw " + Q(own) + " " + Q(lzw)));
  CTiledImage back;
  CImageFile().Load(lzw.c_str(), &back, 0);
  EXPECT_EQ(back.m_nBits, 24);
  // Depth changes but colours do not: the indices, looked up in the palette, have to give the same
  // RGB as the original.
  EXPECT_EQ(RgbOf(back), RgbOf(*src));
}

TEST_F(IccTiffReaderTest, ColourSpaceCodesHaveTheirSignatures)
{
  struct
  {
    int code;
    const char* sig;
  } cases[] = {{1, "GRAY"}, {3, "GRAY"}, {2, "RGB "}, {4, "RGB "}, {5, "CMY "}, {6, "CMYK"}, {7, "YCbr"},
               {8, "Luv "}, {9, "XYZ "}, {10, "Lab "}, {11, "LuvK"}, {12, "HSV "}, {13, "HLS "}, {14, "Yxy "}};
  for (const auto& c : cases)
  {
    // The four characters are packed with the first in the highest byte, as ICC profiles store
    // signatures: "RGB " is 0x52474220. The trailing blank is part of the signature.
    int want = c.sig[0] << 24 | c.sig[1] << 16 | c.sig[2] << 8 | c.sig[3];
    EXPECT_EQ(CIccTiffReader::ColorSpaceSignature(c.code), want) << c.code;
  }
  // Values just outside 1 to 14, a negative one and one farther off all have to give -1.
  for (int code : {0, 15, -1, 29})
    EXPECT_EQ(CIccTiffReader::ColorSpaceSignature(code), -1) << code;
}
