// JPEG reading: files of cjpeg and Ghostscript's JPEG devices load as djpeg
// decodes them, grey files as 8-bit grey, CMYK through the default profiles;
// the stated resolution is kept; cut files decode, corrupt ones are errors
// the process survives; the raw cache keeps CMYK inks.
#include "imaging/AppState.h"
#include "tests/fileio/HeapUse.h"
#include "tests/fileio/ImportTestSupport.h"

#include <filesystem>

namespace {

const char* const kCjpeg = "/usr/bin/cjpeg";
const char* const kDjpeg = "/usr/bin/djpeg";

struct PNM
{
  int width = 0, height = 0, channels = 0;
  std::vector<BYTE> samples;
};

// A binary PGM or PPM as djpeg writes it.
PNM ReadPnm(const std::string& path)
{
  PNM p;
  std::vector<BYTE> b = ReadBytes(path);
  if (b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '6'))
    return p;
  p.channels = b[1] == '5' ? 1 : 3;
  std::size_t i = 2;
  int fields[3] = {};
  for (int f = 0; f < 3; ++f)
  {
    while (i < b.size() && std::isspace(b[i]))
      ++i;
    while (i < b.size() && std::isdigit(b[i]))
      fields[f] = fields[f] * 10 + (b[i++] - '0');
  }
  ++i; // the one blank after the maximum
  p.width = fields[0];
  p.height = fields[1];
  p.samples.assign(b.begin() + static_cast<std::ptrdiff_t>(i), b.end());
  return p;
}

void WritePpm(const std::string& path, int width, int height, const std::vector<BYTE>& rgb)
{
  std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  std::vector<BYTE> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), rgb.begin(), rgb.end());
  WriteBytes(path, bytes);
}

// What the image shows as red, green, blue, or the grey values of an 8-bit
// grey image.
std::vector<BYTE> Shown(CTiledImage& img)
{
  return img.m_nBits == 8 && CImageFile::IsGreyPalette(img.m_pPalette) ? PixelsOf(img) : RgbOf(img);
}

class JpegFileTest : public ImageFileTest
{
protected:
  void SetUp() override
  {
    ImageFileTest::SetUp();
    m_strOldAppDir = AppState().m_szAppDir;
    AppState().m_szAppDir = ResourcesFolder();
  }
  void TearDown() override
  {
    AppState().m_szAppDir = m_strOldAppDir;
    ImageFileTest::TearDown();
  }

  // A photo-like RGB JPEG from cjpeg, grey when asked.
  std::string MakeJpeg(const std::string& name, int width, int height, bool grey = false)
  {
    std::vector<BYTE> rgb(static_cast<std::size_t>(width) * height * 3);
    std::mt19937 rng(31);
    for (std::size_t i = 0; i < rgb.size(); ++i)
      rgb[i] = static_cast<BYTE>((i / 3 % width) * 255 / width + (i % 3) * 40 + rng() % 9);
    std::string ppm = File(name + ".ppm"), jpg = File(name);
    WritePpm(ppm, width, height, rgb);
    EXPECT_TRUE(RunCommand(std::string(kCjpeg) + (grey ? " -grayscale" : "") + " -outfile " + Q(jpg) + " " + Q(ppm)));
    return jpg;
  }

  std::string m_strOldAppDir;
};

} // namespace

TEST_F(JpegFileTest, FilesOfOtherProgramsLoadAsDjpegDecodesThem)
{
  SKIP_WITHOUT(kCjpeg);
  SKIP_WITHOUT(kDjpeg);
  SKIP_WITHOUT(kGs);
  std::vector<std::pair<std::string, int>> files = {{MakeJpeg("c.jpg", 67, 45), 24},
                                                    {MakeJpeg("g.jpg", 67, 45, true), 8}};
  // Ghostscript's devices: colour, grey and CMYK (Adobe's inverted form).
  std::string ps = File("page.ps");
  WriteBytes(ps, [] {
    std::string t = "%!\n1 0 0 setrgbcolor 0 0 30 20 rectfill 0 0 1 0 setcmykcolor 30 0 30 20 rectfill\n"
                    "0.5 setgray 0 20 60 20 rectfill 0.2 0.7 0.1 0.05 setcmykcolor 20 5 20 25 rectfill showpage\n";
    return std::vector<BYTE>(t.begin(), t.end());
  }());
  for (auto [device, bits] : {std::pair{"jpeg", 24}, {"jpeggray", 8}, {"jpegcmyk", 24}})
  {
    std::string jpg = File(std::string(device) + ".jpg");
    ASSERT_TRUE(RunCommand(std::string(kGs) + " -q -dNOPAUSE -dBATCH -r72 -g60x40 -sDEVICE=" + device +
                           " -sOutputFile=" + Q(jpg) + " " + Q(ps)));
    files.emplace_back(jpg, bits);
  }
  for (const auto& [jpg, bits] : files)
  {
    std::string pnm = jpg + ".pnm";
    ASSERT_TRUE(RunCommand(std::string(kDjpeg) + " -pnm -outfile " + Q(pnm) + " " + Q(jpg))) << jpg;
    PNM expected = ReadPnm(pnm);
    CTiledImage img;
    ASSERT_EQ(CImageFile().Load(jpg.c_str(), &img, 0), IMAGEFILE_JPEG) << jpg;
    EXPECT_EQ(img.m_nBits, bits) << jpg;
    EXPECT_EQ(img.m_nWidth, expected.width) << jpg;
    EXPECT_EQ(img.m_nHeight, expected.height) << jpg;
    // CMYK goes through the default profiles, whose ink model is the one
    // djpeg applies; the table's grid leaves a small difference.
    const bool cmyk = jpg.find("jpegcmyk") != std::string::npos;
    EXPECT_LE(MaxDifference(Shown(img), expected.samples), cmyk ? 6 : 0) << jpg;

    CImageFile info;
    info.ReadHeaderInfo(jpg.c_str(), 0);
    EXPECT_EQ(info.m_nWidth, expected.width) << jpg;
    EXPECT_EQ(info.m_nBits, bits) << jpg;
  }
}

