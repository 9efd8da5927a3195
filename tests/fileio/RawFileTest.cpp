// The raw cache (.zut) and CRawImage: header fields pinned, the converters
// agreeing with ImageMagick's raw dumps, rotations pinned, rectangles read by
// 64-bit offsets, and sources that cannot be converted leaving no file.
#include "tests/fileio/TiffTestSupport.h"

#include <unistd.h>

namespace {

using RawFileTest = ImageFileTest;

// Pixels as ImageMagick decodes them, in the raw layout named by format
// ("rgb", "gray").
std::vector<BYTE> ImageMagickDump(const std::string& input, const std::string& format, const std::string& scratch)
{
  // The same scratch name can serve several dumps, so the old one goes first; a run of the tool
  // that fails would otherwise leave earlier pixels to be compared.
  std::remove(scratch.c_str());
  // The format prefix selects a headerless raw writer, and -depth 8 gives one byte per sample, so
  // an "rgb" dump can be compared byte for byte with the pixels of a cache file.
  RunCommand(std::string(kConvert) + " " + Quoted(input) + " -depth 8 " + Quoted(format + ":" + scratch));
  return ReadBytes(scratch);
}

// The file must hold at least RAW_HEADER_SIZE bytes; with fewer, the first iterator would lie past
// the end.
std::vector<BYTE> PixelsOfRaw(const std::string& path)
{
  std::vector<BYTE> bytes = ReadBytes(path);
  return std::vector<BYTE>(bytes.begin() + RAW_HEADER_SIZE, bytes.end());
}

// A 1-byte-per-pixel raw image whose pixel values are 1, 2, 3 ... row by row.
std::unique_ptr<CRawImage> Numbered(int width, int height, int bpp = 1)
{
  auto img = std::make_unique<CRawImage>();
  std::unique_ptr<BYTE[]> px(new BYTE[static_cast<std::size_t>(width) * height * bpp]);
  // Channel c adds 50 * c, so with 3 bytes per pixel the first pixel is 1, 51, 101. Up to 50
  // pixels, no value occurs in two channels, which lets a comparison notice swapped channels as
  // well as moved pixels.
  for (int i = 0; i < width * height; ++i)
    for (int c = 0; c < bpp; ++c)
      px[static_cast<std::size_t>(i) * bpp + c] = static_cast<BYTE>(i + 1 + 50 * c);
  // The buffer is moved into the image, so px must not be used afterwards.
  img->Attach(width, height, bpp, nullptr, RAW_HEADER_SIZE, RAW_KIND_COLOR, std::move(px));
  return img;
}

std::vector<BYTE> BytesOf(const CRawImage& img)
{
  return std::vector<BYTE>(img.m_pBits.get(), img.m_pBits.get() + img.GetPixelBytes());
}

// Byte 0 takes the channel count and the ids follow from byte 1: three channels give 3, 10, 11,
// 12. The ids differ from their positions, so a header that stored positions instead would be
// noticed.
void FillZusInk(CImageFile& f, int channels)
{
  f.m_InkChannels[0] = static_cast<BYTE>(channels);
  for (int c = 0; c < channels; ++c)
    f.m_InkChannels[1 + c] = static_cast<BYTE>(10 + c);
}

} // namespace

