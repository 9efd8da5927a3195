// What the region tools' refusals say: a shape over twice the layer is
// refused with a box that reads "This region is too large." in the
// program's language, never an empty box.
#include "platform/core/StringTable.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/BoxSelectTools.h"
#include "tools/selection/LassoTool.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(RegionRefusalTextTest, RectangleEllipseAndLassoSayTheRegionIsTooLarge)
{
  const struct
  {
    int language;
    const char* text;
  } languages[] = {{LANGUAGE_ENGLISH, "This region is too large."},
                   {LANGUAGE_CHINESE_SIMPLIFIED, "此区域太大。"},
                   {LANGUAGE_CHINESE_TRADITIONAL, "此區域太大。"}};
  // Each plays a shape 33 pixels wide over a 16-pixel layer.
  const struct
  {
    const char* name;
    std::function<void(CToolBench&)> refuse;
  } tools[] = {
    {"rectangle",
     [](CToolBench& b) {
       b.Start<CMarqueeTool>(603);
       b.Play(Script().Drag(b.Host().ClientOf(-16, 0), b.Host().ClientOf(16, 2)));
     }},
    {"ellipse",
     [](CToolBench& b) {
       b.Start<CEllipseSelectTool>(604);
       b.Play(Script().Drag(b.Host().ClientOf(-16, 0), b.Host().ClientOf(16, 2)));
     }},
    {"lasso",
     [](CToolBench& b) {
       b.Start<CLassoTool>(601);
       for (POINT p : {POINT{-16, 0}, POINT{16, 0}, POINT{16, 4}})
         b.Play(Script().Click(b.Host().ClientOf(p.x, p.y)));
       b.Play(Script().Key(13)); // Enter closes the polygon
     }},
  };
  for (const auto& l : languages)
    for (const auto& t : tools)
    {
      SCOPED_TRACE(std::string(t.name) + " in language " + std::to_string(l.language));
      SetStringLanguage(l.language);
      CToolBench bench;
      auto layer = MakeFixture(8, 16, 16);
      bench.SetLayers({layer.get()});
      bench.SetView(1, 8, 8);
      bench.App().m_bRegionValid = TRUE;
      t.refuse(bench);
      EXPECT_EQ(bench.Host().m_messages, std::vector<int>{35});
      EXPECT_EQ(bench.Host().m_messageTexts, std::vector<std::string>{l.text});
      EXPECT_EQ(bench.Host().SelectionMask(), nullptr);
    }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

// The document's own refusal, when the outline of a selection cannot be
// traced, has its text in every language too.
TEST(RegionRefusalTextTest, OutlineBufferMessageHasItsText)
{
  const char* expected[] = {"The Region Outline Buffer is out of space.", "区域轮廓缓冲区空间不足。",
                            "區域輪廓緩衝區空間不足。"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(language);
    EXPECT_EQ(LoadString(36), expected[language]);
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

} // namespace
