// Ink linearisation and ink relations of the colour data: the level
// conversions, gray and light inks with their dark partners, moving ink to
// light inks, the hue-based choices and same-ink pairing.
#include "tests/color/PrinterFixture.h"

#include <cmath>
#include <numbers>

namespace {

struct Step
{
  double ink, density, L, a, b;
};

std::vector<std::string> g_colourMessages;
void Collect(const char* text)
{
  g_colourMessages.emplace_back(text);
}

class InkLinearisationTest : public PrinterFixture
{
protected:
  void SetUp() override
  {
    PrinterFixture::SetUp();
    g_colourMessages.clear();
    m_oldHandler = CColorData::SetMessageHandler(&Collect);
  }
  void TearDown() override
  {
    CColorData::SetMessageHandler(m_oldHandler);
    PrinterFixture::TearDown();
  }

  // A printer with these inks whose channels hold the given measurements
  // (both curves the densities, both limits the last one).
  void Make(const std::vector<std::string>& inks, const std::vector<std::vector<Step>>& steps,
            const std::vector<int>& unused = {})
  {
    SetInks(inks, unused);
    ASSERT_EQ(m_data.InitDefault(), 0);
    for (std::size_t c = 0; c < steps.size(); ++c)
    {
      INKCHANNEL& ch = m_data.m_aChannels[c];
      ch.nSteps = static_cast<int>(steps[c].size());
      for (int k = 0; k < ch.nSteps; ++k)
      {
        const Step& s = steps[c][static_cast<std::size_t>(k)];
        ch.dInk[k] = s.ink;
        ch.dCurve[0][k] = ch.dCurve[1][k] = s.density;
        ch.dLab[k][0] = s.L;
        ch.dLab[k][1] = s.a;
        ch.dLab[k][2] = s.b;
      }
      ch.dLimit[0] = ch.dLimit[1] = ch.dCurve[0][ch.nSteps - 1];
    }
  }

  CColorData m_data;
  CColorData::MessageHandler m_oldHandler = nullptr;
};

const std::vector<Step> kCyan = {{0.5, 0.5, 70, -20, -30}, {1.0, 1.0, 55, -37, -50}};
const std::vector<Step> kMagenta = {{0.5, 0.5, 70, 40, -2}, {1.0, 1.0, 48, 74, -3}};
const std::vector<Step> kYellow = {{0.5, 0.5, 90, -3, 50}, {1.0, 1.0, 89, -5, 93}};
const std::vector<Step> kBlack = {{0.25, 0.5, 70, 0, 0}, {0.5, 1.0, 50, 0, 0}, {0.75, 1.5, 30, 0, 0}, {1.0, 2.0, 16, 0, 0}};
// Light black: at full ink as dark as a quarter of black, and nearly its
// colour there.
const std::vector<Step> kLightBlack = {{0.5, 0.25, 80, 0, 0}, {1.0, 0.5, 70, 1, 1}};

} // namespace

TEST_F(InkLinearisationTest, LevelConversionsInterpolateTheStepsAndClampAtTheEnds)
{
  Make({"K"}, {kBlack});
  m_data.m_aChannels[0].dLimit[0] = 1.6; // an ink limit below the measured top
  struct
  {
    double ink, level;
  } toLevel[] = {{0.0, 0.0}, {0.125, 0.25 / 1.6}, {0.6, 1.2 / 1.6}, {1.0, 2.0 / 1.6}, {3.0, 2.0 / 1.6}};
  for (const auto& c : toLevel)
    EXPECT_NEAR(m_data.InkToLevel(0, c.ink), c.level, 1e-12) << c.ink;
  struct
  {
    double level, ink;
  } toInk[] = {{-1.0, 0.0}, {0.0, 0.0}, {0.5, 0.4}, {1.0, 0.8}, {7.0, 0.8}};
  for (const auto& c : toInk)
    EXPECT_NEAR(m_data.LevelToInk(0, c.level), c.ink, 1e-12) << c.level;
  EXPECT_NEAR(m_data.LevelToDensity(0, 0.5), 0.8, 1e-12);
  EXPECT_NEAR(m_data.LevelToDensity(0, 2.0), 1.6, 1e-12);
  EXPECT_NEAR(m_data.DensityToLevel(0, 0.4), 0.25, 1e-12);
  EXPECT_NEAR(m_data.DensityToLevel(0, -3.0), 0.0, 1e-12);
  EXPECT_NEAR(m_data.DensityToLevel(0, 9.0), 1.0, 1e-12);

  m_data.m_nDensitySelector = 1; // curve 1 still has its limit 2.0
  EXPECT_NEAR(m_data.InkToLevel(0, 1.0), 1.0, 1e-12);

  // A channel without density reaches no level and needs no ink.
  m_data.m_aChannels[0].dLimit[1] = 0.0;
  EXPECT_EQ(m_data.InkToLevel(0, 0.5), 0.0);
  EXPECT_EQ(m_data.DensityToLevel(0, 0.5), 0.0);
  EXPECT_EQ(m_data.LevelToInk(0, 0.5), 0.0);
}

