// The ink-channel TIFF (.zus): private entries in their order (libtiff still
// opens the file), ink rows in 0..255, the direct form shown as ink mixes,
// cleared pad bits, the preview option, the tags of other software, and
// compressions only libtiff decodes.
#include "fileio/InkMix.h"
#include "fileio/detail/TiffFormat.h"
#include "platform/core/Profile.h"
#include "tests/fileio/TiffTestSupport.h"

using namespace tiff_detail;

namespace {

class ZusFileTest : public ImageFileTest
{
protected:
  void SetUp() override
  {
    ImageFileTest::SetUp();
    m_strOldProfile = GetProfilePath();
    SetProfilePath(File("orvo.ini"));
  }
  void TearDown() override
  {
    SetProfilePath(m_strOldProfile);
    ImageFileTest::TearDown();
  }
  std::string m_strOldProfile;
};

// Channels with ids 1..n; entry i of the table: display colour = palette i,
// amounts (i * (c + 3)) mod 101 for channel c.
void FillInkData(CImageFile& f, CTiledImage* img, int channels)
{
  f.m_InkChannels[0] = static_cast<BYTE>(channels);
  for (int c = 0; c < channels; ++c)
    f.m_InkChannels[1 + c] = static_cast<BYTE>(c + 1);
  for (int i = 0; i < 256; ++i)
  {
    BYTE* e = f.m_InkTable + 25 * i;
    if (img && img->m_nBits == 8)
    {
      e[0] = img->m_pPalette[i].rgbBlue;
      e[1] = img->m_pPalette[i].rgbGreen;
      e[2] = img->m_pPalette[i].rgbRed;
    }
    e[4] = static_cast<BYTE>(channels);
    for (int c = 0; c < channels; ++c)
      e[5 + c] = static_cast<BYTE>((i * (c + 3)) % 101);
  }
}

std::vector<std::array<BYTE, 12>> EntriesOf(const std::vector<BYTE>& bytes)
{
  std::uint32_t ifd = GetLE32(&bytes[4]);
  int n = GetLE16(&bytes[ifd]);
  std::vector<std::array<BYTE, 12>> entries(n);
  for (int i = 0; i < n; ++i)
    std::memcpy(entries[i].data(), &bytes[ifd + 2 + 12 * i], 12);
  return entries;
}

std::array<BYTE, 12> MakeEntry(int tag, int type, std::uint32_t count, std::uint32_t value)
{
  std::array<BYTE, 12> e{};
  PutLE16(e.data(), static_cast<std::uint32_t>(tag));
  PutLE16(e.data() + 2, static_cast<std::uint32_t>(type));
  PutLE32(e.data() + 4, count);
  PutLE32(e.data() + 8, value);
  return e;
}

std::uint32_t Append(std::vector<BYTE>& bytes, const std::vector<BYTE>& block)
{
  std::uint32_t at = static_cast<std::uint32_t>(bytes.size());
  bytes.insert(bytes.end(), block.begin(), block.end());
  return at;
}

} // namespace

