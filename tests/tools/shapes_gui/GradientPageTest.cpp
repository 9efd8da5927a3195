// The gradient page (213) and Change Palette (215) in the running program:
// each gradient command makes its tool with the page, the command list keeps
// one set per command, Change Palette ramps the layer's range, and pictures
// of the page and the dialog in the three languages (written to
// $ORVO_SHOT_DIR when it is set).
#include "fileio/ImageFile.h"
#include "imaging/ToolFactory.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CurveCtrl.h"
#include "shell/ToolCommands.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tools/shapes/GradientTemplate.h"
#include "tools/shapes/GradientTools.h"
#include "tools/shapes/ShapeTools.h"
#include "tools/shapes/gui/ChangePaletteDlg.h"
#include "tools/shapes/gui/GradientPage.h"
#include "tools/shapes/gui/ShapeToolPages.h"
#include "workbench/MyFileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Without ORVO_SHOT_DIR this returns at once, and the calling test then only proves that the
// widget can be built.
void GradientShot(QWidget& w, const std::string& name)
{
  const char* dir = std::getenv("ORVO_SHOT_DIR");
  if (!dir)
    return;
  // The size hint is raised to at least 200 x 80, each side on its own: a hint of 150 x 300 gives
  // 200 x 300.
  w.resize(w.sizeHint().expandedTo(QSize(200, 80)));
  w.show();
  QApplication::processEvents();
  w.grab().save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

// An 8-bit grey BMP of w x h with pixel (x, y) = (x * 7 + y * 13) % 256.
void WriteGreyBmp(const std::string& path, int w, int h)
{
  // BMP rows are padded to a multiple of four bytes: a width of 30 gives 33 & ~3 = 32.
  const int stride = (w + 3) & ~3;
  // File header, info header and 256 palette entries of four bytes make 1078 bytes before the
  // pixels. For 30 x 20 the size is 1078 + 32 * 20 = 1718.
  const std::uint32_t offset = 14 + 40 + 1024, size = offset + static_cast<std::uint32_t>(stride * h);
  std::vector<unsigned char> b;
  // Appends the low bytes of v, lowest first, as BMP stores its numbers: put(1078, 4) adds 0x36,
  // 0x04, 0, 0.
  const auto put = [&b](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
      b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  b.push_back('B');
  b.push_back('M');
  put(size, 4), put(0, 4), put(offset, 4);
  put(40, 4), put(static_cast<std::uint32_t>(w), 4), put(static_cast<std::uint32_t>(h), 4), put(1, 2), put(8, 2);
  put(0, 4), put(static_cast<std::uint32_t>(stride * h), 4), put(2835, 4), put(2835, 4), put(256, 4), put(0, 4);
  // Equal blue, green and red make entry i the grey i: 5 becomes 0x050505, with the fourth byte 0.
  for (std::uint32_t i = 0; i < 256; ++i)
    put(i | i << 8 | i << 16, 4);
  // A positive height in the header means that the bottom row is stored first, so y runs downwards
  // in value. Bytes past the width are padding. Pixel (29, 19) gets (203 + 247) % 256 = 194.
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < stride; ++x)
      b.push_back(x < w ? static_cast<unsigned char>((x * 7 + y * 13) % 256) : 0);
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // when a caller loads it.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class GradientPageTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The template tests read BMP files from disk and need the loader in place.
    InstallImageFileLoader();
    RegisterShapeTools();
    RegisterShapeToolPages();
    m_layer = MakeFixture(8, 120, 90);
    m_bench.SetLayers({m_layer.get()});
    m_bench.App().AllocateScreenBuffer(1 << 22);
  }
  void TearDown() override
  {
    // The tool is deleted before the factories are reset and before the members it works with are
    // destroyed.
    g_paintContext.DeleteCurrentTool();
    ResetToolPageFactories();
    ResetToolFactories();
    SetStringLanguage(LANGUAGE_ENGLISH);
  }
  // All the gradient tools share one page class, so only the tool's type is a parameter. Either
  // half is null when the command did not give the expected type.
  template <class Tool> std::pair<Tool*, CCmdGradientProperty*> Run(UINT id)
  {
    CPaintTool* tool = RunToolCommand(id, [](BOOL) {});
    auto* t = dynamic_cast<Tool*>(tool);
    auto* p = tool ? dynamic_cast<CCmdGradientProperty*>(tool->GetPage()) : nullptr;
    return {t, p};
  }

  CToolBench m_bench;
  std::unique_ptr<CTiledImage> m_layer;
};
} // namespace

