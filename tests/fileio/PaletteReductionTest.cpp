// True-colour to indexed reduction and the palette merger: the standard
// palette, quantisation levels, the adaptive palette and the dithered output
// of a fixed fixture (goldens), a wanted count of 1, colour fidelity of the
// error diffusion, and the merger's reserved bytes.
#include "fileio/PaletteMerger.h"
#include "fileio/TrueColorToIndexed.h"
#include "imaging/ColorModels.h"
#include "tests/fileio/ImageFileTestSupport.h"

namespace {

using PaletteReductionTest = ImageFileTest;

// 64 x 48 of smooth ramps, a flat patch and noise.
std::unique_ptr<CTiledImage> MakeFixture(unsigned seed, int width = 64, int height = 48)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(width, height, 24, 0xFFFFFF);
  std::mt19937 rng(seed);
  std::vector<BYTE> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
    {
      BYTE* p = &row[3 * static_cast<std::size_t>(x)];
      p[0] = static_cast<BYTE>(x * 4);
      p[1] = static_cast<BYTE>(y * 5);
      p[2] = static_cast<BYTE>((x + y) * 2 + rng() % 16);
      if (x >= 40 && y >= 30)
        p[0] = p[1] = p[2] = 100; // a flat patch between palette colours
    }
    img->WriteRow(row.data(), y);
  }
  return img;
}

std::uint64_t Fnv(const BYTE* p, std::size_t n, std::uint64_t h = 1469598103934665603ull)
{
  for (std::size_t i = 0; i < n; ++i)
    h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

std::unique_ptr<CTiledImage> Convert(CTrueColorToIndexed& conv, CTiledImage& src)
{
  auto target = std::make_unique<CTiledImage>();
  target->Create(src.m_nWidth, src.m_nHeight, 8, 255);
  conv.Convert(&src, target.get());
  return target;
}

} // namespace

TEST_F(PaletteReductionTest, StandardPaletteAndQuantisationLevels)
{
  CTrueColorToIndexed conv;
  RGBQUAD palette[256];
  conv.m_pPalette = palette;
  conv.BuildStandardPalette();
  EXPECT_EQ(conv.m_nPaletteLen, 256);
  EXPECT_EQ(palette[0].rgbRed, 16);
  EXPECT_EQ(palette[0].rgbGreen, 16);
  EXPECT_EQ(palette[0].rgbBlue, 32);
  EXPECT_EQ(palette[255].rgbRed, 240);
  EXPECT_EQ(palette[255].rgbGreen, 240);
  EXPECT_EQ(palette[255].rgbBlue, 224);
  EXPECT_EQ(conv.m_nLevel, 3);

  struct
  {
    int level, bits[3], keyBits;
  } levels[] = {{1, {6, 5, 4}, 15}, {3, {5, 5, 5}, 15}, {4, {5, 5, 4}, 14}, {6, {4, 5, 4}, 13}, {10, {3, 3, 3}, 9}};
  for (const auto& l : levels)
  {
    int bits[3];
    CPaletteQuantizer::LevelBits(l.level, bits);
    EXPECT_EQ(bits[0], l.bits[0]);
    EXPECT_EQ(bits[1], l.bits[1]);
    EXPECT_EQ(bits[2], l.bits[2]);
    EXPECT_EQ(CPaletteQuantizer::KeyBits(l.level), l.keyBits);
  }
  EXPECT_EQ(CPaletteQuantizer::Restore(15, 4), 248); // level 6 blue
  EXPECT_EQ(CPaletteQuantizer::Key(3, 0xFF, 0, 0x80), (0x80 >> 3) << 10 | 0x1F);
}

