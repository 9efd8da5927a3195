#pragma once
// The gradient between two boundaries (free mode and Gradient 2): the region
// between the first boundary (fore colour, t = 0) and the second (back
// colour, t = 1) reduced to an 8-bit map whose pixels hold table values
// (255 outside), filled quadrilateral by quadrilateral between rungs that
// join the two boundaries at the same proportional speed; then the layer
// pass is a look-up and a blend per pixel.
#include "platform/core/Types.h"
#include "tools/shapes/Gradient.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CTiledImage;

struct EDGEPOINT
{
  int x;
  int y;
  double t;
};

// The pixels of the straight edge A to B in map coordinates (origin o) with
// t from tA to tB by the distance from A; appended to out. Returns the
// number of points added (0 when the edge cannot be rasterized). Only the
// points on map rows rowFrom .. rowTo - 1 are kept: the same points as the
// whole edge has there.
int RasterizeEdge(std::vector<EDGEPOINT>& out, POINT A, POINT B, POINT origin, double tA, double tB,
                  int rowFrom = INT_MIN, int rowTo = INT_MAX);

// Fills the map between the points: sorted by row and column, every two
// neighbours on one row make a span whose t runs from the first towards the
// second (one step short of it); each pixel takes table[round(t x 254)],
// jittered by dither, limited to 0..254. points is sorted in place.
void FillEdgeSpans(CTiledImage& map, std::vector<EDGEPOINT>& points, const std::vector<int>& table, int dither);

// The map of the region between U and W and its rectangle R (right and
// bottom exclusive); null when it cannot be made.
std::unique_ptr<CTiledImage> BuildGradientMap(RECT* R, const POINT* U, int nU, const POINT* W, int nW, double t0,
                                              double t1, const std::vector<int>& table, int dither);

// A band of a map as CGradientMapBands makes it: map rows y0 .. y1 - 1, row
// y at rows + (y - y0) x stride; its pixels left[y - y0] .. right[y - y0]
// are set and the others lie outside the region (255); a row with
// left > right has none.
struct GRADIENTBAND
{
  int y0, y1;
  const BYTE* rows;
  std::size_t stride;
  const int* left;
  const int* right;
};

// The map of BuildGradientMap made a band of rows at a time on several
// threads, each band laid as soon as it is made, without a picture of the
// whole map: the same pixels and the same jitter numbers. Every
// quadrilateral is walked once first to count the numbers it draws on each
// band; a band then starts each quadrilateral's sequence where the draws
// before it leave it.
class CGradientMapBands
{
public:
  // Walks the quadrilaterals on up to `threads` threads and passes the
  // paint context's sequence over every number the map draws, as building
  // it would. Bands are split where the row R.top + y is a multiple of
  // bandRows, so a band of a layer's tile rows keeps to those tiles. False
  // when the map cannot be made.
  bool Prepare(const POINT* U, int nU, const POINT* W, int nW, double t0, double t1, const std::vector<int>& table,
               int dither, int bandRows, int threads);
  // The map's rectangle on the layer (right and bottom exclusive).
  const RECT& Rect() const { return m_rect; }
  int Bands() const { return m_bands; }
  // The first map row of band b and the one past its end.
  int BandTop(int b) const;
  int BandBottom(int b) const { return b + 1 < m_bands ? BandTop(b + 1) : m_rect.bottom - m_rect.top; }
  // Makes every band and hands it to lay(band) on the thread that made it;
  // step(b) runs on the calling thread, in band order, as the bands are
  // taken (it may throw to stop).
  void Build(const std::function<void(const GRADIENTBAND&)>& lay, const std::function<void(int)>& step) const;

private:
  struct QUADBANDS
  {
    int first = 1, last = 0;            // the bands the quadrilateral has rows on
    std::uint64_t before = 0;           // numbers drawn by the quadrilaterals before it
    std::uint64_t draws = 0;            // numbers it draws
    std::vector<std::uint64_t> onBands; // its numbers on bands first .. b - 1, for each b
  };
  const POINT* m_U = nullptr;
  const POINT* m_W = nullptr;
  int m_nU = 0, m_nW = 0;
  double m_t0 = 0, m_t1 = 1;
  std::vector<int> m_table;
  int m_dither = 0;
  int m_bandRows = 1;
  int m_threads = 1;
  RECT m_rect{};
  int m_bands = 0;
  std::uint32_t m_firstState = 0;
  std::vector<QUADBANDS> m_quads; // [k - 1]
};

// Lays the gradient between the boundaries over the layer with the page's
// settings and the pen bar's opacity: one undo step for R. Nothing happens
// (FALSE) on a 1-bit layer, without boundaries, in the Template style
// without a template, or when table or map cannot be made. The bands of the
// map are made and laid on up to `threads` threads (0: as many as the
// region's size is worth), with the bytes of one thread.
BOOL RenderBetweenBoundaries(CTiledImage* layer, const GRADIENTSETTINGS& s, const POINT* U, int nU, const POINT* W,
                             int nW, int threads = 0);
