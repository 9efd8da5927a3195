// The printer's colour settings: the .clr file, the density selector and its
// gamma, the C/M/Y/K adjustments and channel curves, assembled into level
// curves and halftone tables, light and dark inks sharing the work.
#include "color/ChannelCurves.h"
#include "rip/PrinterSession.h"
#include "platform/core/SystemInfo.h"
#include "tests/color/PrinterFixture.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

// Cyan, magenta and black grow linearly in density with the ink (black to
// density 2, the others to 1); light black reaches black's density at a
// quarter of black ink, in nearly black's colour there.
const char kClr[] = "Ver2\n"
                    "TestPrinter 4\n"
                    "ErrorDiffusion\n"
                    "C y n\nM y n\nK y y\nLK y n\n"
                    "95 0 0\n"
                    "2 1.0\n0.5 0.5 70 -20 -30\n1.0 1.0 55 -37 -50\n"
                    "2 1.0\n0.5 0.5 70 40 -2\n1.0 1.0 48 74 -3\n"
                    "4 2.0\n0.25 0.5 70 0 0\n0.5 1.0 50 0 0\n0.75 1.5 30 0 0\n1.0 2.0 16 0 0\n"
                    "2 0.5\n0.5 0.25 80 0 0\n1.0 0.5 70 1 1\n";

// Five curves; the ones not given are the identity.
std::string ChaText(const std::string& master = "3 0 100 50 50 100 0",
                    const std::string& cyan = "3 0 100 50 50 100 0")
{
  return "5 " + master + " " + cyan + " 3 0 100 50 50 100 0 3 0 100 50 50 100 0 3 0 100 50 50 100 0";
}

class PrinterSettingsTest : public PrinterFixture
{
protected:
  void SetUp() override
  {
    PrinterFixture::SetUp();
    SetInks({"C", "M", "K", "LK"});
  }

  void Configure(const std::string& clr, const std::string& cha)
  {
    const char* sec = m_printer.c_str();
    WriteProfileString(sec, "ColorFileDir", WriteText("printer.clr", clr).c_str());
    WriteProfileString(sec, "ChannelCurveFile", WriteText("printer.cha", cha).c_str());
  }

  CPrinterSession m_session;
};

} // namespace

TEST_F(PrinterSettingsTest, FourChannelPrinterGetsTheGoldenHalftoneTables)
{
  Configure(kClr, ChaText());
  WriteProfileString(m_printer.c_str(), "MAdjust", "50");
  WriteProfileString(m_printer.c_str(), "KAdjust", "80");
  m_session.LoadColorSettings();
  const auto& ch = m_session.m_aChannels;
  ASSERT_EQ(ch.size(), 4u);
  EXPECT_EQ(ch[2].nLightInk, 3);
  EXPECT_EQ(ch[3].nDarkInk, 2);

  // Worked out independently from the formulas: light black alone up to
  // level 0.15 of black (its full density is a quarter of black's, less
  // 0.1), then black takes over until black's 0.8, where KAdjust 80 ends.
  struct
  {
    int j, c, m, k, lk, plainK;
  } golden[] = {
    {0, 0, 0, 0, 0, 0},           {1, 10, 5, 0, 32, 10},          {2, 20, 10, 0, 64, 20},
    {3, 30, 15, 0, 96, 30},       {10, 100, 50, 0, 320, 100},     {20, 200, 100, 0, 640, 200},
    {30, 300, 150, 0, 960, 300},  {40, 400, 200, 0, 1280, 400},   {47, 470, 235, 0, 1504, 470},
    {48, 480, 240, 1, 1528, 480}, {49, 490, 245, 11, 1521, 490},  {50, 500, 250, 21, 1513, 500},
    {60, 600, 300, 120, 1440, 600}, {70, 700, 350, 218, 1366, 700}, {80, 800, 400, 316, 1292, 800},
    {100, 1000, 500, 513, 1144, 1000}, {128, 1280, 640, 789, 937, 1280}, {150, 1500, 750, 1006, 775, 1500},
    {180, 1800, 900, 1301, 553, 1800}, {200, 2000, 1000, 1498, 406, 2000}, {230, 2300, 1150, 1793, 184, 2300},
    {250, 2500, 1250, 1990, 36, 2500}, {254, 2540, 1270, 2030, 7, 2540}, {255, 2550, 1275, 2040, 0, 2550},
  };
  for (const auto& g : golden)
  {
    EXPECT_EQ(ch[0].nHalftone[g.j], g.c) << g.j;
    EXPECT_EQ(ch[1].nHalftone[g.j], g.m) << g.j;
    EXPECT_EQ(ch[2].nHalftone[g.j], g.k) << g.j;
    EXPECT_EQ(ch[3].nHalftone[g.j], g.lk) << g.j;
    EXPECT_EQ(ch[2].nPlain[g.j], g.plainK) << g.j;
  }
}

