/*
 * Follows a print job's document from its creation through the save question, saving and closing
 * to opening it again from a file. The fixture answers message boxes with m_nAnswer and file
 * dialogs with m_strDialogAnswer, and the tests then look at m_boxes and m_requests to see what
 * was asked and how often. Job documents and template documents both live in document template 1,
 * so the size of its list tells whether a job was opened, kept or closed. Whether a job needs
 * saving depends on the layout's m_bModified, which the tests set by hand.
 */
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "jobs/gui/PrintInterfaceDoc.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/Profile.h"
#include "platform/gui/CmdTarget.h"
#include "platform/gui/DocTemplate.h"
#include "platform/gui/Frame.h"
#include "shell/MainFrame.h"
#include "tests/shell/NewJobFixture.h"
#include "workbench/DesignFileDialog.h"

#include <QCoreApplication>
#include <QEvent>

#include <filesystem>
#include <fstream>

namespace {

// An empty m_strDialogAnswer means that the user cancelled the dialog. Each request is copied
// before it is answered, so the tests see what the dialog was offered.
class PrintJobDocTest : public NewJobFixture
{
protected:
  void SetUp() override
  {
    // ShellFixture is called directly so that the dialog hook is in place before the job is
    // started.
    ShellFixture::SetUp();
    m_oldDialog = SetFileDialogHook([this](DESIGNFILEDIALOG& request) {
      m_requests.push_back(request);
      return m_strDialogAnswer;
    });
    StartWithNewJob();
  }
  void TearDown() override
  {
    // The application is shut down while the hook still answers. The old hook comes back
    // afterwards, because the installed one captures this fixture.
    NewJobFixture::TearDown();
    SetFileDialogHook(m_oldDialog);
  }

  std::string m_strDialogAnswer;
  std::vector<DESIGNFILEDIALOG> m_requests;
  FileDialogHook m_oldDialog;
};

TEST_F(PrintJobDocTest, NewJobTakesTheCanvasAndTheProfileSettings)
{
  CTiledImage* canvas = m_doc->GetActiveLayer();
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->m_nBits, 24);
  // The layout keeps its own copy of the canvas figures, and these have to agree with the
  // document's active layer.
  EXPECT_EQ(m_view->m_layout.m_nCanvasDpi, canvas->m_nDpi);
  EXPECT_EQ(m_view->m_layout.m_nCanvasHeight, canvas->m_nHeight);
  EXPECT_EQ(m_view->m_layout.m_dMediaWidth, 164);
  EXPECT_EQ(m_view->m_layout.GetHost(), m_doc);
  EXPECT_EQ(m_doc->GetJobTitle(), "Job1");
}

TEST_F(PrintJobDocTest, UnchangedJobClosesWithoutAQuestion)
{
  EXPECT_TRUE(m_doc->SaveModified());
  EXPECT_TRUE(m_boxes.empty());
}

// SaveModified returns whether the job may close. Cancel keeps it open, No lets it go unwritten,
// and Yes lets it go only if a file name was given and the file was written.
TEST_F(PrintJobDocTest, AnswersToTheQuestion)
{
  const struct
  {
    const char* what;
    int answer;
    const char* dialog; // nullptr: the dialog must not open; "" Cancel
    BOOL closes;
    bool written;
  } cases[] = {
    {"cancel", IDCANCEL, nullptr, FALSE, false},
    {"no", IDNO, nullptr, TRUE, false},
    {"yes, saved", IDYES, "saved.pjf", TRUE, true},
    {"yes, no extension given", IDYES, "named", TRUE, true},
    {"yes, dialog cancelled", IDYES, "", FALSE, false},
  };
  for (const auto& c : cases)
  {
    m_boxes.clear();
    m_requests.clear();
    m_doc->SetTitle("Job1"); // a save before made the title its path
    m_view->m_layout.m_bModified = TRUE;
    m_nAnswer = c.answer;
    // nullptr and "" both lead to an empty answer. The number of requests checked below tells a
    // dialog that never opened from one that was cancelled.
    m_strDialogAnswer = c.dialog && *c.dialog ? m_dir.File(c.dialog) : "";
    EXPECT_EQ(m_doc->SaveModified(), c.closes) << c.what;
    ASSERT_EQ(m_boxes.size(), 1u) << c.what;
    EXPECT_EQ(m_boxes[0].text, "Job will be closed,Save Job Job1 ?");
    EXPECT_EQ(m_requests.size(), c.dialog ? 1u : 0u) << c.what;
    if (c.dialog)
    {
      EXPECT_EQ(m_requests[0].strFileName, "Job1");
      ASSERT_EQ(m_requests[0].aFilters.size(), 1u);
      EXPECT_EQ(m_requests[0].aFilters[0].second, "*.pjf");
    }
    if (c.written)
    {
      // The save adds the extension when it is missing: "named" becomes named.pjf, while saved.pjf
      // stays as it is. The size is tested first because size() - 4 would wrap around for a
      // shorter path.
      std::string path = m_strDialogAnswer;
      if (path.size() < 4 || path.compare(path.size() - 4, 4, ".pjf") != 0)
        path += ".pjf";
      EXPECT_TRUE(std::filesystem::exists(path)) << c.what;
      EXPECT_FALSE(m_view->m_layout.m_bModified) << c.what;
      EXPECT_EQ(m_doc->GetTitle(), path) << c.what;
    }
  }
}

