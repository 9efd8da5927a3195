// The isolated noise, masking coverage and solid seam colour dialogs
// offscreen: each command makes its tool and dialog (the first and last only
// on 8-bit layers); the controls reach the tool, wrong numbers get the
// framework's box, OK follows the colour, spacing and lists, Cancel and Exit
// end the tool, and the isolated-noise box follows right drags down to
// 2 x 2 with a clean canvas after every script. Screenshots of each dialog
// in the three languages go to the folder ORVO_SHOT_DIR names, when it is set.
#include "adjust/AdjustTools.h"
#include "adjust/gui/RetouchDlgs.h"
#include "imaging/ToolFactory.h"
#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tests/support/LanguagePictures.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using Rows = std::vector<std::string>;

// Drives three drawing tools and their dialogs on a bench holding a 7 x 5 indexed layer and a 4 x
// 2 true-colour one. Run makes a tool from the factory table and leaves it in g_paintContext, and
// the test casts the tool's m_pDialog to the dialog it expects. Scripted mouse input and OnNotify
// feed the tool, Qt clicks and texts feed the dialog, and results are read back as layer rows, box
// texts and recorded host calls. Factories, current tool and string language are global, so what
// SetUp registers TearDown must undo.
class RetouchDlgsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    RegisterAdjustTools();
    RegisterRetouchDialogs();
    m_indexed = MakeTextLayer(8, {"0000000", "0100220", "0000000", "0003000", "0000000"});
    m_true = MakeTextLayer(24, {"0000", "0100"}, {0xFFFFFF, 0x102030});
    m_bench.SetLayers({m_indexed.get(), m_true.get()});
    SetActive(0);
    m_bench.SetView(1, 3, 2, 7, 5);
  }
  // The tool goes first, so the canvas check at the end also covers whatever deleting it leaves
  // drawn.
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
    EXPECT_TRUE(m_bench.Canvas().Clean()) << m_bench.Canvas().Dump();
  }
  void SetActive(int index) { m_bench.Host().SetActiveLayer(m_bench.Host().Doc(), index, FALSE); }
  // The command id is set on the host only while the factory runs. The paint context takes the
  // tool over as a bare pointer, so the result is valid only until the next Run or TearDown
  // deletes it. An unknown id fails the test and gives null.
  CPaintTool* Run(UINT id)
  {
    const TOOLFACTORYROW* row = FindToolFactory(id);
    EXPECT_TRUE(row) << id;
    if (!row)
      return nullptr;
    g_paintContext.DeleteCurrentTool();
    TOOLARGS args;
    m_bench.Host().m_nCommand = id;
    g_paintContext.m_pTool = row->factory(args).release();
    m_bench.Host().m_nCommand = 0;
    return g_paintContext.m_pTool;
  }
  POINT At(int x, int y) { return m_bench.Host().ClientOf(x, y); }
  std::string LastCall() { return m_bench.Host().m_calls.empty() ? "" : m_bench.Host().m_calls.back(); }
  // Takes a maker instead of a dialog because each one must be built after its language is set.
  // The language constants index kLang, so its order has to follow theirs.
  template <class D> void Shots(std::function<std::unique_ptr<D>()> make, const char* name)
  {
    if (!PictureFolder())
      return;
    static const char* const kLang[] = {"en", "zhCN", "zhTW"};
    for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
    {
      SetStringLanguage(lang);
      std::unique_ptr<D> dlg = make();
      dlg->adjustSize();
      dlg->grab().save(PicturePath(QString("%1_%2").arg(name, kLang[lang])));
    }
    SetStringLanguage(LANGUAGE_ENGLISH);
  }

  CToolBench m_bench;
  CToolDialogs m_dialogs;
  // Owned here; the bench gets bare pointers to them.
  std::unique_ptr<CTiledImage> m_indexed, m_true;
};

} // namespace

TEST_F(RetouchDlgsTest, EachCommandMakesItsToolAndDialog)
{
  struct
  {
    // Layer 0 is the 8-bit one, layer 1 the 24-bit one, where the noise and seam tools are still
    // made but without their dialogs.
    int layer;
    bool noise, masking, seam;
  } cases[] = {{0, true, true, true}, {1, false, true, false}};
  for (const auto& c : cases)
  {
    SetActive(c.layer);
    auto* noise = dynamic_cast<CIsolatedNoiseTool*>(Run(32953));
    ASSERT_TRUE(noise);
    auto* noiseDlg = dynamic_cast<CIsolatedNoiseDlg*>(noise->m_pDialog.get());
    EXPECT_EQ(noiseDlg != nullptr, c.noise);
    if (noiseDlg)
    {
      EXPECT_TRUE(noiseDlg->isVisible());
    }
    // This Run deletes the noise tool, so noise and noiseDlg must not be used from here on.
    auto* masking = dynamic_cast<CMaskingCoverageTool*>(Run(20015));
    ASSERT_TRUE(masking);
    auto* maskingDlg = dynamic_cast<CMaskingCoverageDlg*>(masking->m_pDialog.get());
    // An ASSERT, as the next lines use the dialog without asking for null; masking therefore has
    // to be true in each case.
    ASSERT_EQ(maskingDlg != nullptr, c.masking);
    EXPECT_TRUE(maskingDlg->isVisible());
    EXPECT_FALSE(maskingDlg->m_pOk->isEnabled());
    auto* seam = dynamic_cast<CSolidSeamColorTool*>(Run(32931));
    ASSERT_TRUE(seam);
    auto* seamDlg = dynamic_cast<CSolidSeamColorDlg*>(seam->m_pDialog.get());
    EXPECT_EQ(seamDlg != nullptr, c.seam);
    if (seamDlg)
    {
      EXPECT_FALSE(seamDlg->m_pOk->isEnabled());
    }
  }
}