TEST(RawImage, RotationsAndMirrorArePinned)
{
  // 3 x 2:  1 2 3
  //         4 5 6
  struct
  {
    int degrees, width, height;
    std::vector<BYTE> pixels;
  } cases[] = {
    {90, 2, 3, {4, 1, 5, 2, 6, 3}}, // first row: the old first column from the bottom up
    {180, 3, 2, {6, 5, 4, 3, 2, 1}},
    {270, 2, 3, {3, 6, 2, 5, 1, 4}},
  };
  for (const auto& c : cases)
  {
    // Rotate changes the image in place, sides included, so each case starts from a fresh one.
    auto img = Numbered(3, 2);
    EXPECT_EQ(img->Rotate(c.degrees), 0);
    EXPECT_EQ(img->m_nWidth, c.width);
    EXPECT_EQ(img->m_nHeight, c.height);
    EXPECT_EQ(BytesOf(*img), c.pixels) << c.degrees;
  }
  auto img = Numbered(3, 2);
  // An angle that is no quarter turn gives a non-zero result and must leave the pixels alone; the
  // mirror below starts from the same 1 to 6.
  EXPECT_NE(img->Rotate(45), 0);
  EXPECT_EQ(BytesOf(*img), (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
  img->FlipHorizontal();
  EXPECT_EQ(BytesOf(*img), (std::vector<BYTE>{3, 2, 1, 6, 5, 4}));
}

TEST(RawImage, RotationsAgreeWithThePixelRuleOnOddSizesAndWidePixels)
{
  // The sizes cover an uneven rectangle, a single row, a square and a single column.
  for (auto [w, h] : {std::pair{5, 3}, std::pair{4, 1}, std::pair{3, 3}, std::pair{1, 6}})
    for (int degrees : {90, 180, 270})
    {
      // src is never rotated: it is the reference for the pixel rule and for the round trip at the
      // end.
      auto src = Numbered(w, h, 3);
      auto img = Numbered(w, h, 3);
      img->Rotate(degrees);
      for (int r = 0; r < img->m_nHeight; ++r)
        for (int c = 0; c < img->m_nWidth; ++c)
        {
          // (ox, oy) is the source pixel that must land at column c, row r of the result. For 5 x
          // 3 turned by 90, the top left pixel comes from (0, 2), the old bottom left; turned by
          // 270 it comes from (4, 0), the old top right.
          int ox = degrees == 90 ? r : degrees == 180 ? w - 1 - c : w - 1 - r;
          int oy = degrees == 90 ? h - 1 - c : degrees == 180 ? h - 1 - r : c;
          ASSERT_EQ(std::memcmp(img->m_pBits.get() + 3 * (r * img->m_nWidth + c), src->m_pBits.get() + 3 * (oy * w + ox), 3), 0)
            << w << " x " << h << " by " << degrees << " at " << c << ", " << r;
        }
      // Four quarter turns, or two half turns, give the image back.
      for (int k = 1; k < (degrees == 180 ? 2 : 4); ++k)
        img->Rotate(degrees);
      EXPECT_EQ(BytesOf(*img), BytesOf(*src));
    }
}

TEST(RawImage, CopyRectKeepsKindAndTheChannelsOfItsDepth)
{
  auto img = Numbered(6, 5, 2);
  // The ids are packed four to a DWORD, lowest byte first, so these two words stand for the ids 1
  // to 8.
  DWORD channels[4] = {0x04030201, 0x08070605, 0, 0};
  // Attach takes over a buffer of its own, so the pixels are copied out of the image before they
  // are attached again with channels and the ink kind. 60 is 6 * 5 * 2.
  std::unique_ptr<BYTE[]> px(new BYTE[60]);
  std::memcpy(px.get(), img->m_pBits.get(), 60);
  img->Attach(6, 5, 2, channels, RAW_HEADER_SIZE, RAW_KIND_INK, std::move(px));
  // The right and bottom edges are inclusive: 0, 0, 5, 4 is the whole 6 x 5 image.
  auto whole = img->CopyRect(0, 0, 5, 4);
  EXPECT_EQ(BytesOf(*whole), BytesOf(*img));
  EXPECT_EQ(whole->m_nKind, RAW_KIND_INK);
  EXPECT_EQ(whole->m_aChannels[0], 1);
  EXPECT_EQ(whole->m_aChannels[1], 2);
  EXPECT_EQ(whole->m_aChannels[2], 0) << "only as many channels as bytes per pixel";
  auto inner = img->CopyRect(2, 1, 3, 3);
  ASSERT_EQ(inner->m_nWidth, 2);
  ASSERT_EQ(inner->m_nHeight, 3);
  EXPECT_EQ(inner->m_pBits[0], img->m_pBits[2 * (1 * 6 + 2)]);
  // The last pixel of the copy is number 5 of 2 x 3 and comes from column 3, row 3 of the source;
  // the + 1 picks its second channel.
  EXPECT_EQ(inner->m_pBits[2 * 5 + 1], img->m_pBits[2 * (3 * 6 + 3) + 1]);
  // A rectangle reaching outside gets zeros there, not bytes from beyond.
  auto outside = img->CopyRect(4, 3, 7, 6);
  EXPECT_EQ(outside->m_pBits[0], img->m_pBits[2 * (3 * 6 + 4)]);
  // The copy spans columns 4 to 7 and the source ends at column 5, so the third pixel of the first
  // row, at byte 4, is the first one outside.
  EXPECT_EQ(outside->m_pBits[2 * 2], 0);
  img->Reset();
  EXPECT_EQ(img->m_nBytesPerPixel, 4);
  EXPECT_FALSE(img->m_pBits);
}

TEST_F(RawFileTest, PcxConvertsToRgbAsImageMagickDecodesIt)
{
  REQUIRE_TOOL(kConvert);
  std::mt19937 rng(41);
  for (int bits : {24, 8})
    for (bool grey : {false, true})
    {
      // Grey is made by rewriting the palette, so it applies to the 8-bit image only.
      if (bits == 24 && grey)
        continue;
      auto img = MakeRunImage(133, 47, bits, rng);
      if (grey)
        for (int i = 0; i < 256; ++i)
          img->m_pPalette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
      std::string pcx = File("source.pcx"), zut = File("cache.zut");
      CImageFile().Save(pcx.c_str(), img.get(), 0);
      CImageFile().ConvertPcxToRaw(pcx.c_str(), zut.c_str());
      std::vector<BYTE> bytes = ReadBytes(zut);
      // An assertion that stops the test, because the header fields below are read by fixed
      // offsets.
      ASSERT_GE(bytes.size(), 36u);
      // {width, height, 3, zero list, 36, 1}
      EXPECT_EQ(GetLE32(&bytes[0]), 133u);
      EXPECT_EQ(GetLE32(&bytes[4]), 47u);
      EXPECT_EQ(GetLE32(&bytes[8]), 3u);
      EXPECT_EQ(std::count(bytes.begin() + 12, bytes.begin() + 28, 0), 16);
      EXPECT_EQ(GetLE32(&bytes[28]), 36u);
      EXPECT_EQ(GetLE32(&bytes[32]), 1u);
      SCOPED_TRACE(std::to_string(bits) + (grey ? " grey" : ""));
      EXPECT_EQ(PixelsOfRaw(zut), ImageMagickDump(pcx, "rgb", File("dump.rgb")));
      // The second comparison is with the image itself. The one with ImageMagick alone would also
      // pass if Save had written a wrong picture that both decoders read alike.
      EXPECT_EQ(PixelsOfRaw(zut), RgbOf(*img));
    }
  // 1-bit: set pixels in the layer colour on white.
  auto one = MakeRunImage(21, 5, 1, rng);
  one->m_crColor = RGB(200, 10, 20);
  std::string pcx = File("one.pcx"), zut = File("one.zut");
  CImageFile().Save(pcx.c_str(), one.get(), 0);
  CImageFile().ConvertPcxToRaw(pcx.c_str(), zut.c_str());
  std::vector<BYTE> raw = PixelsOfRaw(zut), px = PixelsOf(*one);
  ASSERT_EQ(raw.size(), px.size() * 3);
  // Only red is compared: 200 where the pixel is set, 255 for white.
  for (std::size_t i = 0; i < px.size(); ++i)
    ASSERT_EQ(raw[3 * i], px[i] ? 200 : 255) << i;
}

TEST_F(RawFileTest, ZusConvertsToInkValuesAsImageMagickShowsTheirPalette)
{
  REQUIRE_TOOL(kConvert);
  // Three channels whose palette colour is exactly the scaled amounts: the
  // .zut holds what ImageMagick reads through the palette.
  std::mt19937 rng(42);
  auto img = MakeRunImage(91, 37, 8, rng);
  CImageFile f;
  FillZusInk(f, 3);
  for (int i = 0; i < 256; ++i)
  {
    BYTE a[3];
    for (BYTE& v : a)
      v = static_cast<BYTE>(std::uniform_int_distribution<int>(0, 100)(rng));
    // Each palette index has 25 bytes in the ink table, with its amounts starting at byte 5.
    BYTE* e = f.m_InkTable + 25 * i;
    e[4] = 3;
    std::memcpy(e + 5, a, 3);
    // RGBQUAD begins with blue, so the third amount goes first. Amounts run from 0 to 100 and are
    // scaled with integer division, 50 becoming 127; the converter must round down in the same way
    // to match.
    img->m_pPalette[i] = {BYTE(a[2] * 255 / 100), BYTE(a[1] * 255 / 100), BYTE(a[0] * 255 / 100), 0};
  }
  std::string zus = File("ink.zus"), zut = File("ink.zut");
  f.SaveZus(zus.c_str(), img.get(), 32773);
  // A new object does the conversion, so the ink table has to come from the file and not from what
  // f still holds.
  CImageFile().ConvertZusToRaw(zus.c_str(), zut.c_str());
  std::vector<BYTE> bytes = ReadBytes(zut);
  EXPECT_EQ(GetLE32(&bytes[8]), 3u);
  EXPECT_EQ(GetLE32(&bytes[32]), 0u) << "ink values";
  // The "tiff:" prefix names the format, which the suffix .zus does not.
  EXPECT_EQ(PixelsOfRaw(zut), ImageMagickDump("tiff:" + zus, "rgb", File("dump.rgb")));
}

TEST_F(RawFileTest, SixChannelsGiveSixBytesTheirIdsAndInkKind)
{
  CTiledImage img;
  img.Create(7, 4, 8, 255);
  BYTE idx[7] = {0, 1, 2, 3, 4, 5, 6};
  img.WriteRow(idx, 2);
  CImageFile f;
  FillZusInk(f, 6);
  // The remainder by 101 keeps each amount within 0 to 100, and the step of 10 per channel makes
  // the six amounts of an index differ.
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 6; ++c)
      f.m_InkTable[25 * i + 5 + c] = static_cast<BYTE>((i + 10 * c) % 101);
  std::string zus = File("six.zus"), zut = File("six.zut");
  f.SaveZus(zus.c_str(), &img, 1);
  CImageFile().ConvertZusToRaw(zus.c_str(), zut.c_str());
  std::vector<BYTE> bytes = ReadBytes(zut);
  // Little-endian width 7, height 4 and 6 bytes per pixel, then sixteen id bytes filled up with
  // zeros, then the pixel offset 36 and the kind, 0 for ink values.
  const BYTE header[36] = {7, 0, 0, 0, 4, 0, 0, 0, 6, 0, 0, 0, 10, 11, 12, 13, 14, 15, 0, 0,
                           0, 0, 0, 0, 0, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(bytes.size(), 36u + 7 * 4 * 6);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 36), std::vector<BYTE>(header, header + 36));
  // Row 2, pixel 3: index 3, amounts (3 + 10c) mod 101.
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(bytes[36 + (2 * 7 + 3) * 6 + c], ((3 + 10 * c) % 101) * 255 / 100);

  // Whole file in memory, then a copy: still ink values.
  CImageFile r;
  std::unique_ptr<CRawImage> whole = r.ReadRect(zut.c_str(), 0, 0, 6, 3);
  EXPECT_EQ(whole->m_nKind, RAW_KIND_INK);
  EXPECT_EQ(whole->m_nBytesPerPixel, 6);
  EXPECT_EQ(std::memcmp(whole->m_pBits.get(), bytes.data() + 36, 7 * 4 * 6), 0);
  EXPECT_EQ(whole->CopyRect(1, 1, 2, 2)->m_nKind, RAW_KIND_INK);
  CImageFile info;
  info.ReadHeaderInfo(zut.c_str(), 0);
  EXPECT_EQ(info.m_nWidth, 7);
  EXPECT_EQ(info.m_nHeight, 4);
}

