// The own strip reader: files of libtiff's tiffcp and Ghostscript's TIFF
// devices read to the pixels libtiff sees; compressions it cannot decode are
// refused before any row; strips are read where the file puts them; damaged
// headers end in the format's error ids.
#include "fileio/detail/TiffFormat.h"
#include "tests/fileio/TiffTestSupport.h"
#include "tests/halftone/FilmFiles.h"

using namespace tiff_detail;

namespace {

using TiffReaderTest = ImageFileTest;

// The whole file through the own reader, as the layer would show it.
std::vector<BYTE> RgbByOwnReader(const std::string& path)
{
  CTiledImage img;
  CImageFile().LoadTiff(path.c_str(), &img);
  return ShownRgb(img);
}

struct CFileSource : CTiffByteSource
{
  explicit CFileSource(std::vector<BYTE> b) : bytes(std::move(b)) {}
  UINT ReadAt(std::int64_t offset, void* buffer, UINT count) override
  {
    if (offset >= static_cast<std::int64_t>(bytes.size()))
      return 0;
    UINT n = static_cast<UINT>(std::min<std::int64_t>(count, static_cast<std::int64_t>(bytes.size()) - offset));
    std::memcpy(buffer, bytes.data() + offset, n);
    return n;
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes.size()); }
  std::vector<BYTE> bytes;
};

TIFFINFO HeaderOf(const std::vector<BYTE>& bytes)
{
  CFileSource src(bytes);
  TIFFINFO info;
  ReadTiffHeader(src, false, info);
  return info;
}

std::string PsPage()
{
  return "%!PS\n<< /PageSize [97 61] >> setpagedevice\n1 1 1 setrgbcolor 0 0 97 61 rectfill\n"
         "1 0 0 setrgbcolor 3 4 30 20 rectfill 0 0 1 setrgbcolor 41 9 17 33 rectfill\n"
         "0.5 setgray 60 30 30 25 rectfill 0 0 0 setrgbcolor 5 50 80 5 rectfill showpage\n";
}

} // namespace

TEST_F(TiffReaderTest, ReadsTheVariantsTiffcpMakesOfOurFiles)
{
  REQUIRE_TOOL(kTiffCp);
  std::mt19937 rng(21);
  const char* variants[] = {"-c none", "-c packbits", "-B", "-B -c packbits -r 5", "-r 1", "-r 7", "-L -r 3",
                            "-p separate", "-p separate -c packbits -r 4", "-B -p separate"};
  for (int bits : {1, 8, 24})
  {
    auto img = MakeRunImage(bits == 1 ? 203 : 157, 61, bits, rng);
    std::string ours = File("ours.tif");
    CImageFile().SaveTiff(ours.c_str(), img.get(), 1);
    for (const char* v : variants)
    {
      // Separate planes are a matter of files with more than one sample.
      if (std::string(v).find("separate") != std::string::npos && bits != 24)
        continue;
      std::string copy = File("copy.tif");
      std::remove(copy.c_str());
      ASSERT_TRUE(RunCommand(std::string(kTiffCp) + " " + v + " " + Quoted(ours) + " " + Quoted(copy))) << v;
      SCOPED_TRACE(std::to_string(bits) + " bits, tiffcp " + v);
      CTiledImage back;
      CImageFile().LoadTiff(copy.c_str(), &back);
      ASSERT_EQ(back.m_nBits, bits);
      EXPECT_EQ(PixelsOf(back), PixelsOf(*img));
      if (bits == 8)
      {
        EXPECT_EQ(RgbOf(back), RgbOf(*img));
      }
      // And what the whole-file reader hands out.
      std::unique_ptr<BYTE[]> raster;
      std::unique_ptr<RGBQUAD[]> palette;
      int w = 0, h = 0, b = 0, dpi = 0;
      CImageFile().ReadTiffRaster(copy.c_str(), &raster, &palette, &w, &h, &b, &dpi);
      ASSERT_EQ(w, img->m_nWidth);
      ASSERT_EQ(b, bits);
      std::vector<BYTE> row(static_cast<std::size_t>(img->GetRowBytes()) + 8);
      int y = h - 1;
      if (bits == 1)
        img->ReadRowBits(row.data(), y);
      else
        img->ReadRow(row.data(), y);
      std::size_t rowBytes = static_cast<std::size_t>(img->GetRowBytes());
      EXPECT_EQ(std::memcmp(raster.get() + rowBytes * y, row.data(), rowBytes), 0);
    }
  }
}

