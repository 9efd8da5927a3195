// The main frame's menu commands in the running program: the selection
// commands, conversions, whole-image turns, Palette sort, the settings
// dialogs and their round trips, the bar and panel switches, the RIP
// preview, the seams of later subsystems, help and the calculator.
#include "adjust/gui/GridParameterDlg.h"
#include "adjust/gui/ReadoutDialogs.h"
#include "fileio/gui/TrueColorToIndexedDlg.h"
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "imaging/TileMemory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"
#include "platform/gui/ModalDialog.h"
#include "design/ImageCommands.h"
#include "shell/MainFrameMenus.h"
#include "shell/MemoryCacheSetupDlg.h"
#include "design/ViewCompose.h"
#include "tests/shell/DesignFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

namespace {

// Sends menu command ids to the main frame of a running program and checks what they leave in the
// document, the application state, the profile file and the widgets. SetUp puts a modal dialog
// hook in place before the program starts; a dialog is then answered by m_dialog, which Answer
// fills, or cancelled while that is empty. Send runs a command, State asks the frame whether it is
// enabled and checked, and Raw reads a stored pixel. Document commands need a call to Design
// first, which makes a design and checks that its view is the active one.
class MenuCommandsTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    // Installed before Start, so a dialog raised during start-up is answered as well. The hook
    // holds this, which is why TearDown has to put the old one back.
    m_oldDialogHook = SetModalDialogHook([this](QDialog* dlg) {
      ++m_nDialogs;
      return m_dialog ? m_dialog(dlg) : IDCANCEL;
    });
    ASSERT_TRUE(Start());
  }
  void TearDown() override
  {
    // The paint context is global: a tool left by a test would otherwise live on after the
    // document it worked on.
    g_paintContext.DeleteCurrentTool();
    SetModalDialogHook(m_oldDialogHook);
    DesignFixture::TearDown();
  }

  // A design whose view is the active one.
  COstrelDoc* Design(int bits, int width = 40, int height = 30)
  {
    COstrelDoc* doc = NewDesign(bits, width, height);
    // Lets the queued events of the new view run, so that the check below finds it active.
    QApplication::processEvents();
    EXPECT_TRUE(doc && m_app->m_pActiveView == doc->GetFirstDesignView());
    return doc;
  }
  // The next dialogs: edit runs on each, which is then closed with OK or
  // Cancel.
  void Answer(std::function<void(QDialog*)> edit, bool ok)
  {
    // Both arguments are copied, as the lambda outlives this call. It stays in force for later
    // dialogs until the next Answer, and its return value matches the accept or reject done on the
    // dialog.
    m_dialog = [edit, ok](QDialog* dlg) {
      if (edit)
        edit(dlg);
      if (ok)
        dlg->accept();
      else
        dlg->reject();
      return ok ? IDOK : IDCANCEL;
    };
  }
  BOOL Send(UINT id) { return Frame()->SendCommand(id); }
  CCmdUI State(UINT id)
  {
    // A fresh object for each query, so no enabled flag or check mark carries over from an earlier
    // one.
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(Frame(), TRUE);
    return ui;
  }
  static DWORD Raw(CTiledImage* img, int x, int y)
  {
    // Starts at zero, so the value is well defined even where a pixel fills less than the four
    // bytes.
    DWORD v = 0;
    img->GetPixelRaw(&v, x, y);
    return v;
  }

  std::function<int(QDialog*)> m_dialog;
  int m_nDialogs = 0;
  ModalDialogHook m_oldDialogHook;
};

// A tool that only exists, so that a test sees whether a command ended it.
class CIdleTool : public CPaintTool
{
};

// --- Selection --------------------------------------------------------------------------

TEST_F(MenuCommandsTest, SelectAllInverseAndNone)
{
  COstrelDoc* doc = Design(8, 12, 9);
  // Cleared first, so that the TRUE checked below can come only from the command.
  AppState().m_bRegionValid = FALSE;
  ASSERT_TRUE(Send(32941));
  ASSERT_NE(doc->m_pSelectionMask, nullptr);
  EXPECT_EQ(doc->m_rcSelection.right, 12);
  EXPECT_EQ(doc->m_rcSelection.bottom, 9);
  // In a selection mask 0 means selected. (11, 8) is the last pixel of the 12 by 9 layer, so the
  // mask reaches the far corner.
  EXPECT_EQ(Raw(doc->m_pSelectionMask, 11, 8), 0u);
  EXPECT_GT(doc->m_nOutlinePoints, 0);
  EXPECT_TRUE(AppState().m_bRegionValid);

  // The inverse of everything is nothing: no selection is left.
  ASSERT_TRUE(Send(32942));
  EXPECT_EQ(doc->m_pSelectionMask, nullptr);
  EXPECT_EQ(doc->m_nOutlinePoints, 0);
  EXPECT_FALSE(State(32942).m_bEnabled) << "nothing to invert";
  EXPECT_FALSE(State(32970).m_bEnabled) << "nothing to drop";

  // A selection hanging over the layer's edge, inverted twice, comes back as
  // its part on the layer.
  auto mask = std::make_unique<CTiledImage>();
  // Starts wholly unselected at 0xFF; the loop then selects the pixels where x + y is not a
  // multiple of 3, a pattern uneven enough to show a shift or a swap.
  mask->Create(6, 5, 8, 0xFF);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      if ((x + y) % 3 != 0)
        mask->SetPixelRaw(0, x, y);
  // The document takes over the mask. At (8, 6) it spans columns 8 to 13 and rows 6 to 10, of
  // which only columns 8 to 11 and rows 6 to 8 lie on the layer.
  doc->SetSelectionMask(mask.release(), 8, 6);
  std::vector<std::string> before;
  for (int y = 6; y < 9; ++y)
  {
    // Mask pixels count from the mask's own corner, hence x - 8 and y - 6. The three rows come out
    // as ".xx.", "xx.x" and "x.xx".
    std::string row;
    for (int x = 8; x < 12; ++x)
      row += Raw(doc->m_pSelectionMask, x - 8, y - 6) == 0 ? 'x' : '.';
    before.push_back(row);
  }
  ASSERT_TRUE(Send(32942));
  ASSERT_TRUE(Send(32942));
  ASSERT_NE(doc->m_pSelectionMask, nullptr);
  // The mask after two inversions may have another origin and size, so its pixels are found
  // through the selection rectangle and no longer through (8, 6).
  const RECT r = doc->m_rcSelection;
  std::vector<std::string> after;
  for (int y = 6; y < 9; ++y)
  {
    std::string row;
    for (int x = 8; x < 12; ++x)
    {
      // A pixel outside the rectangle has no mask entry to read and counts as unselected.
      const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      row += inside && Raw(doc->m_pSelectionMask, x - r.left, y - r.top) == 0 ? 'x' : '.';
    }
    after.push_back(row);
  }
  EXPECT_EQ(after, before);
  EXPECT_LE(r.right, 12);
  EXPECT_LE(r.bottom, 9);

  // Not offered while the layer is shown repeated.
  CTiledImage* layer = doc->GetActiveLayer();
  layer->m_bRepeat = TRUE;
  layer->m_nRepeatType = 1;
  EXPECT_FALSE(State(32942).m_bEnabled);
  // The repeat type stays at 1, so it is the flag alone that turns the command off and on.
  layer->m_bRepeat = FALSE;
  EXPECT_TRUE(State(32942).m_bEnabled);

  ASSERT_TRUE(Send(32970));
  EXPECT_EQ(doc->m_pSelectionMask, nullptr);
  EXPECT_EQ(doc->m_rcSelection.right, 0);
  EXPECT_EQ(doc->m_nOutlinePoints, 0);
}

