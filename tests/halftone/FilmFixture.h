#pragma once
// Small sources for the film generator tests: 1-bit films and colour-set
// images held in memory, with repeat, drop ratio and masking runs, and the
// films read back as 0/1 pixel grids.
#include "halftone/FilmTrans.h"
#include "imaging/TileMemory.h"
#include "imaging/TiledImage.h"
#include "tests/support/TempDir.h"

#include <memory>
#include <random>
#include <vector>

using Grid = std::vector<std::vector<int>>; // [row][column], 0 or 1

// Tiles need the tile memory with a swap folder of the test's own, once per
// test program.
inline void EnsureTileMemory()
{
  static TempDir swap;
  static const bool started = (g_tileMemory.Init(std::int64_t(1) << 30, 25, swap.Path()), true);
  (void)started;
}

inline std::unique_ptr<CTiledImage> MakeFilmSource(const Grid& g, int repeatType, int num, int den, int dpi = 300)
{
  EnsureTileMemory();
  auto image = std::make_unique<CTiledImage>();
  const int h = static_cast<int>(g.size()), w = static_cast<int>(g[0].size());
  image->AllocateTiles(w, h, 1, 4, 0, 0);
  for (int y = 0; y < h; ++y)
  {
    std::vector<BYTE> row(g[y].begin(), g[y].end());
    image->WriteRow(row.data(), y);
  }
  image->m_nDpi = dpi;
  image->m_nRepeatType = repeatType;
  image->m_nDropNum = num;
  image->m_nDropDen = den;
  return image;
}

// An 8-bit colour-set image: colour j is palette index 10 + 2j (a run of
// two indices, the second an edge shade), pixels given as colour numbers
// (-1 for paper, index 255).
inline std::unique_ptr<CTiledImage> MakeColorSource(const Grid& colours, int nColours, int repeatType = 1, int dpi = 300)
{
  EnsureTileMemory();
  auto image = std::make_unique<CTiledImage>();
  const int h = static_cast<int>(colours.size()), w = static_cast<int>(colours[0].size());
  image->Create(w, h, 8, 255);
  image->m_nDpi = dpi;
  image->m_nRepeatType = repeatType;
  image->m_nSepType = 1;
  image->m_nSepColors = nColours;
  for (int j = 0; j < nColours; ++j)
  {
    image->m_aSepRange[j] = SEPRANGE{10 + 2 * j, 2};
    image->m_pPalette[10 + 2 * j] = RGBQUAD{static_cast<BYTE>(j * 10), 0, static_cast<BYTE>(200 - j), 0};
  }
  for (int y = 0; y < h; ++y)
  {
    std::vector<BYTE> row(w);
    for (int x = 0; x < w; ++x)
      row[x] = colours[y][x] < 0 ? 255 : static_cast<BYTE>(10 + 2 * colours[y][x]);
    image->WriteRow(row.data(), y);
  }
  return image;
}

inline Grid RandomGrid(std::mt19937& rng, int w, int h, int values = 2, int low = 0)
{
  std::uniform_int_distribution<int> v(low, low + values - 1);
  Grid g(h, std::vector<int>(w));
  for (auto& row : g)
    for (int& p : row)
      p = v(rng);
  return g;
}

inline void SetRuns(CTiledImage* image, int list, const std::vector<MASKRUN>& runs)
{
  image->m_nMaskRuns[list] = static_cast<int>(runs.size());
  image->m_pMaskRuns[list] = std::make_unique<SCANRUN[]>(runs.size());
  for (size_t i = 0; i < runs.size(); ++i)
    image->m_pMaskRuns[list][i] = SCANRUN{runs[i].x, runs[i].y, runs[i].length};
}

inline Grid ReadGrid(CTiledImage* image)
{
  Grid g(image->m_nHeight, std::vector<int>(image->m_nWidth));
  std::vector<BYTE> row(image->m_nWidth);
  for (int y = 0; y < image->m_nHeight; ++y)
  {
    image->ReadRow(row.data(), y);
    for (int x = 0; x < image->m_nWidth; ++x)
      g[y][x] = row[x] ? 1 : 0;
  }
  return g;
}

// Runs the generator on a document source and returns the film it delivers
// as a new image.
inline std::unique_ptr<CTiledImage> MakeFilm(CTransDlg& dlg)
{
  std::unique_ptr<CTiledImage> film;
  dlg.Transform();
  dlg.GenerateMap([&](std::unique_ptr<CTiledImage> image) {
    film = std::move(image);
    return true;
  });
  return film;
}
