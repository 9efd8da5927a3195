// C08: layout as written, round trips, the header variants and refusals.
#include "tests/fileio/ImageFileTestSupport.h"

namespace {

using C08FileTest = ImageFileTest;

// Expected red, green and blue of palette entries 240 to 255 in a loaded C08 file, so entry 241 is
// black. Rows 13 and 14 are equal, so entries 253 and 254 cannot be told apart by colour.
constexpr BYTE kFixed[16][3] = {
  {123, 145, 171}, {0, 0, 0},      {85, 85, 85},  {164, 164, 164}, {205, 205, 205}, {255, 255, 255},
  {238, 30, 24},   {28, 182, 102}, {43, 43, 255}, {255, 255, 0},   {100, 17, 17},   {12, 112, 12},
  {13, 13, 150},   {149, 45, 253}, {149, 45, 253}, {138, 197, 232},
};

// A C08 file of our own making: header word, W and H, the value at 116, a
// palette of entry i = (i, 0, 255 - i), and pixel (x, y) = x + y at offset.
std::vector<BYTE> RawC08(std::int32_t word, std::uint32_t w, std::uint32_t h, std::uint32_t at116, std::size_t offset,
                         int width, int height)
{
  // w and h go into the header while width and height size the pixel block, so a case can make the
  // header disagree with the data. The 100 spare bytes keep the file longer than its last pixel.
  std::vector<BYTE> b(offset + static_cast<std::size_t>(width) * height + 100, 0);
  PutLE32(&b[0], static_cast<std::uint32_t>(word));
  // Height comes before width in the header, the reverse of the parameter order.
  PutLE32(&b[4], h);
  PutLE32(&b[8], w);
  PutLE32(&b[116], at116);
  for (int i = 0; i < 256; ++i)
  {
    b[22756 + 3 * i] = static_cast<BYTE>(i);
    b[22756 + 3 * i + 2] = static_cast<BYTE>(255 - i);
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b[offset + static_cast<std::size_t>(y) * width + x] = static_cast<BYTE>(x + y);
  return b;
}

} // namespace

TEST_F(C08FileTest, RandomImagesSurviveWithTheFixedColoursInTheFileOnly)
{
  std::mt19937 rng(41);
  for (auto [w, h] : {std::pair{1, 1}, {13, 7}, {257, 33}, {100, 600}})
  {
    auto img = MakeRandomImage(w, h, 8, rng);
    // A copy is needed because the comparison after Save must see the palette as it was before.
    std::vector<RGBQUAD> before(img->m_pPalette, img->m_pPalette + 256);
    std::string path = File("r.c08");
    ASSERT_EQ(CImageFile().Save(path.c_str(), img.get(), 0), IMAGEFILE_C08);
    // Saving does not touch the layer's own palette.
    EXPECT_EQ(std::memcmp(before.data(), img->m_pPalette, 256 * sizeof(RGBQUAD)), 0);
    CTiledImage back;
    ASSERT_EQ(CImageFile().Load(path.c_str(), &back, 0), IMAGEFILE_C08);
    EXPECT_EQ(back.m_nDpi, 300);
    EXPECT_EQ(PixelsOf(back), PixelsOf(*img)) << w << " x " << h;
    // Stops at 240 because the remaining 16 entries come back as the fixed colours, whatever the
    // layer held.
    EXPECT_EQ(std::memcmp(back.m_pPalette, img->m_pPalette, 240 * sizeof(RGBQUAD)), 0);
    for (int i = 0; i < 16; ++i)
    {
      EXPECT_EQ(back.m_pPalette[240 + i].rgbRed, kFixed[i][0]) << 240 + i;
      EXPECT_EQ(back.m_pPalette[240 + i].rgbGreen, kFixed[i][1]);
      EXPECT_EQ(back.m_pPalette[240 + i].rgbBlue, kFixed[i][2]);
    }
  }
}

TEST_F(C08FileTest, LayoutAsWritten)
{
  CTiledImage img;
  img.Create(100, 600, 8, 0);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 100; ++x)
      img.SetPixelRaw(static_cast<DWORD>((x + 3 * y) & 0xFF), x, y);
  // RGBQUAD starts with blue, so the third value is red; entry 5 below likewise has red 3, which
  // the file must store first, at 22756 + 15.
  img.m_pPalette[241] = {0, 0, 255, 0}; // red
  img.m_pPalette[5] = {1, 2, 3, 0};
  CImageFile().Save(File("l.c08").c_str(), &img, 0);
  std::vector<BYTE> b = ReadBytes(File("l.c08"));
  // End of the pixels: 24994 + 60000 = 84994. The offsets at 108, 112 and 116 are all measured
  // from here.
  const std::uint32_t e = 24994 + 100 * 600;
  ASSERT_EQ(b.size(), e + 40988);
  EXPECT_EQ(GetLE32s(&b[0]), 16590);
  EXPECT_EQ(GetLE32(&b[4]), 600u);
  EXPECT_EQ(GetLE32(&b[8]), 100u);
  EXPECT_EQ(GetLE32(&b[108]), e + 13340);
  EXPECT_EQ(GetLE32(&b[112]), e + 1024);
  EXPECT_EQ(GetLE32(&b[116]), e);
  // Palette red, green, blue; entry 241 black in the file, red in the layer.
  EXPECT_EQ(b[22756 + 15], 3);
  EXPECT_EQ(b[22756 + 3 * 241], 0);
  EXPECT_EQ(img.m_pPalette[241].rgbRed, 255);
  // Preview: step 600 / 150 = 4; columns 25 and beyond lie outside: 241.
  auto preview = [&](int i, int j) { return b[256 + 150 * i + j]; };
  EXPECT_EQ(preview(0, 0), 0);
  // The first index is the row: row 2, column 3 samples pixel (12, 8), so 12 + 24 = 36.
  EXPECT_EQ(preview(2, 3), (4 * 3 + 3 * 4 * 2) & 0xFF);
  EXPECT_EQ(preview(149, 24), (4 * 24 + 3 * 4 * 149) & 0xFF);
  EXPECT_EQ(preview(0, 25), 241);
  // The last preview byte, at 256 + 22499 = 22755, directly before the palette.
  EXPECT_EQ(preview(149, 149), 241);
  // Pixels: row after row from 24994.
  EXPECT_EQ(b[24994 + 100 * 7 + 9], (9 + 21) & 0xFF);
  // The fixed blocks are written zero-filled.
  EXPECT_EQ(std::count(b.begin() + 23524, b.begin() + 24994, 0), 1470);
  EXPECT_EQ(std::count(b.begin() + e, b.end(), 0), 40988);
}

