// Whole-image turns and the 8-to-24-bit expansion: worked examples, a
// pixel-by-pixel reference on images whose small tiles make every read cross
// tile edges, and Esc.
#include "imaging/ImageRotate.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringIds.h"
#include "tests/imaging/RandomPixels.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Adds no members of its own to the base fixture; the class exists so that the tests below are
// grouped under their own name.
class ImageRotateTest : public TileMemoryTest
{
};

// Random pixels in tiles of 16 x 8 (interleaved by 4), so that rows and
// columns cross several tiles.
std::unique_ptr<CTiledImage> RandomImage(int w, int h, int bits, unsigned seed)
{
  auto img = std::make_unique<CTiledImage>();
  img->AllocateTiles(w, h, bits, 4, 16, 8);
  FillRandomPixels(*img, seed);
  return img;
}

// Expected source pixel of every destination pixel, for a source of w x h.
struct TURN
{
  // Goes only into failure messages, to tell which turn was running.
  const char* name;
  std::function<std::unique_ptr<CTiledImage>(CTiledImage*)> run;
  // True for quarter turns, whose result is h x w instead of w x h.
  bool swapsSides;
  // Takes a destination pixel and the sides of the source, not of the result, and gives the source
  // pixel that belongs there.
  std::function<POINT(int x, int y, int w, int h)> source;
};

// For a source of 37 x 23, destination pixel (0, 0) comes from (0, 22) clockwise, the bottom left
// corner, from (36, 0) counter-clockwise, the top right corner, and from (36, 22) after a half
// turn.
const TURN kTurns[] = {
  {"clockwise", [](CTiledImage* s) { return RotateImage90(s, TRUE); }, true,
   [](int x, int y, int, int h) { return POINT{y, h - 1 - x}; }},
  {"counter-clockwise", [](CTiledImage* s) { return RotateImage90(s, FALSE); }, true,
   [](int x, int y, int w, int) { return POINT{w - 1 - y, x}; }},
  {"180", [](CTiledImage* s) { return RotateImage180(s); }, false,
   [](int x, int y, int w, int h) { return POINT{w - 1 - x, h - 1 - y}; }},
};

