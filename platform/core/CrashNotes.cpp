#include "platform/core/CrashNotes.h"

#include <atomic>
#include <mutex>
#include <unistd.h>

namespace {

// One note: its characters and a sequence number that is odd while a writer
// is copying, so that a reader can tell a torn copy and read again.
struct Note
{
  std::atomic<unsigned> sequence{0};
  std::atomic<pid_t> writer{0}; // the thread copying, while sequence is odd
  std::atomic<char> text[CRASH_NOTE_SIZE] = {};
};

Note g_notes[CRASH_NOTE_COUNT];
// Writers take turns; readers (the crash handler) never wait for it.
std::mutex g_writeLock;

} // namespace

void SetCrashNote(CrashNote note, std::string_view value)
{
  if (note < 0 || note >= CRASH_NOTE_COUNT)
    return;
  std::lock_guard<std::mutex> lock(g_writeLock);
  Note& n = g_notes[note];
  std::size_t length = value.size();
  bool cut = length > CRASH_NOTE_SIZE - 1;
  if (cut)
    length = CRASH_NOTE_SIZE - 1;
  n.writer.store(::gettid(), std::memory_order_relaxed);
  n.sequence.fetch_add(1, std::memory_order_acq_rel);
  for (std::size_t i = 0; i < length; ++i)
    n.text[i].store(cut && i + 3 >= length ? '.' : value[i], std::memory_order_release);
  n.text[length].store('\0', std::memory_order_release);
  n.sequence.fetch_add(1, std::memory_order_release);
}

const char* CrashNoteName(CrashNote note)
{
  switch (note)
  {
  case CRASH_NOTE_DOCUMENTS: return "Open documents";
  case CRASH_NOTE_ACTIVE_DOCUMENT: return "Active document";
  case CRASH_NOTE_TOOL: return "Active tool";
  case CRASH_NOTE_PRINTING: return "Printing";
  default: return "";
  }
}

std::size_t ReadCrashNote(CrashNote note, char* out)
{
  out[0] = '\0';
  if (note < 0 || note >= CRASH_NOTE_COUNT)
    return 0;
  const Note& n = g_notes[note];
  // A writer on another thread finishes its copy while this one waits; a
  // handler that interrupted the writer on its own thread would wait for
  // ever, and takes the copy as it stands.
  const pid_t self = ::gettid();
  std::size_t length = 0;
  for (long attempt = 0; attempt < 10000000; ++attempt)
  {
    unsigned before = n.sequence.load(std::memory_order_acquire);
    bool interruptedWriter = before % 2 == 1 && n.writer.load(std::memory_order_relaxed) == self;
    length = 0;
    // Each character is read with acquire (not a fence, which ThreadSanitizer
    // cannot follow): a character from a newer copy makes the second look at
    // the sequence see that copy's number.
    while (length < CRASH_NOTE_SIZE - 1 && (out[length] = n.text[length].load(std::memory_order_acquire)) != '\0')
      ++length;
    out[length] = '\0';
    if (interruptedWriter || (before % 2 == 0 && n.sequence.load(std::memory_order_acquire) == before))
      break;
  }
  return length;
}