// Esc while Select all or Select inverse traces the new outline: "User
// Break", and the selection in force stays as it was, outline included, so
// painting is never held to a mask the user cannot see.
TEST_F(MenuCommandsTest, EscDuringTheOutlineKeepsTheSelection)
{
  COstrelDoc* doc = Design(8, 12, 9);
  auto mask = std::make_unique<CTiledImage>();
  // Filled with 0, so all six pixels are selected. Set at (2, 3), the 3 by 2 mask gives a
  // selection rectangle from 2, 3 to 5, 5.
  mask->Create(3, 2, 8, 0);
  doc->SetSelectionMask(mask.release(), 2, 3);
  AppState().m_bRegionValid = FALSE;
  // Kept to compare addresses: the broken-off command must leave this very mask in force, not an
  // equal copy.
  CTiledImage* const kept = doc->m_pSelectionMask;
  ASSERT_NE(kept, nullptr);
  const int points = doc->m_nOutlinePoints;
  ASSERT_GT(points, 0);
  // A copy, since the command could write over the document's array. Only the first
  // m_nOutlinePoints entries belong to the outline.
  const std::vector<POINT> outline(doc->m_aOutline.begin(), doc->m_aOutline.begin() + points);
  for (UINT id : {32941u, 32942u})
  {
    SCOPED_TRACE(id);
    // Emptied for each id, so that the one "User Break" below belongs to this round.
    m_boxes.clear();
    {
      // Lives in its own block, so the Esc is over before the checks and before the plain Send
      // after the loop.
      CEscAtStep esc(1);
      ASSERT_TRUE(Send(id));
    }
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"User Break"});
    ASSERT_EQ(doc->m_pSelectionMask, kept);
    EXPECT_EQ(doc->m_rcSelection.left, 2);
    EXPECT_EQ(doc->m_rcSelection.top, 3);
    EXPECT_EQ(doc->m_rcSelection.right, 5);
    EXPECT_EQ(doc->m_rcSelection.bottom, 5);
    ASSERT_EQ(doc->m_nOutlinePoints, points);
    for (int i = 0; i < points; ++i)
      EXPECT_TRUE(doc->m_aOutline[static_cast<size_t>(i)].x == outline[static_cast<size_t>(i)].x &&
                  doc->m_aOutline[static_cast<size_t>(i)].y == outline[static_cast<size_t>(i)].y)
        << i;
    EXPECT_EQ(Raw(kept, 2, 1), 0u);
    // Still FALSE from the start of the test: a broken-off command must not announce a valid
    // region either.
    EXPECT_FALSE(AppState().m_bRegionValid);
  }
  // Without Esc both go through.
  ASSERT_TRUE(Send(32942));
  EXPECT_NE(doc->m_pSelectionMask, nullptr);
  EXPECT_NE(doc->m_pSelectionMask, kept);
  EXPECT_GT(doc->m_nOutlinePoints, 0);
}

// --- Whole-image turns ---------------------------------------------------------------------

TEST_F(MenuCommandsTest, TurnsReplaceTheLayerAndEscLeavesItAsItWas)
{
  COstrelDoc* doc = Design(8, 3, 4);
  CTiledImage* layer = doc->GetActiveLayer();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x)
      layer->SetPixelRaw(static_cast<DWORD>(10 * y + x), x, y);
  // A quarter turn swaps the repeat direction too: type 1 here is expected as type 2 on the turned
  // layer.
  layer->m_nRepeatType = 1;

  // Esc: the layer stays, unchanged, and the user hears why.
  {
    // The Esc comes in the middle of the turn, at the second step, when work has already been done
    // that must not show.
    CEscAtStep esc(2);
    EXPECT_TRUE(Send(20037));
  }
  EXPECT_EQ(doc->GetActiveLayer(), layer);
  EXPECT_EQ(layer->m_nWidth, 3);
  EXPECT_EQ(doc->m_nLayerCount, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"User Break"});

  // The turn ends the current tool, which may hold the layer, and no undo
  // record of the old layer can reach the new one.
  g_paintContext.m_pTool = new CIdleTool;
  // Records the whole 3 by 4 layer as a finished undo step, so that there is a record of the old
  // layer for the turn to remove.
  AppState().m_undo.BeginStep(FALSE);
  ASSERT_EQ(AppState().m_undo.SaveRectLTRB(0, 0, 3, 4), 0);
  AppState().m_undo.EndStep();
  ASSERT_TRUE(Send(20037));
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  // The old layer's records leave the history with it.
  const auto* newest = AppState().m_undo.GetNewestRecord();
  EXPECT_TRUE(newest == nullptr || newest->pImage == nullptr);

  CTiledImage* turned = doc->GetActiveLayer();
  // The sides change places: 3 by 4 becomes 4 by 3.
  ASSERT_EQ(turned->m_nWidth, 4);
  ASSERT_EQ(turned->m_nHeight, 3);
  EXPECT_EQ(doc->m_nLayerCount, 1);
  EXPECT_TRUE(turned->m_bModified);
  EXPECT_EQ(turned->m_nRepeatType, 2);
  // Row i is source column i from the bottom up: 30 + i, 20 + i, 10 + i, i.
  for (int i = 0; i < 3; ++i)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(Raw(turned, x, i), static_cast<DWORD>(10 * (3 - x) + i));

  // Counter-clockwise and 180 degrees bring it to the source turned by 180.
  ASSERT_TRUE(Send(20038));
  ASSERT_TRUE(Send(20039));
  // Fetched again, because a turn puts a new layer object in place of the old one. The clockwise
  // and counter-clockwise turns cancel out, which leaves the half turn: (0, 0) now holds 10 * 3 +
  // 2 = 32, the source's pixel (2, 3).
  CTiledImage* back = doc->GetActiveLayer();
  ASSERT_EQ(back->m_nWidth, 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(Raw(back, x, y), static_cast<DWORD>(10 * (3 - y) + (2 - x)));
}

