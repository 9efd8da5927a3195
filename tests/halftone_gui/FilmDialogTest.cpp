// The Trans and Raster windows driven through their widgets, offscreen: the
// enabling after scripted changes, the strips' clicks, the settings a run
// writes and the ones opening repairs (a missing source file, a missing big
// cross), ".tif" for a typed destination, and Esc during a run keeping the
// dialog, its values and the old destination file. Screenshots of both
// dialogs with a source go to the folder ORVO_SHOT_DIR names, when it is set; their
// layout is kept as golden images.
#include "halftone/gui/FilmDialog.h"

#include "fileio/ImageFile.h"
#include "halftone/FilmStrings.h"
#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "platform/gui/DialogData.h"
#include "platform/gui/ModalDialog.h"
#include "tests/halftone/FilmFixture.h"
#include "tests/halftone_gui/Boxes.h"
#include "tests/support/BlockShare.h"
#include "tests/support/EscAtStep.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"
#include "tests/support/LanguagePictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using D = CFilmDialog;

// Three colours with top-down masking runs, repeat type 1.
std::unique_ptr<CTiledImage> Design()
{
  Grid g(12, std::vector<int>(16, -1));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      g[y][x] = (x / 4 + y / 3) % 4 - 1;
  auto s = MakeColorSource(g, 3, 1, 150);
  SetRuns(s.get(), 1, {{2, 0, 10}, {2, 11, 10}});
  return s;
}

class FilmDialogTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    SetProfilePath(m_dir.File("Orvo.ini"));
    CPaintContext& pc = g_paintContext;
    m_oldAppDir = pc.m_strAppDir;
    pc.m_strAppDir = m_dir.Path();
    // The mark images as if read beside the program: an 8 x 8 cross.
    SetMark(pc.m_pCrossBits, pc.m_nCrossWidth, pc.m_nCrossHeight, true);
    SetMark(pc.m_pBCrossBits, pc.m_nBCrossWidth, pc.m_nBCrossHeight, true);
    m_source = Design();
  }
  void TearDown() override
  {
    SetModalDialogHook({});
    CFilmDialog::SetFilmPathChooser({});
    CPaintContext& pc = g_paintContext;
    SetMark(pc.m_pCrossBits, pc.m_nCrossWidth, pc.m_nCrossHeight, false);
    SetMark(pc.m_pBCrossBits, pc.m_nBCrossWidth, pc.m_nBCrossHeight, false);
    pc.m_pPreviewScreening = nullptr;
    delete pc.m_pScreening;
    pc.m_pScreening = nullptr;
    pc.m_strAppDir = m_oldAppDir;
    SetProfilePath("");
  }

  static void SetMark(std::unique_ptr<BYTE[]>& bits, int& w, int& h, bool present)
  {
    bits.reset();
    w = h = 0;
    if (!present)
      return;
    bits = std::make_unique<BYTE[]>(8);
    std::fill_n(bits.get(), 8, 0x18);
    w = h = 8;
  }

  template <class Dialog>
  std::unique_ptr<Dialog> Open(CTiledImage* source)
  {
    auto dlg = std::make_unique<Dialog>();
    if constexpr (std::is_same_v<Dialog, CRasterDialog>)
      dlg->Raster().SetDocumentSource(source);
    else
      dlg->Model().SetDocumentSource(source);
    dlg->OnInitDialog();
    dlg->show();
    QApplication::processEvents();
    return dlg;
  }

  static QAbstractButton* Button(const D& d, int id) { return qobject_cast<QAbstractButton*>(d.Item(id)); }
  // On the indicator: a radio or check takes clicks only there and on its text.
  static void Click(const D& d, int id) { QTest::mouseClick(Button(d, id), Qt::LeftButton, {}, QPoint(6, Button(d, id)->height() / 2)); }
  static bool Checked(const D& d, int id) { return Button(d, id)->isChecked(); }
  static bool Enabled(const D& d, int id) { return d.Item(id)->isEnabled(); }
  static QString Text(const D& d, int id) { return qobject_cast<QLineEdit*>(d.Item(id))->text(); }
  static void Type(const D& d, int id, const QString& text)
  {
    auto* edit = qobject_cast<QLineEdit*>(d.Item(id));
    edit->setText(text);
    emit edit->editingFinished();
  }
  // Clicks Browse of the source file (ticking Source File first) and hands
  // the file dialog to see before closing it.
  static void BrowseSource(const D& d, const std::function<void(QFileDialog*)>& see)
  {
    Click(d, D::IDC_SOURCE_CHECK);
    ASSERT_TRUE(Enabled(d, D::IDC_SOURCE_BROWSE));
    QTimer poll; // until the dialog is up
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
      {
        poll.stop();
        see(box);
        box->reject();
      }
    });
    poll.start(10);
    QTest::mouseClick(Button(d, D::IDC_SOURCE_BROWSE), Qt::LeftButton);
  }
  // The x of a point inside cell i of a strip, or on separator i.
  static int CellX(QWidget* strip, int i) { return (i * (strip->width() - 1) / 20 + (i + 1) * (strip->width() - 1) / 20) / 2; }
  static int SeparatorX(QWidget* strip, int i) { return i * (strip->width() - 1) / 20; }
  // A double-click on cell i as the window system delivers it: press,
  // release, press, double-click, release.
  static void DoubleClick(QWidget* strip, int i)
  {
    const QPoint at = strip->mapTo(strip->window(), QPoint(CellX(strip, i), 10));
    QTest::mouseDClick(strip->window()->windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  }

  TempDir m_dir;
  std::string m_oldAppDir;
  std::unique_ptr<CTiledImage> m_source;
};

