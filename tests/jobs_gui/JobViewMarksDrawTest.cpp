// The print-job view draws head and foot marks from their copies at the
// view's scale: what it shows must not change for it.
#include "imaging/TiledImage.h"
#include "jobs/MarkText.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "platform/core/StringTable.h"
#include "tests/shell/PrintViewFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QApplication>

#include <string>

namespace {

class JobViewMarksDrawTest : public PrintViewFixture
{
protected:
  CJobLayout& Layout() const { return m_view->m_layout; }

  // Two images of 10 x 8 cm with head and foot marks, one mirrored.
  void PlaceMarkedImages()
  {
    Layout().SetMarkTexts("{FilePath} {Date}", "{Size}{NL}{Resolution}");
    for (int i = 0; i < 2; ++i)
    {
      auto* p = new CPlacedImage;
      p->m_pszFileName = std::make_shared<std::string>("/jobs/flowers/rose" + std::to_string(i) + ".tif");
      auto image = std::make_shared<CTiledImage>();
      image->AllocateTiles(400, 320, 8, 1, 0, 0);
      std::vector<BYTE> row(400);
      for (int y = 0; y < 320; ++y)
      {
        for (int x = 0; x < 400; ++x)
          row[static_cast<std::size_t>(x)] = static_cast<BYTE>((x / 8) ^ (y / 8) ? 40 + x % 180 : 230);
        image->WriteRow(row.data(), y);
      }
      p->m_pImage = image;
      p->m_dResolution = 100;
      p->m_dWidth = p->m_dBaseWidth = 10.16;
      p->m_dHeight = p->m_dBaseHeight = 8.128;
      p->m_nSrcRight = p->m_nImageRight = 399;
      p->m_nSrcBottom = p->m_nImageBottom = 319;
      p->m_dX = 1.2 + i * 11.7;
      p->m_dY = 2.3;
      p->m_bMirror = i == 1;
      Layout().UpdateViewRect(p);
      Layout().PushImage(p);
      p->m_bPrintMarks = TRUE;
      Layout().MakeTextMarks(p);
      ASSERT_TRUE(p->m_pHeadTextMark && p->m_pFootTextMark);
    }
  }

  // The view drawn with its marks sampled from their images (as before they
  // had copies), and drawn twice from the copies: the first redraw makes
  // them, the second only reads them.
  void ExpectSameWithCopies(const std::string& what)
  {
    m_view->m_displayCache.EnableScaledCopies(false);
    const QImage sampled = Draw();
    m_view->m_displayCache.EnableScaledCopies(true);
    const std::size_t made = m_view->m_displayCache.GetScaledMade();
    EXPECT_TRUE(Draw() == sampled) << what;
    const std::size_t madeOnce = m_view->m_displayCache.GetScaledMade();
    EXPECT_TRUE(Draw() == sampled) << what;
    EXPECT_EQ(m_view->m_displayCache.GetScaledMade(), madeOnce) << what;
    m_lastMade = madeOnce - made;
  }
  std::size_t m_lastMade = 0;
};

TEST_F(JobViewMarksDrawTest, MarksLookTheSameDrawnFromTheirCopiesAtEachZoom)
{
  PlaceMarkedImages();
  if (HasFatalFailure())
    return;
  for (const double zoom : {8.0, 4.0, 2.0, 1.5, 1.25, 1.0, -2.0, -4.0, -8.0})
  {
    m_view->SetZoom(zoom);
    ExpectSameWithCopies("zoom " + std::to_string(zoom));
    // Where a mark is shown smaller than its 300 dpi image, all four come
    // from copies (at 1:8 a one-line mark is under a pixel high and may not
    // be drawn at all).
    if (zoom <= 4 && zoom > -8)
    {
      EXPECT_EQ(m_lastMade, 4u) << zoom;
    }
  }
  // Scrolled by a line and by a page at 1:2.
  m_view->SetZoom(-2);
  m_view->OnVScroll(SB_LINEDOWN, 0);
  m_view->OnHScroll(SB_LINERIGHT, 0);
  ExpectSameWithCopies("scrolled by a line");
  m_view->OnHScroll(SB_PAGERIGHT, 0);
  ExpectSameWithCopies("scrolled by a page");
}

// Pictures for the eye (ORVO_SHOT_DIR): the job with its marks sampled from
// their images and drawn from their copies, in each language.
TEST_F(JobViewMarksDrawTest, PicturesWithAndWithoutCopies)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  PlaceMarkedImages();
  if (HasFatalFailure())
    return;
  m_app->m_bShowRuler = TRUE;
  m_view->SetZoom(4);
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(language);
    for (const bool copies : {false, true})
    {
      m_view->m_displayCache.EnableScaledCopies(copies);
      const QString path = QStringLiteral("%1/job_marks_%2_%3.png")
                             .arg(QString::fromUtf8(PictureFolder()), QString::fromUtf8(copies ? "copies" : "sampled"),
                                  QString::fromUtf8(names[language]));
      EXPECT_TRUE(Draw().save(path)) << path.toStdString();
    }
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

} // namespace
