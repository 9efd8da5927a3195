// The Layers panel: its rules as plain functions, then the panel driven with
// the mouse and keys over a running design.
#include "imaging/ColorModels.h"
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"
#include "shell/LayersDlg.h"
#include "tests/shell/DesignFixture.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <sys/stat.h>

#include <list>
#include <vector>

namespace {

// Checks the Layers panel in two stages: first the free functions behind it on plain data, then
// the panel itself over a running design. A panel test begins with Design, which builds the
// layers, sets the view's list of shown layers, clears the change flags and binds the panel. It
// then acts through the list's viewport or OnLayerCommand and reads back the document, the view,
// the selected row and the recorded message boxes. Layers are known by index, so a move or delete
// has to renumber the shown list, the active layer and the selection together.
std::vector<int> Entries(const std::list<int>& l)
{
  return {l.begin(), l.end()};
}

// --- Rules --------------------------------------------------------------------------------------

TEST(LayersPanelRules, ClickZonesByColumn)
{
  // The x values sit on both sides of the borders: 17 and 18, 37 and 38, 57 and 58. The colour
  // zone does not touch the brush zone, so 38 already belongs to neither.
  const struct
  {
    int x;
    LAYERROWZONE zone;
  } cases[] = {{0, LAYERZONE_EYE},    {17, LAYERZONE_EYE},    {18, LAYERZONE_BRUSH}, {37, LAYERZONE_BRUSH},
               {38, LAYERZONE_OTHER}, {41, LAYERZONE_COLOR},  {57, LAYERZONE_COLOR}, {58, LAYERZONE_OTHER},
               {200, LAYERZONE_OTHER}};
  for (const auto& c : cases)
    EXPECT_EQ(LayerRowZone(c.x), c.zone) << "x " << c.x;
}

// The return value tells whether the list changed. Layer 2 cannot be hidden while it stands alone,
// but once layer 0 has joined and the list is {0, 2}, the same call succeeds and leaves {0}.
TEST(LayersPanelRules, EyeNeverHidesTheLastLayerShown)
{
  std::list<int> visible{2};
  EXPECT_FALSE(ToggleLayerVisible(visible, 2));
  EXPECT_EQ(Entries(visible), std::vector<int>{2});
  EXPECT_TRUE(ToggleLayerVisible(visible, 0)) << "a hidden layer goes to the head";
  EXPECT_EQ(Entries(visible), (std::vector<int>{0, 2}));
  EXPECT_TRUE(ToggleLayerVisible(visible, 2));
  EXPECT_EQ(Entries(visible), std::vector<int>{0});
}

// The cases agree on one rule: the clicked layer is shown first, then, if exactly two are shown
// and the active one is among them, the active one goes. From {1} with 0 clicked the list becomes
// the pair 0 and 1, and active layer 1 leaves.
TEST(LayersPanelRules, BrushShowsTheLayerAndSwitchesFromAPair)
{
  const struct
  {
    std::list<int> before;
    int clicked, active;
    std::vector<int> after;
  } cases[] = {
    {{1}, 0, 1, {0}},          // only the active one shown: the clicked one replaces it
    {{1, 2}, 0, 1, {0, 1, 2}}, // three after adding: nothing hidden
    {{1, 0}, 0, 1, {0}},       // active and the clicked one: the active one goes
    {{1, 0}, 1, 1, {0}},       // the active layer's own brush hides it
    {{0, 2}, 1, 3, {1, 0, 2}}, // active not shown: nothing hidden
  };
  for (const auto& c : cases)
  {
    std::list<int> visible = c.before;
    ShowLayerForBrush(visible, c.clicked, c.active);
    std::vector<int> got = Entries(visible);
    // Both sides are sorted because just the membership is compared; the order in the list is left
    // open here.
    std::sort(got.begin(), got.end());
    std::vector<int> want = c.after;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "clicked " << c.clicked << " active " << c.active;
  }
}

// A move shifts the layers between the two slots by one. Moving 0 to 2 maps 0 to 2, 1 to 0 and 2
// to 1, so the shown list {0, 1, 3} becomes {2, 0, 3}. In these cases a repaint is wanted only
// when the moved layer is shown and passes another shown one, since otherwise the stacking of the
// visible layers stays as it was.
TEST(LayersPanelRules, MovingRenumbersLayersAndVisibleLists)
{
  CTiledImage a, b, c, d;
  const struct
  {
    int from, to;
    std::vector<CTiledImage*> order;
    std::list<int> visible;
    std::vector<int> renumbered;
    BOOL repaint;
  } cases[] = {
    {0, 2, {&b, &c, &a, &d}, {0, 1, 3}, {2, 0, 3}, TRUE},
    {2, 0, {&c, &a, &b, &d}, {2, 3}, {0, 3}, FALSE}, // moved layer shown, none other of the range
    {3, 1, {&a, &d, &b, &c}, {0, 2}, {0, 3}, FALSE},
  };
  for (const auto& t : cases)
  {
    // Built afresh for each case, because MoveLayerEntries reorders the vector in place.
    std::vector<CTiledImage*> layers{&a, &b, &c, &d};
    const LAYERMOVE move = MakeLayerMove(t.from, t.to);
    MoveLayerEntries(layers, move);
    EXPECT_EQ(layers, t.order) << t.from << " -> " << t.to;
    std::list<int> visible = t.visible;
    EXPECT_EQ(RenumberVisibleForMove(visible, move), t.repaint);
    EXPECT_EQ(Entries(visible), t.renumbered);
    // Every old index lands on the slot its layer went to.
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(layers[static_cast<std::size_t>(move.Map(i))], (std::vector<CTiledImage*>{&a, &b, &c, &d}[i]));
  }
}

// The result says whether the deleted layer was among the shown ones. Deleting 1 from {1, 3, 0}
// drops it, turns 3 into 2 and leaves 0 alone; deleting 3 from {4, 2} only lowers 4 to 3 and
// returns FALSE. The order of the list is kept, and the list never ends up empty.
TEST(LayersPanelRules, DeletingRenumbersVisibleLists)
{
  const struct
  {
    std::list<int> before;
    int deleted;
    std::vector<int> after;
    BOOL shown;
  } cases[] = {
    {{3}, 3, {0}, TRUE},          // the only layer shown: the view shows layer 0
    {{1, 3, 0}, 1, {2, 0}, TRUE}, // removed, the ones above move down
    {{4, 2}, 3, {3, 2}, FALSE},
  };
  for (const auto& c : cases)
  {
    std::list<int> visible = c.before;
    EXPECT_EQ(RenumberVisibleForDelete(visible, c.deleted), c.shown);
    EXPECT_EQ(Entries(visible), c.after) << "deleted " << c.deleted;
  }
}

// The refusal is the string id of the message, and 0 lets the delete go ahead. Refusal 55 covers
// no row, a row past the end, a single layer and the active layer. Refusal 56 needs both the
// clipboard title and tool 57637: with either one missing the layer may go.
TEST(LayersPanelRules, DeleteRefusals)
{
  CTiledImage plain, clip;
  clip.m_pszTitle = "CLIPBOARD";
  const struct
  {
    int row, count, active;
    CTiledImage* layer;
    int tool, refusal;
  } cases[] = {
    {-1, 3, 0, &plain, 0, 55},     {1, 1, 0, &plain, 0, 55},      {1, 3, 1, &plain, 0, 55},
    {3, 3, 0, &plain, 0, 55},      {1, 3, 0, &clip, 57637, 56},   {1, 3, 0, &clip, 32790, 0},
    {1, 3, 0, &plain, 57637, 0},   {2, 3, 0, &plain, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckLayerDelete(c.row, c.count, c.active, c.layer, c.tool), c.refusal)
      << "row " << c.row << " of " << c.count;
}

// Each channel follows max(0, sum + layer - 255), so layers darken each other like inks. In the
// last case blue is 200 + 250 - 255 = 195, green 150 + 255 - 255 = 150 and red 255 + 100 - 255 =
// 100; two channels of 100 would give -55 and stop at 0.
TEST(LayersPanelRules, MergeAccumulatorAddsInk)
{
  RGBQUAD palette[256] = {};
  palette[7] = {10, 20, 30, 0};      // blue, green, red
  palette[255] = {255, 255, 255, 0}; // white
  const struct
  {
    std::vector<std::vector<BYTE>> rows; // blue, green, red per pixel, or indices
    int bits;
    std::vector<BYTE> merged;
  } cases[] = {
    {{{7}}, 8, {10, 20, 30}},                                  // one 8-bit layer: its colours
    {{{7}, {255}}, 8, {10, 20, 30}},                           // with a white layer: unchanged
    {{{100, 100, 100}, {100, 100, 100}}, 24, {0, 0, 0}},       // two mid greys: black
    {{{200, 150, 255}, {250, 255, 100}}, 24, {195, 150, 100}}, // each channel its own ink
  };
  for (const auto& c : cases)
  {
    // The accumulator has to start at white. With 255 in it the first layer passes through
    // unchanged: 255 + 10 - 255 = 10.
    std::vector<BYTE> acc(3, 255);
    for (const auto& row : c.rows)
      MergeLayerRow(acc.data(), row.data(), 1, c.bits, palette);
    EXPECT_EQ(acc, c.merged);
  }
}

TEST(LayersPanelRules, ShadeRampRunsFromTheColourToWhite)
{
  const COLORREF chosen = RGB(200, 40, 40);
  int hsl[3];
  RgbToHsl(chosen, hsl);
  // Two is the shortest ramp, where the first entry carries the colour and the second is already
  // white.
  for (int n : {2, 5, 16})
  {
    RGBQUAD palette[256] = {};
    // Markers just before and just after the range show whether the ramp writes past either end.
    palette[19] = palette[20 + n] = {1, 2, 3, 0};
    BuildShadeRamp(palette, SEPRANGE{20, n}, chosen);
    int first[3];
    RgbToHsl(RGB(palette[20].rgbRed, palette[20].rgbGreen, palette[20].rgbBlue), first);
    // One unit of difference is allowed because the lightness goes through whole-number RGB values
    // and back.
    EXPECT_NEAR(first[2], hsl[2], 1) << "n " << n << ": the first entry has the colour's lightness";
    const RGBQUAD& last = palette[20 + n - 1];
    EXPECT_EQ(last.rgbRed + last.rgbGreen + last.rgbBlue, 3 * 255) << "the last entry is white";
    // Below any lightness, so the first entry passes and later ones are compared with their
    // neighbour.
    int previous = -1;
    for (int i = 0; i < n; ++i)
    {
      const RGBQUAD& e = palette[20 + i];
      const int l = GetLightness(RGB(e.rgbRed, e.rgbGreen, e.rgbBlue));
      EXPECT_GE(l, previous) << "entry " << i << " of " << n;
      previous = l;
    }
    EXPECT_EQ(palette[19].rgbBlue, 1) << "entries outside the range stay";
    EXPECT_EQ(palette[20 + n].rgbBlue, 1);
  }
  // A range from a damaged file stays inside the palette.
  RGBQUAD palette[256] = {};
  // Uncut, this range would run to index 289 of a 256-entry table. The last real entry is expected
  // to have full red, as the white end of a ramp has.
  BuildShadeRamp(palette, SEPRANGE{250, 40}, chosen);
  EXPECT_EQ(palette[255].rgbRed, 255);
}

// The design's folder wins over the layer's, and a slash is added where it lacks one. The layer's
// folder counts only when the design has none, and an untitled layer is named Layer. With no
// folder on either side the path is empty, which MergeWithoutAFolderAsksWhere turns into a file
// dialog.
TEST(LayersPanelRules, MergeFileGoesBesideTheDesign)
{
  CTiledImage rose;
  rose.m_pszTitle = "Rose";
  rose.m_pszDir = "/layers/";
  CTiledImage untitled;
  const struct
  {
    std::string designDir;
    CTiledImage* layer;
    std::string path;
  } cases[] = {
    {"/designs/", &rose, "/designs/Rose_merge.pcx"},
    {"/designs", &rose, "/designs/Rose_merge.pcx"},
    {"", &rose, "/layers/Rose_merge.pcx"},
    {"", &untitled, ""}, // nowhere known: the user is asked
    {"/d/", &untitled, "/d/Layer_merge.pcx"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MergeOutputPath(c.designDir, c.layer), c.path);
}

// --- The panel ----------------------------------------------------------------------------------

class CPasteLikeTool : public CPaintTool
{
public:
  // The command id is all the delete check needs from a tool: 57637 is the one that blocks
  // deleting the clipboard layer.
  CPasteLikeTool() { m_nCommandID = 57637; }
};

class LayersPanelTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    ASSERT_TRUE(Start());
  }
  void TearDown() override
  {
    // The paint context is global and outlives the test, so a tool set by one test must not reach
    // the next.
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }

  // A design of count 8-bit layers titled L0, L1, ...; layer 0 active, the
  // view showing the layers of visible.
  COstrelDoc* Design(int count, std::list<int> visible, int width = 6, int height = 4)
  {
    COstrelDoc* doc = NewDesign(8, width, height);
    QApplication::processEvents();
    // Starts at 1 because the new design already brings layer 0. The release call hands each
    // pattern over to the document.
    for (int i = 1; i < count; ++i)
      doc->AddLayer(Pattern(width, height, 8, i).release(), FALSE);
    for (int i = 0; i < count; ++i)
    {
      doc->m_aLayers[static_cast<std::size_t>(i)]->m_pszTitle = "L" + std::to_string(i);
      doc->m_aLayers[static_cast<std::size_t>(i)]->m_bModified = FALSE;
    }
    doc->SetActiveLayer(0, TRUE);
    // Written directly and after the layers are added and activated, since those steps can change
    // the list themselves.
    View(doc)->m_visibleLayers = visible;
    // The flags are cleared once the building is done, so a flag found set later comes from the
    // test's own action.
    doc->SetModifiedFlag(FALSE);
    doc->m_bLayersChanged = FALSE;
    Panel()->show();
    Panel()->FollowActiveView();
    Panel()->UpdateLayerList();
    QApplication::processEvents();
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
    // function that returns a pointer.
    EXPECT_EQ(Panel()->GetDoc(), doc);
    return doc;
  }

  CLayersDlg* Panel() { return &Frame()->m_dlgLayers; }
  static COstrelView* View(COstrelDoc* doc) { return doc->GetFirstDesignView(); }
  // Qt delivers mouse events of a scrolling list to its viewport, so clicks go there, while keys
  // are sent to the list widget.
  QWidget* List() { return Panel()->m_listLayers->viewport(); }
  // The default x of 70 lies right of the colour column, where a click only selects the row. Tests
  // pass 8 for the eye, 25 for the brush and 48 for the colour.
  static QPoint Row(int row, int x = 70) { return QPoint(x, row * CLayerListCtrl::kRowHeight + 9); }

  static std::vector<std::string> Titles(COstrelDoc* doc)
  {
    std::vector<std::string> t;
    for (CTiledImage* l : doc->m_aLayers)
      t.push_back(l->m_pszTitle);
    return t;
  }

  // Right-button drag from a row to a point of the list's viewport.
  void Drag(int from, QPoint to)
  {
    // The short move of 6 pixels comes first, so the list sees the pointer moving near the pressed
    // row before it lands on the target.
    QTest::mousePress(List(), Qt::RightButton, Qt::NoModifier, Row(from));
    QTest::mouseMove(List(), Row(from) + QPoint(0, 6));
    QTest::mouseMove(List(), to);
    QTest::mouseRelease(List(), Qt::RightButton, Qt::NoModifier, to);
  }

  QPoint BinInList()
  {
    // The bin is a widget of its own, so its centre is taken through screen coordinates into those
    // of the list. The point may lie outside the viewport, yet the drag events are still sent to
    // the list, as they are while a button is held.
    QLabel* bin = Panel()->m_staticBin;
    return List()->mapFromGlobal(bin->mapToGlobal(bin->rect().center()));
  }

  std::string Text(int id, int n) const
  {
    char buf[200];
    std::snprintf(buf, sizeof buf, LoadString(id).c_str(), n);
    return buf;
  }
};

TEST_F(LayersPanelTest, EyeHidesAndShowsButNeverTheLastLayer)
{
  COstrelDoc* doc = Design(3, {1});
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(1, 8));
  EXPECT_EQ(Visible(doc), std::vector<int>{1}) << "the last visible layer stays";
  // The refused click must not count as a change; the flag is expected only after the later clicks
  // that do alter the list.
  EXPECT_FALSE(doc->m_bLayersChanged);

  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(2, 8));
  EXPECT_EQ(Visible(doc), (std::vector<int>{1, 2}));
  // Visible gives {1, 2} although the list itself now holds 2 before 1, so the head is checked on
  // the view's own list.
  EXPECT_EQ(View(doc)->m_visibleLayers.front(), 2) << "a shown layer joins at the head";
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(1, 8));
  EXPECT_EQ(Visible(doc), std::vector<int>{2});
  EXPECT_TRUE(doc->m_bLayersChanged);
  EXPECT_EQ(Panel()->GetSelectedRow(), -1) << "eye clicks do not select";
}

