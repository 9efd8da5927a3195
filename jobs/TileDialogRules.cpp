/*
 * Supplies the numbers and texts of the tile dialog: the cuts in the user's unit, the list rows,
 * and the dragging of cuts in a preview. An axis combines piece sizes, total, overlap and preview
 * length in pixels, and cut positions are scaled between the two. A drag is hit-tested, followed
 * with JobTileDraggedCut, and finished by JobTileDropCut, which uses the same limits, so the drop
 * lands where the drag showed it.
 */
#include "jobs/TileDialogRules.h"

#include "jobs/JobCrop.h"
#include "jobs/PositionBarRules.h"
#include "platform/core/CLocaleText.h"
#include "platform/core/StringTable.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

CTileCuts Converted(const CTileCuts& cuts, double (*convert)(double, int), int nUnits)
{
  CTileCuts out;
  out.m_dTotalH = convert(cuts.m_dTotalH, nUnits);
  out.m_dTotalV = convert(cuts.m_dTotalV, nUnits);
  out.m_dOverlapH = convert(cuts.m_dOverlapH, nUnits);
  out.m_dOverlapV = convert(cuts.m_dOverlapV, nUnits);
  out.m_dPrintable = convert(cuts.m_dPrintable, nUnits);
  for (double w : cuts.m_aColWidths)
    out.m_aColWidths.push_back(convert(w, nUnits));
  for (double h : cuts.m_aRowHeights)
    out.m_aRowHeights.push_back(convert(h, nUnits));
  return out;
}

// An end past the last piece is cut back, so the sum is then that of all pieces.
double SumTo(const std::vector<double>& pieces, std::size_t end)
{
  end = std::min(end, pieces.size());
  return std::accumulate(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(end), 0.0);
}

// A cut lies between two pieces, so the last piece has none. The tests on total and client length
// also protect the divisions made for a valid cut.
bool IsCut(const JOBTILEAXIS& axis, std::size_t i)
{
  return axis.pieces && i + 1 < axis.pieces->size() && axis.dTotal > 0 && axis.nClient > 0;
}

int RoundHalfAway(double v)
{
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

} // namespace

// Totals and overlaps are rounded to hundredths, while the pieces keep their converted values
// unless there is only one.
CTileCuts JobTileDialogCuts(const CJobLayout& layout, int nUnits)
{
  CTileCuts cuts = Converted(layout.SelectedImageCuts(), JobCmToUnit, nUnits);
  cuts.m_dTotalH = JobRoundHundredths(cuts.m_dTotalH);
  cuts.m_dTotalV = JobRoundHundredths(cuts.m_dTotalV);
  cuts.m_dOverlapH = JobRoundHundredths(cuts.m_dOverlapH);
  cuts.m_dOverlapV = JobRoundHundredths(cuts.m_dOverlapV);
  // A single piece is the whole side, as the total shows it.
  if (cuts.m_aColWidths.size() == 1)
    cuts.m_aColWidths[0] = cuts.m_dTotalH;
  if (cuts.m_aRowHeights.size() == 1)
    cuts.m_aRowHeights[0] = cuts.m_dTotalV;
  return cuts;
}

CTileCuts JobTileCutsToCm(const CTileCuts& cuts, int nUnits)
{
  return Converted(cuts, JobUnitToCm, nUnits);
}

std::string JobTileListValue(double v)
{
  return CLocaleFormat("%7.2f", v);
}

std::string JobTileListRow(std::size_t index, double v)
{
  return CLocaleFormat("%d", static_cast<int>(index + 1)) + "     " + JobTileListValue(v);
}

std::string JobTileLabel(int wordId, std::size_t index)
{
  return LoadString(wordId) + CLocaleFormat(" %d:", static_cast<int>(index + 1));
}

// Pieces of 10 and 10 with a total of 20 on 200 pixels put cut 0 at 200 * 10 / 20 = 100.
double JobTileCutClient(const JOBTILEAXIS& axis, std::size_t i)
{
  if (!axis.pieces || !(axis.dTotal > 0))
    return 0;
  return axis.nClient * SumTo(*axis.pieces, i + 1) / axis.dTotal;
}

double JobTileOverlapClient(const JOBTILEAXIS& axis)
{
  return axis.dTotal > 0 ? axis.nClient * axis.dOverlap / axis.dTotal : 0;
}