TEST_F(ZusFileTest, PrivateEntriesFollowTheStandardOnesAndLibtiffStillReadsThePixels)
{
  REQUIRE_TOOL(kTiffDump);
  std::mt19937 rng(31);
  auto img = MakeRunImage(150, 44, 8, rng);
  CImageFile f;
  FillInkData(f, img.get(), 4);
  f.m_nInkKind = 2;
  f.m_nInkMode = 0;
  std::string path = File("ink.zus");
  f.SaveZus(path.c_str(), img.get(), 1);
  std::vector<DUMPENTRY> entries = TiffDumpEntries(path);
  EXPECT_EQ(TagsOf(entries), (std::vector<int>{254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 284, 296,
                                              317, 320, 40001, 40016, 40017, 40013, 40014}));
  ASSERT_EQ(entries.size(), 21u);
  EXPECT_EQ(entries[17].values, "2");
  EXPECT_EQ(entries[18].values, "0");
  EXPECT_EQ(entries[19].count, 21);
  EXPECT_EQ(entries[20].count, 21);
  // The channel list right before the ink table, at the end of the file.
  std::vector<BYTE> bytes = ReadBytes(path);
  std::uint32_t list = GetLE32(&bytes[10 + 12 * 19 + 8]), table = GetLE32(&bytes[10 + 12 * 20 + 8]);
  EXPECT_EQ(table, list + 21);
  EXPECT_EQ(bytes.size(), table + 6400u);
  EXPECT_EQ(bytes[list], 4);
  EXPECT_EQ(std::memcmp(&bytes[table], f.m_InkTable, 6400), 0);
  EXPECT_EQ(RgbByLibtiff(File("ink.zus")), RgbOf(*img));

  CImageFile info;
  info.ReadHeaderInfo(path.c_str(), 0);
  EXPECT_EQ(info.m_nInkKind, 2);
  EXPECT_EQ(info.GetZusChannels(), 4);
  EXPECT_EQ(std::memcmp(info.m_InkTable, f.m_InkTable, 6400), 0);
  // An indexed .zus opens as an 8-bit layer with its display palette, not
  // bound to the file.
  CTiledImage back;
  EXPECT_EQ(CImageFile().Load(path.c_str(), &back, 0), 0);
  EXPECT_EQ(PixelsOf(back), PixelsOf(*img));
  EXPECT_EQ(RgbOf(back), RgbOf(*img));
}

TEST_F(ZusFileTest, InkRowsAreAmountsTimes255Over100)
{
  // Four channels, an 8-bit image: index 254's entry has 100 in byte 8 (the
  // fourth channel) and reads as (0, 0, 0, 255).
  CTiledImage img;
  img.Create(101, 3, 8, 255);
  std::vector<BYTE> row(101);
  for (int x = 0; x < 101; ++x)
    row[x] = static_cast<BYTE>(x);
  row[0] = 254;
  img.WriteRow(row.data(), 1);
  CImageFile f;
  FillInkData(f, &img, 4);
  BYTE* e = f.m_InkTable + 25 * 254;
  std::memset(e + 5, 0, 20);
  e[8] = 100;
  std::string path = File("amounts.zus");
  f.SaveZus(path.c_str(), &img, 32773);

  CImageFile r;
  r.OpenZusForRead(path.c_str());
  std::vector<BYTE> ink(101 * 4);
  r.ReadZusInkRow(ink.data());
  r.ReadZusInkRow(ink.data());
  EXPECT_EQ((std::vector<BYTE>(ink.begin(), ink.begin() + 4)), (std::vector<BYTE>{0, 0, 0, 255}));
  for (int x = 1; x < 101; ++x)
    for (int c = 0; c < 4; ++c)
    {
      int amount = (x * (c + 3)) % 101;
      ASSERT_EQ(ink[4 * x + c], amount * 255 / 100) << "pixel " << x << " channel " << c;
    }
  r.CloseZus();
}