TEST_F(JpegFileTest, TheStatedResolutionIsKept)
{
  SKIP_WITHOUT(kCjpeg);
  std::string jpg = MakeJpeg("d.jpg", 16, 8);
  std::vector<BYTE> bytes = ReadBytes(jpg);
  ASSERT_EQ(bytes[6], 'J'); // JFIF APP0 right after the start of image
  struct
  {
    int unit, density, dpi;
  } cases[] = {{2, 118, 299}, {1, 72, 72}, {0, 1, 300}, {1, 5, 300}, {1, 600, 600}};
  for (const auto& c : cases)
  {
    bytes[13] = static_cast<BYTE>(c.unit);
    bytes[14] = static_cast<BYTE>(c.density >> 8);
    bytes[15] = static_cast<BYTE>(c.density);
    WriteBytes(jpg, bytes);
    CTiledImage img;
    CImageFile().Load(jpg.c_str(), &img, 0);
    EXPECT_EQ(img.m_nDpi, c.dpi) << c.unit << " " << c.density;
    CImageFile info;
    info.ReadJpegInfo(jpg.c_str());
    EXPECT_EQ(CImageFile::ClampDpi(info.m_nDpi), c.dpi) << c.unit << " " << c.density;
  }
}

TEST_F(JpegFileTest, CutFilesDecodeAndCorruptOnesAreErrorsTheProgramSurvives)
{
  SKIP_WITHOUT(kCjpeg);
  std::string jpg = MakeJpeg("whole.jpg", 64, 64);
  std::vector<BYTE> bytes = ReadBytes(jpg);
  CTiledImage whole;
  CImageFile().Load(jpg.c_str(), &whole, 0);

  // Cut in the middle of the scan: the decoder ends the image itself, and the
  // rows before the cut are those of the whole file.
  std::string cut = File("cut.jpg");
  WriteBytes(cut, std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 2 / 3)));
  CTiledImage part;
  ASSERT_EQ(CImageFile().Load(cut.c_str(), &part, 0), IMAGEFILE_JPEG);
  ASSERT_EQ(part.m_nHeight, 64);
  std::vector<BYTE> a(64 * 3), b(64 * 3);
  whole.ReadRow(a.data(), 0);
  part.ReadRow(b.data(), 0);
  EXPECT_EQ(a, b);

  struct
  {
    const char* what;
    std::vector<BYTE> bytes;
  } bad[] = {
    {"not a JPEG", {'B', 'M', 1, 2, 3}},
    {"start of image only", {0xFF, 0xD8}},
    {"empty", {}},
    {"header garbage", [&] {
       std::vector<BYTE> v(bytes.begin(), bytes.begin() + 20);
       for (int i = 0; i < 400; ++i)
         v.push_back(static_cast<BYTE>(i * 7));
       return v;
     }()},
    {"frame of zero width", [&] {
       std::vector<BYTE> v = bytes;
       for (std::size_t i = 0; i + 9 < v.size(); ++i)
         if (v[i] == 0xFF && v[i + 1] == 0xC0)
         {
           v[i + 7] = 0;
           v[i + 8] = 0;
           break;
         }
       return v;
     }()},
  };
  for (const auto& c : bad)
  {
    std::string path = File("bad.jpg");
    WriteBytes(path, c.bytes);
    CTiledImage img;
    EXPECT_EQ(ThrownId([&] { CImageFile().Load(path.c_str(), &img, 0); }), IDS_FILE_BAD_DATA) << c.what;
    EXPECT_EQ(ThrownId([&] { CImageFile().ReadHeaderInfo(path.c_str(), 0); }), IDS_FILE_BAD_DATA) << c.what;
    EXPECT_EQ(ThrownId([&] { CImageFile().ConvertJpegToRaw(path.c_str(), File("bad.zut").c_str()); }),
              IDS_FILE_BAD_DATA)
      << c.what;
    EXPECT_FALSE(FileExists(File("bad.zut"))) << c.what;
  }
}

