#pragma once
// The windows around a tool's GUI, answered by the test: every message box
// is recorded with its formatted text, caption and type and answered from a
// script; every modal dialog is handed to the next scripted answer (which may
// set its controls) and closed with that answer's result; the clipboard
// starts and ends empty. Lives beside a CToolBench in the GUI tool tests:
//
//   CToolDialogs dialogs;
//   dialogs.m_boxAnswers = {IDNO};
//   dialogs.Answer<CMyDlg>([](CMyDlg& dlg) { dlg.m_edit->setText("7"); });
//   page.OnSomeButton();                  // runs the dialog, shows a box
//   EXPECT_EQ(dialogs.BoxTexts(), ...);    // the text as the user reads it
//   EXPECT_EQ(dialogs.m_dialogs, ...);     // C++ class names of the dialogs shown
#include "platform/gui/MessageBox.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class CToolDialogs
{
public:
  CToolDialogs();
  ~CToolDialogs();
  CToolDialogs(const CToolDialogs&) = delete;
  CToolDialogs& operator=(const CToolDialogs&) = delete;

  // The next modal dialog, which must be a D, is handed to fill and closed
  // with result (QDialog::Accepted, Rejected or a dialog's own code).
  template <class D>
  void Answer(std::function<void(D&)> fill, int result = QDialog::Accepted)
  {
    m_dialogAnswers.push_back({[fill](QDialog& dlg) {
                                 auto* typed = dynamic_cast<D*>(&dlg);
                                 if (typed && fill)
                                   fill(*typed);
                                 return typed != nullptr;
                               },
                               result});
  }
  // The next modal dialog, whatever it is, closed with result.
  void Answer(int result)
  {
    m_dialogAnswers.push_back({[](QDialog&) { return true; }, result});
  }
  std::vector<std::string> BoxTexts() const;

  // Answers of the boxes in turn; without one a box gets its first button
  // (OK, Yes, Abort or Retry).
  std::deque<int> m_boxAnswers;
  std::vector<MessageBoxCall> m_boxes;
  // The C++ class names of the modal dialogs shown, in order. A dialog without a
  // scripted answer (or of another class than the answer's) fails the test
  // and is rejected.
  std::vector<std::string> m_dialogs;

private:
  struct ANSWER
  {
    std::function<bool(QDialog&)> fill;
    int result;
  };
  int OnBox(const MessageBoxCall& call);
  void Poll();
  MessageBoxHook m_oldHook;
  std::deque<ANSWER> m_dialogAnswers;
  QTimer m_timer;
  QPointer<QDialog> m_pLast; // answered but still open
};
