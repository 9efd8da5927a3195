/*
 * Runs the Center Color page of the colour separation sheet inside the main frame. Colours picked
 * in the view, or handed straight to the page, become samples on a strip; dragging one bar onto
 * another makes it a component of an overlap colour. Separate and Auto Select then turn the
 * samples into new layers or recolour an 8-bit image in place. Hooks answer the message boxes and
 * modal dialogs, so a test queues its answers before the action that asks and reads the recorded
 * texts afterwards. Tests that open the page create their design first.
 */
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "separation/gui/OverlapColor.h"
#include "platform/gui/ModalDialog.h"
#include "shell/OstrelApp.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"
#include "tests/shell/ViewReplay.h"
#include "tools/shapes/GetSeedColorTool.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <list>
#include <string>

namespace {

using ViewReplay::PlayOnView;

class OverlapColorTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
    // Every box is recorded, then answered from the front of the queue; with the queue empty the
    // answer is IDOK. The lambda captures this, so the hook must not outlive the fixture.
    m_oldBoxes = SetMessageBoxHook([this](const MessageBoxCall& call) {
      m_boxes.push_back(call);
      if (m_answers.empty())
        return IDOK;
      const int a = m_answers.front();
      m_answers.pop_front();
      return a;
    });
  }
  void TearDown() override
  {
    // The earlier hook goes back while the fixture still exists. The language is reset too, as it
    // is shared state that the next test would inherit.
    SetMessageBoxHook(m_oldBoxes);
    SetStringLanguage(LANGUAGE_ENGLISH);
    DesignFixture::TearDown();
  }

  // A design of one layer: left half red, right half blue (24 bits), or
  // the palette indexes 0..3 in bands (8 bits).
  COstrelDoc* Design(int bits, int width = 40, int height = 30)
  {
    COstrelDoc* doc = NewDesign(bits, width, height);
    CTiledImage* layer = doc->GetActiveLayer();
    // A pixel takes three bytes at 24 bits and one at 8 bits; the row is refilled for each y
    // because the green byte depends on it.
    std::vector<BYTE> row(static_cast<size_t>(width) * (bits == 24 ? 3 : 1));
    for (int y = 0; y < height; ++y)
    {
      // At width 40 the red half is x = 0 to 19. In 8 bits x * 4 / width gives index 0 for x = 0
      // to 9, 1 for 10 to 19, 2 for 20 to 29 and 3 for 30 to 39, four bands of equal size.
      for (int x = 0; x < width; ++x)
        if (bits == 24)
        {
          const bool red = x < width / 2;
          row[size_t(x) * 3] = red ? 0 : 255;
          // Green holds the row number, so a picked or averaged colour also tells which rows it
          // came from.
          row[size_t(x) * 3 + 1] = BYTE(y);
          row[size_t(x) * 3 + 2] = red ? 255 : 0;
        }
        else
          row[size_t(x)] = BYTE(x * 4 / width);
      layer->WriteRow(row.data(), y);
    }
    if (bits == 8)
    {
      // RGBQUAD starts with blue, so these are two near reds (250 and 240), a blue and a green.
      // The Auto Select tests rely on the reds being close enough to merge.
      const RGBQUAD pal[4] = {{0, 0, 250, 0}, {0, 0, 240, 0}, {250, 0, 0, 0}, {0, 250, 0, 0}};
      std::copy(pal, pal + 4, layer->m_pPalette);
    }
    return doc;
  }

  // Opens the sheet by command, turns to tab 2 and shows the frame. Events are processed before
  // returning, so the strip and the bin are laid out when DragBar asks for their positions.
  COverlapColor* OpenPage()
  {
    EXPECT_TRUE(Frame()->SendCommand(32817));
    m_pFrame = dynamic_cast<CColorSeparationFrame*>(Frame()->m_pSeparationFrame);
    m_pFrame->m_pSheet->SetActivePage(2);
    auto* page = dynamic_cast<COverlapColor*>(m_pFrame->m_pSheet->m_pOverlapColor);
    m_pFrame->show();
    QApplication::processEvents();
    return page;
  }

  // Hands colours to the page without touching the view. A press followed by a release makes one
  // sample, so the strip holds them in the order of the list.
  static void Pick(COverlapColor* page, std::initializer_list<COLORREF> colours)
  {
    for (COLORREF c : colours)
    {
      page->OnColorPicked(c, SEED_PICK_PRESS);
      page->OnColorPicked(c, SEED_PICK_RELEASE);
    }
  }

  // A mouse drag on the strip from bar `from` (at height fy of the strip)
  // to bar `to`, or to the waste bin when to is -1.
  static void DragBar(COverlapColor* page, int from, int to, double fy = 0.25)
  {
    QWidget* strip = page->m_pStrip;
    // An empty strip counts as one bar, which avoids a division by zero. With three bars on a
    // strip 300 wide each is 100, and bar 1 is pressed at x = 150.
    const int n = page->m_samples.m_nSamples, bar = strip->width() / (n ? n : 1);
    const QPoint press(from * bar + bar / 2, static_cast<int>(strip->height() * fy));
    // The release is sent to the strip even when it lies outside, as the strip got the press; the
    // bin's centre is therefore converted from page to strip coordinates.
    const QPoint release = to < 0 ? strip->mapFrom(page, page->m_pBin->geometry().center())
                                  : QPoint(to * bar + bar / 2, strip->height() / 4);
    QTest::mousePress(strip, Qt::LeftButton, {}, press);
    // One move to the midpoint comes between press and release, so the strip sees a drag and not
    // just a click.
    QTest::mouseMove(strip, (press + release) / 2);
    QTest::mouseRelease(strip, Qt::LeftButton, {}, release);
  }

  std::vector<std::string> Texts() const
  {
    std::vector<std::string> out;
    for (const MessageBoxCall& c : m_boxes)
      out.push_back(c.text);
    return out;
  }

  CColorSeparationFrame* m_pFrame = nullptr;
  // Answers for the coming message boxes, used front first; a test assigns a new list before each
  // step that asks.
  std::deque<int> m_answers;
  MessageBoxHook m_oldBoxes;
};

