// The check wizard offscreen through its commands: Check (32955) runs the
// sheet and opens page 1 as 261, Block (32960) as 10013; Next and Previous
// keep every value; Exit and Cancel from each page leave no page and no
// tool behind; painting clicks with Ctrl and the function keys at several
// zooms; Esc during Apply or a click's whole repaint; New Layer; Load and
// Save; the function keys remembered from key events. Screenshots of the
// three pages in English and Chinese go to the folder ORVO_SHOT_DIR names, when it is set.
#include "patterns/gui/CheckColorDlg.h"
#include "patterns/gui/CheckPaintDlg.h"
#include "patterns/gui/CheckStripeDlg.h"
#include "patterns/gui/StripeBorderDialog.h"
#include "patterns/gui/StripeDesignSheet.h"
#include "platform/core/StringTable.h"
#include "platform/gui/HeldKeys.h"
#include "platform/gui/ModalDialog.h"
#include "platform/gui/WinInput.h"
#include "shell/ToolCommands.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/TempDir.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "workbench/DesignFileDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "tests/patterns/Degrees.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace {

// Index (x / 3 + y / 2) % 7 + 1: every pixel of a cell gets repainted.
std::unique_ptr<CTiledImage> Layer(int bits, int width, int height)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(width, height, static_cast<WORD>(bits), bits == 24 ? 0xFFFFFF : 0xFF);
  // A 24-bit layer keeps what Create gave it: the tests only need it to be refused, so no pixels
  // or palette are written.
  if (bits == 24)
    return img;
  std::vector<BYTE> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y)
  {
    // One index goes into each byte, also for a 1-bit layer, which gets a checkerboard. At 8 bits
    // the cells are 3 x 2 pixels with values 1 to 7: pixel (3, 0) has 1 % 7 + 1 = 2.
    for (int x = 0; x < width; ++x)
      row[static_cast<std::size_t>(x)] = static_cast<BYTE>(bits == 1 ? (x + y) % 2 : (x / 3 + y / 2) % 7 + 1);
    img->WriteRow(row.data(), y);
  }
  // The products wrap to a byte, so entry 7 starts with 259 - 256 = 3. The factors are odd, which
  // makes all 256 entries different colours.
  for (int i = 0; i < 256; ++i)
    img->m_pPalette[i] = {BYTE(i * 37), BYTE(i * 91), BYTE(i * 53), 0};
  return img;
}

// Counts hidden pages too, such as page 1 waiting behind page 2. A page that is only marked for
// deletion still counts, so call FlushDeletes first where a page closes itself.
int LivePages()
{
  int n = 0;
  for (QWidget* w : QApplication::allWidgets())
    n += dynamic_cast<CCheckPage*>(w) != nullptr;
  return n;
}

