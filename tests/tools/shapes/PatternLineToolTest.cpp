// The pattern line tool: a pattern drawn in the editor stamped along clicked
// control points as one live step, the pattern file read when the tool starts
// and written when it ends (not for the "Image" kind), and image patterns
// without a source stamping nothing.
#include "tools/shapes/PatternLineTool.h"
#include "tools/shapes/PatternShape.h"

#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "tests/support/tools/ToolBenchTest.h"
#include "tests/tools/shapes/ShapeLayers.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
using PatternLineToolTest = ToolBenchTest;

TEST_F(PatternLineToolTest, DrawnPatternStampsLiveAndTheFileOutlivesTheTool)
{
  CTiledImage* layer = AddLayer(8, Blank(200, 80));
  const CUndoCheck blank(*layer);
  App().m_nPenWidth = 3;
  App().m_nForeIndex = 9;
  WriteProfileInt("PatternLine", "Mode", 3);
  WriteProfileInt("PatternLine", "PatternMode", 1);
  WriteProfileInt("PatternLine", "Step1", 40);
  WriteProfileInt("PatternLine", "Step2", 40);
  auto* tool = m_bench.Start<CPatternLineTool>(700);
  const std::string file = tool->m_strPatternFile;
  CPatternShapeInput editor(tool->m_shape);
  editor.LButtonDown(0, -6, FALSE);
  editor.MouseMove(0, 6);
  editor.LButtonUp(0, 6);
  editor.LButtonDblClk();
  m_bench.Play(Script().Click({10, 40}).Click({100, 42}).Click({190, 40}));
  const std::vector<BYTE> stamped = ImageBytes(*layer);
  int marks = 0;
  for (int x = 0; x < 200; ++x)
  {
    DWORD v = 0;
    layer->GetPixel(x, 41, &v);
    marks += v == 9 && (x == 0 || (layer->GetPixel(x - 1, 41, &v), v != 9));
  }
  EXPECT_EQ(marks, 5) << "a bar every 40 pixels";
  // Moving a point stamps again over the old copies' place.
  m_bench.Play(Script().Move(100, 42).RDown(100, 42).RUp(100, 60));
  EXPECT_NE(ImageBytes(*layer), stamped);
  App().m_undo.Undo();
  EXPECT_TRUE(blank.Restored()) << "one Undo takes the live copies back: " << blank.Difference();

  g_paintContext.DeleteCurrentTool();
  ASSERT_TRUE(std::filesystem::exists(file)) << "the drawn pattern is written when the tool ends";
  auto* again = m_bench.Start<CPatternLineTool>(700);
  EXPECT_EQ(again->m_shape.m_nPoints, 2);
  EXPECT_EQ(again->m_shape.m_nStroke, 1);

  // The "Image" kind leaves the file as it is, and without a source stamps
  // nothing.
  again->m_nPatternMode = 0;
  const auto written = std::filesystem::last_write_time(file);
  const std::uintmax_t size = std::filesystem::file_size(file);
  again->m_shape.Clear();
  const std::vector<BYTE> before = ImageBytes(*layer);
  m_bench.Play(Script().Click({10, 20}).Click({190, 20}));
  EXPECT_EQ(ImageBytes(*layer), before);
  g_paintContext.DeleteCurrentTool();
  EXPECT_EQ(std::filesystem::file_size(file), size);
  EXPECT_EQ(std::filesystem::last_write_time(file), written);
}
} // namespace
