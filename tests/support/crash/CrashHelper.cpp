// A program that ends on purpose the way a crashing program does, for the
// crash reporter's tests:
//   orvo_crash_helper <report> <how> [<box program> [<language>]]
// how: segv, bus, ill, fpe, abrt, quit (the user's break), jump (a call to
// an address without code). The program's state notes are set first, so
// that the report has something to list.
#include "platform/core/CrashNotes.h"
#include "platform/core/StringTable.h"
#include "shell/CrashReporter.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" __attribute__((noinline)) void CrashHelperFault(const char* how)
{
  const std::string h = how;
  if (h == "segv")
  {
    // Not null, so that the undefined-behaviour checker lets the fault happen.
    volatile std::uintptr_t address = 8;
    *reinterpret_cast<volatile int*>(address) = 42;
  }
  else if (h == "ill")
    __builtin_trap();
  else if (h == "abrt")
    std::abort();
  else if (h == "jump")
  {
    using Fn = void (*)();
    volatile Fn fn = reinterpret_cast<Fn>(0x10);
    fn();
  }
  else if (h == "bus")
    std::raise(SIGBUS);
  else if (h == "fpe")
    std::raise(SIGFPE);
  else if (h == "quit")
    std::raise(SIGQUIT);
}

int main(int argc, char** argv)
{
  if (argc < 3)
    return 2;
  static CCrashReporter reporter;
  CCrashReporter::SetReportPath(argv[1]);
  if (argc > 3)
    CCrashReporter::SetBoxProgram(argv[3]);
  if (argc > 4)
    SetStringLanguage(std::atoi(argv[4]));
  CCrashReporter::PrepareMessage();
  SetCrashNote(CRASH_NOTE_DOCUMENTS, "/designs/rose.tif; Untitled1");
  SetCrashNote(CRASH_NOTE_TOOL, "CLineTool (command 32801)");
  CrashHelperFault(argv[2]);
  return 3;
}
