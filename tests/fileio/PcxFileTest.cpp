// PCX: the encoder's bytes, the header, round trips and the refusals.
#include "tests/fileio/ImageFileTestSupport.h"

namespace {

using PcxFileTest = ImageFileTest;

// The pixel data the row-by-row writer makes of rows of one width and depth
// (no thumbnail, so no extras; no palette bytes).
std::vector<BYTE> EncodedRows(const std::string& path, int width, int bits, const std::vector<std::vector<BYTE>>& rows)
{
  // No image is handed to the row writer, so width, height and depth go straight into the object's
  // fields before BeginPcxWrite.
  CImageFile f;
  f.m_nWidth = width;
  f.m_nHeight = static_cast<int>(rows.size());
  f.m_nBits = bits;
  f.BeginPcxWrite(path.c_str());
  for (const auto& row : rows)
  {
    // Rows hold blue, green, red for each pixel while the file holds whole planes, red first.
    // WritePcxPlane takes every third byte from where it is pointed, hence the starts at +2, +1
    // and +0: the row 1 2 3 4 5 6 becomes planes 3 6, then 2 5, then 1 4.
    if (bits == 24)
    {
      f.WritePcxPlane(row.data() + 2);
      f.WritePcxPlane(row.data() + 1);
      f.WritePcxPlane(row.data());
    }
    else
      f.WritePcxRow(row.data());
    // The row count is kept by the caller, one step for each whole row, not for each plane.
    --f.m_nRowsLeft;
  }
  f.EndPcxWrite();
  std::vector<BYTE> b = ReadBytes(path);
  // An 8-bit file closes with a marker byte and 256 colours of three bytes, 1 + 768 = 769, which
  // are cut off here along with the 128-byte header.
  std::size_t end = b.size() - (bits == 8 ? 769 : 0);
  return std::vector<BYTE>(b.begin() + 128, b.begin() + static_cast<std::ptrdiff_t>(end));
}

// A PCX of our own making: header fields as given, then the data bytes.
std::vector<BYTE> RawPcx(int width, int height, int bits, int planes, int bytesPerLine, const std::vector<BYTE>& data)
{
  // Sized whole at once: growing it by insert makes GCC 12's Release
  // build warn (-Warray-bounds) about the copy into the grown block.
  std::vector<BYTE> b(128 + data.size(), 0);
  b[0] = 10;
  b[1] = 5;
  b[2] = 1;
  b[3] = static_cast<BYTE>(bits);
  // The window's corners are inclusive, so the last column and row are stored: a width of 5 is
  // written as 4. The first column and row, at 4 and 6, stay 0.
  PutLE16(&b[8], static_cast<std::uint32_t>(width - 1));
  PutLE16(&b[10], static_cast<std::uint32_t>(height - 1));
  PutLE16(&b[12], 150);
  b[65] = static_cast<BYTE>(planes);
  // This counts the bytes of one plane's line, not of all planes together, and is taken as given
  // so that tests can make it disagree with the width.
  PutLE16(&b[66], static_cast<std::uint32_t>(bytesPerLine));
  // The data is copied without encoding. Bytes below 0xC0 stand for themselves when read, so
  // callers can pass plain pixels; from 0xC0 up a byte is a run count.
  std::copy(data.begin(), data.end(), b.begin() + 128);
  return b;
}

} // namespace