// deleteLater leaves the deletion to the event loop, which these tests do not run between steps.
// The null receiver sends the waiting deletions of every object.
void FlushDeletes()
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Drives the wizard without a user: RunCheck and Block start it by command, the tests then call
// the page's own handlers, and Current tells which page holds the current tool. The 30 x 20 layer
// made in SetUp is the design's size and the usual paint target. TearDown checks after every test
// that no page is left.
class CheckWizardTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ResetToolFactories();
    RegisterStripeBorderTool();
    RegisterCheckTools();
    SetCheckLayerAdder([this](COstrelDoc*, CTiledImage* layer) {
      // The fixture owns the new layer from here on. The host shows it, and it becomes the only
      // visible layer.
      m_added.emplace_back(layer);
      m_bench.Host().AddLayer(layer, true);
      m_bench.Host().SetVisibleLayerList(m_bench.Host().View(), {m_bench.Host().GetActiveLayerIndex(m_bench.Host().Doc())});
    });
    m_layer = Layer(8, 30, 20);
    m_bench.SetLayers({m_layer.get()});
    m_bench.SetView(1, 15, 10);
  }
  void TearDown() override
  {
    // The order matters: deleting the tool ends an open wizard, the flush carries out deletions
    // still waiting, and only then can the count be 0.
    g_paintContext.DeleteCurrentTool();
    FlushDeletes();
    EXPECT_EQ(LivePages(), 0);
    // The hooks hold lambdas that point to this fixture or to a test's locals, so they must not
    // stay in place for the next test.
    SetModalDialogHook({});
    SetFileDialogHook({});
    SetCheckLayerAdder({});
    SetStripeSheetRunner({});
    ResetToolFactories();
    // The screenshot test changes the language, while other tests compare English texts.
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // 32955 with a sheet that answers OK with the given oblique design.
  CCheckStripeDlg* Check(double obliqueWidth, double angleDegrees = 45, int constant = 0)
  {
    auto* tool = dynamic_cast<CCheckStripeTool*>(RunCheck(obliqueWidth, angleDegrees, constant));
    EXPECT_TRUE(tool);
    return tool ? tool->Dialog() : nullptr;
  }
  // Unlike Check, this hands back whatever the command returned, null included, so a test can
  // expect a refusal without failing on it. The hook stays in place after the call, and a later
  // Previous on page 1 would meet it again.
  CPaintTool* RunCheck(double obliqueWidth, double angleDegrees = 45, int constant = 0)
  {
    SetModalDialogHook([=, this](QDialog* d) {
      auto* sheet = dynamic_cast<CStripeDesignSheet*>(d);
      // Any dialog other than the sheet is cancelled, so an unexpected one cannot hold up the
      // test.
      if (!sheet)
        return IDCANCEL;
      // The record starts with the height and then the width, here 20 and 30, to match the layer
      // the pages will paint.
      sheet->m_record = {m_layer->m_nHeight, m_layer->m_nWidth, 0, 1, 1, angleDegrees * kDeg, obliqueWidth, 0, constant};
      sheet->m_nResolution = 300;
      sheet->m_nUnit = 0;
      return IDOK;
    });
    return RunToolCommand(32955, [](BOOL) {});
  }
  CCheckStripeDlg* Block()
  {
    auto* tool = dynamic_cast<CCheckStripeTool*>(RunToolCommand(32960, [](BOOL) {}));
    EXPECT_TRUE(tool);
    return tool ? tool->Dialog() : nullptr;
  }
  template <class T>
  auto Current() -> decltype(static_cast<T*>(nullptr)->Dialog())
  {
    auto* tool = dynamic_cast<T*>(g_paintContext.m_pTool);
    return tool ? tool->Dialog() : nullptr;
  }
  // Sets the colours of page 1's items.
  static void SetColours(CCheckStripeDlg* dlg, std::initializer_list<int> rows, std::initializer_list<int> columns)
  {
    dlg->m_model.m_rows.clear();
    for (int c : rows)
      dlg->m_model.m_rows.push_back({1.0, static_cast<BYTE>(c)});
    dlg->m_model.m_columns.clear();
    for (int c : columns)
      dlg->m_model.m_columns.push_back({1.0, static_cast<BYTE>(c)});
    // The items come in with width 1.0 each and are scaled to the record's size here: three rows
    // over a height of 20 become 20 / 3 each.
    dlg->m_model.AdjustHorizontal();
    dlg->m_model.AdjustVertical();
    dlg->SetupScroll(0);
    dlg->SetupScroll(1);
    // The model was changed behind the page, so the fields have to be filled again. Otherwise the
    // next reading of the page would put the old values back into the model.
    dlg->FillRows();
  }
  // Page 3 of a plain design with the layer as its target (Apply done).
  CCheckPaintDlg* PlainPage3(std::initializer_list<int> rows = {1, 2, 1}, std::initializer_list<int> columns = {3, 4})
  {
    CCheckStripeDlg* p1 = Block();
    SetColours(p1, rows, columns);
    p1->OnNext();
    // With a single colour in each direction page 1 opens page 3 directly, so there may be no page
    // 2 to step through.
    if (CCheckColorDlg* p2 = Current<CCheckColorTool>())
      p2->OnNext();
    CCheckPaintDlg* p3 = Current<CCheckPaintTool>();
    EXPECT_TRUE(p3);
    if (p3)
      p3->OnApply();
    return p3;
  }
  // Takes layer pixels and turns them into client coordinates at the current zoom, so one call
  // hits the same pixel in each view. Ctrl is held unless told otherwise, because painting needs
  // it. Function keys are not part of the script: callers set them in m_keysDown before the click
  // and clear them after it.
  void Click(int x, int y, bool left, bool ctrl = true)
  {
    const POINT p = m_bench.Host().ClientOf(x, y);
    Script s;
    if (ctrl)
      s.Ctrl();
    if (left)
      s.Down(p.x, p.y).Up(p.x, p.y);
    else
      s.RDown(p.x, p.y).RUp(p.x, p.y);
    m_bench.Play(s);
  }
  void Shot(QWidget* page, const char* name)
  {
    if (!PictureFolder())
      return;
    page->adjustSize();
    page->grab().save(PicturePath(name));
  }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  // Members are destroyed from the bottom up, so the layers go before the bench. TearDown has
  // deleted the painting tool by then.
  std::unique_ptr<CTiledImage> m_layer;
  std::vector<std::unique_ptr<CTiledImage>> m_added;
};

} // namespace

