// The swap file belongs to one process: it is made new, readable by its owner
// only, never at a path where something already is (another instance's swap
// file, or a file, link or FIFO somebody planted), and it is gone once the
// tile memory shuts down or the process ends; what a killed process left is
// removed by the next start.
#include "tests/imaging/TileMemoryFixture.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t GB = std::int64_t(1) << 30;

class TileMemorySwapFileTest : public TileMemoryTest
{
protected:
  // Starts the tile memory on `folder` with room for a quarter of a PagedImage.
  static void StartSmall(const std::string& folder) { g_tileMemory.Init(2 * (64 << 10), 20, folder); }
};

BYTE PatternByte(int seed, int x, int y)
{
  return static_cast<BYTE>(seed * 91 + x * 7 + y * 13 + (x ^ y));
}

// An 8-bit image of 256 KB in 1 KB tiles, written and read back through the
// budget of StartSmall, so that most of it goes through the swap file.
class PagedImage
{
public:
  explicit PagedImage(int seed) : m_nSeed(seed)
  {
    m_image.AllocateTiles(kSide, kSide, 8, 4, 64, 16);
    WriteOver(seed);
  }
  // Writes the pattern of `seed` over every pixel (ReadsBack still expects
  // the image's own).
  void WriteOver(int seed)
  {
    std::vector<BYTE> row(kSide);
    for (int y = 0; y < kSide; ++y)
    {
      for (int x = 0; x < kSide; ++x)
        row[x] = PatternByte(seed, x, y);
      m_image.WriteRow(row.data(), y);
    }
  }
  // True when every pixel comes back.
  bool ReadsBack()
  {
    std::vector<BYTE> row(kSide);
    for (int y = 0; y < kSide; ++y)
    {
      m_image.ReadRow(row.data(), y);
      for (int x = 0; x < kSide; ++x)
        if (row[x] != PatternByte(m_nSeed, x, y))
          return false;
    }
    return true;
  }

private:
  static constexpr int kSide = 512;
  CTiledImage m_image;
  int m_nSeed;
};

bool IsPrivateRegularFile(const std::string& path)
{
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) == 0600;
}

std::string ReadText(const std::string& path)
{
  CFile f;
  if (!f.Open(path, CFile::modeRead))
    return "(cannot open)";
  char buf[64] = {};
  UINT n = f.Read(buf, sizeof buf - 1);
  return std::string(buf, n);
}

// The exit code of a child process once it has ended, -1 when it did not end
// by exiting.
int ExitCodeOf(pid_t child)
{
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

// Swap files in a folder, whatever their names.
std::vector<std::string> SwapFilesIn(const std::string& folder)
{
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind("_@dezeruredavev", 0) == 0)
      found.push_back(e.path().string());
  return found;
}

// Another instance of the program in a child process: it starts its tile
// memory on a folder, pages an image through the swap file and runs until
// Finish (which ends it normally) or Kill (SIGKILL, nothing cleaned up).
class CInstance
{
public:
  explicit CInstance(const std::string& folder)
  {
    int report[2], finish[2];
    if (::pipe(report) != 0 || ::pipe(finish) != 0)
      return;
    m_pid = ::fork();
    if (m_pid == 0)
    {
      ::close(report[0]);
      ::close(finish[1]);
      std::string path;
      try
      {
        g_tileMemory.Init(2 * (64 << 10), 20, folder);
        path = g_tileMemory.GetSwapPath();
        PagedImage image(7);
        if (!image.ReadsBack())
          path.clear();
        ssize_t ignored = ::write(report[1], path.c_str(), path.size() + 1);
        char byte;
        ignored = ::read(finish[0], &byte, 1);
        (void)ignored;
      }
      catch (...)
      {
        path.clear();
      }
      g_tileMemory.Shutdown();
      ::_exit(path.empty() ? 1 : 0);
    }
    ::close(report[1]);
    ::close(finish[0]);
    m_nFinish = finish[1];
    char c;
    while (::read(report[0], &c, 1) == 1 && c)
      m_strSwapPath += c;
    ::close(report[0]);
  }
  ~CInstance() { Kill(); }

  // Its swap file; empty when it did not start.
  const std::string& SwapPath() const { return m_strSwapPath; }
  // Ends it normally; its exit code.
  int Finish()
  {
    ::close(m_nFinish);
    return Reap();
  }
  void Kill()
  {
    if (m_pid > 0)
      ::kill(m_pid, SIGKILL);
    Reap();
  }

private:
  int Reap()
  {
    int code = m_pid > 0 ? ExitCodeOf(m_pid) : -1;
    m_pid = -1;
    if (m_nFinish >= 0)
      ::close(m_nFinish);
    m_nFinish = -1;
    return code;
  }

  pid_t m_pid = -1;
  int m_nFinish = -1;
  std::string m_strSwapPath;
};

} // namespace

