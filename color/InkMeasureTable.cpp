/*
 * Keeps a table of patch texts in step with meter readings and derives colours, marks and density
 * limits from it. LoadRows sizes the colour, mark and highlight lists to the rows, and the other
 * methods rely on these staying parallel. AddMeasurements writes at the current row and moves on,
 * while ShowCurrentRow moves the highlight and swatch. Before ApplyReturnLimits,
 * RecomputeMaxDensities has to refresh dHighest, because the limits are cut to it.
 */
#include "color/InkMeasureTable.h"

#include "color/ColorDataText.h"
#include "imaging/ColorModels.h"
#include "platform/core/CLocaleText.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

using colortext::EqualsNoCase;
using colortext::FormatFixed;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// Infinite or NaN text counts as 0, so the comparisons and colours built on it stay defined.
double TextNumber(const std::string& text)
{
  const double v = CLocaleStrtod(text.c_str());
  return std::isfinite(v) ? v : 0.0;
}

// A density as the list shows it; below 0 shows as 0.
std::string DensityText(double density)
{
  return FormatFixed(density < 0 ? 0.0 : density, 8, 4);
}

} // namespace

// The outer loop runs over the letters, so their order decides and not their place in the text:
// "Yellow Magenta" gives 1, as m is tried before y.
int InkDensityIndex(const std::string& inkText)
{
  static const char kLetters[] = {'c', 'm', 'y', 'k'};
  for (int i = 0; i < 4; ++i)
  {
    for (char ch : inkText)
      if (ch == kLetters[i] || ch == kLetters[i] - 'a' + 'A')
        return i;
  }
  return -1;
}

std::string InkRowName(const std::string& inkText)
{
  return inkText.substr(0, inkText.find(' '));
}

// strtol skips further blanks and stops at the decimal point, so "Cyan  50.000" gives 50.
int InkRowValue(const std::string& inkText)
{
  const size_t blank = inkText.find(' ');
  if (blank == std::string::npos)
    return 0;
  return static_cast<int>(std::strtol(inkText.c_str() + blank + 1, nullptr, 10));
}

// LabToBgr fills blue first, so the bytes are swapped round for RGB.
COLORREF LabDisplayColor(double L, double a, double b)
{
  BYTE bgr[3] = {};
  LabToBgr(L, a, b, bgr);
  return RGB(bgr[2], bgr[1], bgr[0]);
}

// With paper 0.05 and highest 1.45, a density of 0.75 gives 0.70 x 100 / 1.40 = 50. The negated
// comparisons also catch NaN, which would otherwise reach the cast to int.
int InkValueFromDensity(double density, double paper, double highest)
{
  // No range between the paper and the ink (nothing measured, or the ink no
  // darker than the paper) leaves the whole range to the ink.
  if (!(highest > 0) || highest == paper)
    return 100;
  const double v = (density - paper) * 100.0 / (highest - paper);
  if (!(v > 0))
    return 0;
  return v >= 100 ? 100 : static_cast<int>(v + 0.5);
}

// Reverses InkValueFromDensity up to its rounding: 50 with paper 0.05 and highest 1.45 gives 0.75.
// The value is not clamped here.
double DensityFromInkValue(int value, double paper, double highest)
{
  return paper + (highest - paper) * value * 0.01;
}

void CInkMeasureTable::LoadRows(const std::vector<INKMEASUREROW>& rows)
{
  m_rows = rows;
  const size_t n = m_rows.size();
  m_color.assign(n, kWhite);
  m_marked.assign(n, 0);
  m_highlight.assign(n, 0);
  // Starts at 1 so that the paper row keeps its white cell.
  for (size_t r = 1; r < n; ++r)
    m_color[r] = LabDisplayColor(std::trunc(TextNumber(m_rows[r][INKROW_L])), std::trunc(TextNumber(m_rows[r][INKROW_A])),
                                 std::trunc(TextNumber(m_rows[r][INKROW_B])));
  m_nCurrentRow = 1;
  m_nPrevRow = 1;
  ShowCurrentRow();
}

// A paper result uses the first sample only and leaves the current row alone. Patch samples beyond
// the last row wrap round and overwrite from row 1.
void CInkMeasureTable::AddMeasurements(const ColorMeterSample* samples, int count, int bPaper)
{
  if (m_rows.empty() || !samples)
    return;
  if (bPaper)
  {
    if (count < 1)
      return;
    const ColorMeterSample& s = samples[0];
    INKMEASUREROW& row = m_rows[0];
    row[INKROW_DENSITY] = DensityText(s.dAutoDensity);
    row[INKROW_L] = FormatFixed(s.L, 7, 2);
    row[INKROW_A] = FormatFixed(s.a, 7, 3);
    row[INKROW_B] = FormatFixed(s.b, 7, 3);
    m_color[0] = kWhite;
    return;
  }
  // A table of the paper row only has no patch row to fill.
  if (m_rows.size() < 2)
    return;
  for (int i = 0; i < count; ++i)
  {
    const ColorMeterSample& s = samples[i];
    if (m_nCurrentRow < 1 || m_nCurrentRow >= GetRowCount())
      m_nCurrentRow = 1;
    const auto r = static_cast<size_t>(m_nCurrentRow);
    INKMEASUREROW& row = m_rows[r];
    const int index = InkDensityIndex(row[INKROW_INK]);
    const double density = index < 0 ? s.dAutoDensity : s.dDensity[index];
    row[INKROW_DENSITY] = DensityText(density);
    row[INKROW_L] = FormatFixed(s.L, 7, 3);
    row[INKROW_A] = FormatFixed(s.a, 7, 3);
    row[INKROW_B] = FormatFixed(s.b, 7, 3);
    m_color[r] = LabDisplayColor(s.L, s.a, s.b);
    // Shown before moving on, so the highlight stays on the row just filled while m_nCurrentRow
    // names the next one. In a table of 4 rows, filling row 3 highlights 3 and continues at 1.
    ShowCurrentRow();
    if (++m_nCurrentRow >= GetRowCount())
      m_nCurrentRow = 1;
  }
}

