// The printer's colour data and its .clr file: the default data, the three
// versions of the reader with their base, limit and paper-white rules, the
// refusals, and the Ver3 writer.
#include "tests/color/PrinterFixture.h"

#include <cmath>
#include <cstdio>

namespace {

// One row of a measurement in the order the files list it: ink amount as a fraction of full ink,
// density, then L, a, b. The older unversioned layout leaves density out.
struct Step
{
  double ink, density, L, a, b;
};

// Ink rises to 1.0 and the last density, 1.5, is the greatest, so limits of 1.0 and 2.0 fall below
// and above it. The first density and the second ink amount are both 0.5 and print alike, which
// matters to tests that search the text for that number.
const std::vector<Step> kSteps = {{0.25, 0.50, 80, 2, -3}, {0.5, 0.9, 70, 5, -10}, {1.0, 1.5, 50, 10, -30}};

// A .clr file in the writer's own layout, numbers through the C library's
// "%12.4f": the reference the writer must match byte for byte.
std::string Ver3Text(double base, double paperL, double limit, const std::vector<Step>& steps,
                     const char* version = "Ver3", int channels = 4)
{
  // Each number is padded to twelve characters, so 0.5 becomes six spaces and "0.5000". Tests that
  // damage a file search for that padded form, and changing the format here breaks their searches.
  auto num = [](double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%12.4f", v);
    return std::string(b);
  };
  const char* inks[] = {"C", "M", "Y", "K"};
  std::string t = std::string(version) + "\nTestPrinter " + std::to_string(channels) + "\nErrorDiffusion\n";
  // Four inks are written whatever the channels argument says, so a call with 5 changes the header
  // count alone. The marks must also equal what Save writes when given no texts, or the
  // byte-for-byte round trip fails.
  for (int c = 0; c < 4; ++c)
    t += std::string(inks[c]) + " y " + (c == 3 ? "y" : "n") + "\n";
  t += num(base) + " " + num(paperL) + " " + num(0) + " " + num(0) + "\n\n";
  for (int c = 0; c < 4; ++c)
  {
    // Each channel has its step count, its limit on a line of its own, the step rows and an empty
    // line. Density and limit are written as measured, with the base still in them.
    t += std::to_string(steps.size()) + "\n" + num(limit) + "\n";
    for (const Step& s : steps)
      t += num(s.ink) + " " + num(s.density) + " " + num(s.L) + " " + num(s.a) + " " + num(s.b) + "\n";
    t += "\n";
  }
  return t;
}

// The same data as a Ver2 (no base) or unversioned file (no limit, no
// density), laid out loosely: the readers ignore lines.
std::string OlderText(int version, double paperL, double limit, const std::vector<Step>& steps)
{
  // Any version other than 2 gives the unversioned layout: no leading token, and the limit
  // argument and the densities are dropped. Numbers go through std::to_string and so have six
  // decimals, unlike the four of the Ver3 text.
  std::string t = version == 2 ? "ver2 " : "";
  t += "TestPrinter\t4 ErrorDiffusion C y n M y n Y y n K y y\r\n" + std::to_string(paperL) + " 0 0\r\n";
  for (int c = 0; c < 4; ++c)
  {
    t += std::to_string(steps.size()) + (version == 2 ? " " + std::to_string(limit) : "") + "\r\n";
    for (const Step& s : steps)
      t += std::to_string(s.ink) + (version == 2 ? " " + std::to_string(s.density) : "") + " " +
           std::to_string(s.L) + " " + std::to_string(s.a) + " " + std::to_string(s.b) + "\r\n";
  }
  return t;
}

// Length of the colour path from the paper through the steps up to and including index upTo, which
// must be below steps.size(). With upTo 0 it is the single distance from the paper to the first
// step; the distances are added along the way, not taken straight from paper to step.
double PathFrom(double L, double a, double b, const std::vector<Step>& steps, std::size_t upTo)
{
  double sum = DeltaE(L, a, b, steps[0].L, steps[0].a, steps[0].b);
  for (std::size_t k = 1; k <= upTo; ++k)
    sum += DeltaE(steps[k - 1].L, steps[k - 1].a, steps[k - 1].b, steps[k].L, steps[k].a, steps[k].b);
  return sum;
}

class ColorDataTest : public PrinterFixture
{
protected:
  // The printer has to be set up first, because InitDefault fails without one. Each test then
  // starts from valid default data, which gives the refused reads something to leave untouched.
  void SetUp() override
  {
    PrinterFixture::SetUp();
    ASSERT_EQ(m_data.InitDefault(), 0);
  }

