/*
 * Starts and stops the real application object inside GoogleTest cases and checks what start-up
 * leaves behind: the order of its steps, the single-instance lock, profile values, bars, documents
 * and key handling. A test sets files, options or profile entries first, calls Start(), inspects
 * m_app and the main frame, then often calls Stop() to check what shutdown saves or releases.
 * Message boxes are read back from m_boxes, so refusals are compared as text. Several checks touch
 * process-wide state such as g_tileMemory, g_bTick, the render error handler and environment
 * variables, so the order of start, change and stop matters within a test.
 */
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/Render.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Splitter.h"
#include "design/ChildFrame.h"
#include "shell/MainFrame.h"
#include "design/OstrelDoc.h"
#include "shell/StatusProgress.h"
#include "tests/shell/ShellFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

class StartupTest : public ShellFixture
{
protected:
  // The cast is unchecked and relies on the main window being a CMainFrame. Until start-up has
  // made the window the result is null, as after a refused start.
  CMainFrame* Frame() const { return static_cast<CMainFrame*>(m_app->m_pMainWnd); }
};

TEST_F(StartupTest, RunsItsStepsInOrder)
{
  ASSERT_TRUE(Start());
  // Pins the whole sequence, not just its members. The tests for failed starts compare against
  // prefixes of this list, so a new or moved step has to be reflected there too.
  EXPECT_EQ(m_app->m_aStartupSteps, (std::vector<std::string>{"instance", "inks", "profile", "templates", "tiles",
                                                               "frame", "colors", "show", "grid", "ready"}));
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(GetProfilePath(), ProfileFile());
  // Registration order is a contract here: index 0 is the image template and index 1 the job
  // template, and the tests below look documents up by these indexes.
  ASSERT_EQ(m_app->GetDocTemplates().size(), 2u);
  EXPECT_EQ(m_app->GetDocTemplate(0)->GetResourceID(), 129u);
  EXPECT_EQ(m_app->GetDocTemplate(1)->GetResourceID(), 406u);
  EXPECT_EQ(m_app->GetDocTemplate(0)->GetDocString(CDocTemplate::docName), "Orvo");
  EXPECT_EQ(m_app->GetDocTemplate(1)->GetDocString(CDocTemplate::docName), "Job");
  EXPECT_STREQ(m_app->m_inkTable.FindInkName(1), "C");
  EXPECT_EQ(g_tileMemory.GetSwapPath(), m_dir.Path() + "/" + SWAP_FILE_NAME);
  ASSERT_NE(Frame(), nullptr);
  EXPECT_NE(m_app->GetProgressBackend(), nullptr);
  EXPECT_TRUE(CSingleInstance::IsRunning("OrvoTest", m_strRuntime));
  // The print-job bars and the main tool bar wait for their workspace.
  EXPECT_TRUE(Frame()->m_wndViewBar.isHidden());
  EXPECT_TRUE(Frame()->m_wndPositionBar.isHidden());
  EXPECT_TRUE(Frame()->m_wndToolBar.isHidden());
  EXPECT_TRUE(m_app->m_bRestoreToolBar);
  // No document unless the command line names one.
  EXPECT_EQ(Frame()->MDIGetActive(), nullptr);
  Stop();
  // The lock seen while running has to be gone after Stop(), otherwise a restart for the same user
  // would be refused.
  EXPECT_FALSE(CSingleInstance::IsRunning("OrvoTest", m_strRuntime));
}