TEST_F(OverlapColorTest, CenterColorTabStoresItsIndexAndTakesThePicks)
{
  Design(24);
  COverlapColor* page = OpenPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(m_pFrame->m_pSheet->GetTabControl()->tabText(2).toStdString(), "Center Color");
  // The default of -1 cannot be mistaken for a stored tab index.
  EXPECT_EQ(static_cast<int>(GetProfileInt("SeparateColorSheet", "nActivePage", -1)), 2);
  EXPECT_EQ(AppState().m_pColorPickPage, static_cast<CMyPropertyPage*>(page));
  EXPECT_NE(dynamic_cast<CGetSeedColorTool*>(g_paintContext.m_pTool), nullptr);
  EXPECT_EQ(m_app->m_pColorSelectView, m_app->m_pActiveView);
  EXPECT_FALSE(page->m_pSeparate->isEnabled()) << "no sample yet";
  EXPECT_EQ(page->m_pCount->text().toStdString(), "0 Colors");
  m_pFrame->m_pSheet->SetActivePage(1); // Channel takes no preview view of its own
  // Leaving the page must clear the preview view that opening it had set.
  EXPECT_EQ(m_app->m_pColorSelectView, nullptr);
}

TEST_F(OverlapColorTest, PicksInTheViewAddSamplesAndDragsAverage)
{
  COstrelDoc* doc = Design(24);
  COstrelView* view = ViewReplay::ShowView(Frame(), doc);
  COverlapColor* page = OpenPage();
  CTiledImage* layer = doc->GetActiveLayer();
  for (int zoom : {1, 2})
  {
    SCOPED_TRACE(zoom);
    view->SetZoom(zoom);
    QApplication::processEvents();
    // Empties the strip, so the counts below start from zero at each zoom.
    page->OnReset();
    CToolHost fake;
    ViewReplay::MatchView(fake, view, layer);
    PlayOnView(view, Script().Click(fake.ClientOf(3, 5)));
    ASSERT_EQ(page->m_samples.m_nSamples, 1);
    // Pixel (3, 5) lies in the red half, and its green is its row number, 5.
    EXPECT_EQ(page->m_samples.m_aSamples[0].crColor, RGB(255, 5, 0));
    // Across both halves: the average of the pixels under the rectangle.
    PlayOnView(view, Script().Drag(fake.ClientOf(16, 2), fake.ClientOf(23, 9)));
    ASSERT_EQ(page->m_samples.m_nSamples, 2);
    COLORREF average = 0;
    ASSERT_TRUE(AverageLayerColor(*layer, {16, 2}, {23, 9}, &average));
    EXPECT_EQ(page->m_samples.m_aSamples[1].crColor, average);
    // Columns 16 to 23 are four red and four blue, so red and blue average 127.5; rows 2 to 9
    // average 5.5 in green. The fractions are dropped, which gives 127, 5, 127.
    EXPECT_EQ(average, RGB(127, 5, 127));
    EXPECT_TRUE(page->m_pSeparate->isEnabled());
  }
}

