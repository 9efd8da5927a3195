#include "platform/core/StringTable.h"
#include "platform/gui/ControlBars.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WaitCursor.h"
#include "tests/platform_gui/GuiFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace {

class FrameworkTest : public GuiFixture
{
};

TEST_F(FrameworkTest, BarLayoutIsSavedAndRestored)
{
  auto makeBars = [](CMDIFrameWnd* frame, CToolBar& a, CToolBar& b, CStatusBar& status) {
    ASSERT_TRUE(a.Create(frame, 0, 700));
    ASSERT_TRUE(b.Create(frame, 0, 701));
    ASSERT_TRUE(status.Create(frame));
    a.LoadToolBar(128);
    b.LoadToolBar(408);
    a.EnableDocking(CBRS_ALIGN_ANY);
    b.EnableDocking(CBRS_ALIGN_TOP);
    frame->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(&a, AFX_IDW_DOCKBAR_TOP);
    frame->DockControlBar(&b, AFX_IDW_DOCKBAR_TOP);
  };
  {
    CToolBar a, b;
    CStatusBar status;
    makeBars(m_frame, a, b, status);
    m_frame->DockControlBar(&a, AFX_IDW_DOCKBAR_LEFT);
    m_frame->ShowControlBar(&b, FALSE);
    m_frame->ShowControlBar(&status, FALSE);
    m_frame->SaveBarState("General");
  }
  EXPECT_EQ(GetProfileInt("General-Summary", "Bars", 0), 3u);

  TestFrame other;
  ASSERT_TRUE(other.LoadFrame(128, WS_OVERLAPPEDWINDOW));
  CToolBar a, b;
  CStatusBar status;
  makeBars(&other, a, b, status);
  EXPECT_EQ(other.toolBarArea(&a), Qt::TopToolBarArea);
  other.LoadBarState("General");
  EXPECT_EQ(other.toolBarArea(&a), Qt::LeftToolBarArea);
  EXPECT_FALSE(a.isHidden());
  EXPECT_TRUE(b.isHidden());
  EXPECT_TRUE(status.isHidden());

  // A damaged profile cannot dock a bar where it may not go.
  WriteProfileInt("General-Bar1", "Area", Qt::BottomToolBarArea);
  WriteProfileString("General-Summary", "State", "garbage");
  other.LoadBarState("General");
  EXPECT_EQ(other.toolBarArea(&b), Qt::TopToolBarArea);
}

TEST_F(FrameworkTest, StatusPanesById)
{
  CStatusBar status;
  ASSERT_TRUE(status.Create(m_frame));
  const UINT ids[] = {ID_SEPARATOR, 130, 116};
  ASSERT_TRUE(status.SetIndicators(ids, 3));
  EXPECT_EQ(status.GetCount(), 3);
  EXPECT_EQ(status.CommandToIndex(116), 2);
  EXPECT_EQ(status.CommandToIndex(999), -1);
  EXPECT_EQ(status.currentMessage().toStdString(), LoadString(AFX_IDS_IDLEMESSAGE));
  status.SetPaneText(0, "Working");
  EXPECT_EQ(status.currentMessage(), QStringLiteral("Working"));
  status.SetPaneText(0, "");
  EXPECT_EQ(status.currentMessage().toStdString(), "For Help, press F1");

  // Update handlers of panes run in idle time; a disabled pane shows nothing.
  m_frame->Update(116, [](CCmdUI* ui) {
    ui->SetText("12:05  PM ");
    ui->Enable(TRUE);
  });
  m_frame->Update(130, [](CCmdUI* ui) {
    ui->SetText("X: 1");
    ui->Enable(FALSE);
  });
  m_frame->OnIdleUpdateCmdUI();
  EXPECT_EQ(status.GetPaneText(2), "12:05  PM ");
  EXPECT_EQ(status.GetPaneText(1), "X: 1");
  UINT id, style;
  int width;
  status.GetPaneInfo(1, id, style, width);
  EXPECT_TRUE(style & SBPS_DISABLED);

  // An indicator without a string cannot be made.
  const UINT missing[] = {ID_SEPARATOR, 60123};
  EXPECT_FALSE(status.SetIndicators(missing, 2));
}