  // The measurement fields of every channel, to see that a refused read left
  // them alone.
  std::vector<double> Snapshot() const
  {
    // The version number is left out on purpose: a refused read may still change it, as the Ver4
    // case shows.
    std::vector<double> v = {m_data.m_dPaperBase, m_data.m_dPaperL, m_data.m_dPaperA, m_data.m_dPaperB};
    for (const INKCHANNEL& ch : m_data.m_aChannels)
    {
      v.push_back(ch.nSteps);
      v.insert(v.end(), std::begin(ch.dInk), std::end(ch.dInk));
      // The two-dimensional arrays are copied flat: 20 steps of three Lab values make 60, and two
      // curves of 20 steps make 40. Slots past nSteps are included, so a stray write there is
      // noticed too.
      v.insert(v.end(), &ch.dLab[0][0], &ch.dLab[0][0] + 60);
      v.insert(v.end(), &ch.dCurve[0][0], &ch.dCurve[0][0] + 40);
      v.insert(v.end(), std::begin(ch.dLimit), std::end(ch.dLimit));
    }
    return v;
  }

  CColorData m_data;
};

} // namespace

TEST_F(ColorDataTest, DefaultDataAreTheNineteenStepMeasurementForEveryChannel)
{
  ASSERT_EQ(m_data.GetChannelCount(), 4);
  EXPECT_DOUBLE_EQ(m_data.m_dPaperL, 90.0);
  for (const INKCHANNEL& ch : m_data.m_aChannels)
  {
    ASSERT_EQ(ch.nSteps, 19);
    EXPECT_DOUBLE_EQ(ch.dInk[0], 1.0 / 256);
    EXPECT_DOUBLE_EQ(ch.dInk[6], 8.0 / 256);
    EXPECT_DOUBLE_EQ(ch.dInk[18], 1.0);
    // The arrays hold 20 steps and the default data use 19, so the last slot must stay 0.
    EXPECT_EQ(ch.dInk[19], 0.0);
    // Lightness falls step by step with a = b = 0, so the colour-difference
    // path from paper L 90 is 90 - L.
    for (int k = 0; k < 19; ++k)
    {
      EXPECT_NEAR(ch.dCurve[0][k], 90.0 - ch.dLab[k][0], 1e-9);
      EXPECT_NEAR(ch.dCurve[1][k], 90.0 - ch.dLab[k][0], 1e-9);
    }
    EXPECT_NEAR(ch.dLimit[0], 38.8, 1e-9);
    EXPECT_NEAR(ch.dLimit[1], 38.8, 1e-9);
    EXPECT_EQ(ch.nLightInk, -1);
    EXPECT_EQ(ch.nDarkInk, -1);
    EXPECT_EQ(ch.dDarkPerLight, -1.0);
    EXPECT_EQ(ch.nSameInk, -1);
    EXPECT_EQ(ch.dLevelCurve[200], 200.0);
  }
  EXPECT_EQ(m_data.m_nDensitySelector, 0);
}

TEST_F(ColorDataTest, WithoutAPrinterInitDefaultFailsAndDropsTheOldPrinter)
{
  // SetUp has already loaded a printer, so this checks that a failed second call lets go of it.
  // The channel count still reads 4, but no channel can be found by name.
  WriteProfileString("DigitalPrinter", "PrinterName", "NoSuchPrinter");
  EXPECT_EQ(m_data.InitDefault(), -1);
  EXPECT_EQ(m_data.m_pPrinter, nullptr);
  EXPECT_EQ(m_data.GetChannelCount(), 4);
  EXPECT_EQ(m_data.FindChannel("C"), -1);
}

