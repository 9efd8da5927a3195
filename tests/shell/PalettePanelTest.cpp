// The palette panel: its grid and picks (plain state over the application's
// colours), what a palette change does to the two colours, the entry editor's
// OK and Cancel, and the panel and editor in the running program.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "platform/core/StringTable.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinInput.h"
#include "shell/PaletteDlg.h"
#include "shell/PaletteEntryDlg.h"
#include "shell/SmallDialogs.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/TiledFixture.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests the palette from plain state up to the live panel. The early tests drive CPaletteState and
// CPaletteEntryEdit directly over a CTestAppState and small 8 x 8 images, mostly through tables of
// cases, so no window takes part. The later ones start the program, make a design of a chosen
// depth and send mouse calls to the real panel, while a modal dialog hook plays the user in the
// colour dialog. Both halves meet in the application's foreground and background, each a colour
// plus an entry index, where -1 means the colour is no palette entry.
std::unique_ptr<CTiledImage> Image(int bits)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(8, 8, static_cast<WORD>(bits), 0);
  img->m_bModified = FALSE;
  return img;
}

// The assertion needs a void function and leaves only this helper: after a failed write the
// calling test still runs on.
void SetEntry(CTiledImage* img, int index, COLORREF c)
{
  ASSERT_TRUE(WritePaletteEntry(img, index, c));
}

// The grid at (50, 3), as a panel with a wider font would place it.
struct Grid
{
  CTestAppState app;
  // Built from app, so app has to stay declared above it: members are initialised in the order of
  // their declaration.
  CPaletteState state{app};
  Grid() { state.m_ptGrid = {50, 3}; }
  POINT CellCentre(int index) const
  {
    const RECT rc = state.GetCellRect(index);
    return {rc.left + 5, rc.top + 5};
  }
};

// Handed to Pick as the colour behind the cells, so a pick that returns it took a spot where no
// cell is drawn.
constexpr COLORREF kGround = RGB(240, 240, 240);

// --- Grid, table and nearest entry ----------------------------------------------------------------

TEST(PaletteGridTest, CellsLieOnAnElevenPixelPitchAndTheGridEndsAfterFourRows)
{
  // Cell 65 is column 1 of row 1, as a row holds 64 cells: left is 50 + 11 = 61 and top is 3 + 11
  // = 14. Each cell is 12 pixels wide on a pitch of 11, so neighbours share a border line.
  Grid p;
  const RECT rc = p.state.GetCellRect(65);
  EXPECT_EQ(rc.left, 61);
  EXPECT_EQ(rc.top, 14);
  EXPECT_EQ(rc.right, 73);
  EXPECT_EQ(rc.bottom, 26);
  struct Case
  {
    int x, y, index;
  } const cases[] = {
    {50, 3, 0},   {60, 13, 0},   {61, 3, 1},    {50, 14, 64},  {50 + 11 * 5, 3 + 11 * 2, 133},
    {753, 46, 255}, {754, 3, -1}, {49, 3, -1},  {50, 47, -1},  {50, 2, -1},
  };
  // A shared border line counts for the cell that starts there: x = 60 is still cell 0, x = 61 is
  // cell 1. The last column hit is 753, since (753 - 50) / 11 gives 63, while 754 gives 64 and is
  // outside.
  for (const Case& c : cases)
    EXPECT_EQ(p.state.HitTest({c.x, c.y}), c.index) << c.x << "," << c.y;
}

TEST(PaletteGridTest, TheSwatchTableHoldsColoursBlacksAGreyRampAndWhite)
{
  const std::vector<COLORREF> t = BuildDefaultPaletteColors();
  ASSERT_EQ(t.size(), 256u);
  struct Case
  {
    int index;
    COLORREF colour;
  } const cases[] = {
    {0, RGB(255, 0, 0)},     {7, RGB(234, 234, 234)}, {16, RGB(206, 0, 54)}, {63, RGB(230, 122, 131)},
    {121, RGB(105, 71, 22)}, {122, RGB(255, 255, 255)}, {123, 0},           {127, 0},
    {128, 0},                {129, RGB(2, 2, 2)},     {254, RGB(252, 252, 252)}, {255, RGB(255, 255, 255)},
  };
  // From 129 to 254 the ramp is 2 * (index - 128), so 254 holds 252. The same rule would give 254
  // for the last entry, which is full white instead.
  for (const Case& c : cases)
    EXPECT_EQ(t[c.index], c.colour) << c.index;
}

