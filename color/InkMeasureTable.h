#pragma once
// The rules of the ink parameter measurement (the "Ink Paramenter Measure"
// dialog, color/gui/InkParameterMeasureDlg) without a window: the patch
// table the meter's results fill, the density check, each ink's highest
// measured density and the conversions between an ink value (percent) and a
// density limit.
//
// The caller (the Measure Color dialog) owns an INKMEASUREDATA: one row per
// printed patch (row 0 the paper, then every ink at every printed ink value,
// INK = "<name> <value>"), the ink records, and whether the paper white must
// be measured. The dialog works on it in place and, on Return, leaves the
// rows and the density limits for the caller to read.
#include "color/ColorMeter.h"
#include "platform/core/Types.h"

#include <array>
#include <string>
#include <vector>

// INK, Color, Density, L, a, b.
using INKMEASUREROW = std::array<std::string, 6>;
enum
{
  INKROW_INK = 0,
  INKROW_COLOR,
  INKROW_DENSITY,
  INKROW_L,
  INKROW_A,
  INKROW_B,
};

struct INKRECORD
{
  std::string name;
  double dDensityLimit = 0; // the maximum density chosen for the ink
  double dHighest = 0;      // the highest density measured for it
};

struct INKMEASUREDATA
{
  std::vector<INKMEASUREROW> rows; // at least the paper row
  int bPaperRequired = 0;          // the paper white must be measured before Return
  std::vector<INKRECORD> inks;     // at least one
  double dPaperDensity = 0;        // refreshed from row 0's Density text
};

// Which density of a sample an ink's row takes: 0 for an INK text holding
// "c" (any case), else 1 for "m", 2 for "y", 3 for "k"; -1 (the sample's
// auto density) for none. A plain letter search: "Black" holds a c.
int InkDensityIndex(const std::string& inkText);
// The INK text up to its first blank, and the number after it (0 when none).
std::string InkRowName(const std::string& inkText);
int InkRowValue(const std::string& inkText);

// Display colour of L, a, b (COLORREF) through LabToBgr.
COLORREF LabDisplayColor(double L, double a, double b);

// The ink value of a density: round((density - P) x 100 / (H - P)), held to
// 0..100; 100 when H is 0 or less, or equal to P (no range to divide).
int InkValueFromDensity(double density, double paper, double highest);
// P + (H - P) x value / 100.
double DensityFromInkValue(int value, double paper, double highest);

class CInkMeasureTable
{
public:
  // Fills the table: texts as given, Color cells from L, a, b (their
  // integer parts; the paper row white), no marks, current row 1 shown.
  void LoadRows(const std::vector<INKMEASUREROW>& rows);
  const std::vector<INKMEASUREROW>& GetRows() const { return m_rows; }
  int GetRowCount() const { return static_cast<int>(m_rows.size()); }

  // Meter results: a paper result fills row 0 only; patch results fill the
  // current row and move on, from the last row back to row 1.
  void AddMeasurements(const ColorMeterSample* samples, int count, int bPaper);
  // The row clicked or selected (row 0 counts as row 1), then shown.
  void SelectRow(int row);
  // Deletes a row other than 0; false (nothing changed) for row 0 or a row
  // outside the table. Deleting the last row while it is current moves the
  // current row back by one.
  bool DeleteRow(int row);
  // Highlights the current row's INK cell and puts its L, a, b (integer
  // parts) in the swatch.
  void ShowCurrentRow();
  // Marks every row from 2 on that follows a row of the same ink with a
  // value not above it, or a density below it. Marks of before are cleared.
  void DensityCheck();

  // The paper density: row 0's Density text.
  double PaperDensity() const;
  // Every ink's highest density over the rows of its name (any case).
  void RecomputeMaxDensities(std::vector<INKRECORD>& inks) const;

  int GetCurrentRow() const { return m_nCurrentRow; }
  int GetHighlightedRow() const { return m_nPrevRow; }
  COLORREF GetColorCell(int row) const { return m_color[static_cast<size_t>(row)]; }
  bool IsMarked(int row) const { return m_marked[static_cast<size_t>(row)] != 0; }
  bool IsHighlighted(int row) const { return m_highlight[static_cast<size_t>(row)] != 0; }
  // The swatch: L, a, b last shown; L below -1000 hides it.
  double m_swatch[3] = {-10000, 0, 0};

private:
  std::vector<INKMEASUREROW> m_rows;
  std::vector<COLORREF> m_color;
  std::vector<char> m_marked;
  std::vector<char> m_highlight;
  int m_nCurrentRow = 1;
  int m_nPrevRow = 1;
};

// The Return rules for the current ink's density and value against its
// highest density H: above H gives H and 100, below 0 gives 0 and 0; the
// density becomes the ink's limit. Then every ink's limit is cut to its
// highest density.
void ApplyReturnLimits(std::vector<INKRECORD>& inks, int currentInk, double* density, int* inkValue);
