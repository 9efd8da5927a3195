/*
 * Checks when MissingDisplayMessage returns a text and what that text has to name. Each row of a
 * table pairs environment values and an argument list with the expected outcome, and runs under a
 * guard object that rewrites the process environment and puts it back before the next row starts.
 */
#include "platform/gui/Display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

// Sets the three variables for one case and puts the old values back.
class DisplayEnvironment
{
public:
  // A variable that is absent from values is unset, not left alone, so the result does not depend
  // on the desktop session the tests are started from.
  explicit DisplayEnvironment(const std::map<std::string, std::string>& values)
  {
    for (const char* name : kNames)
    {
      const char* old = std::getenv(name);
      // Copied into a string because a later setenv may invalidate the pointer from getenv. An
      // empty optional means the variable was unset, which the destructor must tell apart from set
      // but empty.
      m_old[name] = old ? std::optional<std::string>(old) : std::nullopt;
      auto it = values.find(name);
      if (it == values.end())
        ::unsetenv(name);
      else
        ::setenv(name, it->second.c_str(), 1);
    }
  }
  ~DisplayEnvironment()
  {
    for (const auto& [name, value] : m_old)
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
  }

private:
  static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"};
  std::map<std::string, std::optional<std::string>> m_old;
};

TEST(DisplayTest, AProgramWithoutAnyDisplayIsToldWhichVariablesToSet)
{
  char program[] = "orvo";
  char platform[] = "-platform";
  char offscreen[] = "offscreen";
  char file[] = "a.bmp";
  char* plain[] = {program, file};
  char* withPlatform[] = {program, platform, offscreen};
  struct
  {
    std::map<std::string, std::string> env;
    bool platformArgument;
    bool missing;
  } cases[] = {
    {{}, false, true},
    {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, false, true}, // set but empty
    {{}, true, false},
    {{{"DISPLAY", ":0"}}, false, false},
    {{{"WAYLAND_DISPLAY", "wayland-0"}}, false, false},
    {{{"QT_QPA_PLATFORM", "offscreen"}}, false, false},
  };
  for (const auto& c : cases)
  {
    DisplayEnvironment env(c.env);
    std::string message = c.platformArgument ? MissingDisplayMessage(3, withPlatform) : MissingDisplayMessage(2, plain);
    EXPECT_EQ(!message.empty(), c.missing) << message;
    if (c.missing)
    {
      EXPECT_NE(message.find("cannot open a display"), std::string::npos);
      EXPECT_NE(message.find("DISPLAY"), std::string::npos);
      EXPECT_NE(message.find("WAYLAND_DISPLAY"), std::string::npos);
      EXPECT_NE(message.find("QT_QPA_PLATFORM=offscreen"), std::string::npos);
    }
  }
}

} // namespace
