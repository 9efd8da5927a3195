// The print-job view's file commands: Save Job / Save Template, their Save
// As, Import, Select All and Load Template, sent along the routes the menus,
// the tool bar and the accelerators use.
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "jobs/gui/PrintInterfaceDoc.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/Profile.h"
#include "platform/gui/CmdTarget.h"
#include "platform/gui/Dc.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Frame.h"
#include "shell/MainFrame.h"
#include "tests/shell/NewJobFixture.h"
#include "tests/support/LanguagePictures.h"
#include "workbench/DesignFileDialog.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

// Drives a print job's file commands by id, through the main window or straight to the view, and
// checks titles, written files, the changed flag, undo steps and message boxes afterwards. No file
// dialog appears: a hook records each request in m_requests and replies with the paths in
// m_answers, so a test sets its answer before it sends the command. Requests pile up until a test
// clears them, which is why later checks count 2 or 3. The last test leaves this fixture and
// restarts the whole program once per language, to read the enabled state of real menu items.
class PrintJobFileCommandsTest : public NewJobFixture
{
protected:
  // Calls ShellFixture's SetUp, not NewJobFixture's, so that the dialog hook can go in before
  // StartWithNewJob starts the program.
  void SetUp() override
  {
    ShellFixture::SetUp();
    m_oldDialog = SetFileDialogHook([this](DESIGNFILEDIALOG& request) {
      // Stored before the answer is filled in, so a test sees what the program asked for: the
      // import test finds filter 3 here although 5 is answered.
      m_requests.push_back(request);
      request.aChosenPaths = m_answers;
      // 0 in m_nFilterAnswer means the user left the filter alone, and the index the program
      // proposed goes back unchanged.
      request.nFilterIndex = m_nFilterAnswer ? m_nFilterAnswer : request.nFilterIndex;
      // The first path is also the return value; an empty string is how Cancel reaches the caller.
      return m_answers.empty() ? std::string() : m_answers.front();
    });
    StartWithNewJob();
  }
  // The hook's lambda holds this fixture's pointer, so the old hook must return before the fixture
  // is gone. It stays in place during the base TearDown, where a dialog would still be answered
  // without a user.
  void TearDown() override
  {
    NewJobFixture::TearDown();
    SetFileDialogHook(m_oldDialog);
  }

  // The layout of the fixture's own job. Jobs a test opens later have their own view, and this
  // does not follow them.
  CJobLayout& Layout() { return m_view->m_layout; }

