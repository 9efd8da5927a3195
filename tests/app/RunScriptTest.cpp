// ./run.sh builds what the program it starts loads at run time: every
// driver library a shipped model file names comes out of its build, beside
// the program, where the printers are looked for.
#include "platform/core/Types.h"
#include "rip/PrinterRegistry.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The targets the build command of the script names ("all" when it names
// none).
std::vector<std::string> BuildTargets(const std::string& script)
{
  std::ifstream in(script);
  std::vector<std::string> targets;
  bool building = false;
  for (std::string line; std::getline(in, line);)
  {
    if (line.find("cmake --build") == std::string::npos)
      continue;
    building = true;
    std::istringstream words(line);
    bool inTargets = false;
    for (std::string word; words >> word;)
    {
      if (word == "--target")
        inTargets = true;
      else if (word[0] == '-' || word[0] == '#')
        inTargets = false;
      else if (inTargets)
        targets.push_back(word);
    }
  }
  if (building && targets.empty())
    targets.push_back("all");
  return targets;
}

// Every command the build tool would run to make targets from nothing.
std::string BuildCommands(const std::vector<std::string>& targets)
{
  std::string command = "ninja -C '" + std::string(ORVO_BUILD_DIR) + "' -t commands";
  for (const std::string& t : targets)
    command += " '" + t + "'";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r"))
  {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST(RunScriptTest, BuildsEveryDriverLibraryTheShippedModelsNameBesideTheProgram)
{
  if (std::string(ORVO_GENERATOR) != "Ninja")
    GTEST_SKIP() << "the build's commands are read from Ninja";
  const std::vector<std::string> targets = BuildTargets(SourceRoot() + "/run.sh");
  ASSERT_FALSE(targets.empty()) << "run.sh builds nothing";
  const std::string commands = BuildCommands(targets);
  ASSERT_NE(commands.find(std::filesystem::path(ORVO_PROGRAM).filename().string()), std::string::npos);

  // The program's folder as the build names it, relative to the build folder.
  const std::string beside =
    std::filesystem::path(ORVO_PROGRAM).parent_path().lexically_relative(ORVO_BUILD_DIR).string() + "/";
  std::vector<std::string> libraries;
  SetPrinterFolder(ShippedResource());
  CPrinterRegistry registry;
  ASSERT_EQ(registry.LoadPrinterList(), 1);
  for (int i = 0; i < registry.m_nPrinterCount; ++i)
    if (registry.LoadModels(registry.GetPrinterName(i)) == 1)
      for (int m = 0; m < registry.m_nModelCount; ++m)
        libraries.push_back(registry.GetModelDll(registry.GetModelName(m)));
  SetPrinterFolder("");
  ASSERT_FALSE(libraries.empty());
  for (const std::string& library : libraries)
    EXPECT_NE(commands.find("-o " + beside + library), std::string::npos)
      << library << " is not built beside the program by: cmake --build ... --target " << targets.front();
}

} // namespace
