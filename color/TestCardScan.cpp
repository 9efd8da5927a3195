#include "color/TestCardScan.h"

#include "color/LayerBackup.h"
#include "color/TestCard.h"
#include "platform/core/StringTable.h"
#include "platform/core/TimedProgress.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int BLOCK = 5;
// A block counts as dark when its weakest channel sums below this over its
// 25 pixels (an average below 160): the black corner patch covers well over
// a third of it.
constexpr int DARK_BLOCK = 4000;

// Corner points lie near the outer corners of the black corner patches, a
// patch pitch being 13 units and a patch about 12: 21 x 13 + 12 across and
// 33 x 13 + 12 down.
constexpr double UNITS_ACROSS = 285, UNITS_DOWN = 441;

struct VEC
{
  double x = 0, y = 0;
};
VEC operator+(VEC a, VEC b)
{
  return {a.x + b.x, a.y + b.y};
}
VEC operator-(VEC a, VEC b)
{
  return {a.x - b.x, a.y - b.y};
}
VEC operator*(double s, VEC a)
{
  return {s * a.x, s * a.y};
}
double Cross(VEC a, VEC b)
{
  return a.x * b.y - a.y * b.x;
}

// The point where the line through a and b meets the line through c and d.
VEC Intersect(VEC a, VEC b, VEC c, VEC d)
{
  const VEC ab = b - a, cd = d - c;
  const double den = Cross(ab, cd);
  if (den == 0) // parallel only for a degenerate card: take the column's top
    return {a.x, c.y};
  return a + (Cross(c - a, cd) / den) * ab;
}

// Whether the corner search for one corner found a dark block; its point.
bool FindCorner(CTiledImage* layer, int width, int height, int corner, POINT* point)
{
  const int half = std::min(width, height) / 2;
  BYTE block[BLOCK * BLOCK * 3];
  for (int t = 0; t <= half; ++t)
  {
    int best = 0x7FFFFFFF;
    POINT kept{};
    for (int s = 0; s <= t; ++s)
    {
      const int x = corner & 1 ? width - BLOCK - t + s : t - s;
      const int y = corner & 2 ? height - BLOCK - s : s;
      layer->ReadRectRepeat(x, y, BLOCK, BLOCK, block);
      const int value = BlockMinChannelSum(block);
      if (value < best)
        best = value, kept = {x, y};
    }
    if (best < DARK_BLOCK)
    {
      *point = {kept.x + 2, kept.y + 2};
      return true;
    }
  }
  return false;
}

// Puts patches in card order whatever way the card lay on the scanner, from
// the sums of the reference patches 5 (0, 0, 160), 16 (0, 32, 224), 731
// (black) and 742 (white). False when they disagree.
bool Reorient(std::vector<MEASUREDCOLOR>& patches)
{
  auto sum = [&](int position) {
    const MEASUREDCOLOR& m = patches[static_cast<std::size_t>(position)];
    return m[0] + m[1] + m[2];
  };
  // Tags count 731 and 742 from the end of the card.
  std::pair<double, int> refs[4] = {{sum(5), 5}, {sum(16), 16}, {sum(731), -17}, {sum(742), -6}};
  for (int pass = 0; pass < 3; ++pass)
    for (int n = 0; n + 1 < 4 - pass; ++n)
      if (refs[n].first > refs[n + 1].first)
        std::swap(refs[n], refs[n + 1]);
  const int darkest = refs[0].second, brightest = refs[3].second;
  auto front = [](int tag) { return tag == 5 || tag == 16; };
  const bool agree = front(darkest) == front(brightest);
  // Upright the darkest is 731 and the brightest 742; turned half round
  // both come from the front; a mirror swaps the pair within its end.
  if (front(brightest))
    std::reverse(patches.begin(), patches.begin() + TESTCARD_POSITIONS);
  if (brightest == -17 || brightest == 16)
    for (int row = 0; row < TESTCARD_ROWS; ++row)
    {
      auto begin = patches.begin() + row * TESTCARD_COLUMNS;
      std::reverse(begin, begin + TESTCARD_COLUMNS);
    }
  return agree;
}