  // A 24-bit image of one grey level.
  std::string GreyImageFile(const std::string& name, int w, int h, int level)
  {
    CTiledImage image;
    // Multiplying by 0x010101 repeats the level in all three colour bytes: 0x40 gives 0x404040.
    image.Create(w, h, 24, static_cast<DWORD>(level * 0x010101));
    // 254 dots per inch are 100 per centimetre, so 300 x 200 pixels describe 3 x 2 cm.
    image.m_nDpi = 254;
    const std::string path = m_dir.File(name);
    CImageFile file;
    file.Save(path.c_str(), &image, 0);
    return path;
  }
  // One dialog answer: a path, or several for a multi-select dialog; none
  // is Cancel.
  void Answer(std::vector<std::string> paths) { m_answers = std::move(paths); }
  // Asks the view for the command's state without running it, the way a menu does before it shows
  // an item. The state is worked out anew on each call, so a change of m_bTemplate counts at once.
  bool Enabled(UINT id)
  {
    CCmdUI ui;
    ui.m_nID = id;
    ui.DoUpdate(m_view, TRUE);
    return ui.m_bEnabled != FALSE;
  }
  // Reads bytes as they are, line ends included, for comparison with FormatJobFile. A file that
  // cannot be opened reads as an empty string.
  static std::string ReadText(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The reply to each dialog until Answer replaces it; it is not used up, so a second dialog would
  // get the same paths.
  std::vector<std::string> m_answers;
  int m_nFilterAnswer = 0;
  std::vector<DESIGNFILEDIALOG> m_requests;
  // Whatever hook was set before SetUp, kept for TearDown to put back.
  FileDialogHook m_oldDialog;
};

TEST_F(PrintJobFileCommandsTest, CommandsAreOfferedInAJobAndTheTemplateOnesInTemplateMode)
{
  // Outside template mode saving, Save As, Import, Select All and Load Template are on, and the
  // two template saves are off.
  for (UINT id : {20063u, 20092u, 20054u, 20120u, 20181u})
    EXPECT_TRUE(Enabled(id)) << id;
  for (UINT id : {20179u, 20180u})
    EXPECT_FALSE(Enabled(id)) << id;
  // The mode is only a flag on the view. With it set the template saves come on beside the job
  // saves, while Load Template goes off: a template takes no background template.
  m_view->m_bTemplate = TRUE;
  for (UINT id : {20063u, 20092u, 20179u, 20180u})
    EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_FALSE(Enabled(20181));
}

// Ctrl+S through the main window: a new job asks for a name once, the file
// opens again to the same layout, and the next Ctrl+S writes there at once.
TEST_F(PrintJobFileCommandsTest, SaveJobAsksForANameOnceThenWritesToItsPath)
{
  Layout().AddImageFile(ImageFile("a.bmp", 60, 40), FALSE);
  // The job took the image's name: a bare name, no place to write.
  ASSERT_EQ(m_doc->GetTitle(), "a.pjf");
  // Set by hand so that the later FALSE can only come from the save.
  Layout().m_bModified = TRUE;
  const std::string path = m_dir.File("first.pjf");
  // The answer lacks an extension while the expected path ends in .pjf: the save has to add it.
  Answer({m_dir.File("first")});
  // Goes in at the main window, so this also checks that the command finds its way down to the
  // view.
  ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20063));
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_FALSE(m_requests[0].bOpen);
  // The dialog starts from the job's present title, even though that is only a bare name.
  EXPECT_EQ(m_requests[0].strFileName, "a.pjf");
  ASSERT_EQ(m_requests[0].aFilters.size(), 1u);
  EXPECT_EQ(m_requests[0].aFilters[0].second, "*.pjf");
  EXPECT_EQ(m_doc->GetTitle(), path);
  EXPECT_FALSE(Layout().m_bModified);
  // The bare title must not have been taken for a relative path, which would leave a file in the
  // working directory.
  EXPECT_FALSE(std::filesystem::exists("a.pjf"));
  EXPECT_EQ(ReadText(path), Layout().FormatJobFile());

  // Opening adds a document at the end of the template's list, although the first job already
  // bears this path.
  ASSERT_TRUE(m_app->OpenJobFile(path, FALSE));
  auto* opened = dynamic_cast<CPrintInterfaceDoc*>(m_app->GetDocTemplate(1)->GetDocuments().back());
  // Without this the comparison below could hold the job against itself and prove nothing.
  ASSERT_NE(opened, m_doc);
  EXPECT_EQ(opened->GetJobView()->m_layout.FormatJobFile(), Layout().FormatJobFile());
  EXPECT_TRUE(m_boxes.empty());

  // The second save of the first job: no dialog, the new layout is written.
  Layout().m_pSelImage = Layout().m_pImages;
  Layout().m_aSelBlocks.clear();
  // Mirroring is a real edit: it changes the layout text and sets the changed flag, so the file
  // must differ from the first save to match afterwards.
  Layout().OnMirror();
  ASSERT_TRUE(Layout().m_bModified);
  ASSERT_TRUE(SendCommand(m_view, 20063));
  // The old answer is still set, so a dialog would have succeeded silently; only the count of 1
  // shows that none opened.
  EXPECT_EQ(m_requests.size(), 1u);
  EXPECT_FALSE(Layout().m_bModified);
  EXPECT_EQ(ReadText(path), Layout().FormatJobFile());
  EXPECT_EQ(m_doc->GetTitle(), path);
}

