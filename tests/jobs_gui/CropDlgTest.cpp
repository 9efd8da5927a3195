/*
 * Tests cropping through its two windows, a canvas with a draggable rectangle and a dialog with
 * typed values, which a session on the view keeps in step. While the session is open the main
 * window is disabled, and each way of ending it must enable that window again. OK crops the
 * selected image as one undo step; cancelling, or a box that holds nothing of the image, leaves
 * the job text as it was. The remaining tests cover reopening a cropped image, resizing the canvas
 * and its rendering against a stored picture.
 */
#include "jobs/gui/CropCanvas.h"
#include "jobs/gui/CropDlg.h"
#include "platform/gui/DialogData.h"
#include "tests/jobs_gui/LayoutDlgFixture.h"
#include "tests/support/LanguagePictures.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class CropDlgTest : public LayoutDlgFixture
{
protected:
  // The command returns with the crop windows still open, so the test can work on them and must
  // end the session itself. The checks are EXPECT because gtest's ASSERT macros need a function
  // returning void.
  CCropSession* Open(CPlacedImage* p)
  {
    Select(p);
    EXPECT_TRUE(Enabled(20160));
    EXPECT_TRUE(SendCommand(m_view, 20160));
    CCropSession* s = CropSessionOf(*m_view);
    EXPECT_TRUE(s->IsOpen());
    return s;
  }
  QWidget* Main() const { return m_view->window(); }
  static void Drag(QWidget* w, QPoint from, QPoint to)
  {
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
  }
  // Sends real key presses, so the box changes at each character: "30" passes through "3" first.
  // Selecting all makes the first key replace the old text.
  static void Type(QLineEdit* e, const QString& text)
  {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
  }
};

TEST_F(CropDlgTest, ADragEndingOutsideAndATypedWidthBeyondTheFrameCropOnOk)
{
  CPlacedImage* p = At(1, 0, 20, 10);
  const std::string before = Text();
  CCropSession* s = Open(p);
  EXPECT_FALSE(Main()->isEnabled());
  CCropCanvas* canvas = s->Canvas();
  CCropDlg* dlg = s->Dialog();
  const JOBCROPCANVAS c = canvas->Geometry();
  EXPECT_DOUBLE_EQ(c.dWidthCm, 20);
  EXPECT_DOUBLE_EQ(c.dHeightCm, 10);
  EXPECT_EQ(c.cy, JobCropCanvasHeightFor(c.cx, 20, 10));
  EXPECT_EQ(dlg->m_pWidth->text(), "0"); // no crop yet

  // From a quarter in to beyond the bottom-right corner: cut at the edge.
  Drag(canvas, QPoint(c.cx / 4, c.cy / 4), QPoint(c.cx + 40, c.cy + 40));
  const RECT rc = canvas->GetCropRect();
  EXPECT_EQ(rc.left, c.cx / 4);
  EXPECT_EQ(rc.right, c.cx);
  EXPECT_EQ(rc.bottom, c.cy);
  const JOBCROPBOX shown = JobCropShownBox(c, rc, 2);
  EXPECT_EQ(dlg->m_pX->text(), RealFieldText(shown.x));
  EXPECT_EQ(dlg->m_pWidth->text(), RealFieldText(shown.width));
  // The tolerance leaves room for X and width each being rounded to hundredths, up to 0.005
  // apiece.
  EXPECT_NEAR(shown.x + shown.width, 20, 0.011);

  // A width beyond the frame: the rectangle lies against the right edge
  // from the left, X is written back, the typed width stays.
  Type(dlg->m_pWidth, "30");
  EXPECT_EQ(canvas->GetCropRect().left, 0);
  EXPECT_EQ(canvas->GetCropRect().right, c.cx);
  EXPECT_EQ(dlg->m_pX->text(), "0");
  EXPECT_EQ(dlg->m_pWidth->text(), "30");
  Type(dlg->m_pHeight, "5");
  Type(dlg->m_pY, "2");
  EXPECT_EQ(dlg->m_pY->text(), "2");

  QTest::mouseClick(static_cast<QPushButton*>(GetDlgItem(dlg, CCropDlg::IDC_OK)), Qt::LeftButton);
  EXPECT_FALSE(s->IsOpen());
  EXPECT_TRUE(Main()->isEnabled());
  EXPECT_FALSE(canvas->isVisible());
  CPlacedImage* n = Layout().m_pSelImage;
  ASSERT_TRUE(n);
  // The crop puts a new record in place of p, so the results are read from the selection.
  EXPECT_NE(n, p);
  EXPECT_DOUBLE_EQ(n->m_dWidth, 30);
  EXPECT_NEAR(n->m_dHeight, 5, 1e-9);
  EXPECT_EQ(n->m_nSrcLeft, 0);
  EXPECT_EQ(n->m_nSrcRight, 39); // the printed pixels stop at the image edge
  // The 20 pixel rows cover 10 cm, two per centimetre, so a Y of 2 cm starts at row 4.
  EXPECT_EQ(n->m_nSrcTop, 4);
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);
  Layout().OnUndo();
  EXPECT_EQ(Text(), before);
}

