/*
 * Backs the fuzz targets with a private temp folder, input files written into it, a tile memory
 * swapping into it, and checks that end the run. Whichever of PrivatePath and StartTileMemory is
 * called first creates the folder through PrivateFolder. An input then goes from WriteFile to a
 * reader, and PixelsOf or TouchAll reads the result back.
 */
#include "fuzz/FuzzSupport.h"

#include "imaging/TileMemory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fuzzsupport {

namespace {

class CPrivateFolder
{
public:
  CPrivateFolder()
  {
    // mkdtemp replaces the X's in place, so the template has to be a writable string.
    std::string templ = (std::filesystem::temp_directory_path() / "orvo-fuzz-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
    {
      std::perror("orvo fuzz: no private temp folder");
      std::abort();
    }
    m_path = templ;
  }
  ~CPrivateFolder()
  {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  CPrivateFolder(const CPrivateFolder&) = delete;
  CPrivateFolder& operator=(const CPrivateFolder&) = delete;

  std::string m_path;
};

} // namespace

const std::string& PrivateFolder()
{
  // Removed at exit with everything in it, the swap file too: the tile
  // memory closes its handle later, and an unlinked open file is harmless.
  static CPrivateFolder folder;
  return folder.m_path;
}

std::string PrivatePath(const std::string& name)
{
  return PrivateFolder() + "/" + name;
}

void StartTileMemory()
{
  static const bool started = [] {
    g_tileMemory.Init(std::int64_t(256) << 20, 20, PrivateFolder());
    Check(g_tileMemory.GetSwapPath().rfind(PrivateFolder() + "/", 0) == 0, "the swap file is outside the private folder");
    return true;
  }();
  (void)started;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    Fail("cannot write the input file " + path);
  // An empty input skips fwrite and leaves an empty file.
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  // fclose stands first so that it runs even after a short write; its flush can fail too.
  ok = std::fclose(f) == 0 && ok;
  if (!ok)
    Fail("cannot write the input file " + path);
}

void Fail(const std::string& what)
{
  std::fprintf(stderr, "orvo fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// The store to a volatile keeps the optimizer from dropping the reads in TouchAll.
volatile unsigned g_touchSum = 0;

void TouchAll(const BYTE* data, std::size_t size)
{
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i)
    sum += data[i];
  g_touchSum = sum;
}

std::vector<BYTE> PixelsOf(CTiledImage& image)
{
  const std::size_t rowBytes = static_cast<std::size_t>(image.m_nWidth) * image.GetBytesPerPixel();
  std::vector<BYTE> all(rowBytes * static_cast<std::size_t>(image.m_nHeight));
  for (int y = 0; y < image.m_nHeight; ++y)
    image.ReadRow(all.data() + rowBytes * static_cast<std::size_t>(y), y);
  return all;
}

} // namespace fuzzsupport
