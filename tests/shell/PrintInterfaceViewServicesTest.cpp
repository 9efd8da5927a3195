/*
 * Runs the print-job view inside a started application and checks what it does for its
 * surroundings: printing, window activation, the status pane, the position bar and the enabling of
 * commands. The fixture puts its own print runner and position bar into the view's static hooks
 * before a job is opened, so that commands sent to the view end up in m_runs and m_bar, where the
 * tests read them. Message boxes are collected in m_boxes, and a job counts as unchanged when its
 * FormatJobFile text is the same before and after. The last test checks little by itself: it
 * writes screenshots for each language and is skipped when no picture folder is set.
 */
#include "imaging/TiledImage.h"
#include "jobs/gui/PrintInterfaceDoc.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CmdTarget.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Frame.h"
#include "platform/gui/ErrorBoxes.h"
#include "shell/MainFrame.h"
#include "design/OstrelView.h"
#include "tests/support/LanguagePictures.h"
#include "tests/shell/NewJobFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <new>
#include <optional>

namespace {

// Stores a copy of each state in the order shown, so a test can clear m_calls, act, and then read
// the newest state from back().
class PositionBarSpy : public CJobPositionBarFields
{
public:
  void ShowFields(const JOBPOSITIONBARSTATE& state) override { m_calls.push_back(state); }
  std::vector<JOBPOSITIONBARSTATE> m_calls;
};

class PrintInterfaceViewServicesTest : public NewJobFixture
{
protected:
  // Calls ShellFixture::SetUp directly and starts the job as the last step, so that the runner and
  // the bar are already in place while the job's view comes up and is activated.
  void SetUp() override
  {
    ShellFixture::SetUp();
    // The run is recorded before m_throw is called, so a run that fails is still found in m_runs.
    // The test bar block is decoded during the call, and only the decoded copy is kept.
    m_oldRunner = CPrintInterfaceView::SetPrintJobRunner(
      [this](const CPlacedImage* list, const JOBTESTBARBLOCK& block) {
        m_runs.push_back({list, JobReadTestBarBlock(block)});
        if (m_throw)
          m_throw();
      });
    m_oldFields = CPrintInterfaceView::SetPositionBarFields(&m_bar);
    StartWithNewJob();
  }
  // The base class goes first, so the hooks still answer while the job is being shut down.
  // Afterwards both must be put back: the runner captures this fixture and the bar is one of its
  // members, and the view's static hooks would otherwise keep pointing at a destroyed object.
  void TearDown() override
  {
    NewJobFixture::TearDown();
    CPrintInterfaceView::SetPositionBarFields(m_oldFields);
    CPrintInterfaceView::SetPrintJobRunner(m_oldRunner);
  }

  CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(m_app->m_pMainWnd); }
  CJobLayout& Layout() const { return m_view->m_layout; }

  // A plain image of width x height cm with its top-left at x, y.
  CPlacedImage* At(double x, double y, double width, double height)
  {
    auto* p = new CPlacedImage;
    p->m_pszFileName = std::make_shared<std::string>("a.bmp");
    // A display image of its own, so the turns have something to turn.
    auto image = std::make_shared<CTiledImage>();
    image->AllocateTiles(6, 4, 8, 4, 0, 0);
    p->m_pImage = image;
    // Right and bottom are the index of the last pixel, not the size: 6 x 4 pixels give 5 and 3.
    p->m_nImageRight = p->m_nSrcRight = 5;
    p->m_nImageBottom = p->m_nSrcBottom = 3;
    p->m_dX = x;
    p->m_dY = y;
    p->m_dWidth = p->m_dBaseWidth = width;
    p->m_dHeight = p->m_dBaseHeight = height;
    Layout().UpdateViewRect(p);
    // From here on the layout's list holds the image; the tests keep p only to change or select it
    // and do not delete it.
    Layout().PushImage(p);
    return p;
  }
  // Sets at most one of the two selection pointers: an image with a group number above 0 is
  // selected as a group, another one as a single image, and nullptr clears both. It writes to the
  // layout directly, so the position bar is not told.
  void Select(CPlacedImage* p)
  {
    Layout().m_aSelBlocks.clear();
    Layout().m_pSelImage = p && p->m_nGroup <= 0 ? p : nullptr;
    Layout().m_pSelGroup = p && p->m_nGroup > 0 ? p : nullptr;
  }
  // Whether the update handlers on the view's route leave the command enabled.
  bool Enabled(UINT id)
  {
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(m_view, TRUE);
    return ui.m_bEnabled != FALSE;
  }

