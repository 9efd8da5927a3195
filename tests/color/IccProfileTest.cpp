// The ICC profile holder and the Little CMS wrapper: opening by name (also
// "none" and names in another case), the device-class tests of the three
// kinds, descriptions, the Lab transforms with the version-2 16-bit Lab
// encoding, and the shipped default profiles.
#include "color/IccProfile.h"
#include "platform/core/Types.h"
#include "tests/support/TempDir.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace {

std::string Shipped(const std::string& relative)
{
  return ShippedResource("profile/" + relative);
}

const std::string kMonitor = "monitor/sRGB Color Space Profile.icm";
const std::string kInput = "input/sRGB Color Space Profile.icm";
const std::string kCmyk = "output/DefaultCMYK.icm";

// A profile written by Little CMS with the given device-description texts.
std::string SaveNamedProfile(const std::string& path, const char* manufacturer, const char* model,
                             const char* description)
{
  // Start from the built-in sRGB profile, so the file is a complete, openable profile and only the
  // three texts differ between callers.
  cmsHPROFILE h = cmsCreate_sRGBProfile();
  // Only the first element spells out std::pair; the list type is deduced from it and the other
  // two braces are converted to that type.
  for (auto [tag, text] : {std::pair{cmsSigDeviceMfgDescTag, manufacturer}, {cmsSigDeviceModelDescTag, model},
                           {cmsSigProfileDescriptionTag, description}})
  {
    if (!text)
    {
      cmsWriteTag(h, tag, nullptr); // removes the tag
      continue;
    }
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", text);
    cmsWriteTag(h, tag, mlu);
    // cmsWriteTag stored its own copy of the text, so this one has to be freed here, before the
    // profile is saved.
    cmsMLUfree(mlu);
  }
  cmsSaveProfileToFile(h, path.c_str());
  cmsCloseProfile(h);
  return path;
}

} // namespace

// L is clamped to 0..100 and scaled by 652.8, so 50 gives 32640 and 120 gives 65280, not 65535.
// The other two channels are (value + 128) * 256, held to 0..65535: -20 gives 108 * 256 = 27648,
// 30 gives 158 * 256 = 40448, and 127.9961 just reaches 65535.
TEST(IccProfileTest, LabToLab16EncodesTheVersion2LabAndClampsEveryChannel)
{
  // Converting NaN to an integer is undefined in C++, so the expected zeros require it to be
  // caught before the cast.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct
  {
    double L, a, b;
    unsigned short want[3];
  } cases[] = {
    {50, -20, 30, {32640, 27648, 40448}},
    {120, -200, 300, {65280, 0, 65535}},
    {100, 0, 0, {65280, 32768, 32768}},
    {0, 127.9961, -128, {0, 65535, 0}},
    {-5, 500, -500, {0, 65535, 0}},
    {nan, nan, nan, {0, 0, 0}},
  };
  for (const auto& c : cases)
  {
    unsigned short out[3];
    LabToLab16(c.L, c.a, c.b, out);
    EXPECT_EQ(out[0], c.want[0]) << c.L << " " << c.a << " " << c.b;
    EXPECT_EQ(out[1], c.want[1]) << c.L << " " << c.a << " " << c.b;
    EXPECT_EQ(out[2], c.want[2]) << c.L << " " << c.a << " " << c.b;
  }
}

