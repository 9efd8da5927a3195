// The text tool on the real design view in the offscreen main window: the
// Text command adds the page, Draw shows the box and the green preview, a
// drag and Space go through the view's own mouse and key events; at every
// step the view shows what a fresh repaint shows (no XOR mark lost or left
// over), and nothing of the feedback stays once the tool ends. The view
// with the box and its preview goes to $ORVO_SHOT_DIR when it is set.
#include "imaging/AppState.h"
#include "imaging/PaintContext.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"
#include "tools/text/TextTool.h"
#include "tools/text/gui/TextPages.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <cstring>

namespace
{
using ViewReplay::PlayOnView;
using ViewReplay::Shot;

class TextViewTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
  // The view as shown equals the view repainted from scratch.
  static void ExpectAsRepainted(COstrelView* view, const char* step)
  {
    const QImage shown = Shot(view);
    view->Invalidate(TRUE);
    QApplication::processEvents();
    EXPECT_TRUE(shown == Shot(view)) << step;
  }
};

} // namespace

TEST_F(TextViewTest, BoxAndPreviewOnTheViewComeAndGoWholly)
{
  ASSERT_TRUE(Start());
  const std::string file = WritePattern("text.bmp", 24, 5, 320, 240);
  COstrelView* view = ViewReplay::ShowView(Frame(), Open(file));
  ASSERT_NE(view, nullptr);
  CTiledImage* layer = view->GetActiveLayer();
  const QImage plain = Shot(view);
  m_app->m_crForeColor = 0x2040E0;
  ASSERT_TRUE(Frame()->SendCommand(ID_TOOL_TEXT));
  QApplication::processEvents();
  auto* tool = dynamic_cast<CTextTool*>(g_paintContext.m_pTool);
  ASSERT_NE(tool, nullptr);
  auto* page = dynamic_cast<CCmdTextDlg*>(tool->GetPage());
  ASSERT_NE(page, nullptr);
  page->m_pText->setText(QString::fromUtf8("Orvo 织物"));
  std::memset(page->m_logFont.lfFaceName, 0, sizeof page->m_logFont.lfFaceName);
  std::strcpy(page->m_logFont.lfFaceName, "WenQuanYi Micro Hei");
  page->m_logFont.lfHeight = -28;
  page->m_pDraw->click();
  QApplication::processEvents();
  ASSERT_TRUE(tool->m_bActive);
  const QImage drawn = Shot(view);
  EXPECT_FALSE(drawn == plain);
  if (const char* dir = std::getenv("ORVO_SHOT_DIR"))
    drawn.save(QString("%1/text_box_view.png").arg(dir));
  ExpectAsRepainted(view, "after Draw");

  // Handle 1 dragged 30 pixels further out, then Space.
  const POINT h1 = tool->m_textBox.m_aPixels[1];
  POINT c1 = h1;
  view->ImageToClient(h1.x, h1.y, &c1, layer);
  const std::vector<BYTE> before = Pixels(layer);
  PlayOnView(view, Script().Move(c1.x, c1.y).Down(c1.x, c1.y).Move(c1.x + 15, c1.y).Move(c1.x + 30, c1.y).Up(c1.x + 30, c1.y));
  ExpectAsRepainted(view, "after the drag");
  PlayOnView(view, Script().Key(' '));
  QApplication::processEvents();
  EXPECT_NE(Pixels(layer), before);
  ExpectAsRepainted(view, "after Space");

  g_paintContext.DeleteCurrentTool();
  QApplication::processEvents();
  ExpectAsRepainted(view, "after the tool ended");
  m_app->m_undo.Undo();
  EXPECT_EQ(Pixels(layer), before);
}
