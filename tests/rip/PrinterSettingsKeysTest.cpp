// The keys the printer settings dialogs write on OK: each dialog's key table,
// and refusals that leave the profile as it was.
#include "rip/PrinterSettingsKeys.h"
#include "tests/rip/PrinterTestSupport.h"

#include <filesystem>

namespace {

// Runs the save functions of the printer dialogs against a real profile and checks what they leave
// in it. PrinterTest points the profile at orvo.ini in the test's own folder, so tests built on
// this class share no keys. Successful saves are read back key by key through Key; refused ones
// are checked by comparing the whole text from Profile before and after, which would also show a
// stray key. The list entry test at the end needs no profile and stands outside the class.
class PrinterSettingsKeysTest : public PrinterTest
{
protected:
  static std::string Key(const char* section, const char* key) { return GetProfileString(section, key, "<none>"); }
  std::string Profile() const
  {
    return std::filesystem::exists(m_dir.File("orvo.ini")) ? ReadText(m_dir.File("orvo.ini")) : "";
  }
};

TEST_F(PrinterSettingsKeysTest, PrinterSetWritesThePrinterPortAndTheColourFilesInks)
{
  const std::string clr = WriteText("k.clr", "ver3 QPrint 3 Diffusion\nK y y\nC n n\nLK y y\n95 0 0\n");
  PRINTERSETVALUES values{"QPrint", "NIC", "10.0.0.7", 9101, clr, TRUE, "Q1"};
  ASSERT_EQ(SavePrinterSet(values), PrinterSetResult::Written);
  // InkName3 is listed to show that the ink keys stop after the file's three inks, numbered from
  // 0.
  const struct
  {
    const char* section;
    const char* key;
    std::string value;
  } expected[] = {
    {"DigitalPrinter", "PrinterName", "QPrint"},   {"DigitalPrinter", "PrinterIPAddress", "10.0.0.7"},
    {"DigitalPrinter", "PrinterPortNumber", "9101"}, {"QPrint", "PrinterPortName", "NIC"},
    {"QPrint", "ColorFileDir", clr},               {"QPrint", "DensitySelector", "1"},
    {"QPrint", "Model", "Q1"},                     {"QPrint", "InkName0", "K"},
    {"QPrint", "InkUsed0", "1"},                   {"QPrint", "InkName1", "C"},
    {"QPrint", "InkUsed1", "0"},                   {"QPrint", "InkName2", "LK"},
    {"QPrint", "InkUsed2", "1"},                   {"QPrint", "TextColorInkNo", "2"}, // the last text ink
    {"QPrint", "InkName3", "<none>"},
  };
  for (const auto& e : expected)
    EXPECT_EQ(Key(e.section, e.key), e.value) << e.section << "/" << e.key;

  // Without a colour file or a model: no ink keys, the model kept.
  ASSERT_EQ(SavePrinterSet({"Epson_Stylus_Photo_750", "LPT1", "", 9100, "", FALSE, ""}), PrinterSetResult::Written);
  EXPECT_EQ(Key("Epson_Stylus_Photo_750", "ColorFileDir"), "");
  EXPECT_EQ(Key("Epson_Stylus_Photo_750", "InkName0"), "<none>");
  EXPECT_EQ(Key("Epson_Stylus_Photo_750", "Model"), "<none>");
  EXPECT_EQ(Key("Epson_Stylus_Photo_750", "DensitySelector"), "0");

  // No printer selected (a colour file of a printer not installed clears
  // the list): the printer chosen before stays, no section without a name.
  ASSERT_EQ(SavePrinterSet({"", "LPT2", "10.0.0.8", 9102, "", TRUE, ""}), PrinterSetResult::Written);
  // An empty name does not refuse the save: the name stays, while the address below still changes.
  EXPECT_EQ(Key("DigitalPrinter", "PrinterName"), "Epson_Stylus_Photo_750");
  EXPECT_EQ(Key("DigitalPrinter", "PrinterIPAddress"), "10.0.0.8");
  EXPECT_EQ(Profile().find("[]"), std::string::npos);
}

TEST_F(PrinterSettingsKeysTest, PrinterSetRefusingItsColourFileWritesNothing)
{
  // A stored name gives the snapshot content, so a refused save that replaced it would show.
  Set("DigitalPrinter", "PrinterName", "Old");
  const std::string before = Profile();
  // The count and the ink lines agree at 11, so the file fails for its number of inks and not for
  // being cut short.
  std::string eleven = "Ver2 QPrint 11 D\n";
  for (int c = 0; c < 11; ++c)
    eleven += "K y n\n";
  const struct
  {
    std::string file;
    PrinterSetResult result;
  } cases[] = {
    {WriteText("eleven.clr", eleven), PrinterSetResult::TooManyChannels},
    {m_dir.File("missing.clr"), PrinterSetResult::ColorFileUnreadable},
    {WriteText("short.clr", "QPrint 3 D\nK y n\n"), PrinterSetResult::ColorFileUnreadable},
    {WriteText("word.clr", "QPrint three D\n"), PrinterSetResult::ColorFileUnreadable},
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(SavePrinterSet({"QPrint", "NIC", "10.0.0.7", 9101, c.file, TRUE, "Q1"}), c.result) << c.file;
    EXPECT_EQ(Profile(), before) << c.file;
  }
}

TEST_F(PrinterSettingsKeysTest, OutputSizeAdjustStoresSixDecimalsAndRefusesZeroSoftOrOutputSizes)
{
  // The size adjust calls take no printer name; their keys go to the section of the printer
  // selected here.
  UsePrinter("QPrint");
  const OUTPUTSIZEADJUST fresh = LoadOutputSizeAdjust();
  EXPECT_EQ(fresh.dSoftWidth, 100);
  EXPECT_EQ(fresh.dTrueLength, 100);

  // The order is soft width, true width, soft length, true length. 99.5 and 101.25 differ so that
  // a swap of width and length would show.
  ASSERT_TRUE(SaveOutputSizeAdjust({100, 99.5, 100, 101.25}));
  EXPECT_EQ(Key("QPrint", "SizeAdjustSoftWidth"), "100.000000");
  EXPECT_EQ(Key("QPrint", "SizeAdjustTrueWidth"), "99.500000");
  EXPECT_EQ(Key("QPrint", "SizeAdjustTrueLength"), "101.250000");
  EXPECT_EQ(LoadOutputSizeAdjust().dTrueWidth, 99.5);

  const std::string before = Profile();
  // Zero stands in each of the four fields in turn, so a field left out of the check would be
  // noticed.
  const OUTPUTSIZEADJUST refused[] = {
    {0, 100, 100, 100}, {100, 0, 100, 100}, {100, 100, 0, 100}, {100, 100, 100, 0},
    {-1, 100, 100, 100}, {100, 100, 100, 100000001},
  };
  for (const OUTPUTSIZEADJUST& v : refused)
  {
    EXPECT_FALSE(SaveOutputSizeAdjust(v)) << v.dSoftWidth << " " << v.dTrueWidth << " " << v.dSoftLength;
    EXPECT_EQ(Profile(), before);
  }
}

TEST_F(PrinterSettingsKeysTest, FilePrinterReadsItsResolutionTextAndTakesOneToTenChannels)
{
  const struct
  {
    const char* text;
    BOOL ok;
    int h, v;
  } resolutions[] = {
    {"360", TRUE, 360, 360},   {"360 X 370", TRUE, 360, 370}, {"180x185", TRUE, 180, 185},
    {"1440", TRUE, 1440, 1440}, {"", FALSE, 0, 0},            {"X 360", FALSE, 0, 0},
    {"360 X", FALSE, 0, 0},    {"0", FALSE, 0, 0},
  };
  for (const auto& r : resolutions)
  {
    // A refused text must leave 0 in both: "360 X" may not leave its 360 in h.
    int h = 0, v = 0;
    EXPECT_EQ(ParseFilePrinterResolution(r.text, h, v), r.ok) << r.text;
    if (r.ok)
    {
      // Equal axes shorten to one number, others get the spaced form: "180x185" comes back as "180
      // X 185".
      EXPECT_EQ(FormatFilePrinterResolution(h, v),
                r.h == r.v ? std::to_string(r.h) : std::to_string(r.h) + " X " + std::to_string(r.v));
    }
    EXPECT_EQ(h, r.h);
    EXPECT_EQ(v, r.v);
  }

  UsePrinter("Group_File_Printer");
  const std::string before = Profile();
  // 0 and 11 lie just outside the accepted range; the save of 10 below is its upper end.
  for (int channels : {0, 11, 100})
  {
    EXPECT_FALSE(SaveFilePrinterSet({"Paper", "360", channels, TRUE})) << channels;
    EXPECT_EQ(Profile(), before);
  }
  ASSERT_TRUE(SaveFilePrinterSet({"Paper", "360 X 370", 10, FALSE}));
  // MediaWidth and MediaLength are not among the values passed in; the save supplies 2200 and
  // 10000 itself.
  const char* keys[][2] = {{"Media", "Paper"},     {"HorResolution", "360"}, {"VerResolution", "370"},
                           {"ColorCount", "10"},   {"MediaWidth", "2200"},   {"MediaLength", "10000"},
                           {"Compression", "0"}};
  for (const auto& k : keys)
    EXPECT_EQ(Key("Group_File_Printer", k[0]), k[1]) << k[0];
}

} // namespace

namespace {

TEST(PrinterListEntries, AStoredNamePicksTheExactEntryBeforeALongerOne)
{
  // The longer name comes first on purpose: "mutoh" also begins entry 0, yet must give 1. "Mutoh8"
  // has no exact entry and falls back to the one it begins, 0. The reverse does not count:
  // "QPrint2" is longer than "QPrint" and gives -1.
  const std::vector<std::string> entries = {"Mutoh8000", "Mutoh", "MiMaki_Tx_1600S", "QPrint"};
  const struct
  {
    const char* name;
    int entry;
  } cases[] = {{"mutoh", 1}, {"Mutoh8", 0}, {"MUTOH8000", 0}, {"mimaki", 2}, {"Epson", -1}, {"QPrint2", -1}};
  for (const auto& c : cases)
    EXPECT_EQ(FindListEntry(entries, c.name), c.entry) << c.name;
  EXPECT_TRUE(IsDriverLibraryPrinter("QPrint"));
  EXPECT_FALSE(IsDriverLibraryPrinter("qprint")); // kinds go by the exact name
  EXPECT_FALSE(IsDriverLibraryPrinter("Mutoh8000"));
}

} // namespace
