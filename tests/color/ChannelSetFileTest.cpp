// The printer channel set of a .clr file: read as the file stands, written
// back as Ver3 with the channels in the order chosen, a channel fed by none
// written as N n n, and the files the dialog cannot show refused.
#include "color/ChannelSetFile.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Writes small .clr texts to a temporary folder, has CChannelSetFile read them, and checks both
// the records it holds and the text it produces. A read must come first, since Format and
// WriteColorFile take indices into the records it filled, in the order wanted for output. Reads
// return 1 when accepted and 0 when refused, while writes return 0 on success and -1 on failure.
class ChannelSetFileTest : public ::testing::Test
{
protected:
  // Each call replaces the same in.clr, so a path from an earlier call leads to the newest text.
  // The temporary stream closes at the end of its statement, before the path is handed to a
  // reader.
  std::string Write(const std::string& text)
  {
    const std::string path = m_dir.File("in.clr");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  TempDir m_dir;
  CChannelSetFile m_file;
};

// Two channels, base 0.05; K has two steps, C one.
const char* const kVer3 = "ver3 OtherPrinter 2 Something\n"
                          "K y y  C y n\n"
                          "0.05 92.5 0.5 -1.5\n"
                          "2 1.2 0.5 0.6 60 0 0 1 1.25 30 1 1\n"
                          "1 0.9 1 0.95 55 -30 -40\n";

TEST_F(ChannelSetFileTest, Ver3ReorderedWithNoneKeepsEveryValueAndTheExactLayout)
{
  ASSERT_EQ(m_file.ReadColorFile(Write(kVer3)), 1);
  EXPECT_EQ(m_file.m_strPrinter, "OtherPrinter"); // no printer check
  ASSERT_EQ(m_file.ItemTexts(), (std::vector<std::string>{"K", "C"}));

  // Index 1 puts C first and NONE fills the second place with zero steps and limit 0. Numbers are
  // right-aligned to 12 characters with four decimals and a blank between them, and the mode comes
  // out as ErrorDiffusion although the file said Something.
  EXPECT_EQ(m_file.Format({1, CChannelSetFile::NONE}),
            "Ver3\r\n"
            "OtherPrinter\t2\r\n"
            "ErrorDiffusion\r\n"
            "C\ty\tn \r\n"
            "N\tn\tn \r\n"
            "      0.0500      92.5000       0.5000      -1.5000\r\n"
            "1 \r\n"
            "      0.9000 \r\n"
            "      1.0000       0.9500      55.0000     -30.0000     -40.0000\r\n"
            "0 \r\n"
            "      0.0000 \r\n");

  // One file channel may feed several printer channels; the file reads back.
  const std::string out = m_dir.File("out.clr");
  ASSERT_EQ(m_file.WriteColorFile(out, {0, 0}), 0);
  CChannelSetFile back;
  ASSERT_EQ(back.ReadColorFile(out), 1);
  EXPECT_EQ(back.m_nVersion, 3);
  EXPECT_DOUBLE_EQ(back.m_dPaperBase, 0.05);
  for (int c = 0; c < 2; ++c)
  {
    EXPECT_EQ(back.m_records[c].name, "K");
    EXPECT_EQ(back.m_records[c].steps, 2);
    EXPECT_DOUBLE_EQ(back.m_records[c].limit, 1.2);
    // The second number of the second step, from "1 1.25 30 1 1" in the file.
    EXPECT_DOUBLE_EQ(back.m_records[c].values[1][1], 1.25);
  }
}

TEST_F(ChannelSetFileTest, UnversionedFileGetsColourDifferenceDensitiesAndBaseZero)
{
  // Paper L 90; K steps at L 80 and L 60 (a, b 0): densities 10 and 30.
  ASSERT_EQ(m_file.ReadColorFile(Write("P 1 ED K y y 90 0 0 2 0.5 80 0 0 1 60 0 0")), 1);
  // The text starts with the printer name instead of a version word, which counts as version 1.
  // Its steps hold four numbers and no density, so the density is the colour distance from the
  // paper: 90 - 80 = 10 and 90 - 60 = 30. The limit, also absent from the file, becomes 30.
  EXPECT_EQ(m_file.m_nVersion, 1);
  const CHANNELSETRECORD& k = m_file.m_records[0];
  EXPECT_DOUBLE_EQ(k.values[0][1], 10.0);
  EXPECT_DOUBLE_EQ(k.values[1][1], 30.0);
  EXPECT_DOUBLE_EQ(k.limit, 30.0);
  const std::string text = m_file.Format({0});
  EXPECT_NE(text.find("      0.0000      90.0000"), std::string::npos);
  EXPECT_NE(text.find("2 \r\n     30.0000 \r\n"), std::string::npos);
  EXPECT_EQ(m_file.m_records[1].name, "N"); // the None record after the last
}

TEST_F(ChannelSetFileTest, FilesTheDialogCannotShowAreRefused)
{
  // A bad count or an incomplete channel list refuses the whole file. Numbers missing after the
  // channel list do not, as the later tests show.
  const struct
  {
    const char* what;
    std::string text;
  } cases[] = {
    {"nine channels", "Ver3 P 9 ED" + std::string(9 * 6, ' ')},
    {"a negative count", "Ver3 P -1 ED"},
    {"21 steps", "Ver2 P 1 ED K y y 90 0 0 21 1"},
    {"negative steps", "Ver2 P 1 ED K y y 90 0 0 -1 1"},
    {"cut short after the first channel", "Ver3 P 2 ErrorDiffusion C y n"},
    {"cut short before the halftone mode", "Ver3 P 2"},
  };
  for (const auto& c : cases)
  {
    CChannelSetFile file;
    EXPECT_EQ(file.ReadColorFile(Write(c.text)), 0) << c.what;
    EXPECT_EQ(file.m_nCount, 0) << c.what;
  }
  EXPECT_EQ(m_file.ReadColorFile(""), 0);
  EXPECT_EQ(m_file.ReadColorFile(m_dir.File("missing.clr")), 0);
}

TEST_F(ChannelSetFileTest, AReadKeepsNothingOfTheFileReadBefore)
{
  ASSERT_EQ(m_file.ReadColorFile(Write(kVer3)), 1);
  // Stops before the paper: its fields are this file's (none), not kVer3's.
  ASSERT_EQ(m_file.ReadColorFile(Write("Ver3 Q 1 ED M y n")), 1);
  EXPECT_EQ(m_file.m_strPrinter, "Q");
  EXPECT_EQ(m_file.ItemTexts(), (std::vector<std::string>{"M"}));
  EXPECT_DOUBLE_EQ(m_file.m_dPaperBase, 0.0);
  EXPECT_DOUBLE_EQ(m_file.m_dPaperL, 0.0);
  EXPECT_EQ(m_file.m_records[1].name, "N");

  // Loaded again so that the refused read below has old channels to clear.
  ASSERT_EQ(m_file.ReadColorFile(Write(kVer3)), 1);
  EXPECT_EQ(m_file.ReadColorFile(Write("Ver3 P 2 ErrorDiffusion C y n")), 0);
  EXPECT_EQ(m_file.m_nCount, 0);
  // With a count of 0 both indices are out of range and are left out, so the header shows 0
  // channels and only the zero paper line follows.
  EXPECT_EQ(m_file.Format({0, 1}), "Ver3\r\n\t0\r\nErrorDiffusion\r\n"
                                   "      0.0000       0.0000       0.0000       0.0000\r\n");
}

TEST_F(ChannelSetFileTest, TwoChannelsOfOneNameAreListedApartAndBothSurviveAnUnchangedSave)
{
  ASSERT_EQ(m_file.ReadColorFile(Write("Ver2 P 3 ED K y y C y n k y n 90 0 0 "
                                       "1 1 1 1 20 0 0  1 1 1 1 50 -30 -30  1 0.8 1 0.8 40 0 0")),
            1);
  EXPECT_DOUBLE_EQ(m_file.m_dPaperBase, 0.0);
  // Names are compared without regard to case, so k clashes with K and gets its position, counted
  // from 1, added to its label.
  EXPECT_EQ(m_file.ItemTexts(), (std::vector<std::string>{"K", "C", "k (3)"}));
  const std::string text = m_file.Format({0, 1, 2});
  // The two rows differ in lightness, 20 and 40. Looking records up by name instead of index would
  // write one of them twice.
  EXPECT_NE(text.find("      1.0000       1.0000      20.0000"), std::string::npos);
  EXPECT_NE(text.find("      1.0000       0.8000      40.0000"), std::string::npos);
}

TEST_F(ChannelSetFileTest, AnUnreadableNumberEndsTheReadingAndTheRestKeepsItsValue)
{
  // The x stands where the second step's first number belongs. The step count was already read and
  // stays 2, the first step is complete, and the second keeps its zeros.
  ASSERT_EQ(m_file.ReadColorFile(Write("Ver3 P 1 ED K y y 0.1 90 0 0 2 1.5 0.5 0.7 70 0 0 x")), 1);
  const CHANNELSETRECORD& k = m_file.m_records[0];
  EXPECT_EQ(k.steps, 2);
  EXPECT_DOUBLE_EQ(k.values[0][1], 0.7);
  EXPECT_DOUBLE_EQ(k.values[1][0], 0.0);
}

TEST_F(ChannelSetFileTest, AFileThatCannotBeCreatedIsReported)
{
  ASSERT_EQ(m_file.ReadColorFile(Write(kVer3)), 1);
  // A missing folder and an empty path give the same -1, even with valid channels loaded.
  EXPECT_EQ(m_file.WriteColorFile(m_dir.File("no/such/folder.clr"), {0, 1}), -1);
  EXPECT_EQ(m_file.WriteColorFile("", {0, 1}), -1);
}

} // namespace