TEST_F(LayersPanelTest, CtrlClickShowsOneLayerWhileHeldThenRestoresTheList)
{
  // The starting order is deliberately not ascending, so a restore that sorted the list would be
  // noticed.
  COstrelDoc* doc = Design(4, {3, 0, 2});
  // Press and release are sent apart because the single-layer view lasts only while the button is
  // down.
  QTest::mousePress(List(), Qt::LeftButton, Qt::ControlModifier, Row(1));
  EXPECT_TRUE(Panel()->IsSolo());
  EXPECT_EQ(Entries(View(doc)->m_visibleLayers), std::vector<int>{1});
  QTest::mouseRelease(List(), Qt::LeftButton, Qt::ControlModifier, Row(1));
  EXPECT_FALSE(Panel()->IsSolo());
  EXPECT_EQ(Entries(View(doc)->m_visibleLayers), (std::vector<int>{3, 0, 2})) << "the same layers in the same order";
  EXPECT_EQ(doc->GetActiveLayerIndex(), 0);
}

TEST_F(LayersPanelTest, BrushMakesTheLayerActiveAndSelectsIt)
{
  COstrelDoc* doc = Design(3, {0});
  // Layer 2 joins the shown layer 0, which makes a pair that includes the active layer, so 0
  // leaves and {2} remains. This is the first case of the brush rule above, seen through the
  // panel.
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(2, 25));
  EXPECT_EQ(doc->GetActiveLayerIndex(), 2);
  EXPECT_EQ(Visible(doc), std::vector<int>{2}) << "with only the active layer shown, the clicked one replaces it";
  EXPECT_EQ(Panel()->GetSelectedRow(), 2);
  EXPECT_TRUE(Panel()->m_sliderOpacity->isEnabled());
}

