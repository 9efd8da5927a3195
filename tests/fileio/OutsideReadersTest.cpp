// Outside programs as oracles: ImageMagick and PIL decode our PCX and BMP
// files to the pixels we meant, and we load the PCX and BMP files that
// Ghostscript's devices write as Ghostscript itself renders the page.
// The programs come from the set-up (scripts/deps.sh); without them the
// tests fail.
#include "tests/fileio/ImageFileTestSupport.h"

namespace {

using OutsideReadersTest = ImageFileTest;

std::string Quote(const std::string& s)
{
  return "'" + s + "'";
}

// Red, green, blue of every pixel, top row first, as ImageMagick decodes it.
// ImageMagick reports a BMP whose file-size field leaves out the trailing
// extras as "length and filesize do not match" but decodes it: what counts
// here is the pixels it produced.
std::vector<BYTE> DecodeWithImageMagick(const std::string& path, const std::string& scratch)
{
  std::remove(scratch.c_str());
  RunCommand(std::string(kConvert) + " " + Quote(path) + " -depth 8 " + Quote("rgb:" + scratch));
  return ReadBytes(scratch);
}

std::vector<BYTE> DecodeWithPil(const std::string& path, const std::string& scratch)
{
  std::string script = "import sys; from PIL import Image; "
                       "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())";
  if (!RunCommand(std::string(kPython) + " -c \"" + script + "\" " + Quote(path) + " " + Quote(scratch)))
    return {};
  return ReadBytes(scratch);
}

// The pixels of a binary PPM (P6, maxval 255).
std::vector<BYTE> PpmPixels(const std::string& path, int* width, int* height)
{
  std::vector<BYTE> b = ReadBytes(path);
  std::size_t pos = 0;
  auto token = [&] {
    while (pos < b.size() && (std::isspace(b[pos]) || b[pos] == '#'))
    {
      if (b[pos] == '#')
        while (pos < b.size() && b[pos] != '\n')
          ++pos;
      else
        ++pos;
    }
    std::string t;
    while (pos < b.size() && !std::isspace(b[pos]))
      t += static_cast<char>(b[pos++]);
    return t;
  };
  if (token() != "P6")
    return {};
  *width = std::stoi(token());
  *height = std::stoi(token());
  token(); // maxval
  ++pos;
  return std::vector<BYTE>(b.begin() + static_cast<std::ptrdiff_t>(pos), b.end());
}

// A page of 123 x 91 points: rectangles in the pure colours an 8-bit colour
// cube holds exactly, or in black on white for the one-bit devices.
std::string TestPage(bool mono)
{
  std::string ps = "%!PS\n<< /PageSize [123 91] >> setpagedevice\n1 1 1 setrgbcolor 0 0 123 91 rectfill\n";
  const char* colours[] = {"1 0 0", "0 1 0", "0 0 1", "1 1 0", "0 1 1", "1 0 1", "0 0 0"};
  const char* rects[] = {"3 4 30 20", "41 9 17 33", "9 50 31 21", "57 51 21 31", "80 20 31 50", "91 70 27 15",
                         "5 83 101 5"};
  for (int i = 0; i < 7; ++i)
    ps += std::string(mono ? "0 0 0" : colours[i]) + " setrgbcolor " + rects[i] + " rectfill\n";
  if (mono)
    ps += "1 1 1 setrgbcolor 12 8 5 9 rectfill 44 13 3 3 rectfill\n";
  ps += "showpage\n";
  return ps;
}

bool RenderWithGhostscript(const std::string& device, const std::string& page, const std::string& out)
{
  return RunCommand(std::string(kGs) + " -q -dSAFER -dBATCH -dNOPAUSE -r72 -sDEVICE=" + device +
             " -sOutputFile=" + Quote(out) + " " + Quote(page));
}

// Expected colours of one of our files in an outside reader: the palette,
// but a one-bit PCX carries no colours and shows ink as black (or white, for
// a reader that shows one-bit PCX files inverted).
std::vector<BYTE> ExpectedRgb(CTiledImage& img, bool pcx, bool monoPcxInverted)
{
  if (img.m_nBits == 1)
  {
    RGBQUAD saved[2] = {img.m_pPalette[0], img.m_pPalette[1]};
    COLORREF c = pcx || img.m_crColor == 0xFFFFFFFF ? RGB(0, 0, 0) : img.m_crColor;
    img.m_pPalette[0] = {255, 255, 255, 0};
    img.m_pPalette[1] = {GetBValue(c), GetGValue(c), GetRValue(c), 0};
    if (pcx && monoPcxInverted)
      std::swap(img.m_pPalette[0], img.m_pPalette[1]);
    std::vector<BYTE> rgb = RgbOf(img);
    img.m_pPalette[0] = saved[0];
    img.m_pPalette[1] = saved[1];
    return rgb;
  }
  return RgbOf(img);
}

void CheckOurFilesInOutsideReaders(const std::string& ext,
                                   std::vector<BYTE> (*decode)(const std::string&, const std::string&),
                                   const std::string& reader, const std::function<std::string(const std::string&)>& file,
                                   bool monoPcxInverted = false)
{
  std::mt19937 rng(51);
  for (int bits : {1, 8, 24})
  {
    auto img = MakeRandomImage(37, 23, bits, rng);
    if (bits == 1)
      img->m_crColor = RGB(200, 30, 40);
    std::string path = file("ours" + std::to_string(bits) + ext);
    CImageFile().Save(path.c_str(), img.get(), 0);
    std::vector<BYTE> got = decode(path, file("decoded.rgb"));
    EXPECT_EQ(got, ExpectedRgb(*img, ext == ".pcx", monoPcxInverted)) << reader << " on our " << bits << "-bit " << ext;
  }
  // A grey 8-bit image is written without a palette of its own.
  CTiledImage grey;
  grey.Create(19, 5, 8, 0);
  for (int x = 0; x < 19; ++x)
    grey.SetPixelRaw(static_cast<DWORD>(x * 13), x, 2);
  std::string path = file("grey" + ext);
  CImageFile().Save(path.c_str(), &grey, 0);
  EXPECT_EQ(decode(path, file("decoded.rgb")), RgbOf(grey)) << reader << " on our grey " << ext;
}

} // namespace

