// Layer extras: the thumbnail and its tail, the settings block and the run
// lists, in the trailer of PCX and BMP files.
#include "tests/fileio/ImageFileTestSupport.h"

namespace {

using LayerExtrasTest = ImageFileTest;

// A layer with every extra set: 25 separated colours, a drop, a repeat type,
// a layer colour and both run lists.
void GiveExtras(CTiledImage& img)
{
  img.m_crColor = RGB(1, 2, 3);
  img.m_nSepType = 2;
  img.m_nSepColors = 25;
  for (int i = 0; i < 25; ++i)
    img.m_aSepRange[i] = {i * 10, 1 + i % 7};
  img.m_nDropNum = 2;
  img.m_nDropDen = 3;
  img.m_nRepeatType = 4;
  img.m_nMaskRuns[0] = 3;
  img.m_pMaskRuns[0] = std::make_unique<SCANRUN[]>(3);
  img.m_pMaskRuns[0][0] = {5, 1, 9};
  img.m_pMaskRuns[0][1] = {6, -4, 70000};
  img.m_pMaskRuns[0][2] = {7, 2, 2};
  img.m_nMaskRuns[1] = 2;
  img.m_pMaskRuns[1] = std::make_unique<SCANRUN[]>(2);
  img.m_pMaskRuns[1][0] = {11, 0, 40};
  img.m_pMaskRuns[1][1] = {12, 3, 4};
}

void ExpectSameExtras(const CTiledImage& got, const CTiledImage& want, const std::string& what)
{
  EXPECT_EQ(got.m_crColor, want.m_crColor) << what;
  EXPECT_EQ(got.m_nSepType, want.m_nSepType) << what;
  ASSERT_EQ(got.m_nSepColors, want.m_nSepColors) << what;
  for (int i = 0; i < want.m_nSepColors; ++i)
  {
    EXPECT_EQ(got.m_aSepRange[i].first, want.m_aSepRange[i].first) << what << " pair " << i;
    EXPECT_EQ(got.m_aSepRange[i].count, want.m_aSepRange[i].count) << what << " pair " << i;
  }
  EXPECT_EQ(got.m_nDropNum, want.m_nDropNum) << what;
  EXPECT_EQ(got.m_nDropDen, want.m_nDropDen) << what;
  EXPECT_EQ(got.m_nRepeatType, want.m_nRepeatType) << what;
  for (int l = 0; l < 2; ++l)
  {
    ASSERT_EQ(got.m_nMaskRuns[l], want.m_nMaskRuns[l]) << what << " list " << l;
    for (int k = 0; k < want.m_nMaskRuns[l]; ++k)
    {
      EXPECT_EQ(got.m_pMaskRuns[l][k].y, want.m_pMaskRuns[l][k].y) << what;
      EXPECT_EQ(got.m_pMaskRuns[l][k].x1, want.m_pMaskRuns[l][k].x1) << what;
      EXPECT_EQ(got.m_pMaskRuns[l][k].x2, want.m_pMaskRuns[l][k].x2) << what;
    }
  }
}

void ExpectDefaultExtras(const CTiledImage& img, const std::string& what)
{
  EXPECT_EQ(img.m_crColor, 0xFFFFFFFFu) << what;
  EXPECT_EQ(img.m_nSepType, 0) << what;
  EXPECT_EQ(img.m_nSepColors, 0) << what;
  EXPECT_EQ(img.m_nDropNum, 1) << what;
  EXPECT_EQ(img.m_nDropDen, 1) << what;
  EXPECT_EQ(img.m_nRepeatType, 1) << what;
  EXPECT_EQ(img.m_nMaskRuns[0], 0) << what;
  EXPECT_EQ(img.m_nMaskRuns[1], 0) << what;
}

// Blue, green, red of thumbnail sample (m, k) of a written thumbnail (rows of
// 300 bytes).
const BYTE* Sample(const CImageFile& f, int m, int k)
{
  return f.m_pThumbnail.get() + 300 * k + 3 * m;
}

} // namespace

TEST_F(LayerExtrasTest, ThumbnailOfAShortImageWrapsItsRows)
{
  std::mt19937 rng(11);
  auto img = MakeRandomImage(150, 60, 24, rng);
  CImageFile f;
  f.BuildThumbnail(img.get(), nullptr);
  ASSERT_EQ(f.m_nThumbnailBytes, 30020);
  // Columns every 1.5 pixels; 60 rows, then the grid wraps to the top.
  for (auto [m, k, x, y] : {std::array{0, 0, 0, 0}, {1, 1, 1, 1}, {99, 59, 148, 59}, {10, 60, 15, 0}, {33, 99, 49, 39}})
  {
    DWORD v;
    img->GetPixelRaw(&v, x, y);
    const BYTE* s = Sample(f, m, k);
    EXPECT_EQ(s[0] | (s[1] << 8) | (s[2] << 16), static_cast<int>(v)) << m << "," << k;
  }
  const BYTE* tail = f.m_pThumbnail.get() + 30000;
  EXPECT_EQ(GetLE32(tail), 0x87651234u);
  EXPECT_EQ(GetLE32(tail + 4), 100u);
  EXPECT_EQ(GetLE32(tail + 8), 100u);
  EXPECT_EQ(GetLE32(tail + 12), 0u);
  EXPECT_EQ(GetLE32(tail + 16), 448u);
}