TEST_F(CheckWizardTest, CheckAndBlockOpenTheirPage)
{
  CCheckStripeDlg* check = Check(12);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->objectName(), QString::number(IDD_CHECK_STRIPE));
  EXPECT_TRUE(check->isVisible());
  EXPECT_TRUE(check->m_pSheet);
  EXPECT_TRUE(check->m_pOblique->isEnabled());
  // The sheet's oblique width is shared by two stripes, so 12 shows as 6 in the first field.
  EXPECT_EQ(check->m_pObliqueWidth[0]->text(), "6");
  EXPECT_EQ(check->m_pTexts[0]->text(), "30 x 20, Normal");
  EXPECT_EQ(check->m_pTexts[1]->text(), "12.00");

  // A sheet design without oblique stripes: Block Design at the image's size.
  CCheckStripeDlg* noOblique = Check(-1);
  ASSERT_TRUE(noOblique);
  EXPECT_EQ(noOblique->objectName(), QString::number(IDD_BLOCK_DESIGN));
  EXPECT_FALSE(noOblique->m_pPrevious->isVisible());
  EXPECT_TRUE(noOblique->m_pTexts[1]->text().isEmpty());

  // Block on a 1-bit layer: the image's size, swatches above 1 grey.
  auto bitmap = Layer(1, 16, 12);
  m_bench.SetLayers({bitmap.get()});
  CCheckStripeDlg* block = Block();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->objectName(), QString::number(IDD_BLOCK_DESIGN));
  EXPECT_FALSE(block->m_pSheet);
  EXPECT_EQ(block->m_model.m_record.nWidth, 16);
  EXPECT_EQ(block->m_model.m_record.nHeight, 12);
  SetColours(block, {1, 2}, {0});
  EXPECT_EQ(CheckSwatchColor(block->m_model.m_rows[1].nColor), QColor(192, 192, 192));
  EXPECT_NE(CheckSwatchColor(block->m_model.m_rows[0].nColor), QColor(192, 192, 192));

  // A true-colour layer is refused by Block.
  auto rgb = Layer(24, 8, 8);
  m_bench.SetLayers({rgb.get()});
  EXPECT_FALSE(RunToolCommand(32960, [](BOOL) {}));
  EXPECT_EQ(m_dialogs.BoxTexts().back(), "Image is True Color!");
  // So is Check, and no tool stays behind the page that could not start.
  EXPECT_FALSE(RunCheck(12));
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(m_dialogs.BoxTexts().back(), "Image is True Color!");
  FlushDeletes();
  EXPECT_EQ(LivePages(), 0);
}

TEST_F(CheckWizardTest, RowsScrollCountsAndCopies)
{
  CCheckStripeDlg* dlg = Block();
  ASSERT_TRUE(dlg);
  EXPECT_FALSE(dlg->m_pScroll[0]->isEnabled());
  dlg->m_pCount[0]->setText("12");
  dlg->OnCountChanged(0);
  EXPECT_EQ(dlg->m_model.m_rows.size(), 12u);
  EXPECT_TRUE(dlg->m_pScroll[0]->isEnabled());
  EXPECT_EQ(dlg->m_pScroll[0]->maximum(), 10);
  // Copying between the directions needs equal counts, which is why it comes back below when the
  // rows are set to 9 again.
  EXPECT_FALSE(dlg->m_pCopy[0]->isEnabled()); // 12 rows, 9 columns
  // The widths still add up to the height.
  double sum = 0;
  for (const StripeItem& item : dlg->m_model.m_rows)
    sum += item.dWidth;
  EXPECT_NEAR(sum, 20, 1e-9);

  // What was typed goes to the item the row showed, then the rows scroll.
  dlg->m_pWidth[0][0]->setText("4");
  // setText changes only the field; ReadRows carries the 4 into item 0. After the scroll by 3 the
  // same field stands for item 3, so reading it only then would change the wrong item.
  dlg->ReadRows();
  dlg->m_pScroll[0]->setValue(3);
  EXPECT_EQ(dlg->m_model.m_rows[0].dWidth, 4);
  EXPECT_EQ(dlg->m_pNumber[0][0]->text(), "0");
  // The same 12 digits as in the field are used here, because a width such as 20 / 12 has no short
  // decimal form.
  EXPECT_EQ(dlg->m_pWidth[0][0]->text(), QString::number(dlg->m_model.m_rows[3].dWidth, 'g', 12));

  dlg->m_pCount[0]->setText("9");
  dlg->OnCountChanged(0);
  EXPECT_TRUE(dlg->m_pCopy[0]->isEnabled());
  EXPECT_FALSE(dlg->m_pScroll[0]->isEnabled());
  dlg->OnCopy(1); // Copy Hor.: the rows onto the columns
  EXPECT_EQ(dlg->m_model.m_columns, dlg->m_model.m_rows);

  // Resolution 0 is refused and the old one comes back.
  dlg->m_pResolution->setText("0");
  dlg->OnResolutionChanged();
  EXPECT_EQ(m_dialogs.BoxTexts().back(), "Resolution(DPI) must be positive.");
  EXPECT_EQ(dlg->m_pResolution->text(), "300");
}

TEST_F(CheckWizardTest, SwatchReleasesSetOrPickColours)
{
  CCheckStripeDlg* dlg = Block();
  ASSERT_TRUE(dlg);
  // SetColorAt finds the swatch by its position in the page, so the page has to be laid out before
  // the centres are taken.
  dlg->adjustSize();
  auto centre = [dlg](QWidget* w) { return w->mapTo(dlg, w->rect().center()); };
  AppState().m_nForeIndex = 40;
  AppState().m_nBackIndex = 50;
  dlg->SetColorAt(centre(dlg->m_pSwatch[0][2]), Qt::LeftButton);
  dlg->SetColorAt(centre(dlg->m_pSwatch[1][0]), Qt::RightButton);
  EXPECT_EQ(dlg->m_model.m_rows[2].nColor, 40);
  EXPECT_EQ(dlg->m_model.m_columns[0].nColor, 50);
  EXPECT_EQ(dlg->m_pNumber[0][2]->text(), "40");
  // With Alt held the release works the other way round: the foreground takes the swatch's colour
  // 1 and the column keeps it. The key is cleared at once so that it cannot reach later clicks.
  m_bench.Host().m_keysDown[VK_MENU] = true;
  dlg->SetColorAt(centre(dlg->m_pSwatch[1][1]), Qt::LeftButton);
  m_bench.Host().m_keysDown[VK_MENU] = false;
  EXPECT_EQ(AppState().m_nForeIndex, 1);
  EXPECT_EQ(dlg->m_model.m_columns[1].nColor, 1);
}

