// The ink parameter measurement's table without a window: results filling
// the rows round the table, the paper row, the formats, the density each
// ink name takes, deleting rows, the density check, the highest densities,
// the value and density conversions and the Return rules.
#include "color/InkMeasureTable.h"

#include <gtest/gtest.h>

namespace {

// Row 0 paper, then n patch rows "Cyan <i>".
std::vector<INKMEASUREROW> Rows(int n, const char* ink = "Cyan")
{
  // Columns run ink name, an empty field, density, L, a, b. The paper row starts with values, so a
  // test can tell whether a patch result has overwritten it.
  std::vector<INKMEASUREROW> rows{{"Paper", "", "0.0500", "95", "0", "0"}};
  for (int i = 1; i <= n; ++i)
    rows.push_back({std::string(ink) + " " + std::to_string(i * 5), "", "", "", "", ""});
  return rows;
}

// The arguments c, m, y, k land in dDensity[0] to [3], the order that InkDensityIndex counts in.
// The a and b values are fixed because the tests that read them only look at their formatting.
ColorMeterSample Sample(double L, double autoDensity, double c = 0, double m = 0, double y = 0, double k = 0)
{
  ColorMeterSample s;
  s.L = L;
  s.a = -1.5;
  s.b = 2.25;
  s.dAutoDensity = autoDensity;
  s.dDensity[0] = c;
  s.dDensity[1] = m;
  s.dDensity[2] = y;
  s.dDensity[3] = k;
  return s;
}

} // namespace

// Twenty samples start at row 15 of 30: rows 15 to 29 take L 50 to 64, then the fill wraps past
// row 0 to rows 1 to 5 with L 65 to 69. The current row ends on 6, the next one to fill, while the
// highlight marks the last strip's final row, 5, and not 29.
TEST(InkMeasureTableTest, AStripFillsRoundTheTableSkippingThePaperRow)
{
  CInkMeasureTable table;
  table.LoadRows(Rows(29)); // 30 rows
  table.SelectRow(15);
  std::vector<ColorMeterSample> strip;
  for (int i = 0; i < 20; ++i)
    strip.push_back(Sample(50 + i, 0, 0.1 * i));
  // The last argument is the paper flag: 0 sends the samples to patch rows, 1 sends a result to
  // row 0.
  table.AddMeasurements(strip.data(), 20, 0);

  EXPECT_EQ(table.GetCurrentRow(), 6);
  for (int r = 1; r < 30; ++r)
  {
    const bool filled = r >= 15 || r <= 5;
    EXPECT_EQ(table.GetRows()[static_cast<size_t>(r)][INKROW_L].empty(), !filled) << r;
  }
  EXPECT_EQ(table.GetRows()[15][INKROW_L], " 50.000");
  EXPECT_EQ(table.GetRows()[5][INKROW_L], " 69.000");
  EXPECT_EQ(table.GetRows()[0][INKROW_L], "95") << "the paper row is never a patch";
  EXPECT_TRUE(table.IsHighlighted(5));
  EXPECT_FALSE(table.IsHighlighted(29));
}

TEST(InkMeasureTableTest, APaperResultFillsRowZeroOnlyInItsFormats)
{
  CInkMeasureTable table;
  table.LoadRows(Rows(3));
  table.SelectRow(2);
  // 94.126 shows the rounding to two decimals that the paper's L gets, where a patch's L keeps
  // three. The negative density shows that it is held at zero before it is formatted.
  const ColorMeterSample paper = Sample(94.126, -0.02);
  table.AddMeasurements(&paper, 1, 1);
  EXPECT_EQ(table.GetRows()[0], (INKMEASUREROW{"Paper", "", "  0.0000", "  94.13", " -1.500", "  2.250"}));
  // A paper result must not disturb a patch series under way: the selected row neither moves nor
  // takes the values.
  EXPECT_EQ(table.GetCurrentRow(), 2);
  EXPECT_EQ(table.GetRows()[2][INKROW_L], "");
  EXPECT_EQ(table.GetColorCell(0), RGB(255, 255, 255));
}

// The four ink densities and the auto density all differ, so a wrong choice shows up in the
// density cell as well as in the index. "Black" takes index 0 although it also holds a k.
TEST(InkMeasureTableTest, EachInkNameTakesTheDensityOfItsFirstLetterFound)
{
  struct
  {
    const char* ink;
    int index;
    const char* density;
  } cases[] = {
      {"Cyan 5", 0, "  0.1000"},   {"Black 5", 0, "  0.1000"}, // "Black" holds a c
      {"Magenta 5", 1, "  0.2000"}, {"Yellow 5", 2, "  0.3000"},
      {"K 5", 3, "  0.4000"},       {"Orange 5", -1, "  0.9000"}, // no letter: the auto density
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(InkDensityIndex(c.ink), c.index) << c.ink;
    CInkMeasureTable table;
    table.LoadRows({{"Paper", "", "0", "", "", ""}, {c.ink, "", "", "", "", ""}});
    const ColorMeterSample s = Sample(40, 0.9, 0.1, 0.2, 0.3, 0.4);
    table.AddMeasurements(&s, 1, 0);
    EXPECT_EQ(table.GetRows()[1][INKROW_DENSITY], c.density) << c.ink;
  }
}