TEST(IccProfileTest, NamesThatMeanNoProfileOpenNothingAndAFileOfThatNameOpens)
{
  TempDir dir;
  CIccProfile p;
  for (const char* none : {"", "none", "NONE", "None"})
  {
    EXPECT_EQ(p.Open(none), 0) << none;
    EXPECT_EQ(p.m_hProfile, nullptr);
  }
  std::filesystem::copy_file(Shipped(kMonitor), dir.File("none.icm"));
  EXPECT_EQ(p.Open(dir.File("none.icm")), 1);
  EXPECT_NE(p.m_hProfile, nullptr);

  // Missing and damaged files: 0, and every query answers as for no profile.
  std::ofstream(dir.File("junk.icm")) << "not a profile at all";
  // The holder still has the profile from none.icm when this loop starts, so the checks also show
  // that a failed Open drops the previous profile instead of leaving it in use.
  for (const std::string& bad : {dir.File("absent.icm"), dir.File("junk.icm")})
  {
    EXPECT_EQ(p.Open(bad), 0) << bad;
    EXPECT_EQ(p.GetDeviceClass(), -1);
    EXPECT_EQ(p.GetColorSpace(), -1);
    EXPECT_EQ(p.GetDescription(), "");
    EXPECT_EQ(p.CreateLabTransforms(TYPE_RGB_8, 0, 3), 0);
  }
}

TEST(IccProfileTest, ProfileNamesAreMatchedWithoutRegardToCase)
{
  CIccProfile p;
  // Directory names, file name and extension all differ in case from the shipped file, so each
  // path component has to be matched, not just the last one.
  std::string root = SourceRoot() + "/RESOURCES/Profile/OUTPUT/defaultcmyk.ICM";
  EXPECT_EQ(p.Open(root), 1);
  EXPECT_EQ(p.GetColorSpace(), static_cast<int>(cmsSigCmykData));
  // Separators written the other way find the file too.
  std::string backslashed = SourceRoot() + "/resources/profile\\output\\DefaultCMYK.icm";
  // The result is the path as spelled on disk, not as asked for, which is why it can be compared
  // with the shipped path directly.
  EXPECT_EQ(FindFileNoCase(backslashed), Shipped(kCmyk));
  // An empty string means not found.
  EXPECT_EQ(FindFileNoCase(SourceRoot() + "/resources/profile/output/Missing.icm"), "");
}

TEST(IccProfileTest, EachKindIsValidOnlyForItsOwnDeviceClass)
{
  CIccProfile plain;
  CInputIccProfile input;
  CMonitorIccProfile monitor;
  COutputIccProfile output;
  // Everything is called through base pointers, so the verdict has to come from the kind of the
  // holder and not from the static type. The plain holder names no class of its own and is valid
  // for none of these rows.
  CIccProfile* holders[] = {&plain, &input, &monitor, &output};
  // Rows: the profile opened; columns: plain, input, monitor, output.
  struct
  {
    std::string file;
    int valid[4];
  } cases[] = {
    {"", {0, 0, 0, 0}},
    {kInput, {0, 1, 0, 0}},
    {kMonitor, {0, 0, 1, 0}},
    {kCmyk, {0, 0, 0, 1}},
  };
  for (const auto& c : cases)
    for (int i = 0; i < 4; ++i)
    {
      // The holders are reused from row to row, so each Open also has to replace what the row
      // before left behind. In the first row nothing has been opened yet and the empty name keeps
      // it that way.
      holders[i]->Open(c.file.empty() ? "" : Shipped(c.file));
      EXPECT_EQ(holders[i]->IsValid() != 0, c.valid[i] != 0) << c.file << " holder " << i;
    }

  // An output holder can make any profile a printer profile, in memory only.
  output.Open(Shipped(kMonitor));
  EXPECT_FALSE(output.IsValid());
  output.ApplyDeviceClass();
  EXPECT_TRUE(output.IsValid());
  // Reading the same file again as a monitor profile shows that the class change made in the
  // output holder did not reach the disk.
  monitor.Open(Shipped(kMonitor));
  EXPECT_TRUE(monitor.IsValid());
  monitor.ApplyDeviceClass(); // does nothing for the other kinds
  EXPECT_TRUE(monitor.IsValid());
}

