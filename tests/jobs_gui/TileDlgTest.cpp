// The modeless Tile window with its preview on a real print-job view: the
// lists and Enter, OK tiling the image as one step, the main window given
// back however the window ends, the preview's cut drag, and the window's
// picture as a golden that does not depend on the desktop's fonts.
#include "jobs/TileDialogRules.h"
#include "jobs/gui/TileDlg.h"
#include "jobs/gui/TilePreviewWnd.h"
#include "tests/jobs_gui/PlacementDlgsFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

namespace {

class TileDlgTest : public PlacementDlgsTest
{
protected:
  // A 200 x 4 cm image alone (no automatic split) on media whose printable
  // width is 162 cm, overlap 5 across (1 along, below the height).
  CPlacedImage* WideImage()
  {
    Layout().m_dMediaWidth = 300;
    CPlacedImage* p = Import("wide.bmp", 200, 4);
    Layout().m_dMediaWidth = 164;
    p->m_dTileOverlapX = 5;
    p->m_dTileOverlapY = 1;
    return p;
  }
  CTileDlg* Open()
  {
    EXPECT_TRUE(SendCommand(m_view, 20048));
    return m_view->m_pTileDlg;
  }
  static void Enter(QLineEdit* edit, const QString& text)
  {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  static std::vector<std::string> Rows(const QTreeWidget* list)
  {
    std::vector<std::string> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      rows.push_back(list->topLevelItem(i)->text(1).toStdString());
    return rows;
  }
  bool MainEnabled() const { return m_app->m_pMainWnd->isEnabled(); }
  std::vector<double> TileWidths()
  {
    std::vector<double> widths;
    for (CPlacedImage* v = Layout().m_pImages; v; v = v->m_pNext)
      widths.push_back(std::round(v->m_dWidth * 100) / 100);
    std::sort(widths.begin(), widths.end());
    return widths;
  }
};

TEST_F(TileDlgTest, ColumnTypedWithEnterThenOkTilesTheImageAsOneStep)
{
  WideImage();
  const int steps = Steps();
  CTileDlg* d = Open();
  ASSERT_TRUE(d && d->IsOpen());
  EXPECT_FALSE(MainEnabled());
  EXPECT_TRUE(d->isEnabled());
  EXPECT_EQ(d->m_pTotalH->text(), "200");
  EXPECT_EQ(d->m_pColLabel->text(), "Column 1:");
  EXPECT_EQ(Rows(d->m_pColList), std::vector<std::string>{" 200.00"});

  Enter(d->m_pColValue, "150");
  EXPECT_EQ(Rows(d->m_pColList), (std::vector<std::string>{" 150.00", "  50.00"}));
  EXPECT_TRUE(d->IsOpen()); // Enter applies, it does not close
  d->m_pApply->click();
  EXPECT_FALSE(d->IsOpen());
  EXPECT_FALSE(d->isVisible());
  EXPECT_FALSE(m_view->m_pTilePreview->isVisible());
  EXPECT_TRUE(MainEnabled());
  EXPECT_EQ(TileWidths(), (std::vector<double>{52.5, 152.5}));
  EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(TileDlgTest, AColumnBeyondThePrintableWidthAndEveryWayOfClosingGiveTheMainWindowBack)
{
  WideImage();
  const std::string before = Layout().FormatJobFile();
  const int steps = Steps();
  CTileDlg* d = Open();
  Enter(d->m_pColValue, "300");
  EXPECT_EQ(Rows(d->m_pColList), (std::vector<std::string>{" 159.50", "  40.50"}));
  // Choosing the second column shows it in the edit.
  d->ChooseColumn(1);
  EXPECT_EQ(d->m_pColLabel->text(), "Column 2:");
  EXPECT_EQ(d->m_pColValue->text(), "40.5");

  QTest::keyClick(d, Qt::Key_Escape); // Cancel
  EXPECT_TRUE(MainEnabled());
  Open();
  EXPECT_FALSE(MainEnabled());
  m_view->m_pTilePreview->close(); // the preview's close box
  EXPECT_TRUE(MainEnabled());
  EXPECT_FALSE(d->isVisible());
  Open();
  d->close(); // the window's own close box
  EXPECT_TRUE(MainEnabled());
  EXPECT_FALSE(m_view->m_pTilePreview->isVisible());
  EXPECT_EQ(Layout().FormatJobFile(), before);
  EXPECT_EQ(Steps(), steps);

  // The view going away with the window up gives the main window back too.
  Open();
  EXPECT_FALSE(MainEnabled());
  Layout().m_bModified = FALSE;
  m_doc->OnCloseDocument();
  m_view = nullptr;
  m_doc = nullptr;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(MainEnabled());
}

TEST_F(TileDlgTest, AnOverlapAsLargeAsTheImageDisablesOk)
{
  WideImage();
  CTileDlg* d = Open();
  EXPECT_TRUE(d->m_pApply->isEnabled());
  d->m_pOverlapH->setFocus();
  d->m_pOverlapH->selectAll();
  QTest::keyClicks(d->m_pOverlapH, "200");
  EXPECT_FALSE(d->m_pApply->isEnabled());
  d->m_pOverlapH->selectAll();
  QTest::keyClicks(d->m_pOverlapH, "4");
  EXPECT_TRUE(d->m_pApply->isEnabled());
  EXPECT_EQ(d->m_pColLabel->text(), "Column 1:");
  d->reject();
}

TEST_F(TileDlgTest, ACutDraggedPastTheNextStopsOneAndAHalfOverlapsBeforeIt)
{
  WideImage();
  CTileDlg* d = Open();
  Enter(d->m_pColValue, "100");
  d->ChooseColumn(1);
  Enter(d->m_pColValue, "50");
  ASSERT_EQ(d->m_cuts.m_aColWidths, (std::vector<double>{100, 50, 50}));
  CTilePreviewDlg* preview = m_view->m_pTilePreview;
  const JOBTILEAXIS axis{&d->m_cuts.m_aColWidths, d->m_cuts.m_dTotalH, d->m_cuts.m_dOverlapH, preview->width()};
  const int x = static_cast<int>(std::lround(JobTileCutClient(axis, 0) - JobTileOverlapClient(axis) / 2));
  const int y = preview->height() / 2;
  preview->OnMouseMove(x, y, false);
  ASSERT_EQ(preview->m_nColCut, 0);
  EXPECT_EQ(preview->cursor().shape(), Qt::SplitHCursor);
  preview->OnLButtonDown(x, y);
  preview->OnMouseMove(x + 2000, y, true);
  preview->OnLButtonUp(x + 2000, y);
  EXPECT_EQ(d->m_cuts.m_aColWidths, (std::vector<double>{145, 5, 50}));
  EXPECT_EQ(Rows(d->m_pColList), (std::vector<std::string>{" 145.00", "   5.00", "  50.00"}));
  d->reject();
}

// The window's picture: the preview pixel for pixel (no text is drawn in
// it), the dialog beside it by the place of its controls only.
TEST_F(TileDlgTest, TileWithItsPreviewMatchesItsGolden)
{
  // Stripes, so that the scaled part and the cuts show.
  CTiledImage image;
  image.AllocateTiles(400, 100, 8, 4, 0, 0); // 50.8 x 12.7 cm
  image.m_nDpi = 20;
  std::vector<BYTE> row(400);
  for (int yy = 0; yy < 100; ++yy)
  {
    for (int xx = 0; xx < 400; ++xx)
      row[static_cast<std::size_t>(xx)] = static_cast<BYTE>((xx / 20 + yy / 10) % 2 ? 200 : 40);
    image.WriteRow(row.data(), yy);
  }
  const std::string path = m_dir.File("stripes.bmp");
  CImageFile file;
  file.Save(path.c_str(), &image, 0);
  Layout().AddImageFile(path, TRUE);
  Layout().m_pSelImage = Layout().m_pImages;
  Layout().m_pSelImage->m_dTileOverlapX = 4;
  Layout().m_pSelImage->m_dTileOverlapY = 1;
  CTileDlg* d = Open();
  Enter(d->m_pColValue, "20");
  Enter(d->m_pRowValue, "5");
  ASSERT_EQ(d->m_cuts.m_aColWidths.size(), 2u);
  ASSERT_EQ(d->m_cuts.m_aRowHeights.size(), 2u);
  CTilePreviewDlg* preview = m_view->m_pTilePreview;
  preview->resize(300, 60);
  const QImage picture = preview->RenderFrame();

  // The dialog's controls inside it and apart from each other.
  QImage shot(picture.width() + d->width(), std::max(picture.height(), d->height()), QImage::Format_RGB32);
  shot.fill(Qt::white);
  QPainter painter(&shot);
  painter.drawImage(0, 0, picture);
  painter.drawImage(picture.width(), 0, d->grab().toImage());
  painter.end();
  if (const char* dir = std::getenv("ORVO_SHOT_DIR"))
    shot.save(QString(dir) + "/TileWithPreview.png");
  std::vector<QRect> rects;
  for (QWidget* w : d->findChildren<QWidget*>())
    if (w->isVisible() && w->parentWidget() == d)
      rects.push_back(w->geometry());
  for (std::size_t i = 0; i < rects.size(); ++i)
  {
    EXPECT_TRUE(d->rect().contains(rects[i])) << i;
    for (std::size_t j = i + 1; j < rects.size(); ++j)
      EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " " << j;
  }

  const std::string golden = m_strSource + "/tests/data/golden/tile/TilePreview.png";
  if (std::getenv("ORVO_UPDATE_GOLDEN"))
  {
    ASSERT_TRUE(picture.save(QString::fromStdString(golden)));
  }
  const QImage want = QImage(QString::fromStdString(golden)).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull()) << golden;
  EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32), want);
  d->reject();
}

} // namespace
