#pragma once
// What the program was doing, for its crash report: a few named texts the
// program keeps current (the open documents, the active tool, the job being
// printed). Setting a note copies it into fixed storage, so that a signal
// handler can read every note without allocating or taking a lock, whichever
// thread it interrupted.
#include <cstddef>
#include <string_view>

enum CrashNote
{
  CRASH_NOTE_DOCUMENTS,       // the open documents, one path or title each
  CRASH_NOTE_ACTIVE_DOCUMENT, // the document of the active view
  CRASH_NOTE_TOOL,            // the current tool and the command that made it
  CRASH_NOTE_PRINTING,        // the job being printed
  CRASH_NOTE_COUNT
};

// Texts longer than this are cut (and end in "...").
constexpr std::size_t CRASH_NOTE_SIZE = 512;

// Sets a note; an empty value clears it.
void SetCrashNote(CrashNote note, std::string_view value);
// The note's name as the report shows it ("Open documents").
const char* CrashNoteName(CrashNote note);
// Copies the note into out (CRASH_NOTE_SIZE bytes, always terminated) and
// returns its length. Safe in a signal handler; a note being set on another
// thread at that moment reads as the old or the new value (a handler that
// interrupted the setting on its own thread may read a mix of both).
std::size_t ReadCrashNote(CrashNote note, char* out);

// Sets a note for the life of the object and clears it again.
class CCrashNoteScope
{
public:
  CCrashNoteScope(CrashNote note, std::string_view value) : m_note(note) { SetCrashNote(note, value); }
  ~CCrashNoteScope() { SetCrashNote(m_note, {}); }
  CCrashNoteScope(const CCrashNoteScope&) = delete;
  CCrashNoteScope& operator=(const CCrashNoteScope&) = delete;

private:
  CrashNote m_note;
};