TEST_F(RawFileTest, RectanglesAreReachedBySixtyFourBitOffsets)
{
  // A sparse cache file of 70000 x 40000 one-byte pixels (2.8 GB): the last
  // pixel lies far beyond 2^31.
  std::string zut = File("huge.zut");
  RAWHEADER h;
  h.nWidth = 70000;
  h.nHeight = 40000;
  h.nBytesPerPixel = 1;
  BYTE header[36];
  EncodeRawHeader(h, header);
  {
    // The inner block ends the life of the CFile, so the file is closed before it is read back.
    CFile file;
    ASSERT_TRUE(file.Open(zut, CFile::modeCreate | CFile::modeReadWrite));
    file.Write(header, 36);
    // The product is 2799930000, too large for a 32-bit int, so one factor is widened before
    // multiplying. The two bytes written at 2800000034 also bring the file to its full length of
    // 36 + 2800000000 bytes, without which the header would claim more pixels than the file has.
    const std::int64_t last = 36 + std::int64_t(39999) * 70000 + 69998;
    file.Seek(last, CFile::begin);
    BYTE two[2] = {0x5A, 0xA5};
    file.Write(two, 2);
  }
  CImageFile f;
  std::unique_ptr<CRawImage> rect = f.ReadRect(zut.c_str(), 69997, 39998, 69999, 39999);
  ASSERT_EQ(rect->m_nWidth, 3);
  ASSERT_EQ(rect->m_nHeight, 2);
  // The first row and the pixel before the two written bytes lie in the hole of the sparse file,
  // which reads as zeros.
  EXPECT_EQ(BytesOf(*rect), (std::vector<BYTE>{0, 0, 0, 0, 0x5A, 0xA5}));
  // Reaching past the image gives zeros there.
  std::unique_ptr<BYTE[]> edge = f.ReadRawRect(zut.c_str(), 69999, 39999, 70001, 40000);
  // The rectangle is 3 wide and 2 high: byte 0 is the image's last pixel, byte 1 lies to its right
  // and byte 3 below it.
  EXPECT_EQ(edge[0], 0xA5);
  EXPECT_EQ(edge[1], 0);
  EXPECT_EQ(edge[3], 0);
  ::unlink(zut.c_str());

  // BMP rectangles come back as red, green, blue; other types are refused.
  std::mt19937 rng(43);
  auto img = MakeRunImage(30, 20, 24, rng);
  std::string bmp = File("rect.bmp");
  CImageFile().Save(bmp.c_str(), img.get(), 0);
  std::unique_ptr<CRawImage> part = CImageFile().ReadRect(bmp.c_str(), 5, 6, 9, 8);
  EXPECT_EQ(part->m_nBytesPerPixel, 3);
  std::vector<BYTE> rgb = RgbOf(*img);
  // 15 bytes are the first row of the part, 5 pixels from column 5 of row 6.
  EXPECT_EQ(std::memcmp(part->m_pBits.get(), &rgb[3 * (6 * 30 + 5)], 15), 0);
  // No x.pcx has been created here, so the refusal must come from the file name's type and not
  // from a failed open.
  EXPECT_EQ(ThrownId([&] { CImageFile().ReadRect(File("x.pcx").c_str(), 0, 0, 1, 1); }), IDS_FILE_TYPE_ERROR);
  // A damaged header: a side of 0 or a billion bytes per pixel.
  for (auto [offset, value] : {std::pair{0, 0u}, std::pair{8, 1000000000u}})
  {
    std::vector<BYTE> bad(header, header + 36);
    PutLE32(&bad[offset], value);
    std::string path = File("bad.zut");
    WriteBytes(path, bad);
    EXPECT_EQ(ThrownId([&] { CImageFile().ReadRawInfo(path.c_str()); }), IDS_FILE_BAD_DATA);
  }
  // A file too short to hold the header has another error id than a whole header with impossible
  // values.
  WriteBytes(File("short.zut"), std::vector<BYTE>(header, header + 20));
  EXPECT_EQ(ThrownId([&] { CImageFile().ReadRawInfo(File("short.zut").c_str()); }), IDS_NOT_SUPPORT_FORMAT);
}