TEST_F(StartupTest, OneInstanceOnly)
{
  // Plays the part of a program already running by holding the lock under the same name and folder
  // as the application under test.
  CSingleInstance first;
  ASSERT_EQ(first.Create("OrvoTest", m_strRuntime), CSingleInstance::Created);
  EXPECT_FALSE(Start());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Application has run!"});
  EXPECT_EQ(m_boxes[0].caption, "Orvo");
  EXPECT_EQ(m_app->m_aStartupSteps, std::vector<std::string>{"instance"});
  EXPECT_EQ(m_app->m_pMainWnd, nullptr);
  // Destroying the refused application must not release a lock it never got, so the first owner is
  // checked again afterwards.
  m_app.reset();
  EXPECT_TRUE(first.IsOwner());
  EXPECT_TRUE(CSingleInstance::IsRunning("OrvoTest", m_strRuntime));
  first.Close();

  // A lock that cannot be made at all.
  m_boxes.clear();
  auto options = Options();
  options.strInstanceFolder = m_dir.Path() + "/no/such/folder";
  m_app = std::make_unique<COstrelApp>(options);
  EXPECT_FALSE(m_app->InitInstance());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Create mutex handle failed!"});
  // The mask 0xF0 keeps the icon bits of the message box type and drops the button bits, so the
  // check does not depend on which buttons are shown.
  EXPECT_EQ(m_boxes[0].nType & 0xF0, MB_ICONINFORMATION);
}

// Starts from su, ssh or cron carry other runtime and temporary folders than
// the desktop's; they still find the one lock of the user.
TEST_F(StartupTest, OneLockPerUserWhateverTheSessionSets)
{
  // The optional tells a variable that was not set from one set to an empty text, so the loop at
  // the end can put back exactly what was there.
  struct SavedEnv
  {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"XDG_RUNTIME_DIR", {}}, {"TMPDIR", {}}};
  for (SavedEnv& e : saved)
    if (const char* v = std::getenv(e.name))
      e.value = v;
  // Imitates a login session by pointing both variables at a folder of its own. A null tag removes
  // them instead, as for a job started without a desktop.
  auto session = [&](const char* tag) {
    if (tag)
    {
      std::string dir = m_dir.Path() + "/" + tag;
      std::filesystem::create_directories(dir);
      ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
      ::setenv("TMPDIR", dir.c_str(), 1);
    }
    else
    {
      ::unsetenv("XDG_RUNTIME_DIR"); // cron
      ::unsetenv("TMPDIR");
    }
  };
  // This test uses the user's real lock folder, so the process id in the name keeps it apart from
  // a running program and from parallel test runs.
  const std::string name = "OrvoTest-" + std::to_string(::getpid());
  // Taken before the first call of session(), so it is the reference that the folder found under
  // each changed environment has to match.
  const std::string folder = CSingleInstance::UserLockFolder();
  ASSERT_FALSE(folder.empty());

  session("desktop");
  CSingleInstance first;
  ASSERT_EQ(first.Create(name), CSingleInstance::Created);
  for (const char* tag : {"ssh", "su", static_cast<const char*>(nullptr)})
  {
    SCOPED_TRACE(tag ? tag : "no runtime folder");
    session(tag);
    EXPECT_EQ(CSingleInstance::UserLockFolder(), folder);
    // The refused second instance is destroyed at the end of each pass. If that released the first
    // one's lock, the next pass would report Created instead of AlreadyRunning.
    CSingleInstance second;
    EXPECT_EQ(second.Create(name), CSingleInstance::AlreadyRunning);
    EXPECT_TRUE(CSingleInstance::IsRunning(name));
  }
  // The application's own start takes the same lock.
  auto options = Options();
  // With no folder given, the application has to find the user's lock folder by itself, and being
  // refused proves that it looked in the same place.
  options.strInstanceFolder.clear();
  options.strInstanceName = name;
  m_app = std::make_unique<COstrelApp>(options);
  EXPECT_FALSE(m_app->InitInstance());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Application has run!"});
  m_app.reset();
  first.Close();
  // After the owner has closed, the lock can be taken from a session other than the one that first
  // made it.
  session("ssh");
  CSingleInstance later;
  EXPECT_EQ(later.Create(name), CSingleInstance::Created);
  later.Close();

  struct stat st{};
  // lstat does not follow a link, so a link standing in for the folder would fail the directory
  // check instead of being judged by its target.
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
  for (SavedEnv& e : saved)
    if (e.value)
      ::setenv(e.name, e.value->c_str(), 1);
    else
      ::unsetenv(e.name);
  // The lock file lies in the user's own folder rather than the one given by m_strRuntime, so the
  // test removes it itself.
  std::filesystem::remove(folder + "/" + name + ".lock");
}