TEST_F(MenuCommandsTest, FortyFiveDegreesAddsALayerShownAlone)
{
  COstrelDoc* doc = Design(8, 100, 60);
  {
    CEscAtStep esc(5);
    Send(20014);
  }
  EXPECT_EQ(doc->m_nLayerCount, 1) << "Esc leaves no layer";
  ASSERT_TRUE(Send(20014));
  ASSERT_EQ(doc->m_nLayerCount, 2);
  CTiledImage* added = doc->GetActiveLayer();
  // Both sides are 80, half of 100 + 60. A turn at full scale would need about 113, that is 160
  // divided by the square root of 2.
  EXPECT_EQ(added->m_nWidth, 80);
  EXPECT_EQ(added->m_nHeight, 80);
  // The new layer has index 1; the source stays in the document but is no longer shown.
  EXPECT_EQ(Visible(doc), std::vector<int>{1});

  // Only 8-bit layers turn by 45 degrees.
  Design(24, 10, 10);
  // The 24-bit design just made is now the active one, so these queries are about it and not about
  // the 8-bit design above.
  EXPECT_FALSE(State(20014).m_bEnabled);
  EXPECT_TRUE(State(20037).m_bEnabled);
}

// --- Conversions ---------------------------------------------------------------------------

// Each conversion is offered for its depth only.
TEST_F(MenuCommandsTest, ConversionsAreOfferedForTheirDepth)
{
  // The three flags are the expected answers for an active layer of 1, 8 and 24 bits.
  struct
  {
    UINT id;
    bool on1, on8, on24;
  } cases[] = {
    {32901, false, false, true}, {32902, false, true, false}, {32919, false, true, false},
    {32943, false, false, true}, {32944, true, false, false}, {32922, false, true, false},
  };
  for (int bits : {1, 8, 24})
  {
    Design(bits, 8, 8);
    // One design per depth serves all the ids, as asking for a state changes nothing in the
    // document. The comparison with 0 turns the BOOL into a bool that can be compared with the
    // table.
    for (const auto& c : cases)
      EXPECT_EQ(State(c.id).m_bEnabled != 0, bits == 1 ? c.on1 : bits == 8 ? c.on8 : c.on24)
        << c.id << " on " << bits << " bits";
  }
}

TEST_F(MenuCommandsTest, EightBitsExpandToANewLayerShownAlone)
{
  COstrelDoc* doc = Design(8, 7, 5);
  CTiledImage* layer = doc->GetActiveLayer();
  layer->SetPixelRaw(31, 2, 3); // black in the design palette
  layer->SetPixelRaw(0, 4, 1);  // red
  // Set before the broken-off run: the tool is ended even when the conversion itself comes to
  // nothing.
  g_paintContext.m_pTool = new CIdleTool;
  {
    CEscAtStep esc(3);
    Send(32902);
  }
  EXPECT_EQ(doc->m_nLayerCount, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"User Break"});
  EXPECT_EQ(g_paintContext.m_pTool, nullptr) << "a conversion ends the tool first";

  ASSERT_TRUE(Send(32902));
  ASSERT_EQ(doc->m_nLayerCount, 2);
  CTiledImage* rgb = doc->GetActiveLayer();
  EXPECT_EQ(rgb->m_nBits, 24);
  EXPECT_EQ(Raw(rgb, 2, 3), 0x000000u);
  // A raw 24-bit pixel reads as 0xRRGGBB, with red in the high byte, unlike a COLORREF, which has
  // red in the low one.
  EXPECT_EQ(Raw(rgb, 4, 1), 0xFF0000u);
  EXPECT_EQ(Raw(rgb, 0, 0), 0xFFFFFFu);
  EXPECT_TRUE(rgb->m_bModified);
  EXPECT_EQ(Visible(doc), std::vector<int>{1});
}

TEST_F(MenuCommandsTest, TwentyFourBitsReduceThroughTheDialog)
{
  COstrelDoc* doc = Design(24, 6, 4);
  // The hook checks the dialog's type and then cancels, so the layer count must stay at 1.
  Answer([](QDialog* dlg) { EXPECT_NE(dynamic_cast<CTrueColorToIndexedDlg*>(dlg), nullptr); }, false);
  ASSERT_TRUE(Send(32901));
  EXPECT_EQ(doc->m_nLayerCount, 1) << "Cancel converts nothing";
  // No edit function: the dialog is accepted with the settings it came up with.
  Answer(nullptr, true);
  ASSERT_TRUE(Send(32901));
  ASSERT_EQ(doc->m_nLayerCount, 2);
  EXPECT_EQ(doc->GetActiveLayer()->m_nBits, 8);
  EXPECT_EQ(Visible(doc), std::vector<int>{1});

  // 24 to grey adds a grey layer; its near-white layer colour goes.
  doc->SetActiveLayer(0, TRUE);
  doc->GetActiveLayer()->m_crColor = 0xFFFFFFFF;
  ASSERT_TRUE(Send(32943));
  ASSERT_EQ(doc->m_nLayerCount, 3);
  // The third layer has index 2 and is shown alone; the 8-bit layer from the dialog's conversion
  // stays untouched at index 1.
  EXPECT_EQ(doc->GetActiveLayer()->m_nBits, 8);
  EXPECT_EQ(doc->GetActiveLayer()->m_crColor, 0u);
  EXPECT_EQ(Visible(doc), std::vector<int>{2});
}

