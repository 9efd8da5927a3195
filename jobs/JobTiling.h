#pragma once
// CTileCuts: the columns and rows an image is cut into by hand, and the
// arithmetic that keeps them adding up to the whole image while one entry is
// typed. Widths and heights are without the overlaps; the first and the last
// piece print half an overlap more, every other piece a whole one. Any one
// unit serves, as long as every value is in it.
#include <cstddef>
#include <utility>
#include <vector>

class CTileCuts
{
public:
  double m_dTotalH = 0;    // the whole image across
  double m_dTotalV = 0;    // and along
  double m_dOverlapH = 0;
  double m_dOverlapV = 0;
  double m_dPrintable = 0; // the printable width: no column prints wider
  std::vector<double> m_aColWidths;
  std::vector<double> m_aRowHeights;

  // One column of the whole width and one row of the whole height.
  void Reset();
  // Column c (from 0) typed as v: v is kept to what is left of the image and
  // to the printable width, and the columns after it are made to add up to
  // the total again (a new column for what is left over, columns taken off
  // the end when too much).
  void SetColumn(std::size_t c, double v);
  // The same for a row, with no printable limit; a row that reaches the end
  // of the image drops the rows after it.
  void SetRow(std::size_t r, double v);
  // A new overlap across: false (and nothing changed) when it cannot be cut,
  // overlap negative, not below the total or above half the printable width. Else
  // every column is kept to what it may print (columns of the printable width
  // appended for what is cut off), a first column raised to half the overlap
  // and a last one below it merged into the one before.
  bool OnOverlapHChange(double overlap);
  // The same along, without the printable limit.
  bool OnOverlapVChange(double overlap);
  // Whether the cuts can be applied: each overlap from 0 to below its total,
  // the across overlap at most half the printable width.
  bool CanApply() const;
  // The ranges the pieces cover of the whole image, overlaps included, from
  // the first column (row) on, cut to the total.
  std::vector<std::pair<double, double>> ColumnRanges() const;
  std::vector<std::pair<double, double>> RowRanges() const;
};