// A job of every kind of record, made with the commands, saved and opened
// again through the program: a wide image tiled into strips with one deleted,
// a plain image, a cropped one, a group of two and a colour-mapped one.
TEST_F(PrintJobFileCommandsTest, AJobOfEveryKindOfRecordOpensWhole)
{
  CJobLayout& job = Layout();
  job.AddImageFile(GreyImageFile("wide.bmp", 40000, 20, 0x40), FALSE);
  // At least three strips are needed so that one deleted in the middle still leaves a strip on
  // each side.
  ASSERT_GE(CountPlacedImages(job.m_pImages), 3);
  job.m_pSelGroup = nullptr;
  job.m_aSelBlocks.clear();
  // OnDeleteTile works on the selected image, so group and block selections are cleared first and
  // the second entry of the list is picked.
  job.m_pSelImage = job.m_pImages->m_pNext;
  job.OnDeleteTile();
  // The deleted strip is kept in a list of its own, which the file must carry too: the reopened
  // job is checked for it below.
  ASSERT_EQ(CountPlacedImages(job.m_pRemovedTiles), 1);
  job.AddImageFile(GreyImageFile("plain.bmp", 300, 200, 0x80), FALSE);
  job.AddImageFile(GreyImageFile("cut.bmp", 300, 200, 0x60), FALSE);
  // New images enter at the head of the list, so m_pImages is the one just added. The group
  // members are picked up the same way.
  job.m_pSelImage = job.m_pImages;
  ASSERT_TRUE(job.OnCrop({0.5, 0.5, 1.5, 1}));
  job.AddImageFile(GreyImageFile("g1.bmp", 100, 100, 0x20), FALSE);
  CPlacedImage* g1 = job.m_pImages;
  job.AddImageFile(GreyImageFile("g2.bmp", 100, 100, 0xA0), FALSE);
  CPlacedImage* g2 = job.m_pImages;
  job.m_pSelImage = job.m_pSelGroup = nullptr;
  // OnGroup takes its members from the block selection; the single selections are emptied so that
  // they play no part.
  job.m_aSelBlocks = {g1, g2};
  job.OnGroup();
  job.AddImageFile(GreyImageFile("mapped.bmp", 100, 100, 0x30), FALSE);
  CColorEntry e;
  e.m_nIndex = 3;
  e.m_aValues = {10, 20, 30, 40};
  job.ApplyColorList(job.m_pImages, {e}, 1);
  // Counted after the last edit, so it covers strips, crop, group and mapped image as they are
  // when saved.
  const int placed = CountPlacedImages(job.m_pImages);

  const std::string path = m_dir.File("every.pjf");
  Answer({path});
  ASSERT_TRUE(SendCommand(m_view, 20092));
  const std::string written = ReadText(path);
  ASSERT_TRUE(m_app->OpenJobFile(path, FALSE));
  auto* opened = dynamic_cast<CPrintInterfaceDoc*>(m_app->GetDocTemplate(1)->GetDocuments().back());
  ASSERT_NE(opened, m_doc);
  CJobLayout& read = opened->GetJobView()->m_layout;
  EXPECT_EQ(CountPlacedImages(read.m_pImages), placed);
  EXPECT_EQ(CountPlacedImages(read.m_pRemovedTiles), 1);
  // Formatting the reopened layout must give the very text that was read. A field lost or altered
  // on the way in would show here even when the counts agree.
  EXPECT_EQ(read.FormatJobFile(), written);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(PrintJobFileCommandsTest, SaveAsAlwaysAsksAndCancelChangesNothing)
{
  const std::string first = m_dir.File("first.pjf");
  Answer({first});
  ASSERT_TRUE(SendCommand(m_view, 20092));
  ASSERT_EQ(m_doc->GetTitle(), first);

  Layout().m_bModified = TRUE;
  Answer({});
  // The command still reports itself handled when the user cancels; only the state below tells
  // that nothing was saved.
  ASSERT_TRUE(SendCommand(m_view, 20092));
  EXPECT_EQ(m_requests.size(), 2u);
  // Save As proposes the job's full path, not just its file name.
  EXPECT_EQ(m_requests[1].strFileName, first);
  EXPECT_TRUE(Layout().m_bModified);
  EXPECT_EQ(m_doc->GetTitle(), first);

  const std::string second = m_dir.File("second.pjf");
  // A different name moves the job: its title follows the new file, and a later plain save would
  // go there.
  Answer({second});
  ASSERT_TRUE(SendCommand(m_view, 20092));
  EXPECT_EQ(m_requests.size(), 3u);
  EXPECT_EQ(m_doc->GetTitle(), second);
  EXPECT_FALSE(Layout().m_bModified);
  EXPECT_TRUE(std::filesystem::exists(second));
}

// A write that fails is shown; the job stays changed under its old title.
// (Tests run as root, where a read-only folder still takes files: the
// folders here cannot hold a file for anyone.)
TEST_F(PrintJobFileCommandsTest, FailedWriteKeepsTheJobChangedAndItsTitle)
{
  const std::string kept = m_dir.File("kept.pjf");
  // The first save must work, so that the job has a title and a file which the failures could
  // spoil.
  Answer({kept});
  ASSERT_TRUE(SendCommand(m_view, 20092));
  const std::string before = ReadText(kept);
  { std::ofstream(m_dir.File("plain file")) << "x"; }
  // One path goes through a folder that does not exist, the other treats a plain file as a folder.
  const std::string targets[] = {m_dir.File("no such folder/job.pjf"), m_dir.File("plain file/job.pjf")};
  for (const std::string& target : targets)
  {
    // Emptied each round, so that the count of 1 stands for this target alone.
    m_boxes.clear();
    Layout().m_bModified = TRUE;
    Layout().m_dLeftMargin = 2; // a change the failed write must not lose
    Answer({target});
    ASSERT_TRUE(SendCommand(m_view, 20092)) << target;
    ASSERT_EQ(m_boxes.size(), 1u) << target;
    EXPECT_FALSE(m_boxes[0].text.empty()) << target;
    EXPECT_TRUE(Layout().m_bModified) << target;
    EXPECT_EQ(m_doc->GetTitle(), kept) << target;
    EXPECT_FALSE(std::filesystem::exists(target)) << target;
  }
  // The margin change was never written, so the earlier file must be byte for byte what it was.
  EXPECT_EQ(ReadText(kept), before);
}

TEST_F(PrintJobFileCommandsTest, TemplateModeWritesATemplate)
{
  m_view->m_bTemplate = TRUE;
  Layout().AddImageFile(ImageFile("t.bmp", 30, 20), FALSE);
  Layout().m_bModified = TRUE;
  // The order matters, since each round starts from the title the last one left. 20179 asks
  // because there is no path yet and turns "one" into one.ptf; 20180 asks although there is one
  // and leaves two.ptf as typed; 20063, with no answer, writes to two.ptf without a dialog.
  const struct
  {
    UINT command;
    const char* answer;
  } cases[] = {{20179, "one"}, {20180, "two.ptf"}, {20063, nullptr}};
  // Lives outside the loop so that the round without a dialog still expects the title of the round
  // before.
  std::string title;
  for (const auto& c : cases)
  {
    m_requests.clear();
    if (c.answer)
      Answer({m_dir.File(c.answer)});
    Layout().m_bModified = TRUE;
    ASSERT_TRUE(SendCommand(m_view, c.command)) << c.command;
    ASSERT_EQ(m_requests.size(), c.answer ? 1u : 0u) << c.command;
    if (c.answer)
    {
      EXPECT_EQ(m_requests[0].aFilters[0].second, "*.ptf");
      title = m_dir.File(c.answer);
      if (!title.ends_with(".ptf"))
        title += ".ptf";
    }
    EXPECT_EQ(m_doc->GetTitle(), title) << c.command;
    EXPECT_FALSE(Layout().m_bModified) << c.command;
    EXPECT_EQ(ReadText(title), Layout().FormatJobFile()) << c.command;
  }
  EXPECT_EQ(ReadText(title).find("TextMark:"), std::string::npos); // no print-mark part
}

TEST_F(PrintJobFileCommandsTest, ImportPlacesEveryChosenFileAsOneUndoStep)
{
  const std::string a = ImageFile("a.bmp", 60, 40);
  const std::string b = ImageFile("b.bmp", 50, 30);
  // The filter remembered from an earlier import; the dialog must open with 3, and the answer of 5
  // must replace it.
  WriteProfileInt("MyFileDialog", "LoadLayer", 3);
  Answer({a, b});
  m_nFilterAnswer = 5;
  ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20054)); // Ctrl+I
  ASSERT_EQ(m_requests.size(), 1u);
  const DESIGNFILEDIALOG& r = m_requests[0];
  EXPECT_TRUE(r.bOpen);
  EXPECT_TRUE(r.bMultiSelect);
  EXPECT_EQ(r.strTitle, "Import File");
  EXPECT_EQ(r.nFilterIndex, 3);
  ASSERT_EQ(r.aFilters.size(), 6u);
  EXPECT_EQ(r.aFilters[0].second, "*.tif");
  EXPECT_EQ(r.aFilters[5].first, "All Type");
  EXPECT_EQ(r.aFilters[5].second, "*.jpg;*.tif;*.zus;*.pcx;*.bmp");
  // The default passed here is 1, so 5 can only come from the stored key.
  EXPECT_EQ(GetProfileInt("MyFileDialog", "LoadLayer", 1), 5u);

  EXPECT_EQ(CountPlacedImages(Layout().m_pImages), 2);
  // Files are placed in the order chosen, each at the head of the list, so the last one, b, comes
  // first and is left selected.
  EXPECT_EQ(*Layout().m_pImages->m_pszFileName, b);
  EXPECT_EQ(Layout().m_pSelImage, Layout().m_pImages);
  EXPECT_TRUE(Layout().m_bModified);
  EXPECT_TRUE(m_boxes.empty());
  // Two files make one step, so a single undo takes both away.
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);
  Layout().OnUndo();
  EXPECT_EQ(CountPlacedImages(Layout().m_pImages), 0);

  // Cancel: nothing placed, the filter stays remembered.
  Layout().m_bModified = FALSE;
  // A filter is answered along with the Cancel. It must not be stored: the next read still gives
  // 5.
  m_nFilterAnswer = 1;
  Answer({});
  ASSERT_TRUE(SendCommand(m_view, 20054));
  EXPECT_EQ(m_requests.size(), 2u);
  EXPECT_EQ(m_requests[1].nFilterIndex, 5);
  EXPECT_EQ(CountPlacedImages(Layout().m_pImages), 0);
  EXPECT_FALSE(Layout().m_bModified);
  EXPECT_EQ(GetProfileInt("MyFileDialog", "LoadLayer", 1), 5u);
}

