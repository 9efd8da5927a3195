// The profile choice's lists without a window: the tables from the profile
// folders, the items, the stored value's selection, files chosen through
// "Open...", the values written, and what "default" stands for.
#include "color/ProfileChoice.h"
#include "color/SampleFile.h"
#include "platform/core/Profile.h"
#include "tests/color/ProfileFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Items = std::vector<std::string>;

class ProfileChoiceTest : public ::testing::Test
{
protected:
  // A file saved through these two helpers lands where Filled looks, since Fill gets the same
  // temporary root and profile/input and profile/output lie beneath it.
  std::string Input(const std::string& name) const { return m_dir.File("profile/input/" + name); }
  std::string Output(const std::string& name) const { return m_dir.File("profile/output/" + name); }
  // Each call reads the folders afresh into a new list, so files must be saved before the call,
  // and no selection or extra item carries over from an earlier list.
  CProfileChoiceList Filled(int kind) const
  {
    CProfileChoiceList list(kind);
    list.Fill(m_dir.Path());
    return list;
  }
  TempDir m_dir;
};

} // namespace

TEST_F(ProfileChoiceTest, EmptyFoldersGiveTheFixedItemsOnly)
{
  // The input folder exists but is empty, while the output folder is never made, so both an empty
  // and an absent folder must leave just the fixed items.
  std::filesystem::create_directories(Input(""));
  EXPECT_EQ(Filled(PROFILE_LIST_INPUT_RGB).Items(), (Items{"default", "Open..."}));
  EXPECT_EQ(Filled(PROFILE_LIST_INPUT_CMYK).Items(), (Items{"default", "none", "Open..."}));
  EXPECT_EQ(Filled(PROFILE_LIST_OUTPUT_CMYK).Items(), (Items{"default", "Open..."})); // no folder at all
}

TEST_F(ProfileChoiceTest, ProfilesJoinOnlyTheListsOfTheirColourSpace)
{
  // The two input files differ in extension and in its case, and both must be found. The items
  // show the description stored in the profile, not the file name. The stray RGB profile appears
  // in no list, because the RGB list takes from the input folder and the output list takes CMYK
  // alone.
  SaveCmykProfile(Input("press.ICC"), "Press CMYK");
  SaveRgbProfile(Input("camera.icm"), "Camera RGB");
  SaveRgbProfile(Output("screen.icm"), "Stray RGB");
  SaveCmykProfile(Output("printer.icm"), "Printer CMYK");
  std::ofstream(Output("broken.icm")) << "not a profile";

  EXPECT_EQ(Filled(PROFILE_LIST_INPUT_RGB).Items(), (Items{"default", "Camera RGB", "Open..."}));
  EXPECT_EQ(Filled(PROFILE_LIST_INPUT_CMYK).Items(), (Items{"default", "none", "Press CMYK", "Open..."}));
  EXPECT_EQ(Filled(PROFILE_LIST_OUTPUT_CMYK).Items(), (Items{"default", "Printer CMYK", "Open..."}));
}

TEST_F(ProfileChoiceTest, StoredValuesSelectTableWordsExtraOrDefault)
{
  // With one listed profile the CMYK input items are default 0, none 1, Press 2 and Open... 3, so
  // a file from outside the folder comes in as item 4.
  const std::string press = SaveCmykProfile(Input("press.icm"), "Press");
  const std::string outside = SaveCmykProfile(m_dir.File("elsewhere/proof.icm"), "Proof");
  const std::string rgb = SaveRgbProfile(m_dir.File("elsewhere/rgb.icm"), "RGB");
  struct
  {
    std::string stored;
    int item;
    std::string written;
  } cases[] = {
      {"NONE", 1, "none"},
      {"Default", 0, "default"},
      {press.substr(0, press.size() - 3) + "ICM", 2, press}, // the table's path, in its own case
      {outside, 4, outside},                                 // the extra item after "Open..."
      {rgb, 0, "default"},                                   // another colour space
      {m_dir.File("gone.icm"), 0, "default"},
      {"", 0, "default"},
  };
  for (const auto& c : cases)
  {
    // A fresh list per case keeps the extra item that the outside file adds from reaching the
    // cases after it.
    CProfileChoiceList list = Filled(PROFILE_LIST_INPUT_CMYK);
    const int item = list.SelectStored(c.stored);
    EXPECT_EQ(item, c.item) << c.stored;
    EXPECT_EQ(list.GetRemembered(), c.item) << c.stored;
    // ValueOf gives the string to store again, so a value that cannot be used turns into "default"
    // and a word such as "NONE" comes back in lower case.
    EXPECT_EQ(list.ValueOf(item), c.written) << c.stored;
  }
}