  // The list pointer is kept to compare identity with the layout's own list. It may be read only
  // while the job is alive, whereas bar is a copy.
  struct Run
  {
    const CPlacedImage* list;
    JOBPRINTTESTBAR bar;
  };
  std::vector<Run> m_runs;
  // Empty unless a test sets it; then the runner calls it to fail in the way the test wants.
  std::function<void()> m_throw;
  PositionBarSpy m_bar;
  CPrintInterfaceView::PrintJobRunner m_oldRunner;
  CJobPositionBarFields* m_oldFields = nullptr;
};

TEST_F(PrintInterfaceViewServicesTest, PrintHandsTheListAndThePrintCopyOfTheTestBarOver)
{
  At(1, 0, 10, 10);
  At(12, 0, 10, 10);
  // The widths 6.5 and 12.25 are exact in binary, so the checks below can compare with EXPECT_EQ
  // after the values have gone through the block and back.
  Layout().m_dPrintTestBarWidth = 6.5;
  Layout().m_nPrintTestBarColor = 40;
  Layout().m_nPrintTestBarPos = 2;
  Layout().m_dPrintTestBarDis = 12.25;
  Layout().m_dTestBarWidth = 99; // the working copy is not what prints
  const std::string before = Layout().FormatJobFile();
  ASSERT_TRUE(Enabled(20047));
  ASSERT_TRUE(SendCommand(m_view, 20047));
  ASSERT_EQ(m_runs.size(), 1u);
  // The same pointer, not just equal content: the runner gets the layout's list itself.
  EXPECT_EQ(m_runs[0].list, Layout().m_pImages);
  EXPECT_EQ(m_runs[0].bar.dWidth, 6.5);
  EXPECT_EQ(m_runs[0].bar.nColor, 40);
  EXPECT_EQ(m_runs[0].bar.nPos, 2);
  EXPECT_EQ(m_runs[0].bar.dDis, 12.25);
  EXPECT_TRUE(m_boxes.empty());
  // Printing changes nothing of the job.
  EXPECT_EQ(Layout().FormatJobFile(), before);
  EXPECT_FALSE(Layout().m_bModified);
  EXPECT_EQ(Layout().m_undo.m_nCount, 0);
}

// The view picks the text by the type of what is thrown, and for int by its value. Both memory
// exceptions lead to one text, a file exception adds the file's name, another framework exception
// shows its own message, and a type that is not known, here the double 2.5, gets the general text.
TEST_F(PrintInterfaceViewServicesTest, PrintFailuresShowOneBoxByTheirKind)
{
  const struct
  {
    const char* what;
    std::function<void()> fail;
    std::string box;
  } cases[] = {
    {"no printer", [] { throw 61452; }, "Printer set error!"},
    {"device unusable", [] { throw 61448; }, "DLL  load error!"},
    {"memory", [] { throw CMemoryException(); }, LoadString(57350)},
    {"out of memory", [] { throw std::bad_alloc(); }, LoadString(57350)},
    {"file", [] { throw CFileException(CFileException::diskFull, "x.rip"); },
     LoadString(FileErrorStringId(CFileException::diskFull)) + "\nFile: x.rip"},
    {"other framework exception", [] { throw CMessageException("Broken pipe"); }, "Broken pipe"},
    {"anything else", [] { throw 2.5; }, LoadString(57347)},
  };
  At(1, 0, 10, 10);
  const std::string before = Layout().FormatJobFile();
  for (const auto& c : cases)
  {
    // Emptied for each case, so that comparing with a vector of one text also proves that exactly
    // one box came up.
    m_boxes.clear();
    m_throw = c.fail;
    SendCommand(m_view, 20047);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box}) << c.what;
    EXPECT_EQ(Layout().FormatJobFile(), before) << c.what;
  }
  // Without a print engine the printer cannot be used.
  m_boxes.clear();
  // The setter returns the runner it replaces, which is kept to be put back two lines on. m_throw
  // still holds the last case here but is not reached, since only the recording runner calls it.
  // The text is the one that the thrown 61448 gives.
  auto runner = CPrintInterfaceView::SetPrintJobRunner(nullptr);
  SendCommand(m_view, 20047);
  CPrintInterfaceView::SetPrintJobRunner(runner);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"DLL  load error!"});
}