TEST_F(PaletteReductionTest, AdaptivePaletteAndDitheredOutputOfTheFixture)
{
  // Goldens of this fixture: a change of the clustering, the hue sort or the
  // diffusion shows here.
  auto src = MakeFixture(5);
  CTrueColorToIndexed conv;
  conv.m_nColors = 40;
  auto out = Convert(conv, *src);
  ASSERT_LE(conv.m_nPaletteLen, 40);
  const std::vector<BYTE> pixels = PixelsOf(*out);
  const std::uint64_t paletteHash = Fnv(reinterpret_cast<const BYTE*>(out->m_pPalette), 256 * 4);
  const std::uint64_t pixelHash = Fnv(pixels.data(), pixels.size());
  EXPECT_EQ(conv.m_nPaletteLen, 40);
  EXPECT_EQ(paletteHash, 0xbda16ee59afde48cull) << std::hex << paletteHash;
  EXPECT_EQ(pixelHash, 0x64080bedb66bb873ull) << std::hex << pixelHash;
  // Entries past the palette stay white with reserved 255.
  for (int i = conv.m_nPaletteLen; i < 256; ++i)
    ASSERT_EQ(out->m_pPalette[i].rgbReserved, 255) << i;
  // The palette is sorted by hue before the mapping (dithering may append
  // colours after that): see it without dithering.
  CTrueColorToIndexed nearest;
  nearest.m_nColors = 40;
  nearest.m_bDither = FALSE;
  auto sorted = Convert(nearest, *src);
  for (int i = 1; i < nearest.m_nPaletteLen; ++i)
  {
    int a[3], b[3];
    const RGBQUAD p = sorted->m_pPalette[i - 1], q = sorted->m_pPalette[i];
    RgbToHsv(DWORD(p.rgbBlue) | DWORD(p.rgbGreen) << 8 | DWORD(p.rgbRed) << 16, a);
    RgbToHsv(DWORD(q.rgbBlue) | DWORD(q.rgbGreen) << 8 | DWORD(q.rgbRed) << 16, b);
    EXPECT_LE(a[0], b[0]) << i;
  }
}

TEST_F(PaletteReductionTest, DitheringKeepsTheAverageColourOfAFlatPatch)
{
  // Grey 100 lies between the standard palette's levels: the patch's mean
  // stays near 100 with dithering, and not without.
  auto src = MakeFixture(6);
  for (BOOL dither : {TRUE, FALSE})
  {
    CTrueColorToIndexed conv;
    conv.m_nPaletteType = 1;
    conv.m_bDither = dither;
    auto out = Convert(conv, *src);
    std::vector<BYTE> rgb = RgbOf(*out);
    double sum[3] = {0, 0, 0}, worst = 0;
    int n = 0;
    for (int y = 32; y < 46; ++y)
      for (int x = 42; x < 62; ++x, ++n)
        for (int c = 0; c < 3; ++c)
          sum[c] += rgb[(static_cast<std::size_t>(y) * 64 + x) * 3 + c];
    for (int c = 0; c < 3; ++c)
    {
      const double mean = sum[c] / n;
      worst = std::max(worst, std::abs(mean - 100));
    }
    if (dither)
      EXPECT_LE(worst, 6);
    else
      EXPECT_GT(worst, 6);
  }
}

TEST_F(PaletteReductionTest, FewColoursKeepTheirOwnAndOneColourEnds)
{
  // Colours on the level-3 restore points map back exactly.
  const BYTE colours[4][3] = {{4, 4, 4}, {252, 4, 132}, {60, 196, 100}, {132, 132, 252}};
  CTiledImage src;
  src.Create(16, 8, 24, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
    {
      const BYTE* c = colours[(x / 4 + y) % 4];
      src.SetPixelRaw(DWORD(c[0]) | DWORD(c[1]) << 8 | DWORD(c[2]) << 16, x, y);
    }
  for (BOOL dither : {FALSE, TRUE})
  {
    CTrueColorToIndexed conv;
    conv.m_bDither = dither;
    auto out = Convert(conv, src);
    EXPECT_EQ(conv.m_nPaletteLen, 4);
    EXPECT_EQ(RgbOf(*out), RgbOf(src)) << "dither " << dither;
  }
  // A wanted count of 1 ends with one colour (its limit was 0 colours).
  CTrueColorToIndexed one;
  one.m_nColors = 1;
  auto photo = MakeFixture(7);
  auto out = Convert(one, *photo);
  EXPECT_EQ(one.m_nPaletteLen, 1);
  EXPECT_EQ(RgbOf(*out).size(), std::size_t(64) * 48 * 3);
}

TEST_F(PaletteReductionTest, ManyColoursAreCountedAtACoarserLevel)
{
  CTiledImage src;
  src.Create(128, 128, 24, 0);
  std::mt19937 rng(8);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      src.SetPixelRaw(rng() & 0xFFFFFF, x, y);
  CTrueColorToIndexed conv;
  conv.m_bDither = FALSE;
  auto out = Convert(conv, src);
  EXPECT_GE(conv.m_nLevel, 4);
  EXPECT_LE(conv.m_Lookup.size(), 16384u);
  EXPECT_LE(conv.m_nPaletteLen, 230);

  // Esc while the palette is made.
  CCancellingProgress cancel(1, 3);
  CTrueColorToIndexed again;
  EXPECT_EQ(ThrownId([&] { Convert(again, src); }), IDS_USER_BREAK);
}

TEST_F(PaletteReductionTest, MergerKeepsAsManyColoursAsWantedExactly)
{
  // Two copies of one design using `used` colours, one of them (240, 230,
  // 210), which the quantised levels would move.
  for (const int used : {1, 230, 231})
  {
    SCOPED_TRACE(used);
    CTiledImage a, b;
    std::mt19937 rng(used);
    for (CTiledImage* img : {&a, &b})
    {
      img->Create(24, 10, 8, 0);
      for (int i = 0; i < 256; ++i)
        img->m_pPalette[i] = i == 0 ? RGBQUAD{210, 230, 240, 0} : RGBQUAD{BYTE(i), BYTE(i * 7), BYTE(i * 13 + 1), 0};
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x)
          img->SetPixelRaw(static_cast<DWORD>((y * 24 + x) % used), x, y);
    }
    RGBQUAD out[256];
    CPaletteMerger merger;
    merger.Merge(&a, &b, 230, out);
    ASSERT_LE(merger.m_nPaletteLen, 230);
    int moved = 0;
    for (int e = 0; e < used; ++e)
    {
      const RGBQUAD q = a.m_pPalette[e], n = out[q.rgbReserved];
      moved += q.rgbRed != n.rgbRed || q.rgbGreen != n.rgbGreen || q.rgbBlue != n.rgbBlue;
      EXPECT_EQ(q.rgbReserved, b.m_pPalette[e].rgbReserved);
    }
    if (used <= 230)
    {
      EXPECT_EQ(merger.m_nPaletteLen, used);
      EXPECT_EQ(moved, 0);
    }
    else
      EXPECT_GT(moved, 0) << "more than wanted are reduced";
  }
}