// The lock folder is the user's alone: a link, a file or another user's
// folder planted at its name is refused, and a folder of the user's own that
// others could enter is closed.
TEST_F(StartupTest, TheLockFolderIsPrivate)
{
  const std::string target = m_dir.Path() + "/target";
  std::filesystem::create_directories(target);
  struct Case
  {
    const char* name;
    // A std::function is needed because the link case captures the target path. The open folder
    // case calls chmod after mkdir because the umask may have taken bits away from the mode given
    // to mkdir.
    std::function<bool(const std::string&)> plant; // false: cannot be set up here
    bool accepted;
  } cases[] = {
    {"new", [](const std::string&) { return true; }, true},
    {"open to others", [](const std::string& p) { return ::mkdir(p.c_str(), 0777) == 0 && ::chmod(p.c_str(), 0777) == 0; },
     true},
    {"link", [&](const std::string& p) { return ::symlink(target.c_str(), p.c_str()) == 0; }, false},
    {"file", [](const std::string& p) { return std::ofstream(p).good(); }, false},
    {"another user's",
     [](const std::string& p) { return ::mkdir(p.c_str(), 0700) == 0 && ::chown(p.c_str(), 65534, 65534) == 0; },
     false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string path = m_dir.Path() + "/" + c.name;
    if (!c.plant(path))
    {
      // Giving a folder away needs privileges this run may not have.
      EXPECT_EQ(std::string(c.name), "another user's");
      // Only the chown case may end up here; the check above fails for any other case that could
      // not be set up, so none is skipped silently.
      continue;
    }
    EXPECT_EQ(CSingleInstance::MakePrivateFolder(path), c.accepted);
    struct stat st{};
    if (c.accepted)
    {
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      EXPECT_EQ(st.st_mode & 0777, 0700u);
      // An accepted folder must also be usable, so a lock is taken in it. The temporary instance
      // ends with the statement.
      EXPECT_EQ(CSingleInstance().Create("OrvoTest", path), CSingleInstance::Created);
    }
  }
  // Nothing was made through the link.
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

// The program folder reaches the engine: the application keeps no copy of
// its own beside CAppState's.
TEST_F(StartupTest, TheEngineSeesTheProgramFolder)
{
  {
    // The constructor alone must set the folder, as InitInstance is not called here. The inner
    // scope destroys this application before Start() makes the next one.
    auto options = Options();
    options.strAppDir.clear(); // the folder of the running program
    COstrelApp plain(options);
    EXPECT_EQ(AppState().m_szAppDir, std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
  }
  ASSERT_TRUE(Start());
  EXPECT_EQ(AppState().m_szAppDir, m_strAppDir);
  EXPECT_EQ(g_paintContext.m_strAppDir, m_strAppDir);
}

// A layer whose tile cannot be read stays blank and says why: start-up
// installs the renderer's failure handler, and one redraw with failing
// layers shows one box.
TEST_F(StartupTest, ADamagedTileShowsItsMessageOncePerRedraw)
{
  // A bound file too short for the tile's data.
  struct ShortFile : CTiledFileBinding
  {
    void Seek(std::int64_t) override {}
    // Returning 0 bytes for any request is what makes the tile count as unreadable.
    UINT Read(void*, UINT) override { return 0; }
    std::string GetFilePath() const override { return "short.zuf"; }
  };
  ASSERT_TRUE(Start());
  {
    // The images live in an inner scope so that they are gone before Stop() shuts the application
    // down.
    CTiledImage layer;
    layer.AllocateTiles(8, 8, 24, 4, 0, 0);
    layer.m_pImageFile = std::make_unique<ShortFile>();
    // Marks the tile as still lying in the file, so drawing the layer has to go through the
    // binding and meets the failed read.
    layer.GetTile(0)->nFlags = TILE_IN_FILE;
    layer.GetTile(0)->nFileLen = 0;
    CTiledImage screen;
    screen.Create(8, 8, 24, 0xFFFFFF);
    for (size_t redraw = 1; redraw <= 2; ++redraw)
    {
      // Three failed draws stand for three damaged layers in one redraw. Each returns -1, yet
      // together they may add only one box.
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(RenderToImage(&layer, &screen, 0, 0, 8, 8, 0, 0, 8, 8, 0, 0), -1);
      // The box is deferred to the event loop. In pass 1 there are 0 boxes before processEvents
      // and 1 after it, in pass 2 there are 1 and then 2.
      EXPECT_EQ(m_boxes.size(), redraw - 1) << "no box inside the paint";
      QCoreApplication::processEvents();
      EXPECT_EQ(BoxTexts(), std::vector<std::string>(redraw, "FILE  BAD DATA"));
    }
  }
  Stop();
  // Setting a handler returns the previous one, so a null result shows that shutdown took the
  // application's handler out.
  RenderErrorHandler none = SetRenderErrorHandler(nullptr);
  EXPECT_EQ(none, nullptr) << "the handler outlived the application";
}

TEST_F(StartupTest, EndsWhenTheInkTableCannotBeRead)
{
  // The null entry stands for a missing file, the other for a file with the wrong content. Both
  // must end in the same message and stop before the profile is read.
  for (const char* content : {static_cast<const char*>(nullptr), "Not an ink file\n[DEFINE]\nC 1 1\n[/OPTION]\n"})
  {
    m_boxes.clear();
    std::filesystem::remove(m_strAppDir + "/InkDefine.dat");
    if (content)
      std::ofstream(m_strAppDir + "/InkDefine.dat") << content;
    EXPECT_FALSE(Start());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Invalidate InkDefinition file!"});
    EXPECT_EQ(m_app->m_aStartupSteps, (std::vector<std::string>{"instance", "inks"}));
    EXPECT_TRUE(m_app->GetDocTemplates().empty());
    // The failed application is destroyed before the next pass starts another one with the same
    // instance name.
    m_app.reset();
  }
}

TEST_F(StartupTest, ProfileNextToTheProgramOrInTheConfigFolder)
{
  EXPECT_EQ(ProfilePathFor(m_strAppDir, "Orvo"), m_strAppDir + "/Orvo.ini");
  // A trailing slash on the program folder must not be doubled in the resulting path.
  EXPECT_EQ(ProfilePathFor(m_strAppDir + "/", "Orvo"), m_strAppDir + "/Orvo.ini");
  // A folder that cannot be written (here: one that is not there).
  std::string fallback = ProfilePathFor(m_dir.Path() + "/missing", "Orvo");
  EXPECT_EQ(fallback, m_dir.Path() + "/config/Orvo/Orvo.ini");
  // Asking for the fallback path also creates its folder, so a later write to the profile does not
  // fail for want of it.
  EXPECT_TRUE(std::filesystem::is_directory(m_dir.Path() + "/config/Orvo"));
}

TEST_F(StartupTest, ColoursAndGridFromTheProfileAndBack)
{
  // The entries have to be in the file before Start(), because the colour, grid and unit settings
  // are read during start-up.
  const std::string ini = ProfileFile();
  const std::pair<const char*, const char*> pen[] = {{"Fr", "10"}, {"Fg", "20"},  {"Fb", "30"}, {"Br", "40"},
                                                     {"Bg", "50"}, {"Bb", "60"},  {"BIndex", "7"}, {"FIndex", "9"}};
  for (const auto& kv : pen)
    WritePrivateProfileString("PenColor", kv.first, kv.second, ini.c_str());
  WritePrivateProfileString("ParameterGrid", "Distance", "0.002", ini.c_str());
  WritePrivateProfileString("ParameterGrid", "Color", "255", ini.c_str());
  WritePrivateProfileString("ParameterGrid", "GridSmall", "0", ini.c_str());
  WritePrivateProfileString("RubberLine", "m_nRubberLine", "10", ini.c_str());
  WritePrivateProfileString("PrintSetting", "Metric", "3", ini.c_str());
  ASSERT_TRUE(Start());
  EXPECT_EQ(m_app->m_crForeColor, RGB(10, 20, 30));
  EXPECT_EQ(m_app->m_crBackColor, RGB(40, 50, 60));
  EXPECT_EQ(m_app->m_nBackIndex, 7);
  EXPECT_EQ(m_app->m_nForeIndex, 9);
  // 0.002 is below the accepted minimum, so it becomes 1.0, and the correction is written back to
  // the profile as well as kept in memory.
  EXPECT_EQ(m_app->m_grid.dDistance, 1.0);
  EXPECT_EQ(GetProfileString("ParameterGrid", "Distance", ""), "1.0");
  EXPECT_EQ(m_app->m_grid.nColor, 255);
  EXPECT_EQ(m_app->m_grid.nSmall, 1);
  // The stored 10 is out of range and falls back to 2; in the same way the stored GridSmall of 0
  // comes out as 1 above.
  EXPECT_EQ(m_app->m_nRubberLine, 2);
  EXPECT_EQ(m_app->m_nUnits, 0x13); // unit 3, the RGB readout kept
  // The test never writes this entry. Reading 4 instead of the default 0 shows that start-up
  // stored it.
  EXPECT_EQ(GetProfileInt("SmudgrLayer", "TypeSel", 0), 4u);

  // A distance just above the limit stays as it was read.
  WriteProfileString("ParameterGrid", "Distance", "0.0039");
  // Reloads only the grid settings, so the limit can be tested from its other side without a
  // restart.
  m_app->LoadGridSettings();
  EXPECT_EQ(m_app->m_grid.dDistance, 0.0039);
  EXPECT_EQ(GetProfileString("ParameterGrid", "Distance", ""), "0.0039");

  m_app->m_crForeColor = RGB(1, 2, 3);
  m_app->m_crBackColor = RGB(4, 5, 6);
  m_app->m_nForeIndex = 11;
  Stop();
  // The file is read directly after shutdown. The default of -1 cannot be mistaken for a saved
  // colour, so a value that was not written back shows up.
  EXPECT_EQ(GetPrivateProfileInt("PenColor", "Fr", -1, ini.c_str()), 1u);
  EXPECT_EQ(GetPrivateProfileInt("PenColor", "Fb", -1, ini.c_str()), 3u);
  EXPECT_EQ(GetPrivateProfileInt("PenColor", "Bg", -1, ini.c_str()), 5u);
  EXPECT_EQ(GetPrivateProfileInt("PenColor", "FIndex", -1, ini.c_str()), 11u);
}

TEST_F(StartupTest, BarLayoutSurvivesARestart)
{
  ASSERT_TRUE(Start());
  // One bar is moved and another hidden, so that both the dock side and the visibility have to
  // make the trip through the profile between Stop() and the second Start().
  Frame()->DockControlBar(&Frame()->m_wndMainToolsBar, AFX_IDW_DOCKBAR_RIGHT);
  Frame()->ShowControlBar(&Frame()->m_wndStatusBar, FALSE);
  Stop();
  ASSERT_TRUE(Start());
  EXPECT_EQ(Frame()->toolBarArea(&Frame()->m_wndMainToolsBar), Qt::RightToolBarArea);
  EXPECT_TRUE(Frame()->m_wndStatusBar.isHidden());
  EXPECT_FALSE(Frame()->m_wndMainToolsBar.isHidden());
}

TEST_F(StartupTest, StatusPanesClockAndZoomCombo)
{
  ASSERT_TRUE(Start());
  CStatusBar& bar = Frame()->m_wndStatusBar;
  ASSERT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItemID(0), ID_SEPARATOR);
  EXPECT_EQ(bar.GetItemID(1), 130u);
  EXPECT_EQ(bar.GetItemID(2), 116u);
  EXPECT_EQ(Frame()->m_nClockPane, 2);
  EXPECT_EQ(Frame()->m_nInfoPane, 1);
  EXPECT_TRUE(bar.HasTimer(4096));
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // The clock text is formed before and after OnIdle, and either one is accepted, because the
  // minute may change in between.
  std::string before = CMainFrame::FormatClockText(t);
  m_app->OnIdle(0);
  now = std::time(nullptr);
  localtime_r(&now, &t);
  std::string shown = bar.GetPaneText(2);
  EXPECT_TRUE(shown == before || shown == CMainFrame::FormatClockText(t)) << shown;

  struct
  {
    // Covers the edges of the twelve-hour clock: hour 0 shows as 12 AM, hour 12 stays 12 but is
    // PM, 9 gets a leading zero and 23 becomes 11 PM.
    int hour, minute;
    const char* text;
  } clock[] = {{12, 5, "12:05  PM "}, {0, 5, "12:05  AM "}, {9, 30, "09:30  AM "}, {23, 59, "11:59  PM "}};
  for (const auto& c : clock)
  {
    std::tm tm{};
    tm.tm_hour = c.hour;
    tm.tm_min = c.minute;
    EXPECT_EQ(CMainFrame::FormatClockText(tm), c.text);
  }

  QComboBox* zoom = Frame()->m_pZoomCombo;
  ASSERT_NE(zoom, nullptr);
  QStringList items;
  for (int i = 0; i < zoom->count(); ++i)
    items << zoom->itemText(i);
  // Joining the entries checks their number, order and spelling in one comparison.
  EXPECT_EQ(items.join(' ').toStdString(), "1600% 800% 400% 200% 150% 125% 100% 50% 25% 12.5% 6.25%");
  EXPECT_EQ(zoom->currentText(), QStringLiteral("100%"));
  EXPECT_EQ(Frame()->m_wndViewBar.GetButtonAction(Frame()->m_wndViewBar.CommandToIndex(20146))->isSeparator() ||
              Frame()->m_wndViewBar.GetItemID(Frame()->m_wndViewBar.CommandToIndex(20146)) == 20146,
            true);
  EXPECT_EQ(Frame()->m_wndToolBar.GetButtonStyle(17), TBBS_SEPARATOR);
}

TEST_F(StartupTest, ScreenBufferBuildStampAndDate)
{
  // The numbers fit 64 extra pixels each way and three bytes a pixel, with rows padded to four
  // bytes: (1024 + 64) * 3 = 3264 needs no padding, while (1366 + 64) * 3 = 4290 is rounded up to
  // 4292. The height gives 768 + 64 = 832 rows.
  EXPECT_EQ(CMainFrame::ScreenBufferSize(1024, 768), 832 * 3264);
  EXPECT_EQ(CMainFrame::ScreenBufferSize(1366, 768), 832 * 4292);
  EXPECT_EQ(CMainFrame::FormatBuildDate("Jun 11 2008"), "2008.06.11");
  // The compiler's date macro pads a one-digit day with a space, which has to come out as a zero.
  // The next case shows that the month is matched without regard to case.
  EXPECT_EQ(CMainFrame::FormatBuildDate("Jun  1 2008"), "2008.06.01");
  EXPECT_EQ(CMainFrame::FormatBuildDate("dec 24 1999"), "1999.12.24");
  EXPECT_TRUE(CMainFrame::BuildStampFits(1000, 20, 200, 100));   // 100 < 1000 - 80 - 200 - 6
  EXPECT_FALSE(CMainFrame::BuildStampFits(400, 20, 200, 114));   // 114 is not below 114
  ASSERT_TRUE(Start());
  const BITMAPINFOHEADER& h = m_app->m_bmiDisplay.bmiHeader;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_GT(h.biXPelsPerMeter, 0);
  QSize screen = QGuiApplication::primaryScreen()->size();
  // A lower bound, not an exact size: the buffer must hold at least the primary screen but may be
  // larger.
  EXPECT_GE(m_app->m_nScreenBufSize, CMainFrame::ScreenBufferSize(screen.width(), screen.height()));
  EXPECT_NE(m_app->m_pScreenBuf, nullptr);
}

TEST_F(StartupTest, TheTickThreadTicksAndIsJoinedAtExit)
{
  ASSERT_TRUE(Start());
  g_bTick = 0;
  // Waits up to 100 times 10 ms, about a second, and leaves as soon as the thread has set the
  // flag.
  for (int i = 0; i < 100 && !g_bTick; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(g_bTick.load(), 1);
  Stop();
  // Cleared after Stop(), since the thread may set the flag until it is joined. If it were still
  // running, it could raise the flag again during the wait.
  g_bTick = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(g_bTick.load(), 0);
}

TEST_F(StartupTest, LeavesTheThreadPriorityAlone)
{
  errno = 0;
  // On Linux the nice value belongs to a thread, so the thread id is used to read that of the
  // thread which runs start-up.
  int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  int policy = ::sched_getscheduler(0);
  ASSERT_TRUE(Start());
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), nice);
  EXPECT_EQ(::sched_getscheduler(0), policy);
  m_app->OnNewJob();
  Stop();
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())), nice);
}

