// The id registries: a runner replaced hands back the one before it, an
// empty one removes the entry, and a runner found is a copy that may
// replace itself while it runs.
#include "workbench/IdRegistry.h"
#include "workbench/ProgramRegistries.h"

#include <gtest/gtest.h>

#include <functional>

TEST(IdRegistryTest, InstallReplaceAndRemove)
{
  using Fn = std::function<int()>;
  CIdRegistry<Fn> table;
  EXPECT_FALSE(table.IsInstalled(7));
  EXPECT_FALSE(table.Find(7));
  EXPECT_FALSE(table.Install(7, [] { return 1; }));
  EXPECT_TRUE(table.IsInstalled(7));
  EXPECT_FALSE(table.IsInstalled(8));

  Fn old = table.Install(7, [] { return 2; });
  ASSERT_TRUE(old);
  EXPECT_EQ(old(), 1);
  EXPECT_EQ(table.Find(7)(), 2);

  // An empty runner is no runner: the id counts as not installed.
  old = table.Install(7, Fn());
  ASSERT_TRUE(old);
  EXPECT_EQ(old(), 2);
  EXPECT_FALSE(table.IsInstalled(7));
  EXPECT_FALSE(table.Install(7, Fn()));
  EXPECT_FALSE(table.IsInstalled(7));
}

TEST(IdRegistryTest, FoundRunnerSurvivesReplacingItself)
{
  using Fn = std::function<int()>;
  CIdRegistry<Fn> table;
  int calls = 0;
  table.Install(3, [&] {
    table.Install(3, Fn());
    return ++calls;
  });
  Fn run = table.Find(3);
  EXPECT_EQ(run(), 1);
  EXPECT_FALSE(table.IsInstalled(3));
}

TEST(IdRegistryTest, MenuRunnersAndPanelBuildersKeepSeparateTables)
{
  constexpr UINT id = 61234;
  SetMenuCommandRunner(id, [](CMainFrame*) {});
  EXPECT_TRUE(HasMenuCommandRunner(id));
  EXPECT_FALSE(HasPanelBuilder(id));
  EXPECT_TRUE(SetMenuCommandRunner(id, nullptr));
  EXPECT_FALSE(HasMenuCommandRunner(id));
  EXPECT_FALSE(FindMenuCommandRunner(id));
}