// Goes from the job to a design, back to the job and to the design again. The timer must run only
// while the job's view is active, and the design's bars and windows must be hidden for the job and
// come back afterwards.
TEST_F(PrintInterfaceViewServicesTest, ActivationSwapsTheWorkspaceBarsAndTheViewTimer)
{
  CMainFrame* f = Frame();
  CMDIChildWnd* jobChild = f->MDIGetActive();
  ASSERT_TRUE(jobChild);
  EXPECT_EQ(m_app->m_pActiveView, m_view);
  EXPECT_TRUE(m_view->HasTimer(CPrintInterfaceView::JOB_ACTIVE_TIMER_ID));
  EXPECT_EQ(m_view->m_nTimerID, CPrintInterfaceView::JOB_ACTIVE_TIMER_ID);

  m_app->OnFileNew(); // a design view becomes active
  CMDIChildWnd* designChild = f->MDIGetActive();
  ASSERT_NE(designChild, jobChild);
  auto* design = dynamic_cast<COstrelView*>(designChild->GetActiveView());
  ASSERT_TRUE(design);
  EXPECT_EQ(m_app->m_pActiveView, design);
  EXPECT_FALSE(m_view->HasTimer(CPrintInterfaceView::JOB_ACTIVE_TIMER_ID));
  // 0 stands for no running timer, so the member has to be reset together with the timer itself.
  EXPECT_EQ(m_view->m_nTimerID, 0u);
  EXPECT_TRUE(f->m_wndPositionBar.isHidden());
  EXPECT_TRUE(f->m_wndViewBar.isHidden());
  EXPECT_FALSE(f->m_wndToolBar.isHidden());

  // The design workspace's windows as the user left them.
  f->ShowControlBar(&f->m_wndPaletteBar, TRUE);
  f->m_dlgLayers.show();
  f->m_dlgNavigator.show();
  m_app->m_nUnits = 0x10; // no unit chosen; the job shows rulers
  m_app->m_bShowRuler = TRUE;
  // Cleared just before the switch, so that a call found afterwards was caused by the activation.
  m_bar.m_calls.clear();

  f->MDIActivate(jobChild);
  EXPECT_EQ(m_app->m_pActiveView, m_view);
  for (QWidget* w : std::initializer_list<QWidget*>{&f->m_wndToolBar, &f->m_wndPaletteBar, &f->m_dlgLayers,
                                                    &f->m_dlgNavigator})
    EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
  // The flags remember that each of the four windows was visible when the job took over; they are
  // what brings the windows back later.
  EXPECT_TRUE(m_app->m_bRestoreToolBar && m_app->m_bRestorePaletteBar && m_app->m_bRestoreLayers &&
              m_app->m_bRestoreNavigator);
  EXPECT_FALSE(f->m_wndPositionBar.isHidden());
  EXPECT_FALSE(f->m_wndViewBar.isHidden());
  EXPECT_TRUE(m_view->HasTimer(CPrintInterfaceView::JOB_ACTIVE_TIMER_ID));
  // The low four bits hold the unit. They were 0 and become 2, which is centimetres, as the status
  // pane test shows.
  EXPECT_EQ(m_app->m_nUnits & 0xF, 2);
  EXPECT_FALSE(m_bar.m_calls.empty()); // the bar shows the job's selection

  // Back to the design: its windows return, the job's timer stops.
  f->MDIActivate(designChild);
  EXPECT_FALSE(f->m_dlgLayers.isHidden());
  EXPECT_FALSE(f->m_dlgNavigator.isHidden());
  EXPECT_FALSE(f->m_wndPaletteBar.isHidden());
  EXPECT_FALSE(m_view->HasTimer(CPrintInterfaceView::JOB_ACTIVE_TIMER_ID));
  EXPECT_EQ(m_app->m_pActiveView, design);
}