TEST_F(OutsideReadersTest, ImageMagickDecodesOurFiles)
{
  REQUIRE_TOOL(kConvert);
  REQUIRE_TOOL(kGs);
  // ImageMagick 6 shows one-bit PCX files inverted, Ghostscript's own
  // included: our one-bit files must look to it as Ghostscript's do.
  std::string page = File("mono.ps");
  std::string ps = TestPage(true);
  WriteBytes(page, std::vector<BYTE>(ps.begin(), ps.end()));
  ASSERT_TRUE(RenderWithGhostscript("ppmraw", page, File("mono.ppm")));
  ASSERT_TRUE(RenderWithGhostscript("pcxmono", page, File("gs.pcx")));
  int w = 0, h = 0;
  std::vector<BYTE> reference = PpmPixels(File("mono.ppm"), &w, &h);
  std::vector<BYTE> seen = DecodeWithImageMagick(File("gs.pcx"), File("gs.rgb"));
  ASSERT_EQ(seen.size(), reference.size());
  bool inverted = seen != reference;
  if (inverted)
    for (BYTE& b : reference)
      b = static_cast<BYTE>(~b);
  ASSERT_EQ(seen, reference) << "ImageMagick reads Ghostscript's one-bit PCX neither as drawn nor inverted";

  for (const char* ext : {".pcx", ".bmp"})
    CheckOurFilesInOutsideReaders(ext, DecodeWithImageMagick, "ImageMagick",
                                  [this](const std::string& n) { return File(n); }, inverted);
}

