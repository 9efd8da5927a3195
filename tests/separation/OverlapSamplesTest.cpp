/*
 * Exercises the sample list behind overlap separation, the hit tests for its strip of bars and
 * stripes, and the options that steer the passes. Samples enter through press, drag and release;
 * one sample can then be made a component of another, which turns the receiver into an overlap
 * colour and raises the component's use count. The list tests check that component indexes and use
 * counts still agree after refused drops, removals and deletions. The later tests need no list:
 * they check pixel arithmetic, a save and load through the profile, the warning text and the
 * choice of pass.
 */
#include "imaging/ColorPickPage.h"
#include "platform/core/Profile.h"
#include "separation/OverlapSamples.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Presses and releases each colour, as a click in the view picks it.
COverlapSamples Strip(const std::vector<COLORREF>& colours, BOOL colorBlock = FALSE)
{
  COverlapSamples s;
  for (COLORREF c : colours)
  {
    // The press appends a sample and the release settles its colour; with colorBlock set, the
    // release also removes it if an earlier sample has that colour.
    s.Pick(c, SEED_PICK_PRESS, colorBlock);
    s.Pick(c, SEED_PICK_RELEASE, colorBlock);
  }
  return s;
}

// Copies only the first nComponents entries, so whatever the unused slots hold cannot affect a
// comparison.
std::vector<int> Components(const OVERLAPSAMPLE& s)
{
  return std::vector<int>(s.aComponent, s.aComponent + s.nComponents);
}

TEST(OverlapSamplesTest, PressAddsUpToNineteenAndDragsRecolourTheLast)
{
  COverlapSamples s;
  EXPECT_FALSE(s.Pick(RGB(1, 2, 3), SEED_PICK_DRAG, FALSE)) << "nothing to recolour";
  for (int i = 0; i < 19; ++i)
    EXPECT_TRUE(s.Pick(RGB(i, 0, 0), SEED_PICK_PRESS, FALSE));
  // The list is full at 19, so a twentieth press must fail and leave both the count and the last
  // colour as they were.
  EXPECT_FALSE(s.Pick(RGB(99, 0, 0), SEED_PICK_PRESS, FALSE));
  EXPECT_EQ(s.m_nSamples, 19);
  EXPECT_EQ(s.m_aSamples[18].crColor, RGB(18, 0, 0));
  s.Pick(RGB(50, 60, 70), SEED_PICK_DRAG, FALSE);
  EXPECT_EQ(s.m_aSamples[18].crColor, RGB(50, 60, 70));
  s.Pick(RGB(80, 90, 100), SEED_PICK_RELEASE, FALSE);
  EXPECT_EQ(s.m_nSamples, 19);
  EXPECT_EQ(s.m_aSamples[18].crColor, RGB(80, 90, 100));
}

TEST(OverlapSamplesTest, ColourBlockReleaseDropsARepeatedColour)
{
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  // The third press does add a second red; its release finds the first one and drops the new
  // sample, so 3 falls back to 2.
  EXPECT_EQ(Strip({red, blue, red}, TRUE).m_nSamples, 2);
  EXPECT_EQ(Strip({red, blue, red}, FALSE).m_nSamples, 3);
  // The release decides, not the press: a drag away from the repeat keeps it.
  COverlapSamples s = Strip({red}, TRUE);
  s.Pick(red, SEED_PICK_PRESS, TRUE);
  s.Pick(RGB(200, 0, 0), SEED_PICK_RELEASE, TRUE);
  EXPECT_EQ(s.m_nSamples, 2);
}

