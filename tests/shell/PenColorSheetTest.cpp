// The tool property window: the colour picker's numbers (plain state over
// the application's colours), the sheet's page rules in the running program,
// the window's place, its commands, and a colour picked in the design view.
#include "imaging/AppState.h"
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/WinInput.h"
#include "shell/PenColorSheet.h"
#include "tests/shell/DesignFixture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- The colour picker's numbers, without a window ----------------------------------------------

struct State
{
  // Declared before the page that is built on it, since members are constructed in this order; the
  // edits the page makes are read back from here.
  CTestAppState app;
  CPenColorState page{app};
  // Both colours are stored before InitValues so that the page's numbers start from them. The
  // painted flag is set by hand because OnFieldChanged reads nothing until the page has been
  // painted once.
  State(COLORREF fore, COLORREF back)
  {
    app.m_crForeColor = fore;
    app.m_crBackColor = back;
    page.InitValues();
    page.m_bPainted = TRUE;
  }
  // Stands for an edit in field k while the three fields hold a, b and c. All three texts are
  // passed because the HSB model reads them all, while the RGB models read only the k-th. Returns
  // whether the text was taken as a number.
  BOOL Type(int k, const std::string& a, const std::string& b, const std::string& c)
  {
    const std::string texts[3] = {a, b, c};
    return page.OnFieldChanged(k, texts);
  }
};

TEST(PenColorStateTest, NumberFieldsWrapChannelsAndLimitTheHue)
{
  struct Case
  {
    int model, field;
    const char* texts[3];
    BOOL read;
    COLORREF colour;
    int values[3];
  };
  // Worked values: 300 - 256 = 44, -1 wraps to 255 and 256 wraps to 0. In HSB, 511 wraps to 255,
  // but the hue is limited at both ends, so 400 gives 359 and -20 gives 0. Empty text or trailing
  // letters leave the colour alone.
  const Case cases[] = {
    // RGB and RGB+: only the changed field, modulo 256.
    {PENCOLOR_RGB, 0, {"300", "0", "0"}, TRUE, RGB(44, 20, 30), {44, 20, 30}},
    {PENCOLOR_RGB, 1, {"9", "-1", "9"}, TRUE, RGB(10, 255, 30), {10, 255, 30}},
    {PENCOLOR_RGB_PLUS, 2, {"1", "2", "256"}, TRUE, RGB(10, 20, 0), {10, 20, 0}},
    {PENCOLOR_RGB, 0, {"", "0", "0"}, FALSE, RGB(10, 20, 30), {10, 20, 30}},
    {PENCOLOR_RGB, 0, {"12x", "0", "0"}, FALSE, RGB(10, 20, 30), {10, 20, 30}},
    // HSB: all three fields; hue at most 359, the others modulo 256.
    {PENCOLOR_HSB, 0, {"400", "255", "255"}, TRUE, HsvToColorRef(359, 255, 255), {359, 255, 255}},
    {PENCOLOR_HSB, 1, {"120", "300", "511"}, TRUE, HsvToColorRef(120, 44, 255), {120, 44, 255}},
    {PENCOLOR_HSB, 2, {"-20", "255", "128"}, TRUE, HsvToColorRef(0, 255, 128), {0, 255, 128}},
  };
  for (const Case& c : cases)
  {
    // A new state for each case, so that a colour set by one row can't leak into the expected
    // values of the next.
    State s(RGB(10, 20, 30), RGB(0, 0, 0));
    s.page.SetModel(c.model);
    EXPECT_EQ(s.Type(c.field, c.texts[0], c.texts[1], c.texts[2]), c.read) << c.texts[c.field];
    EXPECT_EQ(s.app.m_crForeColor, c.colour) << c.texts[c.field];
    if (c.read)
    {
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(s.page.m_nValue[k], c.values[k]) << c.texts[c.field] << " value " << k;
    }
    // The foreground is the active side here, so no edit may reach the background.
    EXPECT_EQ(s.app.m_crBackColor, RGB(0, 0, 0));
  }
  // Before the first paint nothing is read.
  State s(RGB(10, 20, 30), 0);
  s.page.m_bPainted = FALSE;
  EXPECT_FALSE(s.Type(0, "99", "0", "0"));
  EXPECT_EQ(s.app.m_crForeColor, RGB(10, 20, 30));
}

