/*
 * Counts nested wait requests, so the override cursor is set when the count leaves zero and
 * restored when it returns there.
 */
#include "platform/gui/WaitCursor.h"

#include <QApplication>
#include <QCursor>

namespace {
int g_nWaitCursorCount = 0;

bool HaveGui()
{
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

void DoWaitCursor(int nCode)
{
  if (nCode > 0)
  {
    if (g_nWaitCursorCount++ == 0 && HaveGui())
      QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  else if (nCode < 0)
  {
    // An end without a matching begin is ignored, keeping the count from going negative.
    if (g_nWaitCursorCount > 0 && --g_nWaitCursorCount == 0 && HaveGui())
      QApplication::restoreOverrideCursor();
  }
  else if (g_nWaitCursorCount > 0 && HaveGui())
  {
    QApplication::changeOverrideCursor(Qt::WaitCursor);
  }
}

int GetWaitCursorCount()
{
  return g_nWaitCursorCount;
}