TEST_F(TiffReaderTest, ReadsGhostscriptsTiffDevicesAsLibtiffDoes)
{
  REQUIRE_TOOL(kGs);
  std::string ps = File("page.ps");
  std::ofstream(ps) << PsPage();
  for (const char* device : {"tiffpack", "tiff24nc", "tiffgray", "tiffg4"})
  {
    std::string tif = File(std::string(device) + ".tif");
    ASSERT_TRUE(RunCommand(std::string(kGs) + " -q -dSAFER -dBATCH -dNOPAUSE -r72 -sDEVICE=" + device + " -o " +
                           Quoted(tif) + " " + Quoted(ps)))
      << device;
    SCOPED_TRACE(device);
    std::vector<BYTE> expected = RgbByLibtiff(tif);
    ASSERT_FALSE(expected.empty());
    // Fax-coded (Group 4) rows are decoded by libtiff itself.
    EXPECT_EQ(RgbByOwnReader(tif), expected);
  }
}

// TIFF takes a missing BitsPerSample entry as 1: such files (other software
// writes them) open as 1-bit images with the pixels libtiff sees.
TEST_F(TiffReaderTest, OneBitFilesWithoutBitsPerSampleOpenAsOneBit)
{
  std::mt19937 rng(3);
  const FilmPixels film = RandomFilm(rng, 37, 5, 300);
  const std::string path = File("nobits.tif");
  WriteFilmWithoutBitsPerSample(path, film);
  EXPECT_EQ(HeaderOf(ReadBytes(path)).bits, 1);
  CTiledImage img;
  CImageFile().Load(path.c_str(), &img, 0);
  ASSERT_EQ(img.m_nBits, 1);
  EXPECT_EQ(ShownRgb(img), RgbByLibtiff(path));
}

TEST_F(TiffReaderTest, CompressionsItCannotDecodeAreRefusedAtOpen)
{
  REQUIRE_TOOL(kTiffCp);
  std::mt19937 rng(22);
  auto img = MakeRunImage(90, 40, 8, rng);
  std::string ours = File("ours.tif"), lzw = File("lzw.tif");
  CImageFile().SaveTiff(ours.c_str(), img.get(), 1);
  ASSERT_TRUE(RunCommand(std::string(kTiffCp) + " -c lzw " + Quoted(ours) + " " + Quoted(lzw)));
  // The header reader still tells what the file is.
  CImageFile info;
  info.ReadTiffInfo(lzw.c_str());
  EXPECT_EQ(info.m_nCompression, 5);
  EXPECT_EQ(info.m_nWidth, 90);
  // Rows are refused before the first one, not handed out stale.
  CImageFile rows;
  EXPECT_EQ(ThrownId([&] { rows.OpenTiffForRead(lzw.c_str()); }), IDS_NOT_SUPPORT_COMPRESSION);
  CTiledImage img2;
  EXPECT_EQ(ThrownId([&] { CImageFile().LoadTiff(lzw.c_str(), &img2); }), IDS_NOT_SUPPORT_COMPRESSION);
  // Opening the file as a layer goes through libtiff and decodes it.
  ASSERT_EQ(CImageFile().Load(lzw.c_str(), &img2, 0), IMAGEFILE_TIFF);
  EXPECT_EQ(RgbOf(img2), RgbOf(*img));
}