TEST_F(PcxFileTest, EncoderExamples)
{
  using Bytes = std::vector<BYTE>;
  // A count byte is 0xC0 plus the run length, at most 63, followed by the value. A run of 100 is
  // thus 0xFF (63) and 0xE5 (37). Values from 0xC0 up would be read as counts, so even a single
  // one needs a count of 1 before it. One-bit rows are inverted as whole bytes: 9 white pixels
  // fill two bytes, and the unused bits become ones too.
  struct
  {
    const char* what;
    int width, bits;
    Bytes row, encoded;
  } cases[] = {
    {"single 0xC5 needs a count", 1, 8, {0xC5}, {0xC1, 0xC5}},
    {"single 0xBF is itself", 1, 8, {0xBF}, {0xBF}},
    {"singles and a run", 4, 8, {1, 2, 2, 200}, {0x01, 0xC2, 0x02, 0xC1, 0xC8}},
    {"run of 100 is 63 + 37", 100, 8, Bytes(100, 7), {0xFF, 0x07, 0xE5, 0x07}},
    {"1-bit ink is stored as zeros", 16, 1, {0xFF, 0xFF}, {0xC2, 0x00}},
    {"1-bit white becomes 0xFF", 9, 1, {0x00, 0x00}, {0xC2, 0xFF}},
    {"24-bit red plane of three pixels", 3, 24, {0, 0, 200, 0, 0, 200, 0, 0, 200},
     {0xC3, 0xC8, 0xC3, 0x00, 0xC3, 0x00}},
    {"24-bit planes red, green, blue", 2, 24, {1, 2, 3, 4, 5, 6}, {0x03, 0x06, 0x02, 0x05, 0x01, 0x04}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EncodedRows(File("e.pcx"), c.width, c.bits, {c.row}), c.encoded) << c.what;
  // A run never crosses into the next row.
  EXPECT_EQ(EncodedRows(File("e.pcx"), 2, 8, {{9, 9}, {9, 9}}), (Bytes{0xC2, 9, 0xC2, 9}));
}

TEST_F(PcxFileTest, HeaderAsWritten)
{
  // Bytes per line are not rounded up to an even number: 7 and 1001 stay odd, and 13 one-bit
  // pixels take 2 bytes. The palette info is 1 just for the 8-bit image with colours, and 2 for
  // the rest.
  struct
  {
    int width, height, bits;
    bool grey;
    int planes, bytesPerLine, paletteInfo;
  } cases[] = {
    {13, 7, 1, false, 1, 2, 2},  {7, 3, 8, true, 1, 7, 2},    {7, 3, 8, false, 1, 7, 1},
    {3, 2, 24, false, 3, 3, 2},  {1001, 2, 24, false, 3, 1001, 2},
  };
  for (const auto& c : cases)
  {
    CTiledImage img;
    img.Create(c.width, c.height, static_cast<WORD>(c.bits), c.bits == 24 ? 0xFFFFFF : 0);
    // A new 8-bit image has a grey palette; moving one green value from 200 to 1 is enough to make
    // it count as coloured.
    if (c.bits == 8 && !c.grey)
      img.m_pPalette[200].rgbGreen = 1;
    img.m_nDpi = 254;
    CImageFile().Save(File("h.pcx").c_str(), &img, 0);
    std::vector<BYTE> b = ReadBytes(File("h.pcx"));
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(b[1], 5);
    EXPECT_EQ(b[2], 1);
    // True colour is stored as three planes of 8 bits, so the depth field says 8, not 24.
    EXPECT_EQ(b[3], c.bits == 24 ? 8 : c.bits);
    EXPECT_EQ(GetLE16(&b[4]), 0);
    EXPECT_EQ(GetLE16(&b[8]), c.width - 1);
    EXPECT_EQ(GetLE16(&b[10]), c.height - 1);
    EXPECT_EQ(GetLE16(&b[12]), 254);
    EXPECT_EQ(GetLE16(&b[14]), 254);
    EXPECT_EQ(b[65], c.planes);
    EXPECT_EQ(GetLE16(&b[66]), c.bytesPerLine) << c.width << " x " << c.bits;
    EXPECT_EQ(GetLE16(&b[68]), c.paletteInfo);
    if (c.bits == 8)
    {
      // The palette closes the file: 12, then red, green, blue.
      std::size_t p = b.size() - 769;
      ASSERT_EQ(b[p], 12);
      EXPECT_EQ(b[p + 1 + 3 * 100], 100);
      // Entry 200 starts 600 bytes after the marker's successor, and its green is the second byte
      // of the three.
      EXPECT_EQ(b[p + 1 + 3 * 200 + 1], c.grey ? 200 : 1);
    }
  }
}

TEST_F(PcxFileTest, RandomImagesSurviveBitForBit)
{
  std::mt19937 rng(21);
  for (int bits : {1, 8, 24})
    for (auto [w, h] : {std::pair{1, 1}, {13, 7}, {257, 33}, {64, 300}})
    {
      auto img = MakeRandomImage(w, h, bits, rng);
      img->m_crColor = RGB(5, 6, 7);
      std::string path = File("r.pcx");
      ASSERT_EQ(CImageFile().Save(path.c_str(), img.get(), 0), IMAGEFILE_PCX);
      CTiledImage back;
      ASSERT_EQ(CImageFile().Load(path.c_str(), &back, 0), IMAGEFILE_PCX);
      ASSERT_EQ(back.m_nBits, bits);
      ASSERT_EQ(back.m_nWidth, w);
      ASSERT_EQ(back.m_nHeight, h);
      EXPECT_EQ(PixelsOf(back), PixelsOf(*img)) << bits << " bits " << w << " x " << h;
      if (bits == 8)
      {
        // All four bytes of each entry are compared, so the reserved byte has to come back
        // unchanged as well.
        EXPECT_EQ(std::memcmp(back.m_pPalette, img->m_pPalette, 256 * sizeof(RGBQUAD)), 0);
      }
    }
}

TEST_F(PcxFileTest, RowStreamingReadsWhatWasWritten)
{
  std::mt19937 rng(22);
  auto img = MakeRandomImage(31, 9, 24, rng);
  CImageFile().Save(File("s.pcx").c_str(), img.get(), 0);
  CImageFile f;
  f.OpenPcxForRead(File("s.pcx").c_str());
  // The header of a 24-bit file says 3 planes; once opened, the field holds one less.
  EXPECT_EQ(f.m_nPlanes, 2);
  EXPECT_EQ(f.m_nRowsLeft, 9);
  std::vector<BYTE> row(31 * 3), want(31 * 3);
  // As in writing, the loop itself counts the rows down after each read.
  for (int y = 0; y < 9; ++y, --f.m_nRowsLeft)
  {
    f.ReadPcxRow24(row.data());
    img->ReadRow(want.data(), y);
    EXPECT_EQ(row, want) << y;
  }
  // Reading the extras is the last step of the sequence and leaves the file closed.
  f.ReadPcxExtras();
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(PcxFileTest, EightBitFileWithoutPaletteMarkerIsGrey)
{
  // Rows of bytes 0..4, no palette, no extras.
  std::vector<BYTE> data;
  for (int y = 0; y < 3; ++y)
    for (BYTE v = 0; v < 5; ++v)
      data.push_back(v);
  // The whole file is 128 + 15 = 143 bytes, too short to hold a 769-byte palette at all.
  WriteBytes(File("g.pcx"), RawPcx(5, 3, 8, 1, 5, data));
  CTiledImage img;
  CImageFile().Load(File("g.pcx").c_str(), &img, 0);
  EXPECT_EQ(img.m_nBits, 8);
  EXPECT_TRUE(CImageFile::IsGreyPalette(img.m_pPalette));
  EXPECT_EQ(img.m_nDpi, 150);
  DWORD v;
  img.GetPixelRaw(&v, 4, 2);
  EXPECT_EQ(v, 4u);

  // A saved file whose marker is damaged: grey, and the extras (before the
  // palette) are looked for in the last 20 bytes, so none are found.
  CTiledImage src;
  src.Create(6, 4, 8, 3);
  // One coloured entry makes the saved palette not grey, so a grey result after loading shows that
  // the stored palette was passed over.
  src.m_pPalette[3] = {1, 2, 3, 0};
  src.m_nRepeatType = 5;
  CImageFile().Save(File("m.pcx").c_str(), &src, 0);
  std::vector<BYTE> b = ReadBytes(File("m.pcx"));
  b[b.size() - 769] = 13;
  WriteBytes(File("m.pcx"), b);
  CTiledImage back;
  CImageFile().Load(File("m.pcx").c_str(), &back, 0);
  EXPECT_TRUE(CImageFile::IsGreyPalette(back.m_pPalette));
  EXPECT_EQ(back.m_nRepeatType, 1);
  EXPECT_EQ(PixelsOf(back), PixelsOf(src));
}

TEST_F(PcxFileTest, BytesPerLineMayExceedTheRowByTenAtMost)
{
  // 5 pixels a row; each row carries bytes-per-line bytes, the rest ignored.
  auto make = [](int bytesPerLine) {
    // Row y holds 10 * y + i in its five pixels and 99 in the padding. If the padding were taken
    // for pixels, pixel 4 of row 1 would read 99 instead of 14.
    std::vector<BYTE> data;
    for (int y = 0; y < 2; ++y)
      for (int i = 0; i < bytesPerLine; ++i)
        data.push_back(static_cast<BYTE>(i < 5 ? 10 * y + i : 99));
    return RawPcx(5, 2, 8, 1, bytesPerLine, data);
  };
  // 15 is 5 + 10, the largest line still accepted.
  WriteBytes(File("ok.pcx"), make(15));
  CTiledImage img;
  CImageFile().Load(File("ok.pcx").c_str(), &img, 0);
  DWORD v;
  img.GetPixelRaw(&v, 4, 1);
  EXPECT_EQ(v, 14u);

  // 16 is one byte too many. The same file is refused under different ids: reading just the header
  // reports an unsupported format, a full load reports bad data.
  WriteBytes(File("bad.pcx"), make(16));
  EXPECT_EQ(ThrownId([&] { CImageFile().ReadHeaderInfo(File("bad.pcx").c_str(), 0); }), IDS_NOT_SUPPORT_COMPRESSION);
  EXPECT_EQ(ThrownId([&] { CImageFile().Load(File("bad.pcx").c_str(), &img, 0); }), IDS_FILE_BAD_DATA);
}

TEST_F(PcxFileTest, Refusals)
{
  // Twelve bytes are enough for the 2 x 2 cases and exactly fill 16 x 2 in three one-bit planes (2
  // * 3 * 2), so those refusals come from the header and not from missing data.
  std::vector<BYTE> rows(2 * 2 * 3, 1);
  // The bad-data cases: a left edge of 9 beyond the right edge of 1; 4 bytes a line for 5 pixels;
  // 5 bytes where 3 x 2 needs 6; a count byte 0xC2 with no value after it; and some 4.3 billion
  // pixels claimed over 12 bytes.
  struct
  {
    const char* what;
    std::vector<BYTE> file;
    int id;
  } cases[] = {
    {"short header", std::vector<BYTE>(100, 10), IDS_NOT_SUPPORT_COMPRESSION},
    {"manufacturer", [&] { auto b = RawPcx(2, 2, 8, 1, 2, rows); b[0] = 11; return b; }(), IDS_NOT_SUPPORT_COMPRESSION},
    {"encoding", [&] { auto b = RawPcx(2, 2, 8, 1, 2, rows); b[2] = 0; return b; }(), IDS_NOT_SUPPORT_COMPRESSION},
    {"4 bits", RawPcx(2, 2, 4, 1, 2, rows), IDS_NOT_SUPPORT_COMPRESSION},
    {"3 planes of 1 bit", RawPcx(16, 2, 1, 3, 2, rows), IDS_NOT_SUPPORT_COMPRESSION},
    {"4 planes of 1 bit", RawPcx(16, 2, 1, 4, 2, rows), IDS_NOT_SUPPORT_COMPRESSION},
    {"window upside down", [&] { auto b = RawPcx(2, 2, 8, 1, 2, rows); PutLE16(&b[4], 9); return b; }(),
     IDS_FILE_BAD_DATA},
    {"plane line too short", RawPcx(5, 2, 8, 3, 4, rows), IDS_FILE_BAD_DATA},
    {"ends inside the rows", RawPcx(3, 2, 8, 1, 3, {1, 2, 3, 4, 5}), IDS_FILE_BAD_DATA},
    {"ends inside a run", RawPcx(3, 1, 8, 1, 3, {1, 0xC2}), IDS_FILE_BAD_DATA},
    {"size far beyond the data", RawPcx(65535, 65535, 8, 1, 65535, rows), IDS_FILE_BAD_DATA},
  };
  for (const auto& c : cases)
  {
    WriteBytes(File("bad.pcx"), c.file);
    CTiledImage img;
    EXPECT_EQ(ThrownId([&] { CImageFile().Load(File("bad.pcx").c_str(), &img, 0); }), c.id) << c.what;
  }
}

TEST_F(PcxFileTest, FileThatEndsEarlyIsAnError)
{
  // Without extras, every byte after the header is pixel data: cutting any
  // of it must fail the load, not give short rows.
  std::mt19937 rng(23);
  auto img = MakeRandomImage(40, 20, 24, rng);
  std::vector<std::vector<BYTE>> rows;
  for (int y = 0; y < 20; ++y)
  {
    rows.emplace_back(120);
    img->ReadRow(rows.back().data(), y);
  }
  std::vector<BYTE> data = EncodedRows(File("full.pcx"), 40, 24, rows);
  std::vector<BYTE> full = ReadBytes(File("full.pcx"));
  // The cuts run from the last byte alone to all the data but its first byte. The header stays
  // whole each time, so the failure comes from reading rows.
  for (std::size_t cut : {std::size_t(1), std::size_t(2), data.size() / 2, data.size() - 1})
  {
    WriteBytes(File("cut.pcx"), std::vector<BYTE>(full.begin(), full.end() - static_cast<std::ptrdiff_t>(cut)));
    CTiledImage back;
    EXPECT_EQ(ThrownId([&] { CImageFile().Load(File("cut.pcx").c_str(), &back, 0); }), IDS_FILE_BAD_DATA) << cut;
  }
}