TEST_F(RawFileTest, SourcesThatCannotBeConvertedLeaveNoCacheFile)
{
  REQUIRE_TOOL(kTiffCp);
  std::mt19937 rng(44);
  auto img = MakeRunImage(40, 12, 24, rng);
  CImageFile f;
  FillZusInk(f, 3);
  f.m_nInkKind = 3;
  f.m_nInkMode = 1; // direct: 24 bits = three channels
  std::string zus = File("direct.zus"), planar = File("planar.zus"), zut = File("out.zut");
  f.SaveZus(zus.c_str(), img.get(), 1);
  // A planar copy of the same file (tiffcp drops the ink entries; the planes
  // alone make it unconvertible).
  ASSERT_TRUE(RunCommand(std::string(kTiffCp) + " -p separate " + Quoted(zus) + " " + Quoted(planar)));
  // The same pixels in one plane convert, which shows that the refusal below is due to the
  // separate planes.
  CImageFile ok;
  ok.ConvertZusToRaw(zus.c_str(), zut.c_str());
  EXPECT_TRUE(FileExists(zut));
  // The good conversion's output is removed, or the check for a missing file would find it.
  std::remove(zut.c_str());
  EXPECT_EQ(ThrownId([&] { CImageFile().ConvertZusToRaw(planar.c_str(), zut.c_str()); }), IDS_NOT_SUPPORT_FORMAT);
  EXPECT_FALSE(FileExists(zut)) << "no header-only cache file";
  CTiledImage back;
  EXPECT_EQ(ThrownId([&] { CImageFile().Load(planar.c_str(), &back, 0); }), IDS_NOT_SUPPORT_FORMAT);

  // A compression nothing decodes: refused, nothing written.
  std::vector<BYTE> bytes = ReadBytes(zus);
  // The directory starts at byte 8 with a 2-byte count, followed by entries of 12 bytes whose
  // value is at + 8. This is the value of the fifth entry, Compression, at byte 66.
  PutLE16(&bytes[10 + 12 * 4 + 8], 34712);
  std::string odd = File("odd.zus");
  WriteBytes(odd, bytes);
  EXPECT_EQ(ThrownId([&] { CImageFile().ConvertZusToRaw(odd.c_str(), zut.c_str()); }), IDS_NOT_SUPPORT_COMPRESSION);
  EXPECT_FALSE(FileExists(zut));
  // And no temporary beside it either.
  int files = 0;
  // Any path containing the target's name counts, so a temporary named after the target is found
  // too.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(zut).parent_path()))
    files += entry.path().string().find("out.zut") != std::string::npos;
  EXPECT_EQ(files, 0);
}