TEST_F(TileMemorySwapFileTest, SwapFileIsNewAndPrivateInTheGivenFolder)
{
  std::string path = m_dir.File(SWAP_FILE_NAME);
  EXPECT_EQ(g_tileMemory.GetSwapPath(), path);
  EXPECT_TRUE(IsPrivateRegularFile(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

// What somebody put at the name stays as it was and is never opened: the swap
// file takes a unique name beside it, and pages as usual. A planted link used
// to be followed and the file behind it emptied; a planted file or FIFO used
// to be opened, so its owner could read every tile.
// The file's space is reserved ahead of the writes in steps; each step must
// leave what earlier tiles wrote as it was.
TEST_F(TileMemorySwapFileTest, GrowingTheSwapFileKeepsWhatItHolds)
{
  StartSmall(m_dir.Path());
  // Every 1 KB tile takes a 128 KB block: three images need 96 MB of swap
  // file, past the first 64 MB step.
  PagedImage first(1), second(2), third(3);
  EXPECT_TRUE(first.ReadsBack());
  EXPECT_TRUE(second.ReadsBack());
  EXPECT_TRUE(third.ReadsBack());

  // Where the file system reserves space, the reservation covers what was
  // written and lies on disc.
  const std::int64_t reserved = g_tileMemory.GetSwapReserved();
  if (reserved > 0)
  {
    constexpr std::int64_t MB = 1 << 20;
    EXPECT_EQ(reserved % (64 * MB), 0);
    EXPECT_GE(reserved, 96 * MB);
    struct stat st;
    ASSERT_EQ(::stat(g_tileMemory.GetSwapPath().c_str(), &st), 0);
    EXPECT_GE(static_cast<std::int64_t>(st.st_blocks) * 512, reserved);
  }
}

TEST_F(TileMemorySwapFileTest, AnEntryPlantedAtTheNameIsNeverOpened)
{
  enum Kind
  {
    file,
    fifo,
    link,
    folder
  };
  for (Kind kind : {file, fifo, link, folder})
  {
    SCOPED_TRACE(kind);
    TempDir shared, elsewhere;
    const std::string planted = shared.File(SWAP_FILE_NAME);
    const std::string victim = elsewhere.File("victim.txt");
    if (kind == file || kind == link)
    {
      CFile f;
      ASSERT_TRUE(f.Open(kind == file ? planted : victim, CFile::modeCreate | CFile::modeWrite));
      f.Write("keep me", 7);
      // Readable by others, as another user's file or a user's own data is
      // (a start removes only private files it finds unlocked at the name).
      ASSERT_EQ(::chmod((kind == file ? planted : victim).c_str(), 0644), 0);
    }
    if (kind == fifo)
    {
      ASSERT_EQ(::mkfifo(planted.c_str(), 0666), 0);
    }
    if (kind == link)
      fs::create_symlink(victim, planted);
    if (kind == folder)
      fs::create_directory(planted);
    const fs::file_type type = fs::symlink_status(planted).type();

    StartSmall(shared.Path());
    const std::string swap = g_tileMemory.GetSwapPath();
    EXPECT_EQ(fs::path(swap).parent_path(), fs::path(shared.Path())) << "beside the name, not elsewhere";
    EXPECT_NE(swap, planted);
    EXPECT_TRUE(IsPrivateRegularFile(swap));
    EXPECT_TRUE(PagedImage(int(kind)).ReadsBack());

    EXPECT_EQ(fs::symlink_status(planted).type(), type);
    if (kind == file || kind == link)
    {
      EXPECT_EQ(ReadText(kind == file ? planted : victim), "keep me");
    }
    g_tileMemory.Shutdown();
    EXPECT_FALSE(fs::exists(swap));
    EXPECT_EQ(fs::symlink_status(planted).type(), type) << "shut-down removes only its own file";
  }
}

TEST_F(TileMemorySwapFileTest, AFolderThatCannotBeUsedFallsBackToTheTempFolder)
{
  TempDir temp;
  TempFolderOverride useTemp(temp.Path());
  g_tileMemory.Init(8 * GB, 25, m_dir.File("no/such/folder"));
  EXPECT_EQ(g_tileMemory.GetSwapPath(), temp.File(SWAP_FILE_NAME));
  EXPECT_TRUE(IsPrivateRegularFile(g_tileMemory.GetSwapPath()));
}

// A second instance on the same folder used to open the first one's swap file
// by name, emptying it, and both swapped their tiles into one file.
TEST_F(TileMemorySwapFileTest, TwoProcessesOnOneFolderEachKeepTheirOwn)
{
  StartSmall(m_dir.Path());
  const std::string mine = g_tileMemory.GetSwapPath();
  PagedImage image(1);
  ASSERT_GT(g_tileMemory.GetSwapWrites(), 0);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    // The second instance: its own swap file in the same folder, its own image.
    int code = 0;
    try
    {
      StartSmall(m_dir.Path());
      if (g_tileMemory.GetSwapPath() == mine || !IsPrivateRegularFile(g_tileMemory.GetSwapPath()))
        code = 2;
      char go = 1;
      if (::write(ready[1], &go, 1) != 1)
        code = 3;
      if (!PagedImage(2).ReadsBack())
        code = 4;
      g_tileMemory.Shutdown();
    }
    catch (...)
    {
      code = 5;
    }
    ::_exit(code);
  }
  ::close(ready[1]);
  char go = 0;
  ASSERT_EQ(::read(ready[0], &go, 1), 1) << "the second instance did not start";
  ::close(ready[0]);
  EXPECT_TRUE(image.ReadsBack()) << "while the second instance pages";
  EXPECT_EQ(ExitCodeOf(child), 0);
  EXPECT_TRUE(image.ReadsBack()) << "after the second instance ended";
  EXPECT_EQ(SwapFilesIn(m_dir.Path()), std::vector<std::string>{mine}) << "the second instance removed its own";
}

// A forked child shares the swap file, where the parent's evicted tiles keep
// the copies they count as valid: the child's changes never reach it.
TEST_F(TileMemorySwapFileTest, AChildChangingTilesLeavesTheParentsSwapCopiesAlone)
{
  StartSmall(m_dir.Path());
  PagedImage image(1);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    try
    {
      image.WriteOver(2); // fails at the first eviction of a changed tile
    }
    catch (...)
    {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(image.ReadsBack());
}

TEST_F(TileMemorySwapFileTest, NoSwapFileRemainsAfterShutdownRestartOrExit)
{
  const std::string first = g_tileMemory.GetSwapPath();
  ASSERT_TRUE(fs::exists(first));

  // Started again, the manager removes the file it had.
  TempDir other;
  StartSmall(other.Path());
  EXPECT_FALSE(fs::exists(first));
  {
    PagedImage image(3);
    EXPECT_TRUE(image.ReadsBack());
  }
  const std::string second = g_tileMemory.GetSwapPath();
  g_tileMemory.Shutdown();
  EXPECT_FALSE(fs::exists(second));

  // A process that ends normally leaves nothing behind.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    int code = 0;
    try
    {
      StartSmall(other.Path());
      if (!PagedImage(4).ReadsBack())
        code = 1;
    }
    catch (...)
    {
      code = 2;
    }
    std::exit(code);
  }
  EXPECT_EQ(ExitCodeOf(child), 0);
  EXPECT_TRUE(SwapFilesIn(other.Path()).empty());
}

// A killed instance used to leave its swap file (gigabytes, perhaps) for good,
// and the next start took a name beside it. Now a start removes the files
// nobody holds any more, and only those: a running instance keeps its own.
TEST_F(TileMemorySwapFileTest, AStartRemovesWhatKilledInstancesLeftAndKeepsARunningOnesFile)
{
  TempDir shared;
  const std::string configured = shared.File(SWAP_FILE_NAME);
  {
    CInstance killed(shared.Path());
    ASSERT_EQ(killed.SwapPath(), configured);
    killed.Kill();
  }
  ASSERT_EQ(SwapFilesIn(shared.Path()), std::vector<std::string>{configured}) << "left by the killed instance";

  CInstance running(shared.Path());
  EXPECT_EQ(running.SwapPath(), configured) << "the configured name again, not one beside it";
  std::string killedBeside;
  {
    CInstance second(shared.Path());
    killedBeside = second.SwapPath();
    ASSERT_NE(killedBeside, configured);
    ASSERT_FALSE(killedBeside.empty());
    second.Kill();
  }
  ASSERT_TRUE(fs::exists(killedBeside));

  StartSmall(shared.Path());
  const std::string mine = g_tileMemory.GetSwapPath();
  EXPECT_NE(mine, configured);
  EXPECT_FALSE(fs::exists(killedBeside));
  std::vector<std::string> expected{configured, mine};
  std::vector<std::string> found = SwapFilesIn(shared.Path());
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected) << "the running instance's file stays";
  EXPECT_TRUE(PagedImage(8).ReadsBack());

  EXPECT_EQ(running.Finish(), 0) << "its pages were intact to the end";
  g_tileMemory.Shutdown();
  EXPECT_TRUE(SwapFilesIn(shared.Path()).empty());
}

// The crash reporter's handler removes the swap file by a path prepared in
// advance; a child made by fork must not remove its parent's file that way.
TEST_F(TileMemorySwapFileTest, TheFatalPathRemovesOnlyTheMakersSwapFile)
{
  const std::string mine = g_tileMemory.GetSwapPath();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0)
  {
    CTileMemory::RemoveSwapFileOnFatalError();
    ::_exit(0);
  }
  EXPECT_EQ(ExitCodeOf(child), 0);
  EXPECT_TRUE(fs::exists(mine)) << "the child left its parent's file alone";
  CTileMemory::RemoveSwapFileOnFatalError();
  EXPECT_FALSE(fs::exists(mine));
  g_tileMemory.Shutdown();
  CTileMemory::RemoveSwapFileOnFatalError(); // nothing to remove after shut-down
}