// Takes a canvas point whose size in inches is known, converts it to client coordinates and lets
// the view convert it back. One inch is 25.4 mm, so 1 x 2 inches must read 25.40 x 50.80 mm or
// 2.54 x 5.08 cm, each number padded to six characters.
TEST_F(PrintInterfaceViewServicesTest, StatusPaneShowsTheCanvasPointInTheUnit)
{
  CTiledImage* canvas = m_view->GetCanvas();
  ASSERT_TRUE(canvas);
  m_view->SetZoom(1);
  // Read from the canvas instead of being written down, so the expected inches hold at whatever
  // resolution the canvas has.
  const int dpi = canvas->m_nDpi;
  JOBPOINT client;
  ASSERT_TRUE(m_view->CanvasToClient(dpi, 2 * dpi, &client)); // 1 x 2 inches into the canvas
  const struct
  {
    int units;
    std::string text;
  } cases[] = {
    {0x10, ""}, // whole canvas pixels, below
    {0x11, " 25.40 x  50.80 mm"},
    {0x12, "  2.54 x   5.08 cm"},
    {0x13, "  1.00 x   2.00 inch"},
  };
  CMainFrame* f = Frame();
  for (const auto& c : cases)
  {
    m_app->m_nUnits = c.units;
    m_view->ShowStatusSize(static_cast<int>(client.x), static_cast<int>(client.y));
    std::string expected = c.text;
    // The pixel text depends on the canvas resolution and cannot stand in the table. At 96 dpi,
    // for example, it would show 96 and 192.
    if ((c.units & 0xF) == 0)
    {
      char text[64];
      std::snprintf(text, sizeof text, "%6d x %6d Pixel", dpi, 2 * dpi);
      expected = text;
    }
    EXPECT_EQ(f->m_wndStatusBar.GetPaneText(f->m_nInfoPane), expected) << c.units;
  }
}

TEST_F(PrintInterfaceViewServicesTest, PositionBarFollowsTheSelectionThroughTheLayoutsHost)
{
  m_app->m_nUnits = 0x11; // mm
  // In millimetres the left edge is 12.346, which the bar rounds to 12.35. The quarter turn swaps
  // 10 x 5 cm into 5 x 10 cm, hence 50 and 100 below, while the left edge stays where it was.
  CPlacedImage* p = At(1.2346, 3, 10, 5);
  p->m_pTileHead = p; // Rotate Part turns a tile of a set
  Select(p);
  m_bar.m_calls.clear();
  ASSERT_TRUE(SendCommand(m_view, 20061)); // Rotate Part updates the bar when done
  ASSERT_FALSE(m_bar.m_calls.empty());
  // This refers into m_calls. The next ShowFields call may move the vector's elements, so shown
  // must not be read after UpdatePositionBar below.
  const JOBPOSITIONBARSTATE& shown = m_bar.m_calls.back();
  EXPECT_TRUE(shown.bSelection);
  EXPECT_DOUBLE_EQ(shown.dX, 12.35);
  EXPECT_DOUBLE_EQ(shown.dWidth, 50);
  EXPECT_DOUBLE_EQ(shown.dHeight, 100);
  // Select changes only the layout, so the view has to be asked to refresh the bar.
  Select(nullptr);
  m_view->UpdatePositionBar();
  EXPECT_FALSE(m_bar.m_calls.back().bSelection);
}