TEST_F(LayerExtrasTest, ThumbnailOfAWideImageSamplesTheWholeWidth)
{
  // 3000 x 100, no usable preview: the grid steps 30 pixels over the whole
  // width (not only its first 1500 pixels) and wraps over the 100 rows.
  std::mt19937 rng(12);
  auto img = MakeRandomImage(3000, 100, 8, rng);
  CImageFile f;
  f.BuildThumbnail(img.get(), img->m_pPalette);
  ASSERT_EQ(f.m_nThumbnailBytes, 30020);
  for (int k : {0, 1, 3, 4, 99})
    for (int m : {0, 1, 50, 99})
    {
      DWORD index;
      img->GetPixelRaw(&index, 30 * m, (30 * k) % 100);
      const RGBQUAD& q = img->m_pPalette[index];
      const BYTE* s = Sample(f, m, k);
      EXPECT_EQ(s[0], q.rgbBlue) << m << "," << k;
      EXPECT_EQ(s[1], q.rgbGreen);
      EXPECT_EQ(s[2], q.rgbRed);
    }
  // Without a palette an 8-bit thumbnail is grey.
  f.BuildThumbnail(img.get(), nullptr);
  DWORD index;
  img->GetPixelRaw(&index, 30 * 99, 0);
  EXPECT_EQ(Sample(f, 99, 0)[1], index);
}

TEST_F(LayerExtrasTest, ThumbnailSamplesThePreviewOfLargeImages)
{
  // 1000 x 500: preview 240 x 120, step 2.4 preview pixels, 50 rows of 100.
  std::mt19937 rng(13);
  auto img = MakeRandomImage(1000, 500, 24, rng);
  CImageFile f;
  f.BuildThumbnail(img.get(), nullptr);
  ASSERT_EQ(f.m_nThumbnailBytes, 50 * 300 + 20);
  const IMAGEPREVIEW& p = *img->m_pPreview;
  for (auto [m, k] : {std::pair{0, 0}, {7, 3}, {99, 49}})
    EXPECT_EQ(std::memcmp(Sample(f, m, k), p.pBits.data() + (k * 240 / 100) * p.stride + 3 * (m * 240 / 100), 3), 0)
      << m << "," << k;
  const BYTE* tail = f.m_pThumbnail.get() + 50 * 300;
  EXPECT_EQ(GetLE32(tail + 4), 100u);
  EXPECT_EQ(GetLE32(tail + 8), 50u);
}

TEST_F(LayerExtrasTest, OneBitThumbnailShowsTheLayerColourOnWhite)
{
  CTiledImage img;
  img.Create(40, 40, 1, 0);
  img.m_crColor = RGB(200, 100, 50);
  img.SetPixelRaw(1, 0, 0);
  CImageFile f;
  f.BuildThumbnail(&img, nullptr);
  EXPECT_EQ(Sample(f, 0, 0)[0], 50); // blue of the layer colour
  EXPECT_EQ(Sample(f, 0, 0)[2], 200);
  EXPECT_EQ(Sample(f, 1, 0)[0], 255);
}

TEST_F(LayerExtrasTest, ExtrasSurvivePcxAndBmp)
{
  std::mt19937 rng(14);
  for (int bits : {1, 8, 24})
    for (const char* ext : {".pcx", ".bmp"})
    {
      auto img = MakeRandomImage(64, 48, bits, rng);
      GiveExtras(*img);
      std::string path = File("extras" + std::to_string(bits) + ext);
      CImageFile().Save(path.c_str(), img.get(), 0);
      CTiledImage back;
      CImageFile().Load(path.c_str(), &back, 0);
      ExpectSameExtras(back, *img, path);
      EXPECT_EQ(PixelsOf(back), PixelsOf(*img)) << path;

      // The header readers give settings and thumbnail, never the run lists.
      CImageFile info;
      info.ReadHeaderInfo(path.c_str(), 0);
      EXPECT_EQ(info.m_nWidth, 64);
      EXPECT_EQ(info.m_nHeight, 48);
      EXPECT_EQ(info.m_nBits, bits);
      EXPECT_EQ(info.m_LayerSettings.nSepColors, 25);
      EXPECT_EQ(info.m_LayerSettings.nRepeatType, 4);
      EXPECT_EQ(info.m_pMaskRuns[0], nullptr);
      EXPECT_EQ(info.m_pMaskRuns[1], nullptr);
      ASSERT_EQ(info.m_nThumbnailBytes, 30000 + 8);
      EXPECT_EQ(GetLE32(info.m_pThumbnail.get()), 100u);
      EXPECT_EQ(GetLE32(info.m_pThumbnail.get() + 4), 100u);
      CImageFile built;
      built.BuildThumbnail(img.get(), bits == 8 ? img->m_pPalette : nullptr);
      EXPECT_EQ(std::memcmp(info.m_pThumbnail.get() + 8, built.m_pThumbnail.get(), 30000), 0) << path;
    }
}

