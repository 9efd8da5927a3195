#pragma once
// A locale whose decimal separator is a comma, for tests that make sure no
// number the program writes or reads depends on the desktop's locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

// Switches the whole process to a locale whose decimal separator is a comma
// (de_DE.UTF-8: the system's, else one compiled once into the temporary
// folder) and back. active() is false when no such locale can be had.
class CCommaLocale
{
public:
  CCommaLocale()
  {
    const char* old = std::setlocale(LC_ALL, nullptr);
    m_old = old ? old : "C";
    if (!Activate())
    {
      if (const char* path = std::getenv("LOCPATH"))
        m_oldPath = path;
      m_bPathSet = true;
      const std::string dir = (std::filesystem::temp_directory_path() / "orvo-locales").string();
      if (!std::filesystem::exists(dir + "/de_DE.UTF-8/LC_NUMERIC"))
        Generate(dir);
      ::setenv("LOCPATH", dir.c_str(), 1);
      Activate();
    }
  }
  // The locale folder goes too: programs the test starts later (a death
  // test's child) would look for their locales there.
  ~CCommaLocale()
  {
    std::setlocale(LC_ALL, m_old.c_str());
    if (m_bPathSet && m_oldPath.empty())
      ::unsetenv("LOCPATH");
    else if (m_bPathSet)
      ::setenv("LOCPATH", m_oldPath.c_str(), 1);
  }
  bool active() const { return m_bActive; }

private:
  bool Activate()
  {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
      return false;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    m_bActive = std::string(text) == "1,5";
    return m_bActive;
  }
  // Compiles the locale into a folder of its own and renames it into place,
  // so that test processes running side by side never see half of one.
  static void Generate(const std::string& dir)
  {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string work = dir + "/build-" + std::to_string(::getpid());
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + work + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0)
      std::filesystem::rename(work, dir + "/de_DE.UTF-8", ec);
    std::filesystem::remove_all(work, ec);
  }

  std::string m_old;
  std::string m_oldPath; // LOCPATH before, empty when it was not set
  bool m_bPathSet = false;
  bool m_bActive = false;
};

#define REQUIRE_COMMA_LOCALE(locale)                                                                           \
  if (!(locale).active())                                                                                    \
  {                                                                                                          \
    GTEST_SKIP() << "no comma-decimal locale: de_DE.UTF-8 is not installed and localedef could not compile it"; \
  }
