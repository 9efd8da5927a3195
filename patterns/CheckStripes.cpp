/*
 * Turns two lists of coloured stripes and an oblique pair into lengths that fit a design, and
 * gives every pair of crossing colours an object colour. The record keeps its sizes in pixels,
 * while the model's widths and offset are in the current unit at the current resolution, so
 * changing either has to rescale them. Start fills the lists, the resize calls fit them again, and
 * ToPixels hands out a pixel version without touching the model. Fitting keeps the proportions of
 * the widths, so their unit does not matter to it.
 */
#include "patterns/CheckStripes.h"

#include "imaging/TiledImage.h"

#include <algorithm>
#include <array>

// A resolution of 0 counts as 1, which keeps the divisions defined. At 300 dpi, 600 pixels become
// 2 inches or 50.8 mm.
double CheckUnitFactor(int nUnit, unsigned nResolution)
{
  const double res = nResolution ? nResolution : 1;
  switch (nUnit)
  {
  case 1: return 1.0 / res;
  case 2: return 25.4 / res;
  default: return 1.0;
  }
}

double CheckUnitConversion(int from, int to, unsigned nResolution)
{
  const double res = nResolution ? nResolution : 1;
  // With equal units out of the way, each case below has just two targets to tell apart.
  if (from == to)
    return 1.0;
  switch (from)
  {
  case 0: return to == 1 ? 1.0 / res : 25.4 / res;
  case 1: return to == 2 ? 25.4 : res;
  default: return to == 1 ? MM_TO_INCH : res * MM_TO_INCH;
  }
}

std::vector<CrossingColor> BuildCrossingTable(const std::vector<StripeItem>& rows,
                                              const std::vector<StripeItem>& columns)
{
  auto distinct = [](const std::vector<StripeItem>& items) {
    std::vector<BYTE> colours;
    std::array<bool, 256> seen{};
    for (const StripeItem& item : items)
      if (!seen[item.nColor])
      {
        seen[item.nColor] = true;
        colours.push_back(item.nColor);
      }
    return colours;
  };
  const std::vector<BYTE> hor = distinct(rows), ver = distinct(columns);
  std::vector<CrossingColor> table;
  table.reserve(hor.size() * ver.size());
  std::array<int, 256> used{}; // how many entries stand with each object colour
  for (BYTE h : hor)
    for (BYTE v : ver)
    {
      // 255 doubles as the mark for a pair still without an object colour; the loop below settles
      // those.
      const BYTE object = h == v ? h : 255;
      table.push_back({h, v, object});
      ++used[object];
    }

  int counter = 0;
  for (std::size_t k = 0; k < table.size(); ++k)
  {
    CrossingColor& e = table[k];
    // The pair 255 x 255 rightly owns object colour 255, so it must not be taken for an open one.
    if (e.nObject != 255 || (e.nHor == 255 && e.nVer == 255))
      continue;
    // Searching before k is enough: those entries are settled, and a swapped pair further on will
    // find this one in its turn.
    const auto swapped = std::find_if(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(k),
                                      [&](const CrossingColor& o) { return o.nHor == e.nVer && o.nVer == e.nHor; });
    BYTE object;
    if (swapped != table.begin() + static_cast<std::ptrdiff_t>(k))
      object = swapped->nObject;
    else
    {
      // Indices kept by equal colours were counted in the first pass, so they are skipped here.
      // With colours 0 and 1 in both directions, 0 x 0 and 1 x 1 hold 0 and 1, so 0 x 1 gets 2 and
      // 1 x 0 then copies that 2.
      while (counter < 255 && used[counter] > 0)
        ++counter;
      // No free index left: 255 marks the rest instead of doubling an index
      // that already stands for another crossing.
      object = static_cast<BYTE>(std::min(counter, 255));
      if (counter < 255)
        ++counter;
    }
    --used[255];
    ++used[object];
    e.nObject = object;
  }
  return table;
}

int AdjustStripeWidths(std::vector<StripeItem>& items, double total)
{
  if (items.empty())
    return 0;
  double sum = 0;
  for (const StripeItem& item : items)
    sum += item.dWidth;
  // Widths 1, 1, 2 with total 100 become 25, 25, 50. A sum of 0 has no proportions to keep, hence
  // the even split after this block.
  if (sum > 0)
  {
    for (StripeItem& item : items)
      item.dWidth = total / sum * item.dWidth;
    return 0;
  }
  for (StripeItem& item : items)
    item.dWidth = total / static_cast<double>(items.size());
  return IDS_CHECK_SUM_ZERO;
}

CCheckStripeModel::CCheckStripeModel(const StripeDesignRecord& record, unsigned nResolution, int nUnit)
  : m_record(record), m_nResolution(nResolution ? nResolution : 300), m_nUnit(std::clamp(nUnit, 0, 2))
{
}

int CCheckStripeModel::Start(const CTiledImage& image, std::vector<int>* messages)
{
  // Refused before any member changes, so the model stays as it was.
  if (image.m_nBits == 24)
    return IDS_CHECK_TRUE_COLOR;
  if (!HasOblique())
  {
    m_record.nHeight = image.m_nHeight;
    m_record.nWidth = image.m_nWidth;
    m_record.nDropMode = 0;
  }
  // Equal widths of 1 are mere proportions; for a 900 pixel height the adjustment makes each of
  // the nine rows 100 pixels.
  m_rows.assign(CHECK_DEFAULT_ITEMS, StripeItem{1.0, 0});
  m_columns.assign(CHECK_DEFAULT_ITEMS, StripeItem{1.0, 1});
  auto note = [messages](int r) {
    if (r && messages)
      messages->push_back(r);
  };
  note(AdjustHorizontal());
  note(AdjustVertical());
  if (HasOblique())
    note(AdjustOblique());
  return 0;
}

