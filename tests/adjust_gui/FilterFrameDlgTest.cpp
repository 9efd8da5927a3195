// The retouch filters' dialogs offscreen: each command makes its tool and
// dialog; the controls reach the tool's settings and repaint the view while
// Preview is on; values are checked with the framework's box; OK follows
// the layer's kind and brings the command back (the frame) or ends the tool
// (Gaussian blur); Cancel and Esc end the tool. Screenshots of each dialog
// in the three languages go to the folder ORVO_SHOT_DIR names, when it is set.
#include "adjust/AdjustTools.h"
#include "adjust/gui/AdjustDialogs.h"
#include "adjust/gui/FilterFrameDlg.h"
#include "adjust/gui/GaussianBlurDlg.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogData.h"
#include "tests/adjust/FilterFrameTestLayers.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tests/support/LanguagePictures.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace
{

// Runs the four filter commands through the registered factories and works their dialogs against
// three small 8-bit layers, two grey and one indexed. Run puts the new tool into g_paintContext,
// the test changes controls in the tool's dialog, and the results are read from the tool's
// settings, the layer bytes and the host's call log. A later Run deletes the earlier tool, so
// pointers to that tool and its dialog end there. TearDown also checks, after the tool is gone,
// that nothing is left drawn on the canvas.
class FilterFrameDlgTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Both tables are needed before Run: the first makes the tool, the second supplies the dialog
    // the tool opens.
    RegisterAdjustTools();
    RegisterAdjustDialogs();
    m_grey = RandomFilterLayer(8, 40, 30, 1, 60);
    // The titles run against the layer order, Zeta before Alpha, so that the seam list can show
    // that it sorts.
    m_grey->m_pszTitle = "Zeta";
    m_other = RandomFilterLayer(8, 40, 30, 2, 60);
    m_other->m_pszTitle = "Alpha";
    m_indexed = RandomFilterLayer(8, 40, 30, 3, 60);
    // Type 0 makes this 8-bit layer an indexed one, which turns OK off and keeps the layer out of
    // the seam list.
    m_indexed->m_nSepType = 0;
    m_indexed->m_pszTitle = "Indexed";
    m_bench.SetLayers({m_grey.get(), m_other.get(), m_indexed.get()});
    m_bench.Host().SetActiveLayer(m_bench.Host().Doc(), 0, FALSE);
    m_bench.SetView(1, 20, 15, 40, 30);
  }
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
    EXPECT_TRUE(m_bench.Canvas().Clean());
  }
  size_t Invalidations() { return m_bench.Host().m_invalidated.size(); }
  // Looks for the exact text anywhere in the log, so an entry from an earlier step also counts;
  // clear the log first when that matters.
  bool Called(const std::string& call)
  {
    const auto& calls = m_bench.Host().m_calls;
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  std::string LastCall() { return m_bench.Host().m_calls.empty() ? "" : m_bench.Host().m_calls.back(); }
  // Makes the tool of a command as the program would and leaves it to g_paintContext, which owns
  // it from then on. An unknown id fails the test and returns null with the earlier tool still in
  // place.
  CPaintTool* Run(UINT id)
  {
    const TOOLFACTORYROW* row = FindToolFactory(id);
    EXPECT_TRUE(row) << id;
    if (!row)
      return nullptr;
    g_paintContext.DeleteCurrentTool();
    TOOLARGS args;
    // The host reports the command as running while the factory works, and none afterwards.
    m_bench.Host().m_nCommand = id;
    g_paintContext.m_pTool = row->factory(args).release();
    m_bench.Host().m_nCommand = 0;
    return g_paintContext.m_pTool;
  }
  // Takes a maker instead of a finished dialog because the texts depend on the language in force
  // when the dialog is built. Without a picture folder the maker is not called at all.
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
  std::unique_ptr<CTiledImage> m_grey, m_other, m_indexed;
};

} // namespace

