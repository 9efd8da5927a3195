/*
 * Checks which message box a failure ends in, whether it is thrown inside RunCommand, handed to
 * ShowFailure as a stored exception, or reported by the renderer through ReportRenderFailure. The
 * fixture's hook takes the place of real boxes: it records each call in m_boxes and answers IDOK,
 * so nothing waits for a user. Render failures differ from the others in that their box appears
 * only once events are processed.
 */
#include "platform/core/StringTable.h"
#include "platform/gui/ErrorBoxes.h"
#include "platform/gui/MessageBox.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class TextException : public CException
{
public:
  explicit TextException(std::string text) : m_text(std::move(text)) {}
  std::string GetErrorMessage() const override { return m_text; }
  std::string m_text;
};

class ErrorBoxesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    m_old = SetMessageBoxHook([this](const MessageBoxCall& c) {
      m_boxes.push_back(c);
      return IDOK;
    });
  }
  // The hook captures this, so it must be gone before the fixture object is destroyed. m_old still
  // holds the original hook even when a test has installed another one in between.
  void TearDown() override { SetMessageBoxHook(m_old); }

  // Runs fn as a command that must fail and returns the text of the single box it caused.
  // RunCommand signals the failure by returning false.
  std::string Shown(std::function<void()> fn)
  {
    m_boxes.clear();
    EXPECT_FALSE(RunCommand(fn));
    EXPECT_EQ(m_boxes.size(), 1u);
    // EXPECT_EQ does not stop the function, so the empty case is handled here to avoid indexing an
    // empty vector.
    return m_boxes.empty() ? "" : m_boxes[0].text;
  }

  std::vector<MessageBoxCall> m_boxes;
  MessageBoxHook m_old;
};

TEST_F(ErrorBoxesTest, FileCauses)
{
  const char* texts[] = {
    "No error occurred",
    "An unspecified error occurred.",
    "The file could not be located.",
    "All or part of the path is invalid.",
    "The permitted number of open files was exceeded.",
    "The file could not be accessed.",
    "There was an attempt to use an invalid file handle.",
    "The current working directory cannot be removed.",
    "There are no more directory entries.",
    "here was an error trying to set the file pointer.",
    "There was a hardware error.",
    "SHARE.EXE was not loaded, or a shared region was locked.",
    "There was an attempt to lock a region that was already locked.",
    "The disk is full.",
    "The end of file was reached.",
  };
  for (int cause = 0; cause < 15; ++cause)
  {
    // The string ids follow the cause numbers without gaps: cause 13 gives 57364, the text about
    // the full disk.
    EXPECT_EQ(FileErrorStringId(cause), 57351 + cause);
    EXPECT_EQ(Shown([cause] { throw CFileException(cause, "/x"); }), texts[cause] + std::string("\nFile: /x"));
  }
  // Causes just past the table, below it and far beyond it fall back to one general text, here
  // with no file name given.
  for (int cause : {15, -1, 1000})
    EXPECT_EQ(Shown([cause] { throw CFileException(cause, ""); }), "File Error");
}

TEST_F(ErrorBoxesTest, CatchOrderOfTheCommandHandlers)
{
  EXPECT_EQ(Shown([] { throw CMemoryException(); }), "OUT OF MEMORY");
  EXPECT_EQ(Shown([] { throw std::bad_alloc(); }), "OUT OF MEMORY");
  EXPECT_EQ(Shown([] { throw TextException("Ghostscript failed"); }), "Ghostscript failed");
  EXPECT_EQ(Shown([] { throw TextException(""); }), "System Error");
  // A thrown int is taken as a string id and its text is shown.
  EXPECT_EQ(Shown([] { throw 57370; }), "User Break");
  EXPECT_EQ(Shown([] { throw 57367; }), "NOT  SUPPORT SUCH FORMAT");
  // The box still appears, with an empty text, since Shown also expects exactly one box.
  EXPECT_EQ(Shown([] { throw 1; }), ""); // an id without a text
  EXPECT_EQ(Shown([] { throw "text"; }), "System Error");
  EXPECT_EQ(Shown([] { throw std::runtime_error("x"); }), "System Error");
  m_boxes.clear();
  EXPECT_TRUE(RunCommand([] {}));
  EXPECT_TRUE(m_boxes.empty());
  // One OK box with the application's title.
  ShowMessage("Ready text");
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "Ready text");
  // The low four bits of nType hold the button set; the mask drops the icon bits, which are not
  // checked here.
  EXPECT_EQ(m_boxes[0].nType & 0xF, MB_OK);
  EXPECT_EQ(m_boxes[0].caption, "Orvo");
}

// Failures kept as data (a worker's, the renderer's) show the box their
// kind shows when a command throws them.
TEST_F(ErrorBoxesTest, StoredFailuresShowTheirOwnBox)
{
  struct
  {
    std::exception_ptr failure;
    const char* text;
  } cases[] = {
    {std::make_exception_ptr(57368), "FILE  BAD DATA"},
    {std::make_exception_ptr(CFileException(CFileException::diskFull, "/x")), "The disk is full.\nFile: /x"},
    {std::make_exception_ptr(CMemoryException()), "OUT OF MEMORY"},
    {std::make_exception_ptr(std::runtime_error("x")), "System Error"},
  };
  for (const auto& c : cases)
  {
    m_boxes.clear();
    ShowFailure(c.failure);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, c.text);
  }
  m_boxes.clear();
  // A null pointer stands for no failure, so no box may appear.
  ShowFailure(nullptr);
  EXPECT_TRUE(m_boxes.empty());
}

// The renderer's failures of one redraw show one box, after the paint, and
// repaints behind the open box add none.
TEST_F(ErrorBoxesTest, RenderFailuresShowOneBoxPerRedraw)
{
  // Three different failures before any event is processed: only the first one's text may be
  // shown, and not yet.
  ReportRenderFailure(std::make_exception_ptr(57368));
  ReportRenderFailure(std::make_exception_ptr(CFileException(CFileException::endOfFile, "/x")));
  ReportRenderFailure(std::make_exception_ptr(CMemoryException()));
  EXPECT_TRUE(m_boxes.empty());
  SetMessageBoxHook([this](const MessageBoxCall& c) {
    m_boxes.push_back(c);
    // A repaint while the box is open fails again.
    ReportRenderFailure(std::make_exception_ptr(57368));
    // Runs the event loop inside the open box, which is when a wrongly queued second box would
    // appear and add to m_boxes.
    QCoreApplication::processEvents();
    return IDOK;
  });
  QCoreApplication::processEvents();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, "FILE  BAD DATA");
  // Another round of events shows that the failure reported while the box was open was dropped,
  // not just postponed.
  QCoreApplication::processEvents();
  EXPECT_EQ(m_boxes.size(), 1u);
  // The next redraw that fails shows its box again.
  ReportRenderFailure(std::make_exception_ptr(CMemoryException()));
  QCoreApplication::processEvents();
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[1].text, "OUT OF MEMORY");
}

TEST_F(ErrorBoxesTest, LongExceptionTextsAreCut)
{
  std::string text = Shown([] { throw TextException(std::string(5000, 'e')); });
  // 5000 characters go in and exactly MAX_EXCEPTION_TEXT must come out, so the limit applies to
  // the whole text shown.
  EXPECT_EQ(text.size(), MAX_EXCEPTION_TEXT);
}

} // namespace