// Whole-number HSB can't hold each RGB colour exactly, so the page must not write the colour back
// from its numbers when only the model changes. This test would catch such a round trip through
// the conversion.
TEST(PenColorStateTest, SwitchingModelsShowsTheSameColourAndChangesNothing)
{
  // Black, white and the grey have no hue of their own, and the mixed colours are there to show up
  // rounding in the conversion.
  const COLORREF colours[] = {RGB(0, 0, 0),       RGB(255, 255, 255), RGB(128, 128, 128), RGB(255, 0, 0),
                              RGB(12, 200, 77),   RGB(250, 3, 128),   RGB(1, 2, 254),     RGB(99, 98, 97)};
  for (COLORREF c : colours)
  {
    State s(c, RGB(5, 5, 5));
    // HSB is entered from both RGB models, and the round ends in RGB, which the range check after
    // the loop relies on.
    for (int model : {PENCOLOR_HSB, PENCOLOR_RGB_PLUS, PENCOLOR_HSB, PENCOLOR_RGB})
    {
      s.page.SetModel(model);
      int expected[3];
      // The expected numbers come straight from the colour under test and not from the page, so an
      // error that built up over several switches would show.
      if (model == PENCOLOR_HSB)
        RgbToHsv(ColorRefToStored(c), expected);
      else
        expected[0] = GetRValue(c), expected[1] = GetGValue(c), expected[2] = GetBValue(c);
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(s.page.m_nValue[k], expected[k]) << std::hex << c << " model " << model;
      // Painting the page in the new model keeps the colour as it was.
      s.page.SyncValues();
      EXPECT_EQ(s.app.m_crForeColor, c);
    }
    EXPECT_EQ(s.page.GetValueMax(0), 255);
    s.page.SetModel(PENCOLOR_HSB);
    EXPECT_EQ(s.page.GetValueMax(0), 359);
    EXPECT_EQ(s.page.GetValueMax(1), 255);
  }
}

// A slider replaces one channel of the side being edited and keeps the other two. A pick in the
// spectrum replaces the whole colour of that side.
TEST(PenColorStateTest, SlidersAndTheSpectrumSetTheActiveSide)
{
  State s(RGB(10, 20, 30), RGB(40, 50, 60));
  EXPECT_TRUE(s.page.OnSliderChanged(200, IDC_PENCOLOR_BAR2));
  EXPECT_EQ(s.app.m_crForeColor, RGB(10, 200, 30));
  // An id that isn't one of the page's sliders is refused with FALSE and must leave the colour as
  // it was.
  EXPECT_FALSE(s.page.OnSliderChanged(7, 1027));
  EXPECT_EQ(s.app.m_crForeColor, RGB(10, 200, 30));

  // The other side; the other two channels are that side's.
  s.page.m_bForeActive = FALSE;
  EXPECT_TRUE(s.page.OnSliderChanged(255, IDC_PENCOLOR_BAR3));
  EXPECT_EQ(s.app.m_crBackColor, RGB(40, 50, 255));
  EXPECT_EQ(s.app.m_crForeColor, RGB(10, 200, 30));

  s.page.SetModel(PENCOLOR_HSB);
  EXPECT_TRUE(s.page.OnSliderChanged(240, IDC_PENCOLOR_BAR1));
  EXPECT_EQ(s.page.m_nValue[0], 240);
  // The page's own saturation and brightness are used here, because moving the hue slider keeps
  // whatever numbers the switch to HSB produced.
  EXPECT_EQ(s.app.m_crBackColor, HsvToColorRef(240, s.page.m_nValue[1], s.page.m_nValue[2]));

  // A pick in the hue field sets the page's active side, whichever it is.
  s.page.OnSpectrumPicked(RGB(0, 255, 0));
  EXPECT_EQ(s.app.m_crBackColor, RGB(0, 255, 0));
  EXPECT_EQ(s.app.m_crForeColor, RGB(10, 200, 30));
  // Pure green has hue 120, so the numbers are worked out again from the picked colour while the
  // model is still HSB.
  EXPECT_EQ(s.page.m_nValue[0], 120);
}

