// Trans (32948) and Raster (32958) from the main menu on a colour-set PCX
// design, as a user runs them: the films they write to a file and open as a
// new design are the generators' own films for the same settings, and
// Raster's "Set Parameter" hands its screen to the paint context.
#include "halftone/gui/FilmDialog.h"
#include "halftone/gui/HalftoneDialogs.h"
#include "halftone/gui/ScreenParamDlg.h"

#include "imaging/PaintContext.h"
#include "tests/shell/DesignFixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace {

using D = CFilmDialog;

// Fixture for the two film commands. A test opens the colour-set design, plays the user inside the
// command's dialog through the modal hook, then gives the same settings straight to a CTransDlg or
// CRasterDlg and compares the two films pixel by pixel.
class FilmMenuTest : public DesignFixture
{
protected:
  void SetUp() override
  {
    DesignFixture::SetUp();
    // A failed ASSERT leaves SetUp here, so the dialogs are installed only on a program that has
    // started.
    ASSERT_TRUE(Start());
    InstallHalftoneDialogs();
  }
  void TearDown() override
  {
    RemoveHalftoneDialogs();
    CPaintContext& pc = g_paintContext;
    // The preview may point at the same screening as m_pScreening, so it is cleared before the
    // delete. The paint context is global, and whatever stays in it would reach the next test.
    pc.m_pPreviewScreening = nullptr;
    delete pc.m_pScreening;
    pc.m_pScreening = nullptr;
    DesignFixture::TearDown();
  }

  // A 24 x 18 design of three colours (palette 10, 12, 14) and paper, 150
  // dpi, half-drop 1/1, saved as PCX and opened.
  COstrelDoc* OpenColourSetDesign()
  {
    auto img = std::make_unique<CTiledImage>();
    img->Create(24, 18, 8, 255);
    img->m_nDpi = 150;
    img->m_nRepeatType = 1;
    img->m_nSepType = 1;
    img->m_nSepColors = 3;
    for (int j = 0; j < 3; ++j)
    {
      img->m_aSepRange[j] = SEPRANGE{10 + 2 * j, 2};
      // RGBQUAD lists blue, green, red. For j = 1 the entry is 12, with blue 60, green 40 and red
      // 150. Only the first entry of each range is given a colour.
      img->m_pPalette[10 + 2 * j] = RGBQUAD{static_cast<BYTE>(60 * j), 40, static_cast<BYTE>(200 - 50 * j), 0};
    }
    std::vector<BYTE> row(24);
    for (int y = 0; y < 18; ++y)
    {
      for (int x = 0; x < 24; ++x)
      {
        // Diagonal steps of blocks 5 wide and 4 high. Pixel (5, 0) gives 1 and so index 12, while
        // (12, 5) gives 2 + 1 = 3, which is paper, 255.
        const int c = (x / 5 + y / 4) % 4;
        row[x] = c == 3 ? 255 : static_cast<BYTE>(10 + 2 * c);
      }
      img->WriteRow(row.data(), y);
    }
    WriteImage(Path("design.pcx"), img.get());
    COstrelDoc* doc = Open(Path("design.pcx"));
    QApplication::processEvents();
    return doc;
  }

