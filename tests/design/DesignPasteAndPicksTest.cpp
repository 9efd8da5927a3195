// Edit > Paste of the design view waits for the paste tool, and making a
// layer active ends the view's pick modes, so clicks go to the tool again.
#include "imaging/PaintContext.h"
#include "imaging/PaintTool.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CommandIds.h"
#include "platform/gui/WinInput.h"
#include "design/ColorReadout.h"
#include "design/DesignClipboard.h"
#include "shell/ToolCommands.h"
#include "tests/shell/DesignFixture.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT ID_SELECT_ALL = 32941;

class CLoggingTool : public CPaintTool
{
public:
  explicit CLoggingTool(std::vector<std::string>* log) : m_log(log) {}
  void OnLButtonDown(UINT, int x, int y) override
  {
    m_log->push_back("LDown " + std::to_string(x) + " " + std::to_string(y));
  }

private:
  std::vector<std::string>* m_log;
};

// What the installed paste tool factory was handed.
struct PASTECALL
{
  CTiledImage* image = nullptr;
  CTiledImage* mask = nullptr;
  int calls = 0;
};
PASTECALL g_paste;

void RecordPaste(COstrelView*, CTiledImage* image, CTiledImage* mask, POINT, POINT)
{
  g_paste.image = image;
  g_paste.mask = mask;
  ++g_paste.calls;
}

class DesignPasteAndPicksTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    SetPasteToolFactory(nullptr);
    g_paste = PASTECALL();
    DesignFixture::TearDown();
  }

  COstrelView* OpenShown(const std::string& path) { return DesignFixture::OpenShown(path, 600, 550); }

  CPaintTool* UseLoggingTool()
  {
    g_paintContext.DeleteCurrentTool();
    g_paintContext.m_pTool = new CLoggingTool(&m_log);
    return g_paintContext.m_pTool;
  }

  std::vector<std::string> m_log;
};

} // namespace

// Without a paste tool, Paste would end the selection and the current tool
// and paste nothing: it stays disabled, and the selection and the tool stay.
// Once the paste tool is installed, it hands the tool the internal copy.
TEST_F(DesignPasteAndPicksTest, PasteWaitsForThePasteTool)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenShown(WritePattern("paste.bmp", 24, 0));
  ASSERT_NE(view, nullptr);
  COstrelDoc* doc = view->GetDocument();
  ASSERT_TRUE(Frame()->SendCommand(ID_SELECT_ALL));
  ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_COPY));
  ASSERT_TRUE(ClipboardHasBitmap());
  ASSERT_NE(m_app->m_pClipImage, nullptr);
  CPaintTool* tool = UseLoggingTool();

  // As a build without the selection tools' pages, which install the tool.
  SetPasteToolFactory(nullptr);
  EXPECT_FALSE(Frame()->SendCommand(ID_EDIT_PASTE));
  EXPECT_TRUE(m_app->m_bRegionValid);
  EXPECT_NE(doc->m_pSelectionMask, nullptr);
  EXPECT_EQ(g_paintContext.m_pTool, tool);
  EXPECT_TRUE(m_boxes.empty());

  SetPasteToolFactory(&RecordPaste);
  EXPECT_TRUE(Frame()->SendCommand(ID_EDIT_PASTE));
  EXPECT_EQ(g_paste.calls, 1);
  EXPECT_EQ(g_paste.image, m_app->m_pClipImage);
  EXPECT_EQ(g_paste.mask, m_app->m_pClipMask);
  EXPECT_FALSE(m_app->m_bRegionValid);
  EXPECT_EQ(g_paintContext.m_pTool, nullptr) << "the paste tool's factory makes the new tool";
}

// The paste tool works on the internal copy itself: a new copy, which frees
// the old pair, ends the running paste first; another tool stays.
TEST_F(DesignPasteAndPicksTest, ANewCopyEndsTheRunningPaste)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenShown(WritePattern("recopy.bmp", 24, 0));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(Frame()->SendCommand(ID_SELECT_ALL));
  ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_COPY));
  SetPasteToolFactory([](COstrelView*, CTiledImage*, CTiledImage*, POINT, POINT) {
    g_paintContext.DeleteCurrentTool();
    g_paintContext.m_pTool = new CLoggingTool(nullptr);
    g_paintContext.m_pTool->m_nCommandID = static_cast<int>(ID_EDIT_PASTE);
  });
  ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_PASTE));
  ASSERT_NE(g_paintContext.m_pTool, nullptr);

  ASSERT_TRUE(Frame()->SendCommand(ID_SELECT_ALL));
  ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_COPY));
  EXPECT_EQ(g_paintContext.m_pTool, nullptr);

  CPaintTool* other = UseLoggingTool();
  ASSERT_TRUE(Frame()->SendCommand(ID_SELECT_ALL));
  ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_COPY));
  EXPECT_EQ(g_paintContext.m_pTool, other);
}

