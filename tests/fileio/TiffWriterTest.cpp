// The TIFF writer: PackBits as pinned, the strip plan, the fixed entry list
// (checked by tiffdump), libtiff reading our files to our pixels, and the own
// reader taking them back with their layer extras.
#include "fileio/detail/TiffFormat.h"
#include "tests/fileio/TiffTestSupport.h"

using namespace tiff_detail;

namespace {

using TiffWriterTest = ImageFileTest;

std::vector<BYTE> Encode(const std::vector<BYTE>& row)
{
  std::vector<BYTE> out(PackBitsMaxSize(row.size()));
  out.resize(PackBitsEncodeRow(row.data(), row.size(), out.data()));
  return out;
}

// Standard PackBits decoding of a whole stream.
std::vector<BYTE> DecodeStandard(const std::vector<BYTE>& in)
{
  std::vector<BYTE> out;
  for (std::size_t i = 0; i < in.size();)
  {
    auto h = static_cast<signed char>(in[i++]);
    if (h >= 0)
    {
      out.insert(out.end(), in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(i + h + 1));
      i += h + 1;
    }
    else if (h != -128)
      out.insert(out.end(), static_cast<std::size_t>(1 - h), in[i++]);
  }
  return out;
}

} // namespace

TEST(PackBits, WorkedExamplesArePinned)
{
  struct
  {
    const char* what;
    std::vector<BYTE> row, packed;
  } cases[] = {
    {"200 equal bytes", std::vector<BYTE>(200, 7), {0x81, 7, 0xB9, 7}},
    {"a 2-byte repeat joins the open literal run", {1, 2, 3, 3, 4}, {4, 1, 2, 3, 3, 4}},
    {"a 2-byte repeat with no literal open is a replicate run", {5, 5, 6, 7}, {0xFF, 5, 1, 6, 7}},
    {"a 3-byte repeat closes the literal run", {1, 2, 3, 3, 3}, {1, 1, 2, 0xFE, 3}},
    {"one byte", {9}, {0, 9}},
    {"128 equal bytes, then one more", std::vector<BYTE>(129, 1), {0x81, 1, 0, 1}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Encode(c.row), c.packed) << c.what;

  // 130 different bytes: a full literal run of 128 (header 127), then 2.
  std::vector<BYTE> distinct(130);
  for (int i = 0; i < 130; ++i)
    distinct[i] = static_cast<BYTE>(i);
  std::vector<BYTE> packed = Encode(distinct);
  ASSERT_EQ(packed.size(), 132u);
  EXPECT_EQ(packed[0], 127);
  EXPECT_EQ(packed[129], 1);
  // A literal of 127 bytes cannot take a 2-byte repeat: it is closed.
  std::vector<BYTE> row(127);
  for (int i = 0; i < 127; ++i)
    row[i] = static_cast<BYTE>(i);
  row.push_back(200);
  row.push_back(200);
  packed = Encode(row);
  ASSERT_EQ(packed.size(), 130u);
  EXPECT_EQ(packed[0], 126);
  EXPECT_EQ(packed[128], 0xFF);
}

TEST(PackBits, RandomRowsDecodeToThemselvesWithinTheBound)
{
  std::mt19937 rng(3);
  for (int k = 0; k < 500; ++k)
  {
    std::size_t n = std::uniform_int_distribution<std::size_t>(1, 700)(rng);
    int alphabet = std::uniform_int_distribution<int>(1, 6)(rng);
    std::vector<BYTE> row(n);
    for (BYTE& b : row)
      b = static_cast<BYTE>(std::uniform_int_distribution<int>(0, alphabet)(rng));
    std::vector<BYTE> packed = Encode(row);
    ASSERT_LE(packed.size(), PackBitsMaxSize(n));
    ASSERT_EQ(DecodeStandard(packed), row) << "case " << k;
    std::vector<BYTE> decoded(n);
    ASSERT_EQ(PackBitsDecodeRow(packed.data(), packed.data() + packed.size(), decoded.data(), n),
              static_cast<std::ptrdiff_t>(packed.size()));
    ASSERT_EQ(decoded, row);
  }
}

TEST(TiffStrips, RowsPerStripKeepStripsAt30720BytesWithoutSplittingRows)
{
  struct
  {
    int width, height, bits, rowsPerStrip, strips;
  } cases[] = {
    {10000, 100, 1, 24, 5},  // 1250 row bytes
    {20000, 3, 24, 1, 3},    // 60000 row bytes: one row a strip
    {30720, 2, 8, 1, 2},
    {30721, 2, 8, 1, 2},
    {100, 50, 24, 102, 1},   // everything in one strip, which could hold more rows
    {3, 20000, 1, 30720, 1},
    {13, 7, 1, 15360, 1},    // 2 row bytes
    {13, 40000, 1, 15360, 3},
  };
  for (const auto& c : cases)
  {
    TIFFWRITEPLAN plan;
    plan.width = c.width;
    plan.height = c.height;
    plan.bits = c.bits;
    PlanTiffStrips(plan);
    EXPECT_EQ(plan.rowsPerStrip, c.rowsPerStrip) << c.width << " x " << c.bits;
    EXPECT_EQ(plan.strips, c.strips) << c.width << " x " << c.bits;
  }
  TIFFWRITEPLAN bad;
  bad.width = bad.height = 10;
  bad.bits = 4;
  EXPECT_EQ(ThrownId([&] { PlanTiffStrips(bad); }), IDS_FILE_BAD_DATA);
}

TEST_F(TiffWriterTest, EntriesComeInTheirFixedOrderWithTheHeaderAreaLaidOut)
{
  REQUIRE_TOOL(kTiffDump);
  std::mt19937 rng(11);
  const std::vector<int> standard = {254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 284, 296, 317};
  struct
  {
    int width, height, bits;
    bool grey;
    int compression;
  } cases[] = {
    {37, 90, 1, false, 1}, {37, 90, 1, false, 32773}, {300, 211, 8, false, 1},
    {300, 211, 8, true, 32773}, {120, 101, 24, false, 1}, {20, 7, 24, false, 32773},
    {13, 7, 1, false, 1},
  };
  for (const auto& c : cases)
  {
    auto img = MakeRunImage(c.width, c.height, c.bits, rng);
    if (c.grey)
      for (int i = 0; i < 256; ++i)
        img->m_pPalette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    std::string path = File("order.tif");
    CImageFile().SaveTiff(path.c_str(), img.get(), c.compression);
    std::vector<DUMPENTRY> entries = TiffDumpEntries(path);
    std::vector<int> expected = standard;
    bool palette = c.bits == 8 && !c.grey;
    if (palette)
      expected.push_back(320);
    expected.push_back(40001); // whole-image saves always build a thumbnail
    SCOPED_TRACE(std::to_string(c.bits) + " bits, compression " + std::to_string(c.compression));
    ASSERT_EQ(TagsOf(entries), expected);

    // Offsets follow from n: resolutions right after the IFD, then the
    // bits, the colour map and the strip tables; the first strip right after.
    const int n = static_cast<int>(expected.size());
    std::vector<BYTE> bytes = ReadBytes(path);
    EXPECT_EQ(GetLE16(&bytes[8]), n);
    auto valueOf = [&](int i) { return GetLE32(&bytes[10 + 12 * i + 8]); };
    EXPECT_EQ(valueOf(10), static_cast<std::uint32_t>(14 + 12 * n)); // XResolution
    EXPECT_EQ(valueOf(11), static_cast<std::uint32_t>(22 + 12 * n));
    EXPECT_EQ(GetLE32(&bytes[14 + 12 * n]), 300u);
    EXPECT_EQ(GetLE32(&bytes[18 + 12 * n]), 1u);
    TIFFWRITEPLAN plan;
    plan.width = c.width;
    plan.height = c.height;
    plan.bits = c.bits;
    PlanTiffStrips(plan);
    int area = 12 * n + 30 + (c.bits == 24 ? 6 : 0) + (palette ? 1536 : 0) + (plan.strips > 1 ? 8 * plan.strips : 0);
    std::uint32_t firstStrip = plan.strips == 1 ? valueOf(6) : GetLE32(&bytes[valueOf(6)]);
    EXPECT_EQ(firstStrip, static_cast<std::uint32_t>(area));
    if (plan.strips == 1)
    {
      EXPECT_EQ(entries[6].count, 1);
    }
    else
      EXPECT_EQ(valueOf(6), static_cast<std::uint32_t>(area - 8 * plan.strips));
    // Rows per strip as the layout states it, even where the image has fewer
    // rows: 30720 / row bytes, at least 1.
    const long rowBytes = (static_cast<long>(c.width) * c.bits + 7) / 8;
    EXPECT_EQ(entries[8].values, std::to_string(std::max(1L, 30720 / rowBytes)));
    int photometric = c.bits == 1 ? 0 : c.bits == 24 ? 2 : palette ? 3 : 1;
    EXPECT_EQ(entries[5].values, std::to_string(photometric));
    // The extras: thumbnail rows and tail, then the settings block.
    std::uint32_t extras = valueOf(n - 1);
    std::uint32_t count = GetLE32(&bytes[10 + 12 * (n - 1) + 4]);
    EXPECT_EQ(GetLE32(&bytes[extras + count - 20]), THUMBNAIL_MAGIC);
    EXPECT_EQ(bytes[extras + count + 192], 'n');
    if (palette)
    {
      // value x 257 in 16 bits: red of entry 5 at 30 + 12n + 10.
      EXPECT_EQ(GetLE16(&bytes[30 + 12 * n + 10]), img->m_pPalette[5].rgbRed * 257u);
      EXPECT_EQ(GetLE16(&bytes[30 + 12 * n + 1024 + 2 * 200]), img->m_pPalette[200].rgbBlue * 257u);
    }
  }
}

TEST_F(TiffWriterTest, LibtiffReadsOurFilesToOurPixels)
{
  std::mt19937 rng(12);
  for (int bits : {1, 8, 24})
    for (int compression : {1, 32773})
      for (bool small : {false, true})
      {
        // Wide enough for several strips, odd widths for 1-bit padding; and
        // small enough for one strip that states room for more rows than there
        // are.
        auto img = small ? MakeRunImage(13, 7, bits, rng) : MakeRunImage(bits == 1 ? 1203 : 411, 97, bits, rng);
        std::string path = File("libtiff.tif");
        CImageFile().SaveTiff(path.c_str(), img.get(), compression);
        int w = 0, h = 0;
        std::vector<BYTE> rgb = RgbByLibtiff(path, &w, &h);
        SCOPED_TRACE(std::to_string(bits) + " bits, compression " + std::to_string(compression) +
                     (small ? ", small" : ""));
        ASSERT_EQ(w, img->m_nWidth);
        ASSERT_EQ(h, img->m_nHeight);
        EXPECT_EQ(rgb, ShownRgb(*img));
      }
}

TEST_F(TiffWriterTest, TiffToolsAgreeWithLibtiff)
{
  REQUIRE_TOOL(kTiff2Rgba);
  REQUIRE_TOOL(kTiffCmp);
  REQUIRE_TOOL(kTiffCp);
  std::mt19937 rng(13);
  auto img = MakeRunImage(300, 70, 24, rng);
  std::string ours = File("ours.tif"), plain = File("plain.tif"), rgba = File("rgba.tif");
  CImageFile().SaveTiff(ours.c_str(), img.get(), 32773);
  // tiffcp decodes our PackBits strips into a plain file; tiffcmp compares
  // the pixels of the two.
  ASSERT_TRUE(RunCommand(std::string(kTiffCp) + " -c none " + Quoted(ours) + " " + Quoted(plain)));
  EXPECT_TRUE(RunCommand(std::string(kTiffCmp) + " " + Quoted(ours) + " " + Quoted(plain)));
  ASSERT_TRUE(RunCommand(std::string(kTiff2Rgba) + " " + Quoted(ours) + " " + Quoted(rgba)));
  EXPECT_EQ(RgbByLibtiff(rgba), ShownRgb(*img));
}

TEST_F(TiffWriterTest, StreamedRowsKeepTheCallersBufferAndFillMissingRows)
{
  CImageFile f;
  f.m_nWidth = 5;
  f.m_nHeight = 3;
  f.m_nBits = 24;
  f.m_nCompression = 1;
  std::string path = File("stream.tif");
  f.BeginTiffWrite(path.c_str());
  EXPECT_EQ(f.m_nRowsLeft, 3);
  BYTE row[15];
  for (int i = 0; i < 15; ++i)
    row[i] = static_cast<BYTE>(i);
  f.WriteTiffRow(row);
  EXPECT_EQ(f.m_nRowsLeft, 2);
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(row[i], i) << "the row is given back unchanged";
  EXPECT_FALSE(FileExists(path)) << "nothing at the target before the end";
  f.EndTiffWrite(); // two rows never written
  std::vector<BYTE> bytes = ReadBytes(path);
  const int n = 15; // no thumbnail: no extras entry
  std::size_t first = 12 * n + 30 + 6;
  ASSERT_GE(bytes.size(), first + 45);
  EXPECT_EQ(bytes[first], 2); // red, green, blue of the first pixel
  EXPECT_EQ(bytes[first + 1], 1);
  EXPECT_EQ(bytes[first + 2], 0);
  EXPECT_EQ(bytes[first + 15], 0xFF); // rows never written are white

  // Depths and compressions the writer does not have are refused before a
  // file is made.
  for (auto [bits, compression, id] : {std::tuple{4, 1, IDS_FILE_BAD_DATA}, std::tuple{8, 5, IDS_NOT_SUPPORT_COMPRESSION}})
  {
    CImageFile g;
    g.m_nWidth = g.m_nHeight = 4;
    g.m_nBits = bits;
    g.m_nCompression = compression;
    std::string p = File("refused.tif");
    EXPECT_EQ(ThrownId([&] { g.BeginTiffWrite(p.c_str()); }), id);
    EXPECT_FALSE(FileExists(p));
  }
}

TEST_F(TiffWriterTest, OwnReaderTakesBackPixelsAndLayerExtras)
{
  std::mt19937 rng(14);
  for (int bits : {1, 8, 24})
    for (int compression : {1, 32773})
    {
      auto img = MakeRunImage(bits == 1 ? 301 : 263, 88, bits, rng);
      img->m_nDpi = 720;
      img->m_crColor = RGB(10, 20, 30);
      img->m_nRepeatType = 3;
      img->m_nDropNum = 2;
      img->m_nDropDen = 5;
      img->m_nMaskRuns[1] = 2;
      img->m_pMaskRuns[1] = std::make_unique<SCANRUN[]>(2);
      img->m_pMaskRuns[1][0] = {1, 2, 3};
      img->m_pMaskRuns[1][1] = {7, 8, 9};
      std::string path = File("back.tif");
      CImageFile().SaveTiff(path.c_str(), img.get(), compression);
      EXPECT_FALSE(img->m_bModified);

      CTiledImage back;
      CImageFile f;
      SCOPED_TRACE(std::to_string(bits) + " bits, compression " + std::to_string(compression));
      f.LoadTiff(path.c_str(), &back);
      ASSERT_EQ(back.m_nBits, bits);
      EXPECT_EQ(PixelsOf(back), PixelsOf(*img));
      EXPECT_EQ(back.m_nDpi, 720);
      EXPECT_EQ(back.m_crColor, RGB(10, 20, 30));
      EXPECT_EQ(back.m_nRepeatType, 3);
      EXPECT_EQ(back.m_nDropDen, 5);
      ASSERT_EQ(back.m_nMaskRuns[1], 2);
      EXPECT_EQ(back.m_pMaskRuns[1][1].x2, 9);
      if (bits == 8)
      {
        EXPECT_EQ(RgbOf(back), RgbOf(*img));
      }

      CImageFile info;
      info.ReadHeaderInfo(path.c_str(), 0);
      EXPECT_EQ(info.m_nWidth, img->m_nWidth);
      EXPECT_EQ(info.m_nBits, bits);
      EXPECT_EQ(info.m_nCompression, compression);
      ASSERT_GT(info.m_nThumbnailBytes, 8);
      EXPECT_EQ(GetLE32(info.m_pThumbnail.get()), 100u);
    }
}

TEST_F(TiffWriterTest, PlexoTiffOptionMakesOneBitLayersPackBits)
{
  std::mt19937 rng(15);
  auto one = MakeRunImage(64, 16, 1, rng);
  auto eight = MakeRunImage(64, 16, 8, rng);
  std::string path = File("option.tif");
  g_nPlexoTiff = 1;
  CImageFile().Save(path.c_str(), one.get(), 0);
  EXPECT_EQ(GetLE16(&ReadBytes(path)[10 + 12 * 4 + 8]), 32773); // Compression entry
  CImageFile().Save(path.c_str(), eight.get(), 0);
  EXPECT_EQ(GetLE16(&ReadBytes(path)[10 + 12 * 4 + 8]), 1);
  g_nPlexoTiff = 0;
  CImageFile().Save(path.c_str(), one.get(), 0);
  EXPECT_EQ(GetLE16(&ReadBytes(path)[10 + 12 * 4 + 8]), 1);
}
