// Seeds of the film targets: 1-bit TIFF films of the program's writer, one
// half-drop and one brick with masking runs in both directions, and the
// damaged films of the hostile-file tests (tests/halftone read them from
// here): masking runs at x and length near 2^31, a run of 2e9 pixels, runs
// 2e9 rows apart, and a film that claims a width of 2147483583. Each seed
// starts with the targets' option byte.
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "platform/core/ByteOrder.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;
using Runs = std::vector<SCANRUN>; // {x, y, length} in the records' order

// A w x h film of diagonal stripes with the repeat, drop and runs given,
// written by the program's TIFF writer.
Bytes Film(const fs::path& work, int w, int h, int dpi, int repeat, int num, int den, const Runs& lr, const Runs& td)
{
  CTiledImage img;
  img.Create(w, h, 1, 0);
  std::vector<BYTE> row(static_cast<std::size_t>(w));
  for (int y = 0; y < h; ++y)
  {
    for (int x = 0; x < w; ++x)
      row[static_cast<std::size_t>(x)] = (x + y) % 5 < 2 ? 1 : 0;
    img.WriteRow(row.data(), y);
  }
  img.m_nDpi = dpi;
  img.m_nRepeatType = repeat;
  img.m_nDropNum = num;
  img.m_nDropDen = den;
  const Runs* lists[2] = {&lr, &td};
  for (int i = 0; i < 2; ++i)
    if (!lists[i]->empty())
    {
      img.m_nMaskRuns[i] = static_cast<int>(lists[i]->size());
      img.m_pMaskRuns[i] = std::make_unique<SCANRUN[]>(lists[i]->size());
      std::copy(lists[i]->begin(), lists[i]->end(), img.m_pMaskRuns[i].get());
    }
  const fs::path path = work / "film.tif";
  CImageFile file;
  file.m_bShowProgress = FALSE;
  file.Save(path.string().c_str(), &img, IMAGEFILE_TIFF);
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The film with its ImageWidth entry made a LONG of the value given.
Bytes ClaimWidth(Bytes tiff, std::uint32_t width)
{
  const std::uint32_t ifd = GetLE32(&tiff[4]);
  const int entries = tiff[ifd] | tiff[ifd + 1] << 8;
  for (int i = 0; i < entries; ++i)
  {
    BYTE* e = &tiff[ifd + 2 + 12 * static_cast<std::size_t>(i)];
    if ((e[0] | e[1] << 8) == 256)
    {
      e[2] = 4, e[3] = 0; // LONG
      PutLE32(e + 4, 1);
      PutLE32(e + 8, width);
    }
  }
  return tiff;
}

Bytes WithOptions(BYTE options, const Bytes& tiff)
{
  Bytes seed{options};
  seed.insert(seed.end(), tiff.begin(), tiff.end());
  return seed;
}

} // namespace

void WriteFilmSeeds(const std::function<void(const std::vector<std::string>&, const std::string&, const Bytes&)>& put,
                    const fs::path& work)
{
  // Masking white across, black down (modes 0 and 1), twice across.
  constexpr BYTE kMasked = 0x00 | 1 << 2 | 1 << 4;
  const Runs lr = {{2, 3, 30}, {1, 4, 32}, {2, 5, 30}}, td = {{5, 0, 2}, {6, 1, 2}, {5, 2, 2}, {6, 3, 2}};
  put({"film_source"}, "half-drop-masked", WithOptions(kMasked, Film(work, 40, 20, 100, 1, 1, 1, lr, td)));
  put({"film_source"}, "brick-masked", WithOptions(0x05 | 2 << 6, Film(work, 36, 12, 50, 2, 1, 2, lr, td)));
  put({"film_source"}, "plain", WithOptions(0x3A, Film(work, 33, 7, 300, 0, 1, 1, {}, {})));
  // The damaged films: runs beyond any reach of the picture.
  put({"film_source"}, "runs-near-int-max",
      WithOptions(kMasked, Film(work, 40, 20, 100, 1, 1, 1, {{2147483600, 0, 2147483600}, {0, 1, 10}}, td)));
  put({"film_source"}, "run-of-2e9-pixels",
      WithOptions(kMasked, Film(work, 40, 20, 100, 1, 1, 1, {{0, 0, 2000000000}}, td)));
  put({"film_source"}, "runs-2e9-rows-apart",
      WithOptions(kMasked, Film(work, 40, 20, 100, 1, 1, 1, lr, {{5, 0, 2}, {5, 2000000000, 2}})));
  const Bytes small = Film(work, 30, 10, 300, 0, 1, 1, {}, {});
  put({"film_source", "film_catalogue"}, "claims-width-2147483583", WithOptions(0, ClaimWidth(small, 2147483583u)));
  put({"film_catalogue"}, "merged", WithOptions(0x06, small));
  put({"film_catalogue"}, "cut-out-placed", WithOptions(0x01 | 5 << 3, Film(work, 24, 9, 150, 0, 1, 1, {}, {})));
}
