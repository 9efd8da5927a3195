/*
 * Checks how the memory limit of a control group is found from the text of /proc/self/cgroup and
 * the limit files it leads to, with a map in place of the file system, and that the machine
 * reports some memory.
 */
#include "platform/core/SystemInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct CgroupCase
{
  const char* name;
  const char* procSelfCgroup;
  std::map<std::string, std::string> files; // below /sys/fs/cgroup
  // In bytes; 0 means that no limit applies.
  std::int64_t limit;
};

} // namespace

TEST(SystemInfoTest, CgroupMemoryLimit)
{
  // The group's path is joined to the controller's directory: "4:memory:/a" leads to
  // memory/a/memory.limit_in_bytes. The unlimited v1 value is 2^63 - 4096.
  const CgroupCase cases[] = {
    {"v2 at the root mount", "0::/user.slice/orvo.scope\n",
     {{"user.slice/orvo.scope/memory.max", "1610612736"}}, 1610612736},
    {"v2 without a limit", "0::/user.slice\n", {{"user.slice/memory.max", "max"}}, 0},
    {"v2 root group has no file", "0::/\n", {}, 0},
    {"v2 beside v1, below unified", "4:memory:/\n0::/job\n", {{"unified/job/memory.max", "2147483648"}}, 2147483648},
    {"v1 memory controller", "5:cpu,cpuacct:/\n4:memory:/process_api/ab12\n0::/\n",
     {{"memory/process_api/ab12/memory.limit_in_bytes", "1073741824"}}, 1073741824},
    {"v1 unlimited is a page-rounded 2^63", "4:memory:/\n",
     {{"memory/memory.limit_in_bytes", "9223372036854771712"}}, 0},
    {"both: the smaller counts", "4:memory:/a\n0::/b\n",
     {{"memory/a/memory.limit_in_bytes", "3000000000"}, {"b/memory.max", "2000000000"}}, 2000000000},
    {"damaged lines are skipped", "garbage\n4:memory\n4:memory:relative\n4:memory:/../x\n", {}, 0},
    {"damaged values are no limit", "4:memory:/a\n", {{"memory/a/memory.limit_in_bytes", "-5"}}, 0},
  };
  for (const auto& c : cases)
  {
    // A missing file reads as empty text, which must count as no limit.
    auto read = [&](const std::string& rel) {
      auto it = c.files.find(rel);
      return it == c.files.end() ? std::string() : it->second;
    };
    EXPECT_EQ(FindCgroupMemoryLimit(c.procSelfCgroup, read), c.limit) << c.name;
  }
}

TEST(SystemInfoTest, TotalMemoryIsPositive)
{
  EXPECT_GT(GetTotalPhysicalMemory(), 0);
}
