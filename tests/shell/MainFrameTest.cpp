#include "platform/core/Profile.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DocTemplate.h"
#include "shell/MainFrame.h"
#include "shell/OstrelDoc.h"
#include "tests/shell/ShellFixture.h"

#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>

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

} // namespace
