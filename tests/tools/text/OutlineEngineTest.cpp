// Outline engine: the image hooks, the mark raster and the progress.
#include "tools/text/OutlineEngine.h"

#include "imaging/TiledImage.h"
#include "tests/support/tools/ToolHarness.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(OutlineEngineTest, PaletteHooksKeepTheFourthByte)
{
  CToolBench bench;
  auto layer = MakeTextLayer(8, {"0123"});
  for (int i = 0; i < 256; ++i)
    layer->m_pPalette[i] = RGBQUAD{BYTE(i), BYTE(i + 1), BYTE(i + 2), BYTE(255 - i)};
  COutlineEngine engine;
  engine.m_pImage = layer.get();
  std::vector<BYTE> rgb(768);
  ASSERT_EQ(engine.ImageRead(0, 128, rgb.data(), 768), 0);
  EXPECT_EQ(rgb[3 * 7], 9);     // red first
  EXPECT_EQ(rgb[3 * 7 + 2], 7); // blue last
  for (int i = 0; i < 768; ++i)
    rgb[static_cast<std::size_t>(i)] = BYTE(i * 7);
  ASSERT_EQ(engine.ImageWrite(0, 128, rgb.data(), 768), 0);
  for (int i = 0; i < 256; ++i)
  {
    EXPECT_EQ(layer->m_pPalette[i].rgbRed, BYTE(3 * i * 7));
    EXPECT_EQ(layer->m_pPalette[i].rgbBlue, BYTE((3 * i + 2) * 7));
    EXPECT_EQ(layer->m_pPalette[i].rgbReserved, BYTE(255 - i)) << i;
  }
  COutlineEngine none;
  EXPECT_EQ(none.ImageRead(0, 128, rgb.data(), 768), -1);
}

} // namespace