TEST_F(GradientPageTest, EachCommandMakesItsToolAndPage)
{
  auto [linear, linearPage] = Run<CGradientTool>(710);
  ASSERT_TRUE(linear && linearPage);
  linearPage->m_pStyle->setCurrentIndex(GRADIENT_STYLE_TEMPLATE);
  // isHidden reads the widget's own flag, so it gives an answer although the page has not been
  // shown.
  EXPECT_TRUE(linearPage->m_pFixPosition->isHidden()); // never for the linear tool
  EXPECT_FALSE(linearPage->m_apTemplate[0]->isHidden());
  EXPECT_TRUE(linearPage->m_apTemplate[3]->isHidden()); // no template to invert
  auto [free, freePage] = Run<CFreeGradientTool>(20013);
  ASSERT_TRUE(free && freePage);
  // The style the linear tool left in the profile; this tool shows the box.
  EXPECT_EQ(freePage->m_pStyle->currentIndex(), GRADIENT_STYLE_TEMPLATE);
  EXPECT_FALSE(freePage->m_pFixPosition->isHidden());
  // The box belongs to the template style: it showed a moment ago and has to go when the style
  // changes.
  freePage->m_pStyle->setCurrentIndex(GRADIENT_STYLE_GRADIENT);
  EXPECT_TRUE(freePage->m_pFixPosition->isHidden());
  auto [ring, ringPage] = Run<CGradient2Tool>(20030);
  ASSERT_TRUE(ring && ringPage);
  // 8-bit layer: the Palette button works; a 24-bit layer disables it.
  EXPECT_TRUE(ringPage->m_pPalette->isEnabled());
  auto rgb = MakeFixture(24, 60, 40);
  m_bench.SetLayers({rgb.get()});
  // The command runs again after the layer is swapped, so the button is judged on a page made for
  // the 24-bit layer.
  auto [ring2, rgbPage] = Run<CGradient2Tool>(20030);
  ASSERT_TRUE(rgbPage);
  EXPECT_FALSE(rgbPage->m_pPalette->isEnabled());
}

TEST_F(GradientPageTest, DarkenAndBackRestoresTheOverlaidSet)
{
  auto [tool, page] = Run<CGradientTool>(710);
  ASSERT_TRUE(page);
  // Dither 9 and a curve of three points both differ from Darken's own 2 and two points, so a set
  // that leaked from one command to the other would show.
  page->m_pDither->setValue(9);
  const POINT bent[3] = {{0, 20}, {50, 30}, {100, 100}};
  page->m_pCurve->SetPoints(bent, 3);
  page->m_pCommand->setCurrentIndex(GRADIENT_DARKEN);
  EXPECT_EQ(tool->m_state.m_settings.nCommand, GRADIENT_DARKEN);
  EXPECT_EQ(page->m_pDither->value(), 2);
  EXPECT_EQ(page->m_pCurve->GetCount(), 2);
  page->m_pCommand->setCurrentIndex(GRADIENT_OVERLAID);
  EXPECT_EQ(page->m_pDither->value(), 9);
  EXPECT_EQ(page->m_pCurve->GetCount(), 3);
  // The controls alone are not enough: the tool's settings must have the bent curve back too, with
  // its middle point at 30.
  EXPECT_EQ(tool->m_state.m_settings.curve[1].y, 30);
}

