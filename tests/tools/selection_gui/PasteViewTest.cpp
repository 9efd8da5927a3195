// Edit > Paste on the real design view at 2:1 of a bitmap another program
// put on the clipboard: the floating image holds that program's pixels, the
// view previews them, and Space stamps exactly what the preview showed.
#include "imaging/PaintContext.h"
#include "platform/gui/CommandIds.h"
#include "design/DesignClipboard.h"
#include "tests/shell/DesignFixture.h"
#include "tests/shell/ViewReplay.h"
#include "tests/support/tools/ToolHarness.h"
#include "tools/selection/PasteTool.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 16, kHeight = 10;

// The pixel the outside program writes at (x, y), as red, green, blue.
std::array<int, 3> OutsidePixel(int x, int y)
{
  return {(x * 13 + 5) % 256, (y * 23 + 40) % 256, (x * y * 7 + 90) % 256};
}

// A 24-bit BMP of OutsidePixel written by PIL; empty when PIL cannot run.
std::vector<char> BitmapFromPil(const std::string& path)
{
  const std::string script = "from PIL import Image\n"
                             "im = Image.new('RGB', (" + std::to_string(kWidth) + ", " + std::to_string(kHeight) +
                             "))\n"
                             "for y in range(im.height):\n"
                             "    for x in range(im.width):\n"
                             "        im.putpixel((x, y), ((x * 13 + 5) % 256, (y * 23 + 40) % 256, (x * y * 7 + 90) % 256))\n"
                             "im.save('" + path + "', 'BMP')\n";
  const std::string scriptPath = path + ".py";
  std::ofstream(scriptPath) << script;
  if (std::system(("/usr/bin/python3 " + scriptPath).c_str()) != 0)
    return {};
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class PasteViewTest : public DesignFixture
{
protected:
  void TearDown() override
  {
    g_paintContext.DeleteCurrentTool();
    DesignFixture::TearDown();
  }
};

TEST_F(PasteViewTest, AnOutsideBitmapFloatsWithItsPixelsAndSpaceStampsWhatThePreviewShows)
{
  ASSERT_TRUE(Start());
  const std::vector<char> bmp = BitmapFromPil(Path("pil.bmp"));
  ASSERT_FALSE(bmp.empty()) << "python3-pil is missing: install it (scripts/deps.sh)";
  COstrelView* view = ViewReplay::ShowView(Frame(), Open(WritePattern("base.bmp", 24, 3, 60, 50)));
  ASSERT_NE(view, nullptr);
  view->SetZoom(2);
  QApplication::processEvents();
  CTiledImage* layer = view->GetActiveLayer();
  ASSERT_NE(layer, nullptr);

  // Only the outside program's format on the clipboard, as another program
  // leaves it.
  auto* data = new QMimeData;
  data->setData(CLIP_MIME_BMP, QByteArray(bmp.data(), static_cast<int>(bmp.size())));
  QGuiApplication::clipboard()->setMimeData(data);
  ASSERT_TRUE(Frame()->SendCommand(ID_EDIT_PASTE));
  auto* tool = dynamic_cast<CPasteTool*>(g_paintContext.m_pTool);
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->m_pFloatImage, nullptr);

  CTiledImage& floating = *tool->m_pFloatImage;
  ASSERT_EQ(floating.m_nBits, 24);
  ASSERT_EQ(floating.m_nWidth, kWidth);
  ASSERT_EQ(floating.m_nHeight, kHeight);
  std::vector<BYTE> row(kWidth * 3);
  for (int y = 0; y < kHeight; ++y)
  {
    floating.ReadRow(row.data(), y);
    for (int x = 0; x < kWidth; ++x)
    {
      const std::array<int, 3> rgb = OutsidePixel(x, y);
      ASSERT_EQ((std::array<int, 3>{row[x * 3 + 2], row[x * 3 + 1], row[x * 3]}), rgb) << x << "," << y;
    }
  }

  // The layer points under opaque floating pixels, with their colours.
  struct FLOATED
  {
    int x, y;
    COLORREF colour;
  };
  std::vector<FLOATED> floated;
  for (int y = 0; y < layer->m_nHeight; ++y)
    for (int x = 0; x < layer->m_nWidth; ++x)
    {
      int index = 0;
      COLORREF colour = 0;
      if (tool->GetColorAt(x, y, &index, &colour) == 0)
        floated.push_back({x, y, colour});
    }
  ASSERT_EQ(floated.size(), static_cast<std::size_t>(kWidth * kHeight)) << "no key colours: all of it floats";

  CToolHost fake;
  ViewReplay::MatchView(fake, view, layer);
  // D hides the dotted frame, which is drawn over the picture.
  QTest::keyClick(view, Qt::Key_D);
  ASSERT_FALSE(tool->m_bShowFrame);
  QApplication::processEvents();
  const QImage preview = ViewReplay::Shot(view);
  QTest::keyClick(view, Qt::Key_Space);
  QApplication::processEvents();
  view->Invalidate();
  QApplication::processEvents();
  const QImage stamped = ViewReplay::Shot(view);

  std::vector<BYTE> pixel(3);
  int compared = 0;
  for (const FLOATED& f : floated)
  {
    layer->GetRow(f.x, f.y, 1, pixel.data(), 0);
    EXPECT_EQ(pixel[2] | (pixel[1] << 8) | (static_cast<COLORREF>(pixel[0]) << 16), f.colour) << f.x << "," << f.y;
    // ClientOf gives the middle of the pixel's 2 x 2 block.
    POINT c = fake.ClientOf(f.x, f.y);
    c.x -= 1;
    c.y -= 1;
    if (!preview.rect().contains(c.x, c.y) || !preview.rect().contains(c.x + 1, c.y + 1))
      continue;
    const QRgb shown = qRgb(GetRValue(f.colour), GetGValue(f.colour), GetBValue(f.colour));
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx)
      {
        EXPECT_EQ(stamped.pixel(c.x + dx, c.y + dy), shown) << "the view shows the stamp " << f.x << "," << f.y;
        EXPECT_EQ(preview.pixel(c.x + dx, c.y + dy), stamped.pixel(c.x + dx, c.y + dy))
          << "the preview shows the stamped pixel " << f.x << "," << f.y;
      }
    ++compared;
  }
  EXPECT_EQ(compared, kWidth * kHeight) << "the whole floating image is on screen";
}

} // namespace