TEST_F(TiffReaderTest, ReversedBitOrderIsRefusedByTheRowReader)
{
  // FillOrder 2 puts the lowest bit of each byte first: read as it stands,
  // every group of eight pixels comes out mirrored.
  REQUIRE_TOOL(kTiffCp);
  std::mt19937 rng(27);
  auto img = MakeRunImage(90, 40, 1, rng);
  std::string ours = File("ours1.tif"), lsb = File("lsb.tif");
  CImageFile().SaveTiff(ours.c_str(), img.get(), 1);
  ASSERT_TRUE(RunCommand(std::string(kTiffCp) + " -f lsb2msb " + Quoted(ours) + " " + Quoted(lsb)));
  EXPECT_EQ(ThrownId([&] { CImageFile().OpenTiffForRead(lsb.c_str()); }), IDS_NOT_SUPPORT_COMPRESSION);
  CTiledImage back;
  EXPECT_EQ(ThrownId([&] { CImageFile().LoadTiff(lsb.c_str(), &back); }), IDS_NOT_SUPPORT_COMPRESSION);
  // Opened as a layer it goes to libtiff, which reads the bits the right way.
  ASSERT_EQ(CImageFile().Load(lsb.c_str(), &back, 0), IMAGEFILE_TIFF);
  EXPECT_EQ(RgbOf(back), RgbOf(*img));
}

TEST_F(TiffReaderTest, StripsAreReadAtTheirOwnOffsets)
{
  std::mt19937 rng(23);
  for (int compression : {1, 32773})
  {
    auto img = MakeRunImage(3001, 40, 8, rng); // 10 rows a strip: 4 strips
    std::string ours = File("ours.tif");
    CImageFile().SaveTiff(ours.c_str(), img.get(), compression);
    std::vector<BYTE> bytes = ReadBytes(ours);
    TIFFINFO info = HeaderOf(bytes);
    ASSERT_EQ(info.stripOffsets.size(), 4u);
    // The strips in reverse order with junk between them, at the end of the
    // file; the offset table follows them.
    std::vector<BYTE> moved = bytes;
    std::vector<std::uint32_t> newOffsets(4);
    for (int s = 3; s >= 0; --s)
    {
      moved.insert(moved.end(), 37, 0xAB);
      newOffsets[s] = static_cast<std::uint32_t>(moved.size());
      moved.insert(moved.end(), bytes.begin() + static_cast<std::ptrdiff_t>(info.stripOffsets[s]),
                   bytes.begin() + static_cast<std::ptrdiff_t>(info.stripOffsets[s] + info.stripCounts[s]));
    }
    // The old strips are overwritten, so a reader that streams from the first
    // strip cannot pass.
    std::fill(moved.begin() + static_cast<std::ptrdiff_t>(info.stripOffsets[0]),
              moved.begin() + static_cast<std::ptrdiff_t>(info.stripOffsets[3] + info.stripCounts[3]), 0x5A);
    std::uint32_t table = GetLE32(&moved[10 + 12 * 6 + 8]);
    for (int s = 0; s < 4; ++s)
      PutLE32(&moved[table + 4 * s], newOffsets[s]);
    std::string path = File("scattered.tif");
    WriteBytes(path, moved);
    SCOPED_TRACE(compression);
    EXPECT_EQ(RgbByLibtiff(path), RgbOf(*img));
    CTiledImage back;
    CImageFile().LoadTiff(path.c_str(), &back);
    EXPECT_EQ(PixelsOf(back), PixelsOf(*img));
  }
}

