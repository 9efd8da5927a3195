// The stripe-and-border tool offscreen through its commands: 32959 runs the
// sheet and opens dialog 265, 32961 opens 10012; scrolling, swatch releases
// with and without Alt, Set All across scrolled-out entries, the item count,
// Apply that leaves the layer alone on Esc and records no undo step, New with
// the 1-bit question, Previous. Screenshots of both forms in English and
// Chinese go to the folder ORVO_SHOT_DIR names, when it is set.
#include "patterns/gui/StripeBorderDialog.h"
#include "patterns/gui/StripeDesignSheet.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WinInput.h"
#include "platform/gui/ModalDialog.h"
#include "shell/ToolCommands.h"
#include "tests/patterns_gui/PageControls.h"
#include "tests/support/EscAtStep.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/LanguagePictures.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Image colours 0..count-1 in vertical bands of 4 pixels.
std::unique_ptr<CTiledImage> Bands(int count, int width = 48, int height = 40)
{
  // The image is 8 bits deep, so each pixel byte is a palette index, and the tests rely on the set
  // of indices being exactly 0 to count-1.
  auto img = std::make_unique<CTiledImage>();
  img->Create(width, height, 8, 0xFF);
  std::vector<BYTE> row(static_cast<std::size_t>(width));
  // With count 3, columns 0-3 get 0, 4-7 get 1, 8-11 get 2 and 12-15 get 0 again. The default
  // width of 48 has twelve bands, so count 12 is the largest for which every colour still appears.
  for (int x = 0; x < width; ++x)
    row[static_cast<std::size_t>(x)] = static_cast<BYTE>((x / 4) % count);
  for (int y = 0; y < height; ++y)
    img->WriteRow(row.data(), y);
  // The casts wrap at 256. The factors are odd, so no two entries share a component value: entry 7
  // gives 7 * 37 = 259, stored as 3, and entry 9 gives 333, stored as 77. Comparing a single
  // component is therefore enough to tell entries apart.
  for (int i = 0; i < 256; ++i)
    img->m_pPalette[i] = {BYTE(i * 37), BYTE(i * 91), BYTE(i * 53), 0};
  return img;
}

