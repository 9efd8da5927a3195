/*
 * Tests the colour selection from its hue window up to finished layers. A pixel is converted to
 * hue, saturation and lightness on the page scale and held against the ranges; a selected one gets
 * index 1 in a colour block, or an index looked up by lightness in the ramp's inverse table, and
 * the rest get 255. Expected ramp indices come from BuildSelectColorRamp for the same ranges,
 * which has a test of its own. The last test checks progress captions and has to put back the
 * language and the progress backend it replaces.
 */
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"
#include "separation/SelectColor.h"
#include "separation/SeparationCommon.h"
#include "tests/separation/SeparationFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(SelectColorRangesTest, HueWindowWrapsAroundTheCircle)
{
  SelectColorRanges r;
  // The low end may be negative: 330 counts as -30 and is inside, 329 as -31 and is outside.
  r.hueLow = -30, r.hueHigh = 30;
  struct Case
  {
    int h;
    bool inside;
  } cases[] = {{0, true}, {30, true}, {31, false}, {329, false}, {330, true}, {359, true}, {180, false}};
  for (const Case& c : cases)
    EXPECT_EQ(r.Contains(c.h, 100, 100), c.inside) << c.h;
  // A window above 359 wraps the other way.
  r.hueLow = 340, r.hueHigh = 400;
  EXPECT_TRUE(r.Contains(20, 0, 0));
  EXPECT_TRUE(r.Contains(350, 0, 0));
  EXPECT_FALSE(r.Contains(50, 0, 0));
  // Saturation and lightness bound inclusively.
  r = SelectColorRanges{};
  r.satLow = 10, r.satHigh = 20, r.lightLow = 5, r.lightHigh = 6;
  EXPECT_TRUE(r.Contains(0, 10, 5));
  EXPECT_TRUE(r.Contains(0, 20, 6));
  EXPECT_FALSE(r.Contains(0, 21, 6));
  EXPECT_FALSE(r.Contains(0, 10, 4));
}

TEST(SelectColorRangesTest, PageScaleHasBlueAtZeroAndRedAt240)
{
  int hsl[3];
  // The arrays are in B, G, R order, so the one that starts with 255 is blue.
  const BYTE blue[3] = {255, 0, 0}, red[3] = {0, 0, 255}, green[3] = {0, 255, 0};
  PageHslOfBytes(blue, hsl);
  EXPECT_EQ(hsl[0], 0);
  PageHslOfBytes(red, hsl);
  EXPECT_EQ(hsl[0], 240);
  PageHslOfBytes(green, hsl);
  EXPECT_EQ(hsl[0], 120);
  // A pick arrives as a COLORREF: red in the low byte.
  PageHslOfColorRef(RGB(255, 0, 0), hsl);
  EXPECT_EQ(hsl[0], 240);
}

TEST(SelectColorRampTest, RampRunsFromL0ToWhiteAndInverts)
{
  SelectColorRanges r;
  r.hueLow = 220, r.hueHigh = 260; // around red
  r.satLow = 30, r.satHigh = 255;
  r.lightLow = 0, r.lightHigh = 150;
  const SelectColorRamp ramp = BuildSelectColorRamp(r);
  // The hue is the middle of 220 and 260. The saturation lies two thirds up its window, 30 + 150 =
  // 180, and the starting lightness two thirds up from 0 to 150, at 100.
  EXPECT_EQ(ramp.hue, 240);
  EXPECT_EQ(ramp.sat, 30 + 2 * 225 / 3);
  EXPECT_EQ(ramp.light0, 100);
  // Entry 255 is white; entry 0 is a red at lightness 100 (B, G, R).
  EXPECT_EQ(ramp.palette[255].rgbBlue, 255);
  EXPECT_EQ(ramp.palette[255].rgbRed, 255);
  EXPECT_GT(ramp.palette[0].rgbRed, ramp.palette[0].rgbBlue);
  // Lightness below L0 maps to 0; 255 to 255; monotone in between.
  EXPECT_EQ(ramp.inverse[50], 0);
  EXPECT_EQ(ramp.inverse[100], 1); // L0 and L1 are both 100: the larger j
  EXPECT_EQ(ramp.inverse[255], 255);
  // A drop in the table would give a lighter pixel a darker ramp entry than a darker pixel gets.
  for (int i = 1; i < 256; ++i)
    EXPECT_GE(ramp.inverse[i], ramp.inverse[i - 1]);
  // Lj = trunc(100 + j / 255 * 155): L2 = L3 = 101, L4 = 102.
  EXPECT_EQ(ramp.inverse[101], 3);
  // The layer colour is a COLORREF of the real colour: red dominates.
  EXPECT_GT(GetRValue(ramp.layerColour), GetBValue(ramp.layerColour));
}