TEST_F(CheckWizardTest, NextAndPreviousKeepEveryValue)
{
  CCheckStripeDlg* p1 = Block();
  ASSERT_TRUE(p1);
  SetColours(p1, {1, 2}, {2, 3, 3});
  // Both rows were 10 high, so with 7 typed they add up to 17. Page 2 gets widths fitted to 20,
  // while page 1 still shows the typed 7 after Previous.
  p1->m_pWidth[0][0]->setText("7");
  p1->OnNext();
  CCheckColorDlg* p2 = Current<CCheckColorTool>();
  ASSERT_TRUE(p2);
  EXPECT_FALSE(p1->isVisible());
  EXPECT_TRUE(p2->isVisible());
  // One entry stands for each pair of different colours: rows 1, 2 and columns 2, 3 give four, as
  // the second column of colour 3 adds none. The object colours start as the running number 0 to
  // 3.
  EXPECT_EQ(p2->m_table, (std::vector<CrossingColor>{{1, 2, 0}, {1, 3, 1}, {2, 2, 2}, {2, 3, 3}}));
  EXPECT_FALSE(p2->m_pSwatch[4][0]->isEnabled());
  EXPECT_FALSE(p2->m_pScroll->isEnabled());
  // The widths went on in pixels adding up to the height.
  EXPECT_DOUBLE_EQ(p2->m_rows[0].dWidth + p2->m_rows[1].dWidth, 20);

  // An object colour set on page 2 survives page 3 and Previous.
  p2->adjustSize();
  AppState().m_nForeIndex = 77;
  QWidget* object = p2->m_pSwatch[0][2];
  // The click point has to be in the page's coordinates, so the swatch's centre is mapped to p2
  // first.
  p2->SetColorAt(object->mapTo(p2, object->rect().center()), Qt::LeftButton);
  EXPECT_EQ(p2->m_table[0].nObject, 77);
  p2->OnNext();
  CCheckPaintDlg* p3 = Current<CCheckPaintTool>();
  ASSERT_TRUE(p3);
  // Cell (0, 0) crosses row colour 1 with column colour 2, the first entry of the table, so it
  // shows the 77 set there.
  EXPECT_EQ(p3->m_grid.GetCell(0, 0), (CheckCell{77, 0}));
  EXPECT_EQ(p3->m_pLeftText->text(), "Left:  Foreground Color");
  p3->OnPrevious();
  FlushDeletes();
  ASSERT_EQ(Current<CCheckColorTool>(), p2);
  EXPECT_TRUE(p2->isVisible());
  EXPECT_EQ(p2->m_table[0].nObject, 77);
  p2->OnPrevious();
  FlushDeletes();
  ASSERT_EQ(Current<CCheckStripeTool>(), p1);
  EXPECT_TRUE(p1->isVisible());
  EXPECT_EQ(p1->m_pWidth[0][0]->text(), "7");
  EXPECT_EQ(p1->m_model.m_columns.size(), 3u);
  // Going back has deleted pages 3 and 2; page 1 was only hidden and is the same object as before.
  EXPECT_EQ(LivePages(), 1);

  // One colour per direction goes straight to page 3, with a checkerboard.
  SetColours(p1, {5, 5}, {6});
  p1->OnNext();
  CCheckPaintDlg* direct = Current<CCheckPaintTool>();
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->m_grid.GetCell(0, 0), (CheckCell{5, 0}));
  // GetCell takes the row first. Cells alternate between the row colour 5 and the column colour 6.
  EXPECT_EQ(direct->m_grid.GetCell(1, 0), (CheckCell{6, 0}));
  direct->OnPrevious();
  FlushDeletes();
  EXPECT_EQ(Current<CCheckStripeTool>(), p1);
}