// Runs the real tool commands on a bench, with hooks in place of message boxes, modal dialogs and
// layer adding. The hooks outlast a single call and some capture the fixture, so TearDown has to
// undo each one.
class StripeBorderDialogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ResetToolFactories();
    RegisterStripeBorderTool();
    // The low four bits of nType select the set of buttons. A Yes/No question gets m_answer,
    // anything else gets OK, and the text is kept so that a test can check which boxes came and in
    // what order.
    m_oldBoxes = SetMessageBoxHook([this](const MessageBoxCall& call) {
      m_boxes.push_back(call.text);
      return (call.nType & 0xF) == MB_YESNO ? m_answer : IDOK;
    });
    // m_added takes ownership before the host sees the layer, so a test can still inspect it
    // afterwards. The host makes it the active layer, which matters to a test that calls the
    // dialog again.
    SetStripeLayerAdder([this](COstrelDoc*, CTiledImage* layer) {
      m_added.emplace_back(layer);
      m_bench.Host().AddLayer(layer, true);
    });
  }
  void TearDown() override
  {
    // The tool goes first, while the hooks it may call are still installed.
    g_paintContext.DeleteCurrentTool();
    SetMessageBoxHook(m_oldBoxes);
    SetModalDialogHook({});
    SetStripeLayerAdder({});
    SetStripeSheetRunner({});
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // The layer becomes the only one on the bench and must outlive the dialog's use. A failed cast
  // is recorded and gives null, so callers assert the pointer before using it.
  CStripeColorBorderDlg* Boundary(CTiledImage* layer)
  {
    m_bench.SetLayers({layer});
    auto* tool = dynamic_cast<CStripeBorderTool*>(RunToolCommand(32961, [](BOOL) {}));
    EXPECT_TRUE(tool);
    return tool ? tool->Dialog() : nullptr;
  }
  // 32959 with a sheet that answers OK with a design of the layer's size.
  CStripeColorBorderDlg* Stripes(CTiledImage* layer, double obliqueWidth = 8)
  {
    m_bench.SetLayers({layer});
    // This hook stays installed after the command, so a later OnPrevious meets it too unless the
    // test sets another. Any dialog other than the design sheet is cancelled.
    SetModalDialogHook([layer, obliqueWidth](QDialog* d) {
      auto* sheet = dynamic_cast<CStripeDesignSheet*>(d);
      if (!sheet)
        return IDCANCEL;
      // Height comes before width in the record. Both must equal the layer's, since Apply refuses
      // a design of another size.
      sheet->m_record = {layer->m_nHeight, layer->m_nWidth, 0, 1, 1, 0.7, obliqueWidth, 0, 0};
      sheet->m_nResolution = 300;
      sheet->m_nUnit = 0;
      return IDOK;
    });
    auto* tool = dynamic_cast<CStripeBorderTool*>(RunToolCommand(32959, [](BOOL) {}));
    EXPECT_TRUE(tool);
    return tool ? tool->Dialog() : nullptr;
  }
  // SetColorAt takes a point in dialog coordinates, so the centre of the cell is mapped from the
  // cell's own. The layout has to be settled first, which is why the swatch test calls adjustSize.
  QPoint Centre(CStripeColorBorderDlg* dlg, int row, int column)
  {
    QWidget* w = dlg->m_rows[row][column];
    return w->mapTo(dlg, w->rect().center());
  }

  CToolBench m_bench;
  std::vector<std::string> m_boxes;
  std::vector<std::unique_ptr<CTiledImage>> m_added;
  // Answer given to Yes/No questions; a test sets it before the call that asks.
  int m_answer = IDYES;
  MessageBoxHook m_oldBoxes;
};

} // namespace

TEST_F(StripeBorderDialogTest, CommandsOpenTheirForms)
{
  auto layer = Bands(3);
  CStripeColorBorderDlg* boundary = Boundary(layer.get());
  ASSERT_TRUE(boundary);
  EXPECT_EQ(boundary->objectName(), QString::number(IDD_BOUNDARY));
  EXPECT_EQ(boundary->windowTitle(), "Boundary");
  EXPECT_TRUE(boundary->isVisible());
  EXPECT_FALSE(Find<QLineEdit>(boundary, IDC_SB_ITEMS)->isVisible());
  EXPECT_FALSE(boundary->m_rows[0][SBCOL_STRIPE1_SWATCH]->isVisible());
  // One entry per colour in the layer: three bands fill rows 0 to 2, and row 3 is the first
  // without an entry, hence disabled.
  EXPECT_EQ(boundary->m_model.Count(), 3u);
  EXPECT_FALSE(boundary->m_rows[3][SBCOL_BORDER_WIDTH]->isEnabled());

  CStripeColorBorderDlg* stripes = Stripes(layer.get());
  ASSERT_TRUE(stripes);
  EXPECT_EQ(stripes->objectName(), QString::number(IDD_STRIPE_BORDER));
  EXPECT_EQ(stripes->windowTitle(), "Stripe Color & Border");
  EXPECT_TRUE(stripes->m_pSheet);
  EXPECT_EQ(stripes->m_model.ItemCount(), 2u);
  // The oblique width of 8 is shared evenly by the two starting items, 4 each.
  EXPECT_EQ(Find<QLineEdit>(stripes, IDC_SB_ITEM_WIDTH1)->text(), "4");
  EXPECT_FALSE(Find<QScrollBar>(stripes, IDC_SB_ITEM_SCROLL)->isEnabled());

  // A cancelled sheet makes no tool.
  SetModalDialogHook([](QDialog*) { return IDCANCEL; });
  EXPECT_FALSE(RunToolCommand(32959, [](BOOL) {}));
}