TEST_F(PaletteReductionTest, MergerPointsEveryOldEntryAtItsNearestNewColour)
{
  // Two images using 150 colours each, 300 in all.
  CTiledImage a, b, rgb;
  a.Create(30, 10, 8, 0);
  b.Create(30, 10, 8, 0);
  rgb.Create(4, 4, 24, 0);
  std::mt19937 rng(9);
  for (int i = 0; i < 256; ++i)
  {
    a.m_pPalette[i] = {BYTE(rng()), BYTE(rng()), BYTE(rng()), 7};
    b.m_pPalette[i] = {BYTE(rng()), BYTE(rng()), BYTE(rng()), 7};
  }
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x)
    {
      a.SetPixelRaw(static_cast<DWORD>((y * 30 + x) % 150), x, y);
      b.SetPixelRaw(static_cast<DWORD>(100 + (y * 30 + x) % 150), x, y);
    }
  RGBQUAD out[256];
  CPaletteMerger merger;
  merger.Merge(&a, &b, 230, out);
  ASSERT_GT(merger.m_nPaletteLen, 0);
  ASSERT_LE(merger.m_nPaletteLen, 230);
  for (int i = merger.m_nPaletteLen; i < 256; ++i)
    ASSERT_TRUE(out[i].rgbRed == 255 && out[i].rgbGreen == 255 && out[i].rgbBlue == 255 && out[i].rgbReserved == 255);
  for (CTiledImage* img : {&a, &b})
    for (int e = 0; e < 256; ++e) // used and unused entries alike
    {
      const RGBQUAD q = img->m_pPalette[e];
      int best = 1 << 30, index = -1;
      for (int i = 0; i < merger.m_nPaletteLen; ++i)
      {
        const int d = (q.rgbBlue - out[i].rgbBlue) * (q.rgbBlue - out[i].rgbBlue) +
                      (q.rgbGreen - out[i].rgbGreen) * (q.rgbGreen - out[i].rgbGreen) +
                      (q.rgbRed - out[i].rgbRed) * (q.rgbRed - out[i].rgbRed);
        if (d < best)
        {
          best = d;
          index = i;
        }
      }
      ASSERT_EQ(q.rgbReserved, index) << e;
    }
  // A 24-bit image leaves everything untouched.
  RGBQUAD untouched[256];
  std::memset(untouched, 0x42, sizeof untouched);
  const RGBQUAD before = a.m_pPalette[3];
  CPaletteMerger().Merge(&a, &rgb, 230, untouched);
  EXPECT_EQ(untouched[0].rgbRed, 0x42);
  EXPECT_EQ(a.m_pPalette[3].rgbReserved, before.rgbReserved);
}