TEST_F(CheckWizardTest, ObliqueDesignGoesToPage3WithTwoColourCells)
{
  CCheckStripeDlg* p1 = Check(10);
  ASSERT_TRUE(p1);
  SetColours(p1, {1, 2}, {2, 3});
  p1->OnNext();
  CCheckPaintDlg* p3 = Current<CCheckPaintTool>();
  ASSERT_TRUE(p3);
  EXPECT_EQ(p3->m_pLeftText->text(), "Left:  Fore/Background Color");
  EXPECT_EQ(p3->m_pRightText->text(), "Right: Exchange Color");
  EXPECT_DOUBLE_EQ(p3->m_grid.m_design.dObliqueWidth1, 5);
  // The cell keeps both its row colour 1 and its column colour 2. Page 2 is skipped here although
  // each direction has two colours.
  EXPECT_EQ(p3->m_grid.GetCell(0, 0), (CheckCell{1, 2}));

  // Previous on page 1 runs the sheet again; cancelled, the wizard ends.
  p3->OnPrevious();
  FlushDeletes();
  ASSERT_EQ(Current<CCheckStripeTool>(), p1);
  // The hook left by Check would answer the sheet with OK again, so it is replaced before Previous
  // runs.
  SetModalDialogHook([](QDialog*) { return IDCANCEL; });
  p1->OnPrevious();
  FlushDeletes();
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(LivePages(), 0);
}

TEST_F(CheckWizardTest, ExitAndCancelLeaveNothingBehind)
{
  // Page 1 Cancel.
  CCheckStripeDlg* alone = Block();
  ASSERT_TRUE(alone);
  alone->OnCancel();
  FlushDeletes();
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(LivePages(), 0);

  // Page 2 Cancel, with page 1 behind it.
  CCheckStripeDlg* p1 = Block();
  SetColours(p1, {1, 2}, {3});
  p1->OnNext();
  ASSERT_TRUE(Current<CCheckColorTool>());
  // Page 1 is hidden but alive behind page 2, and cancelling page 2 has to remove both.
  EXPECT_EQ(LivePages(), 2);
  Current<CCheckColorTool>()->OnCancel();
  FlushDeletes();
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(LivePages(), 0);

  // Page 3 Exit, reached through pages 1 and 2, by its button.
  CCheckPaintDlg* p3 = PlainPage3();
  ASSERT_TRUE(p3);
  EXPECT_EQ(LivePages(), 3);
  // The buttons carry their resource number as object name, so the click goes through the real
  // connection instead of calling the handler.
  p3->findChild<QPushButton*>(QString::number(IDC_CHECK_EXIT))->click();
  FlushDeletes();
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);
  EXPECT_EQ(LivePages(), 0);

  // The title bar's close button on any page ends the whole wizard.
  const std::function<QDialog*()> reach[] = {
    [&]() -> QDialog* { return Block(); },
    [&]() -> QDialog* {
      CCheckStripeDlg* first = Block();
      SetColours(first, {1, 2}, {3});
      first->OnNext();
      return Current<CCheckColorTool>();
    },
    [&]() -> QDialog* { return PlainPage3(); },
  };
  // Closing ends the wizard, so each entry builds its way to the page anew. The checks inside the
  // loop catch a page that outlives its own close.
  for (std::size_t page = 0; page < std::size(reach); ++page)
  {
    QDialog* shown = reach[page]();
    ASSERT_TRUE(shown) << page;
    shown->close();
    FlushDeletes();
    EXPECT_EQ(g_paintContext.m_pTool, nullptr) << page;
    EXPECT_EQ(LivePages(), 0) << page;
  }

  // Another tool command ends the wizard too.
  ASSERT_TRUE(PlainPage3());
  g_paintContext.DeleteCurrentTool();
  // There is no FlushDeletes here: deleting the tool has to remove all three pages at once.
  EXPECT_EQ(LivePages(), 0);
}

TEST_F(CheckWizardTest, PaintingClicksAtEveryZoom)
{
  // Rows 1, 2, 1 (20 / 3 pixels each), columns 3, 4 (15 each).
  for (int zoom : {1, 2, -2})
  {
    CCheckPaintDlg* p3 = PlainPage3();
    ASSERT_TRUE(p3);
    m_bench.SetView(zoom, 15, 10);
    // Crossing table: (1,3,0), (1,4,1), (2,3,2), (2,4,3).
    ASSERT_EQ(p3->m_grid.GetCell(0, 1), (CheckCell{1, 0}));
    AppState().m_nForeIndex = 20;
    AppState().m_nBackIndex = 30;
    const struct
    {
      UINT key; // held with Ctrl; 0 none
      bool left;
      const char* cells; // which of the 3 x 2 cells took the new value
      int value;
    } cases[] = {
      {0, true, "#.....", 20},
      {VK_F1, false, "#...#.", 30},     // row colour 1, column colour 3
      {VK_F1 + 1, true, "#...#.", 20},  // (1,3) or (3,1)
      {VK_F1 + 2, false, "######", 30},
    };
    for (const auto& c : cases)
    {
      // The marks go row by row, so the fifth is row 2, column 0. Rows 0 and 2 share colour 1, so
      // F1 on cell (0, 0) reaches both. Values 20 and 30 take turns, which keeps cells painted in
      // the case before from passing as newly painted.
      const std::vector<CheckCell> before = p3->m_grid.m_design.cells;
      if (c.key)
        m_bench.Host().m_keysDown[static_cast<int>(c.key)] = true;
      // Pixel (2, 2) lies in cell (0, 0), whose row ends near 7 and whose column ends at 15.
      Click(2, 2, c.left);
      if (c.key)
        m_bench.Host().m_keysDown[static_cast<int>(c.key)] = false;
      std::string changed;
      for (std::size_t k = 0; k < before.size(); ++k)
        changed += p3->m_grid.m_design.cells[k] == CheckCell{static_cast<BYTE>(c.value), 0} ? '#' : '.';
      EXPECT_EQ(changed, c.cells) << zoom << " key " << c.key;
      // The target shows the grid.
      CTiledImage fresh;
      fresh.Create(30, 20, 8, 0xFF);
      m_bench.SetLayers({&fresh});
      p3->m_grid.Render(&fresh);
      // The real layer goes back before fresh ends with this pass, or the host would keep a
      // pointer to a dead image.
      m_bench.SetLayers({m_layer.get()});
      EXPECT_EQ(ImageBytes(*m_layer), ImageBytes(fresh)) << zoom << " key " << c.key;
      // The view's repeat of the render went to the current view.
      ASSERT_FALSE(m_bench.Host().m_invalidated.empty());
    }
    // Painting in the wizard adds no undo steps.
    EXPECT_EQ(AppState().m_undo.GetUndoCount(), 0);
    g_paintContext.DeleteCurrentTool();
    m_bench.SetView(1, 15, 10);
  }
}

