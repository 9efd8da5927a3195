/*
 * Keeps one process-wide map from target name to entry point, filled by AddTarget during static
 * initialization and read by FindTarget and TargetNames.
 */
#include "fuzz/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace fuzzsupport {

namespace {

// Filled by the targets' static initializers, so built on first use.
std::map<std::string, FuzzEntry, std::less<>>& Table()
{
  static std::map<std::string, FuzzEntry, std::less<>> table;
  return table;
}

} // namespace

bool AddTarget(const char* name, FuzzEntry entry)
{
  // emplace leaves an existing entry alone and returns false in second, which exposes the
  // duplicate.
  if (!Table().emplace(name, entry).second)
  {
    std::fprintf(stderr, "fuzz target %s is defined twice\n", name);
    std::abort();
  }
  return true;
}

FuzzEntry FindTarget(std::string_view name)
{
  // The transparent std::less<> compares a string_view directly, without building a string.
  auto found = Table().find(name);
  return found == Table().end() ? nullptr : found->second;
}

std::vector<std::string> TargetNames()
{
  std::vector<std::string> names;
  for (const auto& [name, entry] : Table())
    names.push_back(name);
  return names;
}

} // namespace fuzzsupport
