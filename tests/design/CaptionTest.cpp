/*
 * Checks the caption text of a document window, first as a plain string and then in a running
 * shell. The string tests build a small layer in memory and pass it with a title, window number
 * and zoom to FormatFrameCaption, so they need no application. The window test opens a real
 * document and follows its caption into the main window's title, which changes with the child's
 * maximised state.
 */
#include "imaging/TiledImage.h"
#include "platform/gui/Splitter.h"
#include "design/ChildFrame.h"
#include "shell/MainFrame.h"
#include "design/OstrelDoc.h"
#include "design/OstrelView.h"
#include "tests/shell/ShellFixture.h"

#include <memory>

namespace {

std::unique_ptr<CTiledImage> Layer(int w, int h, int bits, int dpi = 300)
{
  auto img = std::make_unique<CTiledImage>();
  img->Create(w, h, static_cast<WORD>(bits), bits == 1 ? 0 : 0xFFFFFF);
  img->m_nDpi = dpi;
  // With repeat off the caption reads "Normal"; RepeatAndDrop turns it on itself.
  img->m_bRepeat = FALSE;
  return img;
}

std::string Caption(const std::string& title, const CTiledImage* layer, int zoom = 1, int window = 0)
{
  // The marker makes "leave the caption alone" (nullopt) differ from every title the tests expect.
  return FormatFrameCaption(title, window, true, layer, zoom).value_or("<unchanged>");
}

TEST(CaptionTest, LayerDetails)
{
  auto layer = Layer(1000, 1000, 8);
  EXPECT_EQ(Caption("Orvo1", layer.get()), "Orvo1: (1000 x 1000 : 977 KB )   (1:1)   : 8 bits    : Normal   DPI: 300");
  // Bits become whole bytes first, then the kilobytes round up: 8193 bits give 1024 bytes and 1
  // KB, 8200 bits give 1025 bytes and 2 KB.
  struct
  {
    int w, h, bits;
    const char* part;
  } sizes[] = {
    {2, 1, 24, ": (2 x 1 : 1 KB )"},
    {8193, 1, 1, ": (8193 x 1 : 1 KB )"},
    {8200, 1, 1, ": (8200 x 1 : 2 KB )"},
  };
  // The temporary layer lives until the end of the whole statement, so the raw pointer stays valid
  // during the call.
  for (const auto& s : sizes)
    EXPECT_NE(Caption("D", Layer(s.w, s.h, s.bits).get()).find(s.part), std::string::npos) << s.part;
  EXPECT_NE(Caption("D", Layer(8, 1, 1).get()).find(": 1 bit    :"), std::string::npos);
  EXPECT_NE(Caption("D", layer.get(), 4).find(" (4:1) "), std::string::npos);
  // A negative zoom means reduction, so -4 swaps the ratio to 1:4.
  EXPECT_NE(Caption("D", layer.get(), -4).find(" (1:4) "), std::string::npos);
  // rfind from position 0 tests for a prefix: the window number follows the title, before the
  // details.
  EXPECT_EQ(Caption("D", layer.get(), 1, 2).rfind("D-2: (", 0), 0u);
}

TEST(CaptionTest, RepeatAndDrop)
{
  auto layer = Layer(10, 10, 8);
  layer->m_nRepeatType = 1;
  layer->m_nDropNum = 1;
  layer->m_nDropDen = 2;
  layer->m_bRepeat = TRUE;
  EXPECT_NE(Caption("D", layer.get()).find(" : Hor(1/2)   DPI: 300"), std::string::npos);
  // The drop is still 1/2 here, yet this type prints no fraction.
  layer->m_nRepeatType = 7;
  EXPECT_NE(Caption("D", layer.get()).find(" : XRot180   DPI"), std::string::npos);
  // The flag decides, not the type: type 1 printed "Hor" above but reads "Normal" once repeat is
  // off.
  layer->m_bRepeat = FALSE;
  layer->m_nRepeatType = 1;
  EXPECT_NE(Caption("D", layer.get()).find(" : Normal   DPI"), std::string::npos);
}

TEST(CaptionTest, JobsAndDesignsWithoutLayers)
{
  auto layer = Layer(10, 10, 8);
  EXPECT_EQ(Caption("Job1", layer.get()), "Job1");
  // Job titles lose the layer details but still take the window number.
  EXPECT_EQ(Caption("Job1", layer.get(), 1, 2), "Job1-2");
  EXPECT_EQ(Caption("/work/a.pjf", layer.get()), "/work/a.pjf");
  EXPECT_EQ(Caption("/work/a.ptf", layer.get()), "/work/a.ptf");
  EXPECT_NE(Caption("/work/a.PJF", layer.get()), "/work/a.PJF"); // only lower case counts
  // Without a layer the third argument decides: false gives no caption at all, true gives the bare
  // title.
  EXPECT_EQ(FormatFrameCaption("Orvo1", 0, false, nullptr, 1), std::nullopt);
  EXPECT_EQ(Caption("Orvo1", nullptr), "Orvo1");
}

TEST(CaptionTest, LongTitlesAreCut)
{
  std::string title(5000, 'x');
  auto layer = Layer(10, 10, 8);
  std::string caption = Caption(title, layer.get());
  EXPECT_EQ(caption.size(), MAX_CAPTION);
  EXPECT_EQ(caption, title.substr(0, MAX_CAPTION));
  // Never inside a character.
  std::string wide;
  for (int i = 0; i < 600; ++i)
    wide += "图";
  caption = Caption("Job" + wide, layer.get());
  EXPECT_LE(caption.size(), MAX_CAPTION);
  // "Job" and each "图" in UTF-8 take three bytes, so a length not divisible by three would mean a
  // split character.
  EXPECT_EQ(caption.size() % 3, 0u);
}

class ChildFrameTest : public ShellFixture
{
};

TEST_F(ChildFrameTest, TheFramesCaptionFollowsTheLayerAndZoom)
{
  ASSERT_TRUE(Start());
  CMDIFrameWnd* main = m_app->m_pMainWnd;
  main->show(); // as start-up does, before any document opens
  m_app->m_nNewWidth = 1000;
  m_app->m_nNewHeight = 1000;
  m_app->m_nNewBits = 8;
  COstrelDoc* doc = m_app->NewImageDocument();
  ASSERT_NE(doc, nullptr);
  auto* view = static_cast<COstrelView*>(doc->GetFirstView());
  auto* frame = static_cast<CChildFrame*>(view->GetParentFrame());
  EXPECT_EQ(frame->GetCaption(), "Orvo1: (1000 x 1000 : 977 KB )   (1:1)   : 8 bits    : Normal   DPI: 300");
  EXPECT_TRUE(frame->GetStyle() & WS_MAXIMIZE);
  EXPECT_EQ(frame->m_wndSplitter->GetMaxRowCount(), 2);
  EXPECT_EQ(frame->m_wndSplitter->GetMaxColumnCount(), 2);
  EXPECT_EQ(view->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  view->m_nZoom = 4;
  // Setting m_nZoom directly does not refresh the title, so the test asks for it.
  frame->OnUpdateFrameTitle(TRUE);
  EXPECT_NE(frame->GetCaption().find("(4:1)"), std::string::npos);
  // The main window's caption carries the child's once: in brackets while
  // the child is maximised, as the document's title while it is not.
  EXPECT_EQ(main->windowTitle().toStdString(), "Orvo - [" + frame->GetCaption() + "]");
  frame->showNormal();
  EXPECT_EQ(main->windowTitle().toStdString(), "Orvo - Orvo1");
  frame->showMaximized();
  view->m_nZoom = 2;
  frame->OnUpdateFrameTitle(TRUE);
  EXPECT_EQ(main->windowTitle().toStdString(), "Orvo - [" + frame->GetCaption() + "]");

  // A design without active layer keeps its caption.
  std::string caption = frame->GetCaption();
  // The rename must not reach the caption, which keeps its old title and details.
  doc->m_nActiveLayer = -1;
  doc->SetTitle("Renamed");
  EXPECT_EQ(frame->GetCaption(), caption);

  m_app->OnNewJob();
  CDocument* job = m_app->GetDocTemplate(1)->GetDocuments().at(0);
  auto* jobFrame = static_cast<CChildFrame*>(job->GetFirstView()->GetParentFrame());
  EXPECT_EQ(jobFrame->GetCaption(), "Job1");
}

} // namespace