TEST_F(CheckWizardTest, ClicksInRepeatCopiesPaintTheCellTheyShow)
{
  // The 30 x 20 layer: rows end at 7, 13 and 20, columns at 15 and 30.
  const int W = 30, H = 20;
  // Type 3 mirrors, so x = 7 shows again at 60 - 1 - 7 = 52. Type 1 moves a copy sideways by half
  // a width for each height: base pixel (7, 3) shows at (37, 3), (-23, 3), (22, 23) and (-8, -17).
  const struct
  {
    int type; // repeat type; 1 with a half drop
    // Where the view shows base pixel (x, y) in each copy of the repeat.
    std::function<std::vector<POINT>(int, int)> copies;
  } repeats[] = {
    {3, [=](int x, int y) { return std::vector<POINT>{{2 * W - 1 - x, y}, {x, 2 * H - 1 - y}, {2 * W - 1 - x, 2 * H - 1 - y}}; }},
    {13, [=](int x, int y) { return std::vector<POINT>{{x + W, y}}; }},
    {1, [=](int x, int y) { return std::vector<POINT>{{x + W, y}, {x - W, y}, {x + W / 2, y + H}, {x - W / 2, y - H}}; }},
  };
  const int rowEnds[] = {7, 13, 20}, columnEnds[] = {15, 30};
  for (int zoom : {1, 2, -2})
    for (const auto& repeat : repeats)
    {
      CCheckPaintDlg* p3 = PlainPage3();
      ASSERT_TRUE(p3);
      // The repeat is switched on only after page 3 has been reached and applied, and off again
      // before the next pass does the same.
      m_layer->m_bRepeat = TRUE;
      m_layer->m_nRepeatType = repeat.type;
      m_layer->m_nDropNum = 1;
      m_layer->m_nDropDen = 2;
      m_bench.SetView(zoom, 15, 10);
      // Each click gets a colour of its own, at most 41 to 64 for the 24 clicks of type 1, so a
      // click that paints nothing cannot be hidden by an earlier one.
      BYTE fore = 40;
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
        {
          // The middle of each cell is clicked, away from its borders: x is 7 or 22, and y is 3, 9
          // or 16.
          const int x = ((c ? columnEnds[c - 1] : 0) + columnEnds[c] - 1) / 2;
          const int y = ((r ? rowEnds[r - 1] : 0) + rowEnds[r] - 1) / 2;
          for (const POINT& at : repeat.copies(x, y))
          {
            const std::vector<CheckCell> before = p3->m_grid.m_design.cells;
            AppState().m_nForeIndex = ++fore;
            Click(at.x, at.y, true);
            // All six cells are checked: the clicked one has the new colour and the other five
            // keep what they had before this click.
            for (int k = 0; k < 6; ++k)
              EXPECT_EQ(p3->m_grid.m_design.cells[static_cast<std::size_t>(k)],
                        (k == r * 2 + c ? CheckCell{fore, 0} : before[static_cast<std::size_t>(k)]))
                << "zoom " << zoom << " type " << repeat.type << " cell " << r << c << " at " << at.x << ","
                << at.y << " cell " << k;
          }
        }
      g_paintContext.DeleteCurrentTool();
      m_layer->m_bRepeat = FALSE;
      m_bench.SetView(1, 15, 10);
    }
}

