#pragma once
// The wait cursor: a count; while it is above zero the application shows the
// busy cursor. CWaitCursor holds one count for its lifetime.

// +1 begins, -1 ends, 0 shows the wait cursor again after something (a message
// box) replaced it.
void DoWaitCursor(int nCode);
int GetWaitCursorCount();

class CWaitCursor
{
public:
  CWaitCursor() { DoWaitCursor(1); }
  ~CWaitCursor() { DoWaitCursor(-1); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore() { DoWaitCursor(0); }
};