TEST_F(StartupTest, NewImageDocumentChecksItsParameters)
{
  ASSERT_TRUE(Start());
  m_app->m_nNewWidth = 0;
  EXPECT_EQ(m_app->NewImageDocument(), nullptr);
  m_app->m_nNewWidth = 100;
  m_app->m_nNewBits = 16;
  EXPECT_EQ(m_app->NewImageDocument(), nullptr);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Too Small Size", "Incorrect Bit Count"}));
  // A refused request must leave no half-made document in the template. The title Orvo1 further
  // down shows that it uses up no number either.
  EXPECT_TRUE(m_app->GetDocTemplate(0)->GetDocuments().empty());
  m_app->m_nNewBits = 24;
  COstrelDoc* doc = m_app->NewImageDocument();
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), "Orvo1");
  ASSERT_NE(doc->GetActiveLayer(), nullptr);
  EXPECT_EQ(doc->GetActiveLayer()->m_nBits, 24);
  EXPECT_EQ(m_app->m_pActiveView, doc->GetFirstView());
}

TEST_F(StartupTest, NewJobSizeNeverDividesByZero)
{
  struct
  {
    int metricFlag;
    const char* width;
    int res, w, h;
  } cases[] = {
    {2, "164", 19, 1227, 2454},
    {1, "1640", 19, 1227, 2454},   // millimetres
    {0, "64.56693", 19, 1227, 2454}, // inches
    {2, "0", 19, 1227, 2454},      // no media width: the default
    {2, "-5", 19, 1227, 2454},
    {2, "abc", 19, 1227, 2454},
    {2, "1e300", 1, 2147483647, 2147483647},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.width);
    // All three units describe the same width: 164 cm, 1640 mm and 64.56693 inches. At resolution
    // 19 that is 64.56693 * 19 = 1226.8, rounded to 1227, and the height is twice the width. Zero,
    // negative and non-numeric widths give the same result, and a huge one is held at the largest
    // int with the resolution kept at 1.
    NewJobSize s = ComputeNewJobSize(1366, c.metricFlag, c.width);
    EXPECT_EQ(s.nResolution, c.res);
    EXPECT_EQ(s.nWidth, c.w);
    EXPECT_EQ(s.nHeight, c.h);
  }
  ASSERT_TRUE(Start());
  // Takes the zero width through the real command as well, where the value comes from the profile
  // and the result depends on the actual screen.
  WriteProfileString("PrintSetting", "MediaWidth", "0");
  m_app->OnNewJob();
  EXPECT_GE(m_app->m_nNewResolution, 1);
  ASSERT_EQ(m_app->GetDocTemplate(1)->GetDocuments().size(), 1u);
  EXPECT_EQ(m_app->GetDocTemplate(1)->GetDocuments()[0]->GetTitle(), "Job1");
}