TEST_F(LayersPanelTest, RightDragReordersLayersAndRenumbersEverything)
{
  COstrelDoc* doc = Design(4, {0, 1, 3});
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(1));
  ASSERT_EQ(Panel()->GetSelectedRow(), 1);
  // Moving row 0 to 2 maps 0 to 2, 1 to 0 and 2 to 1. The shown list {0, 1, 3} becomes 2, 0 and 3,
  // the active layer goes from 0 to 2 and the selection from 1 to 0.
  Drag(0, Row(2));
  EXPECT_EQ(Titles(doc), (std::vector<std::string>{"L1", "L2", "L0", "L3"}));
  EXPECT_EQ(Visible(doc), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(doc->GetActiveLayerIndex(), 2) << "the active layer moved with its row";
  EXPECT_EQ(Panel()->GetSelectedRow(), 0) << "the selected row follows its layer";
  EXPECT_TRUE(doc->m_bLayersChanged);

  // This time the rows between move up: old 1 goes to 2 and old 2 to 3. The active layer L0 is not
  // dragged itself but still has to change its index from 2 to 3.
  Drag(3, Row(1));
  EXPECT_EQ(Titles(doc), (std::vector<std::string>{"L1", "L3", "L2", "L0"}));
  EXPECT_EQ(doc->GetActiveLayerIndex(), 3);
}