TEST_F(FilmDialogTest, TransEnablingFollowsEveryChange)
{
  auto d = Open<CTransDialog>(m_source.get());
  CTransDlg& m = d->Model();
  // Opening: no file paths, "Single", colours enabled, expand controls not.
  EXPECT_FALSE(Enabled(*d, D::IDC_SOURCE_PATH));
  EXPECT_FALSE(Enabled(*d, D::IDC_DEST_BROWSE));
  EXPECT_TRUE(Checked(*d, D::IDC_SINGLE));
  EXPECT_TRUE(Enabled(*d, D::IDC_COLOR_STRIP));
  EXPECT_FALSE(Enabled(*d, D::IDC_EXPAND_EDIT));
  EXPECT_FALSE(Enabled(*d, D::IDC_TIMES_X));
  EXPECT_FALSE(Enabled(*d, D::IDC_TD_WHITE));
  EXPECT_FALSE(Enabled(*d, 1401)) << "central cross";
  EXPECT_FALSE(Enabled(*d, D::IDC_MORE));
  EXPECT_EQ(qobject_cast<QLabel*>(d->Item(D::IDC_CAPTION))->text().toStdString(),
            "16 X 12 [3mm X 2mm]  150 dpi  ,1/1, 1/1 Repeat  ,Top-Down Masking");

  Click(*d, D::IDC_DEST_CHECK);
  EXPECT_TRUE(Enabled(*d, D::IDC_DEST_PATH));
  Click(*d, D::IDC_EXPAND_REDUCT);
  EXPECT_TRUE(Enabled(*d, D::IDC_EXPAND_EDIT));
  EXPECT_TRUE(Enabled(*d, D::IDC_EXPAND_STRIP));

  Click(*d, D::IDC_REPEAT);
  EXPECT_TRUE(Enabled(*d, D::IDC_TIMES_X));
  EXPECT_TRUE(Enabled(*d, D::IDC_PICTURE_Y));
  Type(*d, D::IDC_TIMES_X, "2.5");
  Type(*d, D::IDC_TIMES_Y, "1.7");
  EXPECT_DOUBLE_EQ(m.m_dTimesX, 2.5);
  EXPECT_EQ(m.m_Geo.outW, 40) << "the geometry follows a left Times edit";

  Click(*d, D::IDC_REPEAT_MASK);
  EXPECT_EQ(Text(*d, D::IDC_TIMES_X), "2");
  EXPECT_EQ(Text(*d, D::IDC_TIMES_Y), "1");
  EXPECT_TRUE(Enabled(*d, D::IDC_TIMES_X));
  EXPECT_FALSE(Enabled(*d, D::IDC_PICTURE_X));
  EXPECT_TRUE(Enabled(*d, D::IDC_TD_BLACK)) << "the source has top-down runs";
  EXPECT_FALSE(Enabled(*d, D::IDC_LR_BLACK)) << "and no left-right runs";
  EXPECT_TRUE(Checked(*d, D::IDC_LR_PICTURE));

  Click(*d, D::IDC_CROSS_DEFAULT);
  EXPECT_TRUE(Enabled(*d, 1401));
  EXPECT_FALSE(Enabled(*d, D::IDC_MORE));
  Click(*d, D::IDC_CROSS_SELF);
  EXPECT_FALSE(Enabled(*d, 1401));
  EXPECT_TRUE(Enabled(*d, D::IDC_MORE));
  Click(*d, D::IDC_CROSS_NONE);
  Click(*d, D::IDC_RESIZE_X);
  EXPECT_TRUE(Checked(*d, D::IDC_RESIZE_Y)) << "equal ratio";
  EXPECT_TRUE(Enabled(*d, D::IDC_MORE));

  Click(*d, D::IDC_SINGLE);
  EXPECT_FALSE(Enabled(*d, D::IDC_TIMES_X));
  EXPECT_EQ(Text(*d, D::IDC_TIMES_X), "1");

  Type(*d, D::IDC_DEST_PATH, QString::fromStdString(m_dir.File("film.bmp")));
  EXPECT_EQ(Text(*d, D::IDC_DEST_PATH).toStdString(), m_dir.File("film.tif"));

  Click(*d, D::IDC_RESET);
  EXPECT_FALSE(Checked(*d, D::IDC_DEST_CHECK));
  EXPECT_TRUE(Text(*d, D::IDC_DEST_PATH).isEmpty());
  EXPECT_FALSE(Checked(*d, D::IDC_EXPAND_REDUCT));
}