TEST_F(OverlapColorTest, StripDragsMakeOverlapColoursAndTheBinDeletes)
{
  Design(24);
  COverlapColor* page = OpenPage();
  Pick(page, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(128, 0, 128)});
  // Dropping bar 0 and then bar 1 on bar 2 makes both components of the third sample, which
  // becomes an overlap colour.
  DragBar(page, 0, 2);
  DragBar(page, 1, 2);
  const OVERLAPSAMPLE& mix = page->m_samples.m_aSamples[2];
  ASSERT_EQ(mix.nComponents, 2);
  // The component keeps a count of the overlap colours that use it; while it is above zero the
  // sample cannot be deleted.
  EXPECT_EQ(page->m_samples.m_aSamples[0].nUsedBy, 1);
  DragBar(page, 2, 0); // an overlap colour is no component
  DragBar(page, 0, 0); // onto itself
  // Sample 0 took no component: neither the overlap colour dropped on it nor itself.
  EXPECT_EQ(page->m_samples.m_aSamples[0].nComponents, 0);
  EXPECT_FALSE(page->m_pDragFrame->isVisible()) << "the drag rectangle is gone";

  // A used sample stays; its stripe dropped on the bin frees it.
  DragBar(page, 1, -1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"You cannot delete it."});
  // The refused delete leaves all three samples on the strip.
  EXPECT_EQ(page->m_samples.m_nSamples, 3);
  DragBar(page, 2, -1, 0.9); // the lower stripe: component 1 (the blue)
  // Only the link was cut: the overlap colour stays with its other component, and the blue sample
  // is used by nothing.
  EXPECT_EQ(mix.nComponents, 1);
  // The same drag that was refused before now works, since the blue is free. The overlap colour
  // moves down from index 2 to 1.
  DragBar(page, 1, -1);
  ASSERT_EQ(page->m_samples.m_nSamples, 2);
  EXPECT_EQ(page->m_samples.m_aSamples[1].crColor, RGB(128, 0, 128));
  EXPECT_EQ(page->m_pCount->text().toStdString(), "2 Colors");
  // The overlap colour in its upper half goes whole.
  DragBar(page, 1, -1, 0.1);
  EXPECT_EQ(page->m_samples.m_nSamples, 1);
  // Deleting an overlap colour must release its components, or the red could never be removed.
  EXPECT_EQ(page->m_samples.m_aSamples[0].nUsedBy, 0);
}

TEST_F(OverlapColorTest, DoubleClickEditsAPlainSampleOnly)
{
  Design(24);
  COverlapColor* page = OpenPage();
  Pick(page, {RGB(255, 0, 0), RGB(0, 0, 255)});
  // The component comes first, the overlap colour second: sample 1 is now made of sample 0 and may
  // no longer be edited.
  page->m_samples.AddComponent(0, 1);
  int dialogs = 0;
  // The hook stands in for running the dialog: it checks the starting colour, sets a new one,
  // accepts, and counts the calls.
  const ModalDialogHook old = SetModalDialogHook([&](QDialog* dlg) {
    ++dialogs;
    auto* colour = dynamic_cast<QColorDialog*>(dlg);
    EXPECT_NE(colour, nullptr);
    if (colour)
    {
      EXPECT_EQ(colour->currentColor(), QColor(255, 0, 0));
      colour->setCurrentColor(QColor(10, 20, 30));
    }
    dlg->accept();
    return IDOK;
  });
  QWidget* strip = page->m_pStrip;
  // Two samples share the strip, so a quarter of its width is the middle of the first bar and
  // three quarters the middle of the second.
  QTest::mouseDClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 4, 5));
  QTest::mouseDClick(strip, Qt::LeftButton, {}, QPoint(strip->width() * 3 / 4, 5));
  // Restored before the test ends, because the hook refers to the local counter.
  SetModalDialogHook(old);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(page->m_samples.m_aSamples[0].crColor, RGB(10, 20, 30));
}