TEST_F(RetouchDlgsTest, IsolatedNoiseReadsItsFieldsAtEveryClick)
{
  auto* tool = dynamic_cast<CIsolatedNoiseTool*>(Run(32953));
  auto* dlg = dynamic_cast<CIsolatedNoiseDlg*>(tool->m_pDialog.get());
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->m_pArea->text(), "1");
  EXPECT_EQ(dlg->m_pIndex->text(), "All");

  // A value the range refuses: the box, and the click changes nothing.
  const Rows start = LayerRows(*m_indexed);
  dlg->m_pArea->setText("600");
  m_bench.Play(Script().Move(At(6, 4).x, At(6, 4).y).Click(At(6, 4)).Leave());
  ASSERT_EQ(m_dialogs.BoxTexts(), (std::vector<std::string>{"Please enter an integer between 1 and 500."}));
  EXPECT_EQ(LayerRows(*m_indexed), start);

  // A picked index limits the removal to it.
  dlg->m_pArea->setText("2");
  dlg->m_pLength->setText("2");
  // Colour 0 with index 2; the index is what the field shows.
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0, 2);
  EXPECT_EQ(dlg->m_pIndex->text(), "2");
  EXPECT_NE(dlg->m_pSwatch->m_cr, 0xFFFFFFFFu);
  m_bench.Play(Script().Move(At(6, 4).x, At(6, 4).y).Click(At(6, 4)).Leave());
  // The two 2s at (4,1) and (5,1) go, while the single 1 and 3 stay although they are smaller,
  // because only index 2 was picked.
  EXPECT_EQ(LayerRows(*m_indexed), (Rows{"0000000", "0100000", "0000000", "0003000", "0000000"}));
  EXPECT_EQ(GetProfileInt("DeleteNoise1", "m_nArea", 0), 2u);

  // Esc hides the dialog; the tool stays.
  QTest::keyClick(dlg, Qt::Key_Escape);
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(g_paintContext.m_pTool, tool);
}

TEST_F(RetouchDlgsTest, IsolatedNoiseBoxShrinksToTwoByTwo)
{
  // Set before At is called, since At gives client positions for the current view.
  m_bench.SetView(1, 30, 30, 60, 60);
  auto* tool = dynamic_cast<CIsolatedNoiseTool*>(Run(32953));
  ASSERT_TRUE(tool);
  const POINT a = At(6, 4);
  // The drag runs 40 pixels left and up, and the size has to stop at 2 instead of reaching zero or
  // below.
  m_bench.Play(Script().Move(a.x, a.y).RDown(a.x, a.y).Move(a.x - 40, a.y - 40).RUp(a.x - 40, a.y - 40));
  EXPECT_EQ(tool->m_nBoxWidth, 2);
  EXPECT_EQ(tool->m_nBoxHeight, 2);
  m_bench.Play(Script().Leave());
}

