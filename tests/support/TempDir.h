#pragma once
// A folder of the test's own below the system temp folder, removed afterwards.
// Tests run as separate processes in parallel, so nothing may share a path.
#include <filesystem>
#include <string>
#include <unistd.h>

class TempDir
{
public:
  TempDir()
  {
    std::string templ = (std::filesystem::temp_directory_path() / "orvo-test-XXXXXX").string();
    char* made = ::mkdtemp(templ.data());
    m_path = made ? made : templ;
  }
  ~TempDir()
  {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};