// A pick in the view carries its own side in the top bit of the colour: clear means foreground,
// set means background. The page's m_bForeActive decides only which side the numbers describe, not
// where the pick goes.
TEST(PenColorStateTest, AViewPickSetsTheSideItNamesNotThePagesActiveSide)
{
  State s(RGB(10, 20, 30), RGB(40, 50, 60));
  s.page.m_bForeActive = FALSE; // the page edits the background
  s.page.OnViewColorPicked(RGB(1, 2, 3), 7); // a foreground pick
  EXPECT_EQ(s.app.m_crForeColor, RGB(1, 2, 3));
  // The palette index that comes with a foreground pick is stored next to the colour.
  EXPECT_EQ(s.app.m_nForeIndex, 7);
  EXPECT_EQ(s.app.m_crBackColor, RGB(40, 50, 60));
  // The numbers go on describing the side the page edits.
  EXPECT_EQ(s.page.m_nValue[0], 40);
  EXPECT_EQ(s.page.m_nValue[2], 60);

  s.page.OnViewColorPicked(RGB(4, 5, 6) | 0x80000000, -1); // a background pick
  // The side bit is stripped before the colour is stored; otherwise this comparison with a plain
  // RGB value would fail.
  EXPECT_EQ(s.app.m_crBackColor, RGB(4, 5, 6));
  EXPECT_EQ(s.app.m_crForeColor, RGB(1, 2, 3));
  EXPECT_EQ(s.page.m_nValue[0], 4);
}

// SyncValues brings the numbers in line with the active side and returns TRUE when the page has
// something new to show. Red has hue 0 and blue has hue 240, so the change of side is visible in
// the first number.
TEST(PenColorStateTest, HsbNumbersFollowTheOtherSideWhenItBecomesActive)
{
  State s(RGB(255, 0, 0), RGB(0, 0, 255));
  s.page.SetModel(PENCOLOR_HSB);
  EXPECT_TRUE(s.page.SyncValues());
  EXPECT_EQ(s.page.m_nValue[0], 0);
  s.page.m_bForeActive = FALSE;
  EXPECT_TRUE(s.page.SyncValues());
  EXPECT_EQ(s.page.m_nValue[0], 240);
  EXPECT_FALSE(s.page.SyncValues()); // nothing new to show
  // A grey typed with a hue keeps that hue.
  EXPECT_TRUE(s.Type(1, "200", "0", "90"));
  EXPECT_TRUE(s.page.SyncValues());
  EXPECT_EQ(s.page.m_nValue[0], 200);
  EXPECT_EQ(s.app.m_crBackColor, RGB(90, 90, 90));
}

// BarStep is the number of channel values per pixel. At 256 pixels an RGB bar steps by 1; at 180
// pixels the 360 hues step by 2, so x = 60 shows hue 120. The marker is the inverse: value 150 on
// a 128 pixel bar sits at 75.
TEST(PenColorStateTest, BarsShowTheirChannelRampAndAMarkerAtTheValue)
{
  State s(RGB(100, 150, 200), 0);
  const int w = 256;
  EXPECT_DOUBLE_EQ(s.page.BarStep(0, w), 1.0);
  // In plain RGB a bar shows its own channel alone with the other two at 0, whatever the current
  // colour is.
  EXPECT_EQ(s.page.BarColorAt(0, 17, w), RGB(17, 0, 0));
  EXPECT_EQ(s.page.BarColorAt(2, 255, w), RGB(0, 0, 255));
  EXPECT_EQ(s.page.BarMarkerX(1, w), 150);
  EXPECT_EQ(s.page.BarMarkerX(1, 128), 75);
  s.page.SetModel(PENCOLOR_RGB_PLUS);
  // RGB+ differs from RGB here: the bar keeps the other two channels at their current values, 100
  // and 200, and so shows the colour each position would give.
  EXPECT_EQ(s.page.BarColorAt(1, 9, w), RGB(100, 9, 200));
  s.page.SetModel(PENCOLOR_HSB);
  EXPECT_DOUBLE_EQ(s.page.BarStep(0, 180), 2.0);
  EXPECT_EQ(s.page.BarColorAt(0, 60, 180), HsvToColorRef(120, 255, 255));
  // The saturation ramp is drawn at full brightness, while the brightness ramp below uses the
  // current saturation. The hue ramp above uses neither current number.
  EXPECT_EQ(s.page.BarColorAt(1, 50, w), HsvToColorRef(s.page.m_nValue[0], 50, 255));
  EXPECT_EQ(s.page.BarColorAt(2, 50, w), HsvToColorRef(s.page.m_nValue[0], s.page.m_nValue[1], 50));
  EXPECT_EQ(s.page.BarMarkerX(0, 180), s.page.m_nValue[0] / 2);
}

// --- Pages and tools --------------------------------------------------------------------------