// m_nPrevRow is the row now highlighted, or -1 for none. Its flag is cleared first, so showing the
// same row again leaves it highlighted.
void CInkMeasureTable::ShowCurrentRow()
{
  if (m_nCurrentRow < 0 || m_nCurrentRow >= GetRowCount())
    return;
  if (m_nPrevRow >= 0 && m_nPrevRow < GetRowCount())
    m_highlight[static_cast<size_t>(m_nPrevRow)] = 0;
  const auto r = static_cast<size_t>(m_nCurrentRow);
  m_highlight[r] = 1;
  m_swatch[0] = std::trunc(TextNumber(m_rows[r][INKROW_L]));
  m_swatch[1] = std::trunc(TextNumber(m_rows[r][INKROW_A]));
  m_swatch[2] = std::trunc(TextNumber(m_rows[r][INKROW_B]));
  m_nPrevRow = m_nCurrentRow;
}

void CInkMeasureTable::SelectRow(int row)
{
  if (row < 0 || row >= GetRowCount())
    return;
  m_nCurrentRow = row == 0 ? 1 : row;
  ShowCurrentRow();
}

bool CInkMeasureTable::DeleteRow(int row)
{
  if (row < 1 || row >= GetRowCount())
    return false;
  const auto r = static_cast<size_t>(row);
  // All four lists lose the same index, or colours and flags would slide onto other rows.
  m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(r));
  m_color.erase(m_color.begin() + static_cast<std::ptrdiff_t>(r));
  m_marked.erase(m_marked.begin() + static_cast<std::ptrdiff_t>(r));
  m_highlight.erase(m_highlight.begin() + static_cast<std::ptrdiff_t>(r));
  if (row == GetRowCount() && m_nCurrentRow > 1)
    --m_nCurrentRow;
  // The highlighted row moved up with the rows after the deleted one.
  if (m_nPrevRow > row)
    --m_nPrevRow;
  else if (m_nPrevRow == row)
    m_nPrevRow = -1;
  ShowCurrentRow();
  return true;
}

// Begins at row 2 because row 1 follows the paper. Only neighbours are compared, so after a dip
// the next row is measured against the dipped density.
void CInkMeasureTable::DensityCheck()
{
  m_marked.assign(m_rows.size(), 0);
  for (size_t r = 2; r < m_rows.size(); ++r)
  {
    const INKMEASUREROW& prev = m_rows[r - 1];
    const INKMEASUREROW& row = m_rows[r];
    if (!EqualsNoCase(InkRowName(prev[INKROW_INK]), InkRowName(row[INKROW_INK])))
      continue;
    // An equal ink value is marked but an equal density is not: 0.80 after 0.85 is marked, 0.85
    // after 0.85 passes if the value rises.
    if (InkRowValue(row[INKROW_INK]) <= InkRowValue(prev[INKROW_INK]) ||
        TextNumber(row[INKROW_DENSITY]) < TextNumber(prev[INKROW_DENSITY]))
      m_marked[r] = 1;
  }
}

double CInkMeasureTable::PaperDensity() const
{
  return m_rows.empty() ? 0.0 : TextNumber(m_rows[0][INKROW_DENSITY]);
}

// Starting from 0 means an ink without rows ends with 0, and ApplyReturnLimits then cuts a
// positive limit to 0.
void CInkMeasureTable::RecomputeMaxDensities(std::vector<INKRECORD>& inks) const
{
  for (INKRECORD& ink : inks)
  {
    ink.dHighest = 0;
    for (size_t r = 1; r < m_rows.size(); ++r)
    {
      if (!EqualsNoCase(InkRowName(m_rows[r][INKROW_INK]), ink.name))
        continue;
      const double d = TextNumber(m_rows[r][INKROW_DENSITY]);
      if (d > ink.dHighest)
        ink.dHighest = d;
    }
  }
}

// With a highest density of 1.40, a density of 1.60 becomes 1.40 with value 100, while 1.20 stays
// and leaves the value as passed. If currentInk is outside the list, density and inkValue are
// untouched and only the final cut applies.
void ApplyReturnLimits(std::vector<INKRECORD>& inks, int currentInk, double* density, int* inkValue)
{
  if (currentInk >= 0 && currentInk < static_cast<int>(inks.size()))
  {
    INKRECORD& ink = inks[static_cast<size_t>(currentInk)];
    if (*density > ink.dHighest)
    {
      *density = ink.dHighest;
      *inkValue = 100;
    }
    else if (*density < 0)
    {
      *density = 0;
      *inkValue = 0;
    }
    ink.dDensityLimit = *density;
  }
  for (INKRECORD& ink : inks)
    if (ink.dDensityLimit > ink.dHighest)
      ink.dDensityLimit = ink.dHighest;
}
