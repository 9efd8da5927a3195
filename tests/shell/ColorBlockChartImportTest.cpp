/*
 * Starts the program with a new job, sends the main window's command 20159 and checks what the
 * import leaves: chart files in a folder named after each card, images placed in the layout, and
 * message boxes. The file dialog is replaced by a hook that hands back m_answers as the chosen
 * paths, so a test fills m_answers before it sends the command. Cards are text files put together
 * from kChart and Page in the test's own folder. The hooks are global, so the fixture keeps the
 * old ones and puts them back.
 */
#include "color/ColorChart.h"
#include "fileio/ColorChartFile.h"
#include "fileio/InkMix.h"
#include "jobs/JobLayout.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "shell/ColorBlockChartImport.h"
#include "shell/MainFrame.h"
#include "tests/shell/NewJobFixture.h"
#include "tests/support/LanguagePictures.h"
#include "workbench/DesignFileDialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>

namespace {

const std::string kChart = "DUVODERE COLOR BLOCK INFOMATION FILE\n[OPTION]\nNBLOCKWIDTH=2\nNBLOCKHEIGHT=1\n"
                           "NTITLEFONTHEIGHT=3\nNBLOCKFONTHEIGHT=2\n[/OPTION]\n";

// A page of one row that gives a value for its first cell only, so cols alone sets the width. The
// page number is 1 in every page; pages of one card differ by their title, which also names the
// chart's file, as FIRST becomes one/FIRST.zus.
std::string Page(const std::string& title, int cols)
{
  return "[PAGE] 1\nSTRPAGETITLE=" + title + "\nNROW=1\nNCOL=" + std::to_string(cols) +
         "\nVALUE 1 1 10 20 30 40 C10\n[/PAGE]\n";
}

class ColorBlockChartImportTest : public NewJobFixture
{
protected:
  void SetUp() override
  {
    // Goes past NewJobFixture's own SetUp so that both hooks are in place before StartWithNewJob
    // runs.
    ShellFixture::SetUp();
    m_oldWriter = SetColorChartWriter(WriteColorChartFile);
    m_oldDialog = SetFileDialogHook([this](DESIGNFILEDIALOG& request) {
      // Recorded before the paths are filled in, so m_requests keeps the request as the program
      // made it.
      m_requests.push_back(request);
      request.aChosenPaths = m_answers;
      return m_answers.empty() ? std::string() : m_answers.front();
    });
    StartWithNewJob();
    InstallColorBlockChartImport();
  }
  void TearDown() override
  {
    // The program ends while the hooks still stand; the file dialog hook holds this fixture and
    // must not outlive it.
    NewJobFixture::TearDown();
    SetFileDialogHook(m_oldDialog);
    SetColorChartWriter(m_oldWriter);
  }

  std::string Write(const std::string& name, const std::string& text)
  {
    const std::string path = m_dir.File(name);
    // The unnamed stream closes at the end of the statement, so the file is complete before its
    // path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::vector<DESIGNFILEDIALOG> m_requests;
  std::vector<std::string> m_answers;
  FileDialogHook m_oldDialog;
  ColorChartWriter m_oldWriter = nullptr;
};

// Start-up shows ink images through the colour subsystem's mixer and the
// application's ink table; the table is taken back when the program ends.
TEST_F(ColorBlockChartImportTest, StartUpInstallsTheInkMixer)
{
  // The setter returns the function it replaces, so a swap with null reads the installed one; the
  // next line puts it back.
  const InkMixFunction installed = SetInkMixFunction(nullptr);
  SetInkMixFunction(installed);
  EXPECT_EQ(installed, &MixInkColorsToRgb);
  EXPECT_EQ(GetInkMixTable(), &m_app->m_inkTable);
  m_view->m_layout.m_bModified = FALSE;
  m_view = nullptr;
  Stop();
  // The table is a member of the application, so a pointer left here after Stop would dangle.
  EXPECT_EQ(GetInkMixTable(), nullptr);
}

TEST_F(ColorBlockChartImportTest, ChosenFilesBecomeChartsInTheJob)
{
  // Two pages in the first card and one in the second make the three images expected below; the
  // extensions differ in case to match both filter patterns.
  m_answers = {Write("one.CCI", kChart + Page("FIRST", 2) + Page("SECOND", 1)), Write("two.cci", kChart + Page("THIRD", 1))};
  ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20159));
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_TRUE(m_requests[0].bMultiSelect);
  EXPECT_EQ(m_requests[0].aFilters.at(0).second, "*.CCI;*.cci");
  EXPECT_TRUE(m_boxes.empty());
  EXPECT_EQ(CountPlacedImages(m_view->m_layout.m_pImages), 3);
  EXPECT_TRUE(std::filesystem::exists(m_dir.File("one/FIRST.zus")));
  EXPECT_TRUE(std::filesystem::exists(m_dir.File("two/THIRD.zus")));
}