TEST_F(OverlapColorTest, AdvanceKeepsOkAndDefaultAndTheProfileGetsTheValues)
{
  Design(24);
  COverlapColor* page = OpenPage();
  // The rows run in order on the same page and build on each other: the cancelled row expects the
  // values the first one accepted, and the last row expects the defaults.
  const struct
  {
    bool defaults;
    int result;
    int brightness, saturation;
    double overlap;
  } cases[] = {
      {false, IDOK, 70, 80, 0.29},
      {false, IDCANCEL, 70, 80, 0.29}, // the dialog was set to 1, 2, 0.5
      {true, IDOK, 50, 63, 0.0},
  };
  for (const auto& c : cases)
  {
    const ModalDialogHook old = SetModalDialogHook([&](QDialog* dlg) {
      auto* adv = dynamic_cast<COverlapAdvancedDlg*>(dlg);
      EXPECT_NE(adv, nullptr);
      if (adv && c.defaults)
        adv->m_pDefault->click();
      else if (adv)
      {
        // On Cancel other numbers are entered than the ones expected, so a page that took them
        // over anyway would fail the checks below.
        adv->m_pBrightness->setValue(c.result == IDOK ? c.brightness : 1);
        adv->m_pSaturation->setValue(c.result == IDOK ? c.saturation : 2);
        adv->m_pOverlap->setValue(c.result == IDOK ? c.overlap : 0.5);
      }
      // The dialog's own result and the hook's return value have to agree, as the page may go by
      // either.
      c.result == IDOK ? dlg->accept() : dlg->reject();
      return c.result;
    });
    page->m_pAdvance->click();
    SetModalDialogHook(old);
    EXPECT_EQ(page->m_nBrightness, c.brightness);
    EXPECT_EQ(page->m_nSaturation, c.saturation);
    EXPECT_DOUBLE_EQ(page->m_dOverlap, c.overlap);
  }
  {
    // A second page in its own block: leaving the block destroys it, and the profile reads that
    // follow find the 7 and 29 it held.
    COverlapColor other;
    EXPECT_EQ(other.m_nBrightness, 50) << "read once, at construction";
    other.m_nBrightness = 7;
    other.m_dOverlap = 0.29;
  }
  EXPECT_EQ(static_cast<int>(GetProfileInt("OverlapSeparateOption", "nBrightness", -1)), 7);
  // The overlap is stored as whole hundredths. 0.29 * 100 comes out slightly below 29 in floating
  // point, so plain truncation would store 28; the value has to be rounded.
  EXPECT_EQ(static_cast<int>(GetProfileInt("OverlapSeparateOption", "nOverlap", -1)), 29);
  EXPECT_DOUBLE_EQ(COverlapColor().m_dOverlap, 0.29);
}

TEST_F(OverlapColorTest, SeparateAddsTheLayersAndTheViewShowsOnlyThem)
{
  COstrelDoc* doc = Design(24);
  COstrelView* view = doc->GetFirstDesignView();
  COverlapColor* page = OpenPage();
  Pick(page, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(128, 0, 128)});
  // Red and blue become components of the third sample. An overlap colour gets no layer of its
  // own, so the three samples yield two layers.
  page->m_samples.AddComponent(0, 2);
  page->m_samples.AddComponent(1, 2);
  page->m_pColorBlock->click();
  m_answers = {IDNO};
  EXPECT_EQ(page->OnSeparate(), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Are you sure you want to separate ?"});
  EXPECT_EQ(doc->m_aLayers.size(), 1u);
  {
    // Acts as Esc pressed at step 1 and ends with the block, so the separation after it runs to
    // its end.
    CEscAtStep esc(1);
    m_answers = {IDYES};
    EXPECT_EQ(page->OnSeparate(), 0);
    EXPECT_EQ(doc->m_aLayers.size(), 1u) << "stopped: nothing added";
    EXPECT_EQ(Texts().back(), "User Break");
  }
  m_answers = {IDYES};
  page->m_pSeparate->click();
  ASSERT_EQ(doc->m_aLayers.size(), 3u);
  EXPECT_EQ(doc->m_aLayers[1]->m_crColor, RGB(255, 0, 0));
  EXPECT_EQ(doc->m_aLayers[2]->m_crColor, RGB(0, 0, 255));
  // The list names only the two new layers, the last one first; layer 0, the source, is no longer
  // shown.
  EXPECT_EQ(view->m_visibleLayers, (std::list<int>{2, 1}));
  EXPECT_TRUE(m_pFrame->isHidden());
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
}

