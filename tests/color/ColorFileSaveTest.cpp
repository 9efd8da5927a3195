// The colour data (.clr) and channel curve (.cha) files are saved as every
// file that replaces another: through a temporary made exclusively under a
// name no one can foresee. A save stopped half-way leaves the old file, the
// next save removes what saves no longer running left, and nothing planted
// beside the file is written through or stops the save.
#include "color/ChannelCurves.h"
#include "tests/color/PrinterFixture.h"
#include "tests/support/SaveStoppedMidWrite.h"

#include <filesystem>
#include <functional>
#include <set>

namespace {

class ColorFileSaveTest : public PrinterFixture
{
protected:
  struct WRITER
  {
    const char* name;
    std::function<int(const std::string&)> save; // 0 when saved
  };

  void SetUp() override
  {
    PrinterFixture::SetUp();
    ASSERT_EQ(m_data.InitDefault(), 0);
  }

  std::vector<WRITER> Writers()
  {
    return {
      {"data.clr", [this](const std::string& path) { return m_data.Save(path, "ErrorDiffusion", nullptr); }},
      {"curves.cha", [this](const std::string& path) { return m_curves.SaveCurves(path); }},
    };
  }

  // The names in the folder that begin with name, except name itself.
  std::set<std::string> NamesAfter(const std::string& name) const
  {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
    {
      const std::string n = entry.path().filename().string();
      if (n.rfind(name, 0) == 0 && n != name)
        names.insert(n);
    }
    return names;
  }

  CColorData m_data;
  CChannelCurves m_curves;
};

TEST_F(ColorFileSaveTest, TheNextSaveRemovesTheTemporariesOfKilledSaves)
{
  for (const WRITER& w : Writers())
  {
    const std::string path = m_dir.File(w.name);
    ASSERT_EQ(w.save(path), 0) << w.name;
    const std::string saved = ReadText(path);
    CSaveStoppedMidWrite running([&] { w.save(path); }, 16);
    ASSERT_TRUE(running.Stopped()) << w.name;
    {
      CSaveStoppedMidWrite killed([&] { w.save(path); }, 16);
      ASSERT_TRUE(killed.Stopped()) << w.name;
      ASSERT_TRUE(killed.Kill()) << w.name;
    }
    EXPECT_EQ(ReadText(path), saved) << w.name << ": a save stopped half-way leaves the old file";
    ASSERT_EQ(NamesAfter(w.name).size(), 2u) << w.name;

    ASSERT_EQ(w.save(path), 0) << w.name;
    const std::set<std::string> left = NamesAfter(w.name);
    ASSERT_EQ(left.size(), 1u) << w.name << ": only the temporary of the save still running stays";
    EXPECT_NE(left.begin()->find(std::to_string(running.Pid())), std::string::npos) << w.name;
    ASSERT_TRUE(running.Kill()) << w.name;
    ASSERT_EQ(w.save(path), 0) << w.name;
    EXPECT_TRUE(NamesAfter(w.name).empty()) << w.name;
    EXPECT_EQ(ReadText(path), saved) << w.name;
  }
}

// A link planted where a save once put its temporary (the file's name,
// ".tmp" and the process id) neither receives the save nor stops it; a link
// at the file itself stays a link to the file it names.
TEST_F(ColorFileSaveTest, APlantedLinkNeitherReceivesNorStopsTheSave)
{
  const std::string victim = WriteText("victim.txt", "keep");
  for (const WRITER& w : Writers())
  {
    const std::string path = m_dir.File(w.name);
    std::filesystem::create_symlink(victim, path + ".tmp" + std::to_string(::getpid()));
    ASSERT_EQ(w.save(path), 0) << w.name;
    EXPECT_EQ(ReadText(victim), "keep") << w.name;
    const std::string saved = ReadText(path);
    EXPECT_FALSE(saved.empty()) << w.name;

    const std::string link = m_dir.File(std::string("link.") + w.name);
    std::filesystem::create_symlink(path, link);
    WriteText(w.name, "old");
    ASSERT_EQ(w.save(link), 0) << w.name;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << w.name;
    EXPECT_EQ(ReadText(path), saved) << w.name;
  }
}

} // namespace
