// Measure Ink Card's rows and the ink steps rebuilt from them, and the
// hand-over to the manual measurement.
#include "color/InkCardMeasure.h"
#include "color/ManualInkModel.h"
#include "tests/color/PrinterFixture.h"

#include <cstdio>

namespace {

class InkCardMeasureTest : public PrinterFixture
{
protected:
  // Call this after SetInks, so that the default data is built for those inks. An ASSERT needs a
  // void function and leaves only Init, not the test that called it.
  void Init()
  {
    ASSERT_EQ(m_data.InitDefault(), 0);
  }

  // Builds a row in the column order label, empty, density, L, a, b, all as text. The ink name and
  // the percentage in the label are what ties a row to its channel and step.
  static INKMEASUREROW Row(const std::string& ink, double percent, double density, double L)
  {
    char label[64];
    std::snprintf(label, sizeof label, "%s %7.3f", ink.c_str(), percent);
    return {label, "", std::to_string(density), std::to_string(L), "1.5", "-2"};
  }

  CColorData m_data;
};

TEST_F(InkCardMeasureTest, CardPatchesListedTwiceAreMeasuredOnceWithOneRecordPerInk)
{
  SetInks({"Cyan", "Magenta", "Yellow", "Black"});
  Init();
  // "CYAN  50.00" repeats the first patch in another case and is dropped, which leaves the paper
  // and four patches. The unknown ink keeps its row and gets a record as well, with no limit to
  // offer.
  const INKMEASUREDATA set =
    RowsFromCardPatches(m_data, {"Cyan  50.00", "Black 100.00", "CYAN  50.00", "Cyan 100.00", "Unknown  10.00"});
  ASSERT_EQ(set.rows.size(), 5u);
  EXPECT_EQ(set.rows[0], (INKMEASUREROW{"Paper", "", "", "", "", ""}));
  EXPECT_EQ(set.rows[1][0], "Cyan  50.00");
  EXPECT_EQ(set.rows[3][0], "Cyan 100.00");
  EXPECT_EQ(set.bPaperRequired, 1);
  ASSERT_EQ(set.inks.size(), 3u);
  EXPECT_EQ(set.inks[0].name, "Cyan");
  EXPECT_DOUBLE_EQ(set.inks[0].dDensityLimit, m_data.m_aChannels[0].dLimit[0]);
  EXPECT_DOUBLE_EQ(set.inks[2].dDensityLimit, 0.0); // no channel of that name

  // A card that did not parse: the paper row only.
  EXPECT_EQ(RowsFromCardPatches(m_data, {}).rows.size(), 1u);
}

TEST_F(InkCardMeasureTest, DefaultCardRowsListEachUsedInkOnceWithThePapersDensityAdded)
{
  SetInks({"C", "M", "c", "K"}, {1});
  Init();
  // The curves hold densities above the paper while this flag is set, so 0.05 has to be added back
  // to get the densities a device would read.
  m_data.m_dPaperBase = 0.05;
  m_data.m_bBaseSubtracted = true;
  const INKMEASUREDATA set = RowsFromColorData(m_data);
  EXPECT_EQ(set.bPaperRequired, 0);
  ASSERT_EQ(set.inks.size(), 2u); // M unused, "c" after "C"
  EXPECT_EQ(set.inks[1].name, "K");
  EXPECT_DOUBLE_EQ(set.inks[0].dDensityLimit, m_data.m_aChannels[0].dLimit[0] + 0.05);
  const int steps = m_data.m_aChannels[0].nSteps;
  // One paper row, then the steps of C and those of K. Row 1 is the first step of C, so row 2
  // belongs to step index 1.
  ASSERT_EQ(set.rows.size(), static_cast<std::size_t>(1 + 2 * steps));
  EXPECT_EQ(set.rows[0][2], " 0.0500");
  char expect[64];
  std::snprintf(expect, sizeof expect, "%7.2f", m_data.m_dPaperL);
  EXPECT_EQ(set.rows[0][3], expect);
  std::snprintf(expect, sizeof expect, "C %7.3f", m_data.m_aChannels[0].dInk[1] * 100);
  EXPECT_EQ(set.rows[2][0], expect);
  std::snprintf(expect, sizeof expect, "%8.4f", m_data.m_aChannels[0].dCurve[0][1] + 0.05);
  EXPECT_EQ(set.rows[2][2], expect);
}

TEST_F(InkCardMeasureTest, MeasuredRowsBecomeTheStepsThatSaveAndReadBack)
{
  SetInks({"C", "K", "Y", "K"});
  Init();
  // Y gets no measured row, so its ink amounts are copied now and compared after the round trip
  // through the file.
  const std::vector<double> untouched(m_data.m_aChannels[2].dInk, m_data.m_aChannels[2].dInk + 19);
  std::vector<INKMEASUREROW> rows = {{"Paper", "", "0.06", "93", "0.5", "-1"}};
  for (int k = 1; k <= 22; ++k) // two past what a channel holds
    rows.push_back(Row("c", k * 4.5, 0.06 + k * 0.05, 90 - k));
  rows.push_back(Row("K", 100, 1.9, 20));
  // The rows say "c" and the channel "C", so names are matched without regard to case. Steps 21
  // and 22 do not fit and are returned by label; with the paper at index 0, step 21 is rows[21].
  const std::vector<std::string> leftOut = ApplyMeasuredRows(m_data, rows, {{"K", 1.5, 0}, {"C", 99, 0}});
  ASSERT_EQ(leftOut.size(), 2u);
  EXPECT_EQ(leftOut[0], rows[21][0]);

  const INKCHANNEL& c = m_data.m_aChannels[0];
  ASSERT_EQ(c.nSteps, 20);
  EXPECT_DOUBLE_EQ(c.dInk[0], 0.045);
  // The record of 99 is far above the last step kept, whose density is 1.06 - 0.06 = 1.0 above the
  // paper.
  EXPECT_NEAR(c.dLimit[0], c.dCurve[0][19], 1e-12); // a record above the last step is clamped
  for (int k : {1, 3}) // both channels named K take the row
  {
    ASSERT_EQ(m_data.m_aChannels[k].nSteps, 1);
    // Records include the paper, limits do not: 1.5 - 0.06 = 1.44, which is below the measured 1.9
    // and so is not clamped.
    EXPECT_NEAR(m_data.m_aChannels[k].dLimit[0], 1.5 - 0.06, 1e-12);
  }
  EXPECT_EQ(m_data.m_aChannels[2].nSteps, 19); // Y named by no row keeps its steps

  const std::string path = m_dir.File("measured.clr");
  ASSERT_EQ(m_data.Save(path, "ErrorDiffusion", nullptr), 0);
  CColorData back;
  ASSERT_EQ(back.InitDefault(), 0);
  ASSERT_EQ(back.Load(path), 0);
  EXPECT_NEAR(back.m_dPaperBase, 0.06, 1e-9);
  EXPECT_NEAR(back.m_dPaperL, 93, 1e-9);
  ASSERT_EQ(back.m_aChannels[0].nSteps, 20);
  for (int k = 0; k < 20; ++k)
  {
    // Adding the paper back gives the measured value whichever part the file keeps it in. Index k
    // is row k + 1, hence 90 - (k + 1) = 89 - k for L below.
    EXPECT_NEAR(back.m_aChannels[0].dCurve[0][k] + back.m_dPaperBase, 0.06 + (k + 1) * 0.05, 1e-4);
    EXPECT_NEAR(back.m_aChannels[0].dLab[k][0], 89 - k, 1e-4);
  }
  EXPECT_NEAR(back.m_aChannels[2].dInk[18], untouched[18], 1e-4);
}

TEST_F(InkCardMeasureTest, ManualMeasurementTakesSevenInksAndNamesTheRest)
{
  SetInks({"C", "M", "Y", "K", "Lc", "Lm", "Gray", "Or", "Gr"}, {2});
  Init();
  CManualInkModel model;
  std::vector<std::string> leftOut;
  const std::vector<int> channels = FillManualModel(m_data, model, &leftOut);
  // Y is unused and skipped, so the seven places go to the next used channels in order and the
  // eighth used ink, "Gr", is left out. This list maps the results back and has to be passed to
  // TakeManualResults unchanged.
  EXPECT_EQ(channels, (std::vector<int>{0, 1, 3, 4, 5, 6, 7}));
  EXPECT_EQ(leftOut, (std::vector<std::string>{"Gr"}));
  EXPECT_EQ(model.m_strPrinter, m_printer);
  EXPECT_EQ(model.m_astrInkNames[2], "K");
  // K is channel 3 and has name index 2, but its amounts and Lab values are in row 3: the name
  // array and the tables are not indexed alike.
  EXPECT_DOUBLE_EQ(model.m_adInkAmount[3][5], m_data.m_aChannels[3].dInk[5]);

  model.m_aPoints[0][0] = {91, 1, 2};
  model.m_adInkAmount[3][5] = 0.33;
  model.m_aInkTable[3][5] = {44, 5, 6};
  // Manual measurement delivers ink amounts and Lab values but no densities, so the curve has to
  // come through unchanged.
  const double density = m_data.m_aChannels[3].dCurve[0][5];
  TakeManualResults(m_data, model, channels);
  EXPECT_DOUBLE_EQ(m_data.m_dPaperL, 91);
  EXPECT_DOUBLE_EQ(m_data.m_aChannels[3].dInk[5], 0.33);
  EXPECT_DOUBLE_EQ(m_data.m_aChannels[3].dLab[5][0], 44);
  EXPECT_DOUBLE_EQ(m_data.m_aChannels[3].dCurve[0][5], density); // densities stay
}

} // namespace