TEST(InkMeasureTableTest, DeletingRefusesThePaperRowAndStepsBackFromTheLast)
{
  CInkMeasureTable table;
  table.LoadRows(Rows(4));
  EXPECT_FALSE(table.DeleteRow(0));
  // With five rows the last valid index is 4, so 5 is the first one past the end.
  EXPECT_FALSE(table.DeleteRow(5));
  EXPECT_EQ(table.GetRowCount(), 5);

  table.SelectRow(4);
  EXPECT_TRUE(table.DeleteRow(4));
  EXPECT_EQ(table.GetRowCount(), 4);
  EXPECT_EQ(table.GetCurrentRow(), 3);
  EXPECT_TRUE(table.IsHighlighted(3));

  // Rows 0 to 3 are left here. Deleting row 2, below the current row, leaves the selection alone
  // and moves "Cyan 15" up from row 3 to row 2.
  table.SelectRow(1);
  EXPECT_TRUE(table.DeleteRow(2));
  EXPECT_EQ(table.GetCurrentRow(), 1);
  EXPECT_EQ(table.GetRows()[2][INKROW_INK], "Cyan 15");
}

// A row is compared with the rows of the same ink before it, ignoring case. Row 3's 0.35 lies
// above row 1's 0.30 but below row 2's 0.40, so a row that is itself marked still counts in the
// comparison.
TEST(InkMeasureTableTest, DensityCheckMarksRepeatedValuesAndFallingDensities)
{
  CInkMeasureTable table;
  table.LoadRows({{"Paper", "", "0.05", "", "", ""},
                  {"Cyan 10", "", "0.30", "", "", ""},
                  {"cyan 10", "", "0.40", "", "", ""}, // same value, density rose: marked
                  {"Cyan 20", "", "0.35", "", "", ""}, // density fell: marked
                  {"Cyan 30", "", "0.50", "", "", ""},
                  {"Magenta 5", "", "0.10", "", "", ""}, // another ink starts anew
                  {"Magenta 10", "", "0.20", "", "", ""}});
  table.DensityCheck();
  const bool want[] = {false, false, true, true, false, false, false};
  for (int r = 0; r < 7; ++r)
    EXPECT_EQ(table.IsMarked(r), want[r]) << r;

  // The highest densities start at 9, 0 and 1 to prove that old values are replaced. "CYAN" finds
  // the "Cyan" rows despite its case, and Yellow, which has no rows, drops to 0.
  std::vector<INKRECORD> inks{{"CYAN", 0, 9}, {"Magenta", 0, 0}, {"Yellow", 0, 1}};
  table.RecomputeMaxDensities(inks);
  EXPECT_DOUBLE_EQ(inks[0].dHighest, 0.50);
  EXPECT_DOUBLE_EQ(inks[1].dHighest, 0.20);
  EXPECT_DOUBLE_EQ(inks[2].dHighest, 0.0);
  EXPECT_DOUBLE_EQ(table.PaperDensity(), 0.05);
}

// The value is the density's share of the range from paper to highest, in percent: (0.55 - 0.05) /
// (1.05 - 0.05) gives 50. For 0.056 the share is 0.6 percent and the result 1, so the fraction is
// not simply cut off.
TEST(InkMeasureTableTest, ValueAndDensityConvertWithinTheInksRange)
{
  struct
  {
    double density, paper, highest;
    int value;
  } cases[] = {
      {0.55, 0.05, 1.05, 50}, {0.056, 0.05, 1.05, 1},  {1.05, 0.05, 1.05, 100},
      {2.0, 0.05, 1.05, 100}, {0.0, 0.05, 1.05, 0},    // held to 0..100
      {0.3, 0.05, 0.0, 100},                            // nothing measured
      {0.3, 0.4, 0.4, 100},                             // no range: no division by zero
  };
  for (const auto& c : cases)
    EXPECT_EQ(InkValueFromDensity(c.density, c.paper, c.highest), c.value) << c.density << " " << c.highest;
  // The way back starts from the paper's density, not from zero: 0.05 + 50 / 100 * 1.00 = 0.55,
  // and value 0 gives the paper itself.
  EXPECT_DOUBLE_EQ(DensityFromInkValue(50, 0.05, 1.05), 0.55);
  EXPECT_DOUBLE_EQ(DensityFromInkValue(0, 0.05, 1.05), 0.05);
}

TEST(InkMeasureTableTest, ReturnHoldsTheCurrentInkAndCutsEveryLimit)
{
  std::vector<INKRECORD> inks{{"Cyan", 0.5, 1.2}, {"Magenta", 1.9, 1.4}};
  double density = 1.5;
  int value = 80;
  ApplyReturnLimits(inks, 0, &density, &value);
  EXPECT_DOUBLE_EQ(density, 1.2);
  EXPECT_EQ(value, 100);
  EXPECT_DOUBLE_EQ(inks[0].dDensityLimit, 1.2);
  EXPECT_DOUBLE_EQ(inks[1].dDensityLimit, 1.4);

  // The value still holds 100 from the first call, so the 0 expected below proves that the lower
  // bound sets it too.
  density = -0.1;
  ApplyReturnLimits(inks, 0, &density, &value);
  EXPECT_DOUBLE_EQ(density, 0.0);
  EXPECT_EQ(value, 0);
  EXPECT_DOUBLE_EQ(inks[0].dDensityLimit, 0.0);
}
