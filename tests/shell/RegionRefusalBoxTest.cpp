// The region tools' refusal on a real design view: a rectangle dragged over
// more than twice the layer is refused with a box that says so in the
// program's language. Pictures of the refusal boxes as the program shows
// them when ORVO_SHOT_DIR names a folder.
#include "imaging/PaintContext.h"
#include "platform/core/StringTable.h"
#include "tests/shell/DesignFixture.h"
#include "tests/support/LanguagePictures.h"
#include "tests/shell/ViewReplay.h"
#include "tools/selection/BoxSelectTools.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

using ViewReplay::PlayOnView;

class RegionRefusalBoxTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    SetStringLanguage(LANGUAGE_ENGLISH);
    DesignFixture::TearDown();
  }

  // Shows the box of string id as the program does, takes its picture and
  // closes it.
  static void SaveBoxPicture(int id, const QString& file)
  {
    const MessageBoxHook recording = SetMessageBoxHook(nullptr);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
        {
          poll.stop();
          EXPECT_TRUE(box->grab().save(file)) << file.toStdString();
          box->accept();
          return;
        }
    });
    poll.start(20);
    AfxMessageBox(id, MB_OK);
    SetMessageBoxHook(recording);
  }
};

TEST_F(RegionRefusalBoxTest, ARectangleOverTwiceTheLayerIsRefusedInWords)
{
  ASSERT_TRUE(Start());
  COstrelView* view = ViewReplay::ShowView(Frame(), Open(WritePattern("refuse.bmp", 8, 1, 20, 16)));
  ASSERT_NE(view, nullptr);
  COstrelDoc* doc = view->GetDocument();
  CToolHost fake;
  ViewReplay::MatchView(fake, view, view->GetActiveLayer());
  const struct
  {
    int language;
    const char* file;
    const char* text;
  } cases[] = {{LANGUAGE_ENGLISH, "en", "This region is too large."},
               {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN", "此区域太大。"},
               {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW", "此區域太大。"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.file);
    SetStringLanguage(c.language);
    m_boxes.clear();
    g_paintContext.DeleteCurrentTool();
    g_paintContext.m_pTool = new CMarqueeTool;
    m_app->m_bRegionValid = TRUE;
    // 46 pixels wide over a layer 20 wide.
    PlayOnView(view, Script().Drag(fake.ClientOf(-25, 2), fake.ClientOf(20, 4)));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text});
    EXPECT_EQ(doc->m_pSelectionMask, nullptr);
    if (const char* folder = PictureFolder())
      for (int id : {35, 36})
        SaveBoxPicture(id, QStringLiteral("%1/region_box_%2_%3.png").arg(folder).arg(id).arg(c.file));
  }
}

} // namespace