TEST_F(LayersPanelTest, DroppingOnTheBinDeletesTheDraggedLayerNotTheSelectedOne)
{
  COstrelDoc* doc = Design(4, {0, 2, 3});
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(1));
  // Row 2 is dragged while row 1 is selected, so a delete that used the selection would remove L1
  // instead. Shown layer 2 disappears and 3 becomes 2, which leaves {0, 2}.
  Drag(2, BinInList());
  EXPECT_EQ(Titles(doc), (std::vector<std::string>{"L0", "L1", "L3"}));
  EXPECT_EQ(Visible(doc), (std::vector<int>{0, 2}));
  EXPECT_EQ(Panel()->GetSelectedRow(), 1) << "the selected layer stays selected";
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(m_boxes.empty());

  // The active layer is refused wherever it is dropped.
  Drag(0, BinInList());
  EXPECT_EQ(doc->m_nLayerCount, 3);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Can't delete active layer"});
}

TEST_F(LayersPanelTest, DeleteKeyRefusesAndAsks)
{
  COstrelDoc* doc = Design(3, {0, 1, 2});
  List()->setFocus();
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(0));
  QTest::keyClick(Panel()->m_listLayers, Qt::Key_Delete);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadString(55)}) << "the active layer";

  m_boxes.clear();
  // Lower case here and upper case in the rules test: the title is matched without regard to case.
  doc->m_aLayers[2]->m_pszTitle = "clipboard";
  // Allocated with new because the paint context frees its tool in DeleteCurrentTool.
  g_paintContext.m_pTool = new CPasteLikeTool;
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(2));
  QTest::keyClick(Panel()->m_listLayers, Qt::Key_Delete);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadString(56)});
  EXPECT_EQ(doc->m_nLayerCount, 3);
  // The layer still has the clipboard title, so the tool must go before the next delete can get
  // past refusal 56 and reach the question.
  g_paintContext.DeleteCurrentTool();

  // A changed layer is deleted only on Yes.
  m_boxes.clear();
  doc->m_aLayers[2]->m_bModified = TRUE;
  m_nAnswer = IDNO;
  QTest::keyClick(Panel()->m_listLayers, Qt::Key_Delete);
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, LoadString(57));
  EXPECT_EQ(doc->m_nLayerCount, 3);
  // Answering No must leave the design unmodified, even though its layer is.
  EXPECT_FALSE(doc->IsModified());
  m_nAnswer = IDYES;
  QTest::keyClick(Panel()->m_listLayers, Qt::Key_Delete);
  EXPECT_EQ(doc->m_nLayerCount, 2);
  EXPECT_TRUE(doc->IsModified()) << "a deleted layer is a change of the design";
  EXPECT_EQ(Panel()->GetSelectedRow(), -1) << "the last row went";

  // One layer left: nothing to delete.
  m_boxes.clear();
  // The boxes are not cleared between this delete and the refused one below. The single text
  // expected at the end therefore also shows that an unchanged layer is deleted without a
  // question.
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(1));
  QTest::keyClick(Panel()->m_listLayers, Qt::Key_Delete);
  ASSERT_EQ(doc->m_nLayerCount, 1);
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(0));
  QTest::keyClick(Panel()->m_listLayers, Qt::Key_Delete);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadString(55)});
}