TEST(IccProfileTest, DescriptionsFollowTheProductNameRule)
{
  TempDir dir;
  struct
  {
    // A null text means the tag is missing from the profile, not that it is empty.
    const char *manufacturer, *model, *description, *want;
  } cases[] = {
    {nullptr, nullptr, "Plain Description", "Plain Description"},
    {"Maker", "Printer 9", "ignored", "Printer 9 - Maker"},
    {nullptr, "Printer 9", "ignored", "Printer 9"},
    {"Makerson Inc", "Makerson Model X", "ignored", "Makerson Model X"}, // the model names its maker
    {"Maker", "A model name that is longer than thirty letters", "x", "A model name that is longer than thirty letters"},
    {nullptr, nullptr, nullptr, "{no name}"},
  };
  int n = 0;
  // The model comes first and " - maker" is appended to it, unless the maker is missing, the model
  // already starts with the maker's first word, or the model is a long one. The profile
  // description is used when there is neither model nor maker, and "{no name}" when that is
  // missing too.
  for (const auto& c : cases)
  {
    CIccProfile p;
    // The counter gives each case its own file, so no case can read the texts of an earlier one.
    std::string path = SaveNamedProfile(dir.File("p" + std::to_string(n++) + ".icc"), c.manufacturer, c.model,
                                        c.description);
    ASSERT_EQ(p.Open(path), 1);
    EXPECT_EQ(p.GetDescription(), c.want);
  }
  CIccProfile shipped;
  shipped.Open(Shipped(kCmyk));
  EXPECT_EQ(shipped.GetDescription(), "Default CMYK");
}

TEST(IccProfileTest, LabTransformsUseTheVersion2EncodingAndSurviveAnotherOpen)
{
  CMonitorIccProfile rgb;
  ASSERT_EQ(rgb.Open(Shipped(kMonitor)), 1);
  // The last argument is a bit mask: 1 builds the transform to Lab, 2 the one from Lab, 3 both.
  // Values without a valid bit, or outside the mask, are refused and leave both handles alone.
  for (int which : {0, 4, -1})
    EXPECT_EQ(rgb.CreateLabTransforms(TYPE_RGB_8, 0, which), 0) << which;
  EXPECT_EQ(rgb.m_hToLab, nullptr);
  ASSERT_EQ(rgb.CreateLabTransforms(TYPE_RGB_8, 0, 3), 1);
  ASSERT_NE(rgb.m_hToLab, nullptr);
  ASSERT_NE(rgb.m_hFromLab, nullptr);

  // White and black of the device are L 100 (65280) and L 0 with neutral a, b.
  const BYTE white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  unsigned short lab[3];
  cmsDoTransform(rgb.m_hToLab, white, lab, 1);
  EXPECT_NEAR(lab[0], 65280, 2);
  // One unit of a or b is 256 steps, so 64 allows a quarter of a unit. The 2 steps allowed for L
  // are about 0.003.
  EXPECT_NEAR(lab[1], 32768, 64);
  EXPECT_NEAR(lab[2], 32768, 64);
  cmsDoTransform(rgb.m_hToLab, black, lab, 1);
  EXPECT_NEAR(lab[0], 0, 2);

  // Two pixels of three channels each, white first and red second; the count given to LabToDevice
  // is in pixels, not in values.
  unsigned short in[6];
  LabToLab16(100, 0, 0, in);
  LabToLab16(54.29, 80.8, 69.89, in + 3); // sRGB red under D50
  BYTE out[6] = {};
  rgb.LabToDevice(in, out, 2);
  EXPECT_GE(out[0], 254);
  EXPECT_GE(out[1], 254);
  EXPECT_GE(out[2], 254);
  EXPECT_GE(out[3], 250);
  EXPECT_LE(out[4], 20);
  EXPECT_LE(out[5], 20);

  // Rebuilding only one direction keeps the other; another profile keeps both.
  cmsHTRANSFORM fromLab = rgb.m_hFromLab;
  ASSERT_EQ(rgb.CreateLabTransforms(TYPE_RGB_8, 0, 1), 1);
  EXPECT_EQ(rgb.m_hFromLab, fromLab);
  // A Little CMS transform does not need its profile once it is built. The holder now has a CMYK
  // profile open, yet LabToDevice still yields RGB until CreateLabTransforms is called again.
  rgb.Open(Shipped(kCmyk));
  EXPECT_EQ(rgb.m_hFromLab, fromLab);
  BYTE again[3] = {};
  rgb.LabToDevice(in, again, 1);
  EXPECT_GE(again[0], 254);
}

