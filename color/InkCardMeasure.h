#pragma once
// The rows of Measure Ink Card and the ink steps rebuilt from them: the rows
// handed to the ink parameter measurement (one per patch, columns INK,
// Color, Density, L, a, b; row 0 the paper), the ink records beside them, and
// after the measurement the printer colour data refilled from the rows. Also
// the hand-over to and from the manual ink measurement. Engine code.
#include "color/ColorData.h"
#include "color/InkMeasureTable.h"

#include <string>
#include <vector>

class CManualInkModel;

// The ink records handed over: one per ink name.
constexpr int INKMEASURE_MAX_INKS = 10;

// The ink name of a row or a patch description: the text before the first
// blank.
std::string InkNameOfRow(const std::string& text);

// A chosen card's patches (ParseCardPatchList's descriptions, in order): a
// patch listed again (without regard to case) is measured once; the paper
// row, then one row per patch, all values empty; one ink record per ink
// name with its channel's density limit.
INKMEASUREDATA RowsFromCardPatches(const CColorData& data, const std::vector<std::string>& descriptions);
// The default ink card: every used channel of a name not used before, with
// its measured steps (densities with the paper's added).
INKMEASUREDATA RowsFromColorData(const CColorData& data);

// The measurement taken back: the paper from row 0, each channel's steps
// from the rows of its ink name in row order, each channel's limit from the
// ink record of its name. A channel keeps at most 20 steps: the rows beyond
// are not stored and their texts are returned. A channel that no row names
// keeps the steps it had, so that the data always save and read back.
std::vector<std::string> ApplyMeasuredRows(CColorData& data, const std::vector<INKMEASUREROW>& rows,
                                           const std::vector<INKRECORD>& inks);

// The manual measurement takes at most this many inks.
constexpr int MANUAL_MAX_INKS = 7;
// Fills the model's inputs from the used channels (printer name, ink names
// from slot 0, ink amounts); the channels it took, in order. The used
// channels beyond the seventh are not passed: their names go to leftOut.
std::vector<int> FillManualModel(const CColorData& data, CManualInkModel& model, std::vector<std::string>* leftOut);
// After OK: the paper's L a b, and for each channel passed, its steps' ink
// amounts and L a b (densities stay).
void TakeManualResults(CColorData& data, const CManualInkModel& model, const std::vector<int>& channels);


// Printing a card reloads the printer's saved colour settings into the
// session, which would drop measurements not yet saved; the Measure Color
// dialog keeps them across the print with these.
struct MEASUREDCOLORDATA
{
  std::vector<INKCHANNEL> channels;
  double base = 0, L = 0, a = 0, b = 0;
  bool baseSubtracted = false;
  int version = 1;
  int densitySelector = 0;
};
MEASUREDCOLORDATA KeepMeasurements(const CColorData& data);
// Puts them back when the printer still has as many channels.
void RestoreMeasurements(CColorData& data, const MEASUREDCOLORDATA& kept);