TEST(PaletteGridTest, TheNearestEntryTakesTheLowestIndexAmongEquals)
{
  const RGBQUAD pal[5] = {{0, 0, 0, 0}, {10, 10, 10, 0}, {30, 30, 30, 0}, {10, 10, 10, 0}, {255, 255, 255, 0}};
  struct Case
  {
    int count;
    COLORREF colour;
    int index;
  } const cases[] = {
    {5, RGB(30, 30, 30), 2},     // exact
    {5, RGB(12, 11, 9), 1},      // entries 1 and 3 are equal: the lower
    {5, RGB(20, 20, 20), 1},     // 1 and 2 equally far: the lower
    {5, RGB(250, 250, 250), 4},
    {2, RGB(250, 250, 250), 1},  // only the first two entries count
    {1, RGB(255, 255, 255), 0},  // as far as colours can be: still an entry
  };
  // Equal distances must not replace an earlier find: grey 20 lies 10 from both entry 1 and entry
  // 2, and 1 wins. With black as the only entry, white is at the greatest possible distance and
  // must still yield 0, not "none found".
  for (const Case& c : cases)
    EXPECT_EQ(FindNearestPaletteEntry(pal, c.count, c.colour), c.index) << c.count << " " << c.colour;
}

// --- The two colours and the palette ------------------------------------------------------------

class PaletteStateTest : public TiledFixture
{
};
class PaletteEntryEditTest : public TiledFixture
{
};

TEST_F(PaletteStateTest, APaletteChangeResolvesFollowsOrKeepsEachIndex)
{
  struct Case
  {
    int bits;
    int index;
    COLORREF colour;
    int wantIndex;
    COLORREF wantColour;
  } const cases[] = {
    {8, -1, RGB(99, 101, 100), 100, RGB(100, 100, 100)}, // nearest entry of the grey ramp
    {8, 7, RGB(1, 2, 3), 7, RGB(200, 0, 0)},             // follows the edited entry
    {1, 200, RGB(1, 2, 3), 200, RGB(1, 2, 3)},           // beyond the palette: untouched
    {1, -1, RGB(250, 240, 250), 1, RGB(255, 255, 255)},
    {24, 7, RGB(1, 2, 3), -1, RGB(1, 2, 3)},             // true colour: no index, colour stays
  };
  // Both colours start from the same index and colour, so each case checks that foreground and
  // background are resolved by the same rule.
  for (const Case& c : cases)
  {
    Grid p;
    auto img = Image(c.bits);
    // Differs from the colour stored with index 7, so the second case can only pass if the colour
    // is read again from the entry.
    if (c.bits == 8)
      SetEntry(img.get(), 7, RGB(200, 0, 0));
    p.app.m_nForeIndex = c.index;
    p.app.m_crForeColor = c.colour;
    p.app.m_nBackIndex = c.index;
    p.app.m_crBackColor = c.colour;
    EXPECT_EQ(p.state.OnActiveImageChanged(img.get()), 0);
    EXPECT_EQ(p.app.m_nForeIndex, c.wantIndex) << c.bits << " " << c.index;
    EXPECT_EQ(p.app.m_crForeColor, c.wantColour) << c.bits << " " << c.index;
    EXPECT_EQ(p.app.m_nBackIndex, c.wantIndex) << c.bits << " " << c.index;
    EXPECT_EQ(p.app.m_crBackColor, c.wantColour) << c.bits << " " << c.index;
  }
  // Without an image there is nothing to resolve against: the call answers -1 and the index stays
  // as it was.
  Grid p;
  p.app.m_nForeIndex = -1;
  EXPECT_EQ(p.state.OnActiveImageChanged(nullptr), -1);
  EXPECT_EQ(p.app.m_nForeIndex, -1);
}

