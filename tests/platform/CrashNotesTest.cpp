// The crash report's notes: set, cut, cleared; and the debug-information
// reader that names the crashed program's functions and source lines.
#include "platform/core/CrashNotes.h"
#include "platform/core/DebugSymbols.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

std::string Read(CrashNote note)
{
  char out[CRASH_NOTE_SIZE];
  std::size_t length = ReadCrashNote(note, out);
  EXPECT_EQ(length, std::string(out).size());
  return out;
}

TEST(CrashNotesTest, NotesAreSetCutAndCleared)
{
  SetCrashNote(CRASH_NOTE_DOCUMENTS, "/designs/rose.tif; Untitled1");
  SetCrashNote(CRASH_NOTE_TOOL, "CLineTool (command 32801)");
  EXPECT_EQ(Read(CRASH_NOTE_DOCUMENTS), "/designs/rose.tif; Untitled1");
  EXPECT_EQ(Read(CRASH_NOTE_TOOL), "CLineTool (command 32801)");
  // A shorter value leaves nothing of the longer one behind.
  SetCrashNote(CRASH_NOTE_DOCUMENTS, "a.tif");
  EXPECT_EQ(Read(CRASH_NOTE_DOCUMENTS), "a.tif");
  // A long list is cut and says so.
  const std::string many(CRASH_NOTE_SIZE * 2, 'x');
  SetCrashNote(CRASH_NOTE_DOCUMENTS, many);
  const std::string cut = Read(CRASH_NOTE_DOCUMENTS);
  EXPECT_EQ(cut.size(), CRASH_NOTE_SIZE - 1);
  EXPECT_TRUE(cut.ends_with("x..."));
  {
    CCrashNoteScope printing(CRASH_NOTE_PRINTING, "/jobs/week12.job");
    EXPECT_EQ(Read(CRASH_NOTE_PRINTING), "/jobs/week12.job");
  }
  EXPECT_EQ(Read(CRASH_NOTE_PRINTING), "");
  SetCrashNote(CRASH_NOTE_DOCUMENTS, {});
  SetCrashNote(CRASH_NOTE_TOOL, {});
  EXPECT_EQ(Read(CRASH_NOTE_DOCUMENTS), "");
}

__attribute__((noinline)) std::uintptr_t CallerAddressOfThisLine()
{
  return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) - 1;
}

TEST(CrashNotesTest, DebugInformationNamesFunctionsAndLines)
{
  const int line = __LINE__ + 1;
  const std::uintptr_t call = CallerAddressOfThisLine();
  CProcessSymbols symbols(::getpid());
  ASSERT_TRUE(symbols.IsUsable());
  CodePlace place = symbols.Describe(call);
  EXPECT_NE(place.function.find("CrashNotesTest_DebugInformationNamesFunctionsAndLines_Test::TestBody()"),
            std::string::npos)
    << place.function;
  EXPECT_TRUE(place.file.ends_with("CrashNotesTest.cpp")) << place.file;
  EXPECT_EQ(place.line, line);
  EXPECT_TRUE(place.module.ends_with("platform_tests")) << place.module;
  // A function's own first byte: no displacement.
  place = symbols.Describe(reinterpret_cast<std::uintptr_t>(&CallerAddressOfThisLine));
  EXPECT_NE(place.function.find("CallerAddressOfThisLine"), std::string::npos) << place.function;
  EXPECT_EQ(place.offset, 0u);
  // An address no module holds names nothing.
  place = symbols.Describe(0x10);
  EXPECT_TRUE(place.function.empty());
  EXPECT_TRUE(place.module.empty());
  // A process that is not there has nothing to read.
  EXPECT_FALSE(CProcessSymbols(0x7FFFFFF0).IsUsable());
}

} // namespace