TEST_F(FilmDialogTest, StripClicksChangeColourStatesAndExpandValues)
{
  auto d = Open<CTransDialog>(m_source.get());
  CTransDlg& m = d->Model();
  QWidget* strip = d->Item(D::IDC_COLOR_STRIP);
  QWidget* expand = d->Item(D::IDC_EXPAND_STRIP);
  ASSERT_GT(strip->width(), 100);
  // A double-click on an unselected chip ends selected, on a selected one added.
  DoubleClick(strip, 0);
  EXPECT_EQ(m.m_anColorState[0], 1);
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(CellX(strip, 1), 10));
  DoubleClick(strip, 1);
  EXPECT_EQ(m.m_anColorState[1], -1);
  // A separator, a cell past the colours: nothing.
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(SeparatorX(strip, 2), 10));
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(CellX(strip, 5), 10));
  EXPECT_EQ(m.m_anColorState[2], 0);
  EXPECT_EQ(m.m_anColorState[5], 0);

  // Expand values answer only with "Expand/Reduct", taking the edit's value.
  QTest::mouseClick(expand, Qt::LeftButton, {}, QPoint(CellX(expand, 2), 10));
  EXPECT_EQ(m.m_anExpand[2], 0);
  Click(*d, D::IDC_EXPAND_REDUCT);
  qobject_cast<QLineEdit*>(d->Item(D::IDC_EXPAND_EDIT))->setText("-3");
  QTest::mouseClick(expand, Qt::LeftButton, {}, QPoint(CellX(expand, 2), 10));
  EXPECT_EQ(m.m_anExpand[2], -3);
  QTest::mouseClick(expand, Qt::LeftButton, {}, QPoint(CellX(expand, 2), 10));
  EXPECT_EQ(m.m_anExpand[2], 0);
  DoubleClick(expand, 1);
  EXPECT_EQ(m.m_anExpand[1], -3) << "a double-click is one button-down here";

  // A 1-bit source dims the colour group and ignores clicks.
  auto mono = MakeFilmSource({{0, 1, 1, 0}, {1, 0, 0, 1}}, 1, 1, 1);
  auto d1 = Open<CTransDialog>(mono.get());
  QWidget* strip1 = d1->Item(D::IDC_COLOR_STRIP);
  EXPECT_FALSE(strip1->isEnabled());
  EXPECT_FALSE(Enabled(*d1, D::IDC_EXPAND_REDUCT));
  QTest::mouseClick(strip1, Qt::LeftButton, {}, QPoint(CellX(strip1, 0), 10));
  EXPECT_EQ(d1->Model().m_anColorState[0], 0);
}