// A colour picked beside the cells is no entry; the paint must leave it be
// rather than read an entry at index -1 (the bytes before the palette).
TEST_F(PaletteStateTest, APaintWrapsEntryIndicesAndLeavesAColourThatIsNoEntry)
{
  Grid p;
  auto img = Image(1);
  // A 1-bit palette has two entries, so 200 wraps to 0 and the colour turns into that entry's
  // black. OnActiveImageChanged leaves the same index untouched; the wrap belongs to the paint.
  p.app.m_nForeIndex = 200;
  p.app.m_crForeColor = RGB(5, 5, 5);
  p.app.m_nBackIndex = -1;
  p.app.m_crBackColor = RGB(240, 240, 240);
  p.state.PrepareIndicesForPaint(img.get());
  EXPECT_EQ(p.app.m_nForeIndex, 0);
  EXPECT_EQ(p.app.m_crForeColor, RGB(0, 0, 0));
  EXPECT_EQ(p.app.m_nBackIndex, -1);
  EXPECT_EQ(p.app.m_crBackColor, RGB(240, 240, 240));
  // A true-colour layer leaves both alone.
  auto rgb = Image(24);
  // The index is set without its colour, so the black left by the first paint shows whether this
  // one touched either of them.
  p.app.m_nForeIndex = 9;
  p.state.PrepareIndicesForPaint(rgb.get());
  EXPECT_EQ(p.app.m_nForeIndex, 9);
  EXPECT_EQ(p.app.m_crForeColor, RGB(0, 0, 0));
}

// --- Picks ----------------------------------------------------------------------------------------

TEST_F(PaletteStateTest, ClicksPickEntriesOrThePixelDrawnUnderTheMouse)
{
  // The table below keeps bare pointers, so these images must outlive it.
  auto one = Image(1);
  auto eight = Image(8);
  SetEntry(eight.get(), 3, RGB(9, 8, 7));
  auto rgb = Image(24);
  struct Case
  {
    const char* what;
    CTiledImage* image;
    int dx, dy; // from the grid origin
    BOOL back, protect;
    PalettePickKind kind;
    int index;
    COLORREF colour;
    // An entry taken with the left button beeps once and with the right button twice; a pixel pick
    // is silent.
    int beeps;
  } const cases[] = {
    {"1-bit entry", one.get(), 16, 5, FALSE, FALSE, PALETTE_PICK_ENTRY, 1, RGB(255, 255, 255), 1},
    {"1-bit right", one.get(), 5, 5, TRUE, FALSE, PALETTE_PICK_ENTRY, 0, RGB(0, 0, 0), 2},
    {"third cell is ground", one.get(), 27, 5, FALSE, FALSE, PALETTE_PICK_PIXEL, -1, kGround, 0},
    {"border of cell 1", one.get(), 22, 5, FALSE, FALSE, PALETTE_PICK_PIXEL, -1, RGB(0, 0, 0), 0},
    {"below 1-bit cells", one.get(), 5, 16, FALSE, FALSE, PALETTE_PICK_PIXEL, -1, kGround, 0},
    {"8-bit entry", eight.get(), 38, 5, FALSE, FALSE, PALETTE_PICK_ENTRY, 3, RGB(9, 8, 7), 1},
    {"protect pick", eight.get(), 38, 5, FALSE, TRUE, PALETTE_PICK_PROTECT, 3, 0, 1},
    {"right ignores protect", eight.get(), 38, 5, TRUE, TRUE, PALETTE_PICK_ENTRY, 3, RGB(9, 8, 7), 2},
    {"24-bit swatch", rgb.get(), 38, 5, FALSE, FALSE, PALETTE_PICK_PIXEL, -1, RGB(0, 255, 255), 0},
    {"no layer", nullptr, 5, 16, TRUE, FALSE, PALETTE_PICK_PIXEL, -1, RGB(206, 0, 54), 0},
    {"outside", eight.get(), 704, 5, FALSE, FALSE, PALETTE_PICK_NONE, -1, 0, 0},
  };
  // Offsets map to cells by the 11 pixel pitch: 38 / 11 is cell 3. Offset 22 hits cell 2, which a
  // 1-bit palette lacks, but the pixel drawn there is the right border of cell 1, which spans 11
  // to 22, so black is taken.
  for (const Case& c : cases)
  {
    Grid p;
    // 77 and RGB(1, 1, 1) are no case's result, so they show up any side that was not written.
    p.app.m_nForeIndex = p.app.m_nBackIndex = 77;
    p.app.m_crForeColor = p.app.m_crBackColor = RGB(1, 1, 1);
    const PALETTEPICK pick = p.state.Pick(c.image, {50 + c.dx, 3 + c.dy}, c.back, c.protect, kGround);
    EXPECT_EQ(pick.nKind, c.kind) << c.what;
    EXPECT_EQ(pick.nIndex, c.index) << c.what;
    EXPECT_EQ(pick.nBeeps, c.beeps) << c.what;
    // A protect pick only reports the entry, and a click outside the grid reports nothing; both
    // leave the two colours as they were.
    const bool changes = c.kind == PALETTE_PICK_ENTRY || c.kind == PALETTE_PICK_PIXEL;
    EXPECT_EQ(c.back ? p.app.m_nBackIndex : p.app.m_nForeIndex, changes ? c.index : 77) << c.what;
    EXPECT_EQ(c.back ? p.app.m_crBackColor : p.app.m_crForeColor, changes ? c.colour : RGB(1, 1, 1)) << c.what;
    EXPECT_EQ(c.back ? p.app.m_nForeIndex : p.app.m_nBackIndex, 77) << c.what << ": the other side";
  }
}

