// BMP: header and rows as written, round trips, the header variants readers
// meet, refusals and rectangle reads.
#include "tests/fileio/ImageFileTestSupport.h"

namespace {

using BmpFileTest = ImageFileTest;

// The same file with its info header grown to infoSize bytes (zero fields
// after the first 40) and the offsets moved along.
std::vector<BYTE> WithLongerInfoHeader(std::vector<BYTE> b, std::uint32_t infoSize)
{
  // The zeros go in behind the first 40 header bytes and ahead of any colour table, so a reader
  // has to find the table by the stored header size. For 108 this adds 68 bytes and moves the
  // pixels of a 24-bit file from 54 to 122. The file size at byte 2 stays as it was.
  b.insert(b.begin() + 54, infoSize - 40, 0);
  PutLE32(&b[14], infoSize);
  PutLE32(&b[10], GetLE32(&b[10]) + infoSize - 40);
  return b;
}

// The same file stored top row first: negative height, rows reversed.
std::vector<BYTE> TopDown(std::vector<BYTE> b)
{
  // The height must still be positive here. These fields keep their places when the header grows,
  // so the function also works on the result of WithLongerInfoHeader.
  int height = GetLE32s(&b[22]);
  int width = GetLE32s(&b[18]);
  int bits = GetLE16(&b[28]);
  // Rows are padded to four bytes: 21 pixels of 24 bits are 504 bits, which gives 64 bytes.
  std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  std::size_t off = GetLE32(&b[10]);
  // Reversing in place needs this copy, since the first rows written would destroy those still to
  // be read.
  std::vector<BYTE> rows(b.begin() + static_cast<std::ptrdiff_t>(off),
                         b.begin() + static_cast<std::ptrdiff_t>(off + stride * height));
  for (int r = 0; r < height; ++r)
    std::memcpy(&b[off + r * stride], &rows[(height - 1 - r) * stride], stride);
  PutLE32(&b[22], static_cast<std::uint32_t>(-height));
  return b;
}

std::vector<BYTE> SavedBmp(CTiledImage& img, const std::string& path)
{
  CImageFile().Save(path.c_str(), &img, IMAGEFILE_BMP);
  return ReadBytes(path);
}

} // namespace

TEST_F(BmpFileTest, HeaderAndRowsAsWritten)
{
  CTiledImage img;
  img.Create(5, 3, 24, 0xFFFFFF);
  img.SetPixelRaw(0x030201, 0, 0); // blue 1, green 2, red 3 at the top left
  std::vector<BYTE> b = SavedBmp(img, File("a.bmp"));
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(GetLE32(&b[2]), 16u * 3 + 40 + 14); // 15 pixel bytes in a stride of 16
  EXPECT_EQ(GetLE32(&b[6]), 0u);
  EXPECT_EQ(GetLE32(&b[10]), 54u);
  EXPECT_EQ(GetLE32(&b[14]), 40u);
  EXPECT_EQ(GetLE32s(&b[18]), 5);
  EXPECT_EQ(GetLE32s(&b[22]), 3);
  EXPECT_EQ(GetLE16(&b[26]), 1);
  EXPECT_EQ(GetLE16(&b[28]), 24);
  EXPECT_EQ(GetLE32(&b[30]), 0u);
  EXPECT_EQ(GetLE32(&b[34]), 0u);
  // 300 dpi in pixels per metre: 300 / 0.0254 = 11811.02.
  EXPECT_EQ(GetLE32s(&b[38]), 11811);
  EXPECT_EQ(GetLE32s(&b[42]), 11811);
  EXPECT_EQ(GetLE32(&b[46]), 0u);
  // The top image row is the last file row.
  std::size_t top = 54 + 2 * 16;
  EXPECT_EQ(b[top], 1);
  EXPECT_EQ(b[top + 1], 2);
  EXPECT_EQ(b[top + 2], 3);
  EXPECT_EQ(b[top + 15], 0); // padding

  CTiledImage mono;
  mono.Create(9, 2, 1, 0);
  std::vector<BYTE> m = SavedBmp(mono, File("m.bmp"));
  EXPECT_EQ(GetLE32(&m[10]), 62u); // 1-bit: info size 48
  EXPECT_EQ(GetLE32(&m[54]), 0x00FFFFFFu); // white
  EXPECT_EQ(GetLE32(&m[58]), 0x00000000u); // layer colour -1: black
  mono.m_crColor = RGB(10, 20, 30);
  m = SavedBmp(mono, File("m.bmp"));
  EXPECT_EQ(m[58], 30); // blue, green, red
  EXPECT_EQ(m[60], 10);

  CTiledImage idx;
  idx.Create(3, 1, 8, 0);
  idx.m_pPalette[7] = {1, 2, 3, 4};
  std::vector<BYTE> p = SavedBmp(idx, File("p.bmp"));
  EXPECT_EQ(GetLE32(&p[10]), 1078u); // 8-bit: info size 1064
  // Entry 7 starts 7 * 4 = 28 bytes into the table at 54. Its fourth byte was 4 in the layer.
  EXPECT_EQ(GetLE32(&p[54 + 28]), 0x00030201u); // reserved byte written as 0
}