TEST_F(ColorDataTest, Ver3SaveAndLoadRoundTripByteForByteWithANonZeroBase)
{
  const std::string original = Ver3Text(0.12, 95.0, 1.0, kSteps);
  const std::string path = WriteText("in.clr", original);
  // Each save of data read from Ver3 puts the base back, so loading and
  // saving again and again never drifts.
  for (int round = 0; round < 3; ++round)
  {
    ASSERT_EQ(m_data.Load(path), 0);
    ASSERT_EQ(m_data.Save(path, "ErrorDiffusion", nullptr), 0);
    ASSERT_EQ(ReadText(path), original) << "round " << round;
  }
}

TEST_F(ColorDataTest, Ver3ValuesAreReadRelativeToTheBase)
{
  ASSERT_EQ(m_data.Load(WriteText("a.clr", Ver3Text(0.12, 95.0, 1.0, kSteps))), 0);
  EXPECT_EQ(m_data.m_nVersion, 3);
  EXPECT_DOUBLE_EQ(m_data.m_dPaperBase, 0.12);
  const INKCHANNEL& ch = m_data.m_aChannels[2];
  EXPECT_EQ(ch.nSteps, 3);
  // The base 0.12 is taken off limit and densities alike: 1.0 gives 0.88, the first density 0.50
  // gives 0.38 and the last, 1.5, gives 1.38.
  EXPECT_NEAR(ch.dLimit[0], 0.88, 1e-12);
  EXPECT_NEAR(ch.dCurve[0][0], 0.38, 1e-12);
  EXPECT_NEAR(ch.dCurve[0][2], 1.38, 1e-12);
  // Curve 1 is the colour-difference path from the paper, its limit scaled
  // like curve 0's.
  for (std::size_t k = 0; k < 3; ++k)
    EXPECT_NEAR(ch.dCurve[1][k], PathFrom(95, 0, 0, kSteps, k), 1e-9);
  EXPECT_NEAR(ch.dLimit[1], PathFrom(95, 0, 0, kSteps, 2) * 0.88 / 1.38, 1e-9);

  // Here the limit 0.05 minus the base 0.12 would be -0.07. It is held at 0, and curve 1's limit,
  // being scaled by the same ratio, is 0 as well.
  ASSERT_EQ(m_data.Load(WriteText("b.clr", Ver3Text(0.12, 95.0, 0.05, kSteps))), 0);
  EXPECT_EQ(m_data.m_aChannels[0].dLimit[0], 0.0) << "a limit below the base becomes 0";
  EXPECT_EQ(m_data.m_aChannels[0].dLimit[1], 0.0);
}

TEST_F(ColorDataTest, Ver2LimitIsCutToTheLastDensityAndUnversionedCurvesComeFromPaperWhite)
{
  ASSERT_EQ(m_data.Load(WriteText("v2.clr", OlderText(2, 95.0, 2.0, kSteps))), 0);
  EXPECT_EQ(m_data.m_nVersion, 2);
  EXPECT_EQ(m_data.m_dPaperBase, 0.0);
  // The file's limit of 2.0 lies beyond the last density, so it becomes 1.5. The ratio to the last
  // density is then 1, and curve 1's limit is its whole path.
  EXPECT_DOUBLE_EQ(m_data.m_aChannels[1].dLimit[0], 1.5);
  EXPECT_DOUBLE_EQ(m_data.m_aChannels[1].dCurve[0][1], 0.9);
  EXPECT_NEAR(m_data.m_aChannels[1].dLimit[1], PathFrom(95, 0, 0, kSteps, 2), 1e-9);

  ASSERT_EQ(m_data.Load(WriteText("v1.clr", OlderText(1, 95.0, 0, kSteps))), 0);
  EXPECT_EQ(m_data.m_nVersion, 1);
  const INKCHANNEL& ch = m_data.m_aChannels[3];
  for (std::size_t k = 0; k < 3; ++k)
  {
    // With no densities in the file, both curves hold the same colour path, and each limit is the
    // curve's value at the last step.
    EXPECT_NEAR(ch.dCurve[0][k], PathFrom(95, 0, 0, kSteps, k), 1e-9);
    EXPECT_NEAR(ch.dCurve[1][k], ch.dCurve[0][k], 1e-12);
  }
  EXPECT_NEAR(ch.dLimit[0], ch.dCurve[0][2], 1e-12);
  EXPECT_NEAR(ch.dLimit[1], ch.dCurve[1][2], 1e-12);
}

