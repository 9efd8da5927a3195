// Writes the selector data of error diffusion, "EDPar.txt" (binary despite
// the name): two blocks of 65,535 bytes, each byte a selector 0..31 (the
// diffusion reads only the low five bits). The selectors are uniform and
// independent, from a fixed-seed generator, so the file is the same on every
// run and every machine:
//
//   make_edpar resources/EDPar.txt
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// SplitMix64: small, well mixed, and defined to the bit.
std::uint64_t Next(std::uint64_t& state)
{
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: make_edpar <output file>\n");
    return 2;
  }
  std::vector<unsigned char> data(2 * 65535);
  std::uint64_t state = 0x45445061722E7478ull;
  for (unsigned char& b : data)
    b = static_cast<unsigned char>(Next(state) >> 59);
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0)
  {
    std::fprintf(stderr, "make_edpar: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