TEST_F(C08FileTest, PreviewRowsBeyondTheImageAre241)
{
  CTiledImage img;
  // Here the width sets the preview step: 300 / 150 = 2, so preview row 5 would sample row 10, one
  // past the last.
  img.Create(300, 10, 8, 7);
  CImageFile().Save(File("w.c08").c_str(), &img, 0);
  std::vector<BYTE> b = ReadBytes(File("w.c08"));
  // Preview rows 0..4 sample rows 0..8, rows 5 and beyond are outside.
  EXPECT_EQ(b[256 + 150 * 4 + 149], 7);
  EXPECT_EQ(b[256 + 150 * 5], 241);
}

TEST_F(C08FileTest, OnlyEightBitImagesAreSaved)
{
  for (int bits : {1, 24})
  {
    CTiledImage img;
    img.Create(10, 10, static_cast<WORD>(bits), 0);
    try
    {
      CImageFile().Save(File("no.c08").c_str(), &img, 0);
      ADD_FAILURE() << bits << "-bit image saved as C08";
    }
    catch (const CMessageException& e)
    {
      EXPECT_EQ(e.GetErrorMessage(), "Only support 8 bits Image");
    }
    // The refusal must come before the file is created, so no empty file stays behind.
    EXPECT_FALSE(FileExists(File("no.c08")));
    CImageFile f;
    // The streaming writer is given the depth through its fields and must refuse it by itself,
    // without Save in front of it.
    f.m_nBits = bits;
    f.m_nWidth = f.m_nHeight = 10;
    EXPECT_THROW(f.BeginC08Write(File("no.c08").c_str()), CMessageException);
  }
}

