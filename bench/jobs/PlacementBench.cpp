// Placing 500 images on a 3.2 m roll with automatic tiling: the layout's
// import (first free place, strips for images wider than the printable
// width) against a plain reference that scans every 0.1 cm row for every
// box, as the placement rule reads. Reports milliseconds per placed image and
// the ratio to the reference.
#include "bench/BenchFolder.h"
#include "bench/ReferenceTiming.h"
#include "imaging/TileMemory.h"
#include "jobs/JobLayout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <vector>

namespace {

constexpr int IMAGES = 500;
// Lengths here and in the reference are in centimetres, so 320 is the 3.2 m roll.
constexpr double MEDIA = 320;
constexpr double MARGIN = 1;     // media margins
constexpr double OVERLAP = 5;
constexpr double IMAGE_MARGIN = 0.5; // on every side of every image
constexpr int DPI = 254;             // image resolution: 100 pixels a centimetre

struct IMAGESIZE
{
  int widthPx, heightPx;
};

// Mostly small images, one in twenty wider than the printable width.
std::vector<IMAGESIZE> Sizes()
{
  // The constant seed makes the generator repeat its sequence, so repeated runs of one build place
  // the same images. Each braced entry below draws left to right: the pick, then the width, then
  // the height.
  std::mt19937 rng(3200);
  std::uniform_int_distribution<int> narrow(1500, 12000), wide(33000, 70000), tall(1000, 6000), pick(0, 19);
  std::vector<IMAGESIZE> sizes;
  for (int i = 0; i < IMAGES; ++i)
    sizes.push_back({pick(rng) == 0 ? wide(rng) : narrow(rng), tall(rng)});
  return sizes;
}

const std::vector<std::string>& Paths()
{
  static std::vector<std::string> paths = [] {
    std::vector<std::string> p;
    for (int i = 0; i < IMAGES; ++i)
    {
      p.push_back(BenchFolder() + "/image" + std::to_string(i) + ".pcx");
      // One byte is enough content, because the loader installed in the benchmark never opens the
      // path it is given.
      std::ofstream(p.back()) << "x";
    }
    return p;
  }();
  return paths;
}

// --- Reference: the same rules on plain boxes, every row scanned. ---------------

struct BOX
{
  // The edges include the image margin on all four sides, so two boxes that touch sideways leave 1
  // cm between their images.
  double left, right, top, bottom;
};

class CReferenceRoll
{
public:
  explicit CReferenceRoll(int canvasDpi, int canvasHeight) : m_dpi(canvasDpi), m_height(canvasHeight) {}

  // Takes the size without margins and keeps the chosen box for later calls, so the result depends
  // on the order of the calls. The first image skips the search and goes to x = 1, y = 0.5.
  void Place(double w, double h)
  {
    const double boxW = w + 2 * IMAGE_MARGIN, boxH = h + 2 * IMAGE_MARGIN;
    const double right = MEDIA - MARGIN;
    const double length = m_height * 2.54 / m_dpi;
    const double xs = std::max(0.0, MARGIN - IMAGE_MARGIN);
    double x = std::max(IMAGE_MARGIN, MARGIN), y = IMAGE_MARGIN;
    if (!m_boxes.empty())
    {
      bool found = false;
      // A box too wide for an empty row skips the scan. A full strip of 318 cm is such a case: 0.5
      // + 319 is past the limit of 319, so it goes below the canvas.
      if (xs + boxW <= right)
        for (long long k = 0; !found && static_cast<double>(k) * 0.1 <= length; ++k)
        {
          const double row = static_cast<double>(k) * 0.1;
          double at = xs;
          // Each pass tests all boxes against the span that began at the pass's start, while a hit
          // moves the candidate to that box's right edge. Only a pass without a hit accepts the
          // place. A hit needs a right edge beyond the candidate, so it moves strictly rightwards
          // and the loop ends. With a first image 100 cm wide, its box ends at 101.5 and the next
          // image in that row starts at x = 102.
          for (;;)
          {
            const double e = at + boxW;
            bool hit = false;
            // Newest first, like the image list.
            for (auto v = m_boxes.rbegin(); v != m_boxes.rend(); ++v)
              if (v->top <= row + boxH && v->bottom >= row && v->left < e && e - v->left > 0.0001 && v->right > at)
              {
                at = v->right;
                hit = true;
              }
            if (!hit)
            {
              found = true;
              x = at + IMAGE_MARGIN;
              y = row + IMAGE_MARGIN;
              // The scan limits only the top of the box to the canvas length; the bottom may pass
              // it, and then the canvas grows for the next call.
              if (row + boxH > length)
                m_height = static_cast<int>((row + boxH) * m_dpi / 2.54 + 10);
              break;
            }
            if (!(at + boxW <= right))
              break;
          }
        }
      if (!found)
      {
        // No row had room: the box starts 1 cm below the present canvas end, and the canvas is
        // lengthened to hold it.
        const double yb = length + 1.0;
        m_height = static_cast<int>((yb + boxH) * m_dpi / 2.54 + 10);
        x = std::max(IMAGE_MARGIN, MARGIN);
        y = yb + IMAGE_MARGIN;
      }
    }
    m_boxes.push_back({x - IMAGE_MARGIN, x + w + IMAGE_MARGIN, y - IMAGE_MARGIN, y + h + IMAGE_MARGIN});
    m_sum += x + y;
  }