TEST_F(TiffReaderTest, PalettesOfValueTimes256TakeTheirHighBytesInEitherByteOrder)
{
  REQUIRE_TOOL(kTiffCp);
  std::mt19937 rng(24);
  auto img = MakeRunImage(40, 10, 8, rng);
  std::string ours = File("ours.tif"), be = File("be.tif");
  CImageFile().SaveTiff(ours.c_str(), img.get(), 1);
  ASSERT_TRUE(RunCommand(std::string(kTiffCp) + " -B " + Quoted(ours) + " " + Quoted(be)));
  for (const std::string& path : {ours, be})
  {
    std::vector<BYTE> bytes = ReadBytes(path);
    TIFFINFO info = HeaderOf(bytes);
    bool bigEndian = info.bigEndian;
    std::uint32_t map = 0;
    for (const TIFFIFDENTRY& e : info.entries)
      if (e.tag == 320)
        map = e.value;
    ASSERT_NE(map, 0u);
    // Every 16-bit value v x 257 becomes v x 256: all low bytes zero.
    for (int i = 0; i < 768; ++i)
    {
      BYTE* p = &bytes[map + 2 * i];
      BYTE high = bigEndian ? p[0] : p[1];
      if (bigEndian)
        p[1] = 0;
      else
        p[0] = 0;
      (bigEndian ? p[0] : p[1]) = high;
    }
    std::string patched = File("patched.tif");
    WriteBytes(patched, bytes);
    CImageFile f;
    f.ReadTiffInfo(patched.c_str());
    ASSERT_TRUE(f.m_pPalette);
    for (int i : {0, 17, 255})
    {
      EXPECT_EQ(f.m_pPalette[i].rgbRed, img->m_pPalette[i].rgbRed) << path << " entry " << i;
      EXPECT_EQ(f.m_pPalette[i].rgbBlue, img->m_pPalette[i].rgbBlue) << path << " entry " << i;
    }
  }
  // Any mark other than "II" is read as big-endian.
  std::vector<BYTE> bytes = ReadBytes(be);
  bytes[0] = 'X';
  bytes[1] = 'Y';
  std::string odd = File("odd.tif");
  WriteBytes(odd, bytes);
  CTiledImage back;
  CImageFile().LoadTiff(odd.c_str(), &back);
  EXPECT_EQ(PixelsOf(back), PixelsOf(*img));
}