TEST_F(LayersPanelTest, DeletingBelowTheActiveLayerKeepsItActive)
{
  COstrelDoc* doc = Design(3, {2});
  doc->SetActiveLayer(2, TRUE);
  // Row 0 is below the active layer 2, so after the delete L2 has index 1 both as the active layer
  // and in the shown list. The selected row stays 0 and now stands for L1.
  Panel()->SetSelectedRow(0);
  ASSERT_TRUE(Panel()->DeleteSelectedLayer());
  EXPECT_EQ(doc->GetActiveLayerIndex(), 1);
  EXPECT_EQ(doc->GetActiveLayer()->m_pszTitle, "L2");
  EXPECT_EQ(Visible(doc), std::vector<int>{1});
  EXPECT_EQ(Panel()->GetSelectedRow(), 0) << "the row now shows the next layer";
}

TEST_F(LayersPanelTest, TwentyLayersStopNewDuplicateAndLoad)
{
  COstrelDoc* doc = Design(20, {0}, 3, 2);
  // A file is queued as an answer although it must not be used: if Load opened its dialog before
  // checking the limit, m_dialogs would record it.
  m_answers.push_back(WritePattern("extra.pcx", 8, 1, 3, 2));
  // The three commands share one limit, checked before anything is added, so the count stays 20
  // after each.
  for (UINT id : {ID_LAYER_NEW, ID_LAYER_DUPLICATE, ID_LAYER_LOAD})
  {
    m_boxes.clear();
    Panel()->OnLayerCommand(id);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(58, 20)}) << "command " << id;
    EXPECT_EQ(doc->m_nLayerCount, 20);
  }
  EXPECT_EQ(BoxTexts().front(), "Exceed 20 layers, stop!");
  EXPECT_TRUE(m_dialogs.empty()) << "Load asks for no file";
}

TEST_F(LayersPanelTest, NewDuplicateAndLoadAddActiveShownLayers)
{
  COstrelDoc* doc = Design(1, {0});
  doc->GetActiveLayer()->m_nOpacity = 40;
  Panel()->OnLayerCommand(ID_LAYER_NEW);
  ASSERT_EQ(doc->m_nLayerCount, 2);
  CTiledImage* blank = doc->m_aLayers[1];
  EXPECT_EQ(blank->m_nBits, 8);
  EXPECT_EQ(blank->m_nOpacity, 40) << "settings come from the active layer";
  // Cleared first, so the comparison with 255 holds even if only the low byte is written for an
  // 8-bit pixel.
  DWORD v = 0;
  blank->GetPixelRaw(&v, 2, 1);
  EXPECT_EQ(v, 255u);

  // The copy is taken from the active layer. Matching it with the blank one shows that New had
  // made its layer active.
  Panel()->OnLayerCommand(ID_LAYER_DUPLICATE);
  ASSERT_EQ(doc->m_nLayerCount, 3);
  EXPECT_EQ(Pixels(doc->m_aLayers[2]), Pixels(blank));

  const std::string path = WritePattern("rose.pcx", 8, 9, 6, 4);
  m_answers.push_back(path);
  Panel()->OnLayerCommand(ID_LAYER_LOAD);
  ASSERT_EQ(doc->m_nLayerCount, 4);
  ASSERT_EQ(m_dialogs.size(), 1u);
  EXPECT_EQ(m_dialogs[0].strTitle, "Load Layer");
  EXPECT_EQ(m_dialogs[0].nFilterIndex, 5);
  CTiledImage* loaded = doc->GetActiveLayer();
  EXPECT_EQ(loaded->m_pszTitle, "rose");
  EXPECT_FALSE(loaded->m_bModified);
  EXPECT_EQ(Pixels(loaded), PixelsOfFile(path));
  // The loaded layer has index 3 and must join at the head of the shown list, as a layer shown
  // with the eye does.
  EXPECT_EQ(View(doc)->m_visibleLayers.front(), 3);
}

