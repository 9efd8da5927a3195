/*
 * Puts up message boxes and turns the button pressed into an ID code. Both kinds of box end in
 * ShowBox, which tries the installed hook first, then falls back to stderr when there is no GUI
 * application, and otherwise runs a QMessageBox. The hook and the title are process-wide state
 * held in function-local statics, created on first use.
 */
#include "platform/gui/MessageBox.h"

#include "platform/core/StringTable.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

namespace {

MessageBoxHook& Hook()
{
  static MessageBoxHook hook;
  return hook;
}

std::string& Title()
{
  static std::string title;
  return title;
}

int ShowBox(const MessageBoxCall& call)
{
  // Asked before the application check, so a hook answers even where no QApplication exists.
  if (Hook())
    return Hook()(call);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
  {
    std::fprintf(stderr, "%s: %s\n", call.caption.c_str(), call.text.c_str());
    // Nobody can answer here: yes/no questions, with or without Cancel, count as No, the rest as
    // OK.
    return (call.nType & 0xF) == MB_YESNO || (call.nType & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK;
  }
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(QString::fromStdString(call.caption));
  box.setText(QString::fromStdString(call.text));
  switch (call.nType & 0xF0)
  {
  case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
  case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
  case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
  default: box.setIcon(QMessageBox::Warning); break;
  }
  switch (call.nType & 0xF)
  {
  case MB_OKCANCEL:
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    break;
  case MB_YESNOCANCEL:
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    break;
  case MB_YESNO:
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    break;
  default:
    box.setStandardButtons(QMessageBox::Ok);
    break;
  }
  switch (box.exec())
  {
  case QMessageBox::Yes: return IDYES;
  case QMessageBox::No: return IDNO;
  case QMessageBox::Cancel: return IDCANCEL;
  default: return IDOK;
  }
}

} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
  MessageBoxHook old = std::move(Hook());
  Hook() = std::move(hook);
  return old;
}

void SetMessageBoxTitle(const std::string& title)
{
  Title() = title;
}

const std::string& GetMessageBoxTitle()
{
  return Title();
}

int AfxMessageBox(const std::string& text, UINT nType)
{
  UINT type = nType;
  if ((type & 0xF0) == 0)
  {
    UINT buttons = type & 0xF;
    // MB_YESNO alone becomes MB_YESNO | MB_ICONQUESTION; a type that already has icon bits skips
    // this step.
    type |= buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? MB_ICONQUESTION : MB_ICONEXCLAMATION;
  }
  // An empty title counts as unset and gives way to the string table's.
  std::string caption = Title().empty() ? LoadString(AFX_IDS_APP_TITLE) : Title();
  return ShowBox({text, caption, type});
}

int AfxMessageBox(int nIDPrompt, UINT nType)
{
  return AfxMessageBox(LoadString(nIDPrompt), nType);
}

int SystemMessageBox(const std::string& text, const std::string& caption, UINT nType)
{
  return ShowBox({text, caption, nType});
}

void MessageBeep()
{
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QApplication::beep();
}