TEST_F(ColorDataTest, DarkPaperWhiteIsReplacedByTheLightestFirstStep)
{
  std::vector<Step> steps = kSteps;
  // The paper L of 15 is replaced using the lightest first step, L 80: LoadWithNames gives 86 and
  // Load gives 96. An unversioned file keeps its 15.
  struct
  {
    int version;
    bool withNames;
    double paperL;
  } cases[] = {{3, true, 86.0}, {3, false, 96.0}, {2, true, 86.0}, {2, false, 96.0}, {1, true, 15.0}};
  for (const auto& c : cases)
  {
    std::string text = c.version == 3 ? Ver3Text(0.0, 15.0, 1.0, steps) : OlderText(c.version, 15.0, 1.0, steps);
    // The lightest first step (L 80, a 2, b -3) is the last channel's; the
    // others start darker.
    for (int i = 0; i < 3; ++i)
    {
      const std::string from = c.version == 3 ? "     80.0000" : "80.000000";
      // Each pass finds the first 80 still left, so three passes darken channels 0 to 2 and leave
      // the last one alone. A reader that looked at the first channel alone would start from 60
      // and miss the expected L.
      text.replace(text.find(from), from.size(), c.version == 3 ? "     60.0000" : "60.000000");
    }
    const std::string path = WriteText("p.clr", text);
    ASSERT_EQ(c.withNames ? m_data.LoadWithNames(path, nullptr, nullptr) : m_data.Load(path), 0);
    EXPECT_NEAR(m_data.m_dPaperL, c.paperL, 1e-9) << "version " << c.version;
    if (c.version >= 2)
    {
      EXPECT_DOUBLE_EQ(m_data.m_dPaperA, 2.0);
      EXPECT_DOUBLE_EQ(m_data.m_dPaperB, -3.0);
    }
  }
}

