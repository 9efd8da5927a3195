// Lab to printer ink through a CMYK output profile's own transform, checked
// against Little CMS's command-line calculator on the same profile: every
// ink within one step of 255. (An optimised transform misses it by up to 11
// steps, inside the gamut too.)
#include "color/IccProfile.h"
#include "platform/core/Types.h"
#include "tests/support/TempDir.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ShippedCmyk()
{
  return ShippedResource("profile/output/DefaultCMYK.icm");
}

// transicc's inks, percent, one line of four per input line.
std::vector<double> Transicc(const std::string& profile, const std::string& input, const TempDir& dir)
{
  const std::string in = dir.File("lab.txt"), out = dir.File("cmyk.txt");
  std::ofstream(in) << input;
  const std::string command = "/usr/bin/transicc -n -t 0 -i '*Lab' -o '" + profile + "' < '" + in + "' > '" + out +
                              "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream result(out);
  std::vector<double> values;
  for (double v; result >> v;)
    values.push_back(v);
  return values;
}

} // namespace

TEST(LabToDeviceTest, OutputProfileInksMatchTransicc)
{
  TempDir dir;
  COutputIccProfile cmyk;
  ASSERT_EQ(cmyk.Open(ShippedCmyk()), 1);
  ASSERT_EQ(cmyk.CreateLabTransforms(TYPE_CMYK_8, 0, 2), 1);

  std::ostringstream input;
  std::vector<unsigned short> lab;
  for (double L = 0; L <= 100; L += 12.5)
    for (double a = -80; a <= 80; a += 32)
      for (double b = -80; b <= 80; b += 32)
      {
        input << L << ' ' << a << ' ' << b << '\n';
        unsigned short one[3];
        LabToLab16(L, a, b, one);
        lab.insert(lab.end(), one, one + 3);
      }
  const int count = static_cast<int>(lab.size() / 3);
  std::vector<BYTE> ink(static_cast<std::size_t>(count) * 4);
  cmyk.LabToDevice(lab.data(), ink.data(), count);

  const std::vector<double> expected = Transicc(ShippedCmyk(), input.str(), dir);
  ASSERT_EQ(expected.size(), ink.size());
  for (std::size_t i = 0; i < ink.size(); ++i)
    EXPECT_NEAR(ink[i], expected[i] * 255.0 / 100.0, 1.0) << "colour " << i / 4 << " ink " << i % 4;
}