TEST_F(CropDlgTest, CancelAndEitherCloseBoxGiveTheMainWindowBackAndChangeNothing)
{
  CPlacedImage* p = At(1, 0, 20, 10);
  const std::string before = Text();
  const std::function<void(CCropSession*)> closes[] = {
      [](CCropSession* s) { s->Dialog()->reject(); },
      [](CCropSession* s) { s->Dialog()->close(); },
      [](CCropSession* s) { s->Canvas()->close(); },
  };
  // The same record serves each round, since no close crops it; reopening also shows that a closed
  // session can start again.
  for (const auto& close : closes)
  {
    CCropSession* s = Open(p);
    ASSERT_TRUE(s->Canvas()->isVisible());
    EXPECT_FALSE(Main()->isEnabled());
    Drag(s->Canvas(), QPoint(5, 5), QPoint(50, 40));
    close(s);
    EXPECT_FALSE(s->IsOpen());
    EXPECT_FALSE(s->Canvas()->isVisible());
    EXPECT_FALSE(s->Dialog()->isVisible());
    EXPECT_TRUE(Main()->isEnabled());
  }
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(Layout().m_undo.m_nCount, 0);
}

TEST_F(CropDlgTest, OkOnABoxThatLeavesNoPictureKeepsTheWindowsOpen)
{
  CPlacedImage* p = At(1, 0, 20, 10);
  const std::string before = Text();
  CCropSession* s = Open(p);
  CCropDlg* dlg = s->Dialog();
  Type(dlg->m_pX, "25"); // beyond the frame's right edge: nothing of the image is left
  Type(dlg->m_pWidth, "2");
  Type(dlg->m_pHeight, "2");
  // Typing the width can write X back, as in the first test, so 25 is set once more just before
  // OK.
  dlg->m_pX->setText("25");
  QTest::mouseClick(static_cast<QPushButton*>(GetDlgItem(dlg, CCropDlg::IDC_OK)), Qt::LeftButton);
  EXPECT_TRUE(s->IsOpen());
  EXPECT_TRUE(s->Canvas()->isVisible());
  EXPECT_FALSE(Main()->isEnabled());
  EXPECT_EQ(Text(), before);
  EXPECT_EQ(Layout().m_undo.m_nCount, 0);
  s->Close();
  EXPECT_TRUE(Main()->isEnabled());
}

TEST_F(CropDlgTest, ACroppedImageOpensOnItsWholeImageWithTheCutAsTheRectangle)
{
  CPlacedImage* p = At(1, 0, 20, 10);
  Select(p);
  ASSERT_TRUE(Layout().OnCrop({5, 2, 10, 4}));
  double w = 0, h = 0;
  JOBCROPBOX start;
  ASSERT_TRUE(Layout().GetCropFrame(&w, &h, &start));
  EXPECT_NEAR(start.x, 5, 0.2); // measured in the whole image, to its pixels
  // OnCrop has replaced the record, so the session opens on the current selection and not on p.
  CCropSession* s = Open(Layout().m_pSelImage);
  const JOBCROPCANVAS c = s->Canvas()->Geometry();
  EXPECT_DOUBLE_EQ(c.dWidthCm, 20);
  const RECT want = JobCropRectFromBox(c, start);
  EXPECT_EQ(s->Canvas()->GetCropRect().left, want.left);
  EXPECT_EQ(s->Canvas()->GetCropRect().right, want.right);
  EXPECT_EQ(s->Dialog()->m_pX->text(), RealFieldText(JobCropShown(start.x, 2)));
  EXPECT_EQ(s->Dialog()->m_pHeight->text(), "4");
  s->Close();
}