class CFakeToolPage : public CToolPropertyPage
{
public:
  CFakeToolPage() : CToolPropertyPage(0, "Fake Tool")
  {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Width: 12", this));
    layout->addWidget(new QLabel("Mode: soft", this));
  }
};

class CRecordingTool : public CPaintTool
{
public:
  // AttachPage takes over the page, so the tool owns it from here on. The log is optional and
  // belongs to the caller.
  explicit CRecordingTool(bool withPage, std::vector<std::string>* log = nullptr) : m_log(log)
  {
    if (withPage)
      AttachPage(std::make_unique<CFakeToolPage>());
  }
  // Stores each notification as one text, "code a b", so a test can compare it with a single
  // string.
  void OnNotify(int code, int a, int b) override
  {
    if (m_log)
      m_log->push_back(std::to_string(code) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  std::vector<std::string>* m_log;
};

class PenColorSheetTest : public DesignFixture
{
protected:
  // The tool goes first, while the window and sheet that may hold its page still exist; the base
  // fixture is taken down last. The menu runner is static and would otherwise stay in force for
  // later tests.
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    CPenColor::SetPopupMenuRunner(nullptr);
    DesignFixture::TearDown();
  }

  // Shows the main frame as well as making the design, because a child window only counts as
  // visible while its parent is shown. Events are processed so that the show has taken effect
  // before a test goes on.
  COstrelDoc* ShowDesign(int bits)
  {
    COstrelDoc* doc = NewDesign(bits);
    Frame()->resize(800, 600);
    Frame()->show();
    QApplication::processEvents();
    return doc;
  }

  // The current tool is deleted first, since the assignment below only replaces the pointer. The
  // new tool belongs to the paint context, which deletes it through DeleteCurrentTool; the
  // returned pointer is dead after that.
  CRecordingTool* StartTool(bool withPage, bool endWithWindow = false)
  {
    g_paintContext.DeleteCurrentTool();
    auto* tool = new CRecordingTool(withPage, &m_notified);
    tool->m_bEndWithPropertyWindow = endWithWindow;
    g_paintContext.m_pTool = tool;
    return tool;
  }

  // Null until a command first makes the window, which some tests check. Closing the window keeps
  // the object, so the pointer stays valid afterwards.
  CPenColorFrame* Window() const { return Frame()->m_pPenColorFrame; }
  CPenColorSheet* Sheet() const { return m_app->m_pPenColorSheet; }
  std::vector<std::string> m_notified;
};

// A tool command can make the window before any show command did: the
// colour page must still follow the layer from the start.
TEST_F(PenColorSheetTest, AWindowFirstMadeForAToolLeavesTheColourPageOutOnAnIndexedLayer)
{
  ASSERT_TRUE(Start());
  ASSERT_NE(ShowDesign(8), nullptr);
  // No tool is current and OnShowToolProperty has not run, so the making of the window itself has
  // to look at the 8-bit layer.
  Frame()->ShowToolPropertyFrame(TRUE);
  ASSERT_NE(Window(), nullptr);
  EXPECT_FALSE(Sheet()->m_bColorPageIn);
}

// The first tool command after the start makes the window: on an indexed
// layer the sheet has no page until the tool's own comes, which must then
// show (the text tool's page 278 here).
TEST_F(PenColorSheetTest, TheFirstToolCommandShowsItsPageOnAnIndexedLayer)
{
  ASSERT_TRUE(Start());
  ASSERT_NE(ShowDesign(8), nullptr);
  ASSERT_EQ(Window(), nullptr);
  ASSERT_TRUE(Frame()->SendCommand(32974));
  QApplication::processEvents();
  ASSERT_NE(g_paintContext.m_pTool, nullptr);
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_FALSE(Sheet()->m_bColorPageIn);
  EXPECT_EQ(Sheet()->GetPageCount(), 1);
  // The tool hands out its page as another type than the sheet does, so it is cast before the two
  // pointers can be compared. The cast also fails if the page isn't a property page at all.
  auto* page = dynamic_cast<CPropertyPage*>(g_paintContext.m_pTool->GetPage());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Sheet()->GetActivePage(), page);
  g_paintContext.DeleteCurrentTool();
}