// Drops the two black markers at positions 21 and 726, leaving the colour
// patches in colour order at the front.
void RemoveMarkers(std::vector<MEASUREDCOLOR>& patches)
{
  patches.erase(patches.begin() + 726);
  patches.erase(patches.begin() + 21);
  patches.resize(TESTCARD_POSITIONS);
}

} // namespace

int BlockMinChannelSum(const BYTE* block)
{
  int sums[3] = {};
  for (int p = 0; p < BLOCK * BLOCK; ++p)
    for (int c = 0; c < 3; ++c)
      sums[c] += block[3 * p + c];
  return std::min({sums[0], sums[1], sums[2]});
}

bool FindCardCorners(CTiledImage* layer, int width, int height, std::array<POINT, 4>* corners)
{
  for (int corner = 0; corner < 4; ++corner)
    if (!FindCorner(layer, width, height, corner, &(*corners)[static_cast<std::size_t>(corner)]))
      return false;
  return true;
}

std::string CardScanMessage(CARDSCANRESULT result)
{
  switch (result)
  {
  case CARDSCANRESULT::NotTrueColor: return LoadString(IDS_ONLY_24_BITS);
  case CARDSCANRESULT::CornerNotFound: return "The corners of the test card were not found.";
  case CARDSCANRESULT::Measured: break;
  }
  return "";
}

CARDSCANRESULT AnalyseTestCardScan(CTiledImage* layer, CARDSCAN* scan, CTimedProgressCtrl* progress)
{
  if (layer->m_nBits != 24)
    return CARDSCANRESULT::NotTrueColor;
  std::array<POINT, 4> c;
  if (!FindCardCorners(layer, layer->m_nWidth, layer->m_nHeight, &c))
    return CARDSCANRESULT::CornerNotFound;
  const VEC TL{double(c[0].x), double(c[0].y)}, TR{double(c[1].x), double(c[1].y)};
  const VEC BL{double(c[2].x), double(c[2].y)}, BR{double(c[3].x), double(c[3].y)};
  const VEC uT = (1 / UNITS_ACROSS) * (TR - TL), uB = (1 / UNITS_ACROSS) * (BR - BL);
  const VEC vL = (1 / UNITS_DOWN) * (BL - TL), vR = (1 / UNITS_DOWN) * (BR - TR);
  // The window covers units 3 to 9 of the 12-unit patch, its middle half.
  const int sw = static_cast<int>(6 * uT.x), sh = static_cast<int>(6 * vL.y);
  // Corners in another order than the card's (a layer dark in the wrong
  // places) leave no window.
  if (sw < 1 || sh < 1)
    return CARDSCANRESULT::CornerNotFound;

  std::vector<MEASUREDCOLOR> patches(TESTCARD_POSITIONS);
  std::vector<BYTE> window(3 * static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
  ChangeLayerOrRestore(layer, [&](CLayerBackup& backup) {
    for (int r = 0; r < TESTCARD_ROWS; ++r)
    {
      if (progress)
        StepOrBreak(*progress, r);
      const VEC L = TL + (3 + 13.0 * r) * vL, R = TR + (3 + 13.0 * r) * vR;
      for (int col = 0; col < TESTCARD_COLUMNS; ++col)
      {
        const VEC T = TL + (3 + 13.0 * col) * uT, B = BL + (3 + 13.0 * col) * uB;
        const VEC at = Intersect(T, B, L, R);
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        layer->ReadRectRepeat(x, y, sw, sh, window.data());
        double sums[3] = {};
        for (std::size_t p = 0; p < window.size(); p += 3)
          for (int ch = 0; ch < 3; ++ch)
            sums[ch] += window[p + static_cast<std::size_t>(ch)];
        const double n = double(sw) * sh;
        // Blue, green, red in the layer; red, green, blue measured.
        MEASUREDCOLOR& m = patches[static_cast<std::size_t>(r * TESTCARD_COLUMNS + col)];
        m = {sums[2] / n, sums[1] / n, sums[0] / n};
        backup.SaveRect(x, y, sw, sh);
        layer->FillRectRepeat(x, y, sw, sh, m[0] + m[1] + m[2] > 382 ? 0x000000 : 0xFFFFFF);
      }
    }
  });
  scan->orientationDoubtful = !Reorient(patches);
  RemoveMarkers(patches);
  scan->patches = std::move(patches);
  return CARDSCANRESULT::Measured;
}
