// Dialog 266 offscreen: enabling and the info text, ".tif" forced on the
// result path, the checks of Apply in order, the source file's header
// checks, the result written as the engine builds it with the profile's
// numbers in the C locale, and a failed Apply that leaves an existing
// result file as it was. Screenshots go to the folder ORVO_SHOT_DIR names, when it is set.
#include "adjust/BowSkew.h"
#include "adjust/gui/LaTuoLaXieDlg.h"
#include "fileio/ImageFile.h"
#include "imaging/TiledImage.h"
#include "platform/core/Profile.h"
#include "platform/core/StringIds.h"
#include "platform/core/StringTable.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/tools/ToolHarness.h"
#include "tests/support/tools/gui/ToolDialogs.h"
#include "tests/support/LanguagePictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace
{

// Drives the bow and skew dialog without a user: controls are set and clicked in code, message
// boxes are recorded by m_dialogs, and files go to the bench's folder. The helpers make a random
// 1-bit layer, write it as a TIFF and read a file's raw bytes. The tests follow the dialog from
// its enabling through the choice of source, layer or file, to Apply, whose result is compared
// with an image built directly by the engine calls. Apply stores its settings in the profile, so a
// dialog opened later in the same test starts from them.
std::unique_ptr<CTiledImage> OneBitLayer(int w, int h, int dpi)
{
  auto image = std::make_unique<CTiledImage>();
  image->AllocateTiles(w, h, 1, 4, 0, 0);
  image->m_nDpi = dpi;
  // The fixed seed gives the same pixels on each run, so two layers of one size are equal.
  std::mt19937 rng(11);
  // Eight pixels to a byte, rounded up: 70 pixels take 9 bytes, and the 2 spare bits of the last
  // one get random values too.
  std::vector<BYTE> row((w + 7) / 8);
  for (int y = 0; y < h; ++y)
  {
    for (BYTE& b : row)
      b = static_cast<BYTE>(rng());
    image->WriteRowBits(row.data(), y);
  }
  return image;
}

// Reads in binary, so two files compare byte for byte. A file that cannot be opened gives an empty
// string.
std::string Bytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Ticks or clears a check box as a click would.
void Tick(QCheckBox* box, bool on)
{
  // click() flips the box, so it must be skipped when the state is already right. Unlike
  // setChecked it also emits clicked.
  if (box->isChecked() != on)
    box->click();
}

// sendEvent delivers at once, so the dialog's reaction to the lost focus is complete on return.
// Setting a field's text does not cause this event.
void LoseFocus(QWidget* w)
{
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(w, &out);
}

class LaTuoLaXieDlgTest : public ::testing::Test
{
protected:
  void TearDown() override { SetStringLanguage(LANGUAGE_ENGLISH); }
  std::string Path(const char* name) const { return m_bench.Folder() + "/" + name; }
  std::string SaveTiff(CTiledImage& image, const char* name)
  {
    CImageFile file;
    file.Save(Path(name).c_str(), &image, IMAGEFILE_TIFF);
    return Path(name);
  }
  static void Shot(QWidget& w, const char* name)
  {
    if (!PictureFolder())
      return;
    static const char* const kLang[] = {"en", "zh_CN", "zh_TW"};
    w.adjustSize();
    // The language number is the index into kLang, so the order there must follow the LANGUAGE_
    // constants.
    w.grab().save(PicturePath(QString("%1_%2").arg(name, kLang[GetStringLanguage()])));
  }
  CToolBench m_bench;
  CToolDialogs m_dialogs;
};

TEST_F(LaTuoLaXieDlgTest, EnablingInfoTextAndTheTifExtension)
{
  auto layer = OneBitLayer(600, 300, 300);
  for (int lang : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    SetStringLanguage(lang);
    CLaTuoLaXieDlg dlg;
    dlg.SetActiveLayer(layer.get());
    dlg.OnInitDialog();
    dlg.show();
    Shot(dlg, "dialog266");
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
  CLaTuoLaXieDlg dlg;
  dlg.SetActiveLayer(layer.get());
  dlg.OnInitDialog();
  // 600 x 300 at 300 dpi: 50.8 mm and 25.4 mm, rounded half up.
  EXPECT_EQ(dlg.m_pInfo->text().toStdString(), "600 X 300 [51mm X 25mm]  300 dpi");
  // The active layer is the source at first, so the file field is off. The result box starts
  // unticked, which keeps its browse button off.
  EXPECT_FALSE(dlg.m_pSourceFile->isEnabled());
  EXPECT_FALSE(dlg.m_pBrowseDest->isEnabled());
  EXPECT_TRUE(dlg.m_pDistance->isEnabled());
  EXPECT_FALSE(dlg.m_pDegree->isEnabled());
  // Distance and angle exclude each other: the choice enables one field and disables the other.
  dlg.m_pByAngle->click();
  EXPECT_FALSE(dlg.m_pDistance->isEnabled());
  EXPECT_TRUE(dlg.m_pDegree->isEnabled());
  dlg.m_pDestCheck->click();
  EXPECT_TRUE(dlg.m_pDestFile->isEnabled());
  EXPECT_TRUE(dlg.m_pBrowseDest->isEnabled());
  // The source switch without a loaded file leaves no source.
  dlg.m_pSourceCheck->click();
  EXPECT_TRUE(dlg.m_pSourceFile->isEnabled());
  // Ticking the box moves the source from the layer to the file, and the layer is no fallback
  // while no header is loaded.
  EXPECT_EQ(dlg.CurrentSource(), nullptr);
  EXPECT_TRUE(dlg.m_pInfo->text().isEmpty());

  // The dot in run.1 belongs to the folder. The extension is looked for in the file name alone:
  // out.bmp becomes out.tif, and the bare out gets .tif added.
  dlg.m_pDestFile->setText("/data/run.1/out.bmp");
  LoseFocus(dlg.m_pDestFile);
  EXPECT_EQ(dlg.m_pDestFile->text().toStdString(), "/data/run.1/out.tif");
  dlg.m_pDestFile->setText("/data/run.1/out");
  LoseFocus(dlg.m_pDestFile);
  EXPECT_EQ(dlg.m_pDestFile->text().toStdString(), "/data/run.1/out.tif");
  // Takes the place of the file chooser: open is false when a result path is asked for, and TRUE
  // means that one was picked. The picked path gets .tif without a focus change.
  dlg.m_choosePath = [](bool open, std::string* path) {
    EXPECT_FALSE(open);
    *path = "/x/y.pcx";
    return TRUE;
  };
  dlg.m_pBrowseDest->click();
  EXPECT_EQ(dlg.m_pDestFile->text().toStdString(), "/x/y.tif");
}

TEST_F(LaTuoLaXieDlgTest, ApplyChecksInOrder)
{
  auto layer = OneBitLayer(100, 40, 300);
  struct Case
  {
    const char* name;
    bool source;
    const char* zoom;
    bool byAngle;
    const char* amount;
    bool dest;
    const char* destPath;
    std::vector<std::string> boxes;
  };
  // The range box does not end the Apply, so a zoom of 9 gives a second box. Without a source that
  // box is about the source, which shows that the source is checked before the zoom.
  const Case cases[] = {
    // The field's own range check speaks first, as the data exchange does.
    {"no source", false, "9", false, "10", true, "", {"Please enter an integer between 1 and 8.", "Source File  must be specified"}},
    {"zoom 9", true, "9", false, "10", true, "", {"Please enter an integer between 1 and 8.", "Zoom Time Error(1-8)"}},
    {"angle 0", true, "1", true, "0", true, "", {"Please specify correct length"}},
    {"angle -5", true, "1", true, "-5", true, "", {"Please specify correct length"}},
    {"no dest file", true, "1", false, "10", true, "", {"No Dest File Specified"}},
    {"not a TIFF path", true, "1", false, "10", true, "out.bmp", {"FILE TYPE ERROR"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_dialogs.m_boxes.clear();
    CLaTuoLaXieDlg dlg;
    dlg.SetActiveLayer(c.source ? layer.get() : nullptr);
    dlg.OnInitDialog();
    dlg.m_pZoom->setText(c.zoom);
    (c.byAngle ? dlg.m_pByAngle : dlg.m_pByDistance)->click();
    (c.byAngle ? dlg.m_pDegree : dlg.m_pDistance)->setText(c.amount);
    Tick(dlg.m_pDestCheck, c.dest);
    // The text is set without a loss of focus, so out.bmp is not turned into out.tif and reaches
    // the file type check.
    dlg.m_pDestFile->setText(*c.destPath ? QString::fromStdString(Path(c.destPath)) : QString());
    dlg.m_pApply->click();
    EXPECT_EQ(m_dialogs.BoxTexts(), c.boxes);
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(std::filesystem::exists(Path("out.bmp")));
  }
}

TEST_F(LaTuoLaXieDlgTest, SourceFileHeaderIsCheckedWhenLoaded)
{
  auto layer = OneBitLayer(64, 20, 200);
  const std::string tif = SaveTiff(*layer, "one.tif");
  CTiledImage grey;
  grey.Create(64, 20, 8, 0xFFFFFF);
  const std::string greyTif = SaveTiff(grey, "grey.tif");
  CImageFile bmp;
  bmp.Save(Path("one.bmp").c_str(), layer.get(), IMAGEFILE_BMP);

  CLaTuoLaXieDlg dlg;
  dlg.OnInitDialog();
  dlg.m_pSourceCheck->click();
  // Each file breaks one condition: the grey one is a TIFF but has 8 bits, the other has 1 bit but
  // is a BMP.
  for (const std::string& bad : {greyTif, Path("one.bmp")})
  {
    m_dialogs.m_boxes.clear();
    dlg.LoadSourceHeader(bad);
    EXPECT_EQ(m_dialogs.BoxTexts(), std::vector<std::string>{"Only Support Tiff Format 1-bit B/W Image"}) << bad;
    EXPECT_EQ(dlg.CurrentSource(), nullptr);
  }
  dlg.m_pSourceFile->setText(QString::fromStdString(tif));
  LoseFocus(dlg.m_pSourceFile);
  ASSERT_NE(dlg.CurrentSource(), nullptr);
  EXPECT_EQ(dlg.CurrentSource(), dlg.HeaderImage());
  // 64 pixels at 200 dpi are 8.13 mm and 20 pixels 2.54 mm, rounded to 8 and 3.
  EXPECT_EQ(dlg.m_pInfo->text().toStdString(), "64 X 20 [8mm X 3mm]  200 dpi");
  // A file the header reader cannot read keeps what was loaded.
  m_dialogs.m_boxes.clear();
  dlg.LoadSourceHeader(Path("missing.tif"));
  EXPECT_EQ(m_dialogs.m_boxes.size(), 1u);
  EXPECT_EQ(dlg.CurrentSource(), dlg.HeaderImage());
}

TEST_F(LaTuoLaXieDlgTest, ApplyWritesTheBuiltImageAndTheProfile)
{
  // With a decimal comma in force, 1.5 must still be read as one and a half and stored with a
  // point.
  CCommaLocale comma;
  auto layer = OneBitLayer(70, 30, 254);
  const std::string src = SaveTiff(*layer, "src.tif");
  for (bool fromFile : {false, true})
  {
    SCOPED_TRACE(fromFile ? "streamed source" : "layer source");
    // Removed first, so the file read back below can come from this pass alone.
    std::filesystem::remove(Path("out.tif"));
    CLaTuoLaXieDlg dlg;
    dlg.SetActiveLayer(layer.get());
    dlg.OnInitDialog();
    // The second pass opens with the profile of the first, so the box is set to a state instead of
    // being clicked blindly.
    Tick(dlg.m_pSourceCheck, fromFile);
    if (fromFile)
      dlg.LoadSourceHeader(src);
    dlg.m_pSkew->click();
    dlg.m_pZoom->setText("2");
    dlg.m_pDistance->setText("1.5");
    Tick(dlg.m_pDestCheck, true);
    dlg.m_pDestFile->setText(QString::fromStdString(Path("out.tif")));
    dlg.m_pApply->click();
    EXPECT_TRUE(m_dialogs.m_boxes.empty()) << m_dialogs.BoxTexts().front();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    // The expected image is built from the layer in both passes, so the streamed source must give
    // the same pixels as the layer.
    BOWSKEWPARAMS params;
    params.nOperator = BOWSKEW_SKEW;
    params.dDistance = 1.5;
    params.nZoom = 2;
    BOWSKEWPLAN plan;
    ASSERT_EQ(PlanBowSkew(params, 70, 30, 254, &plan), 0);
    auto expected = BuildBowSkewFromLayer(layer.get(), plan);
    CTiledImage written;
    CImageFile reader;
    reader.Load(Path("out.tif").c_str(), &written, 0);
    ASSERT_EQ(written.m_nWidth, expected->m_nWidth);
    ASSERT_EQ(written.m_nHeight, expected->m_nHeight);
    // Zoom 2 doubles the resolution with the size: 254 dpi becomes 508.
    EXPECT_EQ(written.m_nDpi, 508);
    std::vector<BYTE> a(written.m_nWidth), b(written.m_nWidth);
    for (int y = 0; y < written.m_nHeight; ++y)
    {
      written.ReadRow(a.data(), y);
      expected->ReadRow(b.data(), y);
      ASSERT_EQ(a, b) << "row " << y;
    }
  }
  // Both amounts are stored with six decimals, the unused angle as well. CSource and SourceFile
  // come from the second pass, which read the file.
  EXPECT_EQ(GetProfileString("LaTuoLaXie", "distance", ""), "1.500000");
  EXPECT_EQ(GetProfileString("LaTuoLaXie", "Degree", ""), "0.000000");
  EXPECT_EQ(GetProfileInt("LaTuoLaXie", "Zoom", 0), 2u);
  EXPECT_EQ(GetProfileInt("LaTuoLaXie", "LaTuo", 0), 1u);
  EXPECT_EQ(GetProfileInt("LaTuoLaXie", "CSource", 0), 1u);
  EXPECT_EQ(GetProfileString("LaTuoLaXie", "SourceFile", ""), src);
  // The next opening starts from what Apply wrote.
  CLaTuoLaXieDlg again;
  again.SetActiveLayer(layer.get());
  again.OnInitDialog();
  // The restored source switch has precedence over the active layer, which is set here too.
  EXPECT_EQ(again.CurrentSource(), again.HeaderImage());
  EXPECT_TRUE(again.m_pSkew->isChecked());
  EXPECT_EQ(again.m_pZoom->text(), "2");
}

TEST_F(LaTuoLaXieDlgTest, FailedApplyLeavesAnExistingResultFileAlone)
{
  auto layer = OneBitLayer(70, 30, 254);
  const std::string out = Path("out.tif");
  {
    // The inner block closes the stream, so the old content is on disk before Apply runs.
    std::ofstream keep(out, std::ios::binary);
    keep << "an older result";
  }
  const std::string before = Bytes(out);
  // Esc in the column pass.
  m_bench.Progress().m_nEscAt = 2;
  CLaTuoLaXieDlg dlg;
  dlg.SetActiveLayer(layer.get());
  dlg.OnInitDialog();
  Tick(dlg.m_pDestCheck, true);
  dlg.m_pDestFile->setText(QString::fromStdString(out));
  dlg.m_pApply->click();
  EXPECT_EQ(m_dialogs.BoxTexts(), std::vector<std::string>{"User Break"});
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(Bytes(out), before);
  // Without a result file the result would open as a new design; with no
  // document made the user is told.
  m_bench.Progress().m_nEscAt = 0;
  m_dialogs.m_boxes.clear();
  // The same dialog is used again: a failed Apply leaves it open and ready for another try.
  Tick(dlg.m_pDestCheck, false);
  dlg.m_pApply->click();
  EXPECT_EQ(m_dialogs.BoxTexts(), std::vector<std::string>{"Scan failure"});
}

TEST_F(LaTuoLaXieDlgTest, EscAtAnyStepOfBuildOrSaveLeavesTheResultFileAndNoTemporary)
{
  auto layer = OneBitLayer(70, 30, 254);
  // A folder of its own, so that the listing below shows nothing but what Apply left there.
  const std::filesystem::path folder = Path("results");
  std::filesystem::create_directories(folder);
  const std::string out = (folder / "out.tif").string();
  // Runs one Apply with a new dialog and returns the number of progress steps it took. The step
  // count is set back first because the bench keeps it between runs; an escAt of 0 means no Esc.
  const auto apply = [&](int escAt) {
    m_bench.Progress().m_nEscAt = escAt;
    m_bench.Progress().m_nSteps = 0;
    m_dialogs.m_boxes.clear();
    CLaTuoLaXieDlg dlg;
    dlg.SetActiveLayer(layer.get());
    dlg.OnInitDialog();
    Tick(dlg.m_pDestCheck, true);
    dlg.m_pDestFile->setText(QString::fromStdString(out));
    dlg.m_pApply->click();
    return m_bench.Progress().m_nSteps;
  };
  // A whole Apply: the steps of the build and of the save.
  const int steps = apply(0);
  // The loop below takes its range from this count, so a count that is too low would leave it
  // little or nothing to test.
  ASSERT_GT(steps, 2);
  const std::string written = Bytes(out);
  // The last step is included: even there an Esc must keep the old file.
  for (int k = 1; k <= steps; ++k)
  {
    SCOPED_TRACE("Esc at step " + std::to_string(k));
    {
      std::ofstream keep(out, std::ios::binary | std::ios::trunc);
      keep << "an older result";
    }
    apply(k);
    EXPECT_EQ(m_dialogs.BoxTexts(), std::vector<std::string>{"User Break"});
    EXPECT_EQ(Bytes(out), "an older result");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    // The old result must be the sole entry, so a temporary file left by the save would show up
    // here.
    EXPECT_EQ(names, std::vector<std::string>{"out.tif"});
  }
  m_bench.Progress().m_nEscAt = 0;
  apply(0);
  // After all the broken runs a whole Apply gives the same bytes as the first one, so they left
  // nothing behind that changes the result.
  EXPECT_EQ(Bytes(out), written);
}

} // namespace
