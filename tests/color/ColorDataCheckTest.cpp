// Colour data nobody measured and colour data that give no ink: which
// channels count, which hold a measurement, which put ink down, and a .clr
// file judged as a print on the printer it names would read it.
#include "color/ColorDataCheck.h"
#include "color/InkCardMeasure.h"
#include "tests/color/PrinterFixture.h"

#include <string>
#include <vector>

namespace {

class ColorDataCheckTest : public PrinterFixture
{
protected:
  // The rows of a meter measurement: the paper row, then one row per ink
  // at 100 %; values are density, L, a, b, "" where nothing was read.
  static std::vector<INKMEASUREROW> Rows(const std::vector<std::vector<std::string>>& inks)
  {
    std::vector<INKMEASUREROW> rows{{"Paper", "", "", "", "", ""}};
    const char* names[] = {"C", "M", "Y", "K"};
    for (std::size_t i = 0; i < inks.size(); ++i)
    {
      const std::vector<std::string>& v = inks[i];
      rows.push_back({std::string(names[i]) + " 100", "", v[0], v[1], v[2], v[3]});
    }
    return rows;
  }
};

// One channel of a Ver3 file: two steps (50 % and full ink), its density at
// full ink and its L there (a = b = 0).
struct ClrChannel
{
  const char* name;
  const char* used;
  double density;
  double L;
};

std::string ClrText(const std::string& printer, double paperL, const std::vector<ClrChannel>& channels)
{
  auto n = [](double v) { return std::to_string(v); };
  std::string text = "Ver3 " + printer + " " + std::to_string(channels.size()) + " ErrorDiffusion\n";
  for (const ClrChannel& c : channels)
    text += std::string(c.name) + " " + c.used + " n\n";
  text += "0 " + n(paperL) + " 0 0\n";
  for (const ClrChannel& c : channels)
  {
    const double halfL = c.L == 0 ? 0 : (paperL + c.L) / 2;
    text += "2 " + n(c.density) + "\n0.5 " + n(c.density / 2) + " " + n(halfL) + " 0 0\n1 " + n(c.density) + " " +
            n(c.L) + " 0 0\n";
  }
  return text;
}

} // namespace

// The operator's case: a meter measurement taken back with nothing read
// leaves every ink at L a b 0 and density 0. Those inks count as not
// measured and give no ink; the program's default data and a read ink do.
TEST_F(ColorDataCheckTest, MeasuredInksAndInkGivenByTheData)
{
  CColorData data;
  ASSERT_EQ(data.InitDefault(), 0);
  EXPECT_EQ(UnmeasuredChannels(data), std::vector<int>{});
  for (int c = 0; c < 4; ++c)
    EXPECT_TRUE(ChannelGivesInk(data, c)) << c;

  const std::vector<std::string> empty = {"", "", "", ""};
  ApplyMeasuredRows(data, Rows({empty, empty, empty, empty}), {{"C", 1.2, 0}});
  EXPECT_EQ(UnmeasuredChannels(data), (std::vector<int>{0, 1, 2, 3}));
  for (int selector : {0, 1})
  {
    data.m_nDensitySelector = selector;
    for (int c = 0; c < 4; ++c)
      EXPECT_FALSE(ChannelGivesInk(data, c)) << selector << " " << c;
  }
  data.m_nDensitySelector = 0;

  // One ink read: it is measured and prints, the others still do not.
  ApplyMeasuredRows(data, Rows({{"1.2", "50", "-30", "-40"}, empty, empty, empty}), {});
  EXPECT_EQ(UnmeasuredChannels(data), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(ChannelGivesInk(data, 0));
  EXPECT_FALSE(ChannelGivesInk(data, 3));
  EXPECT_FALSE(ChannelGivesInk(data, 4)) << "no such channel";
}

// Only the used inks count: the list's Used cells when given, else the
// printer's marks; with none used, every channel.
TEST_F(ColorDataCheckTest, TheChecksLookAtTheUsedChannels)
{
  SetInks({"C", "M", "Y", "K"}, {1, 3});
  CColorData data;
  ASSERT_EQ(data.InitDefault(), 0);
  EXPECT_EQ(MarkedChannels(data), (std::vector<int>{0, 2}));
  auto texts = [](const char* marks) {
    std::vector<std::string> t(4, "");
    for (const char* m = marks; *m; ++m)
      t.insert(t.end(), {"", "I", std::string(1, *m), "n"});
    return t;
  };
  const std::vector<std::string> onlyK = texts("nnny"), none = texts("nnnn"), yk = texts("nnyy");
  EXPECT_EQ(MarkedChannels(data, &onlyK), std::vector<int>{3});
  EXPECT_EQ(MarkedChannels(data, &none), (std::vector<int>{0, 1, 2, 3}));

  // The unused channels' measurements do not save the used ones.
  const std::vector<std::string> empty = {"", "", "", ""};
  const std::vector<std::string> read = {"1.0", "40", "0", "0"};
  ApplyMeasuredRows(data, Rows({empty, read, empty, read}), {});
  EXPECT_EQ(UnmeasuredChannels(data), (std::vector<int>{0, 2}));
  EXPECT_EQ(UnmeasuredChannels(data, &yk), std::vector<int>{2});
}

// A file is judged for the printer it names, current or not, as a print
// reads it; only a file that reads whole and gives none of its used
// channels any ink is None.
TEST_F(ColorDataCheckTest, AColourFileIsJudgedAsAPrintWouldReadIt)
{
  struct Case
  {
    const char* what;
    std::string text;
    int selector;
    ColorFileInk expected;
  };
  const ClrChannel zero[] = {{"C", "y", 0, 0}, {"M", "y", 0, 0}, {"Y", "y", 0, 0}, {"K", "y", 0, 0}};
  const Case cases[] = {
    {"everything 0, as an unmeasured save writes it", ClrText("Other", 0, {zero, zero + 4}), 0, ColorFileInk::None},
    {"the same through the second curve", ClrText("Other", 0, {zero, zero + 4}), 1, ColorFileInk::None},
    {"L read but no density: nothing to scale either curve by",
     ClrText("Other", 95, {{"C", "y", 0, 50}, {"K", "y", 0, 20}}), 1, ColorFileInk::None},
    {"one used ink measured", ClrText("Other", 95, {{"C", "y", 0, 0}, {"K", "y", 1.4, 20}}), 0,
     ColorFileInk::Gives},
    {"density read but no L", ClrText(kPrinter, 95, {{"C", "y", 1.2, 0}}), 1, ColorFileInk::Gives},
    {"only an unused ink measured", ClrText("Other", 95, {{"C", "y", 0, 0}, {"K", "n", 1.4, 20}}), 0,
     ColorFileInk::None},
    {"no ink marked used: every channel counts", ClrText("Other", 95, {{"C", "n", 0, 0}, {"K", "n", 1.4, 20}}),
     0, ColorFileInk::Gives},
    {"a file that ends early", "Ver3 Other 2 ED C y n K y n 0 90 0 0 2 1.0", 0, ColorFileInk::Unread},
    {"more channels than a printer has", ClrText("Other", 0, std::vector<ClrChannel>(11, zero[0])), 0,
     ColorFileInk::Unread},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(JudgeColorFileInk(WriteText("judged.clr", c.text), c.selector), c.expected);
  }
  EXPECT_EQ(JudgeColorFileInk(m_dir.File("missing.clr"), 0), ColorFileInk::Unread);
  EXPECT_EQ(JudgeColorFileInk("", 0), ColorFileInk::Unread);
}