TEST_F(ZusFileTest, DirectFilesOpenAsLayersOfTheirInkMixes)
{
  // Kind 3, mode 1: one amount per channel and pixel. Three channels make 24
  // bits per pixel; the file holds channel 0 first.
  std::mt19937 rng(32);
  CTiledImage img;
  img.AllocateTiles(33, 9, 24, 4, 0, 0);
  std::vector<BYTE> row(33 * 3);
  for (int y = 0; y < 9; ++y)
  {
    for (BYTE& b : row)
      b = static_cast<BYTE>(std::uniform_int_distribution<int>(0, 100)(rng));
    img.WriteRow(row.data(), y);
  }
  CImageFile f;
  FillInkData(f, nullptr, 3);
  f.m_nInkKind = 3;
  f.m_nInkMode = 1;
  std::string path = File("direct.zus");
  f.SaveZus(path.c_str(), &img, 1);

  CTiledImage back;
  CImageFile().Load(path.c_str(), &back, 0);
  ASSERT_EQ(back.m_nBits, 24);
  std::vector<BYTE> stored = PixelsOf(img), shown = PixelsOf(back);
  for (std::size_t i = 0; i < 33 * 9; ++i)
  {
    // Channel c's amount is what the writer stored c-th: red, green, blue.
    short values[4] = {stored[3 * i + 2], stored[3 * i + 1], stored[3 * i], 0};
    short ids[4] = {1, 2, 3, 0};
    BYTE mix[3];
    MixInkColorsPlain(mix, values, ids, 4);
    ASSERT_EQ(std::vector<BYTE>(shown.begin() + 3 * i, shown.begin() + 3 * i + 3),
              std::vector<BYTE>(mix, mix + 3)) << "pixel " << i;
  }
  // Ink rows of the direct form: the amounts scaled.
  CImageFile r;
  r.OpenZusForRead(path.c_str());
  std::vector<BYTE> ink(33 * 3);
  r.ReadZusInkRow(ink.data());
  EXPECT_EQ(ink[0], stored[2] * 255 / 100);
  EXPECT_EQ(ink[4], stored[4] * 255 / 100);
}

TEST_F(ZusFileTest, OneBitPackBitsRowsHaveTheirPadBitsCleared)
{
  CImageFile f;
  f.m_nWidth = 13;
  f.m_nHeight = 2;
  f.m_nBits = 1;
  f.m_nCompression = 32773;
  std::string path = File("pad.zus");
  f.BeginZusWrite(path.c_str());
  BYTE row[2] = {0xFF, 0xFF};
  f.WriteZusRow(row);
  f.WriteZusRow(row);
  EXPECT_EQ(row[1], 0xFF) << "the caller's row is not changed";
  f.EndZusWrite();
  CImageFile r;
  r.OpenZusForRead(path.c_str());
  BYTE stored[2];
  r.ReadZusRow(stored);
  EXPECT_EQ(stored[0], 0xFF);
  EXPECT_EQ(stored[1], 0xF8); // 13 = 8 + 5: the low 3 bits cleared
}

TEST_F(ZusFileTest, OneBitPackBitsFilesCarryExtrasOnlyWithThePreviewOption)
{
  REQUIRE_TOOL(kTiffDump);
  std::mt19937 rng(33);
  auto img = MakeRunImage(40, 30, 1, rng);
  struct
  {
    int compression;
    const char* option;
    bool extras;
  } cases[] = {{32773, "0", false}, {32773, "1", true}, {1, "0", true}};
  for (const auto& c : cases)
  {
    WritePrivateProfileString("Option", "PlexoTiffPreview", c.option, GetProfilePath().c_str());
    CImageFile f;
    FillInkData(f, nullptr, 4);
    std::string path = File("option.zus");
    f.SaveZus(path.c_str(), img.get(), c.compression);
    std::vector<int> tags = TagsOf(TiffDumpEntries(path));
    bool has = std::find(tags.begin(), tags.end(), 40001) != tags.end();
    EXPECT_EQ(has, c.extras) << c.compression << " option " << c.option;
    EXPECT_EQ(tags.size(), c.extras ? 20u : 19u);
    std::vector<BYTE> bytes = ReadBytes(path);
    const BYTE magic[4] = {0x34, 0x12, 0x65, 0x87};
    bool tail = std::search(bytes.begin(), bytes.end(), magic, magic + 4) != bytes.end();
    EXPECT_EQ(tail, c.extras);
    CTiledImage back;
    CImageFile().Load(path.c_str(), &back, 0);
    EXPECT_EQ(PixelsOf(back), PixelsOf(*img));
  }
}