TEST_F(LayerExtrasTest, TrailerLayoutInABmpFile)
{
  CTiledImage img;
  img.Create(8, 2, 24, 0xFFFFFF);
  GiveExtras(img);
  CImageFile().Save(File("t.bmp").c_str(), &img, 0);
  std::vector<BYTE> b = ReadBytes(File("t.bmp"));
  // Pixels end at 54 + 2 rows of 24 bytes; then 5 runs, block, thumbnail, tail.
  std::size_t runs = 54 + 48, block = runs + 5 * 12, thumb = block + 448;
  ASSERT_EQ(b.size(), thumb + 30000 + 20);
  EXPECT_EQ(GetLE32s(&b[runs + 12 + 4]), -4);    // run 2 of list 1, first x
  EXPECT_EQ(GetLE32s(&b[runs + 36]), 11);        // list 2 starts after 3 runs
  EXPECT_EQ(GetLE32s(&b[block + 8]), 20);        // 25 colours: 20 here ...
  EXPECT_EQ(static_cast<signed char>(b[block + 195]), 5); // ... and 5 more here
  EXPECT_EQ(GetLE32s(&b[block + 208]), 200);     // pair 21
  EXPECT_EQ(GetLE32s(&b[block + 184]), 3);
  EXPECT_EQ(GetLE32s(&b[block + 188]), 2);
  EXPECT_EQ(GetLE32(&b[b.size() - 20]), 0x87651234u);
  EXPECT_EQ(GetLE32(&b[2]), 54u + 48u); // the file size field leaves the extras out
}

TEST_F(LayerExtrasTest, VeryElongatedImagesKeepTheirExtras)
{
  // The preview of 30000 x 300 pixels is 240 x 2: too few rows for a
  // thumbnail from it. The thumbnail then samples the image, so the layer's
  // settings and runs are still written.
  CTiledImage img;
  img.Create(30000, 300, 1, 0);
  img.SetPixelRaw(1, 29999, 299);
  GiveExtras(img);
  for (const char* name : {"long.pcx", "long.bmp"})
  {
    CImageFile().Save(File(name).c_str(), &img, 0);
    CTiledImage back;
    CImageFile().Load(File(name).c_str(), &back, 0);
    ExpectSameExtras(back, img, name);
    DWORD v;
    back.GetPixelRaw(&v, 29999, 299);
    EXPECT_EQ(v, 1u);
  }
}

TEST_F(LayerExtrasTest, ImplausibleTailMeansNoExtras)
{
  CTiledImage img;
  img.Create(40, 30, 8, 9);
  GiveExtras(img);
  CImageFile().Save(File("x.bmp").c_str(), &img, 0);
  std::vector<BYTE> good = ReadBytes(File("x.bmp"));
  for (int width : {9, 121})
  {
    std::vector<BYTE> b = good;
    PutLE32(&b[b.size() - 16], static_cast<std::uint32_t>(width));
    WriteBytes(File("y.bmp"), b);
    CTiledImage back;
    CImageFile().Load(File("y.bmp").c_str(), &back, 0);
    ExpectDefaultExtras(back, "width " + std::to_string(width));
    EXPECT_EQ(PixelsOf(back), PixelsOf(img));
  }
  // Without the magic there is no trailer either.
  std::vector<BYTE> b = good;
  b[b.size() - 20] ^= 1;
  WriteBytes(File("y.bmp"), b);
  CTiledImage back;
  CImageFile().Load(File("y.bmp").c_str(), &back, 0);
  ExpectDefaultExtras(back, "magic");
}

TEST_F(LayerExtrasTest, ShortSettingsBlockHoldsAtMostTwentyColours)
{
  CTiledImage img;
  img.Create(40, 30, 8, 9);
  GiveExtras(img);
  CImageFile().Save(File("x.bmp").c_str(), &img, 0);
  std::vector<BYTE> b = ReadBytes(File("x.bmp"));
  // Cut the block to its first 208 bytes and say so in the tail.
  std::size_t tail = b.size() - 20, block = tail - 30000 - 448;
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(block + 208), b.begin() + static_cast<std::ptrdiff_t>(block + 448));
  PutLE32(&b[b.size() - 4], 208);
  WriteBytes(File("short.bmp"), b);
  CTiledImage back;
  CImageFile().Load(File("short.bmp").c_str(), &back, 0);
  EXPECT_EQ(back.m_nSepColors, 20);
  EXPECT_EQ(back.m_aSepRange[19].first, 190);
  EXPECT_EQ(back.m_nRepeatType, 4);
  EXPECT_EQ(back.m_nMaskRuns[1], 2);
}