TEST_F(LayersPanelTest, OpacityFollowsTheSliderAndMarksTheDesignModified)
{
  COstrelDoc* doc = Design(2, {0, 1});
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(1));
  QSlider* slider = Panel()->m_sliderOpacity;
  EXPECT_EQ(slider->value(), 100);

  // While the thumb is dragged only the number and the layer change.
  slider->setSliderDown(true);
  // With the thumb held down the layer's opacity changes at once, but the design is marked only on
  // release, so a long drag counts as one finished change.
  slider->setValue(55);
  EXPECT_EQ(doc->m_aLayers[1]->m_nOpacity, 55);
  EXPECT_EQ(Panel()->m_staticOpacity->text().trimmed(), "55");
  EXPECT_FALSE(doc->m_bLayersChanged);
  slider->setSliderDown(false);
  EXPECT_TRUE(doc->m_bLayersChanged) << "releasing the thumb finishes the change";
  EXPECT_TRUE(doc->IsModified());

  doc->SetModifiedFlag(FALSE);
  slider->setFocus();
  // A page step is 10, so 55 becomes 45. A key has no release of the thumb to wait for and must
  // mark the design by itself.
  QTest::keyClick(slider, Qt::Key_PageDown);
  EXPECT_EQ(doc->m_aLayers[1]->m_nOpacity, 45);
  EXPECT_TRUE(doc->IsModified());

  // Selecting another row loads its opacity without changing anything.
  doc->SetModifiedFlag(FALSE);
  // Loading 100 into the slider changes its value just as a drag does. That change must not be
  // written back to layer 1, selected until now, so its 45 has to survive.
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(0));
  EXPECT_EQ(slider->value(), 100);
  EXPECT_EQ(doc->m_aLayers[1]->m_nOpacity, 45);
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(LayersPanelTest, MergeWritesTheSubtractiveCombinationBesideTheDesign)
{
  COstrelDoc* doc = Design(2, {0, 1}, 5, 3);
  doc->m_pszDir = m_strFiles;
  // The second layer's inks are chosen per channel: green 255 changes nothing, red 200 takes off
  // 55 and blue follows the index, so swapped channels would show.
  RGBQUAD* pal = doc->m_aLayers[1]->m_pPalette;
  for (int i = 0; i < 256; ++i)
    pal[i] = {static_cast<BYTE>(i), 255, 200, 0};
  Panel()->OnLayerCommand(ID_LAYER_MERGE_VISIBLE);
  EXPECT_TRUE(m_boxes.empty());
  const std::string path = Path("L0_merge.pcx");
  ASSERT_TRUE(Exists(path));
  CTiledImage merged;
  merged.LoadFile(path.c_str());
  ASSERT_EQ(merged.m_nBits, 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
    {
      BYTE a[1], b[1];
      doc->m_aLayers[0]->GetRow(x, y, 1, a, 0);
      doc->m_aLayers[1]->GetRow(x, y, 1, b, 0);
      const RGBQUAD& ea = doc->m_aLayers[0]->m_pPalette[a[0]];
      BYTE want[3] = {ea.rgbBlue, ea.rgbGreen, ea.rgbRed};
      const BYTE ink[3] = {pal[b[0]].rgbBlue, 255, 200};
      // The expected value is worked out here independently of MergeLayerRow: a red of 100 under
      // ink 200 gives 45, and a red of 40 stops at 0.
      for (int c = 0; c < 3; ++c)
        want[c] = static_cast<BYTE>(std::max(0, want[c] + ink[c] - 255));
      DWORD got = 0;
      merged.GetPixelRaw(&got, x, y);
      // A raw 24-bit pixel has blue in the low byte, then green, then red.
      EXPECT_EQ(got, want[0] + want[1] * 256u + want[2] * 65536u) << x << "," << y;
    }
  EXPECT_EQ(doc->m_nLayerCount, 2) << "the design is not changed";
}

TEST_F(LayersPanelTest, MergeWithoutAFolderAsksWhere)
{
  Design(1, {0});
  m_answers.push_back(Path("chosen.pcx"));
  Panel()->OnLayerCommand(ID_LAYER_MERGE_VISIBLE);
  ASSERT_EQ(m_dialogs.size(), 1u);
  // The dialog must be one for saving, with the name from MergeOutputPath's pattern already filled
  // in.
  EXPECT_FALSE(m_dialogs[0].bOpen);
  EXPECT_EQ(m_dialogs[0].strFileName, "L0_merge.pcx");
  EXPECT_TRUE(Exists(Path("chosen.pcx")));

  m_answers.push_back(""); // Cancel writes nothing
  Panel()->OnLayerCommand(ID_LAYER_MERGE_VISIBLE);
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(LayersPanelTest, MergeLeavesNoPartFileOnEscOrWriteFailure)
{
  COstrelDoc* doc = Design(2, {0, 1}, 5, 6);
  doc->m_pszDir = m_strFiles;
  const std::string path = Path("L0_merge.pcx");
  // An earlier merge stands under the target name, so the test can tell whether a broken-off run
  // replaced or shortened it.
  WriteText(path, "older merge");
  {
    CEscAtStep esc(3);
    Panel()->OnLayerCommand(ID_LAYER_MERGE_VISIBLE);
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadString(IDS_USER_BREAK)});
  EXPECT_EQ(ReadText(path), "older merge") << "the earlier file is untouched";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_strFiles), {}), 1) << "no temporary left";

  m_boxes.clear();
  const std::string locked = m_strFiles + "locked/";
  // Mode 0500 allows reading the folder but creating nothing in it. Mode 0700 is given back
  // straight after the merge, so the folder can be cleaned up whatever the checks say.
  std::filesystem::create_directories(locked);
  ::chmod(locked.c_str(), 0500);
  doc->m_pszDir = locked;
  Panel()->OnLayerCommand(ID_LAYER_MERGE_VISIBLE);
  ::chmod(locked.c_str(), 0700);
  // Root may write in spite of the mode bits, so the failure can only be expected for an ordinary
  // user.
  if (::geteuid() != 0)
  {
    EXPECT_EQ(m_boxes.size(), 1u) << "the failure is reported";
    EXPECT_TRUE(std::filesystem::is_empty(locked));
  }
}

