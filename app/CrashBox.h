#pragma once
// The program started as the crash reporter's box process (see
// shell/CrashReporter.h): it adds the crashed program's source lines to the
// report and shows the closing boxes in the crashed program's language.
#include <optional>

// The exit code of the box process, or nothing when the command line is not
// a box call. Makes its own QApplication unless one is running. Without a
// display nothing is shown: the crashed program has written the message on
// its error output. With ORVO_EXIT_WHEN_IDLE=1 each box, once shown, prints
// "box: <text>" on the standard output and closes itself.
std::optional<int> RunCrashBox(int& argc, char** argv);