TEST_F(PrinterSettingsTest, Ver3DensitiesGetTheGammaOfOneAndAHalfOnCurveZeroOnly)
{
  std::string clr = kClr;
  clr.replace(0, 4, "Ver3");
  clr.replace(clr.find("95 0 0"), 6, "0 95 0 0");
  std::vector<std::uint16_t> gamma(2551);
  for (int i = 0; i <= 2550; ++i)
    gamma[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::floor(std::pow(i / 2550.0, 1.5) * 65535 + 0.5));

  for (const char* selector : {"0", "1", "7"})
  {
    Configure(clr, ChaText());
    WriteProfileString(m_printer.c_str(), "DensitySelector", selector);
    m_session.LoadColorSettings();
    ASSERT_EQ(m_session.m_nVersion, 3);
    const bool curve1 = std::string(selector) == "1";
    EXPECT_EQ(m_session.m_nDensitySelector, curve1 ? 1 : 0) << "a selector that is neither 0 nor 1 means 0";
    for (int j = 0; j < 256; ++j)
    {
      const int index = curve1 ? 10 * j : 2550 * gamma[static_cast<std::size_t>(10 * j)] / 65535;
      ASSERT_EQ(m_session.m_aChannels[1].dLevelCurve[j], 100 * (index / 2550.0) * 0.01) << selector << " " << j;
    }
  }
}

TEST_F(PrinterSettingsTest, CurvesGoByPositionFirstThenByInkName)
{
  // Half output on the cyan curve. Channel 0 bears no C/M/Y/K name and keeps
  // the cyan curve of its position; channel 2 is cyan by name, with CAdjust.
  SetInks({"OR", "M", "C", "B"});
  Configure(kClr, ChaText("3 0 100 50 50 100 0", "2 0 100 100 50"));
  WriteProfileString(m_printer.c_str(), "CAdjust", "60");
  m_session.LoadColorSettings();
  const auto& ch = m_session.m_aChannels;
  EXPECT_DOUBLE_EQ(ch[0].dLevelCurve[255], 0.5);
  EXPECT_DOUBLE_EQ(ch[2].dLevelCurve[255], 0.3);
  EXPECT_DOUBLE_EQ(ch[1].dLevelCurve[255], 1.0);
  // B is printed straight whatever the black curve says.
  EXPECT_DOUBLE_EQ(ch[3].dLevelCurve[51], 0.2);
}

TEST_F(PrinterSettingsTest, WithoutACurveFileNameThePrintersFileInTheProgramFolderServes)
{
  UsePrinter(std::string(kPrinter) + std::to_string(::getpid()));
  SetInks({"C", "M", "K", "LK"});
  std::string clr = kClr;
  clr.replace(clr.find("TestPrinter"), 11, m_printer);
  WriteProfileString(m_printer.c_str(), "ColorFileDir", WriteText("printer.clr", clr).c_str());
  const std::string cha = CChannelCurves::DefaultCurveFile(m_printer);
  ASSERT_EQ(cha, GetProgramFolder() + m_printer + ".cha");
  std::ofstream(cha, std::ios::binary) << ChaText("2 0 100 100 50");
  m_session.LoadColorSettings();
  std::remove(cha.c_str());
  EXPECT_DOUBLE_EQ(m_session.m_aChannels[0].dLevelCurve[255], 0.5);
  EXPECT_EQ(m_session.m_aChannels[0].nHalftone[255], 1275);
}

