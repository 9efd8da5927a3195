#pragma once
// What the image-file benchmarks share: a folder of their own below the
// program's private folder (the tile memory's swap file lies there too), and
// a woven-check design (coloured stripes of several widths across and down
// with a fine twill line, runs and detail as textile designs have them).
#include "bench/BenchFolder.h"
#include "bench/BenchInput.h"
#include "fileio/ImageFile.h"
#include "fileio/TiffClientIo.h"
#include "imaging/TiledImage.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// A folder of its own for one benchmark file, below the program's private
// folder; the tile memory (started once for the program) keeps its swap file
// there too, never in the shared temporary folder.
class CBenchFolder
{
public:
  explicit CBenchFolder(const char* name) : m_dir(BenchFolder() + "/" + name)
  {
    std::error_code ec;
    std::filesystem::create_directories(m_dir, ec);
    StartBenchTileMemory();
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

// The design, side x side, written by the own TIFF writer row by row (no
// layer in memory) as an uncompressed 24-bit file.
inline void WriteWovenCheckTiff(const std::string& path, int side)
{
  CImageFile f;
  f.m_nWidth = side;
  f.m_nHeight = side;
  f.m_nBits = 24;
  f.m_nCompression = 1;
  f.BeginTiffWrite(path.c_str());
  std::vector<BYTE> row(static_cast<std::size_t>(side) * 3);
  for (int y = 0; y < side; ++y)
  {
    WovenCheckRow(y, side, row.data());
    f.WriteTiffRow(row.data());
  }
  f.EndTiffWrite();
}

// Reads the whole file into a small scratch buffer, so that it is in the
// page cache before a timed read: on a shared machine the file may have
// been pushed out, and whichever reader came first would pay for the disk.
inline void WarmFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::vector<char> scratch(1 << 20);
  while (in.read(scratch.data(), static_cast<std::streamsize>(scratch.size())) || in.gcount() > 0)
  {
  }
}

// The in-process reference reader: libtiff reads every strip of a TIFF into
// memory, one strip after another (TIFFReadEncodedStrip). memory must hold
// bytes; false when libtiff refuses the file or it holds another amount.
inline bool LibtiffReadStrips(const std::string& path, BYTE* memory, std::int64_t bytes)
{
  TIFF* tif = TiffOpenReadOnly(path.c_str(), "r");
  if (!tif)
    return false;
  const tmsize_t stripSize = TIFFStripSize(tif);
  bool ok = true;
  BYTE* at = memory;
  for (uint32_t s = 0, n = TIFFNumberOfStrips(tif); s < n && ok; ++s)
  {
    tmsize_t got = TIFFReadEncodedStrip(tif, s, at, stripSize);
    ok = got > 0;
    at += got;
  }
  TIFFClose(tif);
  return ok && at - memory == bytes;
}