TEST_F(InkLinearisationTest, DefaultDataLevelAndInkInvertEachOther)
{
  ASSERT_EQ(m_data.InitDefault(), 0);
  for (double ink = 1.0 / 256; ink <= 1.0; ink += 0.01)
    EXPECT_NEAR(m_data.LevelToInk(0, m_data.InkToLevel(0, ink)), ink, 1e-9) << ink;
  for (double level = 0.0; level <= 1.0; level += 0.01)
    EXPECT_NEAR(m_data.InkToLevel(0, m_data.LevelToInk(0, level)), level, 1e-9) << level;
}

TEST_F(InkLinearisationTest, GrayInksHaveAChromaBelowTwenty)
{
  struct
  {
    double a, b;
    int gray;
  } cases[] = {{15, 10, 1}, {16, 12, 0}, {0, 0, 1}, {-19.9, 0, 1}, {0, 20, 0}};
  for (const auto& c : cases)
  {
    Make({"X", "Y"}, {{{1.0, 1.0, 50, c.a, c.b}}, {{1.0, 1.0, 50, c.a, c.b}}}, {1});
    m_data.FindLightInks();
    EXPECT_EQ(m_data.m_aChannels[0].nGrayInk, c.gray) << c.a << " " << c.b;
    EXPECT_EQ(m_data.m_aChannels[1].nGrayInk, 0) << "unused channels take no part";
  }
}

TEST_F(InkLinearisationTest, ALightInkFindsItsDarkPartnerAndTheDarkFractionItImitates)
{
  Make({"C", "K", "LK"}, {kCyan, kBlack, kLightBlack});
  m_data.FindLightInks();
  const auto& ch = m_data.m_aChannels;
  EXPECT_EQ(ch[2].nDarkInk, 1);
  EXPECT_EQ(ch[1].nLightInk, 2);
  EXPECT_NEAR(ch[2].dDarkPerLight, 0.25, 1e-12);
  EXPECT_EQ(ch[0].nDarkInk, -1);
  EXPECT_EQ(ch[1].nDarkInk, -1);

  // Between two black steps: light density 0.75 lies halfway from 0.5 to 1.0.
  m_data.m_aChannels[2].dCurve[0][1] = 0.75;
  m_data.FindLightInks();
  EXPECT_NEAR(ch[2].dDarkPerLight, 0.375, 1e-12);

  // Two black steps of equal density around the light ink's: no division by
  // their zero difference, the lower step prints as dark.
  m_data.m_aChannels[1].dCurve[0][0] = 0.5;
  m_data.m_aChannels[1].dCurve[0][1] = 0.5;
  m_data.m_aChannels[2].dCurve[0][1] = 0.5;
  m_data.FindLightInks();
  EXPECT_EQ(ch[2].nDarkInk, 1);
  EXPECT_TRUE(std::isfinite(ch[2].dDarkPerLight));
  EXPECT_NEAR(ch[2].dDarkPerLight, 0.25, 1e-12);

  // Too far in colour (difference 12 or more): no partner.
  Make({"C", "K", "LK"}, {kCyan, kBlack, {{0.5, 0.25, 80, 0, 0}, {1.0, 0.5, 70, 12, 0}}});
  m_data.FindLightInks();
  EXPECT_EQ(ch[2].nDarkInk, -1);
  EXPECT_EQ(ch[1].nLightInk, -1);
}

