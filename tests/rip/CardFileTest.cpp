// Card files: the tokenizer, the grammar, the patch lists and their
// descriptions, and the default card texts.
#include "color/CardFile.h"
#include "rip/CardPrint.h"

#include "tests/color/PrinterFixture.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

class CardFileTest : public PrinterFixture
{
protected:
  void SetUp() override
  {
    PrinterFixture::SetUp();
    m_pSession = std::make_unique<CPrinterSession>();
    ASSERT_EQ(Session().InitDefault(), 0);
  }
  void TearDown() override
  {
    SetCardPrompts({});
    PrinterFixture::TearDown();
  }

  // The patch descriptions of a card text; the count the reader returned.
  std::pair<int, std::vector<std::string>> List(const std::string& text)
  {
    std::vector<std::string> out;
    const int n = ParseCardPatchList(Session(), WriteText("card.crd", text), &out);
    return {n, out};
  }

  // Made once the test's profile is in place: a session reads it.
  std::unique_ptr<CPrinterSession> m_pSession;
  CPrinterSession& Session() { return *m_pSession; }
};

std::vector<std::pair<int, std::string>> Tokens(const std::string& path)
{
  CCardTokenizer t(path);
  std::vector<std::pair<int, std::string>> out;
  std::string text;
  for (int code; (code = t.NextToken(text)) > 0 || code == CARDTOKEN_BADNUMBER;)
    out.emplace_back(code, text);
  out.emplace_back(t.NextToken(text), text);
  return out;
}

} // namespace