TEST_F(StartupTest, WorkspaceBarsFollowTheActiveView)
{
  ASSERT_TRUE(Start());
  CMainFrame* f = Frame();
  f->ShowControlBar(&f->m_wndPaletteBar, FALSE);
  // The flag remembers that a hidden bar should come back with its workspace. The palette bar is
  // hidden here, so OnFileNew can show it only by following the flag.
  m_app->m_bRestorePaletteBar = TRUE;
  m_app->OnNewJob();
  EXPECT_FALSE(f->m_wndViewBar.isHidden());
  EXPECT_FALSE(f->m_wndPositionBar.isHidden());
  EXPECT_TRUE(f->m_wndToolBar.isHidden());
  m_app->OnFileNew();
  EXPECT_FALSE(f->m_wndToolBar.isHidden());
  EXPECT_FALSE(f->m_wndPaletteBar.isHidden());
  EXPECT_TRUE(f->m_wndViewBar.isHidden());
  // When the image workspace takes over, the job bars are hidden but their flags are set, so that
  // they can return with the next job view.
  EXPECT_TRUE(m_app->m_bRestoreViewBar);
  EXPECT_TRUE(m_app->m_bRestorePositionBar);
}

TEST_F(StartupTest, KeysReachTheirHandlersThroughTheFrame)
{
  ASSERT_TRUE(Start());
  Frame()->show();
  QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier); // File > New Job
  ASSERT_EQ(m_app->GetDocTemplate(1)->GetDocuments().size(), 1u);
  m_app->OnFileNew();
  CDocument* doc = m_app->GetDocTemplate(0)->GetDocuments().at(0);
  auto* child = static_cast<CChildFrame*>(doc->GetFirstView()->GetParentFrame());
  // The split command works as a toggle: the first call gives two by two panes with four views on
  // one document, and the second, at the end, goes back to a single view.
  ASSERT_TRUE(Frame()->SendCommand(ID_WINDOW_SPLIT));
  ASSERT_EQ(doc->GetViews().size(), 4u);
  EXPECT_EQ(child->m_wndSplitter->GetRowCount(), 2);
  EXPECT_EQ(child->m_wndSplitter->GetColumnCount(), 2);
  CView* first = child->GetActiveView();
  // The pane keys are sent to the view itself, so this also checks that a key pressed in a child
  // view gets through to the frame's handlers.
  first->setFocus();
  QTest::keyClick(first, Qt::Key_F6); // next pane
  EXPECT_NE(child->GetActiveView(), first);
  QTest::keyClick(child->GetActiveView(), Qt::Key_F6, Qt::ShiftModifier);
  EXPECT_EQ(child->GetActiveView(), first);
  ASSERT_TRUE(Frame()->SendCommand(ID_WINDOW_SPLIT));
  EXPECT_EQ(doc->GetViews().size(), 1u);
}