class SelectColorLayerTest : public SeparationTest
{
};

TEST_F(SelectColorLayerTest, RampAndColourBlockKeepWhiteOutAndMarkTheLayer)
{
  // Pixels: pure white, pure red, dark red, pure blue.
  auto src = Make24(4, 1, {255, 255, 255, 0, 0, 255, 0, 0, 100, 255, 0, 0});
  SelectColorRanges r;
  r.hueLow = 210, r.hueHigh = 270; // reds only
  auto ramp = SeparateSelectColor(*src, r, FALSE);
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->m_nBits, 8);
  const SelectColorRamp expect = BuildSelectColorRamp(r);
  std::vector<BYTE> px = Pixels(*ramp);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], expect.inverse[127]); // pure red has lightness 127
  // Dark red has lightness 100 / 2 = 50.
  EXPECT_EQ(px[2], expect.inverse[50]);
  EXPECT_EQ(px[3], 255);
  EXPECT_EQ(ramp->m_nSepType, 2);
  EXPECT_EQ(ramp->m_nSepColors, 1);
  // A ramp layer claims all 256 indices from 0, while the colour block below claims index 1 alone.
  EXPECT_EQ(ramp->m_aSepRange[0].first, 0);
  EXPECT_EQ(ramp->m_aSepRange[0].count, 256);
  EXPECT_EQ(ramp->m_crColor, expect.layerColour);

  // A full window with colour block: everything but pure white is index 1.
  auto block = SeparateSelectColor(*src, SelectColorRanges{}, TRUE);
  px = Pixels(*block);
  // White keeps 255 although the window is full, so it is held back by a rule apart from the
  // ranges.
  EXPECT_EQ(px, (std::vector<BYTE>{255, 1, 1, 1}));
  EXPECT_EQ(block->m_nSepType, 1);
  EXPECT_EQ(block->m_aSepRange[0].first, 1);
  EXPECT_EQ(block->m_aSepRange[0].count, 1);
  EXPECT_EQ(block->m_pPalette[0].rgbRed, 255);
  // The one index in use must display the layer's own colour, so palette and m_crColor have to be
  // set together.
  EXPECT_EQ(block->m_pPalette[1].rgbRed, GetRValue(block->m_crColor));
  EXPECT_EQ(block->m_pPalette[1].rgbBlue, GetBValue(block->m_crColor));
}

TEST_F(SelectColorLayerTest, EightBitSourceMapsThroughItsPalette)
{
  auto src = Make8(3, 1, {0, 1, 2});
  src->m_pPalette[0] = {0, 0, 255, 0};   // red
  src->m_pPalette[1] = {255, 0, 0, 0};   // blue
  // Lightness is half of 128, which is why the expected index below is read at 64.
  src->m_pPalette[2] = {0, 0, 128, 0};   // dark red
  SelectColorRanges r;
  r.hueLow = 210, r.hueHigh = 270;
  const SelectColorRamp expect = BuildSelectColorRamp(r);
  auto layer = SeparateSelectColor(*src, r, FALSE);
  EXPECT_EQ(Pixels(*layer), (std::vector<BYTE>{expect.inverse[127], 255, expect.inverse[64]}));
  // The temporary layer lives until the end of the full expression, and Pixels has copied the
  // bytes out by then.
  EXPECT_EQ(Pixels(*SeparateSelectColor(*src, r, TRUE)), (std::vector<BYTE>{1, 255, 1}));
}