// The 3 x 4 example: turned clockwise, row i of the result is source column
// i read from the bottom up, for every depth.
TEST_F(ImageRotateTest, ThreeByFourClockwiseReadsColumnsFromTheBottom)
{
  for (int bits : {1, 8, 24})
  {
    CTiledImage src;
    src.Create(3, 4, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
    // Pixels are numbered down the columns, n = x * 4 + y from 0 to 11. The multiples 0x10203 * (n
    // + 1) differ in their low bytes too (3, 6 .. 36), so a misplaced pixel shows. At 1 bit only n
    // = 0, 3, 6 and 9 are set.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 3; ++x)
        src.SetPixelRaw(bits == 1 ? (x * 4 + y) % 3 == 0 : 0x10203 * (x * 4 + y + 1), x, y);
    auto dst = RotateImage90(&src, TRUE);
    ASSERT_TRUE(dst);
    ASSERT_EQ(dst->m_nWidth, 4);
    ASSERT_EQ(dst->m_nHeight, 3);
    EXPECT_EQ(dst->m_nBits, bits);
    // Destination (0, 0) must hold source (0, 3), which is n = 3 and so the value 4 * 0x10203 =
    // 0x4080C at 24 bits.
    for (int i = 0; i < 3; ++i)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(Raw(*dst, x, i), Raw(src, i, 3 - x)) << bits << " bits, row " << i << " x " << x;
  }
}

TEST_F(ImageRotateTest, EveryPixelComesFromWhereTheTurnSays)
{
  for (int bits : {1, 8, 24})
    for (const TURN& turn : kTurns)
    {
      // 37 x 23 pixels make three tiles across (16 + 16 + 5) and three down (8 + 8 + 7), so the
      // last tile in both directions is only partly used. The seed depends on the depth alone, so
      // the three turns of one depth start from equal images.
      auto src = RandomImage(37, 23, bits, 7 + bits);
      auto dst = turn.run(src.get());
      ASSERT_TRUE(dst);
      ASSERT_EQ(dst->m_nWidth, turn.swapsSides ? 23 : 37) << turn.name;
      ASSERT_EQ(dst->m_nHeight, turn.swapsSides ? 37 : 23) << turn.name;
      // Mismatches are counted and checked once, so a broken turn gives one failure instead of up
      // to 851.
      int wrong = 0;
      for (int y = 0; y < dst->m_nHeight; ++y)
        for (int x = 0; x < dst->m_nWidth; ++x)
        {
          const POINT s = turn.source(x, y, 37, 23);
          wrong += Raw(*dst, x, y) != Raw(*src, s.x, s.y);
        }
      EXPECT_EQ(wrong, 0) << turn.name << ", " << bits << " bits";
      EXPECT_TRUE(dst->m_bModified) << "a new image is unsaved";
    }
}

TEST_F(ImageRotateTest, SettingsTravelAndTheRepeatDirectionTurns)
{
  // Repeat types 1 and 2 trade places under a quarter turn in either direction; 0, 3 and 14 stay
  // as they are.
  struct
  {
    int repeatType;
    int after90;
  } cases[] = {{1, 2}, {2, 1}, {0, 0}, {3, 3}, {14, 14}};
  for (const auto& c : cases)
  {
    auto src = RandomImage(6, 4, 8, 1);
    src->m_nRepeatType = c.repeatType;
    src->m_bRepeat = TRUE;
    src->m_nDpi = 150;
    src->m_nDropNum = 1;
    src->m_nDropDen = 3;
    src->m_nOpacity = 40;
    // RGBQUAD lists blue, green, red, so the green checked below is 2.
    src->m_pPalette[9] = {1, 2, 3, 0};
    for (BOOL clockwise : {TRUE, FALSE})
    {
      auto turned = RotateImage90(src.get(), clockwise);
      EXPECT_EQ(turned->m_nRepeatType, c.after90) << c.repeatType;
      EXPECT_TRUE(turned->m_bRepeat);
      EXPECT_EQ(turned->m_nDpi, 150);
      EXPECT_EQ(turned->m_nDropDen, 3);
      EXPECT_EQ(turned->m_nOpacity, 40);
      EXPECT_EQ(turned->m_pPalette[9].rgbGreen, 2);
    }
    // A half turn leaves the directions of the repeat alone, so types 1 and 2 must not be
    // exchanged here.
    EXPECT_EQ(RotateImage180(src.get())->m_nRepeatType, c.repeatType);
  }
}

// Of every 2 x 2 block of the source, the top left and bottom right pixels are kept and set one
// above the other; the other two are dropped. The result is a square of side (100 + 60) / 2 = 80.
TEST_F(ImageRotateTest, FortyFiveDegreesPlacesPixelPairsOnDiagonals)
{
  auto src = RandomImage(100, 60, 8, 3);
  src->m_nDpi = 200;
  src->m_pPalette[5] = {9, 8, 7, 0};
  auto dst = RotateImage45Smooth(src.get());
  ASSERT_TRUE(dst);
  ASSERT_EQ(dst->m_nWidth, 80);
  ASSERT_EQ(dst->m_nHeight, 80);
  // Counts how often each destination pixel is claimed, to find both overlaps and the area that
  // must stay white.
  std::vector<int> written(80 * 80, 0);
  int wrong = 0;
  for (int i = 0; i < 30; ++i)
    for (int k = 0; k < 50; ++k)
    {
      // Block (k, i) = (0, 0) lands at (30, 0) and (30, 1), block (49, 0) at (79, 49) and (79,
      // 50). A step in k goes right and down, a step in i goes left and down. For the upper pixel
      // x + y = 30 + 2k is even and for the lower one it is odd, so the two kinds cannot meet.
      const int x = 30 - i + k, y = i + k;
      wrong += Raw(*dst, x, y) != Raw(*src, 2 * k, 2 * i);
      wrong += Raw(*dst, x, y + 1) != Raw(*src, 2 * k + 1, 2 * i + 1);
      ++written[y * 80 + x];
      ++written[(y + 1) * 80 + x];
    }
  EXPECT_EQ(wrong, 0);
  int white = 0, twice = 0;
  for (int p = 0; p < 80 * 80; ++p)
  {
    twice += written[p] > 1;
    if (!written[p])
      white += Raw(*dst, p % 80, p / 80) == 255;
  }
  EXPECT_EQ(twice, 0) << "no destination pixel is written twice";
  // 30 * 50 blocks give 3000 written pixels of 6400, which leaves 3400 white ones.
  EXPECT_EQ(white, 80 * 80 - 2 * 30 * 50) << "the rest stays white";
  EXPECT_EQ(dst->m_nDpi, 200);
  EXPECT_EQ(dst->m_pPalette[5].rgbRed, 7);

  // Against the pixel-pair rule, pixel by pixel, on odd sides and on images
  // tall enough to be turned in several bands of rows.
  for (auto [w, h] : {std::pair{37, 203}, std::pair{150, 131}, std::pair{2, 2}})
  {
    auto img = RandomImage(w, h, 8, static_cast<unsigned>(w * h));
    auto out = RotateImage45Smooth(img.get());
    ASSERT_TRUE(out);
    // The half sum is rounded down: 37 and 203 give 120, 150 and 131 give 140.
    const int s = (w + h) / 2;
    ASSERT_EQ(out->m_nWidth, s);
    std::vector<DWORD> expected(static_cast<std::size_t>(s) * s, 255);
    for (int i = 0; i < h / 2; ++i)
      for (int k = 0; k < w / 2; ++k)
      {
        // The same placement as above with h / 2 in place of 30; the lower pixel of the pair goes
        // one row further, that is s entries later.
        expected[static_cast<std::size_t>(i + k) * s + h / 2 - i + k] = Raw(*img, 2 * k, 2 * i);
        expected[static_cast<std::size_t>(i + k + 1) * s + h / 2 - i + k] = Raw(*img, 2 * k + 1, 2 * i + 1);
      }
    int differ = 0;
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x)
        differ += Raw(*out, x, y) != expected[static_cast<std::size_t>(y) * s + x];
    EXPECT_EQ(differ, 0) << w << " x " << h;
  }

  // Odd sides drop the last column and row; other depths are refused.
  auto odd = RandomImage(5, 3, 8, 4);
  // The side still comes from the full sides, (5 + 3) / 2 = 4; the trimmed 4 x 2 pixels would give
  // 3.
  auto oddTurned = RotateImage45Smooth(odd.get());
  ASSERT_TRUE(oddTurned);
  EXPECT_EQ(oddTurned->m_nWidth, 4);
  for (int bits : {1, 24})
    EXPECT_EQ(RotateImage45Smooth(RandomImage(4, 4, bits, 5).get()), nullptr) << bits;
}