TEST_F(OutsideReadersTest, PilDecodesOurFiles)
{
  REQUIRE_TOOL(kPython);
  ASSERT_TRUE(RunCommand(std::string(kPython) + " -c 'import PIL'")) << "python3-pil is missing: install it (scripts/deps.sh)";
  for (const char* ext : {".pcx", ".bmp"})
    CheckOurFilesInOutsideReaders(ext, DecodeWithPil, "PIL", [this](const std::string& n) { return File(n); });
}

TEST_F(OutsideReadersTest, GhostscriptFilesLoadAsGhostscriptRendersThePage)
{
  REQUIRE_TOOL(kGs);
  struct
  {
    const char* device;
    const char* ext;
    bool mono;
    int bits;
  } cases[] = {
    {"pcx24b", ".pcx", false, 24}, {"pcx256", ".pcx", false, 8}, {"pcxmono", ".pcx", true, 1},
    {"bmp16m", ".bmp", false, 24}, {"bmp256", ".bmp", false, 8}, {"bmpmono", ".bmp", true, 1},
  };
  for (bool mono : {false, true})
  {
    std::string page = File(mono ? "mono.ps" : "colour.ps");
    std::string ps = TestPage(mono);
    WriteBytes(page, std::vector<BYTE>(ps.begin(), ps.end()));
    ASSERT_TRUE(RenderWithGhostscript("ppmraw", page, File(mono ? "mono.ppm" : "colour.ppm")));
  }
  for (const auto& c : cases)
  {
    int w = 0, h = 0;
    std::vector<BYTE> reference = PpmPixels(File(c.mono ? "mono.ppm" : "colour.ppm"), &w, &h);
    ASSERT_EQ(w, 123);
    ASSERT_EQ(h, 91);
    std::string out = File(std::string("gs_") + c.device + c.ext);
    ASSERT_TRUE(RenderWithGhostscript(c.device, File(c.mono ? "mono.ps" : "colour.ps"), out)) << c.device;
    CTiledImage img;
    CImageFile().Load(out.c_str(), &img, 0);
    EXPECT_EQ(img.m_nBits, c.bits) << c.device;
    EXPECT_EQ(img.m_nDpi, 72) << c.device;
    ASSERT_EQ(img.m_nWidth, 123) << c.device;
    ASSERT_EQ(img.m_nHeight, 91) << c.device;
    EXPECT_EQ(RgbOf(img), reference) << c.device;
  }
}

TEST_F(OutsideReadersTest, ImageMagickBmpFilesWithLongerInfoHeadersLoad)
{
  REQUIRE_TOOL(kConvert);
  REQUIRE_TOOL(kGs);
  // ImageMagick writes 24-bit bitmaps with the 124-byte info header and
  // one-bit ones with the 108-byte header.
  struct
  {
    bool mono;
    const char* options;
    std::uint32_t infoSize;
    int bits;
  } cases[] = {{false, "", 124, 24}, {true, "-monochrome", 108, 1}};
  for (const auto& c : cases)
  {
    std::string page = File("page.ps"), ppm = File("page.ppm"), bmp = File("im.bmp");
    std::string ps = TestPage(c.mono);
    WriteBytes(page, std::vector<BYTE>(ps.begin(), ps.end()));
    ASSERT_TRUE(RenderWithGhostscript("ppmraw", page, ppm));
    ASSERT_TRUE(RunCommand(std::string(kConvert) + " " + Quote(ppm) + " " + c.options + " " + Quote("BMP:" + bmp)));
    std::vector<BYTE> b = ReadBytes(bmp);
    ASSERT_GT(b.size(), 54u);
    EXPECT_EQ(GetLE32(&b[14]), c.infoSize);
    int w = 0, h = 0;
    std::vector<BYTE> reference = PpmPixels(ppm, &w, &h);
    CTiledImage img;
    CImageFile().Load(bmp.c_str(), &img, 0);
    EXPECT_EQ(img.m_nBits, c.bits);
    EXPECT_EQ(RgbOf(img), reference) << c.infoSize << "-byte header";
  }
}