TEST_F(PenColorSheetTest, TheColourPageIsInOnlyWhileTheActiveLayerIsTrueColour)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = ShowDesign(8);
  ASSERT_NE(doc, nullptr);
  // The document takes over the released layer. The 8-bit layer must stay the active one, which
  // the next line makes sure of, as the rest of the test begins from there.
  doc->AddLayer(Pattern(40, 30, 24, 1).release(), FALSE);
  ASSERT_EQ(doc->GetActiveLayer()->m_nBits, 8);

  Frame()->OnShowToolProperty();
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Sheet(), Window()->m_pSheet);
  EXPECT_FALSE(Sheet()->m_bColorPageIn);
  EXPECT_EQ(Sheet()->GetPageCount(), 0);
  EXPECT_FALSE(Window()->isVisible()); // nothing to show

  // The sheet already exists at this point, so the tool's page must be in it, and active, as soon
  // as the tool has been started, even though the window is hidden.
  CRecordingTool* tool = StartTool(true);
  ASSERT_NE(tool->GetPage(), nullptr);
  EXPECT_EQ(Sheet()->m_pToolPage, tool->GetPage());
  EXPECT_EQ(Sheet()->GetPageCount(), 1);
  EXPECT_EQ(Sheet()->GetActivePage(), dynamic_cast<CPropertyPage*>(tool->GetPage()));

  // 24-bit: the colour page comes back after the tool's page.
  doc->SetActiveLayer(1, TRUE);
  EXPECT_TRUE(Sheet()->m_bColorPageIn);
  ASSERT_EQ(Sheet()->GetPageCount(), 2);
  EXPECT_EQ(Sheet()->GetPage(1), Sheet()->m_pColorPage.get());
  // The colour page is appended behind the tool's page and must not take the selection away from
  // the page the user is working in.
  EXPECT_EQ(Sheet()->GetActivePage(), dynamic_cast<CPropertyPage*>(tool->GetPage()));

  doc->SetActiveLayer(0, TRUE);
  EXPECT_FALSE(Sheet()->m_bColorPageIn);
  EXPECT_EQ(Sheet()->GetPageCount(), 1);

  Frame()->ShowToolPropertyFrame(TRUE);
  EXPECT_TRUE(Window()->isVisible());
  // The tool ends: its page goes, and with no page left the window hides.
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(Sheet()->m_pToolPage, nullptr);
  EXPECT_EQ(Sheet()->GetPageCount(), 0);
  EXPECT_FALSE(Window()->isVisible());
  // A null page changes nothing.
  Sheet()->SendMessage(WM_REMOVE_TOOL_PAGE, nullptr);
  EXPECT_EQ(Sheet()->GetPageCount(), 0);
}

// Both menu commands and ToggleToolsDialog act on the same visible state: the first call here
// makes and shows the window, the second hides it, and the third shows it again.
TEST_F(PenColorSheetTest, TheShowCommandsToggleTheWindowWhenItHasAPage)
{
  ASSERT_TRUE(Start());
  ASSERT_NE(ShowDesign(24), nullptr);
  EXPECT_TRUE(Frame()->SendCommand(32900));
  ASSERT_NE(Window(), nullptr);
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_EQ(Window()->windowTitle().toStdString(), "Property");
  EXPECT_EQ(Sheet()->GetActivePage(), Sheet()->m_pColorPage.get());
  EXPECT_TRUE(Frame()->SendCommand(32775));
  EXPECT_FALSE(Window()->isVisible());
  g_paintContext.ToggleToolsDialog();
  EXPECT_TRUE(Window()->isVisible());

  // A tool's page is added active; a hidden window shows again as it was.
  StartTool(true);
  EXPECT_EQ(Sheet()->GetActiveIndex(), 1);
  // The colour page is selected before hiding, so that the two toggles below prove the selection
  // survives a hide and a show and doesn't jump back to the tool's page at index 1.
  Sheet()->SetActivePage(0);
  g_paintContext.ToggleToolsDialog();
  g_paintContext.ToggleToolsDialog();
  EXPECT_TRUE(Window()->isVisible());
  EXPECT_EQ(Sheet()->GetActiveIndex(), 0);

  // Without a page the window stays hidden.
  g_paintContext.DeleteCurrentTool(); // hides the window
  EXPECT_FALSE(Window()->isVisible());
  // Taking the colour page out directly leaves the sheet empty on a true colour layer. The flag is
  // set by hand to agree with that.
  Sheet()->RemovePage(Sheet()->m_pColorPage.get());
  Sheet()->m_bColorPageIn = FALSE;
  g_paintContext.ToggleToolsDialog();
  EXPECT_FALSE(Window()->isVisible());
}