TEST_F(PrintInterfaceViewServicesTest, LayoutCommandsFollowTheSelection)
{
  const UINT layout[] = {20048, 20050, 20052, 20053, 20055, 20056, 20057, 20058, 20059, 20060, 20061, 20160};
  for (UINT id : layout)
    EXPECT_FALSE(Enabled(id)) << id << " without a selection";
  // Printing takes the whole list and so does not depend on a selection.
  EXPECT_TRUE(Enabled(20047));

  CPlacedImage* p = At(1, 0, 10, 10);
  Select(p);
  // Enabled: what the view runs itself; the dialog commands wait for their dialogs.
  for (UINT id : {20055u, 20057u, 20058u, 20059u, 20060u})
    EXPECT_TRUE(Enabled(id)) << id;
  for (UINT id : {20056u, 20061u}) // not a tile
    EXPECT_FALSE(Enabled(id)) << id;
  // A tile head is what makes an image a tile; pointing to itself is enough for the update
  // handler.
  p->m_pTileHead = p;
  EXPECT_TRUE(Enabled(20056));

  // A group turns by 90 degrees only when its height fits across the media.
  CPlacedImage* a = At(1, 20, 20, 150);
  CPlacedImage* b = At(30, 20, 20, 10);
  a->m_nGroup = b->m_nGroup = ++Layout().m_nLastGroup;
  // The short image of the group is selected on purpose: the height that counts is the whole
  // group's, here 150 cm from the taller image beside it.
  Select(b);
  EXPECT_TRUE(Enabled(20058));
  EXPECT_TRUE(Enabled(20060));
  // A quarter turn makes the height the width. 162.1 is refused although the new job's media is
  // 164 wide, so the limit lies somewhat below the media width.
  a->m_dHeight = 162.1;
  EXPECT_FALSE(Enabled(20058));
  EXPECT_FALSE(Enabled(20060));
  EXPECT_TRUE(Enabled(20059));
  EXPECT_FALSE(SendCommand(m_view, 20058)); // a disabled command does not run
  EXPECT_EQ(Layout().m_undo.m_nCount, 0);

  // Tile asked about a single image that carries a group number: the group
  // becomes the selection and Tile stays off.
  Layout().m_pSelGroup = nullptr;
  Layout().m_pSelImage = a;
  // Enabled runs the update handler, and it is this handler that moves the selection. The two
  // pointers can therefore be checked only after the call.
  EXPECT_FALSE(Enabled(20048));
  EXPECT_EQ(Layout().m_pSelGroup, a);
  EXPECT_EQ(Layout().m_pSelImage, nullptr);
}

TEST_F(PrintInterfaceViewServicesTest, DeleteThroughTheCommandIsOneUndoStep)
{
  CPlacedImage* p = At(1, 0, 10, 10);
  At(12, 0, 10, 10);
  Select(p);
  const std::string before = Layout().FormatJobFile();
  ASSERT_TRUE(SendCommand(m_view, 20055));
  EXPECT_EQ(CountPlacedImages(Layout().m_pImages), 1);
  EXPECT_TRUE(Layout().m_bModified);
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);
  Layout().OnUndo();
  // Comparing the whole job text shows that the deleted image is back with the values it had, not
  // merely that the count is right.
  EXPECT_EQ(Layout().FormatJobFile(), before);
}

} // namespace

// Pictures for the eye (ORVO_SHOT_DIR): the main window with a job active
// over a design, and the save question, in each language.
class PrintJobPicturesTest : public ShellFixture
{
};

