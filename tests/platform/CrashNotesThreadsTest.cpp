// A crash on one thread reads the notes another thread is setting: each
// read is one whole value, never a mix of two.
#include "platform/core/CrashNotes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

TEST(CrashNotesThreadsTest, AReadDuringASetIsOneWholeValue)
{
  const std::string longValue(300, 'a');
  const std::string shortValue(100, 'b');
  std::atomic<bool> stop{false};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    for (int i = 0; !stop.load(); ++i)
    {
      SetCrashNote(CRASH_NOTE_ACTIVE_DOCUMENT, i % 2 ? longValue : shortValue);
      writes.store(i + 1);
    }
  });
  int mixed = 0;
  char out[CRASH_NOTE_SIZE];
  // Reads all the while the writer makes its first thousands of sets.
  while (writes.load() < 20000)
  {
    ReadCrashNote(CRASH_NOTE_ACTIVE_DOCUMENT, out);
    const std::string read = out;
    if (!read.empty() && read != longValue && read != shortValue)
      ++mixed;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(mixed, 0);
  SetCrashNote(CRASH_NOTE_ACTIVE_DOCUMENT, {});
}

} // namespace