TEST_F(BmpFileTest, RandomImagesSurviveBitForBit)
{
  std::mt19937 rng(31);
  for (int bits : {1, 8, 24})
    for (auto [w, h] : {std::pair{1, 1}, {13, 7}, {257, 33}, {64, 300}})
    {
      auto img = MakeRandomImage(w, h, bits, rng);
      img->m_crColor = RGB(9, 8, 7);
      std::string path = File("r.bmp");
      ASSERT_EQ(CImageFile().Save(path.c_str(), img.get(), 0), IMAGEFILE_BMP);
      CTiledImage back;
      ASSERT_EQ(CImageFile().Load(path.c_str(), &back, 0), IMAGEFILE_BMP);
      ASSERT_EQ(back.m_nBits, bits);
      EXPECT_EQ(PixelsOf(back), PixelsOf(*img)) << bits << " bits " << w << " x " << h;
      // The comparison takes in the reserved bytes, which Save writes as 0, so the random palette
      // must hold 0 there too.
      if (bits == 8)
      {
        EXPECT_EQ(std::memcmp(back.m_pPalette, img->m_pPalette, 256 * sizeof(RGBQUAD)), 0);
      }
    }
}

TEST_F(BmpFileTest, LongerInfoHeadersAndTopDownFiles)
{
  std::mt19937 rng(32);
  for (int bits : {1, 8, 24})
  {
    auto img = MakeRandomImage(21, 11, bits, rng);
    std::vector<BYTE> plain = SavedBmp(*img, File("p.bmp"));
    struct
    {
      const char* what;
      std::vector<BYTE> file;
    } variants[] = {
      {"108-byte header", WithLongerInfoHeader(plain, 108)},
      {"124-byte header", WithLongerInfoHeader(plain, 124)},
      {"top-down", TopDown(plain)},
      {"top-down, 124-byte header", TopDown(WithLongerInfoHeader(plain, 124))},
    };
    for (const auto& v : variants)
    {
      WriteBytes(File("v.bmp"), v.file);
      CTiledImage back;
      CImageFile().Load(File("v.bmp").c_str(), &back, 0);
      EXPECT_EQ(PixelsOf(back), PixelsOf(*img)) << bits << " bits, " << v.what;
      // Equal indices say nothing about the colours; this check fails when the colour table is
      // read from the wrong place.
      EXPECT_EQ(RgbOf(back), RgbOf(*img)) << bits << " bits, " << v.what;
      std::vector<BYTE> rect = CImageFile().ReadBmpRect(File("v.bmp").c_str(), 3, 2, 17, 9);
      std::vector<BYTE> all = RgbOf(*img);
      bool same = true;
      // The corners are inclusive: columns 3 to 17 and rows 2 to 9 come back as 8 rows of 15
      // pixels, 45 bytes each without padding, top row first whichever way the file is stored.
      for (int y = 2; y <= 9; ++y)
        same &= std::memcmp(&rect[(y - 2) * 15 * 3], &all[(y * 21 + 3) * 3], 15 * 3) == 0;
      EXPECT_TRUE(same) << bits << " bits, rectangle of " << v.what;
    }
  }
}

