#pragma once
// A folder of the test's own below the system temp folder, removed afterwards.
// Tests run as separate processes in parallel, so nothing may share a path.
#include <cstdlib>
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

// Points the system temporary folder ($TMPDIR) somewhere else for as long as
// it lives, for this process and the processes it starts. A death test's child
// dies before its own TempDir can go: pointed into the parent's TempDir, what
// the child made there goes with the parent's folder.
class TempFolderOverride
{
public:
  explicit TempFolderOverride(const std::string& folder)
  {
    if (const char* old = std::getenv("TMPDIR"))
      m_strOld = old, m_bHadOld = true;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TempFolderOverride()
  {
    if (m_bHadOld)
      ::setenv("TMPDIR", m_strOld.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TempFolderOverride(const TempFolderOverride&) = delete;
  TempFolderOverride& operator=(const TempFolderOverride&) = delete;

private:
  std::string m_strOld;
  bool m_bHadOld = false;
};
