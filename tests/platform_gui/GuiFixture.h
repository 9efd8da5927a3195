/*
 * Gives GUI tests a fresh application, frame and template for each test, without touching real
 * settings or opening real boxes. SetUp points the profile at a temporary directory and hooks the
 * message boxes before it creates any framework object; TearDown deletes the application first and
 * then undoes both. The command log and the list of view events are static and outlive a test, so
 * SetUp clears them.
 */
#pragma once
// A small program on the framework: an application, a main frame loaded from
// the program's resource 128, and one document template (resource 129) whose
// documents, child frames and views record the commands and activations
// they see.
#include "platform/core/Profile.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Document.h"
#include "platform/gui/Frame.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/View.h"
#include "platform/gui/WinApp.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::vector<std::string>& Log()
{
  // The function is inline, so all source files that include this header share this one log.
  static std::vector<std::string> log;
  return log;
}

// Public access to a target's command table for the tests.
template <class Base>
class Recording : public Base
{
public:
  using Base::Base;
  void Handle(UINT id, const std::string& name)
  {
    // The name is captured by value because the handler runs long after the caller's string may be
    // gone.
    this->OnCommand(id, [name] { Log().push_back(name); });
  }
  void Update(UINT id, std::function<void(CCmdUI*)> fn) { this->OnUpdateCommandUI(id, std::move(fn)); }
  void Forget(UINT id) { this->RemoveCommand(id); }
};

class TestDoc : public Recording<CDocument>
{
};

class TestView : public Recording<CView>
{
public:
  void OnActivateView(BOOL bActivate, CView* pActivate, CView* pDeactive) override
  {
    activations.push_back({bActivate != 0, pActivate, pDeactive});
    // The same activation is stored twice: per view above, and here in one list for all views,
    // which keeps the order between different views.
    events().push_back({this, bActivate != 0, pActivate, pDeactive});
  }
  void OnDraw(CDC* pDC) override { ++draws; }
  struct Activation
  {
    bool activate;
    CView* activated;
    CView* deactivated;
  };
  struct Event
  {
    TestView* view;
    bool activate;
    CView* activated;
    CView* deactivated;
  };
  static std::vector<Event>& events()
  {
    static std::vector<Event> e;
    return e;
  }
  std::vector<Activation> activations;
  int draws = 0;
};

class TestChild : public Recording<CMDIChildWnd>
{
};

class TestFrame : public Recording<CMDIFrameWnd>
{
};

class TestApp : public Recording<CWinApp>
{
};

class GuiFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    Log().clear();
    TestView::events().clear();
    SetProfilePath(m_dir.File("Test.ini"));
    m_oldHook = SetMessageBoxHook([this](const MessageBoxCall& call) {
      m_boxes.push_back(call);
      // Read when a box is shown, not when the hook is set, so a test can change the answer
      // midway, for example to IDNO.
      return m_nAnswer;
    });
    m_app = new TestApp;
    m_frame = new TestFrame;
    m_app->m_pMainWnd = m_frame;
    // If this fails, SetUp returns early and the test body is skipped, but TearDown still runs.
    ASSERT_TRUE(m_frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    m_frame->resize(800, 600);
    m_template = new CDocTemplate(
      129, [] { return new TestDoc; }, [] { return new TestChild; }, [] { return new TestView; });
    m_app->AddDocTemplate(m_template);
  }

  void TearDown() override
  {
    delete m_app;
    SetMessageBoxHook(m_oldHook);
    SetProfilePath("");
  }

  TestDoc* NewDoc()
  {
    // The cast holds because the template's factory in SetUp creates TestDoc objects.
    return static_cast<TestDoc*>(m_template->OpenDocumentFile(nullptr));
  }
  static TestView* ViewOf(CDocument* doc) { return static_cast<TestView*>(doc->GetFirstView()); }
  static TestChild* ChildOf(CDocument* doc) { return static_cast<TestChild*>(doc->GetFirstView()->GetParentFrame()); }

  // Constructed before SetUp and destroyed after TearDown, so the directory outlasts the
  // application that uses the profile in it.
  TempDir m_dir;
  TestApp* m_app = nullptr;
  TestFrame* m_frame = nullptr;
  CDocTemplate* m_template = nullptr;
  std::vector<MessageBoxCall> m_boxes;
  int m_nAnswer = IDOK;
  MessageBoxHook m_oldHook;
};