// The file types the dialogs offer are named in the program's language; the
// patterns stay.
TEST_F(PrintJobFileCommandsTest, DialogFiltersSpeakTheProgramsLanguage)
{
  const struct
  {
    int language;
    const char* tiff;
    const char* all;
    const char* job;
    const char* templ;
  } cases[] = {
    {LANGUAGE_ENGLISH, "TIFF Files (*.tif)", "All Type", "Pjf Files (*.pjf)", "Ptf Files (*.ptf)"},
    {LANGUAGE_CHINESE_SIMPLIFIED, "TIFF 文件 (*.tif)", "所有类型", "作业文件 (*.pjf)", "模板文件 (*.ptf)"},
    {LANGUAGE_CHINESE_TRADITIONAL, "TIFF 檔案 (*.tif)", "所有類型", "作業檔案 (*.pjf)", "範本檔案 (*.ptf)"},
  };
  // Each dialog is cancelled, so the commands only ask and the job is the same for each language.
  Answer({});
  for (const auto& c : cases)
  {
    SetStringLanguage(c.language);
    m_requests.clear();
    // The order of sending fixes the indexes below: request 0 is the import, 1 the save, 2 the
    // template.
    for (UINT id : {20054u, 20092u, 20181u}) // Import, Save Job As, Load Template
      ASSERT_TRUE(SendCommand(m_view, id)) << id;
    ASSERT_EQ(m_requests.size(), 3u);
    ASSERT_EQ(m_requests[0].aFilters.size(), 6u);
    EXPECT_EQ(m_requests[0].aFilters[0].first, c.tiff);
    EXPECT_EQ(m_requests[0].aFilters[0].second, "*.tif");
    EXPECT_EQ(m_requests[0].aFilters[5].first, c.all);
    EXPECT_EQ(m_requests[0].aFilters[5].second, "*.jpg;*.tif;*.zus;*.pcx;*.bmp");
    EXPECT_EQ(m_requests[1].aFilters.at(0).first, c.job);
    EXPECT_EQ(m_requests[1].aFilters.at(0).second, "*.pjf");
    EXPECT_EQ(m_requests[2].aFilters.at(0).first, c.templ);
    EXPECT_EQ(m_requests[2].aFilters.at(0).second, "*.ptf");
  }
  // The language outlives the test, and other tests compare English texts.
  SetStringLanguage(LANGUAGE_ENGLISH);
}