TEST_F(ImageRotateTest, EscStopsEveryTurnWithUserBreak)
{
  const std::function<std::unique_ptr<CTiledImage>(CTiledImage*)> runs[] = {
    [](CTiledImage* s) { return RotateImage180(s); },
    [](CTiledImage* s) { return RotateImage90(s, TRUE); },
    [](CTiledImage* s) { return RotateImage90(s, FALSE); },
    [](CTiledImage* s) { return RotateImage45Smooth(s); },
    [](CTiledImage* s) { return ExpandIndexedTo24Bit(s); },
  };
  for (const auto& run : runs)
  {
    // Eight bits is the one depth that the 45-degree turn takes, and the expansion takes it too,
    // so all five functions can run on the same kind of source.
    auto src = RandomImage(20, 20, 8, 6);
    // Made after the source, so that only the function under test runs with it, and made anew for
    // each function.
    CCancellingProgress esc(1, 3);
    try
    {
      // The break leaves the function as a thrown int that holds the string id; a normal return
      // means the request was missed.
      run(src.get());
      ADD_FAILURE() << "not stopped";
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_USER_BREAK);
    }
  }
}

TEST_F(ImageRotateTest, EightBitsExpandThroughThePalette)
{
  auto src = RandomImage(19, 11, 8, 8);
  // Each channel follows the index by a different rule, so exchanged channels show: index 10 has
  // blue 10, green 245 and red 5, which is the raw value 0x05F50A.
  for (int i = 0; i < 256; ++i)
    src->m_pPalette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
  src->m_nSepType = 1;
  src->m_nSepColors = 1;
  // One colour set over the whole index range, which has no meaning once the pixels hold colours.
  src->m_aSepRange[0] = {0, 256};
  src->m_nDpi = 72;
  auto dst = ExpandIndexedTo24Bit(src.get());
  ASSERT_TRUE(dst);
  EXPECT_EQ(dst->m_nBits, 24);
  int wrong = 0;
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 19; ++x)
    {
      const RGBQUAD& q = src->m_pPalette[Raw(*src, x, y)];
      wrong += Raw(*dst, x, y) != (q.rgbBlue | q.rgbGreen << 8 | static_cast<DWORD>(q.rgbRed) << 16);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(dst->m_nDpi, 72);
  EXPECT_EQ(dst->m_nSepType, 0) << "colour sets of indices do not survive on a 24-bit image";
  // A source that already has 24 bits is refused with null and not copied.
  EXPECT_EQ(ExpandIndexedTo24Bit(RandomImage(4, 4, 24, 1).get()), nullptr);
}

// The word-at-a-time reversal against pixels moved one by one, for odd and
// even counts and both pixel sizes; nothing past the n pixels is written.
TEST(ReversePixelsIntoTest, MatchesPixelByPixelReversal)
{
  for (int bpp : {1, 3})
    for (int n : {0, 1, 2, 3, 4, 6, 7, 10, 11, 16, 31})
    {
      // The eight extra bytes of 0xEE are a guard behind the result. With n = 0 they are the whole
      // buffer and must all survive.
      std::vector<BYTE> src(static_cast<std::size_t>(n) * bpp), dst(src.size() + 8, 0xEE);
      // At most 93 bytes are used, and for these the formula gives distinct values, none of them
      // 0xEE, so neither a misplaced byte nor one written into the guard can go unnoticed.
      for (std::size_t k = 0; k < src.size(); ++k)
        src[k] = static_cast<BYTE>(k * 37 + 11);
      // Only the order of the pixels is reversed; the three bytes inside a 24-bit pixel keep
      // theirs.
      ReversePixelsInto(dst.data(), src.data(), n, bpp);
      for (int i = 0; i < n; ++i)
        for (int b = 0; b < bpp; ++b)
          ASSERT_EQ(dst[static_cast<std::size_t>(i) * bpp + b], src[static_cast<std::size_t>(n - 1 - i) * bpp + b])
              << "bpp " << bpp << " n " << n << " pixel " << i;
      for (std::size_t k = src.size(); k < dst.size(); ++k)
        ASSERT_EQ(dst[k], 0xEE) << "bpp " << bpp << " n " << n;
    }
}

} // namespace