TEST_F(OverlapColorTest, LayerLimitCountsPlainSamplesBeforeAnyQuestion)
{
  COstrelDoc* doc = Design(24);
  // Five more layers make six with the design's own. The released pointer passes to the document.
  for (int i = 0; i < 5; ++i)
    doc->AddLayer(Pattern(40, 30, 8, i).release(), FALSE);
  COverlapColor* page = OpenPage();
  // Fifteen plain samples on top of six layers would make 21, one over the limit of 20.
  for (int i = 0; i < 15; ++i)
    Pick(page, {RGB(i * 10, 0, 0)});
  EXPECT_EQ(page->OnSeparate(), 0);
  // Only the limit message appears, so the check comes before the question.
  EXPECT_EQ(Texts(), std::vector<std::string>{"Exceed 20 layers, stop!"});
  // Made an overlap colour, the fifteenth no longer counts: 14 + 6 layers.
  page->m_samples.AddComponent(0, 14);
  m_boxes.clear();
  m_answers = {IDNO};
  // Both values lie just above the limits of 64 and 0.1, so each adds its warning line in front of
  // the question in the same box.
  page->m_nBrightness = 65;
  page->m_dOverlap = 0.2;
  EXPECT_EQ(page->OnSeparate(), 0);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Lightness>64\nOverlap>0.1\nAre you sure you want to separate ?"});
}

TEST_F(OverlapColorTest, IndexedColourBlockReplacesAsOneUndoStepOrAddsALayer)
{
  COstrelDoc* doc = Design(8);
  CTiledImage* layer = doc->GetActiveLayer();
  // An unusual layer colour, so the checks below can tell whether replacing keeps it.
  layer->m_crColor = RGB(1, 2, 3);
  COverlapColor* page = OpenPage();
  page->m_pColorBlock->click();
  Pick(page, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)});
  const std::vector<BYTE> before = Pixels(layer);
  const std::vector<RGBQUAD> palette(layer->m_pPalette, layer->m_pPalette + 256);

  // The first answer agrees to separate. The second decides about the image: Yes replaces it, No
  // adds a layer, Cancel drops the work.
  m_answers = {IDYES, IDCANCEL};
  EXPECT_EQ(page->OnSeparate(), 0);
  EXPECT_EQ(Pixels(layer), before) << "Cancel";

  m_answers = {IDYES, IDNO};
  // Adding the layer returns 1, while cancelling and replacing return 0.
  EXPECT_EQ(page->OnSeparate(), 1);
  ASSERT_EQ(doc->m_aLayers.size(), 2u);
  CTiledImage* added = doc->m_aLayers[1];
  EXPECT_EQ(added->m_crColor, COLORREF(0xFFFFFFFF));
  EXPECT_EQ(added->m_nSepColors, 3);
  EXPECT_EQ(Pixels(layer), before);

  // The original is made active again as the image to replace, and the frame is shown so that the
  // later hidden check speaks for this run alone.
  doc->SetActiveLayer(0, TRUE);
  m_pFrame->show();
  m_answers = {IDYES, IDYES};
  EXPECT_EQ(page->OnSeparate(), 0);
  // Replacing must give the same indexes as the added layer did.
  EXPECT_EQ(Pixels(layer), Pixels(added));
  EXPECT_EQ(layer->m_crColor, RGB(1, 2, 3));
  EXPECT_EQ(layer->m_nSepType, 1);
  // Separated colours start at palette index 1, so the third range begins at 3, and entry 3 holds
  // the third sample, the green.
  EXPECT_EQ(layer->m_aSepRange[2].first, 3);
  EXPECT_EQ(layer->m_pPalette[3].rgbGreen, 255);
  EXPECT_TRUE(m_pFrame->isHidden());
  // Undo returns 0 on success. This single step has to bring back the pixels, the palette and the
  // separation descriptor together.
  ASSERT_EQ(AppState().m_undo.Undo(), 0);
  EXPECT_EQ(Pixels(layer), before);
  EXPECT_EQ(layer->m_pPalette[3].rgbGreen, palette[3].rgbGreen);
  EXPECT_EQ(layer->m_nSepType, 2) << "the descriptor of a new 8-bit design";
}

