#pragma once
// CCrashReporter: when the program dies of a fatal signal (segmentation
// fault, bus error, illegal instruction, arithmetic fault, abort) or the user
// breaks it with the terminal's quit key (SIGQUIT, Ctrl+\), it appends a
// plain-text report to the file next to the program with the extension
// "DBG": the time, the signal and its name, the fault address, the
// registers, the code bytes around the instruction pointer, the call stack
// with each frame's address, then each frame's function and source line and
// the program's own state (the open documents, the active tool, the job
// being printed: see platform/core/CrashNotes.h). Then it tells the user in a
// message box and ends the program with exit code -1; the break first beeps
// and says that the program is corrupt. Every report is appended, so the file
// collects all crashes of one installation. Before anything else it removes
// the tile memory's swap file, which would otherwise stay behind.
//
// The handler runs on its own stack (a stack overflow can be reported) and
// uses only calls that are safe in a signal handler, except the stack walk
// (guarded against its own faults) and the loader's names of its frames,
// which come last. Whatever needs more
// (reading debug information, any window) is done by a box process: the
// program itself started again with BOX_SWITCH and the report's particulars
// (see SetBoxProgram). The box process appends the functions and source lines
// of the frames, lets the handler finish the report, and shows the boxes;
// the crashed program waits for it and then ends.
#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

class CCrashReporter
{
public:
  // Installs the handlers and the terminate handler, reporting next to the
  // running program.
  CCrashReporter();
  ~CCrashReporter();
  CCrashReporter(const CCrashReporter&) = delete;
  CCrashReporter& operator=(const CCrashReporter&) = delete;

  // "<folder>/<name>.DBG": the characters after the last '.' of the file
  // name become "DBG" when there are at least three; otherwise ".DBG" is
  // appended, so the report never replaces the program file itself.
  static std::string ReportPathFor(const std::string& exePath);
  static const char* SignalName(int sig);

  // Where reports go (tests point it elsewhere).
  static void SetReportPath(const std::string& path);
  static const char* GetReportPath();
  // Takes the current language's string 173 for the closing message and
  // remembers the language for the box process; the handler cannot look
  // strings up itself.
  static void PrepareMessage();

  // The program the handler starts as the box process (the running
  // program's own file for the program; "/proc/self/exe" names it). Without
  // one, the report has no source lines and the message goes to the error
  // output only.
  static void SetBoxProgram(const std::string& program);

  // The box process's side. Its command line:
  //   <program> --crash-box <report> <pid> <language> fault|break <fd> <address>...
  // with the crashed process's id, the string language, the write end of a
  // pipe the handler waits on (-1 for none) and the frames' code addresses
  // in hexadecimal (for a return address, the byte before it).
  static constexpr const char* BOX_SWITCH = "--crash-box";
  struct BoxCall
  {
    std::string report;
    int pid = 0;
    int language = 0;
    bool isBreak = false;
    int syncFd = -1;
    std::vector<std::uintptr_t> addresses;
  };
  // FALSE when the command line is not a box call.
  static bool ParseBoxCall(int argc, char** argv, BoxCall* call);
  // Appends the frames' functions and source lines to the report, then
  // closes the pipe, so that the crashed program finishes the report after
  // them.
  static void AppendSourceLines(const BoxCall& call);
  // The boxes, through the message boxes of a running QApplication: for a
  // break a beep and "This program is corrupt, ...", then string 173 with
  // the error icon.
  static void ShowBoxes(const BoxCall& call);
  static const char* BreakMessage();

private:
  static void OnSignal(int sig, siginfo_t* info, void* context);
};

// Removes the swap file, shows string 173 (through the box process, or on the
// error output when none can be started) and ends the program with exit
// code -1.
[[noreturn]] void FatalExit();
