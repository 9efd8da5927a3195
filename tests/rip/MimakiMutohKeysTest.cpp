// The Mimaki and Mutoh settings without a window: the lists that follow one
// another, the keys OK writes, and a refused OK that leaves the profile as it
// was.
#include "rip/MimakiMutohKeys.h"
#include "tests/rip/PrinterTestSupport.h"

#include <filesystem>

namespace {

class MimakiMutohKeysTest : public PrinterTest
{
protected:
  static std::string Key(const std::string& section, const char* key)
  {
    return GetProfileString(section.c_str(), key, "<none>");
  }
  // Returns the whole ini file as text, or "" while there is none, so that two calls can be
  // compared even before the first write.
  std::string Profile() const
  {
    return std::filesystem::exists(m_dir.File("orvo.ini")) ? ReadText(m_dir.File("orvo.ini")) : "";
  }
  // Uses EXPECT, so one wrong key does not hide the others; the message names the section and key
  // because the failure is reported from this shared loop.
  void ExpectKeys(const std::string& section, const std::vector<std::pair<const char*, const char*>>& keys)
  {
    for (const auto& [key, value] : keys)
      EXPECT_EQ(Key(section, key), value) << section << "/" << key;
  }
};

TEST_F(MimakiMutohKeysTest, MimakiBandsDecideTheResolutionsAndKeepTheSelectedOne)
{
  const struct
  {
    const char* band;
    std::vector<std::string> items;
    bool enabled;
  } bands[] = {
    {"High Speed", {"180", "360", "720"}, true},
    {"8 Division & Standard Speed", {"360", "720"}, true},
    {"4 Division & Standard Speed", {"360", "720"}, true},
    {"2 Division & Standard Speed", {"360"}, true},
    {"Control Panel", {"360"}, false},
    {"", {"360"}, false},
    {"high speed", {"360"}, false}, // bands compare exactly
  };
  for (const auto& row : bands)
  {
    const MIMAKIRESOLUTIONS r = MimakiResolutions(row.band);
    EXPECT_EQ(r.items, row.items) << row.band;
    EXPECT_EQ(r.bEnabled, row.enabled) << row.band;
  }
  // High Speed keeps 720; 2 Division then falls back to 360; a list without
  // 360 takes its first entry.
  EXPECT_EQ(MimakiResolutionAfterRebuild(MimakiResolutions("High Speed").items, "720"), 2);
  EXPECT_EQ(MimakiResolutionAfterRebuild(MimakiResolutions("2 Division & Standard Speed").items, "720"), 0);
  // Index 1 is the "360" of {180, 360, 720}: a selection that is gone goes to 360 where the list
  // has it, not to the first entry.
  EXPECT_EQ(MimakiResolutionAfterRebuild(MimakiResolutions("High Speed").items, "1440"), 1);
  EXPECT_EQ(MimakiResolutionAfterRebuild({"180", "720"}, "1440"), 0);
}

TEST_F(MimakiMutohKeysTest, AStoredTextSelectsAnEqualThenAPrefixedEntryElseTheFirst)
{
  // "high" stands after "High Speed" on purpose. A search that took the first entry beginning with
  // the text would answer 1 for "HIGH"; the expected 2 shows that the whole list is searched for
  // an equal text first.
  const std::vector<std::string> items = {"2 Division & Standard Speed", "High Speed", "high"};
  EXPECT_EQ(SelectStoredText(items, "HIGH"), 2);  // equal, any case, before a longer one
  EXPECT_EQ(SelectStoredText(items, "high s"), 1); // begins with it, any case
  EXPECT_EQ(SelectStoredText(items, "Low"), 0);
  EXPECT_EQ(SelectStoredText(items, ""), 0);
}

TEST_F(MimakiMutohKeysTest, MimakiOkWritesItsKeysWithTheModelKeysOnlyForTheExactSection)
{
  MIMAKIVALUES values;
  values.strBand = "High Speed";
  values.nHorResolution = 720;
  values.nBiUniDirection = MIMAKI_CONTROL_PANEL;
  values.bCompression = FALSE;
  values.nOverPrinting = 9;
  values.dScanDryTime = 2.35;
  values.bFileDryPanel = TRUE;
  values.nFileDryTime = 5000; // not checked, not stored: the panel decides
  // Another printer, or the model's name in another case (first: sections
  // compare without case), gets no model keys.
  for (const char* section : {"mimaki_tx_1600s", "Tx"})
  {
    // Success is still reported for a section that gets no model keys; the ordinary keys such as
    // Band are written there all the same.
    ASSERT_EQ(SaveMimakiSet(MimakiModel::Tx1600S, section, values), MimakiRange::Valid);
    EXPECT_EQ(Key(section, "Band"), "High Speed");
    ExpectKeys(section, {{"ColorCount", "<none>"}, {"MediaWidth", "<none>"}, {"MediaLength", "<none>"}});
  }

  ASSERT_EQ(SaveMimakiSet(MimakiModel::Tx1600S, "MiMaki_Tx_1600S", values), MimakiRange::Valid);
  ExpectKeys("MiMaki_Tx_1600S", {{"Media", "Paper"},
                                 {"Band", "High Speed"},
                                 {"HorResolution", "720"},
                                 {"BiUniDirection", "-1"},
                                 {"Compression", "0"},
                                 {"OverPrinting", "9"},
                                 {"ScanDryTime", "23"},
                                 {"FileDryTime", "-1"},
                                 {"ColorCount", "7"},
                                 {"MediaWidth", "1600"},
                                 {"MediaLength", "8388607"}});

  // The struct still holds 9 and 2.35 from above. With the panel flags set, -1 must be stored in
  // place of those numbers.
  values.bOverPrintingPanel = TRUE;
  values.bScanDryPanel = TRUE;
  ASSERT_EQ(SaveMimakiSet(MimakiModel::Tx2_1600, "MiMaki_Tx2_1600", values), MimakiRange::Valid);
  ExpectKeys("MiMaki_Tx2_1600", {{"OverPrinting", "-1"}, {"ScanDryTime", "-1"}, {"ColorCount", "8"},
                                 {"MediaWidth", "1600"}, {"MediaLength", "8388607"}});
}

TEST_F(MimakiMutohKeysTest, ScanDryTimeIsStoredInWholeTenths)
{
  // The part below a tenth is cut off, not rounded: 2.35 gives 23 and 0.29 gives 2. Yet 2.3 must
  // give 23 and not 22, although a double cannot hold 2.3 exactly.
  const std::pair<double, int> cases[] = {{2.35, 23}, {2.3, 23}, {0.1, 1}, {9.9, 99}, {0.29, 2}, {0, 0}};
  for (const auto& [seconds, tenths] : cases)
    EXPECT_EQ(ScanDryTenths(seconds), tenths) << seconds;
}

TEST_F(MimakiMutohKeysTest, AnOutOfRangeMimakiValueWritesNothing)
{
  // One key stored beforehand gives the file a known content, so an overwritten value shows up as
  // well as an added key.
  Set("MiMaki_Tx_1600S", "OverPrinting", "3");
  const std::string before = Profile();
  // Each row puts one field out of range and keeps the other two acceptable, so the returned code
  // must name that field. For over-printing, 0 and 10 lie just outside 1 to 9.
  const struct
  {
    int over;
    double scan;
    int file;
    MimakiRange expected;
  } cases[] = {
    {0, 0, 0, MimakiRange::OverPrinting}, {10, 0, 0, MimakiRange::OverPrinting},
    {1, -0.1, 0, MimakiRange::ScanDryTime}, {1, 9.91, 0, MimakiRange::ScanDryTime},
    {1, 0, -1, MimakiRange::FileDryTime}, {1, 0, 1000, MimakiRange::FileDryTime},
  };
  for (const auto& c : cases)
  {
    MIMAKIVALUES values;
    values.nOverPrinting = c.over;
    values.dScanDryTime = c.scan;
    values.nFileDryTime = c.file;
    EXPECT_EQ(SaveMimakiSet(MimakiModel::Tx1600S, "MiMaki_Tx_1600S", values), c.expected);
    // Comparing the whole file also catches a save that writes its good fields before it reaches
    // the bad one.
    EXPECT_EQ(Profile(), before) << c.over << " " << c.scan << " " << c.file;
  }
}

TEST_F(MimakiMutohKeysTest, MimakiLoadShowsDefaultsAndControlPanelForNegativeTimings)
{
  // Nothing is stored in this section yet, so these are the defaults.
  const MIMAKIVALUES fresh = LoadMimakiSet("MiMaki_Tx_1600S");
  EXPECT_EQ(fresh.nHorResolution, 360);
  EXPECT_EQ(fresh.nBiUniDirection, MIMAKI_CONTROL_PANEL);
  EXPECT_TRUE(fresh.bCompression);
  EXPECT_FALSE(fresh.bOverPrintingPanel || fresh.bScanDryPanel || fresh.bFileDryPanel);
  EXPECT_EQ(fresh.nOverPrinting, 1);

  Set("M", "BiUniDirection", "-7"); // neither panel nor Bi: Uni
  Set("M", "OverPrinting", "-1");
  Set("M", "ScanDryTime", "-3");
  Set("M", "FileDryTime", "-1");
  // A negative timing sets its panel flag, and the number beside it returns to its default instead
  // of showing the negative: -3 gives 0 seconds, not -0.3.
  const MIMAKIVALUES panel = LoadMimakiSet("M");
  EXPECT_EQ(panel.nBiUniDirection, 1);
  EXPECT_TRUE(panel.bOverPrintingPanel && panel.bScanDryPanel && panel.bFileDryPanel);
  EXPECT_EQ(panel.nOverPrinting, 1);
  EXPECT_EQ(panel.dScanDryTime, 0);
  EXPECT_EQ(panel.nFileDryTime, 0);

  // The stored number counts tenths of a second, so 23 loads as 2.3; a time of 2.35 saved as 23
  // therefore comes back as 2.3. The file dry time is loaded unscaled.
  Set("M", "ScanDryTime", "23");
  Set("M", "FileDryTime", "120");
  EXPECT_DOUBLE_EQ(LoadMimakiSet("M").dScanDryTime, 2.3);
  EXPECT_EQ(LoadMimakiSet("M").nFileDryTime, 120);
}

TEST_F(MimakiMutohKeysTest, Mutoh8000DotsFollowTheResolution)
{
  const std::vector<std::string> five = {"Normal", "Variable", "Big_Dot", "Middle_Dot", "Small_Dot"};
  const std::vector<std::string> normal = {"Normal"};
  // Walks the offered list itself, so a resolution added there must also parse and have the right
  // dots.
  for (const std::string& text : Mutoh8000Resolutions())
  {
    int h = 0, v = 0;
    ASSERT_TRUE(ParseMutoh8000Resolution(text, h, v)) << text;
    EXPECT_EQ(Mutoh8000Dots(h, v), text == "720x720" || text == "360x360" ? five : normal) << text;
  }
  int h = 0, v = 0;
  // Unequal numbers show that the horizontal one comes first, which 720x720 could not.
  ASSERT_TRUE(ParseMutoh8000Resolution("720x360", h, v));
  EXPECT_EQ(std::make_pair(h, v), std::make_pair(720, 360));
  // In turn: no separator, an empty first number, an empty second one, a zero, and letters for a
  // number.
  for (const char* bad : {"720", "x360", "720x", "0x360", "720xabc"})
    EXPECT_FALSE(ParseMutoh8000Resolution(bad, h, v)) << bad;
}

TEST_F(MimakiMutohKeysTest, MutohDialogsWriteTheirKeysAndModelKeys)
{
  MUTOHVALUES values;
  // The pass text is stored under the key Band, as the expected lists below show.
  values.strPass = "2";
  values.strDot = "micro";
  values.nHorResolution = 720;
  values.nBiUniDirection = 1;
  values.bCompression = FALSE;
  SaveMutohSet("MUTOH", values); // first: sections compare without case
  ExpectKeys("MUTOH", {{"Dot", "micro"}, {"ColorCount", "<none>"}});
  // Saved from the same struct, yet VerResolution and Over_Printings stay unwritten here;
  // SaveMutoh8000Set stores both.
  SaveMutohSet("Mutoh", values);
  ExpectKeys("Mutoh", {{"Media", "Paper"},
                       {"Band", "2"},
                       {"Dot", "micro"},
                       {"HorResolution", "720"},
                       {"VerResolution", "<none>"},
                       {"BiUniDirection", "1"},
                       {"Compression", "0"},
                       {"Over_Printings", "<none>"},
                       {"ColorCount", "6"},
                       {"MediaWidth", "1600"},
                       {"MediaLength", "8388607"}});

  // The horizontal resolution of 720 is carried over from the first half of the test.
  values.strPass = "4";
  values.strDot = "Small_Dot";
  values.nVerResolution = 360;
  values.nBiUniDirection = 0;
  values.nOverPrintings = 3;
  // Takes no section name: the keys go to "Mutoh8000", model keys included.
  SaveMutoh8000Set(values);
  ExpectKeys("Mutoh8000", {{"Band", "4"},
                           {"Dot", "Small_Dot"},
                           {"HorResolution", "720"},
                           {"VerResolution", "360"},
                           {"BiUniDirection", "0"},
                           {"Over_Printings", "3"},
                           {"ColorCount", "8"},
                           {"MediaWidth", "2400"},
                           {"MediaLength", "8388607"}});
}

} // namespace