TEST_F(OverlapColorTest, ReplacingWithoutRoomForTheUndoStepShowsTheMemoryBox)
{
  COstrelDoc* doc = Design(8);
  CTiledImage* layer = doc->GetActiveLayer();
  COverlapColor* page = OpenPage();
  page->m_pColorBlock->click();
  Pick(page, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)});
  const std::vector<BYTE> before = Pixels(layer);
  UNDOCONFIG config = AppState().m_undo.GetConfig();
  // With adding switched off and the pool cut to 64, the step for the replaced image finds no
  // room.
  config.m_bEnableAdd = FALSE;
  AppState().m_undo.ApplyConfig(config);
  AppState().m_undo.ResizePool(64);
  m_boxes.clear();
  m_answers = {IDYES, IDYES};
  EXPECT_EQ(page->OnSeparate(), 0);
  // The image must stay as it was when it cannot be undone, and no layer is added in its place.
  EXPECT_EQ(Pixels(layer), before);
  const std::string memory = LoadString(IDS_OUT_OF_MEMORY);
  // The queued questions are recorded in the same list, so the memory message is picked out by its
  // text and must occur exactly once.
  EXPECT_EQ(std::count_if(m_boxes.begin(), m_boxes.end(), [&](const MessageBoxCall& c) { return c.text == memory; }), 1);
  EXPECT_EQ(doc->m_aLayers.size(), 1u);
}

TEST_F(OverlapColorTest, AutoSelectFillsTheStripAndOffersToSeparate)
{
  COstrelDoc* doc = Design(8);
  COverlapColor* page = OpenPage();
  // Auto Select is available only in colour block mode, and that mode in turn disables the
  // automatic overlap.
  EXPECT_FALSE(page->m_pAutoSelect->isEnabled());
  page->m_pColorBlock->click();
  EXPECT_TRUE(page->m_pAutoSelect->isEnabled());
  EXPECT_FALSE(page->m_pAutoOverlap->isEnabled());
  page->m_pAutoCount->setValue(3);
  m_answers = {IDNO};
  page->m_pAutoSelect->click();
  // Indexes 0 and 1 (two reds) merge; three clusters.
  EXPECT_EQ(page->m_pAutoCount->value(), 3);
  ASSERT_EQ(page->m_samples.m_nSamples, 3);
  // The two red bands are equally large, so 250 and 240 merge to 245.
  EXPECT_EQ(page->m_samples.m_aSamples[0].crColor, RGB(245, 0, 0));
  EXPECT_EQ(page->m_samples.m_aSamples[2].crColor, RGB(0, 250, 0));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Would you like to Separate now?"});

  // Off only toggles; on again with 20 layers: the strip, then the message.
  page->m_pAutoSelect->click();
  // Clears the strip, so the three samples found later can only come from the second run.
  page->OnReset();
  while (doc->m_aLayers.size() < 20)
    doc->AddLayer(Pattern(40, 30, 8, 0).release(), FALSE);
  m_boxes.clear();
  page->m_pAutoSelect->click();
  // The strip is filled before the layer limit is tested, and the limit message takes the place of
  // the question.
  EXPECT_EQ(page->m_samples.m_nSamples, 3);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Exceed 20 layers, stop!"});
}