int CCheckStripeModel::AdjustOblique()
{
  const double total = UnitFactor() * m_record.dObliqueWidth;
  const double sum = m_dObliqueWidth1 + m_dObliqueWidth2;
  if (sum > 0)
  {
    m_dObliqueWidth1 = total / sum * m_dObliqueWidth1;
    m_dObliqueWidth2 = total / sum * m_dObliqueWidth2;
    return 0;
  }
  m_dObliqueWidth1 = m_dObliqueWidth2 = total / 2;
  return IDS_CHECK_SUM_ZERO;
}

int CCheckStripeModel::ResizeRows(int n)
{
  // New rows stay at width 0 as long as the old ones have a positive sum, since scaling cannot
  // widen them. Cutting three rows of 100 to two makes them 150 each.
  m_rows.resize(static_cast<std::size_t>(std::max(1, n)), StripeItem{0.0, 0});
  return AdjustHorizontal();
}

int CCheckStripeModel::ResizeColumns(int n)
{
  m_columns.resize(static_cast<std::size_t>(std::max(1, n)), StripeItem{0.0, 1});
  return AdjustVertical();
}

bool CCheckStripeModel::CopyRowsToColumns()
{
  if (m_rows.size() != m_columns.size())
    return false;
  m_columns = m_rows;
  return true;
}

bool CCheckStripeModel::CopyColumnsToRows()
{
  if (m_rows.size() != m_columns.size())
    return false;
  m_rows = m_columns;
  return true;
}

// The record is left out because its sizes are in pixels in every unit.
void CCheckStripeModel::ScaleLengths(double factor)
{
  m_dOffset *= factor;
  m_dObliqueWidth1 *= factor;
  m_dObliqueWidth2 *= factor;
  for (StripeItem& item : m_rows)
    item.dWidth *= factor;
  for (StripeItem& item : m_columns)
    item.dWidth *= factor;
}

bool CCheckStripeModel::SetResolution(unsigned nResolution)
{
  if (nResolution == 0)
    return false;
  // Pixel lengths do not depend on the resolution. One inch at 300 dpi becomes 0.5 inch at 600
  // dpi, still 300 pixels.
  if (m_nUnit != 0 && nResolution != m_nResolution)
    ScaleLengths(static_cast<double>(m_nResolution) / nResolution);
  m_nResolution = nResolution;
  return true;
}

void CCheckStripeModel::SetUnit(int nUnit)
{
  nUnit = std::clamp(nUnit, 0, 2);
  if (nUnit == m_nUnit)
    return;
  // Must run before m_nUnit changes, as the factor is worked out from the old unit.
  ScaleLengths(CheckUnitConversion(m_nUnit, nUnit, m_nResolution));
  m_nUnit = nUnit;
}

void CCheckStripeModel::TakeSheet(const StripeDesignRecord& record, unsigned nResolution, int nUnit)
{
  m_record = record;
  m_nResolution = nResolution ? nResolution : m_nResolution;
  m_nUnit = std::clamp(nUnit, 0, 2);
}

CHECKPIXELS CCheckStripeModel::ToPixels() const
{
  CHECKPIXELS out;
  out.rows = m_rows;
  out.columns = m_columns;
  // Adjusting in pixels turns the widths into pixels adding up to the
  // design's height and width, whatever unit they were in.
  if (int r = AdjustStripeWidths(out.rows, m_record.nHeight))
    out.messages.push_back(r);
  if (int r = AdjustStripeWidths(out.columns, m_record.nWidth))
    out.messages.push_back(r);
  // Unit 0 makes the unit factor 1, so the copy's oblique widths are fitted to the record's pixel
  // width; their old unit drops out with the ratio.
  CCheckStripeModel pixels(*this);
  pixels.m_nUnit = 0;
  if (HasOblique())
    if (int r = pixels.AdjustOblique())
      out.messages.push_back(r);
  out.dObliqueWidth1 = pixels.m_dObliqueWidth1;
  out.dObliqueWidth2 = pixels.m_dObliqueWidth2;
  // The offset has no total to be fitted to, so it needs a real conversion: 0.5 inch at 300 dpi
  // gives 150 pixels.
  const double toPixels = m_nUnit == 1 ? m_nResolution : m_nUnit == 2 ? m_nResolution * MM_TO_INCH : 1.0;
  out.dOffset = m_dOffset * toPixels;
  return out;
}

bool NeedsColorPage(const StripeDesignRecord& record, const std::vector<StripeItem>& rows,
                    const std::vector<StripeItem>& columns)
{
  if (record.dObliqueWidth > 0)
    return false;
  // An empty list counts as not mixed, and front() is then never reached.
  auto mixed = [](const std::vector<StripeItem>& items) {
    return std::any_of(items.begin(), items.end(),
                       [&](const StripeItem& item) { return item.nColor != items.front().nColor; });
  };
  return mixed(rows) || mixed(columns);
}