TEST(IccProfileTest, TheDefaultCmykProfileMapsPaperInksAndBlackAsExpected)
{
  COutputIccProfile cmyk;
  ASSERT_EQ(cmyk.Open(Shipped(kCmyk)), 1);
  ASSERT_TRUE(cmyk.IsValid());
  ASSERT_EQ(cmyk.CreateLabTransforms(TYPE_CMYK_8, 0, 3), 1);
  unsigned short lab[9];
  LabToLab16(100, 0, 0, lab);
  LabToLab16(0, 0, 0, lab + 3);
  LabToLab16(50, 0, 0, lab + 6);
  // Three pixels of four inks in the order C, M, Y, K, so the black of pixel p is at p * 4 + 3: 7
  // for the black patch and 11 for the grey one.
  BYTE ink[12];
  cmyk.LabToDevice(lab, ink, 3);
  for (int c = 0; c < 4; ++c)
    EXPECT_LE(ink[c], 2) << "paper needs no ink, channel " << c;
  EXPECT_GE(ink[7], 250) << "black is black ink";
  EXPECT_GT(ink[11], 0) << "mid grey takes some black";

  // Cyan alone: blue-green, no red.
  const BYTE cyan[4] = {255, 0, 0, 0};
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM toRgb = lcms1::CreateTransform(cmyk.m_hProfile, TYPE_CMYK_8, srgb, TYPE_RGB_8, 0, 0);
  ASSERT_NE(toRgb, nullptr);
  BYTE rgb[3];
  cmsDoTransform(toRgb, cyan, rgb, 1);
  EXPECT_LE(rgb[0], 3);
  EXPECT_GE(rgb[1], 250);
  EXPECT_GE(rgb[2], 250);
  // The transform and the sRGB profile were created here and are released here. The CMYK handle
  // belongs to its holder and must not be closed.
  cmsDeleteTransform(toRgb);
  cmsCloseProfile(srgb);
}

TEST(IccProfileTest, WrapperMapsTheOldLabFormatAndBuildsOldGammaTables)
{
  // Only the old 16-bit Lab constant is translated; other formats, 8-bit Lab included, pass
  // through unchanged.
  EXPECT_EQ(lcms1::MapFormat(lcms1::TYPE_Lab_16_V1), static_cast<cmsUInt32Number>(TYPE_LabV2_16));
  EXPECT_EQ(lcms1::MapFormat(TYPE_RGB_8), static_cast<cmsUInt32Number>(TYPE_RGB_8));
  EXPECT_EQ(lcms1::MapFormat(TYPE_Lab_8), static_cast<cmsUInt32Number>(TYPE_Lab_8));

  auto linear = lcms1::BuildGamma(256, 1.0);
  ASSERT_EQ(linear.size(), 256u);
  EXPECT_EQ(linear[0], 0);
  // Entry i is (i / (count - 1)) ^ gamma * 65535, rounded. With 256 linear entries the step is
  // 65535 / 255 = 257.
  EXPECT_EQ(linear[1], 257);
  EXPECT_EQ(linear[255], 65535);
  auto g22 = lcms1::BuildGamma(3, 2.2);
  ASSERT_EQ(g22.size(), 3u);
  // The middle of three entries is 0.5 ^ 2.2 * 65535, about 14262.9, rounded to 14263.
  EXPECT_EQ(g22[1], static_cast<std::uint16_t>(std::floor(std::pow(0.5, 2.2) * 65535 + 0.5)));
  // A single entry would make count - 1 zero, so it gives an empty table, as does a gamma of 0.
  EXPECT_TRUE(lcms1::BuildGamma(1, 2.2).empty());
  EXPECT_TRUE(lcms1::BuildGamma(256, 0).empty());
}