TEST_F(MenuCommandsTest, OneBitBecomesEightAndReverseInverts)
{
  COstrelDoc* doc = Design(1, 9, 3);
  doc->GetActiveLayer()->SetPixelRaw(1, 4, 1);
  // Hidden first, so finding it visible afterwards proves that the command opened it.
  Frame()->m_dlgLayers.hide();
  ASSERT_TRUE(Send(32944));
  ASSERT_EQ(doc->m_nLayerCount, 2);
  CTiledImage* eight = doc->GetActiveLayer();
  EXPECT_EQ(eight->m_nBits, 8);
  // The pixel keeps its value: a set bit becomes palette index 1.
  EXPECT_EQ(Raw(eight, 4, 1), 1u);
  EXPECT_TRUE(Frame()->m_dlgLayers.isVisible()) << "the Layers panel shows the new layer";

  // Reverse inverts an indexed layer's colours, not its indices.
  const RGBQUAD black = eight->m_pPalette[1];
  eight->m_bModified = FALSE;
  ASSERT_TRUE(Send(32921));
  EXPECT_EQ(Raw(eight, 4, 1), 1u);
  EXPECT_EQ(eight->m_pPalette[1].rgbRed, 255 - black.rgbRed);
  EXPECT_TRUE(eight->m_bModified);
}

TEST_F(MenuCommandsTest, PaletteSortShowsTheFirstFreePosition)
{
  // The box shows one more than the highest index used: 254 gives 255, 10 gives 11, and no extra
  // pixels at all give 1.
  struct
  {
    int used; // pixels use indices 1..used
    const char* shown;
  } cases[] = {{254, "255"}, {10, "11"}, {0, "1"}};
  for (const auto& c : cases)
  {
    COstrelDoc* doc = Design(8, 16, 16);
    CTiledImage* layer = doc->GetActiveLayer();
    // Lays the indices out row by row, 16 to a row. Even 254 of them fit the 256 pixels of the
    // layer, so no index is overwritten.
    for (int i = 0; i < c.used; ++i)
      layer->SetPixelRaw(static_cast<DWORD>(i + 1), i % 16, i / 16);
    // A leftover mark in the entry's spare byte, which the sort has to reset to 0. The modified
    // flag is cleared as well, so that the check below sees the sort set it.
    layer->m_pPalette[7].rgbReserved = 9;
    layer->m_bModified = FALSE;
    m_boxes.clear();
    ASSERT_TRUE(Send(32922));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.shown}) << c.used;
    EXPECT_EQ(m_boxes.at(0).caption, GetMessageBoxTitle());
    EXPECT_TRUE(layer->m_bModified) << c.used;
    EXPECT_EQ(layer->m_pPalette[7].rgbReserved, 0);
  }
}

// --- Status bar clock ------------------------------------------------------------------------

TEST_F(MenuCommandsTest, ClockTextCountsTwelveHours)
{
  // The edges of the twelve-hour clock: hour 0 is 12 in the morning, hour 12 stays 12 in the
  // afternoon, and 23 becomes 11. The text has two spaces before the half-day mark and one after
  // it.
  struct
  {
    int language, hour, minute;
    const char* text;
  } cases[] = {{LANGUAGE_ENGLISH, 12, 5, "12:05  PM "},
               {LANGUAGE_ENGLISH, 0, 5, "12:05  AM "},
               {LANGUAGE_ENGLISH, 23, 59, "11:59  PM "},
               {LANGUAGE_ENGLISH, 11, 0, "11:00  AM "},
               {LANGUAGE_CHINESE_SIMPLIFIED, 12, 5, "12:05  下午 "},
               {LANGUAGE_CHINESE_SIMPLIFIED, 0, 5, "12:05  上午 "},
               {LANGUAGE_CHINESE_TRADITIONAL, 23, 59, "11:59  下午 "},
               {LANGUAGE_CHINESE_TRADITIONAL, 11, 0, "11:00  上午 "}};
  for (const auto& c : cases)
  {
    SetStringLanguage(c.language);
    std::tm t{};
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    EXPECT_EQ(CMainFrame::FormatClockText(t), c.text) << c.language;
  }
  // The language is global, so it goes back to English for the tests that follow.
  SetStringLanguage(LANGUAGE_ENGLISH);
}

// --- Settings dialogs -------------------------------------------------------------------------