TEST_F(FilterFrameDlgTest, EachCommandMakesItsToolAndDialog)
{
  // The casts are checked here; the later tests use static_cast and rely on this one having proved
  // the types.
  auto* gauss = dynamic_cast<CGaussianBlurTool*>(Run(20029));
  ASSERT_TRUE(gauss);
  auto* gaussDlg = dynamic_cast<CGaussianBlurDlg*>(gauss->m_pDialog.get());
  ASSERT_TRUE(gaussDlg);
  EXPECT_TRUE(gaussDlg->isVisible());
  EXPECT_EQ(gaussDlg->m_pSlider->value(), 1);
  EXPECT_TRUE(gaussDlg->m_pPreview->isChecked());
  EXPECT_FALSE(gaussDlg->m_pPixels->isVisible());

  // The frame dialogs start with Preview off, unlike Gaussian blur above, and seam colour starts
  // at 2 where the others start at 1.
  struct
  {
    UINT id;
    const char* title;
    QString value;
  } rows[] = {{32839, "Delete noise", "1"}, {32843, "Blur", "1"}, {32840, "Seam color", "2"}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.title);
    auto* tool = dynamic_cast<CFilterFrameTool*>(Run(row.id));
    ASSERT_TRUE(tool);
    auto* dlg = dynamic_cast<CFilterFrameDlg*>(tool->m_pDialog.get());
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), row.title);
    EXPECT_EQ(dlg->m_pValue->m_pEdit->text(), row.value);
    EXPECT_FALSE(dlg->m_pPreview->isChecked());
    EXPECT_TRUE(dlg->m_pOK->isEnabled());
  }
}

TEST_F(FilterFrameDlgTest, GaussianSliderPreviewOkAndCancel)
{
  auto* tool = static_cast<CGaussianBlurTool*>(Run(20029));
  auto* dlg = static_cast<CGaussianBlurDlg*>(tool->m_pDialog.get());
  dlg->m_pSlider->setValue(30);
  EXPECT_EQ(tool->m_settings.nRadius, 30);
  // Counted after setValue, so the repaint below has to come from the mouse release and not from
  // the change of value.
  size_t before = Invalidations();
  QTest::mouseRelease(dlg->m_pSlider, Qt::LeftButton);
  EXPECT_GT(Invalidations(), before) << "a release in the dialog repaints";
  before = Invalidations();
  dlg->m_pPreview->click();
  EXPECT_FALSE(tool->m_settings.bPreview);
  EXPECT_GT(Invalidations(), before);

  Shots<CGaussianBlurDlg>([&] { return std::make_unique<CGaussianBlurDlg>(*tool); }, "gaussian_blur");

  // Serves twice: Cancel must leave these bytes as they are, and so the later OK can be compared
  // with the same copy.
  const std::vector<BYTE> before8 = ImageBytes(*m_grey);
  dlg->m_pCancel->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_TRUE(Called("PostToolCommand 745"));
  EXPECT_EQ(ImageBytes(*m_grey), before8);

  tool = static_cast<CGaussianBlurTool*>(Run(20029));
  dlg = static_cast<CGaussianBlurDlg*>(tool->m_pDialog.get());
  dlg->m_pSlider->setValue(5);
  // Cancel has already logged command 745, so without this the last check would pass on the old
  // entry.
  m_bench.Host().m_calls.clear();
  dlg->m_pOK->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_NE(ImageBytes(*m_grey), before8);
  EXPECT_TRUE(Called("PostToolCommand 745"));
}

TEST_F(FilterFrameDlgTest, ModeValuesAreCheckedAndRepaintOnlyWithPreview)
{
  auto* tool = static_cast<CBlurTool*>(Run(32843));
  auto* dlg = static_cast<CBlurDlg*>(tool->m_pDialog.get());
  QLineEdit* edit = dlg->m_pValue->m_pEdit;
  // The arrows stop at 7, typing reaches 10.
  QWidget* up = GetDlgItem(dlg, 1105);
  ASSERT_TRUE(up);
  // Nine clicks from the starting 1 would give 10 if the arrows shared the limit for typed values.
  for (int i = 0; i < 9; ++i)
    QTest::mouseClick(up, Qt::LeftButton);
  EXPECT_EQ(edit->text(), "7");
  size_t before = Invalidations();
  edit->setText("9");
  EXPECT_EQ(tool->m_settings.nMode, 9);
  EXPECT_EQ(Invalidations(), before) << "Preview off: no repaint";
  dlg->m_pPreview->click();
  EXPECT_TRUE(tool->m_settings.bPreview);
  before = Invalidations();
  dlg->m_pOutline->click();
  EXPECT_TRUE(tool->m_settings.bOutline);
  EXPECT_GT(Invalidations(), before);
  // 11 is over the typed limit of 10: one message box appears and the setting keeps the last good
  // value, 9.
  edit->setText("11");
  EXPECT_EQ(tool->m_settings.nMode, 9) << "refused";
  ASSERT_EQ(m_dialogs.BoxTexts().size(), 1u);
  EXPECT_EQ(m_dialogs.BoxTexts()[0], "Please enter an integer between 1 and 10.");
  // OK with the refused value keeps the dialog open and changes nothing.
  const std::vector<BYTE> pixels = ImageBytes(*m_grey);
  // OK goes by what the field holds, not by the 9 still stored in the settings, so the refused
  // text blocks it.
  dlg->m_pOK->click();
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(ImageBytes(*m_grey), pixels);

  // This Run deletes the blur tool, so tool, dlg and edit must not be used below.
  auto* seam = static_cast<CSeamColorTool*>(Run(32840));
  auto* seamDlg = static_cast<CSeamColorDlg*>(seam->m_pDialog.get());
  seamDlg->m_pValue->m_pEdit->setText("0");
  EXPECT_EQ(seam->m_settings.nSize, 0) << "0 can be typed";
  seamDlg->m_pSoft->click();
  EXPECT_FALSE(seam->m_settings.bSoft);
}

