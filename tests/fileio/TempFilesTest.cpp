// The temporary files saves write beside their target: names that no two
// processes share, even processes forked from one parent, and temporaries
// of killed saves removed when their target is saved next, while the
// temporaries of saves still running and every file of other names stay.
#include "fileio/detail/ImageFileDetail.h"
#include "tests/fileio/ImageFileTestSupport.h"

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TempFilesTest = ImageFileTest;

// The names in folder that begin with prefix, except the ones in keep.
std::set<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix,
                                        const std::set<std::string>& keep = {})
{
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
  {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && !keep.count(name))
      names.insert(name);
  }
  return names;
}

// Forks a process that begins saving an image to target, writes one row and
// then waits for a byte on its pipe before it is killed (by itself, so that
// nothing is cleaned up). Returns its id; *release is the pipe's write end.
pid_t StartSaveThatWillBeKilled(const std::string& target, int* release)
{
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0)
    return -1;
  pid_t pid = ::fork();
  if (pid == 0)
  {
    CImageFile f;
    f.m_nWidth = 16;
    f.m_nHeight = 4;
    f.m_nBits = 8;
    f.BeginPcxWrite(target.c_str());
    BYTE row[16] = {};
    f.WritePcxRow(row);
    f.FlushBuffer();
    char c = 1;
    if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) < 0)
      ::_exit(2);
    ::kill(::getpid(), SIGKILL);
  }
  char c;
  if (pid < 0 || ::read(ready[0], &c, 1) != 1)
    return -1;
  ::close(ready[0]);
  ::close(ready[1]);
  ::close(go[0]);
  *release = go[1];
  return pid;
}

void KillAndReap(pid_t pid, int release)
{
  char c = 1;
  EXPECT_EQ(::write(release, &c, 1), 1);
  ::close(release);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the save was killed, not finished";
}

} // namespace

TEST_F(TempFilesTest, ForkedProcessesNeverShareATemporaryName)
{
  const std::string target = File("shared.pcx");
  std::set<std::string> parentNames;
  for (int i = 0; i < 100; ++i)
    parentNames.insert(imagefile_detail::MakeTempName(target));
  EXPECT_EQ(parentNames.size(), 100u);
  // Children forked now start from the parent's state: the names they make
  // must still be their own.
  for (int child = 0; child < 3; ++child)
  {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
      std::string name = imagefile_detail::MakeTempName(target) + "\n";
      ::_exit(::write(out[1], name.data(), name.size()) == static_cast<ssize_t>(name.size()) ? 0 : 1);
    }
    ::close(out[1]);
    std::string name;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
      name += c;
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    std::string mine = imagefile_detail::MakeTempName(target);
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name, mine);
    EXPECT_FALSE(parentNames.count(name)) << name;
    EXPECT_EQ(std::filesystem::path(name).parent_path(), std::filesystem::path(target).parent_path());
    parentNames.insert(mine);
  }
}

TEST_F(TempFilesTest, TheNextSaveOfATargetRemovesTheTemporariesOfKilledSaves)
{
  const std::string folder = m_files.Path();
  const std::string target = File("design.pcx"), other = File("design");
  CTiledImage img;
  img.Create(16, 4, 8, 3);
  // Files of other names that only look like temporaries stay whatever
  // happens.
  const std::set<std::string> decoys = {"design.pcx", "design.pcx.tmp", "design.pcx.~1-2.tmp", "design.pcx.~x.tmp"};
  for (const std::string& name : decoys)
    WriteBytes(File(name), {1, 2, 3});

  // A save of the target still running in another process, one killed
  // half-way after it, and one of another target killed as well.
  int release = -1;
  pid_t running = StartSaveThatWillBeKilled(target, &release);
  ASSERT_GT(running, 0);
  const std::set<std::string> runningTemps = NamesStartingWith(folder, "design.pcx", decoys);
  ASSERT_EQ(runningTemps.size(), 1u);
  for (const std::string& path : {target, other})
  {
    int killRelease = -1;
    pid_t pid = StartSaveThatWillBeKilled(path, &killRelease);
    ASSERT_GT(pid, 0);
    KillAndReap(pid, killRelease);
  }
  ASSERT_EQ(NamesStartingWith(folder, "design.pcx", decoys).size(), 2u)
    << "the killed save left its temporary, and did not take the running one's";
  const std::set<std::string> otherTemps = NamesStartingWith(folder, "design.", decoys);

  CImageFile().Save(target.c_str(), &img, 0);
  std::set<std::string> left = NamesStartingWith(folder, "design.pcx", decoys);
  EXPECT_EQ(left.size(), 1u) << "only the running save's temporary is left";
  for (const std::string& name : left)
    EXPECT_TRUE(runningTemps.count(name)) << name;
  for (const std::string& name : decoys)
    EXPECT_TRUE(FileExists(File(name))) << name;
  std::set<std::string> otherLeft = NamesStartingWith(folder, "design.", decoys);
  for (const std::string& name : otherTemps)
  {
    if (name.rfind("design.pcx", 0) != 0)
    {
      EXPECT_TRUE(otherLeft.count(name)) << "another target's temporary stays: " << name;
    }
  }

  // Once that save is killed as well, the next save removes its temporary.
  KillAndReap(running, release);
  CImageFile().Save(target.c_str(), &img, 0);
  EXPECT_TRUE(NamesStartingWith(folder, "design.pcx", decoys).empty());
  CTiledImage back;
  CImageFile().Load(target.c_str(), &back, 0);
  EXPECT_EQ(PixelsOf(back), PixelsOf(img));
}