TEST_F(TiffReaderTest, DamagedHeadersAndStripsEndInTheirErrorIds)
{
  std::mt19937 rng(25);
  auto img = MakeRunImage(700, 50, 24, rng); // 14 rows a strip
  std::string ours = File("ours.tif");
  CImageFile().SaveTiff(ours.c_str(), img.get(), 32773);
  const std::vector<BYTE> good = ReadBytes(ours);
  const int n = GetLE16(&good[8]);
  auto entry = [&](std::vector<BYTE>& b, int tag) -> BYTE* {
    for (int i = 0; i < n; ++i)
      if (GetLE16(&b[10 + 12 * i]) == tag)
        return &b[10 + 12 * i];
    return nullptr;
  };
  struct
  {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
    int header; // ReadTiffInfo
    int load;   // LoadTiff
  } cases[] = {
    {"shorter than the 8-byte header", [](auto& b) { b.resize(7); }, IDS_NOT_SUPPORT_FORMAT, IDS_NOT_SUPPORT_FORMAT},
    {"IFD beyond the end", [](auto& b) { PutLE32(&b[4], 0x7FFFFFF0); }, IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
    {"200 entries", [](auto& b) { PutLE16(&b[8], 200); }, IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
    {"3 entries", [](auto& b) { PutLE16(&b[8], 3); }, IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
    {"unequal samples", [&](auto& b) { PutLE16(&b[GetLE32(entry(b, 258) + 8) + 2], 16); }, IDS_NOT_SUPPORT_COMPRESSION,
     IDS_NOT_SUPPORT_COMPRESSION},
    {"bits per sample outside the file", [&](auto& b) { PutLE32(entry(b, 258) + 8, 0xFFFFFF00); }, IDS_FILE_BAD_DATA,
     IDS_FILE_BAD_DATA},
    {"a billion strips", [&](auto& b) { PutLE32(entry(b, 273) + 4, 1000000000); }, IDS_FILE_BAD_DATA,
     IDS_FILE_BAD_DATA},
    {"strip table outside the file", [&](auto& b) { PutLE32(entry(b, 279) + 8, 0xFFFFFF00); }, IDS_FILE_BAD_DATA,
     IDS_FILE_BAD_DATA},
    {"a strip beyond the end", [&](auto& b) { PutLE32(&b[GetLE32(entry(b, 273) + 8) + 8], 0x7FFF0000); }, 0,
     IDS_FILE_BAD_DATA},
    {"a strip longer than the file", [&](auto& b) { PutLE32(&b[GetLE32(entry(b, 279) + 8) + 4], 0x7FFF0000); }, 0,
     IDS_FILE_BAD_DATA},
    {"strips cut short", [&](auto& b) { PutLE32(&b[GetLE32(entry(b, 279) + 8) + 4], 3); }, 0, IDS_FILE_BAD_DATA},
    // A private tag that does not lead to a tail is no extras (other software
    // may use the number); a tail that is there must be right.
    {"extras outside the file", [&](auto& b) { PutLE32(entry(b, 40001) + 8, 0x7FFFFF00); }, 0, 0},
    {"settings block length past the end", [&](auto& b) {
       std::uint32_t off = GetLE32(entry(b, 40001) + 8), cnt = GetLE32(entry(b, 40001) + 4);
       PutLE32(&b[off + cnt - 4], 0xFFF0);
     }, IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
    {"run count the file cannot hold", [&](auto& b) {
       std::uint32_t off = GetLE32(entry(b, 40001) + 8), cnt = GetLE32(entry(b, 40001) + 4);
       PutLE32(&b[off + cnt + 184], 0x10000000);
     }, IDS_FILE_BAD_DATA, IDS_FILE_BAD_DATA},
    {"no strips at all", [&](auto& b) { PutLE16(entry(b, 273), 999); }, 0, IDS_FILE_BAD_DATA},
    {"16 bits per sample", [&](auto& b) {
       std::uint32_t off = GetLE32(entry(b, 258) + 8);
       for (int i = 0; i < 3; ++i)
         PutLE16(&b[off + 2 * i], 16);
     }, 0, IDS_NOT_SUPPORT_COMPRESSION},
    {"tiles", [&](auto& b) { PutLE16(entry(b, 254), 322); }, 0, IDS_NOT_SUPPORT_FORMAT},
  };
  for (const auto& c : cases)
  {
    std::vector<BYTE> bytes = good;
    c.damage(bytes);
    std::string path = File("damaged.tif");
    WriteBytes(path, bytes);
    CTiledImage back;
    EXPECT_EQ(ThrownId([&] { CImageFile().ReadTiffInfo(path.c_str()); }), c.header) << c.what;
    EXPECT_EQ(ThrownId([&] { CImageFile().LoadTiff(path.c_str(), &back); }), c.load) << c.what;
  }
}

TEST_F(TiffReaderTest, SampleLayoutsComeFromSamplesAndBitsTogether)
{
  // Files of several sample layouts, 37 x 5 pixels, one strip per plane. The
  // layouts the own reader decodes read as libtiff sees them; the others are
  // refused when the file is opened, before any row. The refused files carry
  // a spare strip, so that a reader taking them for three planes of 8 bits
  // finds strips for all three.
  struct
  {
    const char* what;
    std::uint32_t samples; // SamplesPerPixel; 0: no such entry
    std::vector<std::uint32_t> bitsPerSample;
    int planar;
    int bits; // what the header reader reports
    int open; // OpenTiffForRead, LoadTiff and ReadTiffRaster
  } cases[] = {
    {"two 4-bit samples in separate planes", 2, {4, 4}, 2, 8, IDS_NOT_SUPPORT_COMPRESSION},
    {"two 4-bit samples in planes, no samples entry", 0, {4, 4}, 2, 8, IDS_NOT_SUPPORT_COMPRESSION},
    {"two 4-bit samples together", 2, {4, 4}, 1, 8, IDS_NOT_SUPPORT_COMPRESSION},
    {"three 4-bit samples in planes", 3, {4, 4, 4}, 2, 12, IDS_NOT_SUPPORT_COMPRESSION},
    {"three samples, BitsPerSample counted twice", 3, {8, 8}, 1, 24, IDS_NOT_SUPPORT_COMPRESSION},
    {"three 8-bit samples in planes", 3, {8, 8, 8}, 2, 24, 0},
    {"three samples, one BitsPerSample value", 3, {8}, 1, 24, 0},
    {"three samples in planes, one BitsPerSample value", 3, {8}, 2, 24, 0},
    {"one sample, planes asked for", 1, {8}, 2, 8, 0},
  };
  const int w = 37, h = 5;
  std::mt19937 rng(26);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    const std::uint32_t samples = c.samples ? c.samples : static_cast<std::uint32_t>(c.bitsPerSample.size());
    const int bps = static_cast<int>(c.bitsPerSample[0]);
    const bool separate = c.planar == 2 && samples > 1;
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * bps * (separate ? 1 : samples) + 7) / 8;
    std::vector<std::vector<BYTE>> strips(separate ? samples : 1);
    if (c.open != 0)
      strips.resize(3);
    for (auto& s : strips)
    {
      s.resize(rowBytes * h);
      for (BYTE& v : s)
        v = static_cast<BYTE>(rng());
    }
    std::vector<CRAFTENTRY> entries = {{256, 4, {w}},
                                       {257, 4, {h}},
                                       {258, 3, c.bitsPerSample},
                                       {259, 3, {1}},
                                       {262, 3, {samples == 3 ? 2u : 1u}},
                                       {278, 4, {h}},
                                       {284, 3, {static_cast<std::uint32_t>(c.planar)}}};
    if (c.samples)
      entries.push_back({277, 3, {c.samples}});
    std::string path = File("layout.tif");
    WriteBytes(path, CraftTiff(entries, strips));

    CImageFile info;
    info.ReadTiffInfo(path.c_str());
    EXPECT_EQ(info.m_nBits, c.bits);
    EXPECT_EQ(ThrownId([&] { CImageFile().OpenTiffForRead(path.c_str()); }), c.open);
    CTiledImage back;
    EXPECT_EQ(ThrownId([&] { CImageFile().LoadTiff(path.c_str(), &back); }), c.open);
    std::unique_ptr<BYTE[]> raster;
    std::unique_ptr<RGBQUAD[]> palette;
    int rw = 0, rh = 0, rb = 0, dpi = 0;
    EXPECT_EQ(ThrownId([&] { CImageFile().ReadTiffRaster(path.c_str(), &raster, &palette, &rw, &rh, &rb, &dpi); }),
              c.open);
    if (c.open == 0)
    {
      std::vector<BYTE> expected = RgbByLibtiff(path);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(ShownRgb(back), expected);
    }
  }
}

TEST_F(TiffReaderTest, ImagesTheirStripsCannotHoldAreRefusedAtOpen)
{
  // What a strip must hold follows from the image's own row size: all of it
  // uncompressed, at least two bytes per 128 with PackBits. A file whose
  // strips cannot hold its rows is refused before anything is sized by them.
  struct
  {
    const char* what;
    int compression;
    std::uint32_t width, height;
    std::size_t stripBytes;
    bool byteCounts; // a StripByteCounts entry
    int open;
  } cases[] = {
    {"10 bytes for 65536 rows of 65536 bytes", 1, 65536, 65536, 10, true, IDS_FILE_BAD_DATA},
    {"PackBits: 100 bytes for 65536 rows of 65536 bytes", 32773, 65536, 65536, 100, true, IDS_FILE_BAD_DATA},
    {"no byte counts, rows past the end of the file", 1, 4000, 4000, 64, false, IDS_FILE_BAD_DATA},
    {"uncompressed rows one byte short", 1, 16, 4, 63, true, IDS_FILE_BAD_DATA},
    {"uncompressed rows exactly", 1, 16, 4, 64, true, 0},
    {"no byte counts, rows exactly", 1, 16, 4, 64, false, 0},
    {"PackBits rows at their shortest", 32773, 16, 4, 8, true, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> strip(c.stripBytes, 0x11);
    if (c.compression == 32773)
      for (std::size_t i = 0; i + 1 < strip.size(); i += 2)
        strip[i] = static_cast<BYTE>(-15); // 16 copies of the next byte
    std::vector<CRAFTENTRY> entries = {{256, 4, {c.width}}, {257, 4, {c.height}},
                                       {258, 3, {8}},       {259, 3, {static_cast<std::uint32_t>(c.compression)}},
                                       {262, 3, {1}},       {278, 4, {c.height}}};
    if (!c.byteCounts)
      entries.push_back({279, 4, {}});
    std::string path = File("strips.tif");
    WriteBytes(path, CraftTiff(entries, {strip}));
    EXPECT_EQ(ThrownId([&] { CImageFile().OpenTiffForRead(path.c_str()); }), c.open);
    if (c.open == 0)
    {
      CTiledImage back;
      CImageFile().LoadTiff(path.c_str(), &back);
      EXPECT_EQ(PixelsOf(back), std::vector<BYTE>(static_cast<std::size_t>(c.width) * c.height, 0x11));
    }
  }
}

TEST(TiffPixels, RedAndBlueSwapAgreesWithThePlainLoopAtEveryLengthAndOffset)
{
  // The fast path works in steps of 16 pixels: every length around those
  // steps and every start offset, in place and into other memory, bytes
  // before and after left alone.
  std::mt19937 rng(27);
  for (std::size_t count = 0; count < 120; ++count)
    for (std::size_t offset = 0; offset < 16; ++offset)
    {
      std::vector<BYTE> bytes(offset + 3 * count + 32);
      for (BYTE& b : bytes)
        b = static_cast<BYTE>(rng());
      std::vector<BYTE> expected = bytes;
      for (std::size_t i = 0; i < count; ++i)
        std::swap(expected[offset + 3 * i], expected[offset + 3 * i + 2]);
      std::vector<BYTE> copy(bytes.size(), 0xEE);
      std::vector<BYTE> expectedCopy = expected;
      std::fill(expectedCopy.begin(), expectedCopy.begin() + static_cast<std::ptrdiff_t>(offset), 0xEE);
      std::fill(expectedCopy.begin() + static_cast<std::ptrdiff_t>(offset + 3 * count), expectedCopy.end(), 0xEE);
      SwapRedAndBlue(bytes.data() + offset, copy.data() + offset, count);
      ASSERT_EQ(copy, expectedCopy) << count << " pixels at offset " << offset << ", copied";
      SwapRedAndBlue(bytes.data() + offset, bytes.data() + offset, count);
      ASSERT_EQ(bytes, expected) << count << " pixels at offset " << offset << ", in place";
    }
}

TEST_F(TiffReaderTest, ColourRowsLongerThanTheReadWindowReadBackWhole)
{
  // 200000 pixels of 24 bits make rows of 600000 bytes, more than the reader
  // holds at once: they come in pieces and are still handed out whole.
  std::mt19937 rng(28);
  for (int compression : {1, 32773})
  {
    auto img = MakeRunImage(200000, 3, 24, rng);
    std::string path = File("wide.tif");
    CImageFile().SaveTiff(path.c_str(), img.get(), compression);
    CTiledImage back;
    CImageFile().LoadTiff(path.c_str(), &back);
    EXPECT_EQ(PixelsOf(back), PixelsOf(*img)) << compression;
  }
}