TEST_F(PaletteStateTest, TheStatusBarNamesTheEntryOrTheSeparationState)
{
  auto eight = Image(8);
  eight->m_nSepType = 0;
  auto one = Image(1);
  one->m_nSepType = 2;
  one->m_nSepColors = 3;
  auto sep3 = Image(8);
  sep3->m_nSepType = 3;
  auto rgb = Image(24);
  struct Case
  {
    CTiledImage* image;
    int dx;
    BOOL shown;
    const char* text;
  } const cases[] = {
    {eight.get(), 38, TRUE, "Palette Index = 3"},
    {eight.get(), 800, TRUE, "Not Separated."},
    {one.get(), 27, TRUE, "Separated: 3 colors."},
    {sep3.get(), -5, TRUE, "Not Separated."},
    {rgb.get(), 38, FALSE, ""},
    {nullptr, 38, FALSE, ""},
  };
  // The expected texts are English, so the language is fixed for the loop and put back after it.
  const int old = GetStringLanguage();
  SetStringLanguage(LANGUAGE_ENGLISH);
  for (const Case& c : cases)
  {
    Grid p;
    std::string text;
    // The entry is named only where the mouse is on one the palette has. Offset 27 is cell 2, past
    // the two entries of a 1-bit image, so the separation state is shown. Type 2 reads as
    // separated there, types 0 and 3 as not.
    EXPECT_EQ(p.state.GetStatusText(c.image, {50 + c.dx, 8}, &text), c.shown) << c.text;
    EXPECT_EQ(text, c.text);
  }
  SetStringLanguage(old);
}

// --- The entry editor's OK and Cancel -------------------------------------------------------------

TEST_F(PaletteEntryEditTest, ShiftOffersTheEntriesFromTheIndexAndOkWritesTheCustomColoursBack)
{
  CTestAppState app;
  auto img = Image(8);
  // Shift offers at most 16 entries and stops at the end of the palette: from 250 that leaves 256
  // - 250 = 6.
  CPaletteEntryEdit edit(app, img.get(), 250, TRUE);
  const std::vector<COLORREF> offered = edit.GetCustomColors();
  ASSERT_EQ(offered.size(), 6u);
  EXPECT_EQ(offered[0], RGB(250, 250, 250));
  EXPECT_EQ(offered[5], RGB(255, 255, 255));
  // The dialog hands back all its custom colours; those past the palette
  // belong to no entry.
  std::vector<COLORREF> custom(16, RGB(0, 0, 1));
  // Custom colour n goes to entry 250 + n, so 5 lands on 255 and 6 to 15 have no entry to go to.
  custom[0] = RGB(1, 0, 0);
  custom[5] = RGB(6, 0, 0);
  edit.OnOK(RGB(9, 9, 9), custom);
  EXPECT_EQ(GetPaletteEntry(img.get(), 250), RGB(1, 0, 0)); // custom colour 0 wins over the chosen one
  EXPECT_EQ(GetPaletteEntry(img.get(), 251), RGB(0, 0, 1));
  EXPECT_EQ(GetPaletteEntry(img.get(), 255), RGB(6, 0, 0));
  EXPECT_EQ(GetPaletteEntry(img.get(), 249), RGB(249, 249, 249));
  EXPECT_TRUE(img->m_bModified);
  EXPECT_EQ(CPaletteEntryEdit(app, img.get(), 0, TRUE).GetCustomColors().size(), 16u);
  EXPECT_TRUE(CPaletteEntryEdit(app, img.get(), 0, FALSE).GetCustomColors().empty());
}