TEST_F(FilmDialogTest, OpeningRepairsAMissingSourceFileAndBigCross)
{
  WriteProfileInt("Trans", "CSource", 1);
  WriteProfileString("Trans", "SourceFile", m_dir.File("gone.pcx").c_str());
  WriteProfileInt("Trans", "CrossMode", CROSS_BIG_SMALL);
  CPaintContext& pc = g_paintContext;
  SetMark(pc.m_pBCrossBits, pc.m_nBCrossWidth, pc.m_nBCrossHeight, false);
  auto d = Open<CTransDialog>(m_source.get());
  EXPECT_FALSE(Checked(*d, D::IDC_SOURCE_CHECK));
  EXPECT_TRUE(Text(*d, D::IDC_SOURCE_PATH).isEmpty());
  EXPECT_TRUE(Checked(*d, D::IDC_CROSS_NONE));
  EXPECT_FALSE(Enabled(*d, D::IDC_CROSS_BIG_SMALL));
  EXPECT_TRUE(Enabled(*d, D::IDC_CROSS_SELF));

  // Without the cross every cross mode but None is off.
  SetMark(pc.m_pCrossBits, pc.m_nCrossWidth, pc.m_nCrossHeight, false);
  WriteProfileInt("Trans", "CrossMode", CROSS_DEFAULT);
  auto r = Open<CRasterDialog>(m_source.get());
  EXPECT_TRUE(Checked(*r, D::IDC_CROSS_NONE));
  for (int id : {int(D::IDC_CROSS_DEFAULT), int(D::IDC_CROSS_ROZID), 1401, int(D::IDC_CROSS_SELF)})
    EXPECT_FALSE(Enabled(*r, id)) << id;
}

TEST_F(FilmDialogTest, RunWritesEveryKeyAndEscKeepsTheDialogAndTheOldFilm)
{
  // Stored states of colours 7 and 12 and three self-defined points come back
  // on a run under the same keys.
  WriteProfileInt("Trans", "ColorsA7", -1);
  WriteProfileInt("Trans", "ColorsA12", 1);
  WriteProfileInt("Trans", "SelfCrossCount", 4);
  WriteProfileInt("Trans", "SelfCrossA3X", 77);
  const std::string dest = m_dir.File("film.tif");
  std::ofstream(dest, std::ios::binary) << "old film";
  auto d = Open<CTransDialog>(m_source.get());
  QWidget* strip = d->Item(D::IDC_COLOR_STRIP);
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(CellX(strip, 0), 10));
  Click(*d, D::IDC_DEST_CHECK);
  Type(*d, D::IDC_DEST_PATH, QString::fromStdString(dest));
  Click(*d, D::IDC_REPEAT);
  Type(*d, D::IDC_TIMES_X, "3");
  {
    CBoxes boxes; // the overwrite question answered, then User Break
    CEscAtStep esc(3);
    Click(*d, D::IDC_TRANS);
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], LoadString(IDS_USER_BREAK));
  }
  EXPECT_TRUE(d->isVisible());
  EXPECT_NE(d->result(), QDialog::Accepted);
  EXPECT_EQ(Text(*d, D::IDC_TIMES_X), "3");
  EXPECT_TRUE(Checked(*d, D::IDC_REPEAT));
  std::ifstream in(dest, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old film");
  EXPECT_EQ(GetProfileInt("Trans", "ColorsA0", 0), 1) << "settings are written before the run";
  EXPECT_EQ(GetProfileInt("Trans", "ColorsA7", 0), -1);
  EXPECT_EQ(GetProfileInt("Trans", "ColorsA12", 0), 1);
  EXPECT_EQ(GetProfileInt("Trans", "SelfCrossA3X", 0), 77);
  EXPECT_EQ(GetProfileString("Trans", "xRepeatTimes", ""), "3.000000");

  // Without Esc the film replaces the old one and the dialog closes.
  {
    CBoxes boxes;
    Click(*d, D::IDC_TRANS);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{LoadString(IDS_FILM_OVERWRITE)});
  }
  EXPECT_EQ(d->result(), QDialog::Accepted);
  CTiledImage film;
  film.LoadFile(dest.c_str());
  EXPECT_EQ(film.m_nBits, 1);
  EXPECT_EQ(film.m_nWidth, 48);
}