TEST_F(StartupTest, TheHairCrossLeavesNothingBehind)
{
  ASSERT_TRUE(Start());
  Frame()->resize(800, 600);
  Frame()->show();
  m_app->OnFileNew();
  auto* view = static_cast<COstrelView*>(m_app->m_pActiveView);
  ASSERT_NE(view, nullptr);
  QApplication::processEvents();
  // Brings the drawing surface up to date before it is copied, so that a pending paint is not
  // taken for a trace of the cross.
  view->repaint();
  const QImage before = view->GetDrawingSurface()->copy();
  m_app->m_bHairCross = TRUE;
  QWidget* outside = &Frame()->m_wndStatusBar;
  QTest::mouseMove(outside, QPoint(5, 5));
  QTest::mouseMove(view, QPoint(20, 30));
  // The second move has to remove the cross drawn at the first position. If it did not, those
  // pixels would remain and the final comparison would fail.
  QTest::mouseMove(view, QPoint(40, 50));
  EXPECT_NE(*view->GetDrawingSurface(), before);
  EXPECT_TRUE(g_bHairCrossShown);
  // Moving onto another widget is what takes the cross away, after which the surface must equal
  // the first copy pixel by pixel.
  QTest::mouseMove(outside, QPoint(6, 6));
  EXPECT_EQ(*view->GetDrawingSurface(), before);
}

} // namespace