TEST_F(CropDlgTest, ResizingTheCanvasStretchesTheRectangleWithThePicture)
{
  CPlacedImage* p = At(1, 0, 20, 10);
  Select(p);
  ASSERT_TRUE(Layout().OnCrop({5, 2, 10, 4}));
  CCropSession* s = Open(Layout().m_pSelImage);
  CCropCanvas* canvas = s->Canvas();
  const JOBCROPCANVAS c = canvas->Geometry();
  const RECT before = canvas->GetCropRect();
  canvas->resize(c.cx / 2, c.cy); // the aspect is kept: the height follows
  QCoreApplication::processEvents();
  const JOBCROPCANVAS half = canvas->Geometry();
  ASSERT_EQ(half.cx, c.cx / 2);
  ASSERT_EQ(half.cy, JobCropCanvasHeightFor(half.cx, 20, 10));
  // The rectangle still covers the part the dialog's values name.
  const RECT after = canvas->GetCropRect();
  // Edges keep their share of the canvas: a crop starting 5 cm into 20 stays about a quarter of
  // the way across. One pixel is allowed for rounding.
  EXPECT_NEAR(after.left, before.left * half.cx / double(c.cx), 1);
  EXPECT_NEAR(after.right, before.right * half.cx / double(c.cx), 1);
  EXPECT_NEAR(after.top, before.top * half.cy / double(c.cy), 1);
  EXPECT_NEAR(after.bottom, before.bottom * half.cy / double(c.cy), 1);
  EXPECT_EQ(s->Dialog()->m_pHeight->text(), "4");
  s->Close();
}

TEST_F(CropDlgTest, CanvasWithARectangleMatchesItsGolden)
{
  // The canvas draws no text, so the picture is the same with any font.
  CPlacedImage* p = At(1, 0, 20, 10, 300, 150);
  CCropCanvas canvas;
  canvas.resize(300, 150);
  // Picture and canvas are both 300 x 150, so a canvas pixel matches the picture pixel at the same
  // position; the pixel checks at the end rely on this.
  canvas.SetPicture(CropPictureOf(p->m_pImage.get()), 20, 10, false);
  canvas.SetCropRect({60, 30, 241, 121});
  const QImage frame = canvas.RenderFrame().convertToFormat(QImage::Format_RGB32);
  const std::string path = m_strSource + "/tests/data/golden/crop/crop_canvas.png";
  // With this variable set the golden is rewritten from the current frame before the comparison,
  // so only the pixel checks below still test the drawing independently.
  if (std::getenv("ORVO_UPDATE_GOLDEN"))
  {
    ASSERT_TRUE(frame.save(QString::fromStdString(path))) << path;
  }
  if (const char* dir = PictureFolder())
    frame.save(QString::fromStdString(std::string(dir) + "/crop_canvas.png"));
  const QImage golden = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(golden.isNull()) << path;
  EXPECT_EQ(frame, golden);
  // The outline is the inverse of the picture under it; inside, the picture.
  const QImage picture = CropPictureOf(p->m_pImage.get());
  // Row 30 is the rectangle's top edge, and x 100 lies between its sides at 60 and 241; the point
  // (150, 80) is well inside.
  EXPECT_EQ(frame.pixel(100, 30) & 0xFFFFFF, ~picture.pixel(100, 30) & 0xFFFFFF);
  EXPECT_EQ(frame.pixel(150, 80), picture.pixel(150, 80));
}

TEST_F(CropDlgTest, PicturesOfTheCropWindows)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR not set";
  CPlacedImage* p = At(1, 0, 20, 10, 300, 150);
  SavePicturesInEachLanguage("crop_dialog", [&]() -> std::unique_ptr<QWidget> {
    auto dlg = std::make_unique<CCropDlg>(2);
    dlg->ShowBox({5, 2.5, 10, 5});
    return dlg;
  });
  CCropSession* s = Open(p);
  Drag(s->Canvas(), QPoint(40, 30), QPoint(200, 120));
  s->Canvas()->grab().save(QString::fromUtf8(PictureFolder()) + "/crop_canvas_window.png");
  s->Close();
}

} // namespace