TEST_F(PaletteEntryEditTest, EditingInsideARangeOfSeveralEntriesEndsTheSeparation)
{
  struct Case
  {
    int sepType, index;
    BOOL shift;
    int wantType;
  } const cases[] = {
    {2, 11, FALSE, 0}, // inside {10, 3}
    {3, 20, FALSE, 3}, // {20, 1} is one entry
    {2, 30, FALSE, 2}, // in no range
    {1, 11, FALSE, 1}, // only types 2 and 3 are touched
    {2, 5, TRUE, 0},   // Shift writes 5..20, reaching {10, 3}
    {2, 13, FALSE, 2}, // just past {10, 3}
  };
  // A range is a first entry and a count, so {10, 3} covers 10 to 12 and index 13 is already
  // outside.
  for (const Case& c : cases)
  {
    CTestAppState app;
    auto img = Image(8);
    img->m_nSepType = c.sepType;
    img->m_nSepColors = 3;
    img->m_aSepRange[0] = {10, 3};
    img->m_aSepRange[1] = {20, 1};
    img->m_aSepRange[2] = {40, 5}; // ranges past m_nSepColors do not count
    img->m_nSepColors = 2;
    CPaletteEntryEdit edit(app, img.get(), c.index, c.shift);
    // With Shift the offered colours go back unchanged. The separation still ends, so what counts
    // is which entries are written, not whether their colours differ.
    edit.OnOK(RGB(1, 2, 3), c.shift ? edit.GetCustomColors() : std::vector<COLORREF>{});
    EXPECT_EQ(img->m_nSepType, c.wantType) << c.index;
  }
}

TEST_F(PaletteEntryEditTest, CancelPutsBackTheEntriesAndTheForegroundColour)
{
  CTestAppState app;
  auto img = Image(8);
  app.m_crForeColor = RGB(5, 5, 5);
  app.m_nForeIndex = 5;
  // The editor takes its copy of the entry and the foreground when it is built, so it must exist
  // before the changes below.
  CPaletteEntryEdit edit(app, img.get(), 5, FALSE);
  // What the live dialog did meanwhile.
  WritePaletteEntry(img.get(), 5, RGB(0, 200, 0));
  app.m_crForeColor = RGB(0, 200, 0);
  app.m_nForeIndex = 6;
  edit.OnCancel();
  EXPECT_EQ(GetPaletteEntry(img.get(), 5), RGB(5, 5, 5));
  EXPECT_EQ(app.m_crForeColor, RGB(5, 5, 5));
  EXPECT_EQ(app.m_nForeIndex, 5);
  EXPECT_FALSE(img->m_bModified);
}

// --- The panel and the editor in the running program ----------------------------------------------

class PalettePanelTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
    Frame()->resize(1000, 600);
    Frame()->show();
  }
  void TearDown() override
  {
    // A test's hook refers to locals of the test body, which are gone by now, so it must be
    // replaced before the program is closed.
    SetModalDialogHook(m_oldModal);
    DesignFixture::TearDown();
  }
  // Makes a new design the active image and lets pending events run before it is looked up. The
  // modified flag is cleared so that a test sees only its own edits. It returns null, with a
  // failure noted, if no image is active; an assertion that returns early is not possible in a
  // function with a result.
  CTiledImage* Design(int bits)
  {
    NewDesign(bits);
    QApplication::processEvents();
    CTiledImage* image = Active();
    EXPECT_NE(image, nullptr);
    if (image)
      image->m_bModified = FALSE;
    return image;
  }
  CPaletteDlg* Panel() const { return dynamic_cast<CPaletteDlg*>(m_app->m_pPaletteDlg); }
  CTiledImage* Active() const { return g_paintContext.GetActiveImage(nullptr); }
  // Five pixels in from the corner is inside the cell, clear of the border lines it shares with
  // its neighbours.
  POINT Centre(int index) const
  {
    const RECT rc = Panel()->GetCellRect(index);
    return {rc.left + 5, rc.top + 5};
  }
  // Runs every colour dialog through run instead of a user.
  void OnDialog(std::function<int(CMyColorDialog*)> run)
  {
    // The hook holds its own copy of run, but whatever run captured by reference must live until
    // the dialog is over. Another dialog type is noted as a failure and cancelled, so the test
    // cannot hang on it.
    SetModalDialogHook([run](QDialog* d) {
      auto* dlg = dynamic_cast<CMyColorDialog*>(d);
      EXPECT_NE(dlg, nullptr);
      return dlg ? run(dlg) : IDCANCEL;
    });
  }
  // Ends the dialog through its own accept or reject, so that its OK or Cancel work is done, and
  // returns the matching code as the result of the modal run.
  static int Close(CMyColorDialog* dlg, bool ok)
  {
    if (ok)
      dlg->accept();
    else
      dlg->reject();
    return ok ? IDOK : IDCANCEL;
  }
  // Set while the fixture is being built, before SetUp: this clears the hook in force and keeps it
  // for TearDown.
  ModalDialogHook m_oldModal = SetModalDialogHook(nullptr);
};