TEST_F(BmpFileTest, OneBitColourTableDecidesWhichBitIsInk)
{
  // Two rows of 8 pixels; file bytes 0xF0 (bottom row) and 0x0F (top row).
  auto make = [](BYTE entry0, BYTE entry1) {
    // 62 bytes of headers and colour table, then two rows of one byte padded to four. Fields left
    // at 0, such as the file size at byte 2 and the compression at byte 30, do not stop the load.
    std::vector<BYTE> b(62 + 8, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLE32(&b[10], 62);
    PutLE32(&b[14], 40);
    PutLE32(&b[18], 8);
    PutLE32(&b[22], 2);
    PutLE16(&b[26], 1);
    PutLE16(&b[28], 1);
    std::memset(&b[54], entry0, 3);
    std::memset(&b[58], entry1, 3);
    b[62] = 0xF0;
    b[66] = 0x0F;
    return b;
  };
  WriteBytes(File("bw.bmp"), make(0, 255)); // black, white: bit 0 is ink
  CTiledImage img;
  CImageFile().Load(File("bw.bmp").c_str(), &img, 0);
  BYTE bits;
  img.ReadRowBits(&bits, 0);
  // The top row is stored as 0x0F, and its 0 bits are black. The layer marks ink with 1, so
  // loading turns every bit over.
  EXPECT_EQ(bits, 0xF0);
  WriteBytes(File("wb.bmp"), make(255, 0)); // white, black: as stored
  CImageFile().Load(File("wb.bmp").c_str(), &img, 0);
  img.ReadRowBits(&bits, 0);
  EXPECT_EQ(bits, 0x0F);
}

TEST_F(BmpFileTest, EightBitTableOfSixteenColoursLeavesTheRestBlack)
{
  CTiledImage img;
  img.Create(4, 4, 8, 3);
  for (int i = 0; i < 256; ++i)
    img.m_pPalette[i] = {BYTE(i), 50, 60, 0};
  std::vector<BYTE> b = SavedBmp(img, File("c.bmp"));
  // Byte 46 holds the number of colours in use. The file still carries all 256 entries with green
  // 50, so a reader that ignored the count would show 50 at entry 16 instead of 0.
  PutLE32(&b[46], 16);
  WriteBytes(File("c16.bmp"), b);
  CTiledImage back;
  CImageFile().Load(File("c16.bmp").c_str(), &back, 0);
  EXPECT_EQ(back.m_pPalette[15].rgbBlue, 15);
  EXPECT_EQ(back.m_pPalette[16].rgbGreen, 0);
  EXPECT_EQ(back.m_pPalette[255].rgbRed, 0);
  CImageFile info;
  info.ReadHeaderInfo(File("c16.bmp").c_str(), 0);
  ASSERT_NE(info.m_pPalette, nullptr);
  EXPECT_EQ(info.m_pPalette[15].rgbBlue, 15);
  EXPECT_EQ(info.m_pPalette[16].rgbGreen, 0); // the header reader agrees
  // 11811 * 0.0254 is 299.9994, so the resolution has to be rounded; cutting it would give 299.
  EXPECT_EQ(info.m_nDpi, 300);
}

TEST_F(BmpFileTest, Refusals)
{
  CTiledImage img;
  img.Create(6, 4, 8, 1);
  std::vector<BYTE> good = SavedBmp(img, File("g.bmp"));
  // Each case changes its own copy of the good file, which has 1078 bytes ahead of the pixels and
  // four rows of 8 bytes.
  auto with = [&](std::function<void(std::vector<BYTE>&)> change) {
    std::vector<BYTE> b = good;
    change(b);
    return b;
  };
  // Some sizes test the arithmetic as well: 60000 x 60000 at 8 bits is 3.6 billion bytes, more
  // than a signed 32-bit count can hold, and height 0x80000000 has no positive counterpart in 32
  // bits.
  struct
  {
    const char* what;
    std::vector<BYTE> file;
    // Both readers throw the same id except when the file header itself fails: Load then reports
    // an unsupported format and ReadHeaderInfo bad data.
    int load, header;
  } cases[] = {
    {"no BM", with([](auto& b) { b[1] = 'A'; }), IDS_NOT_SUPPORT_FORMAT, IDS_FILE_BAD_DATA},
    {"shorter than a file header", std::vector<BYTE>{'B', 'M', 0}, IDS_NOT_SUPPORT_FORMAT, IDS_FILE_BAD_DATA},
    {"cut inside the info header", std::vector<BYTE>(good.begin(), good.begin() + 40), IDS_NOT_SUPPORT_COMPRESSION,
     IDS_NOT_SUPPORT_COMPRESSION},
    {"RLE8", with([](auto& b) { PutLE32(&b[30], BI_RLE8); }), IDS_NOT_SUPPORT_COMPRESSION, IDS_NOT_SUPPORT_COMPRESSION},
    {"bit fields", with([](auto& b) { PutLE32(&b[30], BI_BITFIELDS); }), IDS_NOT_SUPPORT_COMPRESSION,
     IDS_NOT_SUPPORT_COMPRESSION},
    {"32 bits", with([](auto& b) { PutLE16(&b[28], 32); }), IDS_NOT_SUPPORT_COMPRESSION, IDS_NOT_SUPPORT_COMPRESSION},
    {"4 bits", with([](auto& b) { PutLE16(&b[28], 4); }), IDS_NOT_SUPPORT_COMPRESSION, IDS_NOT_SUPPORT_COMPRESSION},
    {"12-byte core header", with([](auto& b) { PutLE32(&b[14], 12); }), IDS_NOT_SUPPORT_COMPRESSION,
     IDS_NOT_SUPPORT_COMPRESSION},
    {"huge info size", with([](auto& b) { PutLE32(&b[14], 0x7FFFFFFF); }), IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
    {"width 0", with([](auto& b) { PutLE32(&b[18], 0); }), IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
    {"negative width", with([](auto& b) { PutLE32(&b[18], 0xFFFFFFF0u); }), IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
    {"height 0", with([](auto& b) { PutLE32(&b[22], 0); }), IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
    {"most negative height", with([](auto& b) { PutLE32(&b[22], 0x80000000u); }), IDS_FILE_BAD_DATA,
     IDS_FILE_BAD_DATA},
    {"size beyond the file", with([](auto& b) { PutLE32(&b[18], 60000); PutLE32(&b[22], 60000); }),
     IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
    {"pixels cut short", std::vector<BYTE>(good.begin(), good.begin() + 1078 + 8 * 3), IDS_FILE_BAD_DATA,
     IDS_FILE_BAD_DATA},
    {"pixel offset beyond the file", with([](auto& b) { PutLE32(&b[10], 0xFFFFFFF0u); }), IDS_FILE_BAD_DATA,
     IDS_FILE_BAD_DATA},
    {"colour table cut short",
     [&] {
       std::vector<BYTE> b(good.begin(), good.begin() + 1078 + 32); // no extras
       // The table now starts at 14 + 1100 = 1114, past the 1110 bytes of the file. Offset 54
       // keeps the pixel rows inside the file, so the refusal has to come from the table.
       PutLE32(&b[14], 1100);
       PutLE32(&b[10], 54);
       return b;
     }(),
     IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
  };
  for (const auto& c : cases)
  {
    WriteBytes(File("bad.bmp"), c.file);
    CTiledImage back;
    EXPECT_EQ(ThrownId([&] { CImageFile().Load(File("bad.bmp").c_str(), &back, 0); }), c.load) << c.what;
    EXPECT_EQ(ThrownId([&] { CImageFile().ReadHeaderInfo(File("bad.bmp").c_str(), 0); }), c.header) << c.what;
  }
}

TEST_F(BmpFileTest, RectangleReadsAreClippedToTheImage)
{
  std::mt19937 rng(33);
  auto img = MakeRandomImage(40, 30, 1, rng);
  // Both lines name the same red, once as a COLORREF and once as blue, green, red; the file and
  // the image compare equal only while the two agree.
  img->m_crColor = RGB(200, 0, 0);
  img->m_pPalette[1] = {0, 0, 200, 0};
  CImageFile().Save(File("mono.bmp").c_str(), img.get(), 0);
  std::vector<BYTE> all = RgbOf(*img);

  // From x0 = 13 the first pixel is bit 0x04 of byte 1 of each row.
  std::vector<BYTE> r = CImageFile().ReadBmpRect(File("mono.bmp").c_str(), 13, 5, 21, 6);
  // Columns 13 to 21 are 9 pixels, 27 bytes a row. 13 is 8 + 5, and 0x80 >> 5 = 0x04 gives the
  // starting bit.
  ASSERT_EQ(r.size(), 9u * 2 * 3);
  for (int y = 5; y <= 6; ++y)
    EXPECT_EQ(std::memcmp(&r[(y - 5) * 27], &all[(y * 40 + 13) * 3], 27), 0) << y;

  // A rectangle reaching outside: the outside part is white, the rest read.
  r = CImageFile().ReadBmpRect(File("mono.bmp").c_str(), -2, 28, 1, 31);
  ASSERT_EQ(r.size(), 4u * 4 * 3);
  for (int y = 28; y <= 31; ++y)
    for (int x = -2; x <= 1; ++x)
    {
      const BYTE* px = &r[((y - 28) * 4 + (x + 2)) * 3];
      // Of the 16 pixels asked for, just x 0 and 1 in rows 28 and 29 lie in the image. The result
      // keeps the full 4 x 4 size, so clipping must not shift the pixels that are read.
      bool inside = x >= 0 && y < 30;
      std::vector<BYTE> want = inside ? std::vector<BYTE>(&all[(y * 40 + x) * 3], &all[(y * 40 + x) * 3] + 3)
                                      : std::vector<BYTE>{255, 255, 255};
      EXPECT_EQ(std::vector<BYTE>(px, px + 3), want) << x << "," << y;
    }
  // Wholly outside, or empty.
  r = CImageFile().ReadBmpRect(File("mono.bmp").c_str(), 100, 100, 101, 100);
  EXPECT_EQ(r, std::vector<BYTE>(6, 255));
  // A right edge left of the left one gives no bytes at all, while a rectangle outside the image
  // gives white pixels in the size asked for.
  EXPECT_TRUE(CImageFile().ReadBmpRect(File("mono.bmp").c_str(), 5, 5, 4, 5).empty());
}

TEST_F(BmpFileTest, RowStreamingWriterWithoutThumbnailWritesNoExtras)
{
  CImageFile f;
  // No image is passed to this writer, so size and depth have to be in the fields before
  // BeginBmpWrite. After it come as many WriteBmpRow calls as the height says, here 2, and then
  // EndBmpWrite.
  f.m_nWidth = 3;
  f.m_nHeight = 2;
  f.m_nBits = 8;
  f.BeginBmpWrite(File("s.bmp").c_str());
  BYTE row[3] = {1, 2, 3};
  f.WriteBmpRow(row);
  f.WriteBmpRow(row);
  f.EndBmpWrite();
  std::vector<BYTE> b = ReadBytes(File("s.bmp"));
  // A row of 3 bytes takes 4 in the file. The caller's buffer has no fourth byte, so the writer
  // must add the 0 itself.
  EXPECT_EQ(b.size(), 1078u + 2 * 4);
  EXPECT_EQ(GetLE32(&b[2]), b.size());
  EXPECT_EQ(b[1078 + 2], 3);
  EXPECT_EQ(b[1078 + 3], 0);
}