TEST_F(MenuCommandsTest, GridDialogOkKeepsItsChangesAndCancelPutsThemBack)
{
  const std::string ini = ProfileFile();
  // Reads the profile file itself, so the checks cover what was saved as well as what is in
  // m_grid.
  auto key = [&](const char* k) { return GetPrivateProfileString("ParameterGrid", k, "", ini.c_str()); };
  m_app->m_grid = GRIDSETTINGS{0x112233, 0, 2.5, 1, 1};
  // Memory and profile start out equal, which lets the test see that Cancel puts both back.
  WriteGridSettings(m_app->m_grid);

  // Changes apply while the dialog is open.
  auto edit = [this, &key](QDialog* dlg) {
    auto* grid = dynamic_cast<CGridParameterDlg*>(dlg);
    EXPECT_NE(grid, nullptr);
    // The edit shows three decimals where the profile keeps four. As this function runs again
    // after the cancelled round, the check also shows that the dialog reopened with the old
    // spacing.
    EXPECT_EQ(grid->m_pSpace->text(), QStringLiteral("2.500"));
    grid->m_pStyle->setCurrentIndex(2);
    // Qt sends activated only when the user picks an entry, not on setCurrentIndex, so the signal
    // is sent by hand.
    emit grid->m_pStyle->activated(2);
    grid->m_pUnit->setCurrentIndex(2);
    emit grid->m_pUnit->activated(2);
    // Typed after the unit has changed, so 0.01 is judged by the least spacing of the new unit,
    // 0.1.
    grid->m_pSpace->setText(QStringLiteral("0.01"));
    // Takes the place of the colour picker, which would otherwise wait for a user.
    grid->m_pickColor = [](COLORREF* c) {
      *c = RGB(1, 2, 3);
      return TRUE;
    };
    grid->OnPickColor();
    grid->m_pSmall->setText(QStringLiteral("500"));
    // Read while the dialog is still open: the edits have reached the program's settings without
    // an OK.
    EXPECT_EQ(m_app->m_grid.nLineStyle, 2);
    EXPECT_EQ(m_app->m_grid.nUnit, 2);
    EXPECT_DOUBLE_EQ(m_app->m_grid.dDistance, 0.1) << "raised to the least centimetre spacing";
    EXPECT_EQ(grid->m_pSpace->text(), QStringLiteral("0.01")) << "the edit keeps what was typed";
    EXPECT_EQ(key("Distance"), "0.1000");
    EXPECT_EQ(key("Color"), std::to_string(RGB(1, 2, 3)));
    // The typed 500 is cut to 100, the value that the profile holds after OK too.
    EXPECT_EQ(m_app->m_grid.nSmall, 100);
    // Letters are no spacing: nothing changes.
    grid->m_pSpace->setText(QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(m_app->m_grid.dDistance, 0.1);
  };
  Answer(edit, false);
  ASSERT_TRUE(Send(20022));
  // The dialog had already changed both m_grid and the profile, so Cancel has to write the old
  // values back and not merely leave them alone.
  EXPECT_EQ(m_app->m_grid.nColor, 0x112233);
  EXPECT_EQ(m_app->m_grid.nLineStyle, 0);
  EXPECT_DOUBLE_EQ(m_app->m_grid.dDistance, 2.5);
  EXPECT_EQ(m_app->m_grid.nUnit, 1);
  EXPECT_EQ(m_app->m_grid.nSmall, 1);
  EXPECT_EQ(key("Color"), std::to_string(0x112233));
  EXPECT_EQ(key("LineStyle"), "0");
  EXPECT_EQ(key("Distance"), "2.5000");
  EXPECT_EQ(key("GridUnit"), "1");
  EXPECT_EQ(key("GridSmall"), "1");

  Answer(edit, true);
  ASSERT_TRUE(Send(20022));
  EXPECT_EQ(key("Color"), std::to_string(RGB(1, 2, 3)));
  EXPECT_EQ(key("LineStyle"), "2");
  EXPECT_EQ(key("Distance"), "0.1000");
  EXPECT_EQ(key("GridUnit"), "2");
  EXPECT_EQ(key("GridSmall"), "100");
  // What the program reads at its next start is what the dialog left.
  m_app->m_grid = GRIDSETTINGS{};
  // m_grid was emptied just before, so the values checked here can only come from the profile.
  m_app->LoadGridSettings();
  EXPECT_EQ(m_app->m_grid.nColor, static_cast<int>(RGB(1, 2, 3)));
  EXPECT_DOUBLE_EQ(m_app->m_grid.dDistance, 0.1);
}

TEST_F(MenuCommandsTest, MemoryDialogOkSetsTheReserveAndCancelKeepsIt)
{
  // Half of the 512 MB caps 300 at 256, which leaves the system a share of 50 percent; 5 is raised
  // to the floor of 20.
  EXPECT_EQ(ClampFreeMemory(300, 512), 256);
  EXPECT_EQ(SystemUseOf(256, 512), 50);
  EXPECT_EQ(ClampFreeMemory(5, 512), 20);

  // The tile memory is global and outlives this test, so its reserve is kept here and set again at
  // the end.
  const std::int64_t before = g_tileMemory.m_nReserve;
  const std::string ini = ProfileFile();
  // A swap folder may already be in the profile, so Cancel is checked against this value. FreeMem
  // is expected to be absent instead, which the default "none" reveals.
  const std::string swapBefore = GetPrivateProfileString("SystemSetUp", "TmpDisk", "", ini.c_str());
  auto type = [](QDialog* dlg, const QString& freeMB, const QString& folder) {
    auto* mem = dynamic_cast<CMemoryCacheSetupDlg*>(dlg);
    EXPECT_NE(mem, nullptr);
    // The reserve is held in bytes and the edit shows whole megabytes of 1048576 bytes.
    EXPECT_EQ(mem->m_pFreeMem->text().toLongLong(), g_tileMemory.m_nReserve / 1048576);
    mem->m_pFreeMem->setText(freeMB);
    // Setting the text in code does not count as leaving the edit, so the handler that corrects
    // the value is called directly.
    mem->OnFreeMemoryLeft();
    mem->m_pSwapDisk->setEditText(folder);
  };
  Answer([&](QDialog* dlg) { type(dlg, QStringLiteral("21"), QStringLiteral("/nowhere/")); }, false);
  ASSERT_TRUE(Send(20005));
  EXPECT_EQ(g_tileMemory.m_nReserve, before);
  EXPECT_EQ(GetPrivateProfileString("SystemSetUp", "FreeMem", "none", ini.c_str()), "none");
  EXPECT_EQ(GetPrivateProfileString("SystemSetUp", "TmpDisk", "", ini.c_str()), swapBefore);

  const std::string folder = m_dir.Path() + "/swap/";
  Answer([&](QDialog* dlg) { type(dlg, QStringLiteral("21"), QString::fromStdString(folder)); }, true);
  ASSERT_TRUE(Send(20005));
  // The reserve is not simply 21 MB: it is what ComputeReserve makes of 21 and the machine's
  // memory, so the test asks the same function.
  EXPECT_EQ(g_tileMemory.m_nReserve, CTileMemory::ComputeReserve(21, g_tileMemory.m_nTotalPhys));
  EXPECT_EQ(GetPrivateProfileString("SystemSetUp", "FreeMem", "", ini.c_str()), "21");
  EXPECT_EQ(GetPrivateProfileString("SystemSetUp", "TmpDisk", "", ini.c_str()), folder);
  // OK writes the grey level count along with the rest, though the test does not touch it.
  EXPECT_EQ(GetPrivateProfileString("SystemSetUp", "GrayscaleLevels", "", ini.c_str()), "256");
  g_tileMemory.SetReserve(before);
}

// The unit of the pointer readout changes only when the dialog is closed
// with OK; so do the colour readouts.
TEST_F(MenuCommandsTest, ReadoutDialogsChangeTheFlagsOnlyOnOk)
{
  Design(8);
  m_app->m_nUnits = 0x10 | 1; // RGB, mm
  auto chooseInch = [](QDialog* dlg) {
    auto* metric = dynamic_cast<CImageMetricDlg*>(dlg);
    EXPECT_NE(metric, nullptr);
    EXPECT_TRUE(metric->m_apUnit[1]->isChecked());
    // Checking one radio button of the group unchecks the others. Index 3 replaces the low four
    // bits, so 0x11 becomes 0x13 and the RGB flag 0x10 stays.
    metric->m_apUnit[3]->setChecked(true);
  };
  Answer(chooseInch, false);
  ASSERT_TRUE(Send(32838));
  EXPECT_EQ(m_app->m_nUnits, 0x11);
  Answer(chooseInch, true);
  ASSERT_TRUE(Send(32838));
  EXPECT_EQ(m_app->m_nUnits, 0x13);

  auto showHlsAndLab = [](QDialog* dlg) {
    auto* info = dynamic_cast<CColorInfoDlg*>(dlg);
    EXPECT_NE(info, nullptr);
    EXPECT_TRUE(info->m_apShow[0]->isChecked());
    // Box i stands for the flag 0x10 shifted left by i in the three boxes used: 0 is 0x10, 1 is
    // 0x20 and 4 is 0x100. Turning the first off and the other two on takes 0x13 to 0x123.
    info->m_apShow[0]->setChecked(false);
    info->m_apShow[1]->setChecked(true);
    info->m_apShow[4]->setChecked(true);
  };
  Answer(showHlsAndLab, false);
  ASSERT_TRUE(Send(32837));
  EXPECT_EQ(m_app->m_nUnits, 0x13);
  Answer(showHlsAndLab, true);
  ASSERT_TRUE(Send(32837));
  EXPECT_EQ(m_app->m_nUnits, 0x100 | 0x20 | 3);

  // Low bits of 0xF mean that no unit is chosen, which reads as -1. Setting -1 does the reverse
  // and leaves the upper flags alone: 0x1F3 becomes 0x1FF.
  EXPECT_EQ(GetUnitIndex(0xF), -1);
  EXPECT_EQ(SetUnitIndex(0x1F3, -1), 0x1FF);
}

// --- View switches ---------------------------------------------------------------------------

TEST_F(MenuCommandsTest, BarAndPanelSwitchesShowTheirState)
{
  Design(8);
  CMainFrame* frame = Frame();
  // A child widget counts as visible in Qt only while its window is shown, so the checks below
  // need the frame on screen.
  frame->show();
  QApplication::processEvents();
  struct
  {
    UINT id;
    QWidget* widget;
    bool checked; // the command's update handler shows the state
  } cases[] = {
    {32813, &frame->m_wndMainToolsBar, true}, {32920, &frame->m_wndPaletteBar, false},
    {20068, &frame->m_wndPositionBar, true},  {20069, &frame->m_wndViewBar, true},
    {32771, &frame->m_dlgLayers, true},       {32849, &frame->m_dlgLayers, false},
  };
  for (const auto& c : cases)
    for (int round = 0; round < 2; ++round)
    {
      // The starting state is read, not assumed. Two rounds test both directions and leave the
      // widget as it was found.
      const bool wasVisible = c.widget->isVisible();
      ASSERT_TRUE(Send(c.id)) << c.id;
      EXPECT_EQ(c.widget->isVisible(), !wasVisible) << c.id;
      if (c.checked)
      {
        EXPECT_EQ(State(c.id).m_nCheck, c.widget->isVisible() ? 1 : 0) << c.id;
      }
    }
}

// The Align and Interval panel gets its controls from the print-job
// library: without its builder its switches are off and show no empty
// window. The Navigator is built with the frame, so its switches work from
// the start.
TEST_F(MenuCommandsTest, NavigatorAndAlignSwitchesWaitForTheirPanels)
{
  // Takes the builder away for this test and keeps it to be put back at the end.
  const PanelBuilder builder = SetPanelBuilder(429, nullptr);
  Design(8);
  CMainFrame* frame = Frame();
  frame->show();
  QApplication::processEvents();
  // The Navigator has its panel; the Align and Interval panel waits.
  EXPECT_TRUE(State(32841).m_bEnabled);
  EXPECT_TRUE(State(32850).m_bEnabled);
  EXPECT_FALSE(State(20126).m_bEnabled);
  // Sent although the command is disabled, as a command can also arrive by a way other than the
  // menu; the panel must stay hidden then too.
  Send(20126);
  EXPECT_FALSE(frame->m_dlgAlign.isVisible());
  // The buttons of the main tool bar and the view bar show it.
  for (CToolBar* bar : {static_cast<CToolBar*>(&frame->m_wndToolBar), static_cast<CToolBar*>(&frame->m_wndViewBar)})
  {
    // Runs the button update at once, so the test need not wait for the program to be idle.
    bar->OnUpdateCmdUI(frame, TRUE);
    for (UINT id : {20126u})
    {
      // A negative index means that this bar has no button for the command, so there is nothing to
      // check on it.
      if (const int index = bar->CommandToIndex(id); index >= 0)
      {
        EXPECT_FALSE(bar->GetButtonAction(index)->isEnabled()) << id;
      }
    }
  }
  SetPanelBuilder(429, builder);
}

TEST_F(MenuCommandsTest, AnInstalledPanelBuilderFillsItsPanelOnceAndItsSwitchesWork)
{
  Design(8);
  CMainFrame* frame = Frame();
  frame->show();
  QApplication::processEvents();
  // Counts the builds of each panel. The builders hold a reference to this map and are therefore
  // removed before the test ends.
  std::map<UINT, int> builds;
  for (UINT panelId : {172u, 429u})
    SetPanelBuilder(panelId, [&builds, panelId](CModelessPanel& panel) {
      EXPECT_EQ(panel.GetTemplateID(), panelId);
      ++builds[panelId];
    });
  const struct
  {
    // Two commands switch the Navigator, and only the first of them reports a check mark.
    UINT id;
    CModelessPanel* panel;
    bool checked;
  } cases[] = {{32841, &frame->m_dlgNavigator, true},
               {32850, &frame->m_dlgNavigator, false},
               {20126, &frame->m_dlgAlign, false}};
  for (const auto& c : cases)
    for (int round = 0; round < 2; ++round)
    {
      EXPECT_TRUE(State(c.id).m_bEnabled) << c.id;
      const bool wasVisible = c.panel->isVisible();
      ASSERT_TRUE(Send(c.id)) << c.id;
      EXPECT_EQ(c.panel->isVisible(), !wasVisible) << c.id;
      if (c.checked)
      {
        EXPECT_EQ(State(c.id).m_nCheck, c.panel->isVisible() ? 1 : 0) << c.id;
      }
    }
  // The Navigator was switched four times and the Align panel twice, yet each was filled once.
  EXPECT_EQ(builds[172], 1);
  EXPECT_EQ(builds[429], 1);
  for (UINT panelId : {172u, 429u})
    SetPanelBuilder(panelId, nullptr);
  // The switch goes off again with its builder, even though the panel has been filled by now.
  EXPECT_FALSE(State(20126).m_bEnabled);
  EXPECT_TRUE(State(32850).m_bEnabled) << "the Navigator needs no builder";
}

TEST_F(MenuCommandsTest, RepeatDisplayFollowsTheActiveLayerInEveryShownLayer)
{
  COstrelDoc* doc = Design(8, 10, 10);
  doc->AddLayer(DesignFixture::Pattern(10, 10, 8, 1).release(), FALSE);
  doc->AddLayer(DesignFixture::Pattern(10, 10, 8, 2).release(), FALSE);
  auto* view = doc->GetFirstDesignView();
  // Layer 2 is left out of the view on purpose, to show that the command reaches the shown layers
  // only.
  view->m_visibleLayers = {0, 1};
  EXPECT_EQ(State(32851).m_nCheck, 0);
  ASSERT_TRUE(Send(32851));
  EXPECT_TRUE(doc->m_aLayers[0]->m_bRepeat);
  EXPECT_TRUE(doc->m_aLayers[1]->m_bRepeat);
  EXPECT_FALSE(doc->m_aLayers[2]->m_bRepeat) << "a hidden layer keeps its flag";
  EXPECT_EQ(State(32851).m_nCheck, 1);
  ASSERT_TRUE(Send(32851));
  EXPECT_FALSE(doc->m_aLayers[1]->m_bRepeat);
}

// --- RIP preview ------------------------------------------------------------------------------

struct FAKESCREENING
{
  // Counts the calls that arrive through the screening seam. It is a global because the seam takes
  // plain functions, which cannot capture anything; the test resets it before use.
  int created = 0, prepared = 0, released = 0;
  BOOL valid = TRUE;
} g_fake;
// Its address serves as a screening object that is not null. The fakes never look inside it.
BYTE g_screeningObject;

CScreening* FakeCreate()
{
  ++g_fake.created;
  return reinterpret_cast<CScreening*>(&g_screeningObject);
}
BOOL FakePrepare(CScreening*)
{
  ++g_fake.prepared;
  // Setting valid to FALSE plays a matrix that cannot be made.
  return g_fake.valid;
}
void FakeRelease(CScreening*)
{
  ++g_fake.released;
}
BOOL FakeScreener(void*, const CTiledImage*, const BYTE*, BYTE*, int, int, int, int)
{
  return TRUE;
}

TEST_F(MenuCommandsTest, RipPreviewGoesThroughTheScreeningSeam)
{
  Design(8);
  EXPECT_FALSE(State(32957).m_bEnabled) << "no screening subsystem yet";
  g_fake = FAKESCREENING{};
  const RIPPREVIEWSCREENING old = SetRipPreviewScreening({&FakeCreate, &FakePrepare, &FakeRelease});
  const RipPreviewScreener oldScreener = SetRipPreviewScreener(&FakeScreener);
  // Offered now that both the screening functions and the screener are installed.
  ASSERT_TRUE(State(32957).m_bEnabled);

  ASSERT_TRUE(Send(32957));
  EXPECT_TRUE(g_paintContext.m_bRipPreview);
  // The preview borrows the context's screening object and does not own a second one.
  EXPECT_EQ(g_paintContext.m_pPreviewScreening, g_paintContext.m_pScreening);
  EXPECT_NE(g_paintContext.m_pScreening, nullptr);
  EXPECT_EQ(State(32957).m_nCheck, 1);
  ASSERT_TRUE(Send(32957));
  EXPECT_FALSE(g_paintContext.m_bRipPreview);
  // Switching off drops the preview's pointer and calls release once, but the object itself is
  // kept for the next time.
  EXPECT_EQ(g_paintContext.m_pPreviewScreening, nullptr);
  EXPECT_EQ(g_fake.released, 1);
  // On again: the screening object is made once.
  ASSERT_TRUE(Send(32957));
  EXPECT_EQ(g_fake.created, 1);
  // The object is reused, but its preparation is run again at each switching on.
  EXPECT_EQ(g_fake.prepared, 2);
  ASSERT_TRUE(Send(32957));

  // A matrix that cannot be made leaves the preview off.
  g_fake.valid = FALSE;
  // The command still counts as handled when the preparation fails; the failure shows only in the
  // state it leaves.
  ASSERT_TRUE(Send(32957));
  EXPECT_FALSE(g_paintContext.m_bRipPreview);
  EXPECT_EQ(g_paintContext.m_pPreviewScreening, nullptr);

  g_paintContext.m_pScreening = nullptr; // not a real object: nothing to release
  SetRipPreviewScreener(oldScreener);
  SetRipPreviewScreening(old);
}

// --- Seams, help and the calculator -----------------------------------------------------------

TEST_F(MenuCommandsTest, DialogsOfLaterSubsystemsWaitForTheirRunner)
{
  COstrelDoc* doc = Design(8);
  // Subsystems built already install their runners at start-up: take each
  // away for the check and give it back.
  for (UINT id : kSubsystemDialogCommands)
  {
    // Installing an empty runner hands back the one in place, which is moved back after the check
    // so that later tests still find it.
    MenuCommandRunner installed = SetMenuCommandRunner(id, nullptr);
    EXPECT_FALSE(State(id).m_bEnabled) << id;
    SetMenuCommandRunner(id, std::move(installed));
  }

  int runs = 0;
  SetMenuCommandRunner(32948, [&](CMainFrame* frame) {
    EXPECT_EQ(frame, Frame());
    ++runs;
  });
  EXPECT_TRUE(State(32948).m_bEnabled);
  ASSERT_TRUE(Send(32948));
  EXPECT_EQ(runs, 1);
  // The runner holds a reference to the local counter, so it must not stay installed beyond this
  // test.
  SetMenuCommandRunner(32948, nullptr);
  EXPECT_FALSE(State(32948).m_bEnabled);
  // What a runner throws reaches the user: a colour-card file that cannot be
  // read is reported, not passed over in silence.
  SetMenuCommandRunner(20159, [](CMainFrame*) { throw IDS_FILE_BAD_DATA; });
  // The exception stops inside the command handling: Send still returns TRUE, and the thrown
  // string id becomes the text of the message box.
  ASSERT_TRUE(Send(20159));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadString(IDS_FILE_BAD_DATA)});
  SetMenuCommandRunner(20159, nullptr);

  // Colour percentage also needs a separated 8-bit layer.
  SetMenuCommandRunner(32932, [](CMainFrame*) {});
  // With a runner installed, the separation type is the one thing left to decide: 0 turns the
  // command off and 2 turns it on.
  doc->GetActiveLayer()->m_nSepType = 0;
  EXPECT_FALSE(State(32932).m_bEnabled);
  doc->GetActiveLayer()->m_nSepType = 2;
  EXPECT_TRUE(State(32932).m_bEnabled);
  SetMenuCommandRunner(32932, nullptr);
}

