#pragma once
// One message box per kind of failure. Command handlers end in the same row
// of catch clauses (RunCommand below): memory, file, other framework
// exceptions, string ids, anything else. The boxes have one OK button and the
// application title as caption; none changes any state.
#include "platform/core/Exceptions.h"

#include <exception>
#include <new>
#include <string>

void ShowSystemError();                           // 57347 "System Error"
void ShowErrorMessage(int nIDString);             // the string with that id
void ShowMessage(const char* text);
void ShowExceptionMessage(const CException* e);   // its own text, or System Error
void ShowMemoryError(const CMemoryException* e);  // 57350 "OUT OF MEMORY"
void ShowFileError(const CFileException* e);      // FileErrorText

// The file box's text: the cause's text, then the file's name and the
// system's reason (in the program's language where the string tables have
// it), each on a line of its own when the exception carries it.
std::string FileErrorText(const CFileException* e);

// String id of a file exception's cause: 57351 + cause for 0..14, else 57366.
int FileErrorStringId(int cause);

// An exception text longer than this is cut.
constexpr size_t MAX_EXCEPTION_TEXT = 1023;

// Runs fn and shows one box for whatever escapes it, in the catch order of
// the command handlers. Returns true when fn finished.
template <class F>
bool RunCommand(F&& fn)
{
  try
  {
    fn();
    return true;
  }
  catch (const CMemoryException& e)
  {
    ShowMemoryError(&e);
  }
  catch (const std::bad_alloc&)
  {
    ShowMemoryError(nullptr);
  }
  catch (const CFileException& e)
  {
    ShowFileError(&e);
  }
  catch (const CException& e)
  {
    ShowExceptionMessage(&e);
  }
  catch (int id)
  {
    ShowErrorMessage(id);
  }
  catch (...)
  {
    ShowSystemError();
  }
  return false;
}

// Shows the box of a failure kept as data (a worker's, the renderer's), in
// the same catch row.
void ShowFailure(std::exception_ptr failure);

// The renderer's failure handler (SetRenderErrorHandler), installed at
// start-up. A redraw that fails shows one box, after the paint has ended
// (a modal box inside a paint would paint again): the first failure waits
// for the event loop, and failures that come until its box is closed are
// dropped, so repaints behind an open box never stack more boxes. May be
// called from any thread; the box comes on the user-interface thread.
void ReportRenderFailure(std::exception_ptr failure);