TEST_F(GradientPageTest, ChangePaletteFillsTheRangeAndLimitsLen)
{
  auto [tool, page] = Run<CGradientTool>(710);
  ASSERT_TRUE(page);
  m_bench.App().m_crForeColor = RGB(255, 0, 0);
  m_bench.App().m_crBackColor = RGB(0, 0, 255);
  CToolDialogs dialogs;
  // The answer is registered first because OnPalette returns only after its dialog has closed.
  dialogs.Answer<CChangePaletteDlg>([](CChangePaletteDlg& dlg) {
    dlg.m_pBegin->setValue(10);
    dlg.m_pLen->setValue(50);
  });
  page->OnPalette();
  EXPECT_EQ(m_bench.App().m_nForeIndex, 10);
  // The range includes its first entry, so the last one is 10 + 50 - 1 = 59.
  EXPECT_EQ(m_bench.App().m_nBackIndex, 59);
  EXPECT_EQ(m_layer->m_nSepType, 3);
  EXPECT_EQ(m_layer->m_aSepRange[0].first, 10);
  EXPECT_EQ(m_layer->m_aSepRange[0].count, 50);
  EXPECT_EQ(tool->m_state.m_settings.nPaletteBegin, 10);
  // The ramp starts at the foreground colour, pure red here. The bound leaves a little room for
  // rounding.
  EXPECT_GE(m_layer->m_pPalette[10].rgbRed, 250);

  // The second half drives the dialog without running it. The members are set before OnInitDialog,
  // which carries them into the controls.
  CChangePaletteDlg dlg;
  dlg.m_nBegin = 0;
  dlg.m_nLen = 100;
  dlg.OnInitDialog();
  // Begin and Len together may not exceed 255, so moving Begin to 200 cuts Len from 100 to 55. The
  // spin box and m_nLen have to agree.
  dlg.m_pBegin->setValue(200);
  EXPECT_EQ(dlg.m_pLen->value(), 55);
  EXPECT_EQ(dlg.m_nLen, 55);
}

TEST_F(GradientPageTest, ChangePaletteRefusesARangePastThePalette)
{
  // From Begin 254 on the rule leaves fewer than two entries: OK is refused.
  const struct
  {
    int begin;
    bool accepted;
    int len;
  } cases[] = {{253, true, 2}, {254, false, 1}, {255, false, 0}};
  // Len is cut to 255 - Begin, which gives 2, 1 and 0. Two is the smallest length that OK takes.
  for (const auto& c : cases)
  {
    // A new recorder for each case keeps the box texts of one case out of the next.
    CToolDialogs dialogs;
    CChangePaletteDlg dlg;
    dlg.OnInitDialog();
    dlg.m_pBegin->setValue(c.begin);
    dlg.accept();
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.begin;
    EXPECT_EQ(dlg.m_nLen, c.len) << c.begin;
    EXPECT_EQ(dialogs.BoxTexts(), c.accepted ? std::vector<std::string>{}
                                             : std::vector<std::string>{"Please enter an integer between 2 and 255."})
        << c.begin;
  }
  // A dialog closed on such a range changes neither the page nor the layer.
  auto [tool, page] = Run<CGradientTool>(710);
  ASSERT_TRUE(page);
  // A copy, not a reference: the entry has to be compared with its value from before the dialog.
  const RGBQUAD last = m_layer->m_pPalette[255];
  CToolDialogs dialogs;
  dialogs.Answer<CChangePaletteDlg>([](CChangePaletteDlg& d) { d.m_pBegin->setValue(255); });
  page->OnPalette();
  // Begin 0 and length 255 are the values the page started with, so nothing from the refused
  // dialog has reached the tool.
  EXPECT_EQ(tool->m_state.m_settings.nPaletteBegin, 0);
  EXPECT_EQ(tool->m_state.m_settings.nPaletteLen, 255);
  EXPECT_NE(m_layer->m_nSepType, 3);
  EXPECT_EQ(std::memcmp(&m_layer->m_pPalette[255], &last, sizeof last), 0);
}

TEST_F(GradientPageTest, CursorOverThePageClearsTheStatusText)
{
  auto [tool, page] = Run<CFreeGradientTool>(20013);
  ASSERT_TRUE(page);
  // Some text has to be there first, or the check could not tell clearing from doing nothing.
  m_bench.Host().SetStatusText("dx = 1.00");
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(page, &enter);
  // The cleared status is a single blank, not an empty string.
  EXPECT_EQ(m_bench.Host().Status(), " ");
}

