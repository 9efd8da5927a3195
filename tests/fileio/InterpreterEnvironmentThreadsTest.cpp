// The interpreter gets its temporary folder without the process environment
// being touched, so threads that read the environment meanwhile see it as it
// was; documents may write in that folder and nowhere else among the
// temporaries.
#include "fileio/GhostscriptLibrary.h"
#include "fileio/PostScript.h"
#include "fileio/PostScriptCommands.h"
#include "platform/core/Exceptions.h"
#include "tests/fileio/DscTestSupport.h"

#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

namespace {

class InterpreterEnvironmentThreadsTest : public DscTest
{
protected:
  // The process's temporary folder is one of the test's own; it is set
  // before the test starts any thread.
  void SetUp() override
  {
    DscTest::SetUp();
    if (const char* old = std::getenv("TMPDIR"))
      m_oldTmp = old;
    m_strTmp = File("processtmp");
    std::filesystem::create_directories(m_strTmp);
    ::setenv("TMPDIR", m_strTmp.c_str(), 1);
  }
  void TearDown() override
  {
    if (m_oldTmp)
      ::setenv("TMPDIR", m_oldTmp->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    DscTest::TearDown();
  }

  std::optional<std::string> m_oldTmp;
  std::string m_strTmp;
};

TEST_F(InterpreterEnvironmentThreadsTest, AnImportLeavesTheEnvironmentAsOtherThreadsReadIt)
{
  const std::string path = File("box.eps");
  std::ofstream(path) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 40 20\n%%EndComments\n"
                         "0 0 1 setrgbcolor 0 0 40 20 rectfill showpage\n";
  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};
  std::atomic<long> changed{0};
  std::thread reader([&] {
    while (!stop)
    {
      const char* value = std::getenv("TMPDIR");
      if (!value || m_strTmp != value)
        ++changed;
      ++reads;
    }
  });
  std::string failure;
  CTiledImage img;
  try
  {
    CImageFile file;
    file.LoadPostScript(path.c_str(), &img);
  }
  catch (const CException& e)
  {
    failure = e.GetErrorMessage();
  }
  stop = true;
  reader.join();
  EXPECT_EQ(failure, "") << ::testing::PrintToString(m_messages);
  EXPECT_EQ(img.m_nWidth, 40);
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(changed.load(), 0) << "TMPDIR changed while the import ran";
  EXPECT_TRUE(std::filesystem::is_empty(m_strTmp)) << "the interpreter's folder goes with it";
}

// The folder the interpreter is given lies in the process's temporary
// folder; a document writes there, but not in the temporary folder itself,
// which the interpreter would otherwise take from the environment.
TEST_F(InterpreterEnvironmentThreadsTest, DocumentsWriteInTheInterpretersFolderOnly)
{
  const std::string planted = m_strTmp + "/planted";
  std::ofstream(planted) << "x\n";
  std::string folder;
  {
    CGhostscriptLibrary gs;
    ASSERT_EQ(gs.LoadGhostscriptDll(), 0);
    ASSERT_EQ(gs.BuildGhostscriptArgs({}), 0) << ::testing::PrintToString(m_messages);
    folder = gs.GetTemporaryFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(std::filesystem::path(folder).parent_path().string(), m_strTmp);
    ASSERT_EQ(gs.RunStringBegin(), 0);
    // Whether the interpreter carried out a command on a file.
    const auto allowed = [&](const std::string& command) {
      gs.m_strOutput.clear();
      const int status = gs.RunString("{ " + command + " } stopped { (refused\n) print flush } if\n");
      EXPECT_TRUE(status == 0 || status == GS_NEED_INPUT) << status;
      return gs.m_strOutput.find("refused") == std::string::npos;
    };
    const auto write = [&](const std::string& file) {
      return allowed("(" + EscapePostScriptString(file) + ") (w) file dup (x) writestring closefile");
    };
    EXPECT_TRUE(write(folder + "/note"));
    EXPECT_TRUE(FileExists(folder + "/note"));
    EXPECT_FALSE(write(m_strTmp + "/note"));
    EXPECT_FALSE(FileExists(m_strTmp + "/note"));
    EXPECT_FALSE(allowed("(" + EscapePostScriptString(planted) + ") deletefile"));
    EXPECT_FALSE(allowed("(" + EscapePostScriptString(planted) + ") (r) file closefile"));
    EXPECT_TRUE(allowed("(" + EscapePostScriptString(folder + "/note") + ") deletefile"));
    gs.RunStringEnd();
    gs.Exit();
  }
  EXPECT_TRUE(FileExists(planted));
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the folder goes with the interpreter";
}

} // namespace