TEST_F(FilmDialogTest, RasterKeepsItsKeysInScreenAndStartsWithoutRepeatOk)
{
  WriteProfileInt("Trans", "ScreenWhole", 1);
  WriteProfileInt("Screen", "Blackness", 70);
  auto d = Open<CRasterDialog>(m_source.get());
  ASSERT_NE(d->Raster().m_pScreen, nullptr);
  EXPECT_EQ(d->Raster().m_pScreen, g_paintContext.m_pScreening);
  EXPECT_FALSE(Checked(*d, D::IDC_REPEAT_OK));
  EXPECT_EQ(Text(*d, D::IDC_BLACKNESS), "70");
  EXPECT_TRUE(Enabled(*d, D::IDC_BLACKNESS));
  EXPECT_EQ(d->Item(D::IDC_SMOOTH), nullptr);
  EXPECT_EQ(d->Item(D::IDC_ZOOM), nullptr);
  // The standard screen at 45 degrees: no "Repeat Ok"; at 0 degrees it may.
  g_paintContext.m_pScreening->m_nMethod = CScreening::METHOD_STANDARD;
  g_paintContext.m_pScreening->m_dAngle = 45;
  d->Refresh();
  EXPECT_FALSE(Enabled(*d, D::IDC_REPEAT_OK));
  g_paintContext.m_pScreening->m_dAngle = 0;
  d->Refresh();
  EXPECT_TRUE(Enabled(*d, D::IDC_REPEAT_OK));

  // A grey 8-bit design: no colour group.
  auto grey = Design();
  grey->m_nSepType = 0;
  auto g = Open<CRasterDialog>(grey.get());
  EXPECT_FALSE(Enabled(*g, D::IDC_COLOR_STRIP));
  EXPECT_FALSE(Enabled(*g, D::IDC_BLACKNESS));

  // Blackness out of range stops the run before anything is written.
  const std::string dest = m_dir.File("screened.tif");
  Click(*d, D::IDC_DEST_CHECK);
  Type(*d, D::IDC_DEST_PATH, QString::fromStdString(dest));
  qobject_cast<QLineEdit*>(d->Item(D::IDC_BLACKNESS))->setText("101");
  {
    CBoxes boxes;
    Click(*d, D::IDC_SCREEN);
    EXPECT_EQ(boxes.texts.size(), 1u);
  }
  EXPECT_EQ(GetProfileString("Screen", "SourceFile", "none"), "none");
  qobject_cast<QLineEdit*>(d->Item(D::IDC_BLACKNESS))->setText("60");
  QWidget* strip = d->Item(D::IDC_COLOR_STRIP);
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(CellX(strip, 1), 10));
  Click(*d, D::IDC_REPEAT_OK);
  {
    CBoxes boxes;
    Click(*d, D::IDC_SCREEN);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
  }
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(GetProfileInt("Screen", "Blackness", 0), 60);
  EXPECT_EQ(GetProfileInt("Trans", "ScreenWhole", 0), 1);
  EXPECT_EQ(GetProfileInt("Trans", "ColorsA1", 0), 1);
  EXPECT_TRUE(std::filesystem::exists(dest));
}

TEST_F(FilmDialogTest, ArrowsStepFromTheStoredValue)
{
  WriteProfileInt("Trans", "ErPixel", 5);
  WriteProfileInt("Trans", "Zoom", 3);
  auto d = Open<CTransDialog>(m_source.get());
  qobject_cast<QSpinBox*>(d->Item(D::IDC_EXPAND_SPIN))->stepUp();
  EXPECT_EQ(Text(*d, D::IDC_EXPAND_EDIT), "6");
  qobject_cast<QSpinBox*>(d->Item(D::IDC_ZOOM_SPIN))->stepDown();
  EXPECT_EQ(Text(*d, D::IDC_ZOOM), "2");
  EXPECT_EQ(d->Model().m_nZoom, 2);
}

TEST_F(FilmDialogTest, TickingRasterSourceLoadsTheStoredPath)
{
  // Raster's stored path, not ticked when the window opened, loads on the tick.
  const std::string path = m_dir.File("stored.pcx");
  {
    auto file = MakeColorSource({{0, 1, 0, 1, 0}, {1, 0, 1, 0, 1}}, 2);
    CImageFile writer;
    writer.m_bShowProgress = FALSE;
    writer.Save(path.c_str(), file.get(), 0);
  }
  WriteProfileString("Screen", "SourceFile", path.c_str());
  auto r = Open<CRasterDialog>(m_source.get());
  ASSERT_FALSE(Checked(*r, D::IDC_SOURCE_CHECK));
  Click(*r, D::IDC_SOURCE_CHECK);
  ASSERT_NE(r->Raster().GetSource(), nullptr);
  EXPECT_EQ(r->Raster().GetSource()->m_nWidth, 5);
}