TEST_F(InkLinearisationTest, AdjustInkAmountsMovesDarkInkToItsLightPartnerWithinTheIdealTotal)
{
  Make({"C", "K", "LK"}, {kCyan, kBlack, kLightBlack});
  m_data.FindLightInks(); // light black prints like a quarter of black: ratio 4

  double full[3] = {0.2, 0.1, 0.0};
  EXPECT_EQ(m_data.AdjustInkAmounts(full, nullptr, 1.0, 1.0), 1);
  EXPECT_NEAR(full[1], 0.0, 1e-12);
  EXPECT_NEAR(full[2], 0.4, 1e-12);
  EXPECT_NEAR(full[0], 0.2, 1e-12);

  // Room for 0.1 more: a share of the black moves, total 0.4.
  double part[3] = {0.2, 0.1, 0.0};
  int flags[3] = {0x14, 0x14, 0};
  EXPECT_EQ(m_data.AdjustInkAmounts(part, flags, 0.4, 1.0), 1);
  EXPECT_NEAR(part[2], 0.1 * 4 / 3, 1e-12);
  EXPECT_NEAR(part[1], 0.1 - 0.1 / 3, 1e-12);
  EXPECT_NEAR(part[0] + part[1] + part[2], 0.4, 1e-12);
  EXPECT_EQ(flags[2], 0x14);

  // No room: the patch is kept when its sum is permitted, emptied when not.
  double kept[3] = {0.5, 0.5, 0.0};
  EXPECT_EQ(m_data.AdjustInkAmounts(kept, nullptr, 1.0, 1.0), 0);
  EXPECT_EQ(kept[0], 0.5);
  EXPECT_EQ(kept[1], 0.5);
  double rejected[3] = {0.6, 0.5, -0.1};
  EXPECT_EQ(m_data.AdjustInkAmounts(rejected, nullptr, 1.0, 1.0), 0);
  EXPECT_EQ(rejected[0], 0.0);
  EXPECT_EQ(rejected[1], 0.0);
  EXPECT_EQ(rejected[2], -0.1);
  double withFlags[3] = {0.9, 0.9, 0.0};
  int words[3] = {0x1F, 0x15, 0x04};
  EXPECT_EQ(m_data.AdjustInkAmounts(withFlags, words, 1.0, 1.0), 0);
  EXPECT_EQ(words[0], 0x0B);
  EXPECT_EQ(words[1], 0x01);
  EXPECT_EQ(words[2], 0x00);
  EXPECT_EQ(withFlags[0], 0.9);

  // A partner that is not lighter than its dark ink takes nothing over (its
  // ratio would divide by zero).
  for (double perLight : {0.0, 1.0})
  {
    m_data.m_aChannels[2].dDarkPerLight = perLight;
    double same[3] = {0.2, 0.1, 0.0};
    EXPECT_EQ(m_data.AdjustInkAmounts(same, nullptr, 1.0, 1.0), 0);
    EXPECT_EQ(same[1], 0.1);
    EXPECT_EQ(same[2], 0.0);
  }
}

TEST_F(InkLinearisationTest, PrimaryInksAreThreeHuesAboutAThirdOfACircleApart)
{
  Make({"K", "Y", "C", "M", "B"},
       {kBlack, kYellow, kCyan, kMagenta, {{1.0, 1.0, 40, -30, -51}}});
  m_data.FindLightInks();
  int out[3] = {-1, -1, -1};
  EXPECT_EQ(m_data.FindPrimaryInks(out), 0);
  EXPECT_EQ((std::vector<int>{out[0], out[1], out[2]}), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(g_colourMessages.empty());

  int sorted[6] = {-1, -1, -1, -1, -1, -1};
  int count = -1;
  m_data.SortInksByHue(sorted, &count);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(sorted[0], 0); // the gray ink
  // Hues: cyan -126.5, blue -120.5, magenta -2.3, yellow 93 degrees.
  EXPECT_EQ((std::vector<int>{sorted[1], sorted[2], sorted[3], sorted[4]}), (std::vector<int>{2, 4, 3, 1}));

  Make({"K", "Y", "C"}, {kBlack, kYellow, kCyan});
  m_data.FindLightInks();
  EXPECT_EQ(m_data.FindPrimaryInks(out), -1);
  EXPECT_EQ(g_colourMessages, std::vector<std::string>{"Light Gray Can't Be Mix."});

  g_colourMessages.clear();
  Make({"K", "LK", "C", "M", "Y"}, {kBlack, kLightBlack, kCyan, kMagenta, kYellow});
  m_data.FindLightInks();
  EXPECT_EQ(m_data.FindPrimaryInks(out), -1);
  EXPECT_EQ(g_colourMessages, std::vector<std::string>{"Having Light Gray Ink."});
}

TEST_F(InkLinearisationTest, ChannelsOfOneInkArePairedAndShareTheLightPartner)
{
  Make({"K", "LK", "k", "C"}, {kBlack, kLightBlack, kBlack, kCyan});
  m_data.FindLightInks();
  for (short& v : m_data.m_aChannels[0].nHalftone)
    v = 77;
  m_data.LinkSameInkChannels();
  const auto& ch = m_data.m_aChannels;
  EXPECT_EQ(ch[0].nSameInk, 2);
  EXPECT_EQ(ch[2].nSameInk, 0);
  EXPECT_EQ(ch[1].nSameInk, -1);
  EXPECT_EQ(ch[0].nLightInk, 1);
  EXPECT_EQ(ch[2].nLightInk, 1);
  EXPECT_EQ(ch[2].nHalftone[100], 77);
  EXPECT_EQ(m_data.m_pPrinter->m_bAllInksPaired, 0);
  EXPECT_EQ(m_data.m_pPrinter->m_bPairedInkNamed, 1);

  Make({"n", "N", "none", "NONE"}, {kBlack, kBlack, kBlack, kBlack});
  m_data.LinkSameInkChannels();
  EXPECT_EQ(m_data.m_pPrinter->m_bAllInksPaired, 1);
  EXPECT_EQ(m_data.m_pPrinter->m_bPairedInkNamed, 0);
}