TEST_F(GradientPageTest, TemplateButtonsShowFourDifferentPictures)
{
  auto [tool, page] = Run<CGradientTool>(710);
  ASSERT_TRUE(page);
  std::vector<QImage> pictures;
  for (QToolButton* b : page->m_apTemplate)
  {
    EXPECT_TRUE(b->text().isEmpty());
    ASSERT_FALSE(b->icon().isNull());
    // All icons are drawn at the same size, so a difference between two images lies in their
    // content.
    pictures.push_back(b->icon().pixmap(16, 16).toImage());
  }
  // Starting j after i compares each pair once: six pairs for four buttons.
  for (std::size_t i = 0; i < pictures.size(); ++i)
    for (std::size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
}

TEST_F(GradientPageTest, MoveTogetherMenuShowsTheCheckAndAnswersItsItem)
{
  auto [ring, page] = Run<CGradient2Tool>(20030);
  ASSERT_TRUE(ring);
  CGradientMenuDlg owner(*ring);
  for (const bool checked : {true, false})
  {
    QString title, item;
    // Starts as the opposite of the expected state, so the check fails if the timer never gets to
    // read the menu.
    bool checkable = false, shownChecked = !checked;
    // Inside the menu's own loop: read it, then pick the item with Return or
    // leave with Esc, as the keyboard does.
    int count = 0;
    // Track blocks until the menu closes, so the reader is queued beforehand and runs inside the
    // menu's loop.
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu)
        return;
      title = menu->title();
      count = static_cast<int>(menu->actions().size());
      QAction* a = menu->actions().value(0);
      if (a)
      {
        item = a->text();
        checkable = a->isCheckable();
        shownChecked = a->isChecked();
        // Return triggers the active item, and a menu that has just opened need not have one.
        menu->setActiveAction(a);
      }
      QKeyEvent key(QEvent::KeyPress, checked ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(menu, &key);
    });
    const UINT picked = owner.Track({40, 40}, checked ? TRUE : FALSE);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(title, "Gradient");
    EXPECT_EQ(item, "Move together");
    EXPECT_TRUE(checkable);
    EXPECT_EQ(shownChecked, checked);
    // Return gives the item's command and Esc gives 0, so one pass covers a choice and the other a
    // cancelled menu.
    EXPECT_EQ(picked, checked ? CGradient2Tool::kMoveTogether : 0u);
  }
}

TEST_F(GradientPageTest, LoadTemplateDialogLoadsTheChosenFile)
{
  auto [tool, page] = Run<CFreeGradientTool>(20013);
  ASSERT_TRUE(page);
  page->m_pStyle->setCurrentIndex(GRADIENT_STYLE_TEMPLATE);
  const std::string path = m_bench.Folder() + "/grey.bmp";
  // Unequal sides let the size check below notice swapped dimensions.
  WriteGreyBmp(path, 30, 20);
  CToolDialogs dialogs;
  dialogs.Answer<CMyFileDialog>([&](CMyFileDialog& dlg) {
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Load Template");
    EXPECT_EQ(dlg.nameFilters().size(), 4);
    EXPECT_TRUE(dlg.selectedNameFilter().startsWith("All Type"));
    dlg.selectFile(QString::fromStdString(path));
  });
  page->OnLoadTemplate();
  EXPECT_EQ(dialogs.m_dialogs, std::vector<std::string>{"CMyFileDialog"});
  CTiledImage* loaded = tool->m_state.Template();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_nWidth, 30);
  EXPECT_EQ(loaded->m_nHeight, 20);
  EXPECT_FALSE(page->m_apTemplate[3]->isHidden()); // invert offered now
  // Cancel keeps the template.
  dialogs.Answer(QDialog::Rejected);
  page->OnLoadTemplate();
  // Comparing the pointers shows that the same image is still in place, not a reloaded copy.
  EXPECT_EQ(tool->m_state.Template(), loaded);
}

TEST_F(GradientPageTest, PicturesInEachLanguage)
{
  const std::pair<int, const char*> languages[] = {
      {LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN"}, {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW"}};
  for (const auto& [language, suffix] : languages)
  {
    // Set before the page and the dialog are made, as both take their texts while being built.
    SetStringLanguage(language);
    auto [tool, page] = Run<CFreeGradientTool>(20013);
    ASSERT_TRUE(page);
    GradientShot(*page, std::string("gradient_page_") + suffix);
    page->m_pStyle->setCurrentIndex(GRADIENT_STYLE_TEMPLATE);
    // With a template, so that all four template buttons show.
    const std::string path = m_bench.Folder() + "/shot.bmp";
    WriteGreyBmp(path, 40, 30);
    // Loads through the tool's state and goes round the page, so the page has to be brought up to
    // date by the Repaint that follows.
    tool->m_state.OnLoadTemplate(path.c_str());
    page->Repaint();
    GradientShot(*page, std::string("gradient_page_template_") + suffix);
    CChangePaletteDlg dlg;
    // The dialog is only photographed, not run, so its controls are set up by hand.
    dlg.OnInitDialog();
    GradientShot(dlg, std::string("change_palette_") + suffix);
  }
}