TEST_F(PalettePanelTest, TheBarHoldsThePanelAtItsSizeAndItDrawsWhatItPicks)
{
  CPaletteDlg* panel = Panel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->m_bPlaced);
  EXPECT_EQ(panel->width(), panel->m_sizeNeeded.cx);
  // 64 cells at a pitch of 11 take 704 pixels, and one more closes the right border of the last
  // cell.
  EXPECT_EQ(panel->m_sizeNeeded.cx, panel->m_ptGrid.x + 11 * 64 + 1);
  EXPECT_EQ(panel->m_wndSwatch.width(), 44);
  const COLORREF ground = QRgbToColorRef(panel->palette().color(QPalette::Window).rgb());
  // Every pixel of the grid as drawn is what a click there takes, marked
  // cell included.
  for (int bits : {1, 8, 24})
  {
    Design(bits);
    ASSERT_NE(Active(), nullptr);
    // Cell 1 exists in a 1-bit and in an 8-bit palette, so one mark serves both; a true-colour
    // layer has no entry to mark.
    panel->m_nHighlight = panel->m_nShownHighlight = bits == 24 ? -1 : 1;
    const QImage img = panel->Render();
    int wrong = 0;
    // Mismatches are counted rather than expected one by one: the grid is 704 x 44, and a shifted
    // drawing would otherwise give thousands of messages.
    for (int y = panel->m_ptGrid.y; y < panel->m_ptGrid.y + 44; ++y)
      for (int x = panel->m_ptGrid.x; x < panel->m_ptGrid.x + 704; ++x)
        if (QRgbToColorRef(img.pixel(x, y)) != panel->PixelColorAt(Active(), {x, y}, ground))
          ++wrong;
    EXPECT_EQ(wrong, 0) << bits << "-bit";
  }
}

// A popup that records the palette picks it hears.
class CRecordingPopup : public CPopupDialog
{
public:
  CRecordingPopup() : CPopupDialog(216, nullptr) {}
  void OnPaletteColor(int code, COLORREF color, int index) override
  {
    m_nCode = code;
    m_crColor = color;
    m_nIndex = index;
  }
  int m_nCode = 0, m_nIndex = 0;
  COLORREF m_crColor = 0;
};

TEST_F(PalettePanelTest, ClicksSetTheColoursAndTheSwatchShowsTheirIndices)
{
  Design(8);
  CPaletteDlg* panel = Panel();
  WritePaletteEntry(Active(), 40, RGB(10, 20, 30));
  WritePaletteEntry(Active(), 41, RGB(11, 21, 31));
  panel->OnLButtonDown(0, Centre(40));
  EXPECT_EQ(m_app->m_nForeIndex, 40);
  EXPECT_EQ(m_app->m_crForeColor, RGB(10, 20, 30));
  // The panel is not handed this popup; the right click has to find the open one by itself.
  auto* popup = new CRecordingPopup;
  popup->show();
  panel->OnRButtonDown(0, Centre(41));
  EXPECT_EQ(m_app->m_nBackIndex, 41);
  // Code 2 comes with a right click, along with the colour and index just set as background.
  EXPECT_EQ(popup->m_nCode, 2);
  EXPECT_EQ(popup->m_crColor, RGB(11, 21, 31));
  EXPECT_EQ(popup->m_nIndex, 41);
  ClosePopupDialog();
  // A palette edit elsewhere: the foreground follows its entry.
  WritePaletteEntry(Active(), 40, RGB(70, 80, 90));
  // The write alone is not what this checks: the foreground is brought up to date by this call,
  // through its index 40.
  EXPECT_EQ(panel->OnImageChanged(), 0);
  EXPECT_EQ(m_app->m_crForeColor, RGB(70, 80, 90));
  // A 24-bit layer: the swatch table's colour, index -1.
  Design(24);
  panel->OnImageChanged();
  // The same kind of click now reads the swatch table, whose cell 4 is blue, and leaves no index
  // for the swatch to show.
  panel->OnLButtonDown(0, Centre(4));
  EXPECT_EQ(m_app->m_crForeColor, RGB(0, 0, 255));
  EXPECT_EQ(m_app->m_nForeIndex, -1);
  EXPECT_EQ(SwatchShownIndex(m_app->m_nForeIndex, Active()), -1);
}

