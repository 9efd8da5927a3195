// Runs a fuzz target's entry point over files, without libFuzzer: the tests
// replay each target's seed corpus and every crash file found so far, so a
// fixed fault stays fixed under the ordinary sanitizer build.
//
//   replay_<target> PATH...
//
// A folder stands for the files directly in it (sorted by name; README files
// and hidden files are skipped); a path that does not exist holds nothing,
// so a target without crash files can name its crash folder all the same.
// A fault aborts as it would under libFuzzer; the run fails when it found no
// input at all, which catches a corpus folder named wrongly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fs = std::filesystem;

namespace {

bool IsInput(const fs::directory_entry& entry)
{
  std::string name = entry.path().filename().string();
  return entry.is_regular_file() && !name.starts_with(".") && !name.starts_with("README");
}

std::vector<fs::path> InputsOf(const fs::path& path)
{
  std::vector<fs::path> inputs;
  std::error_code ec;
  if (fs::is_directory(path, ec))
  {
    for (const fs::directory_entry& entry : fs::directory_iterator(path, ec))
      if (IsInput(entry))
        inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
  }
  else if (fs::is_regular_file(path, ec))
    inputs.push_back(path);
  return inputs;
}

} // namespace

int main(int argc, char** argv)
{
  int count = 0;
  for (int i = 1; i < argc; ++i)
    for (const fs::path& input : InputsOf(argv[i]))
    {
      std::ifstream in(input, std::ios::binary);
      if (!in)
      {
        std::fprintf(stderr, "cannot read %s\n", input.c_str());
        return 1;
      }
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::fprintf(stderr, "%s (%zu bytes)\n", input.c_str(), bytes.size());
      LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++count;
    }
  std::fprintf(stderr, "%d inputs replayed\n", count);
  return count > 0 ? 0 : 1;
}