TEST_F(LayersPanelTest, MergeRefusesMoreThanFortyLayersAndOtherSizes)
{
  COstrelDoc* doc = Design(1, {0}, 3, 2);
  doc->m_pszDir = m_strFiles;
  std::list<int> all{0};
  // Layer 0 and these forty make 41 shown layers, one more than a merge takes.
  for (int i = 1; i <= 40; ++i)
  {
    doc->AddLayer(Pattern(3, 2, 8, i).release(), FALSE);
    all.push_back(i);
  }
  View(doc)->m_visibleLayers = all;
  Panel()->OnLayerCommand(ID_LAYER_MERGE_VISIBLE);
  ASSERT_EQ(m_boxes.size(), 1u) << "41 layers get a message, not silence";
  EXPECT_NE(m_boxes[0].text.find("40"), std::string::npos);
  EXPECT_FALSE(Exists(Path("L0_merge.pcx")));

  m_boxes.clear();
  doc->AddLayer(Pattern(4, 2, 8, 1).release(), FALSE);
  // The new layer has index 41 and is 4 pixels wide instead of 3. Showing just two layers keeps
  // the count limit out of the way, so the size check has to answer.
  View(doc)->m_visibleLayers = {0, 41};
  Panel()->OnLayerCommand(ID_LAYER_MERGE_VISIBLE);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"W and H not equ."});
  EXPECT_FALSE(Exists(Path("L0_merge.pcx")));
}

TEST_F(LayersPanelTest, ColourDoubleClickRecoloursTheShadeRamp)
{
  COstrelDoc* doc = Design(2, {0, 1});
  CTiledImage* sep = doc->m_aLayers[1];
  sep->m_crColor = RGB(0, 0, 255);
  sep->m_nSepType = 2;
  sep->m_nSepColors = 1;
  // The range is a start and a length: entries 10 to 13.
  sep->m_aSepRange[0] = {10, 4};
  const COLORREF chosen = RGB(30, 160, 60);
  int asked = 0;
  // The replacement chooser captures locals by reference, so the old one must be put back before
  // the test returns.
  auto old = CLayersDlg::SetColorChooser([&](COLORREF* c) {
    ++asked;
    EXPECT_EQ(*c, RGB(0, 0, 255)) << "the dialog starts from the layer colour";
    *c = chosen;
    return TRUE;
  });
  QTest::mouseDClick(List(), Qt::LeftButton, Qt::NoModifier, Row(1, 48));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(sep->m_crColor, chosen);
  EXPECT_TRUE(sep->m_bModified);
  RGBQUAD want[256] = {};
  // The expected entries come from BuildShadeRamp itself, whose own behaviour the rules test
  // covers; here it matters that the chosen colour and the layer's range reach it.
  BuildShadeRamp(want, SEPRANGE{10, 4}, chosen);
  for (int i = 10; i < 14; ++i)
    EXPECT_EQ(std::tie(sep->m_pPalette[i].rgbRed, sep->m_pPalette[i].rgbGreen, sep->m_pPalette[i].rgbBlue),
              std::tie(want[i].rgbRed, want[i].rgbGreen, want[i].rgbBlue))
      << "entry " << i;

  // A range of one entry is not a ramp: nothing is asked.
  sep->m_aSepRange[0] = {10, 1};
  QTest::mouseDClick(List(), Qt::LeftButton, Qt::NoModifier, Row(1, 48));
  EXPECT_EQ(asked, 1);
  CLayersDlg::SetColorChooser(old);
}

