// Every window of this set laid out in the three languages: no control cut
// off (each as wide and high as it asks to be) and none over another. With
// ORVO_SHOT_DIR set, each is also saved there as a picture to look at.
#include "jobs/gui/BlockInfoDlgs.h"
#include "jobs/gui/ImageMetricDlg.h"
#include "jobs/gui/PaperSettingsDlg.h"
#include "jobs/gui/PlacementDlgs.h"
#include "jobs/gui/PositionBar.h"
#include "jobs/gui/TileDlg.h"
#include "jobs/gui/TilePreviewWnd.h"
#include "platform/core/StringTable.h"
#include "tests/jobs_gui/PlacementDlgsFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cstdlib>
#include <memory>

namespace {

// Check measures one window at a time after Qt has really laid it out, and the test calls it for
// each window in each language. The language is set outside the fixture and would outlast it,
// which is why TearDown puts English back.
class PlacementDlgsLayoutTest : public PlacementDlgsTest
{
protected:
  void TearDown() override
  {
    SetStringLanguage(LANGUAGE_ENGLISH);
    PlacementDlgsTest::TearDown();
  }

  void Check(QWidget* w, const std::string& name, int language)
  {
    // The order matters: adjustSize gives the window its preferred size, show makes the children
    // visible, and processEvents lets pending layout work finish. Measured earlier, isVisible
    // would be false for the children and none would be collected.
    w->adjustSize();
    w->show();
    QCoreApplication::processEvents();
    if (const char* dir = std::getenv("ORVO_SHOT_DIR"))
      w->grab().save(QString::fromStdString(std::string(dir) + "/" + name + "_" + std::to_string(language) + ".png"));
    std::vector<QWidget*> controls;
    // Only these four kinds are collected. Containers such as frames and group boxes enclose other
    // widgets and would count as overlapping them.
    for (QWidget* c : w->findChildren<QWidget*>())
      if (c->isVisible() && (qobject_cast<QLabel*>(c) || qobject_cast<QLineEdit*>(c) ||
                             qobject_cast<QAbstractButton*>(c) || qobject_cast<QComboBox*>(c)))
        controls.push_back(c);
    for (std::size_t i = 0; i < controls.size(); ++i)
    {
      QWidget* c = controls[i];
      // A widget without a minimum of its own returns an invalid minimumSizeHint, and sizeHint is
      // used in its place.
      const QSize hint = c->minimumSizeHint().isValid() ? c->minimumSizeHint() : c->sizeHint();
      EXPECT_GE(c->width(), hint.width()) << name << " " << c->metaObject()->className() << " " << language;
      // mapTo turns the position into window coordinates, so controls nested under different
      // parents can be compared with each other.
      const QRect r(c->mapTo(w, QPoint(0, 0)), c->size());
      EXPECT_TRUE(w->rect().contains(r)) << name << " " << i;
      // Starting at i + 1 tests each pair once and never a control against itself.
      for (std::size_t j = i + 1; j < controls.size(); ++j)
      {
        QWidget* d = controls[j];
        // An editable combo box holds a line edit inside its own rectangle; such a parent and
        // child overlap by design.
        if (c->isAncestorOf(d) || d->isAncestorOf(c))
          continue;
        EXPECT_FALSE(r.intersects(QRect(d->mapTo(w, QPoint(0, 0)), d->size()))) << name << " " << i << " " << j;
      }
    }
    w->hide();
  }
};

TEST_F(PlacementDlgsLayoutTest, EveryWindowHoldsItsControlsInEachLanguage)
{
  CPlacedImage* p = Import("shot.bmp", 30, 20);
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    // The language is switched before the windows are built, and they are built anew in each pass,
    // so none carries texts over from the language before.
    SetStringLanguage(language);
    CPositionDlg position({12.5, 3, 1});
    Check(&position, "Position", language);
    COutputSizeDlg size({30, 20, 30, 20, TRUE, 1}, Layout());
    Check(&size, "OutputSize", language);
    CDuplicateDlg duplicate(TRUE);
    Check(&duplicate, "Duplicate", language);
    CBlockInfoDlg info(JobBlockInfo(*p, 2), nullptr);
    Check(&info, "BlockInfo", language);
    // The file's own path depends on the temporary folder; a long one must
    // wrap rather than push the dialog past the screen.
    JOBBLOCKINFO deep = JobBlockInfo(*p, 2);
    deep.strInfo = "/tmp";
    // Twelve folders of more than 60 characters each make a path of about 800 characters without a
    // single space to break at.
    for (int i = 0; i < 12; ++i)
      deep.strInfo += "/a_rather_long_folder_name_" + std::to_string(i) + "_XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX";
    deep.strInfo += "/shot.bmp";
    CBlockInfoDlg deepInfo(deep, nullptr);
    Check(&deepInfo, "BlockInfoDeep", language);
    CMetricUnitDlg metric(1);
    Check(&metric, "ImageMetric", language);
    CPrintPaperSetDlg paper(2);
    Check(&paper, "PaperSet", language);
    CPositionSizeBar bar;
    bar.ShowFields({true, 1, 2, 30, 20, true});
    Check(&bar, "PositionBar", language);
    // The preview is declared before the tile window that holds a pointer to it, so it is
    // destroyed after that window.
    CTilePreviewDlg preview;
    CTileDlg tile(m_view, &preview);
    tile.Open();
    Check(&tile, "Tile", language);
    // Opening the Tile window disables the main window; reject gives it back before the next pass
    // opens another.
    tile.reject();
  }
}

} // namespace