TEST_F(ColorDataTest, VersionTokenIgnoresCaseAndAnUnknownOneIsReadAsThePrinterName)
{
  ASSERT_EQ(m_data.Load(WriteText("caps.clr", Ver3Text(0.12, 95.0, 1.0, kSteps, "VER3"))), 0);
  EXPECT_EQ(m_data.m_nVersion, 3);
  EXPECT_NEAR(m_data.m_aChannels[0].dLimit[0], 0.88, 1e-12);

  const std::vector<double> before = Snapshot();
  // "Ver4" is taken as the printer name, which does not match TestPrinter, hence -2. The version
  // drops from 3 to 1 although the measurements stay.
  EXPECT_EQ(m_data.Load(WriteText("v4.clr", Ver3Text(0.12, 95.0, 1.0, kSteps, "Ver4"))), -2);
  EXPECT_EQ(m_data.m_nVersion, 1);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ColorDataTest, AnotherPrinterOrChannelCountOrADamagedFileLeavesTheDataAlone)
{
  const std::string good = Ver3Text(0.12, 95.0, 1.0, kSteps);
  // Searching from the end puts the damage in the last channel, after three good ones have been
  // read. A reader that stored values as it went would already have changed the data and fail the
  // snapshot comparison.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.rfind(from), from.size(), to);
    return t;
  };
  const std::string cases[] = {
    replaced("TestPrinter", "testprinter"),     // the name's case counts
    Ver3Text(0.12, 95.0, 1.0, kSteps, "Ver3", 5), // another channel count
    replaced("      0.5000", "      0.5x00"),   // a token that is not a number
    replaced("      0.5000", "nan"),
    replaced("      0.5000", "inf"),
    replaced("      0.5000", "1e400"),
    replaced("      0.5000", "0x1p-1"),
    replaced("\n3\n", "\n0\n"),                  // step counts the channel cannot hold
    replaced("\n3\n", "\n-3\n"),
    replaced("\n3\n", "\n21\n"),
    replaced("\n3\n", "\n3.0\n"),
    good.substr(0, good.size() - 20),            // the file ends early
    std::string(),
  };
  // Still the default data from SetUp, which differ from the file's, so a partly applied read
  // cannot go unnoticed.
  const std::vector<double> before = Snapshot();
  int i = 0;
  for (const std::string& text : cases)
  {
    std::string halftone = "kept";
    std::vector<std::string> texts(20, "kept");
    EXPECT_EQ(m_data.LoadWithNames(WriteText("bad.clr", text), &halftone, &texts), -2) << "case " << i;
    EXPECT_EQ(Snapshot(), before) << "case " << i;
    EXPECT_EQ(halftone, "kept");
    EXPECT_EQ(texts[5], "kept");
    ++i;
  }
  // A file that cannot be opened gives -1, whereas one that opens but is refused gives -2.
  EXPECT_EQ(m_data.Load(""), -1);
  EXPECT_EQ(m_data.Load(m_dir.File("missing.clr")), -1);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ColorDataTest, NamesAndTextsTravelThroughLoadWithNamesAndSave)
{
  std::string halftone;
  std::vector<std::string> texts(4, "caller");
  ASSERT_EQ(m_data.LoadWithNames(WriteText("n.clr", Ver3Text(0.0, 95.0, 1.0, kSteps)), &halftone, &texts), 0);
  EXPECT_EQ(halftone, "ErrorDiffusion");
  // Four leading texts stay the caller's, then each channel takes four: an empty one, the name and
  // two marks. Channel c starts at 4 + 4c, so Y (channel 2) has its name at 13 and its marks at 14
  // and 15.
  ASSERT_EQ(texts.size(), 20u);
  EXPECT_EQ(texts[0], "caller");
  EXPECT_EQ(texts[4], "");
  EXPECT_EQ((std::vector<std::string>(texts.begin() + 13, texts.begin() + 16)),
            (std::vector<std::string>{"Y", "y", "n"}));
  EXPECT_EQ((std::vector<std::string>(texts.begin() + 17, texts.begin() + 20)),
            (std::vector<std::string>{"K", "y", "y"}));

  // Texts the caller leaves empty come from the printer, white space inside
  // a text would split it into two tokens.
  texts[5] = "light cyan";
  // This is Y's first mark, and the printer's own "y" is expected in its place after the save.
  texts[14] = "";
  const std::string path = m_dir.File("out.clr");
  ASSERT_EQ(m_data.Save(path, "Advance", &texts), 0);
  std::vector<std::string> back;
  ASSERT_EQ(m_data.LoadWithNames(path, &halftone, &back), 0);
  EXPECT_EQ(halftone, "Advance");
  EXPECT_EQ(back[5], "light_cyan");
  EXPECT_EQ(back[14], "y");
  EXPECT_EQ(m_data.Save("", "x", nullptr), -1);
  EXPECT_EQ(m_data.Save(m_dir.File("no/such/folder.clr"), "x", nullptr), -1);
}

TEST_F(ColorDataTest, FindChannelIgnoresCaseAndTakesTheFirstOfAName)
{
  SetInks({"C", "K", "k", "LC"});
  ASSERT_EQ(m_data.InitDefault(), 0);
  // Channels 1 and 2 differ in case alone, so both spellings lead to 1, while GetChannelName still
  // returns each name as it was given. Index 4 is one past the last channel and gives an empty
  // name.
  EXPECT_EQ(m_data.FindChannel("k"), 1);
  EXPECT_EQ(m_data.FindChannel("lc"), 3);
  EXPECT_EQ(m_data.FindChannel("B"), -1);
  EXPECT_EQ(m_data.GetChannelName(2), "k");
  EXPECT_EQ(m_data.GetChannelName(4), "");
}