TEST_F(PenColorSheetTest, TheWindowComesBackWhereTheProfileKeepsItAndOnTheScreen)
{
  struct Case
  {
    int x, y, expectedX, expectedY;
  };
  // With a screen height of 1080 and a window height of 200, x is kept from 0 to 639 and becomes 0
  // outside that range. A y outside 0 to 1079 becomes 1080 - 200 = 880. Only the corner is tested,
  // so 1079 stays.
  const Case cases[] = {
    {700, 50, 0, 50},      {-5, 50, 0, 50},     {639, 50, 639, 50},   {640, 50, 0, 50},
    {10, -1, 10, 880},     {10, 1080, 10, 880}, {10, 1079, 10, 1079}, {10, 0, 10, 0},
  };
  for (const Case& c : cases)
  {
    const POINT p = PlacePenColorFrame(c.x, c.y, 1080, 200);
    EXPECT_EQ(p.x, c.expectedX) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.expectedY) << c.x << "," << c.y;
  }

  ASSERT_TRUE(Start());
  // Written before the window is first made, because that is when the stored place is read. Both
  // values are out of range: x must become 0 and y must be moved up from below the screen.
  WriteProfileInt("PenColorFrame", "x", 700);
  WriteProfileInt("PenColorFrame", "y", 100000);
  Frame()->ShowToolPropertyFrame(TRUE);
  ASSERT_NE(Window(), nullptr);
  const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
  EXPECT_EQ(Window()->pos().x(), 0);
  // The height used for placing includes the caption as well as the window's own height, so the
  // whole window ends at the bottom edge of the screen.
  EXPECT_EQ(Window()->pos().y(), screenHeight - Window()->height() - Window()->m_nCaptionHeight);
  EXPECT_TRUE(Window()->m_bPlaced);

  // Moving the window stores its new place at once, without waiting for it to close. The default
  // of -1 below would show up if nothing had been written.
  Window()->move(120, 80);
  QApplication::processEvents();
  EXPECT_EQ(static_cast<int>(GetProfileInt("PenColorFrame", "x", -1)), 120);
  EXPECT_EQ(static_cast<int>(GetProfileInt("PenColorFrame", "y", -1)), 80);
}

// Closing asks the current tool's m_bEndWithPropertyWindow: a tool without the flag goes on
// running, and one with it is deleted and takes its page along.
TEST_F(PenColorSheetTest, ClosingTheWindowHidesItAndEndsOnlyAToolThatEndsWithIt)
{
  ASSERT_TRUE(Start());
  ASSERT_NE(ShowDesign(24), nullptr);
  Frame()->OnShowToolProperty();
  StartTool(false);
  Window()->close();
  EXPECT_FALSE(Window()->isVisible());
  EXPECT_NE(g_paintContext.m_pTool, nullptr);

  Frame()->OnShowToolProperty();
  StartTool(true, true);
  // Starting the second tool deleted the first, and deleting a tool can hide the window, so it is
  // shown again to make the close below a real one.
  Frame()->ShowToolPropertyFrame(TRUE);
  Window()->close();
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(Sheet()->GetPageCount(), 1);
  EXPECT_NE(Window(), nullptr); // closing only hides
}

TEST_F(PenColorSheetTest, AForegroundPickInTheViewLeavesTheBackgroundTheColourPageEdits)
{
  ASSERT_TRUE(Start());
  COstrelDoc* doc = ShowDesign(24);
  ASSERT_NE(doc, nullptr);
  COstrelView* view = doc->GetFirstDesignView();
  ASSERT_EQ(m_app->m_pActiveView, view);
  CTiledImage* layer = view->GetActiveLayer();
  // Rows hold blue, green, red, so these bytes are the colour RGB(33, 22, 11) that the picks below
  // expect.
  BYTE bgr[3] = {11, 22, 33};
  layer->PutRow(4, 3, 1, bgr);
  Frame()->OnShowToolProperty();
  CPenColor* page = Sheet()->m_pColorPage.get();
  // The swatch's background square makes the page edit the background.
  page->m_wndSwatch.OnLButtonDown({page->m_wndSwatch.width() - 2, page->m_wndSwatch.height() - 2});
  ASSERT_FALSE(page->m_bForeActive);
  // Changed behind the page's back: its numbers can only become 1, 2, 3 if the pick makes it read
  // the background again, even though the pick itself sets the foreground.
  m_app->m_crBackColor = RGB(1, 2, 3);

  POINT c;
  // The pick works in client coordinates, so pixel (4, 3) of the layer is converted by the view
  // and not assumed to lie at a fixed place.
  view->ImageToClient(4, 3, &c, layer);
  view->m_nModeFlags = 1;
  view->PickColorAt(MK_LBUTTON, c.x, c.y);
  EXPECT_EQ(m_app->m_crForeColor, RGB(33, 22, 11));
  EXPECT_EQ(m_app->m_crBackColor, RGB(1, 2, 3));
  EXPECT_EQ(page->m_nValue[0], 1);
  EXPECT_EQ(page->m_aFields[2]->text().toStdString(), "3");

  view->m_nModeFlags = 1;
  // The right button picks the background, which is the side the page edits, so this time its
  // numbers follow the picked colour.
  view->PickColorAt(MK_RBUTTON, c.x, c.y);
  EXPECT_EQ(m_app->m_crBackColor, RGB(33, 22, 11));
  EXPECT_EQ(page->m_nValue[0], 33);
}

