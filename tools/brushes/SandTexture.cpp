/*
 * Scatters random dots into a byte grid until the requested share of pixels is set, then copies
 * the grid row by row into a new tiled image that the caller owns.
 */
#include "tools/brushes/SandTexture.h"

#include "halftone/GrowingDot.h"
#include "imaging/ProgramRandom.h"
#include "imaging/TiledImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::unique_ptr<CTiledImage> BuildSandTexture(int a, int m, int d)
{
  constexpr int N = SAND_TEXTURE_SIZE;
  auto texture = std::make_unique<CTiledImage>();
  texture->Create(N, N, 8, 0);
  for (int i = 0; i < 256; ++i)
    texture->m_pPalette[i] = i == 0 ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0};
  texture->m_bRepeat = TRUE;
  std::vector<BYTE> grid(static_cast<std::size_t>(N) * N, 0);

  // Sizes 1..20 and densities up to 30 (all set), as the page offers them.
  a = std::clamp(a, 1, 20);
  // A maximum below the minimum is raised to it, so the modulo by m - a + 1 never divides by zero.
  m = std::clamp(m, a, 20);
  d = std::clamp(d, 0, 30);
  CGrowingDot disc;
  disc.BuildSandDisc(static_cast<int>(std::sqrt(static_cast<double>(m))) / 2 + 2);
  CProgramRandom& random = ProgramRandom();
  // Seeded after the clamps, so out-of-range settings repeat the texture of their clamped values.
  random.Seed(static_cast<unsigned>(d + 10 * a + 100 * m));
  const int target = N * N * d / 30;
  if (target >= N * N)
    std::fill(grid.begin(), grid.end(), BYTE{1});
  else
    for (int set = 0; set < target;)
    {
      random.Next();
      const int cx = (N + random.Next()) % N;
      const int cy = (N + random.Next()) % N;
      int size = a;
      for (;;)
      {
        const int u = random.Next(), v = random.Next();
        size = a + u % (m - a + 1);
        if (v % (size * size) == 0)
          break;
      }
      for (int k = 0; k < size && k < disc.m_nCount; ++k)
      {
        const DOTOFFSET& o = disc.m_pOffsets[k];
        // Wraps round the edges, so dots continue across the seams of the repeat.
        BYTE& cell = grid[static_cast<std::size_t>((cy + o.dy + N) % N) * N + (cx + o.dx + N) % N];
        // Only newly set pixels count towards target, so overlaps cost no density; the last dot is
        // finished and may overshoot it.
        if (!cell)
        {
          cell = 1;
          ++set;
        }
      }
    }
  for (int y = 0; y < N; ++y)
    texture->WriteRow(grid.data() + static_cast<std::size_t>(y) * N, y);
  return texture;
}
