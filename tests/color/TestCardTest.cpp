#include "color/TestCard.h"

#include "platform/core/StringIds.h"
#include "tests/color/LayerPixels.h"
#include "tests/imaging/TileMemoryFixture.h"

#include <random>
#include <vector>

namespace {

using TestCardTest = TileMemoryTest;

bool Same(RGBQUAD a, RGBQUAD b)
{
  return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed;
}

TEST(TestCardLayout, FiguresOfATargetAndTheSmallestThatFits)
{
  struct Case
  {
    int W, H, d;
    TESTCARDLAYOUT want;
    bool fits;
  } cases[] = {
    // A4 portrait at 300 dpi: patches of 90 x 86.
    {2480, 3508, 300, {354, 354, 96, 92, 6, 6, 187, 193}, true},
    // At 100 dpi the margin is 118; 118 + 44 leaves pitches of 2 and patches of 1.
    {162, 186, 100, {118, 118, 2, 2, 1, 1, 59, 59}, true},
    // A pitch of 1 leaves no room once the gap of 1 is taken.
    {161, 185, 100, {118, 118, 1, 1, 1, 1, 70, 76}, false},
    // Narrower than the margin: a negative pitch.
    {100, 100, 100, {118, 118, 0, 0, 1, 1, 50, 50}, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.W);
    const TESTCARDLAYOUT t = ComputeTestCardLayout(c.W, c.H, c.d, c.d);
    EXPECT_EQ(t.mx, c.want.mx);
    EXPECT_EQ(t.my, c.want.my);
    EXPECT_EQ(t.px, c.want.px);
    EXPECT_EQ(t.py, c.want.py);
    EXPECT_EQ(t.gx, c.want.gx);
    EXPECT_EQ(t.gy, c.want.gy);
    EXPECT_EQ(t.x0, c.want.x0);
    EXPECT_EQ(t.y0, c.want.y0);
    EXPECT_EQ(t.Fits(), c.fits);
  }
  // The two resolutions apply to their own directions.
  const TESTCARDLAYOUT t = ComputeTestCardLayout(2480, 3508, 300, 600);
  EXPECT_EQ(t.px, 96);
  EXPECT_EQ(t.my, 708);
  EXPECT_EQ(t.py, (3508 - 708) / 34);
}

TEST(TestCardPositions, ColourPatchesMarkersAndReferencePatches)
{
  const auto& p = TestCardPositions();
  const RGBQUAD black = {0, 0, 0, 0}, white = {255, 255, 255, 0};
  // Colour c = 81 r + 9 g + b sits at c, c + 1 or c + 2 behind the markers.
  for (int c = 0; c < TESTCARD_COLORS; ++c)
  {
    const int pos = c + (c >= 21) + (c >= 725);
    const RGBQUAD want = {TESTCARD_LEVELS[c % 9], TESTCARD_LEVELS[c / 9 % 9], TESTCARD_LEVELS[c / 81], 0};
    ASSERT_TRUE(Same(p[pos], want)) << "colour " << c;
  }
  EXPECT_TRUE(Same(p[1], RGBQUAD{32, 0, 0, 0}));
  EXPECT_TRUE(Same(p[9], RGBQUAD{0, 32, 0, 0}));
  EXPECT_TRUE(Same(p[5], RGBQUAD{160, 0, 0, 0}));
  EXPECT_TRUE(Same(p[16], RGBQUAD{224, 32, 0, 0}));
  for (int pos : {0, 21, 726, 747, 731})
    EXPECT_TRUE(Same(p[pos], black)) << pos;
  for (int pos = 739; pos <= 746; ++pos)
    EXPECT_TRUE(Same(p[pos], white)) << pos;
  for (int r = 0; r < 2; ++r)
    for (int g = 0; g < 2; ++g)
      for (int b = 0; b < 2; ++b)
        EXPECT_TRUE(Same(p[731 + 4 * r + 2 * g + b],
                         RGBQUAD{BYTE(255 * b), BYTE(255 * g), BYTE(255 * r), 0}));
}

TEST_F(TestCardTest, A4CardHasItsPatchesWhereTheLayoutPutsThem)
{
  CTiledImage img;
  img.Create(2480, 3508, 24, 0xFFFFFF);
  img.m_nDpi = 300;
  ASSERT_EQ(GenerateTestCard(&img), TESTCARDRESULT::Drawn);
  const auto& p = TestCardPositions();
  const RGBQUAD white = {255, 255, 255, 0};
  for (int row = 0; row < TESTCARD_ROWS; ++row)
    for (int col = 0; col < TESTCARD_COLUMNS; ++col)
    {
      const RGBQUAD want = p[static_cast<std::size_t>(row * 22 + col)];
      const int l = 187 + col * 96, t = 193 + row * 92, r = l + 89, b = t + 85;
      SCOPED_TRACE(row * 22 + col);
      // The patch's four corner pixels, then the gap just beyond it.
      ASSERT_TRUE(Same(PixelAt(img, l, t), want));
      ASSERT_TRUE(Same(PixelAt(img, r, b), want));
      ASSERT_TRUE(Same(PixelAt(img, l, b), want));
      ASSERT_TRUE(Same(PixelAt(img, r, t), want));
      ASSERT_TRUE(Same(PixelAt(img, r + 1, b), white));
      ASSERT_TRUE(Same(PixelAt(img, r, b + 1), white));
    }
  // Outside the grid everything is white.
  EXPECT_TRUE(Same(PixelAt(img, 186, 193), white));
  EXPECT_TRUE(Same(PixelAt(img, 187, 192), white));
  EXPECT_TRUE(Same(PixelAt(img, 0, 0), white));
  EXPECT_TRUE(Same(PixelAt(img, 2479, 3507), white));
}

// The card drawn over noise is the card drawn on white: the layer is first
// filled white, so generating twice gives the same pixels.
TEST_F(TestCardTest, DrawingOverAnyPixelsGivesTheSameCard)
{
  CTiledImage clean, noisy;
  for (CTiledImage* img : {&clean, &noisy})
  {
    img->Create(700, 900, 24, 0xFFFFFF);
    img->m_nDpi = 72;
  }
  FillNoise(noisy, 7);
  ASSERT_EQ(GenerateTestCard(&clean), TESTCARDRESULT::Drawn);
  ASSERT_EQ(GenerateTestCard(&noisy), TESTCARDRESULT::Drawn);
  const std::vector<BYTE> once = ReadPixels(clean);
  EXPECT_EQ(ReadPixels(noisy), once);
  ASSERT_EQ(GenerateTestCard(&clean), TESTCARDRESULT::Drawn);
  EXPECT_EQ(ReadPixels(clean), once);
}

TEST_F(TestCardTest, RefusedLayersStayAsTheyWere)
{
  struct Case
  {
    int W, H, bits;
    TESTCARDRESULT want;
    const char* message;
  } cases[] = {
    {700, 900, 8, TESTCARDRESULT::NotTrueColor, "Image must be 24 bits."},
    {700, 900, 1, TESTCARDRESULT::NotTrueColor, "Image must be 24 bits."},
    // At 72 dpi the margin is 85 pixels: 100 pixels leave no pitch.
    {100, 900, 24, TESTCARDRESULT::TooSmall, "Image is too small for the test card."},
    {700, 100, 24, TESTCARDRESULT::TooSmall, "Image is too small for the test card."},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.bits);
    CTiledImage img;
    img.Create(c.W, c.H, static_cast<WORD>(c.bits), 0);
    img.m_nDpi = 72;
    FillNoise(img, 3);
    const std::vector<BYTE> before = ReadPixels(img);
    const TESTCARDRESULT got = GenerateTestCard(&img);
    EXPECT_EQ(got, c.want);
    EXPECT_STREQ(TestCardMessage(got), c.message);
    EXPECT_EQ(ReadPixels(img), before);
  }
  EXPECT_STREQ(TestCardMessage(TESTCARDRESULT::Drawn), "");
}

TEST_F(TestCardTest, FailurePartWayLeavesTheLayerAsItWas)
{
  for (int step : {1, 17, 34})
  {
    SCOPED_TRACE(step);
    CTiledImage img;
    img.Create(700, 900, 24, 0xFFFFFF);
    img.m_nDpi = 72;
    FillNoise(img, 11);
    const std::vector<BYTE> before = ReadPixels(img);
    CCancellingProgress esc(1, step);
    CTimedProgressCtrl progress(TESTCARD_ROWS, nullptr);
    try
    {
      GenerateTestCard(&img, &progress);
      ADD_FAILURE() << "no failure";
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_USER_BREAK);
    }
    EXPECT_EQ(ReadPixels(img), before);
  }
}

} // namespace