// --- The colour picker page as a window ---------------------------------------------------------

class PenColorPageTest : public ::testing::Test
{
protected:
  // The page used in these tests works on the application-wide state, so the values changed here
  // are kept and put back in TearDown.
  void SetUp() override
  {
    CAppState& app = AppState();
    m_fore = app.m_crForeColor;
    m_back = app.m_crBackColor;
    m_foreIndex = app.m_nForeIndex;
    app.m_crForeColor = RGB(10, 20, 30);
    app.m_crBackColor = RGB(200, 210, 220);
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    CPenColor::SetPopupMenuRunner(nullptr);
    AppState().m_crForeColor = m_fore;
    AppState().m_crBackColor = m_back;
    AppState().m_nForeIndex = m_foreIndex;
  }
  // Reads the text the user sees, which can differ from m_nValue until the page has corrected what
  // was typed.
  static std::string Field(CPenColor& page, int k) { return page.m_aFields[k]->text().toStdString(); }
  COLORREF m_fore = 0, m_back = 0;
  int m_foreIndex = 0;
};

// Two rules meet here: while the page is live, a typed number wraps (300 gives 44), but leaving
// the page limits what is still in the field to its range (400 gives 255).
TEST_F(PenColorPageTest, TypedNumbersAreCorrectedAndLeavingThePagePutsDefaultsBack)
{
  CPenColor page;
  EXPECT_EQ(Field(page, 0), "10");
  EXPECT_EQ(Field(page, 2), "30");
  // Before the first paint typing changes no colour; leaving the page with
  // 400 in a field puts 255 there.
  page.m_aFields[0]->Edit()->setText("400");
  EXPECT_EQ(AppState().m_crForeColor, RGB(10, 20, 30));
  page.OnKillActive();
  EXPECT_EQ(Field(page, 0), "255");
  EXPECT_EQ(page.m_nValue[0], 255);

  // Rendering into a picture runs the paint code without showing a window, and that first paint is
  // what allows typing to change the colour.
  page.grab();
  ASSERT_TRUE(page.m_bPainted);
  page.m_aFields[0]->Edit()->setText("300");
  EXPECT_EQ(AppState().m_crForeColor, RGB(44, 20, 30));
  EXPECT_EQ(Field(page, 0), "44");
  // The arrows step within 0..255.
  page.m_aFields[1]->Edit()->setText("255");
  page.m_aFields[1]->stepBy(1);
  EXPECT_EQ(Field(page, 1), "255");
  page.m_aFields[1]->stepBy(-3);
  // From 255 a step up stays at 255 and does not wrap to 0; three steps down then give 252, which
  // reaches the colour like typed text.
  EXPECT_EQ(AppState().m_crForeColor, RGB(44, 252, 30));
}

