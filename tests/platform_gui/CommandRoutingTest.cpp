/*
 * Checks how a command id travels from the main frame to the object that handles it, and how
 * menus, toolbar buttons and keys follow the same route. Handle and Update register handlers on
 * the view, document, child frame, main frame or application, and a command handler that runs adds
 * its text to Log(). A test then sends the command and compares the whole log, which has to be
 * cleared between steps because it accumulates. The last tests cover view activation, titles and
 * the question asked before a modified document closes.
 */
#include "platform/core/StringTable.h"
#include "platform/gui/ControlBars.h"
#include "platform/gui/Resources.h"
#include "tests/platform_gui/GuiFixture.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>

namespace {

// Nothing but a test's own Handle may serve this id or kCmd + 7: tests expect the first to fail
// once its handlers are forgotten and the second to be disabled.
constexpr UINT kCmd = 40000;

class CommandRoutingTest : public GuiFixture
{
};

TEST_F(CommandRoutingTest, ViewDocumentChildFrameApplication)
{
  TestDoc* doc = NewDoc();
  ASSERT_NE(doc, nullptr);
  TestView* view = ViewOf(doc);
  TestChild* child = ChildOf(doc);
  view->Handle(kCmd, "view");
  doc->Handle(kCmd, "doc");
  child->Handle(kCmd, "child");
  m_frame->Handle(kCmd, "frame");
  m_app->Handle(kCmd, "app");

  // The steps build on one another: each removes the nearest handler left, so the next object on
  // the route must answer. In another order they would expect the wrong name.
  const std::vector<std::pair<std::function<void()>, std::string>> steps = {
    {[&] { view->Forget(kCmd); }, "doc"},
    {[&] { doc->Forget(kCmd); }, "child"},
    {[&] { child->Forget(kCmd); }, "frame"},
    {[&] { m_frame->Forget(kCmd); }, "app"},
  };
  EXPECT_TRUE(m_frame->SendCommand(kCmd));
  EXPECT_EQ(Log(), std::vector<std::string>{"view"});
  for (const auto& step : steps)
  {
    Log().clear();
    step.first();
    EXPECT_TRUE(m_frame->SendCommand(kCmd));
    EXPECT_EQ(Log(), std::vector<std::string>{step.second});
  }
  m_app->Forget(kCmd);
  Log().clear();
  EXPECT_FALSE(m_frame->SendCommand(kCmd));
  EXPECT_TRUE(Log().empty());
}

TEST_F(CommandRoutingTest, WithoutDocumentTheFrameAndApplicationRemain)
{
  m_frame->Handle(kCmd, "frame");
  m_app->Handle(kCmd + 1, "app");
  EXPECT_TRUE(m_frame->SendCommand(kCmd));
  EXPECT_TRUE(m_frame->SendCommand(kCmd + 1));
  EXPECT_EQ(Log(), (std::vector<std::string>{"frame", "app"}));
}

TEST_F(CommandRoutingTest, UpdateHandlers)
{
  TestDoc* doc = NewDoc();
  m_frame->Handle(kCmd, "frame");
  // A disabling update handler earlier on the route keeps the command from
  // running, and the first update handler decides.
  doc->Update(kCmd, [](CCmdUI* ui) { ui->Enable(FALSE); });
  // Doesn't get its turn at first: the document comes before the frame and has already decided, so
  // the command stays disabled although the frame handles it.
  m_frame->Update(kCmd, [](CCmdUI* ui) { ui->Enable(TRUE); });
  EXPECT_FALSE(m_frame->SendCommand(kCmd));
  EXPECT_TRUE(Log().empty());

  CCmdUI state;
  state.m_nID = kCmd;
  state.DoUpdate(m_frame, TRUE);
  EXPECT_FALSE(state.m_bEnabled);

  // ContinueRouting passes the decision on.
  doc->Update(kCmd, [](CCmdUI* ui) {
    // The check mark set here stays, while the frame's handler, asked next, enables the command.
    ui->SetCheck(1);
    ui->ContinueRouting();
  });
  CCmdUI again;
  again.m_nID = kCmd;
  again.DoUpdate(m_frame, TRUE);
  EXPECT_TRUE(again.m_bEnabled);
  EXPECT_EQ(again.m_nCheck, 1);

  // Without update handlers a command is enabled exactly when handled.
  CCmdUI handled, unhandled;
  handled.m_nID = ID_FILE_CLOSE; // documents close themselves
  unhandled.m_nID = kCmd + 7;
  handled.DoUpdate(m_frame, TRUE);
  unhandled.DoUpdate(m_frame, TRUE);
  EXPECT_TRUE(handled.m_bEnabled);
  EXPECT_FALSE(unhandled.m_bEnabled);
}

TEST_F(CommandRoutingTest, MenusAskBeforeOpeningAndSwitchWithTheActiveDocument)
{
  EXPECT_EQ(m_frame->GetMenuResource(), 128u);
  m_app->Handle(20051, "new job");
  QAction* newJob = m_frame->FindMenuAction(20051);
  QAction* exit = m_frame->FindMenuAction(ID_APP_EXIT);
  ASSERT_NE(newJob, nullptr);
  ASSERT_NE(exit, nullptr);
  // Does by hand what opening the first menu would do: asks the route for the state of its items.
  m_frame->UpdateMenu(m_frame->menuBar()->actions().at(0)->menu());
  EXPECT_TRUE(newJob->isEnabled());
  EXPECT_TRUE(exit->isEnabled()); // the application's own command
  QAction* pageSetup = m_frame->FindMenuAction(20077);
  ASSERT_NE(pageSetup, nullptr);
  EXPECT_FALSE(pageSetup->isEnabled()); // nobody handles it here

  newJob->trigger();
  EXPECT_EQ(Log(), std::vector<std::string>{"new job"});

  TestDoc* doc = NewDoc();
  EXPECT_EQ(m_frame->GetMenuResource(), 129u);
  doc->Update(ID_FILE_SAVE, [](CCmdUI* ui) {
    ui->Enable(TRUE);
    ui->SetCheck(1);
    ui->SetText("&Save it");
  });
  // Opening a document replaced menu 128 by 129, so the item is looked up in the new menu.
  QAction* save = m_frame->FindMenuAction(ID_FILE_SAVE);
  ASSERT_NE(save, nullptr);
  m_frame->UpdateMenu(m_frame->menuBar()->actions().at(0)->menu());
  EXPECT_TRUE(save->isChecked());
  EXPECT_EQ(save->text(), QStringLiteral("&Save it"));

  doc->OnCloseDocument();
  EXPECT_EQ(m_frame->GetMenuResource(), 128u);
}

TEST_F(CommandRoutingTest, ToolBarButtonsUpdateInIdleTime)
{
  CToolBar bar;
  ASSERT_TRUE(bar.Create(m_frame, 0, 128));
  ASSERT_TRUE(bar.LoadToolBar(128));
  TestDoc* doc = NewDoc();
  doc->Update(32915, [](CCmdUI* ui) { ui->SetCheck(1); });
  // The buttons take their state from the route here, so the document and its update handler must
  // be in place before.
  m_frame->OnIdleUpdateCmdUI();
  QAction* save = bar.GetButtonAction(bar.CommandToIndex(ID_FILE_SAVE));
  QAction* print = bar.GetButtonAction(bar.CommandToIndex(32915));
  QAction* about = bar.GetButtonAction(bar.CommandToIndex(ID_APP_ABOUT));
  EXPECT_TRUE(save->isEnabled());
  EXPECT_TRUE(print->isChecked());
  EXPECT_FALSE(about->isEnabled());

  doc->Handle(32915, "print");
  // No update runs after Handle, so the button must be enabled already: its update handler sets a
  // check mark and doesn't disable it.
  print->trigger();
  EXPECT_EQ(Log(), std::vector<std::string>{"print"});
}

TEST_F(CommandRoutingTest, AcceleratorsDispatchTheirCommands)
{
  TestDoc* doc = NewDoc();
  TestView* view = ViewOf(doc);
  m_frame->show();
  // Each handler logs its own id, so the log shows which command a key sent and in which order.
  for (UINT id : {20051u, 32811u, 32777u, 57637u, 57643u, 32791u, 32805u})
    m_frame->Handle(id, std::to_string(id));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Plus, Qt::ShiftModifier, QChar('+').toLatin1()); // "+" as typed with Shift
  QTest::keyClick(view, Qt::Key_Minus, Qt::KeypadModifier);                       // the keypad's "-"
  QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Backspace, Qt::AltModifier);
  QTest::keyClick(view, Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_PageUp, Qt::ShiftModifier);
  // Not in the table: Ctrl+Shift+N, and "+" with Ctrl.
  QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
  // Nine keys are pressed and seven logged: the last two must add nothing.
  EXPECT_EQ(Log(), (std::vector<std::string>{"20051", "32811", "32777", "57637", "57643", "32791", "32805"}));
}