namespace {

// A progressive JPEG of width x height pixels, three full-resolution
// components, whose bytes hold little more than its tables: decoding it
// needs the coefficients of the whole image (6 bytes a pixel) before the
// first row.
std::vector<BYTE> ShortProgressiveJpeg(int width, int height)
{
  std::vector<BYTE> f = {0xFF, 0xD8};
  auto segment = [&](BYTE marker, const std::vector<BYTE>& payload) {
    f.insert(f.end(), {0xFF, marker, static_cast<BYTE>((payload.size() + 2) >> 8),
                       static_cast<BYTE>(payload.size() + 2)});
    f.insert(f.end(), payload.begin(), payload.end());
  };
  std::vector<BYTE> quant(65, 1);
  quant[0] = 0;
  segment(0xDB, quant);
  segment(0xC2, {8, static_cast<BYTE>(height >> 8), static_cast<BYTE>(height), static_cast<BYTE>(width >> 8),
                 static_cast<BYTE>(width), 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0});
  // DC table 0: one code of one bit, for a difference of 0.
  std::vector<BYTE> huffman(18, 0);
  huffman[1] = 1;
  segment(0xC4, huffman);
  // The first DC scan of all three components.
  segment(0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 0, 0});
  f.insert(f.end(), 8, 0x00);
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}

} // namespace

TEST_F(JpegFileTest, AFileTooShortForItsCoefficientsIsRefusedBeforeThem)
{
  // 136 bytes claiming 20000 x 20000 pixels, as the fuzzer made it: 2.4 GB
  // of coefficients, which libjpeg would clear before the first row.
  const std::string path = File("short.jpg");
  WriteBytes(path, ShortProgressiveJpeg(20000, 20000));
  const std::int64_t kSmall = std::int64_t(32) << 20;
  int id = 0;
  CTiledImage img;
  std::int64_t bytes = BytesAllocatedBy([&] { id = ThrownId([&] { CImageFile().Load(path.c_str(), &img, 0); }); });
  EXPECT_EQ(id, IDS_FILE_BAD_DATA);
  EXPECT_LT(bytes, kSmall);
  bytes = BytesAllocatedBy([&] { id = ThrownId([&] { CImageFile().ReadHeaderInfo(path.c_str(), 0); }); });
  EXPECT_EQ(id, IDS_FILE_BAD_DATA);
  EXPECT_LT(bytes, kSmall);
  bytes = BytesAllocatedBy(
    [&] { id = ThrownId([&] { CImageFile().ConvertJpegToRaw(path.c_str(), File("short.zut").c_str()); }); });
  EXPECT_EQ(id, IDS_FILE_BAD_DATA);
  EXPECT_LT(bytes, kSmall);
  EXPECT_FALSE(FileExists(File("short.zut")));

  // A whole file whose coefficients (72 MB) exceed what libjpeg may hold
  // regardless of the file's size still opens: flat, so that it spends
  // little more than the one bit per block the limit allows for.
  SKIP_WITHOUT(kCjpeg);
  const int W = 4000, H = 3000;
  const std::string ppm = File("flat.ppm"), flat = File("flat.jpg");
  WritePpm(ppm, W, H, std::vector<BYTE>(std::size_t(W) * H * 3, 200));
  ASSERT_TRUE(RunCommand(std::string(kCjpeg) + " -progressive -optimize -sample 1x1 -outfile " + Q(flat) + " " + Q(ppm)));
  CImageFile info;
  info.ReadHeaderInfo(flat.c_str(), 0);
  EXPECT_EQ(info.m_nWidth, W);
  EXPECT_EQ(info.m_nHeight, H);
}

TEST_F(JpegFileTest, CmykNeedsTheDefaultProfilesAndTheRawCacheKeepsItsInks)
{
  SKIP_WITHOUT(kGs);
  std::string ps = File("cyan.ps"), jpg = File("cyan.jpg");
  WriteBytes(ps, [] {
    std::string t = "%!\n1 0 1 1 setcmykcolor 0 0 8 8 rectfill 0 0 0 0 setcmykcolor 8 0 8 8 rectfill showpage\n";
    return std::vector<BYTE>(t.begin(), t.end());
  }());
  ASSERT_TRUE(RunCommand(std::string(kGs) + " -q -dNOPAUSE -dBATCH -r72 -g16x8 -dJPEGQ=100 -sDEVICE=jpegcmyk "
                         "-sOutputFile=" + Q(jpg) + " " + Q(ps)));
  // The cache stores the inks as the file means them: (255, 0, 255, 255).
  std::string zut = File("cyan.zut");
  CImageFile().ConvertJpegToRaw(jpg.c_str(), zut.c_str());
  std::vector<BYTE> raw = ReadBytes(zut);
  ASSERT_EQ(GetLE32s(&raw[8]), 4);
  EXPECT_GE(raw[36], 250);
  EXPECT_LE(raw[37], 5);
  EXPECT_GE(raw[38], 250);
  EXPECT_GE(raw[39], 250);

  TempDir empty;
  AppState().m_szAppDir = empty.Path();
  CTiledImage img;
  EXPECT_EQ(ThrownId([&] { CImageFile().Load(jpg.c_str(), &img, 0); }), IDS_ICC_PROFILE_LOAD_ERROR);
}
