// A band's source rows spread over several threads give the same bytes as
// one thread, for every turn and mirror, with colour conversion and the ink
// limit on.
#include "rip/BandRender.h"
#include "rip/PrintSourceCache.h"
#include "tests/rip/BandRenderSupport.h"

#include <atomic>

namespace {

class BandRenderThreadsTest : public ImageFileTest
{
};

TEST_F(BandRenderThreadsTest, AnyThreadCountRendersTheSameBytes)
{
  CPrintTransforms transforms;
  ASSERT_TRUE(transforms.hRgb);
  std::string source = File("wide.zut");
  WriteZut(source, 61, 47, 3, RAW_KIND_COLOR);
  CPrintSourceCache cache(m_files.Path() + "/");
  BANDCOLOR color;
  color.hRgbToCmyk = transforms.hRgb;
  color.bAdjustInk = TRUE;
  color.nInkLimit = 500;
  for (int rotation : {0, 90, 180, 270})
    for (BOOL mirror : {FALSE, TRUE})
    {
      SCOPED_TRACE("rotation " + std::to_string(rotation) + (mirror ? " mirrored" : ""));
      BANDITEM item = MakeItem(source.c_str(), {3, 2, 57, 44}, rotation, mirror, 4, 3, 4);
      item.nWidth = 151;
      item.nLength = 233;
      std::vector<std::vector<BYTE>> reference;
      for (int threads : {1, 2, 3, 8})
      {
        CBandRenderer renderer(cache, color);
        renderer.SetThreads(threads);
        std::atomic<int> steps{0};
        renderer.SetProgress([&] { ++steps; });
        CBandBuffers job(4, 160, 240, 7);
        RenderInBands(renderer, cache, {item}, job, 100);
        EXPECT_GE(steps.load(), 43); // at least once per source row along
        if (threads == 1)
          reference = job.Channels();
        else
          EXPECT_TRUE(job.Channels() == reference) << threads << " threads";
      }
    }
}

} // namespace
