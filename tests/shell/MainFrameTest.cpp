#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DocTemplate.h"
#include "shell/MainFrame.h"
#include "design/OstrelDoc.h"
#include "tests/support/LanguagePictures.h"
#include "tests/shell/ShellFixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <ctime>
#include <map>
#include <memory>

namespace {

class MainFrameTest : public ShellFixture
{
protected:
  CMainFrame* Frame() const { return static_cast<CMainFrame*>(m_app->m_pMainWnd); }
};

// The toolkit's own buttons and its date display speak the language of the
// setting, whatever the desktop's; a program ended gives the desktop's back.
TEST_F(MainFrameTest, TheToolkitsTextsFollowTheLanguageSetting)
{
  const QLocale desktop;
  struct
  {
    int language;
    const char* cancel;
    const char* save;
    QLocale::Language locale;
  } cases[] = {
    {LANGUAGE_CHINESE_SIMPLIFIED, "取消", "保存", QLocale::Chinese},
    {LANGUAGE_CHINESE_TRADITIONAL, "取消", "儲存", QLocale::Chinese},
    {LANGUAGE_ENGLISH, "Cancel", "Save", QLocale::English},
  };
  for (const auto& c : cases)
  {
    WritePrivateProfileString("General", "Language", std::to_string(c.language).c_str(), ProfileFile().c_str());
    ASSERT_TRUE(Start());
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.cancel))
      << c.language;
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QString::fromUtf8(c.save))
      << c.language;
    EXPECT_EQ(QLocale().language(), c.locale) << c.language;
    Stop();
    EXPECT_EQ(QLocale(), desktop);
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

// The print-job bars come with a job and go with the last one, whether a
// design remains or nothing does, and come back with the next job.
TEST_F(MainFrameTest, JobBarsGoWithTheLastJob)
{
  ASSERT_TRUE(Start());
  CMainFrame* frame = Frame();
  auto jobBarsShown = [frame] { return !frame->m_wndViewBar.isHidden() && !frame->m_wndPositionBar.isHidden(); };
  auto jobBarsHidden = [frame] { return frame->m_wndViewBar.isHidden() && frame->m_wndPositionBar.isHidden(); };
  CDocTemplate* jobs = m_app->GetDocTemplate(1);

  m_app->OnNewJob();
  m_app->OnNewJob();
  ASSERT_EQ(jobs->GetDocuments().size(), 2u);
  EXPECT_TRUE(jobBarsShown());
  jobs->GetDocuments().at(0)->OnCloseDocument();
  EXPECT_TRUE(jobBarsShown()); // one job is left
  jobs->GetDocuments().at(0)->OnCloseDocument();
  EXPECT_TRUE(jobBarsHidden());

  m_app->m_nNewWidth = m_app->m_nNewHeight = 100;
  m_app->m_nNewBits = 8;
  ASSERT_NE(m_app->NewImageDocument(), nullptr);
  m_app->OnNewJob();
  EXPECT_TRUE(jobBarsShown());
  jobs->GetDocuments().at(0)->OnCloseDocument();
  EXPECT_TRUE(jobBarsHidden()); // the design took over
  EXPECT_FALSE(frame->m_wndToolBar.isHidden());

  m_app->OnNewJob();
  EXPECT_TRUE(jobBarsShown());
}

// The menu a right click on a tool bar opens: one check box per docked bar,
// named in the program's language and checked while the bar shows. The
// build stamp beside the menus and the clock's half of the day speak the
// language too. Pictures of both when ORVO_SHOT_DIR names a folder.
TEST_F(MainFrameTest, BarMenuStampAndClockSpeakTheProgramsLanguage)
{
  const struct
  {
    int language;
    const char* file;
    std::map<std::string, std::string> bars; // object name -> name shown
    const char* stamp;
    const char* afternoon;
  } cases[] = {
    {LANGUAGE_ENGLISH, "en",
     {{"Bar130", "Tool Palette"}, {"Bar59392", "Standard"}, {"Bar408", "System Toolbar"},
      {"Bar228", "Palette"}, {"Bar405", "Block Info"}},
     "Build - ", "PM "},
    {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN",
     {{"Bar130", "工具箱"}, {"Bar59392", "标准"}, {"Bar408", "系统工具栏"}, {"Bar228", "调色板"},
      {"Bar405", "块信息"}},
     "版本日期 - ", "下午 "},
    {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW",
     {{"Bar130", "工具箱"}, {"Bar59392", "標準"}, {"Bar408", "系統工具列"}, {"Bar228", "調色盤"},
      {"Bar405", "區塊資訊"}},
     "版本日期 - ", "下午 "},
  };
  for (const auto& c : cases)
  {
    WritePrivateProfileString("General", "Language", std::to_string(c.language).c_str(), ProfileFile().c_str());
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    m_app->OnNewJob(); // every bar of both workspaces on show
    frame->ShowControlBar(&frame->m_wndToolBar, TRUE);
    frame->ShowControlBar(&frame->m_wndPaletteBar, TRUE);
    frame->ShowControlBar(&frame->m_wndPositionBar, FALSE);
    frame->resize(1100, 700);
    frame->show();
    QApplication::processEvents();

    std::unique_ptr<QMenu> menu(frame->createPopupMenu());
    ASSERT_TRUE(menu) << c.language;
    std::map<std::string, std::string> shown;
    for (QAction* a : menu->actions())
    {
      if (a->isSeparator())
        continue;
      EXPECT_FALSE(a->text().isEmpty()) << c.language;
      EXPECT_TRUE(a->isCheckable()) << a->text().toStdString();
      for (QWidget* bar : {static_cast<QWidget*>(&frame->m_wndMainToolsBar), static_cast<QWidget*>(&frame->m_wndToolBar),
                           static_cast<QWidget*>(&frame->m_wndViewBar), static_cast<QWidget*>(&frame->m_wndPaletteBar),
                           static_cast<QWidget*>(&frame->m_wndPositionBar)})
        if (a->text() == bar->windowTitle())
        {
          shown[bar->objectName().toStdString()] = a->text().toStdString();
          EXPECT_EQ(a->isChecked(), !bar->isHidden()) << a->text().toStdString();
        }
    }
    EXPECT_EQ(shown, c.bars) << c.language;

    auto* stamp = frame->menuBar()->findChild<QLabel*>();
    ASSERT_NE(stamp, nullptr);
    EXPECT_TRUE(stamp->text().startsWith(QString::fromUtf8(c.stamp))) << stamp->text().toStdString();
    std::tm afternoon{};
    afternoon.tm_hour = 15;
    EXPECT_EQ(CMainFrame::FormatClockText(afternoon), std::string("03:00  ") + c.afternoon);

    if (const char* folder = PictureFolder())
    {
      menu->adjustSize();
      EXPECT_TRUE(menu->grab().save(QStringLiteral("%1/bar_menu_%2.png").arg(folder, c.file)));
      m_app->OnIdle(0); // the clock pane
      frame->m_wndStatusBar.SetPaneText(0, LoadString(57345));
      frame->m_wndStatusBar.repaint();
      EXPECT_TRUE(frame->m_wndStatusBar.grab().save(QStringLiteral("%1/status_bar_%2.png").arg(folder, c.file)));
      EXPECT_TRUE(frame->menuBar()->grab().save(QStringLiteral("%1/menu_bar_stamp_%2.png").arg(folder, c.file)));
    }
    menu.reset(); // the frame owns it too
    Stop();
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

} // namespace