// A failure of a file is reported; the pages it made before are placed.
TEST_F(ColorBlockChartImportTest, FailuresAreReportedAfterPlacingWhatWasMade)
{
  m_answers = {Write("bad.cci", kChart + Page("GOOD", 1) + Page("TOO WIDE", 255))};
  ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20159));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{LoadString(IDS_FILE_BAD_DATA)});
  EXPECT_EQ(CountPlacedImages(m_view->m_layout.m_pImages), 1);

  // BoxTexts is compared as a whole list, so the first file's box has to go.
  m_boxes.clear();
  m_answers = {Write("foreign.cci", "SOMETHING ELSE\n")};
  ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20159));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{m_answers[0] + " : Invalidate file!"});
}

// A card whose charts would take gigabytes (the .CCI fuzz target's seed of
// twenty charts of 200 M pixels) is asked about first in the program's
// language, naming the file and the megabytes; a no makes nothing and places
// nothing. Pictures of the question when ORVO_SHOT_DIR names a folder.
TEST_F(ColorBlockChartImportTest, GigabytesOfChartsAreAskedForFirst)
{
  const std::string path = m_dir.File("huge.cci");
  // Copied so that the output folder "huge" arises in the test's folder and not in the source
  // tree.
  std::filesystem::copy_file(m_strSource + "/fuzz/corpus/color_block_info/twenty-huge-charts.cci", path);
  m_answers = {path};
  m_nAnswer = IDNO;
  const struct
  {
    int language;
    const char* file;
    const char* question;
  } cases[] = {{LANGUAGE_ENGLISH, "en", "Generate them?"},
               {LANGUAGE_CHINESE_SIMPLIFIED, "zh_CN", "是否生成"},
               {LANGUAGE_CHINESE_TRADITIONAL, "zh_TW", "是否產生"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.file);
    SetStringLanguage(c.language);
    m_boxes.clear();
    ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20159));
    ASSERT_EQ(m_boxes.size(), 1u);
    const std::string& text = m_boxes[0].text;
    EXPECT_EQ(m_boxes[0].nType & MB_YESNO, static_cast<UINT>(MB_YESNO));
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(" MB "), std::string::npos) << text;
    EXPECT_NE(text.find(c.question), std::string::npos) << text;
    EXPECT_EQ(CountPlacedImages(m_view->m_layout.m_pImages), 0);
    // is_empty throws for a path that does not exist, so this also needs the folder to be there
    // after a no.
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.File("huge")));
    if (PictureFolder())
    {
      // The box as the program shows it, answered No.
      const MessageBoxHook recording = SetMessageBoxHook(nullptr);
      // SendCommand does not return while the box is open, so the timer is started first and fires
      // inside the box's own event loop. It repeats until the box is visible and stops before the
      // click, which ends the wait.
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
          {
            poll.stop();
            EXPECT_TRUE(box->grab().save(PicturePath(QStringLiteral("charts_question_%1").arg(c.file))));
            box->button(QMessageBox::No)->click();
            return;
          }
      });
      poll.start(20);
      m_app->m_pMainWnd->SendCommand(20159);
      SetMessageBoxHook(recording);
    }
  }
  // The language is global and would carry over into later tests.
  SetStringLanguage(LANGUAGE_ENGLISH);
}

} // namespace