TEST_F(C08FileTest, HeaderVariants)
{
  // An id of 0 means the file loads. The fallback takes the value at 116 less W * H as the pixel
  // offset: 24776 - 200 = 24576 is accepted, one byte lower is refused. Sizes count by their low
  // 16 bits, so 0x10014 reads as 20 and 0x7000A as 10.
  struct
  {
    const char* what;
    std::vector<BYTE> file;
    int id;
    std::size_t offset;
  } cases[] = {
    {"7242 reads from 29724 whatever 116 says", RawC08(7242, 20, 10, 5, 29724, 20, 10), 0, 29724},
    {"5043", RawC08(5043, 20, 10, 0, 27510, 20, 10), 0, 27510},
    {"-19717", RawC08(-19717, 20, 10, 0, 28192, 20, 10), 0, 28192},
    {"upper halves of W and H ignored", RawC08(11297, 0x10014, 0x7000A, 0, 26096, 20, 10), 0, 26096},
    {"fallback 24576", RawC08(16590, 20, 10, 24576 + 200, 24576, 20, 10), 0, 24576},
    {"fallback 24575", RawC08(16590, 20, 10, 24575 + 200, 24575, 20, 10), IDS_FILE_BAD_DATA, 0},
    {"fallback beyond the file", RawC08(1, 20, 10, 0x7FFFFFFF, 24994, 20, 10), IDS_FILE_BAD_DATA, 0},
    {"pixels beyond the file", RawC08(7242, 2000, 1000, 0, 29724, 20, 10), IDS_FILE_BAD_DATA, 0},
    {"no pixels", RawC08(7242, 0, 10, 0, 29724, 20, 10), IDS_FILE_BAD_DATA, 0},
    {"shorter than a header", std::vector<BYTE>(60, 1), IDS_FILE_BAD_DATA, 0},
  };
  for (const auto& c : cases)
  {
    WriteBytes(File("v.c08"), c.file);
    CTiledImage img;
    ASSERT_EQ(ThrownId([&] { CImageFile().Load(File("v.c08").c_str(), &img, 0); }), c.id) << c.what;
    // Reading the header alone must refuse the same files with the same id, including those whose
    // pixels would run past the end.
    EXPECT_EQ(ThrownId([&] { CImageFile().ReadHeaderInfo(File("v.c08").c_str(), 0); }), c.id) << c.what;
    if (c.id)
      continue;
    EXPECT_EQ(img.m_nWidth, 20) << c.what;
    EXPECT_EQ(img.m_nHeight, 10);
    DWORD v;
    // The last pixel, 19 + 9 = 28, shows a wrong offset or row length; one byte further on lies
    // zero padding.
    img.GetPixelRaw(&v, 19, 9);
    EXPECT_EQ(v, 28u) << c.what;
    EXPECT_EQ(img.m_pPalette[10].rgbRed, 10);
    EXPECT_EQ(img.m_pPalette[10].rgbBlue, 245);
  }
}

TEST_F(C08FileTest, HeaderInfoAndStreamingRead)
{
  WriteBytes(File("h.c08"), RawC08(6032, 20, 10, 0, 30888, 20, 10));
  CImageFile f;
  f.ReadHeaderInfo(File("h.c08").c_str(), 0);
  EXPECT_EQ(f.m_nWidth, 20);
  EXPECT_EQ(f.m_nHeight, 10);
  EXPECT_EQ(f.m_nBits, 8);
  EXPECT_EQ(f.m_nDpi, 300);
  // ReadHeaderInfo closes the file again, so the same object can open it for streaming next.
  EXPECT_FALSE(f.IsOpen());
  f.OpenC08ForRead(File("h.c08").c_str());
  EXPECT_EQ(f.m_nRowsLeft, 10);
  BYTE row[20];
  f.ReadC08Row(row);
  f.ReadC08Row(row);
  // The second call overwrote the first row, so this is pixel (19, 1) = 20; rows arrive from the
  // top down.
  EXPECT_EQ(row[19], 20);
  // Called with eight rows still unread: finishing early must close the file too.
  f.FinishRead();
  EXPECT_FALSE(f.IsOpen());
}