TEST_F(MenuCommandsTest, HelpOpensTheHelpFileBesideTheProgram)
{
  std::vector<std::string> opened;
  // Records the path in place of starting a viewer, and reports success.
  DocumentOpener old = SetDocumentOpener([&](const std::string& path) {
    opened.push_back(path);
    return TRUE;
  });
  // The help file does not exist yet, so the four commands are off. Once it has been written the
  // command works without a restart.
  for (UINT id : {57667u, 57670u, 57669u, 57671u})
    EXPECT_FALSE(State(id).m_bEnabled) << id;
  WriteText(m_strAppDir + "/help.chm", "help");
  ASSERT_TRUE(Send(57670));
  EXPECT_EQ(opened, std::vector<std::string>{m_strAppDir + "/help.chm"});
  SetDocumentOpener(old);
}

TEST_F(MenuCommandsTest, CalculatorStartsDetachedOrSaysNoneIsInstalled)
{
  const char* oldPath = std::getenv("PATH");
  // Copied, because setenv may invalidate the pointer that getenv returned. An unset PATH is kept
  // as an empty string.
  const std::string savedPath = oldPath ? oldPath : "";
  const std::string bin = m_dir.Path() + "/bin";
  std::filesystem::create_directories(bin);

  ::setenv("PATH", bin.c_str(), 1);
  // PATH names a single empty folder here, so no calculator of the machine can be found and the
  // message must come.
  ASSERT_TRUE(Send(32956));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadString(62140)});

  // A calculator on PATH starts on its own, the program does not wait.
  const std::string marker = m_dir.Path() + "/started";
  // The script writes the number of its arguments to the marker file, which proves both that it
  // ran and how it was called.
  WriteText(bin + "/galculator", "#!/bin/sh\necho \"$#\" > '" + marker + "'\n");
  // Without the right to execute, the file could not be started as a program.
  std::filesystem::permissions(bin + "/galculator", std::filesystem::perms::owner_all);
  m_boxes.clear();
  EXPECT_EQ(FindCalculator(), bin + "/galculator");
  ASSERT_TRUE(Send(32956));
  EXPECT_TRUE(m_boxes.empty());
  // The calculator runs on its own, so the command returns before the marker exists. The wait ends
  // as soon as it does, after about five seconds at the latest.
  for (int i = 0; i < 100 && !Exists(marker); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadText(marker), "0\n") << "started without arguments";
  ::setenv("PATH", savedPath.c_str(), 1);
}

} // namespace