TEST_F(RawFileTest, HeaderSizesAreCheckedAgainstTheFileWhenOpened)
{
  // The pixels a header describes must be in the file: a 36-byte file that
  // claims 8 GiB of pixels is refused before any rectangle is sized by it.
  struct
  {
    const char* what;
    // The first case multiplies to 2^33, whose low 32 bits are zero: a size computed in 32 bits
    // would agree with the empty file and let it through.
    int width, height, bytesPerPixel;
    std::int64_t pixelBytes; // bytes after the header
    // The error id expected from all three readers, or 0 when nothing is thrown.
    int outcome;
  } cases[] = {
    {"8 GiB claimed, none there", 65536, 32768, 4, 0, IDS_FILE_BAD_DATA},
    {"one byte short", 7, 5, 3, 7 * 5 * 3 - 1, IDS_FILE_BAD_DATA},
    {"exactly the pixels", 7, 5, 3, 7 * 5 * 3, 0},
    {"bytes after the pixels", 7, 5, 3, 7 * 5 * 3 + 10, 0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    RAWHEADER h;
    h.nWidth = c.width;
    h.nHeight = c.height;
    h.nBytesPerPixel = c.bytesPerPixel;
    std::vector<BYTE> bytes(RAW_HEADER_SIZE + static_cast<std::size_t>(c.pixelBytes), 0x3C);
    // The header is written over the first 36 bytes; the 0x3C filling stays as the pixels.
    EncodeRawHeader(h, bytes.data());
    std::string path = File("claim.zut");
    WriteBytes(path, bytes);
    EXPECT_EQ(ThrownId([&] { CImageFile().ReadRawInfo(path.c_str()); }), c.outcome);
    EXPECT_EQ(ThrownId([&] { CImageFile().ReadHeaderInfo(path.c_str(), 0); }), c.outcome);
    std::unique_ptr<CRawImage> rect;
    EXPECT_EQ(ThrownId([&] { rect = CImageFile().ReadRect(path.c_str(), 0, 0, 1, 1); }), c.outcome);
    if (c.outcome == 0)
    {
      // The inclusive rectangle 0, 0, 1, 1 has four pixels. It is looked at only on success, since
      // rect stays null when ReadRect throws.
      EXPECT_EQ(BytesOf(*rect), std::vector<BYTE>(4 * c.bytesPerPixel, 0x3C));
    }
  }
}