TEST_F(ZusFileTest, TagsOfOtherSoftwareAreKeptInFileOrderAndBounded)
{
  std::mt19937 rng(34);
  auto img = MakeRunImage(20, 10, 8, rng);
  CImageFile f;
  FillInkData(f, img.get(), 4);
  f.m_nInkKind = 1;
  std::string path = File("base.zus");
  f.SaveZus(path.c_str(), img.get(), 1);
  const std::vector<BYTE> base = ReadBytes(path);
  const auto entries = EntriesOf(base);
  const std::size_t kind = 17; // 40016

  // 256 narrow records (584 bytes) + 8: record i starts with i.
  std::vector<BYTE> records(256 * 584 + 8);
  for (int i = 0; i < 256; ++i)
    records[584 * i] = static_cast<BYTE>(i);
  // A preview: header size 24, the 24-byte header, 6 x 4 8-bit pixels.
  std::vector<BYTE> preview(4 + 24 + 24);
  PutLE32(&preview[0], 24);
  PutLE32(&preview[4], 24);
  PutLE32(&preview[8], 6);
  PutLE32(&preview[12], 4);
  PutLE32(&preview[16], 8);
  PutLE32(&preview[20], 24);
  for (int i = 0; i < 24; ++i)
    preview[28 + i] = static_cast<BYTE>(i * 7);

  auto build = [&](bool recordsFirst, const std::vector<BYTE>& pv) {
    std::vector<BYTE> bytes = base;
    std::uint32_t rec = Append(bytes, records), pre = Append(bytes, pv);
    auto e = entries;
    auto recEntry = MakeEntry(40015, 1, static_cast<std::uint32_t>(records.size()), rec);
    e.insert(e.begin() + static_cast<std::ptrdiff_t>(recordsFirst ? kind : kind + 1), recEntry);
    e.push_back(MakeEntry(40018, 1, static_cast<std::uint32_t>(pv.size()), pre));
    std::vector<BYTE> flags(257, 9);
    e.push_back(MakeEntry(40019, 1, 257, Append(bytes, flags)));
    RewriteIfd(bytes, e);
    return bytes;
  };

  std::string crafted = File("crafted.zus");
  WriteBytes(crafted, build(true, preview));
  CImageFile early;
  early.ReadZusInfo(crafted.c_str());
  EXPECT_TRUE(early.m_ZusColorRecords.empty()) << "records before the kind are skipped";
  EXPECT_EQ(early.m_nInkKind, 1);
  EXPECT_EQ(early.m_ZusIndexFlags.size(), 257u);

  WriteBytes(crafted, build(false, preview));
  CImageFile late;
  late.ReadZusInfo(crafted.c_str());
  ASSERT_EQ(late.m_ZusColorRecords.size(), 256u * 592 + 8);
  EXPECT_EQ(late.m_ZusColorRecords[592 * 37], 37) << "narrow records widened to 592 bytes";
  EXPECT_EQ(late.m_ZusColorRecords[592 * 37 + 590], 0);
  EXPECT_EQ(late.m_nZusPreviewWidth, 6);
  EXPECT_EQ(late.m_ZusPreview[5], 35);

  // In job loads the stored preview stands for the file.
  g_bJobImageLoad = TRUE;
  CTiledImage job;
  CImageFile().Load(crafted.c_str(), &job, 0);
  g_bJobImageLoad = FALSE;
  EXPECT_EQ(job.m_nWidth, 6);
  EXPECT_EQ(job.m_nHeight, 4);
  EXPECT_EQ(g_nSourceWidth, 20);
  std::vector<BYTE> px = PixelsOf(job);
  EXPECT_EQ(px[7], 49);

  // Counts from the file are bounded before they are used.
  struct
  {
    const char* what;
    std::function<void(std::vector<BYTE>&)> damage;
  } cases[] = {
    {"preview header size", [](auto& p) { PutLE32(&p[0], 0x7FFFFFFF); }},
    {"preview pixel count", [](auto& p) { PutLE32(&p[20], 0x10000000); }},
    {"preview side", [](auto& p) { PutLE32(&p[8], 100000); }},
    {"preview pixels past the end", [](auto& p) {
       PutLE32(&p[12], 4000);
       PutLE32(&p[20], 24000);
     }},
  };
  for (const auto& c : cases)
  {
    std::vector<BYTE> pv = preview;
    c.damage(pv);
    WriteBytes(crafted, build(false, pv));
    EXPECT_EQ(ThrownId([&] { CImageFile().ReadZusInfo(crafted.c_str()); }), IDS_FILE_BAD_DATA) << c.what;
  }
  std::vector<BYTE> bytes = base;
  bytes[GetLE32(&bytes[10 + 12 * 19 + 8])] = 21; // 21 channels
  WriteBytes(crafted, bytes);
  EXPECT_EQ(ThrownId([&] { CImageFile().ReadZusInfo(crafted.c_str()); }), IDS_FILE_BAD_DATA);
  bytes = base;
  PutLE32(&bytes[10 + 12 * 20 + 8], static_cast<std::uint32_t>(bytes.size()) - 100); // ink table past the end
  WriteBytes(crafted, bytes);
  EXPECT_EQ(ThrownId([&] { CImageFile().ReadZusInfo(crafted.c_str()); }), IDS_FILE_BAD_DATA);
  bytes = base;
  bytes[0] = bytes[1] = 'X'; // only "II" and "MM"
  WriteBytes(crafted, bytes);
  EXPECT_EQ(ThrownId([&] { CImageFile().ReadZusInfo(crafted.c_str()); }), IDS_NOT_SUPPORT_FORMAT);
}