// A pick started on one layer ends when another layer becomes active: the
// protect-colour pick cannot run on a 24-bit layer, and the palette entry the
// highlight blinks goes back into the layer it was taken from.
TEST_F(DesignPasteAndPicksTest, MakingALayerActiveEndsThePickModes)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenShown(WritePattern("picks.bmp", 8, 2));
  ASSERT_NE(view, nullptr);
  COstrelDoc* doc = view->GetDocument();
  doc->AddLayer(Pattern(40, 30, 24, 5).release(), FALSE);
  doc->AddLayer(Pattern(40, 30, 8, 9).release(), FALSE);
  ASSERT_EQ(doc->m_nLayerCount, 3);
  ASSERT_EQ(doc->GetActiveLayerIndex(), 0);
  UseLoggingTool();
  CTiledImage* first = view->GetActiveLayer();
  POINT c;
  view->ImageToClient(4, 3, &c, first);

  // The palette's Protected color button starts the protect-colour pick on
  // the 8-bit layer, which takes the clicks; the 24-bit layer made active
  // ends it.
  ApplyProtectColorButton(Frame(), 630, TRUE);
  ASSERT_EQ(view->m_nModeFlags & 0xF, 2);
  doc->SetActiveLayer(1, TRUE);
  EXPECT_EQ(view->m_nModeFlags & 0xF, 0);
  view->OnLButtonDown(MK_LBUTTON, c.x, c.y);
  EXPECT_EQ(m_log, (std::vector<std::string>{"LDown " + std::to_string(c.x) + " " + std::to_string(c.y)}));

  // The palette-entry highlight, from one 8-bit layer to the other.
  doc->SetActiveLayer(0, TRUE);
  const std::vector<RGBQUAD> palette(first->m_pPalette, first->m_pPalette + 256);
  CTiledImage* third = doc->m_aLayers[2];
  const std::vector<RGBQUAD> thirdPalette(third->m_pPalette, third->m_pPalette + 256);
  view->BeginPaletteEntryPick();
  ASSERT_EQ(view->m_nModeFlags & 0xF, 4);
  view->ShowPointerReadout(0, c.x, c.y);
  ASSERT_NE(view->m_nSavedEntryIndex, -1);
  doc->SetActiveLayer(2, TRUE);
  EXPECT_EQ(view->m_nModeFlags & 0xF, 0);
  EXPECT_EQ(view->m_nSavedEntryIndex, -1);
  EXPECT_EQ(0, std::memcmp(first->m_pPalette, palette.data(), 256 * sizeof(RGBQUAD))) << "the blinked entry is back";
  // Alt released later leaves the new layer's palette alone.
  view->OnSysKeyUp(VK_MENU, 1, 0xC038);
  EXPECT_EQ(0, std::memcmp(third->m_pPalette, thirdPalette.data(), 256 * sizeof(RGBQUAD)));
}

// The colour readout of the fore/back pick: the two swatches, a box in the
// colour under the pointer with its palette index in it, then the text.
TEST_F(DesignPasteAndPicksTest, TheColourReadoutShowsSwatchesTheColourAndTheIndex)
{
  ASSERT_TRUE(Start());
  COstrelView* view = OpenShown(WritePattern("readout.bmp", 8, 2));
  ASSERT_NE(view, nullptr);
  CTiledImage* layer = view->GetActiveLayer();
  layer->SetPixelRaw(7, 4, 3);
  layer->m_pPalette[7] = RGBQUAD{30, 20, 200, 0}; // dark red: the index in white
  m_app->m_crForeColor = RGB(0, 255, 0);
  m_app->m_crBackColor = RGB(0, 0, 255);
  view->m_nModeFlags |= 1;
  POINT c;
  view->ImageToClient(4, 3, &c, layer);
  view->ShowPointerReadout(0, c.x, c.y);
  CColorReadout* box = StatusColorReadout(&Frame()->m_wndStatusBar);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->isVisible());
  const QImage shot = box->grab().toImage();
  if (const char* folder = std::getenv("ORVO_SHOT_DIR"))
    shot.save(QString("%1/colour_readout.png").arg(folder));
  EXPECT_EQ(shot.pixelColor(12, 5), QColor(0, 255, 0));   // fore
  EXPECT_EQ(shot.pixelColor(55, 14), QColor(0, 0, 255));  // back, below the fore
  EXPECT_EQ(shot.pixelColor(75, 10), QColor(200, 20, 30)); // the colour
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(192, 192, 192));
  int white = 0;
  for (int y = 3; y < 16; ++y)
    for (int x = 100; x < 140; ++x)
      white += shot.pixelColor(x, y).lightness() > 200;
  EXPECT_GT(white, 3) << "the index 7 is written in the box";
  EXPECT_EQ(box->Readout().index, 7);
  // Out of the pick mode the readout goes.
  view->m_nModeFlags &= ~0xF;
  view->ShowPointerReadout(0, c.x, c.y);
  EXPECT_FALSE(box->isVisible());
}

// The Edit menu with Paste disabled (no paste tool) while the clipboard holds
// a copy, in each language.
TEST_F(DesignPasteAndPicksTest, PicturesInEachLanguage)
{
  const char* folder = std::getenv("ORVO_SHOT_DIR");
  if (!folder)
    GTEST_SKIP() << "ORVO_SHOT_DIR not set";
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    // The program takes its language from the profile as it starts.
    WritePrivateProfileString("General", "Language", std::to_string(language).c_str(), ProfileFile().c_str());
    ASSERT_TRUE(Start());
    COstrelView* view = OpenShown(WritePattern("menu.bmp", 24, 0));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame()->SendCommand(ID_SELECT_ALL));
    ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_COPY));
    QList<QAction*> menus = Frame()->menuBar()->actions();
    ASSERT_GT(menus.size(), 1);
    QMenu* edit = menus[1]->menu();
    ASSERT_NE(edit, nullptr);
    edit->popup(Frame()->mapToGlobal(QPoint(60, 40)));
    QApplication::processEvents();
    const std::string path = std::string(folder) + "/edit_menu_paste_" + names[language] + ".png";
    EXPECT_TRUE(edit->grab().save(QString::fromStdString(path))) << path;
    edit->hide();
    m_app->CloseAllDocuments(TRUE);
    Stop();
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}