// A save that fails keeps the job open and changed, and says why.
TEST_F(PrintJobDocTest, FailedSaveKeepsTheJobOpenAndChanged)
{
  m_view->m_layout.m_bModified = TRUE;
  m_nAnswer = IDYES;
  // The folder does not exist and saving does not create it, so the write fails after the question
  // and the dialog went well.
  m_strDialogAnswer = m_dir.File("no such folder/job.pjf");
  EXPECT_FALSE(m_doc->SaveModified());
  EXPECT_TRUE(m_view->m_layout.m_bModified);
  // The first box is the save question, the second reports the failure.
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_NE(m_boxes[1].text, m_boxes[0].text); // the failure's own box
}

// Closing the job's window asks the question; only No, or a Yes whose
// write succeeded, lets the job go.
TEST_F(PrintJobDocTest, ClosingTheWindowKeepsTheJobUnlessItIsSavedOrDropped)
{
  // The row that closes the job must stay last, since the rounds all work on the same document and
  // view.
  const struct
  {
    const char* what;
    int answer;
    const char* dialog;
    bool closes;
  } cases[] = {
    {"cancel", IDCANCEL, nullptr, false},
    {"yes, the write fails", IDYES, "no such folder/job.pjf", false},
    {"yes, the dialog is cancelled", IDYES, "", false},
    {"no", IDNO, nullptr, true},
  };
  for (const auto& c : cases)
  {
    ASSERT_EQ(m_app->GetDocTemplate(1)->GetDocuments().size(), 1u) << c.what;
    auto* child = dynamic_cast<CMDIChildWnd*>(m_view->GetParentFrame());
    ASSERT_TRUE(child);
    m_view->m_layout.m_bModified = TRUE;
    m_nAnswer = c.answer;
    m_strDialogAnswer = c.dialog && *c.dialog ? m_dir.File(c.dialog) : "";
    child->OnClose();
    // The closed window is deleted through a deferred delete, which Qt handles in an event loop.
    // None is running here, so the events are delivered by hand before the documents are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto& jobs = m_app->GetDocTemplate(1)->GetDocuments();
    if (c.closes)
    {
      EXPECT_TRUE(jobs.empty()) << c.what;
      // The view is gone with its document; the pointer is cleared so that TearDown does not use
      // it.
      m_view = nullptr;
      continue;
    }
    ASSERT_EQ(jobs.size(), 1u) << c.what;
    EXPECT_EQ(jobs[0], m_doc) << c.what;
    EXPECT_TRUE(m_view->m_layout.m_bModified) << c.what;
  }
}

TEST_F(PrintJobDocTest, NewTemplateIsATemplateWithoutPrintMarks)
{
  // Unit and ruler are set to the opposite of what is expected below, so the checks prove that
  // OnNewTemplate changes them.
  m_app->m_nUnits = 0x10;
  m_app->m_bShowRuler = FALSE;
  m_view->m_layout.m_bPrintMarksDefault = TRUE;
  m_app->OnNewTemplate();
  const auto& jobs = m_app->GetDocTemplate(1)->GetDocuments();
  ASSERT_EQ(jobs.size(), 2u);
  CPrintInterfaceView* view = dynamic_cast<CPrintInterfaceDoc*>(jobs.back())->GetJobView();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->m_bTemplate);
  EXPECT_FALSE(view->m_bPrintMarks);
  EXPECT_FALSE(m_view->m_bTemplate); // the first job stays a job
  EXPECT_EQ(m_app->m_nUnits & 0xF, 2);
  EXPECT_TRUE(m_app->m_bShowRuler);
  auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
  EXPECT_FALSE(frame->m_wndPositionBar.isHidden());
  EXPECT_FALSE(frame->m_wndViewBar.isHidden());
  // The fixture knows only its own job, so this second document is marked unchanged here to close
  // without a question.
  view->m_layout.m_bModified = FALSE;
}

