// The Film Catalogue window driven through its widgets, offscreen: the
// settings written on every Ok, the refusals in their order, the offsets
// following their centring boxes, paths made ".tif" when an edit is left,
// and a combination that closes the dialog.
// Screenshots in the three languages go to the folder ORVO_SHOT_DIR names, when it
// is set.
#include "halftone/gui/FilmCatalogueDialog.h"

#include "halftone/FilmStrings.h"
#include "platform/core/Profile.h"
#include "platform/gui/DialogData.h"
#include "tests/halftone/FilmFiles.h"
#include "tests/halftone_gui/BmpFixture.h"
#include "tests/halftone_gui/Boxes.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

using CatalogueDlg = CFilmCatalogueDialog;

class FilmCatalogueDialogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SetProfilePath(m_dir.File("Orvo.ini"));
  }
  void TearDown() override { SetProfilePath(""); }
  static void ClickOk(CatalogueDlg& dlg) { QTest::mouseClick(static_cast<QPushButton*>(GetButton(dlg, CatalogueDlg::IDC_OK)), Qt::LeftButton); }
  static QWidget* GetButton(CatalogueDlg& dlg, int id) { return GetDlgItem(&dlg, id); }
  // Types text into an edit and leaves it, as a user tabbing away.
  static void TypeAndLeave(CatalogueDlg& dlg, int id, const QString& text)
  {
    QLineEdit* edit = dlg.Edit(id);
    edit->setText(text);
    emit edit->editingFinished();
  }

  TempDir m_dir;
  CBoxes m_boxes;
};

TEST_F(FilmCatalogueDialogTest, OkWritesTheSettingsAndRefusesInOrder)
{
  const std::string good1 = m_dir.File("a.tif"), good2 = m_dir.File("b.tif"), coarse = m_dir.File("c.tif"),
                    notFilm = m_dir.File("n.bmp"), dest = m_dir.File("out.tif");
  std::mt19937 rng(5);
  WriteFilm(good1, RandomFilm(rng, 20, 10, 300));
  WriteFilm(good2, RandomFilm(rng, 12, 8, 400));
  WriteFilm(coarse, RandomFilm(rng, 12, 8, 3000)); // factor 10 against 300
  WriteBmp(notFilm, 8, 300); // a picture, but no TIFF film
  struct Row
  {
    std::string s1, s2, d;
    int id;
  };
  const Row rows[] = {
    {"", good2, dest, IDS_FILM_NO_SOURCE},
    {good1, "", dest, IDS_FILM_NO_SOURCE},
    {good1, good2, "", IDS_FILM_NO_DEST},
    {notFilm, good2, dest, IDS_FILM_ONLY_TIFF1},
    {good1, coarse, dest, IDS_FILM_INCORRECT_DPI},
  };
  for (const Row& r : rows)
  {
    SCOPED_TRACE(r.id);
    m_boxes.texts.clear();
    CatalogueDlg dlg;
    dlg.Edit(CatalogueDlg::IDC_SOURCE1)->setText(QString::fromStdString(r.s1));
    dlg.Edit(CatalogueDlg::IDC_SOURCE2)->setText(QString::fromStdString(r.s2));
    dlg.Edit(CatalogueDlg::IDC_DEST)->setText(QString::fromStdString(r.d));
    dlg.Edit(CatalogueDlg::IDC_OFFSET_X)->setText("7");
    dlg.m_pCenterX->setChecked(false);
    dlg.m_pAndNot->setChecked(true);
    ClickOk(dlg);
    EXPECT_EQ(m_boxes.texts, std::vector<std::string>{LoadString(r.id)});
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // Written although the check failed.
    EXPECT_EQ(GetProfileString("PLTADD", "Source1", "?"), r.s1);
    EXPECT_EQ(GetProfileString("PLTADD", "DestFile", "?"), r.d);
    EXPECT_EQ(GetProfileInt("PLTADD", "OffsetX", 0), 7);
    EXPECT_EQ(GetProfileInt("PLTADD", "CenterX", 1), 0);
    EXPECT_EQ(GetProfileInt("PLTADD", "Operator", 0), 1);
  }

  // The next opening shows what was written, and Ok now combines and closes.
  m_boxes.texts.clear();
  CatalogueDlg dlg;
  EXPECT_EQ(dlg.Edit(CatalogueDlg::IDC_SOURCE1)->text().toStdString(), good1);
  EXPECT_EQ(dlg.Edit(CatalogueDlg::IDC_OFFSET_X)->text(), "7");
  EXPECT_FALSE(dlg.m_pCenterX->isChecked());
  EXPECT_TRUE(dlg.m_pAndNot->isChecked());
  dlg.Edit(CatalogueDlg::IDC_SOURCE2)->setText(QString::fromStdString(good2));
  dlg.Edit(CatalogueDlg::IDC_DEST)->setText(QString::fromStdString(dest));
  ClickOk(dlg);
  EXPECT_TRUE(m_boxes.texts.empty());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  const FilmPixels out = DecodeFilm(dest);
  EXPECT_EQ(out.dpi, 1200);
  // 300 and 400 dpi meet at 1200 (factors 4 and 3); source 2 sits 4 x 7
  // pixels right and is centred downwards, inside source 1's 80 x 40.
  EXPECT_EQ(out.width, 80);
  EXPECT_EQ(out.height, 40);

  // An offset that is no integer stops Ok before the settings.
  m_boxes.texts.clear();
  CatalogueDlg bad;
  bad.Edit(CatalogueDlg::IDC_OFFSET_Y)->setText("x");
  bad.m_pCenterY->setChecked(false);
  ClickOk(bad);
  EXPECT_EQ(m_boxes.texts, std::vector<std::string>{"Please enter an integer."});
  EXPECT_EQ(GetProfileInt("PLTADD", "CenterY", 1), 1);
}