TEST_F(FrameworkTest, RecentFilesAndJobsShareOneList)
{
  // The recent-file list and anything else writing the same section see
  // each other's entries: every change starts from the profile.
  m_app->LoadStdProfileSettings(8);
  CRecentFileList* list = m_app->GetRecentFileList();
  m_app->AddToRecentFileList("/designs/a.zuf");
  CRecentFileList jobs(8);
  jobs.Add("/jobs/one.pjf");
  m_app->AddToRecentFileList("/designs/b.zuf");
  EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), "/designs/b.zuf");
  EXPECT_EQ(GetProfileString("Recent File List", "File2", ""), "/jobs/one.pjf");
  EXPECT_EQ(GetProfileString("Recent File List", "File3", ""), "/designs/a.zuf");
  EXPECT_EQ(GetProfileInt("Recent File Count", "File Count", 0), 3u);
  ASSERT_EQ(list->GetCount(), 3);

  // A listed path moves to the top; the count stays.
  jobs.Add("/designs/a.zuf");
  list->ReadList();
  EXPECT_EQ((*list)[0], "/designs/a.zuf");
  EXPECT_EQ(GetProfileInt("Recent File Count", "File Count", 0), 3u);
  // Paths compare exactly; removing drops the key of the last entry.
  EXPECT_FALSE(jobs.Remove("/DESIGNS/A.ZUF"));
  EXPECT_TRUE(jobs.Remove("/designs/b.zuf"));
  EXPECT_EQ(GetProfileString("Recent File List", "File3", "none"), "none");
  EXPECT_EQ(GetProfileInt("Recent File Count", "File Count", 0), 2u);
  // A ninth entry drops the eighth.
  for (int i = 0; i < 8; ++i)
    jobs.Add("/jobs/" + std::to_string(i) + ".pjf");
  EXPECT_EQ(GetProfileInt("Recent File Count", "File Count", 0), 8u);
  EXPECT_EQ(GetProfileString("Recent File List", "File8", ""), "/jobs/0.pjf");
}

// A file that is open already, named again by any path that reaches it, is
// not read a second time: its document comes back and its window to the
// front. Another file opens a document of its own.
TEST_F(FrameworkTest, OpeningAnOpenFileActivatesItsDocument)
{
  m_frame->show();
  std::filesystem::create_directories(m_dir.File("sub"));
  for (const char* name : {"a.txt", "b.txt"})
    std::ofstream(m_dir.File(name)) << name;
  std::filesystem::create_symlink(m_dir.File("a.txt"), m_dir.File("sub/link.txt"));
  CDocument* a = m_app->OpenDocumentFile(m_dir.File("a.txt").c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetPathName(), m_dir.File("a.txt"));
  CDocument* b = m_app->OpenDocumentFile(m_dir.File("b.txt").c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  ASSERT_EQ(m_frame->MDIGetActive(), ChildOf(b));

  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(m_dir.File("sub"));
  for (const std::string& name : {m_dir.File("a.txt"), m_dir.File("sub/../a.txt"), std::string("../a.txt"),
                                  std::string("link.txt")})
  {
    SCOPED_TRACE(name);
    m_frame->MDIActivate(ChildOf(b));
    EXPECT_EQ(m_app->OpenDocumentFile(name.c_str()), a);
    EXPECT_EQ(m_frame->MDIGetActive(), ChildOf(a));
    EXPECT_EQ(m_template->GetDocuments().size(), 2u);
  }
  // A relative name is kept as the full path.
  CDocTemplate* t = m_template;
  a->OnCloseDocument();
  CDocument* again = t->OpenDocumentFile("../a.txt");
  std::filesystem::current_path(cwd);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetPathName(), m_dir.File("a.txt"));
  // Empty names match nothing; a file that is not there compares by name.
  EXPECT_FALSE(SameFilePath("", ""));
  EXPECT_TRUE(SameFilePath(m_dir.File("none.txt"), m_dir.File("sub/../none.txt")));
}