JOBTILECUTBAND JobTileCutBand(const JOBTILEAXIS& axis, std::size_t i)
{
  const double x = JobTileCutClient(axis, i);
  if (axis.dOverlap > 0.00001)
  {
    const double o = JobTileOverlapClient(axis);
    // The overlap is centred on the cut: a cut at 100 with an overlap of 20 pixels gives a band
    // from 89 to 109. Without an overlap both ends are the same line.
    return {static_cast<int>(x - o / 2 - 1), static_cast<int>(x + o / 2 - 1)};
  }
  const int line = static_cast<int>(x - 1);
  return {line, line};
}

int JobTileCutHit(const JOBTILEAXIS& axis, double pos)
{
  if (!axis.pieces)
    return -1;
  const double half = JobTileOverlapClient(axis) / 2;
  // The handle is the left edge of the overlap, one pixel either way: for a cut at 100 and a 20
  // pixel overlap, positions 89 to 91 match. The first match wins.
  for (std::size_t i = 0; IsCut(axis, i); ++i)
    if (std::fabs(pos - (JobTileCutClient(axis, i) - half)) <= 1)
      return static_cast<int>(i);
  return -1;
}

double JobTileDraggedCut(const JOBTILEAXIS& axis, std::size_t i, double delta)
{
  if (!IsCut(axis, i))
    return 0;
  const std::vector<double>& w = *axis.pieces;
  const double o = axis.dOverlap;
  const double before = SumTo(w, i);
  const double previous = before + w[i] - o / 2;
  // Turns the pixel movement into piece units. With pieces 10 and 10, an overlap of 2 and 200
  // pixels, the cut starts at 10 - 1 = 9, and a drag of 30 pixels adds 3 to give 12.
  double p = previous + axis.dTotal * delta / axis.nClient;
  // The cut may not run past the piece after it, nor below the start of its own piece. The lower
  // limit is applied last, so it wins if the two ever cross.
  const double hi = i + 2 == w.size() ? axis.dTotal - o : before + w[i] + w[i + 1] - 1.5 * o;
  const double lo = before + (i > 0 ? o / 2 : 0);
  if (p > hi)
    p = hi;
  if (p < lo)
    p = lo;
  return p;
}

// Adds back the half overlap that the dragged cut leaves out: a cut of 12 with an overlap of 2 is
// drawn at 130 of 200 pixels for a total of 20.
double JobTileDraggedClient(const JOBTILEAXIS& axis, double cut)
{
  return axis.dTotal > 0 ? axis.nClient * (cut + axis.dOverlap / 2) / axis.dTotal : 0;
}

bool JobTileDropCut(std::vector<double>& pieces, double total, double overlap, int client, std::size_t i,
                    double delta)
{
  const JOBTILEAXIS axis{&pieces, total, overlap, client};
  if (!IsCut(axis, i))
    return false;
  // Both positions are worked out before the pieces change, since the axis points at the same
  // vector. What one piece gains its neighbour loses, so 10 and 10 with a move of 3 become 13 and
  // 7 and the sum stays the same.
  const double previous = SumTo(pieces, i + 1) - overlap / 2;
  const double moved = JobTileDraggedCut(axis, i, delta) - previous;
  pieces[i] += moved;
  pieces[i + 1] -= moved;
  return true;
}

JOBTILEPART JobTilePreviewPart(const CPlacedImage& p, int imageWidth, int imageHeight)
{
  if (!p.IsCropped() || !(p.m_dCropHeight > 0))
    return {0, 0, imageWidth, imageHeight};
  double x = 0, y = 0;
  GetCropOffset(&p, &x, &y);
  // Pixels per centimetre of the crop size: 1000 pixels over 20 cm give 50, so an offset of 2 cm
  // starts at pixel 100.
  const double sx = imageWidth / p.m_dCropWidth, sy = imageHeight / p.m_dCropHeight;
  JOBTILEPART part{RoundHalfAway(x * sx), RoundHalfAway(y * sy), RoundHalfAway(p.m_dBaseWidth * sx),
                   RoundHalfAway(p.m_dBaseHeight * sy)};
  // Kept inside the image, so the preview never reads beyond it.
  part.x = std::clamp(part.x, 0, std::max(0, imageWidth - 1));
  part.y = std::clamp(part.y, 0, std::max(0, imageHeight - 1));
  part.width = std::clamp(part.width, 1, std::max(1, imageWidth - part.x));
  part.height = std::clamp(part.height, 1, std::max(1, imageHeight - part.y));
  return part;
}