// Every menu item of every menu bar and language: the key it shows, pressed,
// sends the item's own command, and an item whose command some key sends
// shows that key, after a tab, with nothing but the label before it.
TEST_F(CommandRoutingTest, EveryMenuShowsTheKeyThatSendsItsCommand)
{
  const CAcceleratorTable& accel = m_frame->GetAccelerators();
  // Asks the table what an entry's key sends instead of reading the entry's command, so an entry
  // hidden by another with the same key doesn't count. Character entries are matched by text, the
  // others by key and modifiers.
  auto keyOf = [&](UINT id) {
    for (const AcceleratorEntry& a : accel.Entries())
      if (a.bChar ? accel.Translate(0, Qt::NoModifier, a.text) == id : accel.Translate(a.key, a.mods, {}) == id)
        return true;
    return false;
  };
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(language);
    auto* frame = new TestFrame;
    // The new frame is the main window while its menus are walked; m_frame is put back before the
    // delete, so that m_pMainWnd doesn't point to a deleted frame.
    m_app->m_pMainWnd = frame;
    ASSERT_TRUE(frame->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    frame->show();
    for (UINT menu : {128u, 129u, 406u})
    {
      frame->SetMenuResource(menu);
      // A std::function, because the lambda calls itself for submenus. A failed ASSERT in it
      // leaves the current call, not the whole test.
      std::function<void(QMenu*)> walk = [&](QMenu* popup) {
        for (QAction* a : popup->actions())
        {
          if (a->menu())
          {
            walk(a->menu());
            continue;
          }
          if (a->isSeparator())
            continue;
          UINT id = a->data().toUInt();
          std::string where = std::to_string(language) + "/" + std::to_string(menu) + "/" + std::to_string(id) + " " +
                              a->text().toStdString();
          QStringList parts = a->text().split(QLatin1Char('\t'));
          ASSERT_LE(parts.size(), 2) << where;
          EXPECT_EQ(parts[0], parts[0].trimmed()) << where;
          // Checks both directions at once: a key shown without effect fails, and so does a
          // working key that isn't shown.
          EXPECT_EQ(parts.size() == 2, keyOf(id)) << where;
          if (parts.size() < 2)
            continue;
          Log().clear();
          frame->Handle(id, "sent");
          std::string key = parts[1].toStdString();
          int code = 0;
          Qt::KeyboardModifiers mods;
          // A name that doesn't parse as a key is typed as its first character.
          if (ParseKeyName(key, &code, &mods))
            QTest::keyClick(frame, static_cast<Qt::Key>(code), mods);
          else
            QTest::keyClick(frame, key.at(0));
          EXPECT_EQ(Log(), std::vector<std::string>{"sent"}) << where;
          // All items log the same word, so a handler left behind could answer a later item's key
          // and hide a wrong command.
          frame->Forget(id);
        }
      };
      for (QAction* top : frame->menuBar()->actions())
        walk(top->menu());
    }
    m_app->m_pMainWnd = m_frame;
    delete frame;
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

// An update handler's text keeps the key the item shows, whatever key the
// text names.
TEST_F(CommandRoutingTest, UpdateTextsKeepTheItemsKey)
{
  // Ctrl+J after the tab gives way to the item's own Ctrl+N. Ctrl+P after a run of spaces is
  // dropped together with the spaces, since that item shows no key.
  m_app->Update(20051, [](CCmdUI* ui) { ui->SetText("New &Job\tCtrl+J"); });
  m_app->Update(20077, [](CCmdUI* ui) { ui->SetText("Page Setup...     Ctrl+P"); });
  m_frame->UpdateMenu(m_frame->menuBar()->actions().at(0)->menu());
  EXPECT_EQ(m_frame->FindMenuAction(20051)->text(), QStringLiteral("New &Job\tCtrl+N"));
  EXPECT_EQ(m_frame->FindMenuAction(20077)->text(), QStringLiteral("Page Setup..."));
}

TEST_F(CommandRoutingTest, ActivationTellsBothViews)
{
  TestDoc* first = NewDoc();
  TestView* v1 = ViewOf(first);
  TestDoc* second = NewDoc();
  TestView* v2 = ViewOf(second);
  ASSERT_FALSE(v1->activations.empty());
  EXPECT_TRUE(v1->activations.front().activate);
  // The second document's frame took over from the first.
  ASSERT_FALSE(v1->activations.empty());
  // v1 was told twice or more: of its own activation on opening, then of its loss to v2. Both
  // views get the same pair of activated and deactivated view.
  TestView::Activation last = v1->activations.back();
  EXPECT_FALSE(last.activate);
  EXPECT_EQ(last.activated, v2);
  EXPECT_EQ(last.deactivated, v1);
  ASSERT_FALSE(v2->activations.empty());
  EXPECT_TRUE(v2->activations.back().activate);
  EXPECT_EQ(v2->activations.back().activated, v2);
  EXPECT_EQ(v2->activations.back().deactivated, v1);

  // events() collects the calls of all views in one list, which shows their order across views: v2
  // is told of its loss before v1 is told that it is active.
  TestView::events().clear();
  m_frame->MDIActivate(ChildOf(first));
  ASSERT_EQ(TestView::events().size(), 2u);
  EXPECT_EQ(TestView::events()[0].view, v2);
  EXPECT_FALSE(TestView::events()[0].activate);
  EXPECT_EQ(TestView::events()[1].view, v1);
  EXPECT_TRUE(TestView::events()[1].activate);
  EXPECT_EQ(m_frame->GetActiveDocument(), first);
}

TEST_F(CommandRoutingTest, TitlesWindowNumbersAndTheSaveQuestion)
{
  TestDoc* a = NewDoc();
  TestDoc* b = NewDoc();
  EXPECT_EQ(a->GetTitle(), "Orvo1");
  EXPECT_EQ(b->GetTitle(), "Orvo2");
  // b was opened last and is active, so a has to come to the front before the new window is asked
  // for.
  m_frame->MDIActivate(ChildOf(a));
  EXPECT_TRUE(m_frame->SendCommand(ID_WINDOW_NEW));
  ASSERT_EQ(a->GetViews().size(), 2u);
  std::vector<std::string> captions;
  for (CView* v : a->GetViews())
    captions.push_back(static_cast<CMDIChildWnd*>(v->GetParentFrame())->GetCaption());
  EXPECT_EQ(captions, (std::vector<std::string>{"Orvo1-1", "Orvo1-2"}));

  a->SetModifiedFlag();
  // m_nAnswer is the reply each message box gets, and m_boxes records the boxes. Cancel stops the
  // action; No lets it go on but leaves the document modified, which is why closing its last frame
  // below asks again.
  m_nAnswer = IDCANCEL;
  EXPECT_FALSE(a->SaveModified());
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "Save changes to Orvo1?");
  EXPECT_EQ(m_boxes[0].caption, "Orvo");
  EXPECT_FALSE(m_app->SaveAllModified());
  m_nAnswer = IDNO;
  EXPECT_TRUE(m_app->SaveAllModified());

  // Closing one of two frames asks nothing; the last one asks.
  m_boxes.clear();
  auto* second = static_cast<CMDIChildWnd*>(a->GetViews()[1]->GetParentFrame());
  second->OnClose();
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(a->GetViews().size(), 1u);
  // With one frame left the window number goes away again.
  EXPECT_EQ(ChildOf(a)->GetCaption(), "Orvo1");
  m_nAnswer = IDCANCEL;
  // Cancel keeps the document, so the template still has two; after No it has one, b.
  ChildOf(a)->OnClose();
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_template->GetDocuments().size(), 2u);
  m_nAnswer = IDNO;
  ChildOf(a)->OnClose();
  EXPECT_EQ(m_template->GetDocuments().size(), 1u);
}

} // namespace