TEST_F(LayersPanelTest, MenuGreysAndChecksAndModesMarkTheDesign)
{
  COstrelDoc* doc = Design(2, {0});
  // Each call builds a new menu, so it shows the state at that moment. The pair holds enabled
  // first and checked second, and without a parent the menu is deleted here.
  auto state = [&](UINT id) {
    std::unique_ptr<QMenu> menu(Panel()->MakeLayerMenu(nullptr));
    for (QAction* a : menu->actions())
      if (a->data().toUInt() == id)
        return std::make_pair(a->isEnabled(), a->isChecked());
    ADD_FAILURE() << "no item " << id;
    return std::make_pair(false, false);
  };
  EXPECT_FALSE(state(ID_LAYER_SAVE).first) << "no row selected";
  EXPECT_TRUE(state(ID_LAYER_MIXTURE).second);
  Panel()->SetSelectedRow(1);
  EXPECT_TRUE(state(ID_LAYER_SAVEAS).first);

  // The runner takes the place of the menu's own loop, which would wait for a user, and returns
  // the Overlay item as the choice.
  auto old = CLayersDlg::SetMenuRunner([](QMenu* menu, QPoint) {
    for (QAction* a : menu->actions())
      if (a->data().toUInt() == ID_LAYER_OVERLAY)
        return a;
    // The cast gives both returns the type QAction*, which the lambda's deduced return type needs.
    return static_cast<QAction*>(nullptr);
  });
  QTest::mouseClick(Panel()->m_btnMenu, Qt::LeftButton);
  CLayersDlg::SetMenuRunner(old);
  EXPECT_EQ(doc->m_nLayerMode, 1);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(state(ID_LAYER_OVERLAY).second);
  EXPECT_FALSE(state(ID_LAYER_MIXTURE).second);
}

TEST_F(LayersPanelTest, TypedCharactersReachTheActiveView)
{
  COstrelDoc* doc = Design(1, {0});
  const int zoom = View(doc)->m_nZoom;
  // One key goes to the panel and one to its list, so forwarding is tested from both. The minus
  // must undo the plus exactly.
  QTest::keyClick(Panel(), '+');
  EXPECT_GT(View(doc)->m_nZoom, zoom);
  QTest::keyClick(Panel()->m_listLayers, '-');
  EXPECT_EQ(View(doc)->m_nZoom, zoom);
  EXPECT_TRUE(Panel()->isVisible()) << "Esc and characters never close the panel";
}

TEST_F(LayersPanelTest, RKeySwitchesTheSelectedLayersRepeatAndKeepsTheActiveOne)
{
  COstrelDoc* doc = Design(2, {0, 1});
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(1));
  // Compared with its earlier value, so the test does not depend on how a new layer starts out.
  const BOOL before = doc->m_aLayers[1]->m_bRepeat;
  QTest::keyClick(Panel()->m_listLayers, Qt::Key_R);
  EXPECT_NE(doc->m_aLayers[1]->m_bRepeat, before);
  EXPECT_EQ(doc->GetActiveLayerIndex(), 0);
}

TEST_F(LayersPanelTest, ClosingTheDesignUnbindsThePanel)
{
  COstrelDoc* doc = Design(2, {0, 1});
  QTest::mouseClick(List(), Qt::LeftButton, Qt::NoModifier, Row(1));
  // Marked unmodified so that closing has no change to ask about.
  doc->SetModifiedFlag(FALSE);
  m_app->CloseAllDocuments(TRUE);
  QApplication::processEvents();
  EXPECT_EQ(Panel()->GetDoc(), nullptr);
  EXPECT_EQ(Panel()->GetLayerCount(), 0);
  EXPECT_FALSE(Panel()->m_sliderOpacity->isEnabled());
  // With no document bound, the commands must return quietly: neither a crash nor a message box.
  Panel()->OnLayerCommand(ID_LAYER_NEW); // nothing to add to
  Panel()->OnLayerCommand(ID_LAYER_MERGE_VISIBLE);
  EXPECT_TRUE(m_boxes.empty());
}

} // namespace

// Pictures of the panel in the three languages, for looking at by eye, when
// ORVO_SHOT_DIR names a folder.
TEST_F(LayersPanelTest, PicturesInEachLanguage)
{
  const char* folder = std::getenv("ORVO_SHOT_DIR");
  if (!folder)
    GTEST_SKIP() << "ORVO_SHOT_DIR not set";
  COstrelDoc* doc = Design(4, {0, 2, 3});
  doc->m_aLayers[1]->m_crColor = RGB(0, 90, 200);
  doc->m_aLayers[2]->m_crColor = RGB(220, 40, 40);
  doc->m_aLayers[2]->m_pszTitle = "Rose";
  doc->SetActiveLayer(2, TRUE);
  Panel()->SetSelectedRow(3);
  // Indexed by the language constants themselves, so the names must stand in the order of those
  // values.
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(language);
    // The event is sent straight to the panel, so it can take up its texts in the new language
    // before the picture is made.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(Panel(), &change);
    QApplication::processEvents();
    const std::string path = std::string(folder) + "/layers_" + names[language] + ".png";
    EXPECT_TRUE(Panel()->grab().save(QString::fromStdString(path))) << path;
  }
  // The string language is shared by the whole program, so later tests need English back.
  SetStringLanguage(LANGUAGE_ENGLISH);
}