  // The user's choices: colours 1 and 3 (picked, or kept from the last
  // run), Repeat twice across, the film to dest or, with dest empty, to a new
  // design.
  static void Choose(D& d, const std::string& dest, bool pick = true)
  {
    QWidget* strip = d.Item(D::IDC_COLOR_STRIP);
    // The strip is taken as 20 equal cells and the click lands in the middle of one. With w = 200,
    // cell 0 is hit at x = 5 and cell 2 at x = 25.
    const int w = strip->width() - 1;
    for (int cell : {0, 2})
      if (pick)
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint((cell * w / 20 + (cell + 1) * w / 20) / 2, 10));
    Click(d, D::IDC_REPEAT);
    Type(d, D::IDC_TIMES_X, "2");
    Click(d, D::IDC_CROSS_DEFAULT);
    if (!dest.empty())
    {
      Click(d, D::IDC_DEST_CHECK);
      Type(d, D::IDC_DEST_PATH, QString::fromStdString(dest));
    }
  }
  // The same choices as Choose makes, written straight into the fields. The two must change
  // together, or the tests would compare films of different settings.
  static void Configure(CTransDlg& g, const std::string& dest)
  {
    g.m_anColorState[0] = g.m_anColorState[2] = 1;
    g.m_nOperateMode = FILM_REPEAT;
    g.m_dTimesX = 2;
    g.m_nCrossMode = CROSS_DEFAULT;
    g.m_bDestFile = !dest.empty();
    g.m_strDestFile = dest;
  }
  static void Click(const D& d, int id)
  {
    auto* b = qobject_cast<QAbstractButton*>(d.Item(id));
    // Clicks near the left edge, where a check box or radio button has its indicator. The middle
    // of a wide button can lie beyond its text, where Qt takes no click.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  static void Type(const D& d, int id, const QString& text)
  {
    auto* edit = qobject_cast<QLineEdit*>(d.Item(id));
    edit->setText(text);
    // setText does not emit editingFinished, which a user causes by leaving the field, so it is
    // emitted by hand.
    emit edit->editingFinished();
  }

  // Runs the menu command with script playing the user in its dialog.
  void RunMenu(UINT id, std::function<void(D&)> script)
  {
    // The hook stands in for the modal loop: it shows the dialog, lets the script act and turns
    // the dialog's result into IDOK or IDCANCEL.
    SetModalDialogHook([script](QDialog* dialog) {
      auto* d = dynamic_cast<D*>(dialog);
      // An ASSERT cannot be used in a lambda that returns a value, so the check is an EXPECT
      // followed by an explicit return.
      EXPECT_NE(d, nullptr);
      if (!d)
        return IDCANCEL;
      d->show();
      QApplication::processEvents();
      script(*d);
      return d->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    Menu(id);
    // The scripts capture the tests' locals by reference, so the hook must not outlast the
    // command.
    SetModalDialogHook({});
  }

  std::vector<BYTE> HeadlessFile(CTransDlg& g, CTiledImage* layer, const std::string& name)
  {
    Configure(g, Path(name));
    EXPECT_TRUE(g.Run([] { return true; }, nullptr));
    return PixelsOfFile(Path(name));
  }
  // Takes over the image the generator hands to the callback and returns its pixels, or an empty
  // vector if none was made.
  std::vector<BYTE> HeadlessImage(CTransDlg& g)
  {
    Configure(g, "");
    std::unique_ptr<CTiledImage> made;
    EXPECT_TRUE(g.Run(nullptr, [&](std::unique_ptr<CTiledImage> image) {
      made = std::move(image);
      return true;
    }));
    return made ? Pixels(made.get()) : std::vector<BYTE>();
  }
};

TEST_F(FilmMenuTest, TransToAFileAndToANewDesignGivesTheGeneratorsFilms)
{
  COstrelDoc* doc = OpenColourSetDesign();
  ASSERT_NE(doc, nullptr);
  CTiledImage* layer = doc->GetActiveLayer();
  ASSERT_EQ(layer->m_nSepType, 1) << "the PCX keeps its colour set";

  const std::string dest = Path("film.tif");
  RunMenu(32948, [&](D& d) {
    ASSERT_FALSE(d.IsRaster());
    Choose(d, dest);
    Click(d, D::IDC_TRANS);
  });
  EXPECT_TRUE(m_boxes.empty());
  CTransDlg g;
  g.SetDocumentSource(layer);
  const std::vector<BYTE> headless = HeadlessFile(g, layer, "headless.tif");
  // Two empty results would compare equal, so the reference film must hold something first.
  ASSERT_FALSE(headless.empty());
  EXPECT_EQ(PixelsOfFile(dest), headless);

  const size_t before = Designs().size();
  RunMenu(32948, [&](D& d) {
    Click(d, D::IDC_DEST_CHECK); // the last run's settings: a file; a new design now
    // Choose leaves the destination check alone when dest is empty, which is why the script clicks
    // it beforehand.
    Choose(d, "", false);
    Click(d, D::IDC_TRANS);
  });
  // The streamed text is evaluated only when the check fails, so front() is read only when there
  // is a box.
  EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text;
  ASSERT_EQ(Designs().size(), before + 1);
  auto* made = dynamic_cast<COstrelDoc*>(Designs().back());
  ASSERT_NE(made, nullptr);
  CTransDlg g2;
  g2.SetDocumentSource(layer);
  EXPECT_EQ(Pixels(made->GetActiveLayer()), HeadlessImage(g2));
  EXPECT_EQ(made->GetActiveLayer()->m_nBits, 1);
}

TEST_F(FilmMenuTest, RasterWithSetParameterGivesTheGeneratorsFilm)
{
  COstrelDoc* doc = OpenColourSetDesign();
  ASSERT_NE(doc, nullptr);
  CTiledImage* layer = doc->GetActiveLayer();
  const std::string dest = Path("screened.tif");
  int parameterDialogs = 0;
  // One hook serves both dialogs. The click on Set Parameter opens the second dialog while the
  // hook is still running for the first, so the hook is entered again from inside itself.
  SetModalDialogHook([&](QDialog* dialog) {
    if (auto* p = dynamic_cast<CScreenParamDlg*>(dialog))
    {
      ++parameterDialogs;
      EXPECT_EQ(p->m_params.nDpiIn, 150) << "the source's resolution";
      p->m_params.dLpi = 30;
      p->m_params.nMethod = CScreening::METHOD_STANDARD;
      p->m_params.dAngle = 0;
      // Called again after the parameters are changed, to bring the dialog in line with them
      // before Ok is clicked.
      p->OnInitDialog();
      QTest::mouseClick(qobject_cast<QAbstractButton*>(p->Item(CScreenParamDlg::IDC_OK)), Qt::LeftButton);
      return p->result() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    auto* d = dynamic_cast<D*>(dialog);
    EXPECT_TRUE(d && d->IsRaster());
    if (!d)
      return IDCANCEL;
    d->show();
    QApplication::processEvents();
    Click(*d, D::IDC_SET_PARAMETER);
    EXPECT_TRUE(d->Item(D::IDC_REPEAT_OK)->isEnabled()) << "the new screen is not rotated";
    Choose(*d, dest);
    Click(*d, D::IDC_SCREEN);
    return d->result() == QDialog::Accepted ? IDOK : IDCANCEL;
  });
  Menu(32958);
  SetModalDialogHook({});
  EXPECT_EQ(parameterDialogs, 1);
  EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().text;
  CScreening* screen = g_paintContext.m_pScreening;
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->m_dLpi, 30);

  CRasterDlg g;
  g.SetDocumentSource(layer);
  // The reference film uses the very screen the paint context received, so equal pixels tie that
  // screen to the film the menu command wrote.
  g.m_pScreen = screen;
  g.m_nBlackness = 50;
  const std::vector<BYTE> headless = HeadlessFile(g, layer, "headless.tif");
  ASSERT_FALSE(headless.empty());
  EXPECT_EQ(PixelsOfFile(dest), headless);
}

} // namespace