TEST_F(FilmDialogTest, SourceFileListOffersNoZufAndKeepsTheStoredTypeMeaning)
{
  // Stored indices count a first .zuf entry: Trans 3 is TIFF, Raster 2 PCX,
  // 1 (the .zuf entry) now shows every type.
  struct CASE
  {
    bool raster;
    int stored;
    QString shown;
  } cases[] = {
    {false, 3, "TIFF Files (*.tif)"}, {false, 1, "All Type (*.pcx *.tif)"}, {true, 2, "PCX Files (*.pcx)"},
    {true, 1, "All Type (*.pcx)"},
  };
  for (const CASE& c : cases)
  {
    WriteProfileInt(c.raster ? "Screen" : "Trans", "OpenSourceFileType", c.stored);
    std::unique_ptr<D> d;
    if (c.raster)
      d = Open<CRasterDialog>(m_source.get());
    else
      d = Open<CTransDialog>(m_source.get());
    QStringList filters;
    QString selected;
    BrowseSource(*d, [&](QFileDialog* box) { filters = box->nameFilters(), selected = box->selectedNameFilter(); });
    EXPECT_FALSE(filters.join(" ").contains("zuf", Qt::CaseInsensitive)) << filters.join(" | ").toStdString();
    EXPECT_EQ(selected, c.shown) << c.stored;
    EXPECT_EQ(d->Model().m_nOpenSourceFileType, c.stored);
  }
}

// The source file dialog of both windows in English and Chinese, saved to
// the folder ORVO_SHOT_DIR names, when it is set.
TEST_F(FilmDialogTest, SourceFileDialogScreenshots)
{
  const char* folder = PictureFolder();
  if (!folder)
    GTEST_SKIP() << "ORVO_SHOT_DIR is not set";
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED})
    for (bool raster : {false, true})
    {
      SetStringLanguage(language);
      std::unique_ptr<D> d;
      if (raster)
        d = Open<CRasterDialog>(m_source.get());
      else
        d = Open<CTransDialog>(m_source.get());
      const QString name = QString("%1/%2_source_%3.png")
                             .arg(folder, raster ? "raster" : "trans", language == LANGUAGE_ENGLISH ? "en" : "zhCN");
      BrowseSource(*d, [&](QFileDialog* box) { box->grab().save(name); });
    }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

TEST_F(FilmDialogTest, SandRunGivesThePreviewItsOwnMatrixBack)
{
  auto d = Open<CRasterDialog>(m_source.get());
  CScreening* screen = g_paintContext.m_pScreening;
  screen->m_nMethod = CScreening::METHOD_SAND;
  screen->Generate(0);
  const int previewWidth = screen->m_nMatrixWidth;
  Click(*d, D::IDC_DEST_CHECK);
  Type(*d, D::IDC_DEST_PATH, QString::fromStdString(m_dir.File("sand.tif")));
  QWidget* strip = d->Item(D::IDC_COLOR_STRIP);
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(CellX(strip, 1), 10));
  {
    CBoxes boxes;
    Click(*d, D::IDC_SCREEN);
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
  }
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_TRUE(screen->m_bMatrixReady);
  EXPECT_EQ(screen->m_nMatrixWidth, previewWidth);
}

// The layout of both dialogs with a source loaded, kept as images in
// tests/halftone_gui/golden and compared coarsely so that other fonts pass;
// ORVO_UPDATE_GOLDEN=1 writes them anew (look at them before committing).
TEST_F(FilmDialogTest, LayoutWithASourceMatchesItsGolden)
{
  const auto chips = [](D& d) {
    d.Model().m_anColorState[0] = 1;
    d.Model().m_anColorState[2] = -1;
    d.Model().m_bExpandReduct = TRUE;
    d.Model().m_anExpand[1] = 4;
    d.UpdateData(FALSE);
    d.Refresh();
  };
  const auto check = [](D& d, const char* name) {
    d.resize(760, 560);
    QApplication::processEvents();
    const QImage shot = d.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::string path = SourceRoot() + "/tests/halftone_gui/golden/" + name + ".png";
    if (std::getenv("ORVO_UPDATE_GOLDEN"))
    {
      ASSERT_TRUE(shot.save(QString::fromStdString(path)));
    }
    const QImage golden = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(golden.isNull()) << path;
    ASSERT_EQ(golden.size(), shot.size());
    EXPECT_LT(DifferingBlockShare(shot, golden), 0.03) << name;
  };
  auto t = Open<CTransDialog>(m_source.get());
  chips(*t);
  check(*t, "trans_251");
  auto r = Open<CRasterDialog>(m_source.get());
  chips(*r);
  check(*r, "raster_259");

  ShotInEachLanguage("trans_251", [&] {
    auto d = Open<CTransDialog>(m_source.get());
    chips(*d);
    return d;
  });
  ShotInEachLanguage("raster_259", [&] {
    auto d = Open<CRasterDialog>(m_source.get());
    chips(*d);
    return d;
  });
}

} // namespace