TEST_F(SelectColorLayerTest, OneBitSourceGivesAllWhite)
{
  auto src = std::make_unique<CTiledImage>();
  src->Create(9, 5, 1, 1);
  // Even with the full window a 1-bit source selects nothing, yet a layer is returned;
  // SeparateRange gives null for that depth, so the two need different handling by a caller.
  auto layer = SeparateSelectColor(*src, SelectColorRanges{}, FALSE);
  for (BYTE v : Pixels(*layer))
    ASSERT_EQ(v, 255);
}

TEST_F(SelectColorLayerTest, EscThrowsUserBreakAndReturnsNothing)
{
  auto src = Make24(4, 4, std::vector<BYTE>(48, 10));
  CEscAtStep esc(1);
  // The break arrives as an int that holds a string id. An exception of another type would pass
  // this handler and fail the test.
  try
  {
    SeparateSelectColor(*src, SelectColorRanges{}, FALSE);
    FAIL() << "no break";
  }
  catch (int id)
  {
    EXPECT_EQ(id, IDS_USER_BREAK);
  }
}

TEST_F(SelectColorLayerTest, LargeImageIsWalkedInTileBlocks)
{
  // Bigger than one tile in both directions: every block lands in place.
  const int w = 700, h = 300;
  // White throughout, then red wherever x + y is a multiple of 7. A block written to the wrong
  // place breaks these diagonals unless it is off by a multiple of 7.
  std::vector<BYTE> bgr(static_cast<size_t>(w) * h * 3, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x + y) % 7 == 0)
      {
        BYTE* p = &bgr[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = 0, p[1] = 0, p[2] = 255;
      }
  auto src = Make24(w, h, bgr);
  auto layer = SeparateSelectColor(*src, SelectColorRanges{}, TRUE);
  const std::vector<BYTE> px = Pixels(*layer);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(px[static_cast<size_t>(y) * w + x], (x + y) % 7 == 0 ? 1 : 255) << x << "," << y;
}

} // namespace

using SeparationProgressTest = SeparationTest;

TEST_F(SeparationProgressTest, CaptionIsInTheProgramsLanguage)
{
  // Takes the place of the progress backend for this test and notes the caption of each progress
  // that begins.
  struct Recorder : CProgressBackend
  {
    // Declared before old, so the list already exists when old's initialiser registers this object
    // as the backend.
    std::vector<std::string> captions;
    CProgressBackend* old = SetProgressBackend(this);
    // Without this the program would be left with a pointer to a local object that is gone.
    ~Recorder() override { SetProgressBackend(old); }
    // A null caption is noted as an empty string, since std::string must not be built from a null
    // pointer.
    void Begin(CTimedProgressCtrl* p) override { captions.push_back(p->GetCaption() ? p->GetCaption() : ""); }
    int Step(CTimedProgressCtrl*) override { return 0; }
    void End(CTimedProgressCtrl*) override {}
  } recorder;
  const std::unique_ptr<CTiledImage> img = Make24(8, 8, std::vector<BYTE>(8 * 8 * 3));
  const std::pair<int, std::string> languages[] = {
    {LANGUAGE_ENGLISH, "Separating..."},
    {LANGUAGE_CHINESE_SIMPLIFIED, "正在分色..."},
    {LANGUAGE_CHINESE_TRADITIONAL, "正在分色..."},
  };
  for (const auto& [language, caption] : languages)
  {
    SetStringLanguage(language);
    recorder.captions.clear();
    // Both ways of walking the blocks begin a progress of their own, hence two captions for each
    // language.
    ForEachSourceBlock(*img, [](int, int, int, int) {});
    RunSourceBlocks(8, 8, 1, 1, 1, [](int, int) {});
    EXPECT_EQ(recorder.captions, (std::vector<std::string>{caption, caption}));
  }
  // The language setting outlives the test, so it goes back to English for whatever runs next.
  SetStringLanguage(LANGUAGE_ENGLISH);
}