// The real dialog behind the import lets several existing files be chosen.
TEST_F(PrintJobFileCommandsTest, MultiSelectRequestMakesADialogForSeveralExistingFiles)
{
  DESIGNFILEDIALOG request;
  request.bMultiSelect = TRUE;
  // The dialog is only built, never run, so its file mode can be read without anyone to close it.
  EXPECT_EQ(CreateDesignFileDialog(request, nullptr)->fileMode(), QFileDialog::ExistingFiles);
  request.bMultiSelect = FALSE;
  EXPECT_EQ(CreateDesignFileDialog(request, nullptr)->fileMode(), QFileDialog::ExistingFile);
}

// One file that does not load is shown; the other still comes in.
TEST_F(PrintJobFileCommandsTest, ImportShowsAFileThatFailsAndPlacesTheRest)
{
  const std::string a = ImageFile("a.bmp", 60, 40);
  // The missing file comes first, so the second is placed only if the import goes on after a
  // failure.
  Answer({m_dir.File("gone.bmp"), a});
  ASSERT_TRUE(SendCommand(m_view, 20054));
  EXPECT_EQ(CountPlacedImages(Layout().m_pImages), 1);
  EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(PrintJobFileCommandsTest, SelectAllSelectsEveryBlockAndLeavesTheJobUnchanged)
{
  const std::string a = ImageFile("a.bmp", 60, 40);
  // The same file three times: blocks are counted by placement, not by file name.
  for (int i = 0; i < 3; ++i)
    Layout().AddImageFile(a, FALSE);
  Layout().m_bModified = FALSE;
  ASSERT_TRUE(m_app->m_pMainWnd->SendCommand(20120));
  EXPECT_EQ(Layout().m_aSelBlocks.size(), 3u);
  // Selecting all uses the block list alone; the single selection is empty afterwards.
  EXPECT_EQ(Layout().m_pSelImage, nullptr);
  EXPECT_FALSE(Layout().m_bModified);
  // Neither the direct AddImageFile calls nor the selection records an undo step, unlike the
  // Import command.
  EXPECT_EQ(Layout().m_undo.m_nCount, 0);
}

TEST_F(PrintJobFileCommandsTest, LoadTemplateShowsItBehindTheJob)
{
  // A template of one image, written from a template view.
  m_view->m_bTemplate = TRUE;
  Layout().AddImageFile(GreyImageFile("t.bmp", 600, 400, 0x80), FALSE);
  const std::string templ = m_dir.File("back.ptf");
  // Written directly rather than by a command, so no dialog is involved and the changed flag has
  // to be cleared by hand.
  Layout().WriteJobFile(templ);
  Layout().m_bModified = FALSE;
  m_app->OnNewJob();
  auto* job = dynamic_cast<CPrintInterfaceDoc*>(m_app->GetDocTemplate(1)->GetDocuments().back());
  CPrintInterfaceView* view = job->GetJobView();
  // The template must land in a second job; m_view still holds the one it was made from.
  ASSERT_NE(view, m_view);

  Answer({templ});
  ASSERT_TRUE(SendCommand(view, 20181));
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_TRUE(m_requests[0].bOpen);
  EXPECT_EQ(m_requests[0].aFilters[0].second, "*.ptf");
  ASSERT_NE(view->m_layout.m_pTemplateImages, nullptr);
  EXPECT_EQ(view->m_layout.m_szTemplatePath, templ);
  // Template images hang in their own list, apart from the job's images, which are still none.
  EXPECT_EQ(view->m_layout.m_pImages, nullptr);
  EXPECT_TRUE(m_boxes.empty());

  // A black job image placed over the grey template is blended with it, not
  // painted over it.
  view->m_layout.AddImageFile(GreyImageFile("j.bmp", 200, 400, 0), FALSE);
  const CPlacedImage* back = view->m_layout.m_pTemplateImages;
  const CPlacedImage* front = view->m_layout.m_pImages;
  ASSERT_NE(front, nullptr);
  // Both images must share their top left corner, since the sample points below are measured from
  // it.
  ASSERT_DOUBLE_EQ(front->m_dX, back->m_dX);
  ASSERT_DOUBLE_EQ(front->m_dY, back->m_dY);
  view->SetZoom(1.0);
  RECT rc;
  view->GetClientRect(&rc);
  // At least 400 x 300, because a view that was never shown may have a client area too small for
  // the points sampled.
  QImage screen(std::max<int>(rc.right, 400), std::max<int>(rc.bottom, 300), QImage::Format_RGB32);
  CDC dc(&screen);
  view->OnDraw(&dc);
  // Turns centimetres into canvas units, then client pixels, and reads the colour there. The mask
  // drops the unused top byte of the 32-bit pixel.
  const auto at = [&](double cmX, double cmY) {
    JOBPOINT c;
    view->CanvasToClient(view->CmToCanvas(cmX), view->CmToCanvas(cmY), &c);
    return screen.pixel(static_cast<int>(c.x), static_cast<int>(c.y)) & 0xFFFFFF;
  };
  // At 80 percent of the template's 600 pixels, about 480, the point lies right of the 200-pixel
  // job image and shows the template alone.
  const unsigned int beside = at(back->m_dX + back->m_dWidth * 0.8, back->m_dY + back->m_dHeight / 2);
  EXPECT_NE(beside, 0xFFFFFFu);
  // The template is one even grey, so the colour beside the image is also what lies beneath it.
  // Black painted over would give 0; the blend of black with that grey is expected.
  EXPECT_EQ(at(front->m_dX + front->m_dWidth / 2, front->m_dY + front->m_dHeight / 2),
            JobBlendWithBackground(0, beside) & 0xFFFFFF);

  // A template that does not open leaves the background as it was.
  Answer({m_dir.File("missing.ptf")});
  ASSERT_TRUE(SendCommand(view, 20181));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "Open File Fail!");
  // The failed load must not drop the old template first: images and path are both still there.
  EXPECT_NE(view->m_layout.m_pTemplateImages, nullptr);
  EXPECT_EQ(view->m_layout.m_szTemplatePath, templ);
}

} // namespace