TEST_F(FilmCatalogueDialogTest, OffsetsFollowTheirCentringBoxes)
{
  struct Row
  {
    bool x, y, label, offX, offY;
  };
  const Row rows[] = {{true, true, false, false, false},
                      {false, true, true, true, false},
                      {true, false, true, false, true},
                      {false, false, true, true, true}};
  CatalogueDlg dlg;
  for (const Row& r : rows)
  {
    if (dlg.m_pCenterX->isChecked() != r.x)
      QTest::mouseClick(dlg.m_pCenterX, Qt::LeftButton);
    if (dlg.m_pCenterY->isChecked() != r.y)
      QTest::mouseClick(dlg.m_pCenterY, Qt::LeftButton);
    EXPECT_EQ(dlg.m_pOffsetLabel->isEnabled(), r.label);
    EXPECT_EQ(dlg.Edit(CatalogueDlg::IDC_OFFSET_X)->isEnabled(), r.offX);
    EXPECT_EQ(dlg.Edit(CatalogueDlg::IDC_OFFSET_Y)->isEnabled(), r.offY);
  }
}

TEST_F(FilmCatalogueDialogTest, PathsBecomeTiffWhenLeftOrChosen)
{
  CatalogueDlg dlg;
  TypeAndLeave(dlg, CatalogueDlg::IDC_DEST, "/films/out.bmp");
  EXPECT_EQ(dlg.Edit(CatalogueDlg::IDC_DEST)->text(), "/films/out.tif");
  TypeAndLeave(dlg, CatalogueDlg::IDC_SOURCE1, "/films/a");
  EXPECT_EQ(dlg.Edit(CatalogueDlg::IDC_SOURCE1)->text(), "/films/a.tif");
  TypeAndLeave(dlg, CatalogueDlg::IDC_SOURCE2, "");
  EXPECT_EQ(dlg.Edit(CatalogueDlg::IDC_SOURCE2)->text(), "");

  std::vector<std::pair<std::string, bool>> asked;
  const auto old = CatalogueDlg::SetFilmFileChooser([&](QWidget*, const char* title, bool mustExist) {
    asked.emplace_back(title, mustExist);
    return std::string("/films/chosen.TIFF");
  });
  QTest::mouseClick(static_cast<QPushButton*>(GetButton(dlg, CatalogueDlg::IDC_BROWSE2)), Qt::LeftButton);
  QTest::mouseClick(static_cast<QPushButton*>(GetButton(dlg, CatalogueDlg::IDC_BROWSE_DEST)), Qt::LeftButton);
  CatalogueDlg::SetFilmFileChooser(old);
  EXPECT_EQ(dlg.Edit(CatalogueDlg::IDC_SOURCE2)->text(), "/films/chosen.tif");
  EXPECT_EQ(dlg.Edit(CatalogueDlg::IDC_DEST)->text(), "/films/chosen.tif");
  const std::vector<std::pair<std::string, bool>> expected = {{"Select Source File 2", true}, {"Select Dest File", false}};
  EXPECT_EQ(asked, expected);

  ShotInEachLanguage("film_catalogue", [] { return std::make_unique<CatalogueDlg>(); });
}

} // namespace
