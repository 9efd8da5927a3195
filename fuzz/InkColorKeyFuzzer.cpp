// Fuzz target: the key parsers of InkColorData.ini (CManualInkModel::
// ParsePaper and ParseInkKey), which read what any editor may have left in
// the file.
//
// The ink key never takes more than twenty points (80 fields) and never
// writes past them; every value taken is finite; a table written back with
// the file's format reads back to two decimals.
#include "fuzz/FuzzSupport.h"

#include "color/ManualInkModel.h"

#include <cmath>
#include <string_view>

using namespace fuzzsupport;

ORVO_FUZZ_TARGET(ink_color_key)
{
  if (size > kMaxTextInput)
    return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  LabColor paper;
  CManualInkModel::ParsePaper(text, paper);
  Check(std::isfinite(paper.L) && std::isfinite(paper.a) && std::isfinite(paper.b), "a paper value not finite");

  double amounts[CManualInkModel::MAX_STEPS] = {};
  LabColor table[CManualInkModel::MAX_STEPS] = {};
  const int taken = CManualInkModel::ParseInkKey(text, amounts, table);
  Check(taken >= 0 && taken <= 4 * CManualInkModel::TABLE_ROWS, "more fields than twenty points hold");
  Check(amounts[CManualInkModel::TABLE_ROWS] == 0 && table[CManualInkModel::TABLE_ROWS].L == 0,
        "a value past the twentieth point");
  for (int k = 0; k < CManualInkModel::TABLE_ROWS; ++k)
    Check(std::isfinite(amounts[k]) && std::isfinite(table[k].L) && std::isfinite(table[k].a) &&
            std::isfinite(table[k].b),
          "a table value not finite");

  // What the writer makes of small values reads back.
  CManualInkModel model;
  for (int k = 0; k < CManualInkModel::SAVED_ROWS; ++k)
  {
    model.m_adInkAmount[1][k] = std::fmod(std::fabs(amounts[k]), 1.0);
    model.m_aInkTable[1][k] = {std::fmod(table[k].L, 100.0), std::fmod(table[k].a, 128.0),
                               std::fmod(table[k].b, 128.0)};
  }
  double backAmounts[CManualInkModel::MAX_STEPS] = {};
  LabColor back[CManualInkModel::MAX_STEPS] = {};
  Check(CManualInkModel::ParseInkKey(model.FormatInkKey(1), backAmounts, back) == 4 * CManualInkModel::SAVED_ROWS,
        "a written key that does not read whole");
  for (int k = 0; k < CManualInkModel::SAVED_ROWS; ++k)
    Check(std::fabs(back[k].L - model.m_aInkTable[1][k].L) <= 0.0051 &&
            std::fabs(backAmounts[k] - model.m_adInkAmount[1][k]) <= 1e-8,
          "a written point that reads back otherwise");
  return 0;
}
