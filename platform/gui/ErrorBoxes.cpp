/*
 * Turns each kind of failure into one message box and builds the longer texts for file errors. A
 * failure kept as an exception_ptr is thrown again inside RunCommand, so its catch row picks the
 * same box as for a direct throw. Render failures first pass through a single pending slot,
 * guarded by a mutex, and are shown from the event loop.
 */
#include "platform/gui/ErrorBoxes.h"

#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <mutex>

void ShowSystemError()
{
  AfxMessageBox(IDS_SYSTEM_ERROR, MB_OK);
}

void ShowErrorMessage(int nIDString)
{
  AfxMessageBox(nIDString, MB_OK);
}

void ShowMessage(const char* text)
{
  AfxMessageBox(std::string(text ? text : ""), MB_OK);
}

void ShowExceptionMessage(const CException* e)
{
  std::string text = e ? e->GetErrorMessage() : std::string();
  if (text.empty())
  {
    ShowSystemError();
    return;
  }
  if (text.size() > MAX_EXCEPTION_TEXT)
  {
    // If the cut falls after the first two bytes of E2 82 AC, the loop drops 82 and the last step
    // drops the lead byte E2. A multi-byte character that ends exactly at the cut is dropped too.
    text.resize(MAX_EXCEPTION_TEXT);
    // Never end inside a UTF-8 sequence.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
      text.pop_back();
    if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80))
      text.pop_back();
  }
  AfxMessageBox(text, MB_OK);
}

void ShowMemoryError(const CMemoryException*)
{
  AfxMessageBox(IDS_OUT_OF_MEMORY, MB_OK);
}

// Cause 3 gives 57354; -1, which FileErrorText passes for a null exception, gives the general
// text.
int FileErrorStringId(int cause)
{
  return cause >= 0 && cause <= 14 ? IDS_FILE_CAUSE_FIRST + cause : IDS_FILE_ERROR;
}

namespace {

constexpr int IDS_FILE_ERROR_NAME = 62300;   // "File: %s"
constexpr int IDS_FILE_ERROR_REASON = 62301; // "Reason: %s"

// The system's reasons the string tables tell in the program's language.
struct REASONTEXT
{
  int nErrno;
  int nID;
};
constexpr REASONTEXT kReasonTexts[] = {
  {EACCES, 62302}, {EPERM, 62303},  {EROFS, 62304},   {ENOENT, 62305}, {ENOTDIR, 62306},
  {EISDIR, 62307}, {ENAMETOOLONG, 62308}, {ELOOP, 62309}, {ENOSPC, 62310}, {EDQUOT, 62311},
  {EFBIG, 62312},  {EIO, 62313},    {EMFILE, 62314},  {ENFILE, 62315}, {EBUSY, 62316},
  {ETXTBSY, 62317}, {EEXIST, 62318}, {EXDEV, 62319},  {EINVAL, 62320}, {ESPIPE, 62321},
};

// Falls back to the C library's text when the table has no entry for the error or the string is
// empty.
std::string ReasonText(int err)
{
  for (const REASONTEXT& r : kReasonTexts)
    if (r.nErrno == err)
      if (std::string text = LoadString(r.nID); !text.empty())
        return text;
  return std::strerror(err);
}

// The table's line with its "%s" replaced by value.
std::string FormatLine(int id, const std::string& value)
{
  std::string line = LoadString(id);
  const std::size_t at = line.find("%s");
  // Without a placeholder, or with the string missing, the value is appended so that it still
  // reaches the user.
  if (at == std::string::npos)
    return line + " " + value;
  return line.replace(at, 2, value);
}

} // namespace

std::string FileErrorText(const CFileException* e)
{
  std::string text = LoadString(FileErrorStringId(e ? e->m_cause : -1));
  if (!e)
    return text;
  if (!e->m_strFileName.empty())
    text += "\n" + FormatLine(IDS_FILE_ERROR_NAME, e->m_strFileName);
  if (e->m_lOsError != 0)
    text += "\n" + FormatLine(IDS_FILE_ERROR_REASON, ReasonText(e->m_lOsError));
  return text;
}

void ShowFileError(const CFileException* e)
{
  AfxMessageBox(FileErrorText(e), MB_OK);
}

void ShowFailure(std::exception_ptr failure)
{
  if (failure)
    RunCommand([&] { std::rethrow_exception(failure); });
}

namespace {
std::mutex g_renderFailureMutex;
std::exception_ptr g_pendingRenderFailure;
} // namespace

void ReportRenderFailure(std::exception_ptr failure)
{
  if (!failure)
    return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app)
  {
    // With no application object there is no event loop to queue to, so the box is shown at once.
    ShowFailure(failure);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(g_renderFailureMutex);
    if (g_pendingRenderFailure)
      return;
    g_pendingRenderFailure = failure;
  }
  QMetaObject::invokeMethod(
    app,
    [] {
      std::exception_ptr pending;
      {
        std::lock_guard<std::mutex> lock(g_renderFailureMutex);
        // The lock is released before the box opens. The box runs an event loop in which a repaint
        // can call ReportRenderFailure, and that would block on the same mutex.
        pending = g_pendingRenderFailure;
      }
      ShowFailure(pending);
      // Cleared only after the box: a repaint while it is open fails again,
      // and that must not stack a second box.
      std::lock_guard<std::mutex> lock(g_renderFailureMutex);
      g_pendingRenderFailure = nullptr;
    },
    Qt::QueuedConnection);
}