TEST_F(StripeBorderDialogTest, RowsScrollAndKeepWhatWasTyped)
{
  // Twelve entries over nine visible rows leave 12 - 9 = 3 scroll positions beyond the first.
  auto layer = Bands(12);
  CStripeColorBorderDlg* dlg = Boundary(layer.get());
  ASSERT_TRUE(dlg);
  QScrollBar* bar = Find<QScrollBar>(dlg, IDC_SB_ROW_SCROLL);
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_EQ(bar->maximum(), 3);
  // The text is only in the edit field at this point. Scrolling has to store it in entry 0 before
  // the rows are refilled with other entries, or the 2.5 would be lost.
  static_cast<QLineEdit*>(dlg->m_rows[0][SBCOL_BORDER_WIDTH])->setText("2.5");
  dlg->OnVScroll(bar, QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(dlg->m_nRowPos, 3); // the page of 8 stops at M - 9
  EXPECT_EQ(static_cast<QLineEdit*>(dlg->m_rows[0][SBCOL_IMAGE_NUMBER])->text(), "3");
  EXPECT_EQ(dlg->m_model.m_items[0].dBorderWidth, 2.5);
  dlg->OnVScroll(bar, QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(dlg->m_nRowPos, 2);
  dlg->OnVScroll(bar, QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(static_cast<QLineEdit*>(dlg->m_rows[0][SBCOL_BORDER_WIDTH])->text(), "2.5");

  // Set All on a mode reaches the entries scrolled out of view.
  auto* mode = static_cast<QComboBox*>(dlg->m_rows[1][SBCOL_MODE]);
  mode->setCurrentIndex(2);
  // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the test emits
  // it itself.
  emit mode->activated(2);
  EXPECT_TRUE(Find<QPushButton>(dlg, IDC_SB_SET_ALL)->isEnabled());
  dlg->OnSetAll();
  for (const StripeColorItem& e : dlg->m_model.m_items)
    EXPECT_EQ(e.nBorderMode, 2);
  EXPECT_FALSE(Find<QPushButton>(dlg, IDC_SB_SET_ALL)->isEnabled());
}

TEST_F(StripeBorderDialogTest, SwatchReleasesSetOrPickColours)
{
  auto layer = Bands(3);
  CStripeColorBorderDlg* dlg = Stripes(layer.get());
  ASSERT_TRUE(dlg);
  dlg->adjustSize();
  AppState().m_nForeIndex = 40;
  AppState().m_nBackIndex = 50;
  // The left button sets the fore index, 40, and the right button the back index, 50.
  dlg->SetColorAt(Centre(dlg, 1, SBCOL_BORDER_SWATCH), Qt::LeftButton);
  dlg->SetColorAt(Centre(dlg, 1, SBCOL_STRIPE2_SWATCH), Qt::RightButton);
  dlg->SetColorAt(Centre(dlg, 1, SBCOL_IMAGE_SWATCH), Qt::LeftButton); // cannot be set
  EXPECT_EQ(dlg->m_model.m_items[1].nBorderColor, 40);
  EXPECT_EQ(dlg->m_model.StripeColors(1)[1], 50);
  EXPECT_EQ(dlg->m_model.m_items[1].nImageColor, 1);
  EXPECT_EQ(static_cast<QLineEdit*>(dlg->m_rows[1][SBCOL_BORDER_NUMBER])->text(), "40");

  // With Alt the swatch's colour goes into the fore or back index.
  m_bench.Host().m_keysDown[VK_MENU] = true;
  // An image swatch refuses a new colour but can still be picked from: entry 2 has image colour 2,
  // which becomes the fore index.
  dlg->SetColorAt(Centre(dlg, 2, SBCOL_IMAGE_SWATCH), Qt::LeftButton);
  dlg->SetColorAt(Centre(dlg, 1, SBCOL_STRIPE2_SWATCH), Qt::RightButton);
  m_bench.Host().m_keysDown[VK_MENU] = false;
  EXPECT_EQ(AppState().m_nForeIndex, 2);
  EXPECT_EQ(AppState().m_nBackIndex, 50);
  // Picking only reads: the border colour of entry 2 is still its starting value.
  EXPECT_EQ(dlg->m_model.m_items[2].nBorderColor, 2);
}

TEST_F(StripeBorderDialogTest, ItemCountAndAdjust)
{
  auto layer = Bands(3);
  CStripeColorBorderDlg* dlg = Stripes(layer.get());
  ASSERT_TRUE(dlg);
  auto* items = Find<QLineEdit>(dlg, IDC_SB_ITEMS);
  // Two is the smallest item count, so 1 is raised to 2 in the field as well.
  items->setText("1");
  dlg->OnItemsChanged();
  EXPECT_EQ(items->text(), "2");
  items->setText("4");
  dlg->OnItemsChanged();
  EXPECT_EQ(dlg->m_model.ItemCount(), 4u);
  EXPECT_TRUE(Find<QScrollBar>(dlg, IDC_SB_ITEM_SCROLL)->isEnabled());
  // Items 0 and 1 are on screen, so their zeros go through the edit fields; items 2 and 3 are
  // scrolled out and are zeroed in the model.
  Find<QLineEdit>(dlg, IDC_SB_ITEM_WIDTH1)->setText("0");
  Find<QLineEdit>(dlg, IDC_SB_ITEM_WIDTH2)->setText("0");
  dlg->m_model.m_widths[2] = dlg->m_model.m_widths[3] = 0;
  dlg->OnAdjust();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], "The Sum of Stripe Width Is Equal Zero!");
  // Widths that sum to zero cannot be scaled, so after the message the oblique width is shared
  // evenly: 8 / 4 = 2.
  EXPECT_EQ(Find<QLineEdit>(dlg, IDC_SB_ITEM_WIDTH1)->text(), "2");
  Find<QLineEdit>(dlg, IDC_SB_RESOLUTION)->setText("0");
  dlg->OnResolutionChanged();
  EXPECT_EQ(m_boxes.back(), "Resolution(DPI) must be positive.");
  EXPECT_EQ(Find<QLineEdit>(dlg, IDC_SB_RESOLUTION)->text(), "300");
}

TEST_F(StripeBorderDialogTest, ApplyLeavesTheLayerOnEscAndRecordsNoUndoStep)
{
  auto layer = Bands(3);
  CStripeColorBorderDlg* dlg = Stripes(layer.get());
  ASSERT_TRUE(dlg);
  const std::vector<BYTE> before = ImageBytes(*layer);
  {
    // The inner scope ends the simulated Esc, so that the second OnApply below runs to its end.
    CEscAtStep esc(10);
    dlg->OnApply();
  }
  EXPECT_EQ(ImageBytes(*layer), before);
  EXPECT_TRUE(m_boxes.empty());
  // The layer holds only indices 0 to 2, so stripes in colour 9 are sure to change its bytes.
  for (std::size_t i = 0; i < dlg->m_model.Count(); ++i)
    dlg->m_model.StripeColors(i)[1] = 9;
  dlg->OnApply();
  EXPECT_NE(ImageBytes(*layer), before);
  EXPECT_TRUE(layer->m_bModified);
  EXPECT_EQ(AppState().m_undo.GetUndoCount(), 0);

  // Another size than the design's: 174 and nothing changes.
  auto other = Bands(3, 50, 40);
  m_bench.SetLayers({other.get()});
  const auto otherBefore = ImageBytes(*other);
  dlg->OnApply();
  EXPECT_EQ(m_boxes.back(), "Design Data(Width, Height or Bit) is inconformity with Current Image");
  EXPECT_EQ(ImageBytes(*other), otherBefore);
}

TEST_F(StripeBorderDialogTest, NewAddsALayerOneBitAfterYes)
{
  auto layer = Bands(3);
  CStripeColorBorderDlg* dlg = Stripes(layer.get());
  ASSERT_TRUE(dlg);
  // Stripes in 7 and 9, no border: two colours, so the question comes.
  for (std::size_t i = 0; i < dlg->m_model.Count(); ++i)
  {
    dlg->m_model.StripeColors(i)[0] = 9;
    dlg->m_model.StripeColors(i)[1] = 7;
  }
  m_answer = IDYES;
  dlg->OnNew();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0], "Generate 1-Bit Image?(y/n)");
  ASSERT_EQ(m_added.size(), 1u);
  CTiledImage* bits = m_added[0].get();
  EXPECT_EQ(bits->m_nBits, 1);
  // The two colours go into the 1-bit palette by ascending index, not by stripe slot: 7 becomes
  // entry 0 although it sits in slot 1.
  EXPECT_EQ(bits->m_pPalette[0].rgbRed, layer->m_pPalette[7].rgbRed);
  EXPECT_EQ(bits->m_pPalette[1].rgbGreen, layer->m_pPalette[9].rgbGreen);
  EXPECT_EQ(m_bench.Host().ActiveLayer(), bits);

  // A border colour wider than 0 makes three: no question, an 8-bit layer.
  dlg->m_model.m_items[0].dBorderWidth = 1;
  // Colour 4 differs from 7 and 9, and three colours do not fit in one bit.
  dlg->m_model.m_items[0].nBorderColor = 4;
  dlg->FillRows();
  // The first New made its own layer active, so the source layer is put back before the second.
  m_bench.SetLayers({layer.get()});
  dlg->OnNew();
  EXPECT_EQ(m_boxes.size(), 1u);
  ASSERT_EQ(m_added.size(), 2u);
  EXPECT_EQ(m_added[1]->m_nBits, 8);
}