// The job workspace's File menu and the canvas menu (399) as the user sees
// them: the wired commands are on. Pictures in each language when
// ORVO_SHOT_DIR names a folder.
class PrintJobFileMenusTest : public ShellFixture
{
};

TEST_F(PrintJobFileMenusTest, FileMenuAndCanvasMenuOfferTheFileCommands)
{
  const char* folder = PictureFolder();
  // Indexed by the language number itself, so the order must follow the language constants.
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    // Written before Start, so that the program comes up in this language as it would for a user.
    WritePrivateProfileString("General", "Language", std::to_string(language).c_str(), ProfileFile().c_str());
    ASSERT_TRUE(Start());
    m_app->OnNewJob();
    auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
    ASSERT_TRUE(frame);
    auto* doc = dynamic_cast<CPrintInterfaceDoc*>(m_app->GetDocTemplate(1)->GetDocuments().at(0));
    CPrintInterfaceView* view = doc->GetJobView();
    frame->resize(1000, 700);
    frame->show();
    QApplication::processEvents();

    const QList<QAction*> bar = frame->menuBar()->actions();
    ASSERT_FALSE(bar.isEmpty());
    QMenu* file = bar.front()->menu();
    ASSERT_TRUE(file);
    // Brings the enabled states up to date, which otherwise happens as the menu opens.
    frame->UpdateMenu(file);
    std::map<UINT, bool> fileItems;
    for (QAction* a : file->actions())
      if (!a->isSeparator() && !a->menu())
        fileItems[a->data().toUInt()] = a->isEnabled();
    for (UINT id : {20063u, 20092u, 20054u})
      EXPECT_TRUE(fileItems[id]) << id << " in language " << language;
    if (folder)
    {
      file->adjustSize();
      EXPECT_TRUE(file->grab().save(QStringLiteral("%1/job_file_menu_%2.png").arg(folder, names[language])));
    }

    // A right click on the empty canvas.
    std::map<UINT, bool> canvasItems;
    // Takes the place of showing the menu, which would wait for a user. It notes the items and
    // returns 0, so no command is run.
    auto old = CPrintInterfaceView::SetContextMenuRunner([&](QWidget* menu, const QPoint&) -> UINT {
      for (QAction* a : qobject_cast<QMenu*>(menu)->actions())
        if (!a->isSeparator())
          canvasItems[a->data().toUInt()] = a->isEnabled();
      if (folder)
      {
        menu->adjustSize();
        menu->grab().save(QStringLiteral("%1/job_canvas_menu_%2.png").arg(folder, names[language]));
      }
      return 0;
    });
    // The point is 40 pixels in from the canvas corner, past whatever lies to the left and above
    // it.
    view->OnRButtonDown(0, view->m_nCanvasLeft + 40, view->m_nCanvasTop + 40);
    CPrintInterfaceView::SetContextMenuRunner(old);
    for (UINT id : {20054u, 20120u, 20063u, 20092u, 20181u})
      EXPECT_TRUE(canvasItems[id]) << id << " in language " << language;
    // Ends this run of the program, so that the next round starts a new one with the next
    // language.
    Stop();
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}
