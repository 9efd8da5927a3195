#pragma once
// CCrashReporter: when the program dies of a fatal signal (segmentation
// fault, bus error, illegal instruction, arithmetic fault, abort), it appends
// a plain-text report to the file next to the program with the extension
// "DBG": the time, the signal and its name, the fault address, the registers,
// the code bytes around the instruction pointer and the call stack, then tells
// the user and ends the program with exit code -1. Every report is appended,
// so the file collects all crashes of one installation. Before anything else
// it removes the tile memory's swap file, which would otherwise stay behind.
//
// The handler runs on its own stack (a stack overflow can be reported) and
// uses only calls that are safe in a signal handler, except the symbol lookup
// of the call stack, which it does last.
#include <csignal>
#include <string>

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
  // Takes the current language's string 173 for the closing message; the
  // handler cannot look strings up itself.
  static void PrepareMessage();

private:
  static void OnSignal(int sig, siginfo_t* info, void* context);
};

// Removes the swap file, shows string 173 (or writes it to stderr when no
// window can be shown) and ends the program with exit code -1.
[[noreturn]] void FatalExit();