// Pictures of the menu commands' dialogs in the three languages, for a look
// by eye: written only when ORVO_SHOTS_DIR names a folder.
TEST(MenuDialogShots, EveryDialogInEveryLanguage)
{
  const char* dir = std::getenv("ORVO_SHOTS_DIR");
  if (!dir)
    GTEST_SKIP() << "ORVO_SHOTS_DIR not set";
  // Indexed by the language constant further down, so the order must follow the values of the
  // constants.
  const char* const names[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    // Set before the dialogs are built, so that their texts come up in this language.
    SetStringLanguage(language);
    GRIDSETTINGS grid{0x3366CC, 1, 2.5, 2, 1};
    CGridParameterDlg gridDlg(grid);
    gridDlg.m_crColor = 0x3366CC;
    gridDlg.m_nLineStyle = 1;
    gridDlg.m_nUnit = 2;
    gridDlg.m_strSpace = QStringLiteral("2.500");
    // Called by hand, after the fields are set, because the dialog is never run; this is the step
    // that carries the fields into the controls.
    gridDlg.OnInitDialog();
    CImageMetricDlg metric;
    metric.m_nUnit = 1;
    metric.OnInitDialog();
    CColorInfoDlg info;
    info.m_bRGB = info.m_bCMYK = TRUE;
    info.OnInitDialog();
    // 8192 MB in bytes; the 64-bit type is needed, as the shift would overflow an int.
    CMemoryCacheSetupDlg memory(nullptr, std::int64_t(8192) << 20);
    memory.m_strSwapDisk = QStringLiteral("/var/tmp/");
    memory.m_nFreeMem = 512;
    memory.OnInitDialog();
    const std::pair<QDialog*, const char*> shots[] = {
      {&gridDlg, "grid"}, {&metric, "metric"}, {&info, "colorinfo"}, {&memory, "memory"}};
    for (const auto& [dlg, name] : shots)
    {
      // Gives the dialog the size its contents ask for, since it is drawn by grab without ever
      // being shown.
      dlg->adjustSize();
      const QString path = QStringLiteral("%1/%2_%3.png").arg(QString::fromUtf8(dir), QString::fromUtf8(name),
                                                              QString::fromUtf8(names[language]));
      EXPECT_TRUE(dlg->grab().save(path)) << path.toStdString();
    }
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}