TEST_F(LayerExtrasTest, TwelveSeparatedColoursStoreANegativeExtraCount)
{
  CTiledImage img;
  img.Create(20, 20, 8, 9);
  img.m_nSepType = 1;
  img.m_nSepColors = 12;
  for (int i = 0; i < 12; ++i)
    img.m_aSepRange[i] = {i * 20, 20};
  CImageFile().Save(File("c12.pcx").c_str(), &img, 0);
  std::vector<BYTE> b = ReadBytes(File("c12.pcx"));
  // In an 8-bit PCX the palette follows the tail.
  std::size_t block = b.size() - 769 - 20 - 30000 - 448;
  EXPECT_EQ(static_cast<signed char>(b[block + 195]), -8);
  CTiledImage back;
  back.LoadFile(File("c12.pcx").c_str());
  EXPECT_EQ(back.m_nSepColors, 12);
  EXPECT_EQ(back.m_aSepRange[11].first, 220);
}

TEST_F(LayerExtrasTest, TailThatLocatesTheSettingsElsewhereIsBadData)
{
  // A tail whose thumbnail sides were changed points at bytes that are not
  // the settings block: pixel data when the sides grow, thumbnail rows when
  // they shrink. Those bytes are never taken for settings or a thumbnail: the
  // file is refused, by the loads and the header readers alike.
  struct
  {
    const char* ext;
    int bits, width, height; // pixel data of at least 14000 bytes
  } files[] = {
    {".pcx", 1, 480, 240}, {".pcx", 8, 160, 100}, {".pcx", 24, 160, 100},
    {".bmp", 8, 160, 100}, {".bmp", 24, 160, 100}, {".tif", 24, 160, 100},
  };
  const int sides[][2] = {{120, 120}, {50, 40}};
  std::mt19937 rng(16);
  for (const auto& f : files)
    for (const auto& side : sides)
    {
      std::string what = std::to_string(f.bits) + f.ext + " tail " + std::to_string(side[0]) + " x " +
                         std::to_string(side[1]);
      auto img = MakeRandomImage(f.width, f.height, f.bits, rng);
      GiveExtras(*img);
      std::string path = File(std::string("sides") + f.ext);
      CImageFile().Save(path.c_str(), img.get(), 0);
      std::vector<BYTE> b = ReadBytes(path);
      static const BYTE magic[4] = {0x34, 0x12, 0x65, 0x87};
      auto tail = std::find_end(b.begin(), b.end(), magic, magic + 4);
      ASSERT_NE(tail, b.end()) << what;
      PutLE32(&*tail + 4, static_cast<std::uint32_t>(side[0]));
      PutLE32(&*tail + 8, static_cast<std::uint32_t>(side[1]));
      WriteBytes(path, b);
      CTiledImage back;
      EXPECT_EQ(ThrownId([&] { CImageFile().Load(path.c_str(), &back, 0); }), IDS_FILE_BAD_DATA) << what;
      EXPECT_EQ(ThrownId([&] { CImageFile().ReadHeaderInfo(path.c_str(), 0); }), IDS_FILE_BAD_DATA) << what;
    }
}

TEST_F(LayerExtrasTest, HeaderReadersHandOutTheSameThumbnailForEveryFormat)
{
  // Width and height, then the rows: the byte count says what the buffer
  // holds, whichever format the thumbnail came from.
  std::mt19937 rng(17);
  auto img = MakeRandomImage(90, 70, 24, rng);
  std::vector<BYTE> expected;
  for (const char* name : {"same.pcx", "same.bmp", "same.tif", "same.zuf"})
  {
    std::string path = File(name);
    if (std::string(name) == "same.zuf")
      CImageFile().SaveZuf(path.c_str(), img.get(), 2);
    else
      CImageFile().Save(path.c_str(), img.get(), 0);
    CImageFile info;
    info.ReadHeaderInfo(path.c_str(), 0);
    ASSERT_TRUE(info.m_pThumbnail) << name;
    std::vector<BYTE> got(info.m_pThumbnail.get(), info.m_pThumbnail.get() + info.m_nThumbnailBytes);
    if (expected.empty())
      expected = got;
    EXPECT_EQ(got, expected) << name;
  }
  EXPECT_EQ(expected.size(), 8u + 100 * 300);
}
