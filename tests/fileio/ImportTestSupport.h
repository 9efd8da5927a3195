#pragma once
// What the import tests (colour-managed TIFF, JPEG, Photoshop) share: outside
// programs that skip a test when missing, the shipped profiles, and the
// largest difference of two images' bytes.
#include "tests/fileio/ImageFileTestSupport.h"
#include "tests/support/SourceTree.h"

#include <cstdlib>
#include <filesystem>

// Skips the test, with the reason, when an outside program is missing.
#define SKIP_WITHOUT(tool)                                                                                         \
  do                                                                                                               \
  {                                                                                                                \
    if (!FileExists(tool))                                                                                         \
      GTEST_SKIP() << "outside program " << (tool) << " is missing (scripts/deps.sh installs it)";                \
  } while (0)

inline std::string Q(const std::string& s)
{
  return "'" + s + "'";
}

// The source tree's resources folder: the program folder of the tests that
// need the profiles shipped beside the program.
inline std::string ResourcesFolder()
{
  return ShippedResource();
}

// The largest difference of two equally long byte arrays; 256 when their
// lengths differ.
inline int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
  if (a.size() != b.size())
    return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}