TEST_F(FrameworkTest, TimersById)
{
  struct Holder
  {
    QWidget widget;
  };
  struct Timed : Holder, CWnd
  {
    std::vector<UINT> fired;
    Timed() : CWnd(&widget) {}
    void OnTimer(UINT id) override
    {
      fired.push_back(id);
      if (id == 7)
        KillTimer(7); // a timer may end itself
    }
  } t;
  t.SetTimer(7, 5);
  t.SetTimer(9, 5);
  QElapsedTimer clock;
  clock.start();
  while (std::count(t.fired.begin(), t.fired.end(), 9u) < 3 && clock.elapsed() < 5000)
    QTest::qWait(5);
  EXPECT_EQ(std::count(t.fired.begin(), t.fired.end(), 7u), 1);
  EXPECT_GE(std::count(t.fired.begin(), t.fired.end(), 9u), 3);
  EXPECT_FALSE(t.HasTimer(7));
  EXPECT_TRUE(t.KillTimer(9));
  EXPECT_FALSE(t.KillTimer(9));
}

TEST_F(FrameworkTest, MessageBoxesCarryTheTitle)
{
  AfxMessageBox(57370);
  AfxMessageBox("Hello", MB_YESNO);
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[0].text, "User Break");
  EXPECT_EQ(m_boxes[0].caption, "Orvo");
  EXPECT_EQ(m_boxes[0].nType & 0xF0, MB_ICONEXCLAMATION);
  EXPECT_EQ(m_boxes[1].nType & 0xF0, MB_ICONQUESTION);
}

