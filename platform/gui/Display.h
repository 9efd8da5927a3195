#pragma once
// Whether a window system can be reached. Without one the toolkit gives up
// inside its own start-up by aborting the program, which the crash reporter
// would record as a crash; the program checks first and says why it cannot
// start instead.
#include <QtGlobal>

#include <string>

// Exit code of a program that found no display to open.
constexpr int NO_DISPLAY_EXIT_CODE = 2;

// Empty when the environment names a way to show windows (QT_QPA_PLATFORM,
// WAYLAND_DISPLAY, DISPLAY, or a "-platform" argument); otherwise the message
// for the user, naming the variables that are missing.
std::string MissingDisplayMessage(int argc, char** argv);

// While alive, a fatal message of the toolkit (the named display cannot be
// opened, no platform plug-in starts) writes one clear line to stderr and
// ends the program with NO_DISPLAY_EXIT_CODE instead of aborting it. The
// toolkit's other messages of that time are held back and passed on when the
// guard ends, so a failed start shows only the reason.
class CDisplayStartGuard
{
public:
  CDisplayStartGuard();
  ~CDisplayStartGuard();
  CDisplayStartGuard(const CDisplayStartGuard&) = delete;
  CDisplayStartGuard& operator=(const CDisplayStartGuard&) = delete;

  // The line written when the display cannot be opened: which variable names
  // the display and, from the toolkit, the first line of why.
  static std::string FailureMessage(const char* toolkitText);

private:
  static void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
};