TEST_F(PrinterSettingsTest, MissingFilesLeaveTheDefaultDataAndStraightCurves)
{
  WriteProfileString(m_printer.c_str(), "ColorFileDir", m_dir.File("none.clr").c_str());
  WriteProfileString(m_printer.c_str(), "ChannelCurveFile", m_dir.File("none.cha").c_str());
  WriteProfileString(m_printer.c_str(), "KAdjust", "50");
  m_session.LoadColorSettings();
  const auto& ch = m_session.m_aChannels;
  ASSERT_EQ(ch.size(), 4u);
  EXPECT_EQ(ch[0].nSteps, 19);
  EXPECT_DOUBLE_EQ(ch[0].dLevelCurve[51], 0.2);
  EXPECT_DOUBLE_EQ(ch[2].dLevelCurve[255], 0.5);
  for (int j = 0; j < 256; ++j)
    EXPECT_EQ(ch[1].nHalftone[j], static_cast<int>(m_session.LevelToInk(1, j / 255.0) * 2550)) << j;

  // No printer: nothing is built, nothing fails.
  WriteProfileString("DigitalPrinter", "PrinterName", "NoSuchPrinter");
  CPrinterSession none;
  none.LoadColorSettings();
  EXPECT_EQ(none.GetChannelCount(), 0);
}

TEST_F(PrinterSettingsTest, TwoLightInksOfOneDarkInkBothPrintAndShareItsLightDensity)
{
  // Two light blacks, each a quarter of black at full; the second slightly
  // bluish so that it is nearer to black than to the first.
  SetInks({"K", "LK", "LLK", "C"});
  const std::string clr = "Ver2 TestPrinter 4 ErrorDiffusion K y y LK y n LLK y n C y n 95 0 0 "
                          "4 2.0 0.25 0.5 70 0 0 0.5 1.0 50 0 0 0.75 1.5 30 0 0 1.0 2.0 16 0 0 "
                          "2 0.5 0.5 0.25 80 0 0 1.0 0.5 70 1 1 "
                          "2 0.5 0.5 0.25 80 0 0 1.0 0.5 70 -1 -1 "
                          "2 1.0 0.5 0.5 70 -20 -30 1.0 1.0 55 -37 -50";
  Configure(clr, ChaText());
  m_session.LoadColorSettings();
  const auto& ch = m_session.m_aChannels;
  ASSERT_EQ(ch[1].nDarkInk, 0);
  ASSERT_EQ(ch[2].nDarkInk, 0);
  // Together the light inks reach half of black's density: they print alone
  // up to black's level 0.5.
  for (int j = 1; j < 127; ++j)
  {
    EXPECT_EQ(ch[0].nHalftone[j], 0) << j;
    EXPECT_GT(ch[1].nHalftone[j], 0) << j;
    EXPECT_EQ(ch[1].nHalftone[j], ch[2].nHalftone[j]) << j;
    const double density = m_session.LevelToDensity(1, m_session.InkToLevel(1, ch[1].nHalftone[j] / 2550.0)) +
                           m_session.LevelToDensity(2, m_session.InkToLevel(2, ch[2].nHalftone[j] / 2550.0));
    EXPECT_NEAR(density, m_session.LevelToDensity(0, ch[0].dLevelCurve[j]), 1e-3) << j;
  }
  EXPECT_EQ(ch[1].nHalftone[255], 0);
  EXPECT_EQ(ch[0].nHalftone[255], 2550);
}