// Starts and stops the application once per language, which is why it builds on ShellFixture and
// not on the fixture that opens a job by itself.
TEST_F(PrintJobPicturesTest, JobWorkspaceAndSaveQuestionInEachLanguage)
{
  const char* folder = PictureFolder();
  if (!folder)
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  // Indexed by the language constant, so the order must match the constants' values.
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    // Written before Start, so that the application comes up in this language.
    WritePrivateProfileString("General", "Language", std::to_string(language).c_str(), ProfileFile().c_str());
    ASSERT_TRUE(Start());
    m_app->OnFileNew();
    m_app->OnNewJob();
    auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
    auto* doc = dynamic_cast<CPrintInterfaceDoc*>(m_app->GetDocTemplate(1)->GetDocuments().at(0));
    CPrintInterfaceView* view = doc->GetJobView();
    // Two images, one selected.
    for (int i = 0; i < 2; ++i)
    {
      auto image = std::make_shared<CTiledImage>();
      image->AllocateTiles(60, 40, 24, 4, 0, 0);
      // One row of 60 pixels with 3 bytes each. The gradients stay within a byte: 59 * 4 is 236
      // and 39 * 6 is 234.
      std::vector<BYTE> row(180);
      for (int y = 0; y < 40; ++y)
      {
        for (int x = 0; x < 60; ++x)
        {
          row[x * 3] = static_cast<BYTE>(x * 4);
          row[x * 3 + 1] = static_cast<BYTE>(y * 6);
          row[x * 3 + 2] = static_cast<BYTE>(i ? 200 : 40);
        }
        image->WriteRow(row.data(), y);
      }
      auto* p = new CPlacedImage;
      p->m_pszFileName = std::make_shared<std::string>(i ? "b.bmp" : "a.bmp");
      p->m_pImage = image;
      p->m_nImageRight = p->m_nSrcRight = 59;
      p->m_nImageBottom = p->m_nSrcBottom = 39;
      // The images begin at 1 and 66 cm; with a width of 60 that leaves a gap of 5 cm between
      // them.
      p->m_dX = 1 + i * 65;
      p->m_dY = 2;
      p->m_dWidth = p->m_dBaseWidth = 60;
      p->m_dHeight = p->m_dBaseHeight = 40;
      view->m_layout.UpdateViewRect(p);
      view->m_layout.PushImage(p);
      // Overwritten in the second pass, so the second image ends up selected.
      view->m_layout.m_pSelImage = p;
    }
    frame->resize(1200, 760);
    frame->show();
    // A little more than the media width, so that the ruler ends with the
    // unit's name.
    QApplication::processEvents();
    view->OnAdaptWidth();
    view->SetZoom(view->m_dZoom / 1.5);
    view->m_layout.m_bModified = TRUE;
    view->Invalidate();
    QApplication::processEvents();
    const QString base = QString::fromUtf8(folder) + QStringLiteral("/");
    EXPECT_TRUE(frame->grab().save(base + QStringLiteral("job_workspace_%1.png").arg(names[language])));

    // The real question box, grabbed and answered Cancel.
    MessageBoxHook recording = SetMessageBoxHook(nullptr);
    // Has to be set before SaveModified, which does not return until the box is answered. The
    // timer fires in the box's own event loop, takes the picture and clicks Cancel, which lets the
    // call below return FALSE.
    QTimer::singleShot(300, [&] {
      if (QWidget* box = QApplication::activeModalWidget())
      {
        box->grab().save(base + QStringLiteral("save_question_%1.png").arg(names[language]));
        if (auto* question = qobject_cast<QMessageBox*>(box))
          question->button(QMessageBox::Cancel)->click();
      }
    });
    EXPECT_FALSE(doc->SaveModified());
    SetMessageBoxHook(recording);
    // Otherwise closing the application would ask the save question again.
    view->m_layout.m_bModified = FALSE;
    Stop();
  }
  // The string language outlives the application object, so it is set back for the tests that run
  // later in this process.
  SetStringLanguage(LANGUAGE_ENGLISH);
}