// A title that is already a job path counts as the place to save to, so only the question is asked
// and no dialog opens.
TEST_F(PrintJobDocTest, JobTitledWithItsPathIsWrittenThereWithoutADialog)
{
  const std::string path = m_dir.File("kept.pjf");
  m_doc->SetTitle(path);
  m_view->m_layout.m_bModified = TRUE;
  m_nAnswer = IDYES;
  EXPECT_TRUE(m_doc->SaveModified());
  EXPECT_TRUE(m_requests.empty());
  std::ifstream in(path);
  std::string first;
  in >> first;
  // The job file begins with the media width, 164 for a new job.
  EXPECT_EQ(first, "164.000000");
}

TEST_F(PrintJobDocTest, TemplateAsksItsOwnQuestionAndOffersPtfFiles)
{
  m_view->m_bTemplate = TRUE;
  // For a job this title would be saved to without a dialog, as the test above shows. A template
  // must not take a .pjf path, so the dialog is still expected.
  m_doc->SetTitle(m_dir.File("looks like a job.pjf"));
  m_view->m_layout.m_bModified = TRUE;
  m_nAnswer = IDYES;
  m_strDialogAnswer = m_dir.File("t.ptf");
  EXPECT_TRUE(m_doc->SaveModified());
  ASSERT_FALSE(m_boxes.empty());
  // Only the start of the text is compared, because the title with its temporary folder follows.
  EXPECT_EQ(m_boxes[0].text.rfind("Template will be closed,Save Template ", 0), 0u);
  ASSERT_EQ(m_requests.size(), 1u);
  EXPECT_EQ(m_requests[0].aFilters[0].second, "*.ptf");
  EXPECT_TRUE(std::filesystem::exists(m_dir.File("t.ptf")));
}

// Adds saved job files to open. The fixture's own job stays open throughout, so Jobs() is 1 before
// a test opens something and 2 after the first success.
class OpenPrintJobTest : public PrintJobDocTest
{
protected:
  // A saved job with one image of a file that exists.
  std::string SavedJob(const std::string& name)
  {
    CTiledImage image;
    image.AllocateTiles(40, 20, 8, 4, 0, 0);
    const std::string pcx = m_dir.File(name + ".pcx");
    CImageFile file;
    file.Save(pcx.c_str(), &image, 0);
    // The image is added to the fixture's own layout and stays there, so a second call writes a
    // job that names the images of both calls.
    m_view->m_layout.AddImageFile(pcx, FALSE);
    const std::string path = m_dir.File(name + ".pjf");
    m_view->m_layout.WriteJobFile(path);
    // Adding the image changed the job; clearing the flag keeps the save question away when the
    // fixture closes it.
    m_view->m_layout.m_bModified = FALSE;
    // Holds the image of the latest call only.
    m_image = pcx;
    return path;
  }
  std::size_t Jobs() const { return m_app->GetDocTemplate(1)->GetDocuments().size(); }
  // Compares the paths as plain text, so the caller has to pass the same spelling that was put on
  // the list.
  bool InRecentList(const std::string& path) const
  {
    CRecentFileList* recent = m_app->GetRecentFileList();
    if (!recent)
      return false;
    for (int i = 0; i < recent->GetCount(); ++i)
      if ((*recent)[i] == path)
        return true;
    return false;
  }

  std::string m_image;
};

