#pragma once
// The data the program ships beside itself (resources/: the ink table, the
// default profiles, the error-diffusion selector file), as the tests, fuzz
// targets and benchmarks find it in the source tree.
//
// The tree is found from this header's own path. The build reaches the header
// through its include link, which weakly_canonical follows back into the
// source tree. Under ccache's base folder the path is relative to the build
// folder, which is where the test runs start.
#include <filesystem>
#include <string>

inline std::string SourceRoot()
{
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::weakly_canonical(__FILE__, ec);
  return self.parent_path().parent_path().parent_path().string(); // <root>/tests/support/SourceTree.h
}

// A file or folder below resources/, e.g. "profile/output/DefaultCMYK.icm".
inline std::string ShippedResource(const std::string& relative = "")
{
  return relative.empty() ? SourceRoot() + "/resources" : SourceRoot() + "/resources/" + relative;
}