TEST_F(PenColorPageTest, TheModelMenuSwitchesLabelsRangesAndNumbers)
{
  CPenColor page;
  page.grab();
  std::vector<std::string> offered;
  UINT choose = ID_COLORMODEL_HSB;
  // The runner replaces the real popup, which would wait for the user. It lists what was offered
  // and returns the entry whose data equals choose, or null. choose is captured by reference, so
  // assigning it later steers the next click.
  CPenColor::SetPopupMenuRunner([&](QMenu* menu, const QPoint&) -> QAction* {
    offered.clear();
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
    {
      offered.push_back(a->text().toStdString());
      if (a->data().toUInt() == choose)
        chosen = a;
    }
    return chosen;
  });
  page.m_btnModel->click();
  EXPECT_EQ(offered, (std::vector<std::string>{"RGB", "RGB+", "HSB"}));
  EXPECT_EQ(page.m_nModel, PENCOLOR_HSB);
  EXPECT_EQ(page.m_aLabels[0]->text().toStdString(), "H");
  EXPECT_EQ(page.m_aLabels[2]->text().toStdString(), "B");
  EXPECT_EQ(page.m_aFields[0]->GetMax(), 359);
  // The sliders must take the same ranges as the fields; with 255 left on the first one, hues
  // above 255 could not be reached.
  EXPECT_EQ(page.m_aSliders[0].m_nMax, 359);
  EXPECT_EQ(page.m_aSliders[1].m_nMax, 255);
  int hsv[3];
  RgbToHsv(ColorRefToStored(RGB(10, 20, 30)), hsv);
  EXPECT_EQ(Field(page, 0), std::to_string(hsv[0]));
  EXPECT_EQ(AppState().m_crForeColor, RGB(10, 20, 30)); // showing it in HSB changed nothing
  page.m_aFields[0]->Edit()->setText("400");
  EXPECT_EQ(Field(page, 0), "359");

  choose = ID_COLORMODEL_RGB;
  page.m_btnModel->click();
  EXPECT_EQ(page.m_aLabels[0]->text().toStdString(), "R");
  EXPECT_EQ(page.m_aFields[0]->GetMax(), 255);
  choose = 0; // the menu closed without a choice
  page.m_btnModel->click();
  EXPECT_EQ(page.m_nModel, PENCOLOR_RGB);
}

TEST_F(PenColorPageTest, EveryPaintWhileAToolIsCurrentTellsItTheActiveColour)
{
  std::vector<std::string> log;
  g_paintContext.m_pTool = new CRecordingTool(false, &log);
  // Any value other than -1 would do: it lets the last check show that painting with the
  // background active resets the index.
  AppState().m_nBackIndex = 9;
  CPenColor page;
  page.OnSwatchSideChanged(FALSE);
  page.grab();
  page.grab();
  // One notification for each of the two paints, although the colour did not change between them.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "2 " + std::to_string(RGB(200, 210, 220)) + " -1");
  EXPECT_EQ(AppState().m_nBackIndex, -1);
}

TEST_F(PenColorPageTest, AShownPageSettlesAfterItsPaint)
{
  std::vector<std::string> log;
  g_paintContext.m_pTool = new CRecordingTool(false, &log);
  CPenColor page;
  page.show();
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
  const std::size_t settled = log.size();
  // At least one paint must have been seen, or the equal counts below would prove nothing.
  EXPECT_GE(settled, 1u);
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
  EXPECT_EQ(log.size(), settled); // nothing keeps repainting the page
}

// Pictures of the window in the three languages, with the colour page and
// with a tool's page, for a person to look at: written where ORVO_SHOT_DIR
// says.
TEST_F(PenColorPageTest, Screenshots)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    GTEST_SKIP() << "ORVO_SHOT_DIR not set";
  std::filesystem::create_directories(dir);
  // The string language is shared by the whole program, so it is put back after the last picture.
  const int old = GetStringLanguage();
  const char* const names[3] = {"en", "zh_CN", "zh_TW"};
  for (int language = 0; language < 3; ++language)
  {
    SetStringLanguage(language);
    // A new frame for each language, made after the switch, so that its labels and title are
    // loaded in that language.
    CPenColorFrame frame(nullptr);
    ASSERT_TRUE(frame.Create(LoadString(93)));
    frame.show();
    QApplication::processEvents();
    EXPECT_TRUE(frame.grab().save(QString("%1/property_color_%2.png").arg(dir, names[language])));
    CFakeToolPage toolPage;
    frame.m_pSheet->OnAddToolPage(&toolPage);
    QApplication::processEvents();
    EXPECT_TRUE(frame.grab().save(QString("%1/property_tool_%2.png").arg(dir, names[language])));
    // The page is a local object that is destroyed before the frame, so it has to leave the sheet
    // while both exist.
    frame.m_pSheet->OnRemoveToolPage(&toolPage);
    frame.m_pSheet->m_pColorPage->OnModelCommand(ID_COLORMODEL_HSB);
    QApplication::processEvents();
    EXPECT_TRUE(frame.grab().save(QString("%1/property_hsb_%2.png").arg(dir, names[language])));
  }
  SetStringLanguage(old);
}

} // namespace
