// Not a fuzz target: an entry point of the replay program alone that
// allocates what its input asks, so that the tests can see the replay hold a
// run to libFuzzer's memory limits. The input is a list of block sizes in
// megabytes ("900 900 300"); every block is kept until the input ends.
#include "fuzz/FuzzTarget.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Where the blocks go, so that the compiler cannot drop an allocation it
// sees freed unused.
void* volatile g_lastBlock = nullptr;

} // namespace

ORVO_FUZZ_TARGET(limits_probe)
{
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<void*> blocks;
  for (std::size_t pos = text.find_first_of("0123456789"); pos != std::string::npos;
       pos = text.find_first_of("0123456789", pos))
  {
    std::size_t end = text.find_first_not_of("0123456789", pos);
    std::size_t mb = std::stoul(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    void* block = std::malloc(mb << 20);
    g_lastBlock = block;
    blocks.push_back(block);
    pos = end;
  }
  for (void* block : blocks)
    std::free(block);
  return 0;
}