TEST_F(PalettePanelTest, TheEditorWritesTheEntryLiveAndCancelPutsEntryAndForegroundBack)
{
  Design(8);
  CPaletteDlg* panel = Panel();
  WritePaletteEntry(Active(), 5, RGB(5, 5, 5));
  // Makes entry 5 the foreground, so that the edit has to carry both the entry and the foreground
  // along.
  panel->OnLButtonDown(0, Centre(5));
  ASSERT_EQ(m_app->m_crForeColor, RGB(5, 5, 5));
  // Cancel comes first because it restores the entry; the OK round then starts from the same
  // RGB(5, 5, 5).
  for (bool ok : {false, true})
  {
    COLORREF seenEntry = 0, seenFore = 0;
    OnDialog([&](CMyColorDialog* dlg) {
      dlg->show();
      dlg->setCurrentColor(QColor(0, 200, 0));
      // Read while the dialog is open, since after Cancel no trace of the live change is left.
      seenEntry = GetPaletteEntry(Active(), 5);
      seenFore = m_app->m_crForeColor;
      // A second colour tells the last choice from the first: OK must keep 210, and Cancel must go
      // back to 5, not to 200.
      dlg->setCurrentColor(QColor(0, 210, 0));
      return Close(dlg, ok);
    });
    panel->OnLButtonDblClk(0, Centre(5));
    EXPECT_EQ(seenEntry, RGB(0, 200, 0)) << ok;
    EXPECT_EQ(seenFore, RGB(0, 200, 0)) << ok;
    if (!ok)
    {
      EXPECT_EQ(GetPaletteEntry(Active(), 5), RGB(5, 5, 5));
      EXPECT_EQ(m_app->m_crForeColor, RGB(5, 5, 5));
      EXPECT_FALSE(Active()->m_bModified);
    }
    else
    {
      EXPECT_EQ(GetPaletteEntry(Active(), 5), RGB(0, 210, 0));
      EXPECT_EQ(m_app->m_crForeColor, RGB(0, 210, 0));
      EXPECT_TRUE(Active()->m_bModified);
    }
  }
}