TEST_F(ZusFileTest, OtherCompressionsAreDecodedByLibtiffOrRefusedAtOpen)
{
  REQUIRE_TOOL(kTiffCp);
  std::mt19937 rng(35);
  auto img = MakeRunImage(77, 50, 8, rng);
  CImageFile f;
  FillInkData(f, img.get(), 4);
  std::string ours = File("ours.zus"), lzw = File("lzw.tif");
  f.SaveZus(ours.c_str(), img.get(), 1);
  // tiffcp keeps the pixels but not our private entries: put the ink data
  // back at the end of the LZW copy.
  ASSERT_TRUE(RunCommand(std::string(kTiffCp) + " -c lzw -r 7 " + Quoted(ours) + " " + Quoted(lzw)));
  std::vector<BYTE> bytes = ReadBytes(lzw);
  auto e = EntriesOf(bytes);
  std::vector<BYTE> list(f.m_InkChannels, f.m_InkChannels + 21), table(f.m_InkTable, f.m_InkTable + 6400);
  e.push_back(MakeEntry(40013, 3, 21, Append(bytes, list)));
  e.push_back(MakeEntry(40014, 3, 21, Append(bytes, table)));
  RewriteIfd(bytes, e);
  std::string path = File("lzw.zus");
  WriteBytes(path, bytes);
  CTiledImage back;
  CImageFile().Load(path.c_str(), &back, 0);
  EXPECT_EQ(PixelsOf(back), PixelsOf(*img));
  CImageFile r;
  r.OpenZusForRead(path.c_str());
  std::vector<BYTE> ink(77 * 4), row(77);
  img->ReadRow(row.data(), 0);
  r.ReadZusInkRow(ink.data());
  EXPECT_EQ(ink[4 * 5 + 2], ((row[5] * 5) % 101) * 255 / 100);
  r.CloseZus();

  // A compression nothing here decodes is refused when the file is opened.
  bytes = ReadBytes(ours);
  PutLE16(&bytes[10 + 12 * 4 + 8], 34712);
  WriteBytes(path, bytes);
  EXPECT_EQ(ThrownId([&] { CImageFile().OpenZusForRead(path.c_str()); }), IDS_NOT_SUPPORT_COMPRESSION);
}