TEST(OverlapSamplesTest, DropsThatBreakTheInvariantsAreRefused)
{
  // 0..5 plain; 6 lists 0..4, 7 lists 5.
  COverlapSamples s = Strip({1, 2, 3, 4, 5, 6, 7, 8});
  for (int k = 0; k < 5; ++k)
    ASSERT_TRUE(s.AddComponent(k, 6));
  ASSERT_TRUE(s.AddComponent(5, 7));
  // Sample 1 is already listed by 6, so it may not take components itself, and 7 has a component,
  // so it may not become one. Index 8 equals the sample count.
  const struct
  {
    const char* why;
    int pressed, target;
  } refused[] = {
      {"onto itself", 5, 5},          {"onto a component", 0, 1},   {"onto five components", 5, 6},
      {"a repeat", 5, 7},             {"beyond the last bar", 5, 8}, {"from an overlap colour", 7, 6},
  };
  const COverlapSamples before = s;
  for (const auto& r : refused)
  {
    EXPECT_FALSE(s.AddComponent(r.pressed, r.target)) << r.why;
    // Comparing whole objects also catches a use count or spare slot changed before the refusal.
    EXPECT_EQ(0, std::memcmp(&s, &before, sizeof s)) << r.why;
  }
  EXPECT_EQ(s.m_aSamples[0].nUsedBy, 1);
  EXPECT_EQ(s.m_aSamples[5].nUsedBy, 1);
  EXPECT_EQ(Components(s.m_aSamples[6]), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(OverlapSamplesTest, AUsedSampleIsDeletedOnlyOnceItsUseIsRemoved)
{
  COverlapSamples s = Strip({1, 2, 3});
  ASSERT_TRUE(s.AddComponent(0, 2));
  ASSERT_TRUE(s.AddComponent(1, 2));
  EXPECT_FALSE(s.Delete(1));
  EXPECT_EQ(s.m_nSamples, 3);
  // The second argument is a stripe position within the overlap colour, not a sample index; sample
  // 2 has stripes 0 and 1.
  EXPECT_FALSE(s.RemoveComponent(2, 2)) << "no third stripe";
  ASSERT_TRUE(s.RemoveComponent(2, 1));
  EXPECT_EQ(s.m_aSamples[1].nUsedBy, 0);
  EXPECT_TRUE(s.Delete(1));
  // The overlap colour moved down to 1 and still lists sample 0.
  ASSERT_EQ(s.m_nSamples, 2);
  EXPECT_EQ(Components(s.m_aSamples[1]), std::vector<int>{0});
  EXPECT_EQ(s.m_aSamples[1].crColor, COLORREF(3));
  // Deleting the overlap colour frees its components.
  EXPECT_TRUE(s.Delete(1));
  EXPECT_EQ(s.m_aSamples[0].nUsedBy, 0);
  EXPECT_TRUE(s.Delete(0));
  EXPECT_EQ(s.m_nSamples, 0);
}

TEST(OverlapSamplesTest, ComponentIndexesFollowADeletionBelowThem)
{
  // Sample 3 lists sample 2; deleting sample 0 moves both down by one.
  COverlapSamples s = Strip({10, 11, 12, 13});
  ASSERT_TRUE(s.AddComponent(2, 3));
  EXPECT_TRUE(s.Delete(0));
  ASSERT_EQ(s.m_nSamples, 3);
  EXPECT_EQ(Components(s.m_aSamples[2]), std::vector<int>{1});
  EXPECT_EQ(s.m_aSamples[1].nUsedBy, 1);
  // Samples without components count as plain even when an overlap colour uses them.
  EXPECT_EQ(s.PlainCount(), 2);
}

TEST(OverlapStripTest, BarsAndStripes)
{
  // 290 pixels, 3 samples: bars of 96; the rest past the last bar.
  EXPECT_EQ(OverlapBarAt(0, 290, 3), 0);
  EXPECT_EQ(OverlapBarAt(95, 290, 3), 0);
  EXPECT_EQ(OverlapBarAt(96, 290, 3), 1);
  // 289 / 96 = 3 equals the sample count, which callers must read as no bar.
  EXPECT_EQ(OverlapBarAt(289, 290, 3), 3);
  EXPECT_EQ(OverlapBarAt(289, 290, 0), 0);
  // Height 75, 3 components: stripes of (75 / 3) * 0.5 = 12.5 from 37.5.
  EXPECT_EQ(OverlapStripeAt(36, 75, 3), -1);
  EXPECT_EQ(OverlapStripeAt(37, 75, 3), 0) << "the lower half starts at 75 / 2";
  EXPECT_EQ(OverlapStripeAt(50, 75, 3), 1);
  EXPECT_EQ(OverlapStripeAt(74, 75, 3), 2);
  EXPECT_EQ(OverlapStripeTop(0, 75, 3), 37);
  EXPECT_EQ(OverlapStripeTop(1, 75, 3), 50);
  // An index one past the last stripe gives the bottom edge, so stripe i ends where i + 1 begins.
  EXPECT_EQ(OverlapStripeTop(3, 75, 3), 75);
}

TEST(OverlapOptionsTest, ProfileKeepsTheGainInHundredths)
{
  CToolBench bench; // a profile of its own
  const OVERLAPOPTIONS fresh = OVERLAPOPTIONS::Load();
  EXPECT_EQ(fresh.nBrightness, 50);
  EXPECT_EQ(fresh.nSaturation, 63);
  EXPECT_DOUBLE_EQ(fresh.dOverlap, 0.10);
  // In floating point 0.29 * 100 falls just below 29, so storing needs rounding, not truncation. A
  // gain of 0.004 rounds to 0 and loads as 0.
  for (const auto& [gain, stored] : {std::pair{0.29, 29}, std::pair{1.0, 100}, std::pair{0.004, 0}})
  {
    OVERLAPOPTIONS o{70, 12, gain};
    o.Save();
    EXPECT_EQ(static_cast<int>(GetProfileInt(kOverlapSection, "nOverlap", -1)), stored);
    const OVERLAPOPTIONS back = OVERLAPOPTIONS::Load();
    EXPECT_EQ(back.nBrightness, 70);
    EXPECT_EQ(back.nSaturation, 12);
    EXPECT_DOUBLE_EQ(back.dOverlap, stored * 0.01);
  }
}

TEST(OverlapOptionsTest, QuestionLinesAndPassChoice)
{
  const struct
  {
    OVERLAPOPTIONS o;
    const char* text;
  } questions[] = {
      {{50, 63, 0.10}, "Sure?"},
      {{65, 63, 0.10}, "Lightness>64\nSure?"},
      {{64, 65, 0.11}, "Saturation>64\nOverlap>0.1\nSure?"},
      {{255, 255, 1.0}, "Lightness>64\nSaturation>64\nOverlap>0.1\nSure?"},
  };
  // Each limit must be exceeded, not met: 64 adds no line and 65 does.
  for (const auto& q : questions)
    EXPECT_EQ(OverlapQuestion(q.o, "Sure?"), q.text);
  EXPECT_EQ(OverlapQuestion(OVERLAPOPTIONS{50, 63, 10 * 0.01}, ""), "") << "the stored default is not above 0.1";

  // Colour block wins over automatic overlap. Hue bracketing needs two plain samples at 24 bits
  // but three at 8 bits; with fewer, the graded pass is chosen.
  const struct
  {
    int bits;
    BOOL block, autoOverlap;
    int plain;
    OverlapPass pass;
  } passes[] = {
      {24, TRUE, TRUE, 5, OverlapPass::ColorBlock24},  {24, FALSE, TRUE, 2, OverlapPass::HueBracket24},
      {24, FALSE, TRUE, 1, OverlapPass::Graded24},     {24, FALSE, FALSE, 5, OverlapPass::Graded24},
      {8, TRUE, FALSE, 1, OverlapPass::ColorBlock8},   {8, FALSE, TRUE, 3, OverlapPass::HueBracket8},
      {8, FALSE, TRUE, 2, OverlapPass::Graded8},       {1, TRUE, TRUE, 3, OverlapPass::None},
  };
  for (const auto& p : passes)
    EXPECT_EQ(ChooseOverlapPass(p.bits, p.block, p.autoOverlap, p.plain), p.pass) << p.bits << p.plain;
}

} // namespace