TEST_F(PalettePanelTest, CtrlClickEditsWithTheForegroundAndShiftOffersTheFollowingEntries)
{
  Design(8);
  for (int i = 0; i < 256; ++i)
    WritePaletteEntry(Active(), i, RGB(i, i, i));
  CPaletteDlg* panel = Panel();
  // Entry 100 is grey 100 and the foreground grey 7, so the dialog's first colour tells which of
  // the two it was given.
  m_app->m_nForeIndex = 7;
  m_app->m_crForeColor = RGB(7, 7, 7);
  COLORREF initial = 0;
  OnDialog([&](CMyColorDialog* dlg) {
    initial = dlg->GetColor();
    return Close(dlg, false);
  });
  panel->OnLButtonDown(MK_CONTROL, Centre(100));
  EXPECT_EQ(initial, RGB(7, 7, 7));
  EXPECT_EQ(m_app->m_nForeIndex, 7) << "a Ctrl click picks nothing";

  // The toolkit keeps one set of custom colours for all its colour dialogs. The editor borrows it
  // for the palette entries, so the set is noted here and compared at the end.
  const std::vector<COLORREF> before = CMyColorDialog::GetCustomColors(16);
  std::vector<COLORREF> offered;
  OnDialog([&](CMyColorDialog* dlg) {
    offered = CMyColorDialog::GetCustomColors(6);
    dlg->show();
    dlg->setCurrentColor(QColor(1, 2, 3)); // not live with the palette's custom colours
    EXPECT_EQ(GetPaletteEntry(Active(), 250), RGB(250, 250, 250));
    // Custom colour 1 stands for entry 250 + 1. Custom colour 0 is left alone, and as it wins over
    // the chosen RGB(1, 2, 3), entry 250 keeps its grey.
    QColorDialog::setCustomColor(1, QColor(9, 9, 9));
    return Close(dlg, true);
  });
  panel->OnLButtonDblClk(MK_SHIFT, Centre(250));
  EXPECT_EQ(offered, (std::vector<COLORREF>{RGB(250, 250, 250), RGB(251, 251, 251), RGB(252, 252, 252),
                                            RGB(253, 253, 253), RGB(254, 254, 254), RGB(255, 255, 255)}));
  EXPECT_EQ(GetPaletteEntry(Active(), 251), RGB(9, 9, 9));
  EXPECT_EQ(GetPaletteEntry(Active(), 250), RGB(250, 250, 250));
  EXPECT_EQ(CMyColorDialog::GetCustomColors(16), before) << "the toolkit's own custom colours come back";
}

TEST_F(PalettePanelTest, OnATrueColourLayerTheEditorChangesOnlyTheSwatchTable)
{
  Design(24);
  CPaletteDlg* panel = Panel();
  const COLORREF fore = m_app->m_crForeColor;
  COLORREF initial = 0;
  OnDialog([&](CMyColorDialog* dlg) {
    initial = dlg->GetColor();
    dlg->show();
    dlg->setCurrentColor(QColor(1, 2, 3));
    // Unlike the edit of a palette entry, this one is not live: the swatch table takes the colour
    // only on OK, and the image is never marked as modified.
    EXPECT_EQ(m_app->m_crForeColor, fore) << "nothing changes while it is open";
    return Close(dlg, true);
  });
  panel->OnLButtonDblClk(0, Centre(3));
  EXPECT_EQ(initial, RGB(0, 255, 255));
  EXPECT_EQ(panel->m_aDefaultColors[3], RGB(1, 2, 3));
  EXPECT_FALSE(Active()->m_bModified);
}

// Pictures of the palette bar and the entry editor in the three languages,
// for a person to look at: written where ORVO_SHOT_DIR says.
TEST_F(PalettePanelTest, Screenshots)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    GTEST_SKIP() << "ORVO_SHOT_DIR not set";
  std::filesystem::create_directories(dir);
  const int old = GetStringLanguage();
  const char* const names[3] = {"en", "zh_CN", "zh_TW"};
  Frame()->resize(1000, 600);
  Frame()->show();
  // The number serves both as the language and as the place in names. Language 1 gets a 24-bit
  // design and the others an 8-bit one, so the pictures show the swatch table as well as a real
  // palette.
  for (int language = 0; language < 3; ++language)
  {
    SetStringLanguage(language);
    m_app->LoadToolkitTranslations(language);
    Design(language == 1 ? 24 : 8);
    Panel()->OnImageChanged();
    Panel()->OnLButtonDown(0, Centre(language == 1 ? 20 : 200));
    Panel()->SetHighlightIndex(language == 1 ? -1 : 9);
    QApplication::processEvents();
    EXPECT_TRUE(Panel()->parentWidget()->grab().save(QString("%1/palette_bar_%2.png").arg(dir, names[language])));
    EXPECT_TRUE(Frame()->grab().save(QString("%1/main_window_%2.png").arg(dir, names[language])));
    OnDialog([&](CMyColorDialog* dlg) {
      dlg->show();
      QApplication::processEvents();
      EXPECT_TRUE(dlg->grab().save(QString("%1/entry_editor_%2.png").arg(dir, names[language])));
      // Cancelled, so taking the picture leaves the entry as it was.
      return Close(dlg, false);
    });
    Panel()->OnLButtonDblClk(0, Centre(30));
  }
  // The string table and the toolkit's translations are set separately, so both have to be put
  // back for the tests that follow.
  SetStringLanguage(old);
  m_app->LoadToolkitTranslations(old);
}

} // namespace