TEST(InkMix, ThePlainMixerShowsCmykAndLightensByUnknownInks)
{
  struct
  {
    std::vector<short> values;
    std::vector<BYTE> bgr;
  } cases[] = {
    {{0, 0, 0, 0}, {255, 255, 255}},
    {{100, 0, 0, 0}, {255, 255, 0}},   // cyan: no red
    {{0, 100, 0, 0}, {255, 0, 255}},   // magenta: no green
    {{0, 0, 100, 0}, {0, 255, 255}},   // yellow: no blue
    {{0, 0, 0, 100}, {0, 0, 0}},
    {{100, 0, 0, 0, 100}, {255, 255, 128}}, // an ink it cannot look up halves cyan's darkness
    {{0, 0, 0, 0, 0}, {255, 255, 255}},
  };
  short ids[5] = {1, 2, 3, 4, 77};
  for (const auto& c : cases)
  {
    BYTE out[3];
    MixInkColorsPlain(out, c.values.data(), ids, static_cast<int>(c.values.size()));
    EXPECT_EQ(std::vector<BYTE>(out, out + 3), c.bgr) << c.values[0] << " " << c.values.size();
  }
  // An installed mixer is the one display rows use.
  InkMixFunction old = SetInkMixFunction([](BYTE out[3], const short*, const short*, int) {
    out[0] = 1;
    out[1] = 2;
    out[2] = 3;
  });
  BYTE out[3];
  short values[4] = {};
  MixInkColorsForDisplay(out, values, ids, 4);
  EXPECT_EQ(out[2], 3);
  SetInkMixFunction(old);
  MixInkColorsForDisplay(out, values, ids, 4);
  EXPECT_EQ(out[2], 255);
}

TEST_F(ZusFileTest, StripsLibtiffDecodesAreBoundedByTheFileBeforeAllocating)
{
  // A Deflate strip can stand for at most 1032 bytes per stored byte. A file
  // whose strips say they decode to more than theirs can is refused when it
  // is opened, before a buffer of that size exists.
  struct
  {
    const char* what;
    std::uint32_t width, height, rowsPerStrip;
  } cases[] = {
    {"148 bytes asking for a strip of 4 GiB", 65536, 65536, 65536},
    {"148 bytes asking for a strip of 16 MB", 4096, 4096, 4096},
    {"rows per strip beyond the height", 4096, 4096, 0x7FFFFFFF},
  };
  std::vector<BYTE> deflated(26, 0x5A);
  deflated[0] = 0x78;
  deflated[1] = 0x9C;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> bytes = CraftTiff({{256, 4, {c.width}},
                                         {257, 4, {c.height}},
                                         {258, 3, {8}},
                                         {259, 3, {8}},
                                         {262, 3, {1}},
                                         {277, 3, {1}},
                                         {278, 4, {c.rowsPerStrip}}},
                                        {deflated});
    ASSERT_EQ(bytes.size(), 148u);
    std::string path = File("deflate.zus");
    WriteBytes(path, bytes);
    EXPECT_EQ(ThrownId([&] { CImageFile().OpenZusForRead(path.c_str()); }), IDS_FILE_BAD_DATA);
    CTiledImage back;
    EXPECT_EQ(ThrownId([&] { CImageFile().Load(path.c_str(), &back, 0); }), IDS_FILE_BAD_DATA);
  }

  // Real Deflate strips of a plain image, compressed as far as they go, are
  // inside the bound and read back.
  REQUIRE_TOOL(kTiffCp);
  CTiledImage plain;
  plain.Create(3000, 400, 8, 7);
  CImageFile f;
  FillInkData(f, &plain, 2);
  std::string ours = File("plain.zus"), zip = File("zip.zus");
  f.SaveZus(ours.c_str(), &plain, 1);
  for (const char* rows : {"-r 16", "-r 400"})
  {
    SCOPED_TRACE(rows);
    std::remove(zip.c_str());
    ASSERT_TRUE(RunCommand(std::string(kTiffCp) + " -c zip:p9 " + rows + " " + Quoted(ours) + " " + Quoted(zip)));
    CTiledImage back;
    CImageFile().Load(zip.c_str(), &back, 0);
    EXPECT_EQ(PixelsOf(back), PixelsOf(plain));
  }
}