TEST_F(FrameworkTest, WaitCursorCounts)
{
  EXPECT_EQ(GetWaitCursorCount(), 0);
  {
    CWaitCursor outer;
    CWaitCursor inner;
    EXPECT_EQ(GetWaitCursorCount(), 2);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(GetWaitCursorCount(), 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FrameworkTest, RubberBandsDrawIntoTheBackBufferWithoutRedrawing)
{
  TestDoc* doc = NewDoc();
  TestView* view = ViewOf(doc);
  m_frame->show();
  QApplication::processEvents();
  view->repaint();
  int draws = view->draws;
  ASSERT_GE(draws, 1);
  const QImage before = view->GetDrawingSurface()->copy();
  for (int pass = 0; pass < 2; ++pass)
  {
    CClientDC dc(view);
    dc.SetROP2(R2_NOT);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(10, 10, 60, 40);
  }
  view->repaint();
  EXPECT_EQ(view->draws, draws);
  EXPECT_EQ(*view->GetDrawingSurface(), before);
  view->Invalidate();
  view->repaint();
  EXPECT_EQ(view->draws, draws + 1);
}

TEST_F(FrameworkTest, SplitterPanesAreViewsOfTheDocument)
{
  // Tested with the design windows' frame in the shell; here the default
  // frame's Window > Split has no splitter to act on.
  TestDoc* doc = NewDoc();
  CCmdUI split;
  split.m_nID = ID_WINDOW_SPLIT;
  split.DoUpdate(m_frame, TRUE);
  EXPECT_FALSE(split.m_bEnabled);
  EXPECT_EQ(doc->GetViews().size(), 1u);
}

// Window > Cascade: from maximised or normal windows, every shown window
// ends normal, offset down and right from the one below it, inside the area
// and large enough to work in; the active window stays active, on top, and a
// minimised window stays where it is.
TEST_F(FrameworkTest, CascadeLeavesWindowsToWorkIn)
{
  m_frame->show();
  std::vector<TestChild*> children;
  for (int i = 0; i < 4; ++i)
    children.push_back(ChildOf(NewDoc()));
  children[0]->showMaximized();
  m_frame->MDIActivate(children[1]);
  auto check = [&](size_t cascaded) {
    ASSERT_TRUE(m_frame->SendCommand(ID_WINDOW_CASCADE));
    QRect area = m_frame->GetMDIArea()->viewport()->rect();
    std::vector<QMdiSubWindow*> order;
    for (QMdiSubWindow* w : m_frame->GetMDIArea()->subWindowList(QMdiArea::StackingOrder))
      if (!w->isMinimized())
        order.push_back(w);
    ASSERT_EQ(order.size(), cascaded);
    EXPECT_EQ(order.back(), children[1]);
    EXPECT_EQ(m_frame->MDIGetActive(), children[1]);
    for (size_t i = 0; i < order.size(); ++i)
    {
      QRect g = order[i]->geometry();
      EXPECT_FALSE(order[i]->isMaximized()) << i;
      EXPECT_TRUE(area.contains(g)) << i;
      EXPECT_GE(g.width() * 3, area.width() * 2) << i;
      EXPECT_GE(g.height() * 3, area.height() * 2) << i;
      if (i > 0)
      {
        QPoint step = g.topLeft() - order[i - 1]->geometry().topLeft();
        EXPECT_GT(step.x(), 0) << i;
        EXPECT_GT(step.y(), 0) << i;
      }
    }
  };
  ASSERT_TRUE(children[1]->isMaximized());
  check(4);
  children[3]->showMinimized();
  m_frame->MDIActivate(children[1]);
  QRect minimised = children[3]->geometry();
  check(3);
  EXPECT_TRUE(children[3]->isMinimized());
  EXPECT_EQ(children[3]->geometry(), minimised);
}

// Closing a maximised window leaves the one that takes over maximised; a
// window shown normal leaves the others as they are.
TEST_F(FrameworkTest, TheNextWindowKeepsTheMaximisedState)
{
  m_frame->show();
  TestDoc* first = NewDoc();
  TestDoc* second = NewDoc();
  TestDoc* third = NewDoc();
  ChildOf(third)->showMaximized();
  m_nAnswer = IDNO;
  ChildOf(third)->OnClose();
  ASSERT_EQ(m_frame->MDIGetActive(), ChildOf(second));
  EXPECT_TRUE(ChildOf(second)->isMaximized());

  ChildOf(second)->showNormal();
  ChildOf(second)->OnClose();
  ASSERT_EQ(m_frame->MDIGetActive(), ChildOf(first));
  EXPECT_FALSE(ChildOf(first)->isMaximized());
}

// Closing the main window ends the message loop when it runs; closed
// before it runs, the program ends at once and event loops started later
// (a dialog's) still run.
TEST_F(FrameworkTest, ClosingTheMainWindowEndsOnlyARunningLoop)
{
  bool failsafe = false;
  QTimer guard; // ends a loop that would wait for ever, and stops with the test
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&failsafe] {
    failsafe = true;
    QCoreApplication::exit(1);
  });
  guard.start(5000);
  QTimer::singleShot(0, m_frame, [this] { m_frame->OnClose(); });
  m_app->Run();
  EXPECT_FALSE(failsafe);
  EXPECT_TRUE(m_frame->IsDestroyed());

  auto* closedEarly = new TestFrame;
  m_app->m_pMainWnd = closedEarly;
  ASSERT_TRUE(closedEarly->LoadFrame(128, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
  closedEarly->OnClose();
  EXPECT_EQ(m_app->Run(), 0); // returns without waiting for anything
  EXPECT_FALSE(failsafe);
  QEventLoop loop;
  bool ran = false;
  QTimer::singleShot(0, &loop, [&] {
    ran = true;
    loop.quit();
  });
  loop.exec();
  EXPECT_TRUE(ran);
  m_app->m_pMainWnd = m_frame;
  delete closedEarly;
}

TEST(ResourcesTest, TablesParseAndReportBadLines)
{
  ResourceTables t;
  EXPECT_EQ(ParseResourceTables("MENU 5\n POPUP \"&A\" \"甲\"\n  ITEM 10 \"One\\tCtrl+1\"\n  SEPARATOR\n"
                                "  POPUP \"Sub\"\n   ITEM 11 \"Two\"\n  END\n END\nEND\n"
                                "ACCELERATORS 5\n \"+\" 1\n Ctrl+Shift+F2 2\n Hyper+Q 3\nEND\n"
                                "TOOLBAR 5\n 10 SEPARATOR 11 x\nEND\nNONSENSE\n",
                                t),
            3); // Hyper+Q, x, NONSENSE
  ASSERT_EQ(t.menus.count(5), 1u);
  const MenuItemResource& popup = t.menus[5].items.at(0);
  EXPECT_EQ(popup.Text(1), "甲");
  EXPECT_EQ(popup.Text(2), "&A"); // missing texts fall back to English
  ASSERT_EQ(popup.items.size(), 3u);
  EXPECT_EQ(popup.items[0].nID, 10u);
  EXPECT_EQ(popup.items[0].text[0], "One\tCtrl+1");
  EXPECT_EQ(popup.items[1].kind, MenuItemResource::Separator);
  EXPECT_EQ(popup.items[2].items.at(0).nID, 11u);
  CAcceleratorTable accel(t.accelerators[5]);
  EXPECT_EQ(accel.Translate(Qt::Key_Plus, Qt::ShiftModifier, "+"), 1u);
  EXPECT_EQ(accel.Translate(Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier, ""), 2u);
  EXPECT_EQ(accel.Translate(Qt::Key_F2, Qt::ControlModifier, ""), 0u);
  EXPECT_EQ(t.toolbars[5].buttons, (std::vector<UINT>{10, 0, 11}));
}

TEST(ResourcesTest, TheProgramsTablesAreComplete)
{
  for (UINT menu : {128u, 129u, 406u})
  {
    const MenuResource* m = FindMenuResource(menu);
    ASSERT_NE(m, nullptr) << menu;
    std::function<void(const std::vector<MenuItemResource>&)> check = [&](const auto& items) {
      for (const MenuItemResource& i : items)
      {
        if (i.kind == MenuItemResource::Separator)
          continue;
        for (int lang = 0; lang < 3; ++lang)
          EXPECT_FALSE(i.text[lang].empty()) << menu << " " << i.nID << " " << lang;
        check(i.items);
      }
    };
    check(m->items);
  }
  CAcceleratorTable accel = LoadAccelerators(128);
  EXPECT_EQ(accel.Entries().size(), 53u);
  EXPECT_EQ(accel.Translate(Qt::Key_Clear, Qt::AltModifier, ""), 32794u);
  EXPECT_EQ(accel.Translate(Qt::Key_End, Qt::ShiftModifier, ""), 32804u);
  for (UINT bar : {128u, 130u, 228u, 229u, 408u})
    EXPECT_NE(FindToolBarResource(bar), nullptr) << bar;
  EXPECT_EQ(FindToolBarResource(128)->buttons.size(), 18u);
  EXPECT_EQ(FindToolBarResource(128)->buttons[17], 32923u);
}

// The access key of a menu text: the character after a single '&' before
// the tab, lower-cased; 0 without one.
char32_t AccessKey(const std::string& text)
{
  const QString shown = QString::fromStdString(text).section(QLatin1Char('\t'), 0, 0);
  for (qsizetype i = 0; i + 1 < shown.size(); ++i)
  {
    if (shown[i] != QLatin1Char('&'))
      continue;
    if (shown[i + 1] == QLatin1Char('&'))
    {
      ++i;
      continue;
    }
    return shown[i + 1].toLower().unicode();
  }
  return 0;
}

TEST(ResourcesTest, AccessKeysOfAPopupAreOwnedByOneItemInEachLanguage)
{
  // Two items of one pop-up with one access key only move the highlight
  // between them: Alt+F, O in the translated start menu opened nothing.
  // Where the English texts themselves share a key, the translations may.
  for (const auto& [id, menu] : GetResourceTables().menus)
  {
    std::function<void(const std::vector<MenuItemResource>&)> check = [&](const auto& items) {
      for (int lang = 1; lang < 3; ++lang)
      {
        std::map<char32_t, const MenuItemResource*> owner;
        for (const MenuItemResource& i : items)
        {
          if (i.kind == MenuItemResource::Separator)
            continue;
          const char32_t key = AccessKey(i.Text(lang));
          if (!key)
            continue;
          auto [it, added] = owner.emplace(key, &i);
          if (!added)
          {
            EXPECT_EQ(AccessKey(it->second->Text(0)), AccessKey(i.Text(0)))
              << "menu " << id << ": " << it->second->Text(lang) << " and " << i.Text(lang);
          }
        }
      }
      for (const MenuItemResource& i : items)
        check(i.items);
    };
    check(menu.items);
  }
}

} // namespace
