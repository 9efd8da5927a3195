// A known print job as the print-job view draws it at 100 % and 25 %,
// compared with images kept in tests/data/golden/printview. The layout holds
// a turned, a mirrored and a cropped image, a group of two images with
// margins, a tile set (an image wider than the printable width) and a
// multiple-block selection of two images, with the rulers shown.
//
// Setting ORVO_UPDATE_GOLDEN=1 writes the images anew; look at them before
// committing (every image's dark bar marks its left edge and its light bar
// its top, so a turn or a mirror shows). With ORVO_SHOT_DIR set the drawings
// are saved there too.
//
// The comparison is exact except where the ruler labels are written: the
// labels are text in the desktop's sans serif, whose glyphs (and their
// anti-aliasing) differ between machines and font versions, while every
// other pixel of the view comes from our own drawing and must not change.
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "design/ViewMapping.h"
#include "tests/shell/PrintViewFixture.h"

#include <QImage>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class PrintInterfaceViewGoldenTest : public PrintViewFixture
{
protected:
  // A 24-bit BMP at 25 dpi (a pixel is about 0.1 cm) whose picture shows its
  // orientation: a colour ramp across, another along, a dark bar down the
  // left edge and a light one along the top. hue tells the images apart.
  std::string WriteImage(const std::string& name, int width, int height, int hue)
  {
    CTiledImage image;
    image.Create(width, height, 24, 0xFFFFFF);
    image.m_nDpi = 25;
    std::vector<BYTE> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < height; ++y)
    {
      for (int x = 0; x < width; ++x)
      {
        BYTE* px = &row[static_cast<size_t>(x) * 3];
        px[0] = static_cast<BYTE>(hue * 25 + x * 100 / width);
        px[1] = static_cast<BYTE>(230 - y * 160 / height);
        px[2] = static_cast<BYTE>(70 + hue * 30);
        if (x < width / 8)
          px[0] = px[1] = px[2] = 30;
        else if (y < height / 6)
          px[0] = px[1] = px[2] = 190;
      }
      image.WriteRow(row.data(), y);
    }
    const std::string path = m_dir.File(name);
    CImageFile file;
    file.Save(path.c_str(), &image, 0);
    return path;
  }

  CPlacedImage* Import(const std::string& name, int width, int height, int hue)
  {
    CJobLayout& layout = m_view->m_layout;
    layout.AddImageFile(WriteImage(name, width, height, hue), FALSE);
    return layout.m_pSelImage;
  }

  void BuildKnownLayout()
  {
    CJobLayout& layout = m_view->m_layout;
    CPlacedImage* turned = Import("turned.bmp", 300, 180, 0);
    ASSERT_TRUE(turned);
    layout.OnRotate90();
    ASSERT_EQ(turned->m_nAngle, 90);
    CPlacedImage* mirrored = Import("mirrored.bmp", 240, 180, 1);
    ASSERT_TRUE(mirrored);
    layout.OnMirror();
    CPlacedImage* cropped = Import("cropped.bmp", 300, 240, 2);
    ASSERT_TRUE(cropped);
    ASSERT_TRUE(layout.OnCrop(JOBCROPBOX{6, 4, 18, 14}));
    cropped = layout.m_pSelImage;
    CPlacedImage* first = Import("member1.bmp", 200, 160, 3);
    ASSERT_TRUE(first);
    layout.SetSelImageMargins(2, 2, 2, 2);
    CPlacedImage* second = Import("member2.bmp", 160, 200, 4);
    ASSERT_TRUE(second);
    layout.SetSelImageMargins(1, 3, 1, 3);
    layout.m_pSelImage = nullptr;
    layout.m_aSelBlocks = {first, second};
    layout.OnGroup();
    ASSERT_GT(first->m_nGroup, 0);
    CPlacedImage* wide = Import("wide.bmp", 2000, 150, 5);
    ASSERT_TRUE(wide && wide->m_pTileHead);
    layout.m_pSelImage = nullptr;
    layout.m_pSelGroup = nullptr;
    layout.m_aSelBlocks = {cropped, mirrored};
    m_app->m_bShowRuler = TRUE;
    m_view->UpdateCanvasLength();
  }

  // True where a ruler label may be written: the top strip above the minor
  // ticks' tops, and the left strip left of them below the top strip.
  bool InRulerLabel(int x, int y) const
  {
    const int rs = m_view->m_nRulerSize;
    const int labelEnd = rs - 5; // minor ticks reach up to rs - 5
    return (y >= 1 && y < labelEnd) || (x >= 1 && x < labelEnd && y >= rs);
  }

  // Pixels that differ outside the ruler labels; -1 when the sizes differ.
  int Differences(const QImage& a, const QImage& b) const
  {
    if (a.size() != b.size())
      return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (!InRulerLabel(x, y) && (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF))
          ++n;
    return n;
  }

  void CompareWithGolden(const QImage& image, const std::string& name)
  {
    const std::string path = m_strSource + "/tests/data/golden/printview/" + name;
    if (std::getenv("ORVO_UPDATE_GOLDEN"))
    {
      ASSERT_TRUE(image.save(QString::fromStdString(path))) << path;
    }
    if (const char* dir = std::getenv("ORVO_SHOT_DIR"))
      image.save(QString::fromStdString(std::string(dir) + "/" + name));
    const QImage golden = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << path;
    EXPECT_EQ(Differences(image, golden), 0) << name;
  }
};

TEST_F(PrintInterfaceViewGoldenTest, KnownLayoutAtFullAndQuarterSize)
{
  // The whole media width fits beside the left ruler at 100 %.
  Resize(1000, 640);
  ASSERT_NO_FATAL_FAILURE(BuildKnownLayout());
  m_view->SetZoom(1.0);
  m_view->OnHScroll(SB_LEFT, 0);
  m_view->OnVScroll(SB_TOP, 0);
  CompareWithGolden(Draw(), "job_100.png");
  m_view->SetZoom(-4.0);
  CompareWithGolden(Draw(), "job_25.png");
}

} // namespace
