/*
 * Reports failures in message boxes with an OK button, using string table entries or the
 * exception's own text. ShowFailure rethrows a stored exception inside RunCommand, as if a command
 * had thrown it. ReportRenderFailure queues that call on the application object and keeps one
 * pending failure under a mutex.
 */
#include "shell/ErrorBoxes.h"

#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/gui/MessageBox.h"

#include <QCoreApplication>
#include <QMetaObject>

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
    text.resize(MAX_EXCEPTION_TEXT);
    // Never end inside a UTF-8 sequence.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
      text.pop_back();
    // The lead byte goes too, so a multi-byte character at the cut is dropped whole.
    if (!text.empty() && (static_cast<unsigned char>(text.back()) & 0x80))
      text.pop_back();
  }
  AfxMessageBox(text, MB_OK);
}

void ShowMemoryError(const CMemoryException*)
{
  AfxMessageBox(IDS_OUT_OF_MEMORY, MB_OK);
}

int FileErrorStringId(int cause)
{
  // Causes map to consecutive string ids: cause 3 is the first id plus 3. Others, such as the -1
  // for a null exception, get the general text.
  return cause >= 0 && cause <= 14 ? IDS_FILE_CAUSE_FIRST + cause : IDS_FILE_ERROR;
}

void ShowFileError(const CFileException* e)
{
  AfxMessageBox(FileErrorStringId(e ? e->m_cause : -1), MB_OK);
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
    ShowFailure(failure);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(g_renderFailureMutex);
    // Further failures are dropped while one is pending.
    if (g_pendingRenderFailure)
      return;
    g_pendingRenderFailure = failure;
  }
  // Queued, so the box opens from the event loop and not inside the caller's rendering.
  QMetaObject::invokeMethod(
    app,
    [] {
      std::exception_ptr pending;
      {
        std::lock_guard<std::mutex> lock(g_renderFailureMutex);
        pending = g_pendingRenderFailure;
      }
      // Called without the lock: a repaint during the box enters ReportRenderFailure, which takes
      // the same mutex.
      ShowFailure(pending);
      // Cleared only after the box: a repaint while it is open fails again,
      // and that must not stack a second box.
      std::lock_guard<std::mutex> lock(g_renderFailureMutex);
      g_pendingRenderFailure = nullptr;
    },
    Qt::QueuedConnection);
}
