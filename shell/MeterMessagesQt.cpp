/*
 * Carries worker threads' calls, boxes and timed waits to the user-interface thread's event loop
 * through one shared service object, registered at install and unregistered before it is freed.
 */
#include "shell/MeterMessagesQt.h"

#include "platform/gui/MessageBox.h"
#include "platform/gui/WaitCursor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

bool CQtMeterMessages::IsUiThread() const
{
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void CQtMeterMessages::Post(std::function<void()> call)
{
  // Queued even when called on the application's thread, so Post returns before the call runs;
  // with no application object the call is dropped.
  if(QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
}

int CQtMeterMessages::ShowBox(const std::string& text, UINT type)
{
  static_assert(METERBOX_OK == MB_OK && METERBOX_YESNO == MB_YESNO);
  return AfxMessageBox(text, type);
}

void CQtMeterMessages::Pause(int milliseconds)
{
  CWaitCursor wait;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  // Blocks here until the timer quits the loop; held-back input is delivered later, not discarded.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

namespace
{
std::unique_ptr<CQtMeterMessages> g_qtMeterMessages;
}

void InstallQtMeterMessages()
{
  if(!g_qtMeterMessages)
    g_qtMeterMessages = std::make_unique<CQtMeterMessages>();
  SetMeterMessages(g_qtMeterMessages.get());
}

void RemoveQtMeterMessages()
{
  // A service someone else registered stays in place.
  if(GetMeterMessages() == g_qtMeterMessages.get())
    SetMeterMessages(nullptr);
  g_qtMeterMessages.reset();
}