TEST_F(CheckWizardTest, ClicksWithoutCtrlOrOnAnotherLayerChangeNothing)
{
  CCheckPaintDlg* p3 = PlainPage3();
  ASSERT_TRUE(p3);
  const std::vector<BYTE> before = ImageBytes(*m_layer);
  const std::vector<CheckCell> cells = p3->m_grid.m_design.cells;
  AppState().m_nForeIndex = 20;
  Click(3, 3, true, false);
  EXPECT_EQ(ImageBytes(*m_layer), before);
  EXPECT_EQ(p3->m_grid.m_design.cells, cells);

  auto other = Layer(8, 30, 20);
  const std::vector<BYTE> otherBefore = ImageBytes(*other);
  m_bench.SetLayers({m_layer.get(), other.get()});
  // The page still has m_layer as its target. With the other layer active a Ctrl click must touch
  // neither image, nor the grid.
  m_bench.Host().SetActiveLayer(m_bench.Host().Doc(), 1, FALSE);
  Click(3, 3, true);
  EXPECT_EQ(ImageBytes(*other), otherBefore);
  EXPECT_EQ(ImageBytes(*m_layer), before);
  EXPECT_EQ(p3->m_grid.m_design.cells, cells);
}

TEST_F(CheckWizardTest, EscDuringApplyOrARepaintLeavesImageAndGrid)
{
  CCheckPaintDlg* p3 = PlainPage3();
  ASSERT_TRUE(p3);
  // Apply stopped at row 7 of a fresh layer.
  auto fresh = Layer(8, 30, 20);
  m_bench.SetLayers({fresh.get()});
  const std::vector<BYTE> freshBefore = ImageBytes(*fresh);
  // The bench counts steps from its start, so the Esc step is set from the count reached so far.
  // Setting 0 afterwards turns it off.
  m_bench.Progress().m_nEscAt = m_bench.Progress().m_nSteps + 7;
  p3->OnApply();
  m_bench.Progress().m_nEscAt = 0;
  EXPECT_EQ(ImageBytes(*fresh), freshBefore);
  // A stopped Apply does not move the target to the new layer either.
  EXPECT_EQ(p3->m_pTarget, m_layer.get());

  // A click's whole repaint stopped: the grid and the target as they were.
  m_bench.SetLayers({m_layer.get()});
  const std::vector<BYTE> before = ImageBytes(*m_layer);
  const std::vector<CheckCell> cells = p3->m_grid.m_design.cells;
  m_bench.Progress().m_nEscAt = m_bench.Progress().m_nSteps + 5;
  // F3 makes the click paint every cell, so the repaint covers the whole image and lasts long
  // enough to reach the fifth step.
  m_bench.Host().m_keysDown[VK_F1 + 2] = true;
  Click(3, 3, true);
  m_bench.Host().m_keysDown[VK_F1 + 2] = false;
  m_bench.Progress().m_nEscAt = 0;
  EXPECT_EQ(ImageBytes(*m_layer), before);
  EXPECT_EQ(p3->m_grid.m_design.cells, cells);
  EXPECT_EQ(AppState().m_undo.GetUndoCount(), 0);
}

TEST_F(CheckWizardTest, ApplyRefusesAnotherSizeAndNewLayerBecomesTheTarget)
{
  CCheckPaintDlg* p3 = PlainPage3();
  ASSERT_TRUE(p3);
  auto small = Layer(8, 10, 10);
  m_bench.SetLayers({small.get()});
  const std::vector<BYTE> smallBefore = ImageBytes(*small);
  p3->OnApply();
  EXPECT_EQ(m_dialogs.BoxTexts().back(), "Design Data(Width, Height or Bit) is inconformity with Current Image");
  EXPECT_EQ(ImageBytes(*small), smallBefore);

  m_bench.SetLayers({m_layer.get()});
  const std::vector<BYTE> before = ImageBytes(*m_layer);
  p3->OnNewLayer();
  // The layer arrives through the adder installed in SetUp, which also made it active and the only
  // visible one.
  ASSERT_EQ(m_added.size(), 1u);
  CTiledImage* added = m_added[0].get();
  EXPECT_EQ(p3->m_pTarget, added);
  EXPECT_EQ(m_bench.Host().ActiveLayer(), added);
  EXPECT_EQ(m_bench.Host().GetVisibleLayerList(m_bench.Host().View()), std::vector<int>{1});
  EXPECT_TRUE(added->m_bModified);
  EXPECT_EQ(ImageBytes(*m_layer), before);
  CTiledImage expected;
  expected.Create(30, 20, 8, 0xFF);
  p3->m_grid.Render(&expected);
  EXPECT_EQ(ImageBytes(*added), ImageBytes(expected));
  // Painting now works on the new layer.
  AppState().m_nForeIndex = 9;
  // Had the target stayed on m_layer, this click would be ignored, since the new layer is the
  // active one.
  Click(1, 1, true);
  EXPECT_EQ(p3->m_grid.GetCell(0, 0), (CheckCell{9, 0}));
  EXPECT_EQ(ImageBytes(*m_layer), before);
}