TEST_F(OverlapColorTest, AutoSelectSeparatesIntoANewLayer)
{
  COstrelDoc* doc = Design(8);
  COverlapColor* page = OpenPage();
  page->m_pColorBlock->click();
  page->m_pAutoCount->setValue(2);
  // Yes to separating, No to replacing the image: the result goes into a layer of its own, which
  // becomes the active one.
  m_answers = {IDYES, IDNO};
  page->m_pAutoSelect->click();
  ASSERT_EQ(doc->m_aLayers.size(), 2u);
  CTiledImage* made = doc->m_aLayers[1];
  EXPECT_EQ(doc->GetActiveLayer(), made);
  EXPECT_EQ(made->m_crColor, COLORREF(0xFFFFFFFF));
  EXPECT_EQ(made->m_nSepColors, 2);
  EXPECT_TRUE(m_pFrame->isHidden());
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
}

// Auto Select answered Yes twice recolours the image in place: stopped by
// Esc it leaves the image as it was, finished it is one undo step.
TEST_F(OverlapColorTest, AutoSelectReplacingTheImageIsOneUndoStepAndEscLeavesIt)
{
  COstrelDoc* doc = Design(8);
  CTiledImage* layer = doc->GetActiveLayer();
  layer->m_crColor = RGB(4, 5, 6);
  const std::vector<BYTE> before = Pixels(layer);
  // A copy of the entry, because the replacement overwrites the layer's palette in place.
  const RGBQUAD entry2 = layer->m_pPalette[2];
  COverlapColor* page = OpenPage();
  page->m_pColorBlock->click();
  page->m_pAutoCount->setValue(2);
  {
    // The Esc holds for this block only; the second run below must not be stopped.
    CEscAtStep esc(1); // the histogram and the merges' start take no Esc; the mapping does
    m_answers = {IDYES, IDYES};
    page->m_pAutoSelect->click();
  }
  EXPECT_EQ(Texts().back(), "User Break");
  EXPECT_EQ(Pixels(layer), before);
  EXPECT_EQ(layer->m_pPalette[2].rgbBlue, entry2.rgbBlue);
  // A stopped run may not leave a step behind, since nothing was changed that could be undone.
  EXPECT_EQ(AppState().m_undo.GetUndoCount(), 0);

  // The button is still on after the stopped run, so one click turns it off and the next starts a
  // new run.
  page->m_pAutoSelect->click(); // off
  m_answers = {IDYES, IDYES};
  page->m_pAutoSelect->click();
  ASSERT_EQ(doc->m_aLayers.size(), 1u);
  EXPECT_EQ(layer->m_crColor, RGB(4, 5, 6)) << "the image keeps its own colour";
  EXPECT_EQ(layer->m_nSepType, 1);
  EXPECT_EQ(layer->m_nSepColors, 2);
  // The first colour sits at index 1, so the second range begins at 2.
  EXPECT_EQ(layer->m_aSepRange[1].first, 2);
  const std::vector<BYTE> after = Pixels(layer);
  for (size_t i = 0; i < before.size(); ++i)
    ASSERT_EQ(after[i], before[i] == 3 ? 2 : 1) << i; // green alone, the rest merged
  // One undo is enough for the pixels, the palette entry and the descriptor, although the run did
  // both the selection and the separation.
  ASSERT_EQ(AppState().m_undo.Undo(), 0);
  EXPECT_EQ(Pixels(layer), before);
  EXPECT_EQ(layer->m_pPalette[2].rgbBlue, entry2.rgbBlue);
  EXPECT_EQ(layer->m_nSepType, 2);
}

TEST_F(OverlapColorTest, PicturesOfThePageAndTheAdvanceDialog)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  Design(24);
  SavePicturesInEachLanguage("overlap_page", [] {
    // A page on its own, without sheet or frame, can be built anew for each language.
    auto page = std::make_unique<COverlapColor>();
    Pick(page.get(), {RGB(255, 0, 0), RGB(0, 0, 255), RGB(128, 0, 128), RGB(0, 200, 0)});
    // The third sample becomes an overlap colour of the first two, so the picture also shows its
    // component stripes.
    page->m_samples.AddComponent(0, 2);
    page->m_samples.AddComponent(1, 2);
    // No layout around the page gives it a size, so it takes the one it asks for.
    page->resize(page->sizeHint());
    return std::unique_ptr<QWidget>(std::move(page));
  });
  SavePicturesInEachLanguage("overlap_advanced", [] {
    return std::make_unique<COverlapAdvancedDlg>(OVERLAPOPTIONS{50, 63, 0.1}, nullptr);
  });
}

} // namespace
