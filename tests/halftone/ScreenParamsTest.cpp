// The Raster Parameter dialog's rules without a window: what each method
// enables and which auto reverse it forces, when the dialog's values
// regenerate a screening, and when a correction table may be written.
#include "halftone/ScreenParams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the dialog's rules on plain values, without opening a window. A table pins the control
// states that ScreenParamStates gives for each method. Other tests take a screening's values with
// ScreenParamsOf, change them and hand them back through ApplyScreenParams, which builds the
// matrix when needed and returns 1, or 0 when the values are refused. The last test feeds input
// and output pairs to the check on correction tables.
TEST(ScreenParamsTest, EachMethodEnablesItsOwnControlsAndForcesAutoReverse)
{
  struct Row
  {
    int method;
    bool sand, lpi, angle, shape, autoReverse;
    int autoReverseValue;
    bool pattern;
  };
  const Row rows[] = {
    {CScreening::METHOD_SAND, true, false, false, false, false, 0, false},
    {CScreening::METHOD_STANDARD, false, true, true, true, true, 1, false},
    {CScreening::METHOD_NSERIES, false, true, true, false, false, 0, false},
    {CScreening::METHOD_BEENEST, false, true, true, false, false, 0, false},
    {CScreening::METHOD_PATTERN, false, false, true, false, false, 0, true},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.method);
    const SCREENPARAMSTATES s = ScreenParamStates(r.method);
    EXPECT_EQ(s.bSandSize, r.sand);
    EXPECT_EQ(s.bLpi, r.lpi);
    EXPECT_EQ(s.bAngle, r.angle);
    EXPECT_EQ(s.bShape, r.shape);
    EXPECT_EQ(s.bAutoReverse, r.autoReverse);
    EXPECT_EQ(s.nAutoReverse, r.autoReverseValue);
    EXPECT_EQ(s.bPattern, r.pattern);
  }
}

TEST(ScreenParamsTest, ValuesRegenerateOnlyWhenChangedOrWithoutMatrix)
{
  CScreening screening;
  // Starting from the screening's own values keeps the fields not set here valid and equal to its
  // defaults.
  SCREENPARAMS params = ScreenParamsOf(screening);
  params.nMethod = CScreening::METHOD_STANDARD;
  params.dLpi = 60;
  params.nDotShape = 0;
  ASSERT_EQ(ApplyScreenParams(params, screening), 1);
  EXPECT_EQ(screening.m_bMatrixReady, 1);
  EXPECT_DOUBLE_EQ(screening.m_dLpi, 60);
  EXPECT_TRUE(SameScreenParams(params, screening));

  // Nothing changed and a matrix is there: the same matrix stays.
  const BYTE* matrix = screening.GetMatrix();
  EXPECT_EQ(ApplyScreenParams(params, screening), 1);
  // The same address shows that the matrix was kept and not built again with equal contents.
  EXPECT_EQ(screening.GetMatrix(), matrix);

  // Nothing changed but the matrix went: it is built again.
  screening.FreeMatrix();
  // The ready flag is cleared by hand along with the matrix, so the unchanged values alone can't
  // count as done.
  screening.m_bMatrixReady = 0;
  EXPECT_EQ(ApplyScreenParams(params, screening), 1);
  EXPECT_EQ(screening.m_bMatrixReady, 1);

  // Each field on its own counts as a change.
  SCREENPARAMS other = params;
  other.strPatternFile = "x.bmp";
  EXPECT_FALSE(SameScreenParams(other, screening));
  // Starting again from params leaves one field different at a time, so each comparison tests that
  // field alone.
  other = params;
  other.dRatioY = 1.5;
  EXPECT_FALSE(SameScreenParams(other, screening));
  other = params;
  other.nDpiIn = 301;
  EXPECT_FALSE(SameScreenParams(other, screening));
}

TEST(ScreenParamsTest, ParametersThatDoNotValidateLeaveNoRegeneration)
{
  // The counter is static because the handler is a plain function pointer and its lambda can't
  // capture a local variable.
  static int s_messages;
  s_messages = 0;
  const CScreening::MessageHandler old = CScreening::SetMessageHandler([](const char*) { ++s_messages; });
  CScreening screening;
  SCREENPARAMS params = ScreenParamsOf(screening);
  // An angle of 90 is refused: one message, a result of 0 and no matrix.
  params.dAngle = 90;
  EXPECT_EQ(ApplyScreenParams(params, screening), 0);
  EXPECT_EQ(screening.m_bMatrixReady, 0);
  EXPECT_EQ(s_messages, 1);
  CScreening::SetMessageHandler(old);
}

TEST(ScreenParamsTest, CorrectionTableNeedsRisingOutputsWithinZeroToHundred)
{
  struct Row
  {
    std::vector<int> outputs;
    bool valid;
  };
  const Row rows[] = {
    {{0, 10, 10, 30, 40, 50, 60, 70, 80, 85, 90, 95, 100}, true}, // equal neighbours allowed
    {{5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 85, 90, 95}, true},
    {{0, 10, 30, 20, 40, 50, 60, 70, 80, 85, 90, 95, 100}, false}, // 20 after 30
    {{-1, 10, 15, 20, 30, 40, 50, 60, 70, 80, 85, 90, 95}, false},
    {{5, 10, 15, 20, 30, 40, 50, 60, 70, 80, 85, 90, 101}, false},
    {{50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, true},
  };
  for (const Row& r : rows)
  {
    SCREENCORRECTPOINT points[SCREEN_CORRECTION_POINTS];
    // The inputs are the fixed ones, and only the outputs vary. The index is not checked, so each
    // row must list SCREEN_CORRECTION_POINTS outputs.
    for (int i = 0; i < SCREEN_CORRECTION_POINTS; ++i)
      points[i] = {kScreenCorrectionInputs[i], r.outputs[static_cast<size_t>(i)]};
    EXPECT_EQ(IsScreenCorrectionValid(points, SCREEN_CORRECTION_POINTS), r.valid) << ::testing::PrintToString(r.outputs);
  }
}

} // namespace