TEST_F(ProfileChoiceTest, OpenedFilesSelectTheTableReplaceTheExtraOrAreRefused)
{
  // Output lists have no "none", so the items are default 0, Printer 1 and Open... 2, and an
  // outside file becomes item 3.
  const std::string listed = SaveCmykProfile(Output("printer.icm"), "Printer");
  const std::string first = SaveCmykProfile(m_dir.File("a/first.icm"), "First");
  const std::string second = SaveCmykProfile(m_dir.File("a/second.icc"), "Second");
  const std::string rgb = SaveRgbProfile(m_dir.File("a/rgb.icm"), "RGB");
  CProfileChoiceList list = Filled(PROFILE_LIST_OUTPUT_CMYK);
  ASSERT_EQ(list.SelectStored("default"), 0);
  // The answer is 0 because that was the selection before the call.
  EXPECT_EQ(list.Choose(list.GetOpenItem()), 0) << "Open... is never accepted as a choice";

  EXPECT_EQ(list.ChooseFile(first), 3);
  EXPECT_EQ(list.ChooseFile(second), 3) << "a second outside file replaces the first";
  EXPECT_EQ(list.Items(), (Items{"default", "Printer", "Open...", "Second"}));
  EXPECT_EQ(list.ValueOf(3), second);

  std::string upper = listed;
  // "printer.icm" is 11 characters long, so this changes just the 7 letters of the name and leaves
  // folder and extension alone.
  upper.replace(upper.size() - 11, 7, "PRINTER");
  EXPECT_EQ(list.ChooseFile(upper), 1) << "a listed file selects its entry";
  // Going back to a listed entry keeps "Second" as the extra item, hence still four.
  EXPECT_EQ(list.Items().size(), 4u);

  EXPECT_EQ(list.ChooseFile(rgb), -1);
  // The refused RGB file leaves the remembered selection on the Printer entry chosen before it.
  EXPECT_EQ(list.GetRemembered(), 1);
  EXPECT_STREQ(list.WrongSpaceMessage(), "Not a CMYK profile!");
  EXPECT_STREQ(CProfileChoiceList(PROFILE_LIST_INPUT_RGB).WrongSpaceMessage(), "Not a RGB profile!");
}

TEST_F(ProfileChoiceTest, DefaultInAnyCaseIsTheShippedProfileForTheBlockMeasurement)
{
  const std::string folder = "/opt/orvo";
  SetProfilePath(m_dir.File("Orvo.ini"));
  for (const char* value : {"", "default", "DEFAULT", "Default"})
  {
    WriteProfileString(ICC_PROFILE_SECTION, OUTPUT_CMYK_PROFILE_KEY, value);
    EXPECT_EQ(BlockMeasureProfilePath(folder), "/opt/orvo/profile/output/DefaultCMYK.icm") << value;
  }
  // A value other than "default" or nothing is passed through as it stands, even though no such
  // file exists here.
  WriteProfileString(ICC_PROFILE_SECTION, OUTPUT_CMYK_PROFILE_KEY, "/p/x.icm");
  EXPECT_EQ(BlockMeasureProfilePath(folder), "/p/x.icm");
  SetProfilePath("");
  EXPECT_EQ(ResolveProfileSetting("Default", PROFILE_LIST_INPUT_RGB, folder),
            "/opt/orvo/profile/input/sRGB Color Space Profile.ICM");
  EXPECT_EQ(ResolveProfileSetting("none", PROFILE_LIST_INPUT_CMYK, folder), "none");
}