TEST_F(RetouchDlgsTest, MaskingCoverageOkWaitsForColourAndSpacing)
{
  auto* tool = dynamic_cast<CMaskingCoverageTool*>(Run(20015));
  auto* dlg = dynamic_cast<CMaskingCoverageDlg*>(tool->m_pDialog.get());
  ASSERT_TRUE(dlg);
  // The pixel at (1,1) holds index 1, so this click supplies the colour and leaves only the
  // spacing open.
  m_bench.Play(Script().Click(At(1, 1)));
  EXPECT_EQ(dlg->m_pIndex->text(), "1");
  EXPECT_FALSE(dlg->m_pOk->isEnabled()) << "the spacing was never edited";
  dlg->m_pSpacing->setText("2");
  EXPECT_TRUE(dlg->m_pOk->isEnabled());
  // A pick without an index on an 8-bit layer shows a blank and leaves OK.
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0x00FF00, -1);
  EXPECT_EQ(dlg->m_pIndex->text(), " ");
  // Brings index 1 back after the blank pick, so the run below has a colour to work with.
  tool->OnNotify(TOOL_NOTIFY_FORE_COLOR, 0, 1);

  dlg->m_pVertical->setChecked(true);
  dlg->m_pOk->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(g_paintContext.m_pTool, tool) << "the tool stays after OK";
  // The 1 at column 1 is repeated at 1 + 2 = 3 in the same row, and nothing else changes.
  EXPECT_EQ(LayerRows(*m_indexed), (Rows{"0000000", "0101220", "0000000", "0003000", "0000000"}));

  // Targets outside: the question through the dialog's box; No changes
  // nothing.
  dlg->m_pSpacing->setText("9");
  // With spacing 9 the targets from columns 1 and 3 would be 10 and 12, past the 7 columns. The
  // exact list below also proves that the run with spacing 2 asked nothing.
  m_dialogs.m_boxAnswers = {IDNO};
  dlg->m_pOk->click();
  EXPECT_EQ(m_dialogs.BoxTexts(), (std::vector<std::string>{"Out of range, to continue ?"}));
  EXPECT_EQ(LayerRows(*m_indexed), (Rows{"0000000", "0101220", "0000000", "0003000", "0000000"}));

  // The first OK hid the dialog; it is shown again so that the visibility check below proves a
  // wrong number keeps it open.
  dlg->show();
  dlg->m_pSpacing->setText("x");
  dlg->m_pOk->click();
  EXPECT_EQ(m_dialogs.BoxTexts().back(), "Please enter an integer.");
  EXPECT_TRUE(dlg->isVisible());

  QTest::keyClick(dlg, Qt::Key_Escape);
  // Here Esc posts a command to the host, unlike in the isolated noise dialog, where it only hides
  // the window.
  EXPECT_EQ(LastCall(), "PostToolCommand 745");
}

TEST_F(RetouchDlgsTest, SolidSeamStripsCountsOkAndExit)
{
  auto* tool = dynamic_cast<CSolidSeamColorTool*>(Run(32931));
  auto* dlg = dynamic_cast<CSolidSeamColorDlg*>(tool->m_pDialog.get());
  ASSERT_TRUE(dlg);
  dlg->resize(400, dlg->sizeHint().height());
  // Left clicks put indexes 1 and 2 in the first list, the right click puts index 0 in the second.
  m_bench.Play(Script().Click(At(1, 1)).Click(At(4, 1)).RDown(At(0, 0).x, At(0, 0).y).RUp(At(0, 0).x, At(0, 0).y));
  EXPECT_EQ(dlg->m_pCount1->text(), "2");
  EXPECT_EQ(dlg->m_pCount2->text(), "1");
  EXPECT_TRUE(dlg->m_pOk->isEnabled());

  // A click on the second swatch of strip 1 takes index 2 off; the one left
  // then fills the strip, and past its right edge nothing is hit.
  CSeamColorStrip* strip = dlg->m_pStrip1;
  // Two swatches share the width, so half of it is one swatch, and the click lands 2 pixels inside
  // the second.
  const int swatch = strip->contentsRect().width() / 2;
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->contentsRect().left() + swatch + 2, 5));
  EXPECT_EQ(tool->m_list1, (std::vector<int>{1}));
  EXPECT_EQ(dlg->m_pCount1->text(), "1");
  EXPECT_EQ(strip->SwatchAt(strip->contentsRect().left() + swatch + 2), 0);
  // QRect::right() is the last pixel inside, so one more is the first outside.
  EXPECT_EQ(strip->SwatchAt(strip->contentsRect().right() + 1), -1);

  dlg->m_pDot->setValue(2);
  dlg->m_pOk->click();
  EXPECT_TRUE(dlg->isVisible()) << "the dialog stays for another run";
  // The 1 at (1,1) grows by 2 over the 0s, filling columns 0 to 3 of rows 0 to 3. The 3 at (3,3)
  // is in neither list and stays, as do the 2s, whose index was taken off.
  EXPECT_EQ(LayerRows(*m_indexed), (Rows{"1111000", "1111220", "1111000", "1113000", "0000000"}));

  // Exit is found as the last push button among the children, so a button added after it would be
  // clicked instead.
  dlg->findChildren<QPushButton*>().back()->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(LastCall(), "PostToolCommand 745");
}

TEST_F(RetouchDlgsTest, Screenshots)
{
  // Made directly instead of through Run, so g_paintContext is not involved. Their state is filled
  // in before the dialogs are built, so the pictures show it.
  CIsolatedNoiseTool noise;
  CMaskingCoverageTool masking;
  CSolidSeamColorTool seam;
  noise.m_nColor = 3;
  masking.m_color = {RGB(0, 0, 0), 0};
  masking.m_nState = 3;
  seam.m_list1 = {0, 1, 2};
  seam.m_list2 = {3};
  Shots<CIsolatedNoiseDlg>([&] { return std::make_unique<CIsolatedNoiseDlg>(noise); }, "isolated_noise");
  Shots<CMaskingCoverageDlg>([&] { return std::make_unique<CMaskingCoverageDlg>(masking); }, "masking_coverage");
  Shots<CSolidSeamColorDlg>([&] { return std::make_unique<CSolidSeamColorDlg>(seam); }, "solid_seam");
  noise.m_pDialog.reset();
  masking.m_pDialog.reset();
  seam.m_pDialog.reset();
}