TEST_F(OpenPrintJobTest, OpensAJobInANewDocumentTitledWithItsPath)
{
  const std::string path = SavedJob("one");
  ASSERT_TRUE(m_app->OpenJobFile(path, FALSE));
  ASSERT_EQ(Jobs(), 2u);
  auto* opened = dynamic_cast<CPrintInterfaceDoc*>(m_app->GetDocTemplate(1)->GetDocuments().back());
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->GetTitle(), path);
  CJobLayout& layout = opened->GetJobView()->m_layout;
  EXPECT_EQ(CountPlacedImages(layout.m_pImages), 1);
  EXPECT_EQ(layout.m_pSelImage, layout.m_pImages);
  EXPECT_EQ(layout.m_nCanvasDpi, opened->GetActiveLayer()->m_nDpi);
  // Reading and writing must cancel out: the opened job gives the same text as the one it was
  // saved from.
  EXPECT_EQ(layout.FormatJobFile(), m_view->m_layout.FormatJobFile());
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(OpenPrintJobTest, OpenJobAndOpenTemplateOfferTheirOwnFiles)
{
  const std::string job = SavedJob("one");
  const std::string templ = m_dir.File("one.ptf");
  // The flag is set only while the template file is written, so that the fixture's document is an
  // ordinary job again afterwards.
  m_view->m_bTemplate = TRUE;
  m_view->m_layout.WriteJobFile(templ);
  m_view->m_bTemplate = FALSE;
  const struct
  {
    UINT command;
    std::string answer;
    const char* filter;
    bool isTemplate;
  } cases[] = {
    {20064, job, "*.pjf", false},
    {20178, templ, "*.ptf", true},
  };
  for (const auto& c : cases)
  {
    m_requests.clear();
    m_strDialogAnswer = c.answer;
    // Counted anew in each round, because the documents opened by earlier rows stay open.
    const std::size_t before = Jobs();
    ASSERT_TRUE(SendCommand(m_app.get(), c.command)) << c.command;
    ASSERT_EQ(m_requests.size(), 1u);
    EXPECT_TRUE(m_requests[0].bOpen);
    ASSERT_EQ(m_requests[0].aFilters.size(), 1u);
    EXPECT_EQ(m_requests[0].aFilters[0].second, c.filter);
    ASSERT_EQ(Jobs(), before + 1) << c.command;
    auto* opened = dynamic_cast<CPrintInterfaceDoc*>(m_app->GetDocTemplate(1)->GetDocuments().back());
    EXPECT_EQ(opened->GetTitle(), c.answer);
    EXPECT_EQ(opened->GetJobView()->m_bTemplate != FALSE, c.isTemplate) << c.command;
    if (c.isTemplate)
    {
      EXPECT_FALSE(opened->GetJobView()->m_bPrintMarks);
    }
  }
  // Cancel in the dialog opens nothing.
  m_strDialogAnswer.clear();
  const std::size_t before = Jobs();
  SendCommand(m_app.get(), 20064);
  EXPECT_EQ(Jobs(), before);
}

// Tries a file that does not exist, one with unreadable content and an intact job whose image is
// gone. Each must show exactly one box, leave only the fixture's job open and drop the path from
// the recent list.
TEST_F(OpenPrintJobTest, FailuresLeaveNoDocument)
{
  const std::string good = SavedJob("good");
  const std::string damaged = m_dir.File("damaged.pjf");
  {
    std::ofstream out(damaged);
    // Starts with valid numbers and then has a word, so reading fails partway and not at the first
    // line.
    out << "164.000000\n1.000000\n1.000000\n5.000000\nwhat\n";
  }
  const std::string text = [&] {
    std::ifstream in(good);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // Must come after SavedJob, which needs the image; the job file itself stays intact.
  std::filesystem::remove(m_image); // the job's image is gone
  const struct
  {
    std::string path;
    const char* box;
  } cases[] = {
    {m_dir.File("missing.pjf"), "Open File Fail!"},
    {damaged, "FILE  BAD DATA"},
    {good, nullptr}, // the file error names the missing image
  };
  for (const auto& c : cases)
  {
    m_boxes.clear();
    // Opened before: on the recent list, which a failed open takes it off.
    m_app->AddToRecentJobList(c.path);
    EXPECT_FALSE(m_app->OpenJobFile(c.path, FALSE)) << c.path;
    EXPECT_EQ(Jobs(), 1u) << c.path;
    ASSERT_EQ(m_boxes.size(), 1u) << c.path;
    if (c.box)
    {
      EXPECT_EQ(m_boxes[0].text, c.box);
    }
    EXPECT_FALSE(InRecentList(c.path)) << c.path;
  }
}

// The job that opens goes to the top of the recent list; one that fails later
// leaves it, and the others stay.
TEST_F(OpenPrintJobTest, OnlyJobsThatOpenStayOnTheRecentList)
{
  const std::string kept = SavedJob("kept");
  const std::string lost = SavedJob("lost");
  m_app->AddToRecentJobList(lost);
  ASSERT_TRUE(m_app->OpenJobFile(kept, FALSE));
  EXPECT_TRUE(InRecentList(kept));
  EXPECT_EQ((*m_app->GetRecentFileList())[0], kept);
  EXPECT_TRUE(InRecentList(lost));
  {
    // Cuts the file down to two numbers, so the job that was complete when it was listed now ends
    // too early to be read.
    std::ofstream out(lost, std::ios::trunc);
    out << "164.000000\n1.000000\n";
  }
  EXPECT_FALSE(m_app->OpenJobFile(lost, FALSE));
  EXPECT_FALSE(InRecentList(lost));
  EXPECT_TRUE(InRecentList(kept));
}

} // namespace
