#include "tests/support/tools/gui/ToolDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include <gtest/gtest.h>

namespace {

// The first buttons of the abort-retry-ignore and retry-cancel boxes.
constexpr UINT kMbAbortRetryIgnore = 0x2, kMbRetryCancel = 0x5;
constexpr int kIdAbort = 3, kIdRetry = 4;

// The C++ class name of a dialog (the program's dialogs have no meta-object
// of their own).
std::string ClassName(const QDialog& dlg)
{
  const char* mangled = typeid(dlg).name();
  int status = 0;
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : mangled;
  std::free(name);
  return out;
}

} // namespace

CToolDialogs::CToolDialogs()
{
  m_oldHook = SetMessageBoxHook([this](const MessageBoxCall& call) { return OnBox(call); });
  // Modal dialogs run their own event loop; the timer keeps firing inside it.
  QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
  m_timer.start(5);
  QApplication::clipboard()->clear();
}

CToolDialogs::~CToolDialogs()
{
  m_timer.stop();
  SetMessageBoxHook(m_oldHook);
  QApplication::clipboard()->clear();
}

int CToolDialogs::OnBox(const MessageBoxCall& call)
{
  m_boxes.push_back(call);
  if (!m_boxAnswers.empty())
  {
    const int answer = m_boxAnswers.front();
    m_boxAnswers.pop_front();
    return answer;
  }
  switch (call.nType & 0xF)
  {
  case MB_YESNO:
  case MB_YESNOCANCEL: return IDYES;
  case kMbAbortRetryIgnore: return kIdAbort;
  case kMbRetryCancel: return kIdRetry;
  default: return IDOK;
  }
}

void CToolDialogs::Poll()
{
  auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  // A dialog that refused to close is not answered twice.
  if (!dlg || !dlg->isVisible() || dlg == m_pLast)
    return;
  m_dialogs.push_back(ClassName(*dlg));
  QPointer<QDialog> guard(dlg);
  int result = QDialog::Rejected;
  if (m_dialogAnswers.empty())
    ADD_FAILURE() << "modal dialog " << m_dialogs.back() << " shown without a scripted answer";
  else
  {
    ANSWER answer = std::move(m_dialogAnswers.front());
    m_dialogAnswers.pop_front();
    if (answer.fill(*dlg))
      result = answer.result;
    else
      ADD_FAILURE() << "modal dialog " << m_dialogs.back() << " is not the one the answer expects";
  }
  if (!guard)
    return;
  dlg->done(result);
  m_pLast = guard && guard->isVisible() ? guard.data() : nullptr;
}

std::vector<std::string> CToolDialogs::BoxTexts() const
{
  std::vector<std::string> texts;
  for (const MessageBoxCall& box : m_boxes)
    texts.push_back(box.text);
  return texts;
}