  // One image: whole, or in strips of the printable width.
  void Import(const IMAGESIZE& size)
  {
    const double printable = MEDIA - 2 * MARGIN;
    const double w = size.widthPx * 2.54 / DPI, h = size.heightPx * 2.54 / DPI;
    if (w <= printable)
    {
      Place(w, h);
      return;
    }
    // Neighbouring strips share 5 cm, so each starts 313 cm after the one before. An image of
    // 70000 pixels (700 cm) leaves 387 and then 74 cm, giving three strips, the last about 74 cm
    // wide.
    const double step = printable - OVERLAP;
    double remaining = w;
    for (int k = 0;; ++k)
    {
      const bool last = remaining <= printable;
      const int x0 = static_cast<int>(k * step * DPI / 2.54);
      // Both pixel bounds are inclusive, hence the 1 taken off here and added back in the width
      // below. The last strip ends at the image's last pixel.
      const int x1 = last ? size.widthPx - 1 : static_cast<int>(DPI * printable / 2.54 + x0 - 1.0);
      Place((x1 - x0 + 1) * 2.54 / DPI, h);
      if (last)
        break;
      remaining -= step;
    }
  }

  double Sum() const { return m_sum; }
  std::size_t Count() const { return m_boxes.size(); }

private:
  int m_dpi;
  int m_height;
  std::vector<BOX> m_boxes;
  double m_sum = 0;
};

void BM_PlaceWithAutomaticTiling(benchmark::State& state)
{
  g_tileMemory.Init(std::int64_t(4) << 30, 25, BenchFolder());
  const std::vector<IMAGESIZE> sizes = Sizes();
  const std::vector<std::string>& paths = Paths();
  const CANVASGEOMETRY canvas = ComputeCanvasGeometry(1920, MEDIA);
  JOBSETTINGS settings;
  // These settings must match the constants the reference uses, or the two placements differ and
  // the check after the run reports an error.
  settings.dMediaWidth = MEDIA;
  settings.dLeftMargin = settings.dRightMargin = MARGIN;
  settings.dAutoTileOverlap = OVERLAP;
  settings.dImageMarginLeft = settings.dImageMarginRight = IMAGE_MARGIN;
  settings.dImageMarginTop = settings.dImageMarginBottom = IMAGE_MARGIN;

  // Shared with the loader, which reads the size of the image being added through it; the import
  // loop must therefore advance this variable and not one of its own.
  std::size_t next = 0;
  double layoutSeconds = 0;
  double layoutSum = 0, referenceSum = 0;
  std::size_t layoutCount = 0, referenceCount = 0;
  RunAgainstReference(
    state,
    [&] {
      const auto start = std::chrono::steady_clock::now();
      CJobLayout layout(settings, canvas.nDpi, canvas.nHeight);
      layout.SetImageLoader([&](const std::string&, CTiledImage* image) {
        // A tiny picture stands for the image, while the source size and resolution reported
        // describe the full one, so the time goes to placing and not to pixels.
        image->AllocateTiles(4, 4, 8, 4, 0, 0);
        image->m_nDpi = DPI;
        JOBIMAGELOAD info;
        info.nSourceWidth = sizes[next].widthPx;
        info.nSourceHeight = sizes[next].heightPx;
        return info;
      });
      for (next = 0; next < sizes.size(); ++next)
        layout.AddImageFile(paths[next], FALSE);
      // Stops before the positions are summed, so that the check's own walk is not counted.
      layoutSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      layoutSum = 0;
      layoutCount = 0;
      for (const CPlacedImage* v = layout.m_pImages; v; v = v->m_pNext, ++layoutCount)
        layoutSum += v->m_dX + v->m_dY;
      return true;
    },
    [&] {
      CReferenceRoll roll(canvas.nDpi, canvas.nHeight);
      for (const IMAGESIZE& s : sizes)
        roll.Import(s);
      referenceSum = roll.Sum();
      referenceCount = roll.Count();
    });
  // Both must have done the same job.
  if (layoutCount != referenceCount || std::fabs(layoutSum - referenceSum) > 1e-6 * std::max(1.0, referenceSum))
    state.SkipWithError("the layout and the reference placed the images differently");
  state.counters["records"] = static_cast<double>(layoutCount);
  const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
  // Divides by source images, not by records: an image cut into three strips counts once.
  state.counters["ms_per_placement"] = layoutSeconds * 1000 / (iterations * IMAGES);
}
BENCHMARK(BM_PlaceWithAutomaticTiling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