TEST_F(CardFileTest, TokenizerCodes)
{
  using T = std::vector<std::pair<int, std::string>>;
  struct
  {
    std::string text;
    T tokens;
  } cases[] = {
    {"INPUT ink_2 C3", {{1, "INPUT"}, {1, "ink_2"}, {1, "C3"}, {0, ""}}},
    {"12 0.5 5. .5 1.2.3", {{2, "12"}, {3, "0.5"}, {3, "5."}, {3, ".5"}, {-2, "1.2.3"}, {0, ""}}},
    {"10,20%-", {{2, "10"}, {4, ","}, {2, "20"}, {4, "%"}, {4, "-"}, {0, ""}}},
    {"1 // comment 2\r\n3 / 4", {{2, "1"}, {2, "3"}, {4, "/"}, {2, "4"}, {0, ""}}},
    {"1 // comment to the end", {{2, "1"}, {0, ""}}},
    {"\tA\x01\x80""B\xff C", {{1, "AB"}, {1, "C"}, {0, ""}}}, // bytes outside ASCII are dropped
    {"_x", {{4, "_"}, {1, "x"}, {0, ""}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Tokens(WriteText("t.crd", c.text)), c.tokens) << c.text;
  EXPECT_EQ(Tokens(m_dir.File("missing.crd")), (T{{-1, ""}}));

  CCardTokenizer t(WriteText("t.crd", "newline 5"));
  EXPECT_EQ(t.Expect("NewLine"), 2);
  EXPECT_EQ(t.Expect("SingleCard"), 1);
  std::string text;
  EXPECT_EQ(t.NextToken(text), CARDTOKEN_INTEGER); // pushed back, read again
  EXPECT_EQ(text, "5");
  EXPECT_EQ(t.Expect("NewLine"), 0);
}

TEST_F(CardFileTest, GrammarAcceptsAndRefuses)
{
  const std::string many = [] {
    std::string s = "INPUT INK SingleCard 1 ";
    for (int i = 1; i <= 1001; ++i)
      s += std::to_string(i % 100) + (i < 1001 ? "," : "");
    return s;
  }();
  auto values = [](int n) {
    std::string s;
    for (int i = 1; i <= n; ++i)
      s += std::to_string(i % 100) + (i < n ? "," : " ");
    return s;
  };
  struct
  {
    std::string text;
    int patches; // 0: refused
  } cases[] = {
    // Combinations multiply: past the bound a card fails its file.
    {"INPUT INK CombineCard 1 " + values(50) + "2 " + values(50) + "3 " + values(50), 0},
    {"INPUT INK\nSingleCard\n 1 5.00, 10.00, 20.00\n 2 40.00\nNewLine\nCombineCard C 10, 20, 30 M 10, 50 K 5", 3 + 6},
    {"input Ink singlecard c 10 m 20 Y 30 k 40", 1},
    {"INPUT COLOR NewLine NewLine SingleCard 4 50", 1},
    {"INPUT INK SingleCard 1 .5, 5.", 2},
    {"INPUT INK SingleCard 1 10 // note\n ,20", 2},
    {"INPUT INK SingleCard C 10 NewLine 2 10, 20, 30", 1},   // after NewLine: checked, dropped
    {"INPUT INK SingleCard C 10 NewLine 1 10", 0},            // ... and may not repeat a channel
    {"INPUT INK SingleCard C 10 NewLine SingleCard 1 10", 2}, // a new card starts afresh
    {many, 1000},
    {"INPUT INK", 0},
    {"INPUT", 0},
    {"INK SingleCard 1 10", 0},
    {"INPUT PAPER SingleCard 1 10", 0},
    {"INPUT INK 1 10", 0},
    {"INPUT INK SingleCard 1 10 c 20", 0}, // channel 1 by number and by name
    {"INPUT INK SingleCard 5 10", 0},
    {"INPUT INK SingleCard 0 10", 0},
    {"INPUT INK SingleCard W 10", 0},
    {"INPUT INK SingleCard 1 1.2.3", 0},
    {"INPUT INK SingleCard 1 10,", 0},
    {"INPUT INK SingleCard 1", 0},
    {"INPUT INK SingleCard 1 -10", 0},
    {"INPUT INK SingleCard \xE9\x9D\x92 10", 0}, // a name in another character set is no channel
  };
  for (const auto& c : cases)
    EXPECT_EQ(List(c.text).first, c.patches) << c.text.substr(0, 80);
  EXPECT_EQ(ParseCardPatchList(Session(), m_dir.File("missing.crd"), nullptr), 0);
}

TEST_F(CardFileTest, PatchOrderAndDescriptions)
{
  // 3, 1 and 2 values: the one value in every patch, the second value of the
  // two-value ink from patch 2 on.
  auto [n, single] = List("INPUT INK SingleCard 1 10, 20, 30 2 50 3 5, 6");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(single, (std::vector<std::string>{"C  10.00M  50.00Y   5.00", "C  20.00M  50.00Y   6.00",
                                               "C  30.00M  50.00Y   6.00"}));
  EXPECT_EQ(List("INPUT INK SingleCard C 50").second, std::vector<std::string>{"C  50.00"});
  EXPECT_EQ(List("INPUT INK SingleCard M 30 C 20").second, std::vector<std::string>{"C  20.00M  30.00"});
  EXPECT_EQ(List("INPUT INK SingleCard C 0, 100").second, (std::vector<std::string>{"", "C 100.00"}));

  // Three varying inks of 4, 3 and 2 values (a constant ink among them):
  // columns of ink 0, lines of ink 1, ink 2 per grid.
  auto [m, combo] = List("INPUT INK CombineCard K 70 C 1, 2, 3, 4 M 10, 20, 30 Y 50, 60");
  ASSERT_EQ(m, 24);
  std::vector<std::string> want;
  char buf[128];
  for (int y : {50, 60})
    for (int mm : {10, 20, 30})
      for (int c : {1, 2, 3, 4})
      {
        std::snprintf(buf, sizeof buf, "C %6.2fM %6.2fY %6.2fK  70.00", c * 1.0, mm * 1.0, y * 1.0);
        want.push_back(buf);
      }
  EXPECT_EQ(combo, want);

  // The numbering runs on over the cards of a file.
  EXPECT_EQ(List("INPUT INK CombineCard C 1, 2 NewLine SingleCard M 1, 2, 3").first, 5);
}

TEST_F(CardFileTest, ColourInputConvertsLevelsToInk)
{
  auto [n, out] = List("INPUT COLOR SingleCard C 50");
  ASSERT_EQ(n, 1);
  char buf[64];
  std::snprintf(buf, sizeof buf, "C %6.2f", Session().LevelToInk(0, 0.5) * 100);
  EXPECT_EQ(out[0], buf);
}

// The default ink card of the default colour data, byte for byte; it reads
// back as a card file with one patch per level. An unused channel, and a used
// one that never prints ink, are left out.
TEST_F(CardFileTest, DefaultInkCard)
{
  const std::string values = "0.55,  2.97,  5.76,  8.33, 11.17, 14.39, 17.84, 21.19, 25.57, 31.25, 36.12, 40.99, "
                             "46.45, 52.01, 58.11, 65.38, 72.66, 81.41, 90.71, 100.00\n";
  std::string want = "INPUT INK\n";
  for (int c = 1; c <= 4; ++c)
    want += "SingleCard\n " + std::to_string(c) + "     " + values;
  EXPECT_EQ(MakeDefaultInkCardText(Session()), want);
  EXPECT_EQ(List(want).first, 4 * 20);

  Session().m_pPrinter->m_anInkUsed[2] = 0;
  Session().m_aChannels[1].nSteps = 0; // no ink at any level
  EXPECT_EQ(MakeDefaultInkCardText(Session()),
            "INPUT INK\nSingleCard\n 1     " + values + "SingleCard\n 4     " + values);

  // Written where the user chose, then printed only on Yes.
  std::vector<std::string> asked;
  std::string offered;
  SetCardPrompts({[&](const std::string& name, std::string* path) {
                    offered = name;
                    *path = m_dir.File("mine.crd");
                    return true;
                  },
                  [&](const std::string& q) {
                    asked.push_back(q);
                    return false;
                  },
                  nullptr});
  WriteDefaultInkCard(Session(), "ED", 600, 0);
  EXPECT_EQ(offered, "Ink.crd");
  EXPECT_EQ(asked, std::vector<std::string>{"Output to Printer?"});
  EXPECT_EQ(ReadText(m_dir.File("mine.crd")).substr(0, 10), "INPUT INK\n");
}

// The colour card always reads back: the primaries card, then with an
// achromatic channel one hue-pair card per chromatic ink; without one, or when
// an ink of a hue-pair card has no range, only whole cards are written.
TEST_F(CardFileTest, DefaultColorCard)
{
  // Full-ink colours C, M, Y, K, reached in equal steps from the paper.
  const double full[4][3] = {{55, -37, -50}, {48, 74, -3}, {89, -5, 93}, {20, 0, 0}};
  for (int c = 0; c < 4; ++c)
  {
    INKCHANNEL& ch = Session().m_aChannels[static_cast<std::size_t>(c)];
    for (int s = 0; s < ch.nSteps; ++s)
      for (int k = 0; k < 3; ++k)
        ch.dLab[s][k] = (k == 0 ? 95 : 0) + (full[c][k] - (k == 0 ? 95 : 0)) * (s + 1) / ch.nSteps;
  }
  Session().FindLightInks();
  auto cards = [](const std::string& text) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find("CombineCard", at)) != std::string::npos; ++at)
      ++n;
    return n;
  };

  const std::string text = MakeDefaultColorCardText(Session(), 0.8, 0.9);
  EXPECT_EQ(text.rfind("INPUT COLOR\nCombineCard\n", 0), 0u) << text;
  EXPECT_EQ(cards(text), 1 + 3);
  EXPECT_GT(List(text).first, 4 * 7) << text;

  // A black limit of 0 leaves the black no range: the hue-pair cards are
  // left out whole.
  const std::string cut = MakeDefaultColorCardText(Session(), 0.8, 0.0);
  EXPECT_EQ(cards(cut), 1);
  EXPECT_GT(List(cut).first, 0) << cut;

  Session().m_pPrinter->m_anInkUsed[3] = 0; // no achromatic channel
  const std::string noBlack = MakeDefaultColorCardText(Session(), 0.8, 0.9);
  EXPECT_EQ(cards(noBlack), 1);
  EXPECT_EQ(noBlack.find("\n 4 "), std::string::npos);
}
