#pragma once
// What the image-file benchmarks share: a folder of their own with the tile
// memory's swap file in it, and a woven-check design (coloured stripes of
// several widths across and down with a fine twill line, runs and detail as
// textile designs have them).
#include "fileio/ImageFile.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

class CBenchFolder
{
public:
  explicit CBenchFolder(const char* prefix)
  {
    std::string templ = std::string("/tmp/") + prefix + "-XXXXXX";
    m_dir = ::mkdtemp(templ.data()) ? templ : "/tmp";
    g_tileMemory.Init(std::int64_t(32) << 30, 25, m_dir);
    InstallImageFileLoader();
  }
  ~CBenchFolder()
  {
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }

  std::string m_dir;
};

// One row of the design, blue, green, red.
inline void WovenCheckRow(int y, int width, BYTE* row)
{
  for (int x = 0; x < width; ++x)
  {
    int warp = (x / 37) % 5, weft = (y / 23) % 4;
    bool twill = (x + y) % 8 < 2;
    BYTE* p = row + 3 * static_cast<std::size_t>(x);
    p[0] = static_cast<BYTE>(twill ? 40 : 50 * warp);
    p[1] = static_cast<BYTE>(60 * weft);
    p[2] = static_cast<BYTE>(twill ? 200 : 30 * (warp + weft));
  }
}