TEST_F(CheckWizardTest, SaveLoadAndRefusedFiles)
{
  CCheckPaintDlg* p3 = PlainPage3();
  ASSERT_TRUE(p3);
  TempDir dir;
  const std::string path = dir.File("check");
  SetFileDialogHook([&](DESIGNFILEDIALOG& r) {
    EXPECT_FALSE(r.bOpen);
    EXPECT_EQ(r.strFileName, "Normal");
    return path;
  });
  p3->OnSave();
  // The dialog gave a name without an extension, and saving added .stp.
  ASSERT_TRUE(std::filesystem::exists(path + ".stp"));

  const CheckDesign saved = p3->m_grid.m_design;
  // The grid is changed after the save, so that Load has something to bring back.
  p3->m_grid.SetCell(0, 0, 99, 0);
  SetFileDialogHook([&](DESIGNFILEDIALOG&) { return path + ".stp"; });
  p3->OnLoad();
  EXPECT_EQ(p3->m_grid.m_design.cells, saved.cells);

  // Widths that do not add up to the record's size, and a foreign file:
  // refused with nothing changed, the page still shown and its tool current.
  CheckDesign bad = saved;
  // The rows now add up to 60 against a height of 20. The second file holds a design record only,
  // and the third does not exist.
  bad.rows[0].dWidth += 40;
  ASSERT_TRUE(SaveCheckFile(dir.File("bad.stp"), bad));
  ASSERT_TRUE(SaveDesignRecordFile(dir.File("record.stp"), saved.record));
  for (const char* name : {"bad.stp", "record.stp", "missing.stp"})
  {
    // Cell (1, 1) differs from the saved design, so a load that took over cells before failing
    // would show in the comparison.
    p3->m_grid.SetCell(1, 1, 42, 0);
    const CheckDesign before = p3->m_grid.m_design;
    SetFileDialogHook([&](DESIGNFILEDIALOG&) { return dir.File(name); });
    p3->OnLoad();
    EXPECT_EQ(m_dialogs.BoxTexts().back(), "Failure in load!") << name;
    EXPECT_EQ(p3->m_grid.m_design.cells, before.cells) << name;
    EXPECT_EQ(p3->m_grid.m_design.rows, before.rows) << name;
    EXPECT_TRUE(p3->isVisible());
    EXPECT_EQ(Current<CCheckPaintTool>(), p3);
  }
  // The grid still matches its counts: a painting click repaints it whole.
  m_bench.Host().m_keysDown[VK_F1 + 2] = true;
  Click(1, 1, true);
  m_bench.Host().m_keysDown[VK_F1 + 2] = false;
  EXPECT_EQ(p3->m_grid.m_design.cells.size(), 6u);

  SetFileDialogHook([&](DESIGNFILEDIALOG&) { return dir.File("no/such/folder/x.stp"); });
  p3->OnSave();
  EXPECT_EQ(m_dialogs.BoxTexts().back(), "Failure in Save!");
}

TEST_F(CheckWizardTest, FunctionKeysAreRememberedFromKeyEvents)
{
  // Held keys are kept outside the fixture, so what an earlier test left is cleared first.
  ClearHeldKeys();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  NoteHeldKeys(&press);
  // The high bit means that the key is down. The cast is needed because the function returns a
  // short, in which that bit makes the value negative, while plain 0x8000 is the int 32768.
  EXPECT_EQ(HeldKeyState(VK_F1 + 1), static_cast<short>(0x8000));
  EXPECT_EQ(HeldKeyState(VK_F1), 0);
  // A key held down can send releases marked as auto-repeat. Taking one for a real release would
  // drop the key while the finger is still on it.
  QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier, QString(), true);
  NoteHeldKeys(&repeat);
  EXPECT_EQ(HeldKeyState(VK_F1 + 1), static_cast<short>(0x8000));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_F2, Qt::NoModifier);
  NoteHeldKeys(&release);
  EXPECT_EQ(HeldKeyState(VK_F1 + 1), 0);

  // Losing the focus forgets what was held: its release goes elsewhere.
  QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
  NoteHeldKeys(&f3);
  QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
  NoteHeldKeys(&inactive);
  EXPECT_EQ(HeldKeyState(VK_F1 + 2), 0);
}

TEST_F(CheckWizardTest, Screenshots)
{
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(language);
    const char* suffix = language == LANGUAGE_ENGLISH ? "en" : language == LANGUAGE_CHINESE_SIMPLIFIED ? "zh" : "tw";
    CCheckStripeDlg* p1 = Check(12);
    ASSERT_TRUE(p1);
    // Eleven rows are above the nine at which the scroll bar is still off, so the picture shows it
    // in use.
    SetColours(p1, {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2}, {2, 3, 4});
    Shot(p1, (std::string("page1_check_") + suffix).c_str());
    // This command replaces the Check wizard, so p1 must not be used after it.
    CCheckStripeDlg* block = Block();
    SetColours(block, {1, 2}, {3, 4});
    Shot(block, (std::string("page1_block_") + suffix).c_str());
    block->OnNext();
    CCheckColorDlg* p2 = Current<CCheckColorTool>();
    ASSERT_TRUE(p2);
    Shot(p2, (std::string("page2_") + suffix).c_str());
    p2->OnNext();
    Shot(Current<CCheckPaintTool>(), (std::string("page3_") + suffix).c_str());
    g_paintContext.DeleteCurrentTool();
    // Each language starts without pages from the one before, so that all texts are built in the
    // language just set.
    FlushDeletes();
  }
}