TEST_F(StripeBorderDialogTest, PreviousKeepsEntriesAndWidths)
{
  auto layer = Bands(3);
  CStripeColorBorderDlg* dlg = Stripes(layer.get());
  ASSERT_TRUE(dlg);
  dlg->m_model.m_items[1].dBorderWidth = 3;
  // Uneven widths that still sum to the oblique width of 8, so an even split would show up as a
  // change.
  dlg->m_model.m_widths = {1, 7};
  dlg->FillRows();
  SetModalDialogHook([](QDialog* d) {
    auto* sheet = dynamic_cast<CStripeDesignSheet*>(d);
    // Only the oblique width changes, as if the user had edited that one field and pressed OK.
    sheet->m_record.dObliqueWidth = 20;
    return IDOK;
  });
  dlg->OnPrevious();
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->m_model.m_record.dObliqueWidth, 20);
  // The widths are not rescaled to the new oblique width: they still sum to 8, not 20.
  EXPECT_EQ(dlg->m_model.m_widths, (std::vector<double>{1, 7}));
  EXPECT_EQ(dlg->m_model.m_items[1].dBorderWidth, 3);
  SetModalDialogHook([](QDialog*) { return IDCANCEL; });
  dlg->OnPrevious();
  // Cancelling the sheet reached through Previous closes the stripe form as well.
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(StripeBorderDialogTest, Screenshots)
{
  const char* folder = PictureFolder();
  if (!folder)
    GTEST_SKIP() << "ORVO_SHOT_DIR is not set";
  // Twelve entries fill all nine rows and enable the row scroll bar in the pictures.
  auto layer = Bands(12);
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED})
  {
    SetStringLanguage(language);
    const char* lang = language == LANGUAGE_ENGLISH ? "en" : "zhCN";
    for (bool stripes : {true, false})
    {
      CStripeColorBorderDlg* dlg = stripes ? Stripes(layer.get()) : Boundary(layer.get());
      ASSERT_TRUE(dlg);
      dlg->adjustSize();
      dlg->grab().save(QString("%1/%2_%3.png").arg(folder).arg(stripes ? "stripe_border" : "boundary").arg(lang));
    }
  }
}