TEST_F(FilterFrameDlgTest, OkFollowsTheLayerAndBringsTheCommandBack)
{
  auto* tool = static_cast<CDeleteNoiseTool*>(Run(32839));
  auto* dlg = static_cast<CDeleteNoiseDlg*>(tool->m_pDialog.get());
  // Layer 2 is the indexed one and layer 1 is the second grey one; the open dialog has to follow
  // each change.
  m_bench.Host().SetActiveLayer(m_bench.Host().Doc(), 2, TRUE);
  EXPECT_FALSE(dlg->m_pOK->isEnabled());
  m_bench.Host().SetActiveLayer(m_bench.Host().Doc(), 1, TRUE);
  EXPECT_TRUE(dlg->m_pOK->isEnabled());
  dlg->m_pAverage->click();
  EXPECT_FALSE(tool->m_settings.bAverage);
  dlg->m_pValue->m_pEdit->setText("10");

  Shots<CDeleteNoiseDlg>([&] { return std::make_unique<CDeleteNoiseDlg>(*tool); }, "delete_noise");

  // The tool was started on m_grey, but m_other is active by now, so the two copies show which
  // layer OK really works on.
  const std::vector<BYTE> grey = ImageBytes(*m_grey);
  const std::vector<BYTE> other = ImageBytes(*m_other);
  dlg->m_pOK->click();
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(ImageBytes(*m_grey), grey) << "the dialog's layer is the active one";
  EXPECT_NE(ImageBytes(*m_other), other);
  // The tool's own command is posted again, so the filter comes back for another go, whereas
  // ending it posts 745.
  EXPECT_EQ(LastCall(), "PostToolCommand 32839");

  // Esc (the shared Cancel) ends the tool.
  auto* seam = static_cast<CSeamColorTool*>(Run(32840));
  auto* seamDlg = static_cast<CSeamColorDlg*>(seam->m_pDialog.get());
  QTest::keyClick(seamDlg, Qt::Key_Escape);
  EXPECT_FALSE(seamDlg->isVisible());
  EXPECT_EQ(LastCall(), "PostToolCommand 745");
}

TEST_F(FilterFrameDlgTest, SeamListsBackAndTheGreyLayersSorted)
{
  auto* seam = static_cast<CSeamColorTool*>(Run(32840));
  auto* dlg = static_cast<CSeamColorDlg*>(seam->m_pDialog.get());
  QStringList items;
  for (int i = 0; i < dlg->m_pList->count(); ++i)
    items << dlg->m_pList->item(i)->text();
  // Back stays first and is not sorted in with the titles; the indexed layer is missing.
  EXPECT_EQ(items, (QStringList{"Back", "Alpha", "Zeta"}));
  EXPECT_TRUE(dlg->m_pList->item(0)->isSelected());
  // This dialog has no Cancel button, which leaves Esc as the way to cancel it.
  EXPECT_FALSE(dlg->m_pCancel);
  Shots<CSeamColorDlg>([&] { return std::make_unique<CSeamColorDlg>(*seam); }, "seam_color");
  // Comes after the seam pictures because Run deletes the seam tool they are built on.
  auto* blur = static_cast<CBlurTool*>(Run(32843));
  Shots<CBlurDlg>([&] { return std::make_unique<CBlurDlg>(*blur); }, "blur");
}
