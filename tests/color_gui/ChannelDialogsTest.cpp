// The channel adjust and density adjust dialogs: profile keys, the lock, the
// readouts, the curve file with its failures.
#include "color/gui/ChannelAdjustDlg.h"
#include "color/gui/DensityAdjustDlg.h"
#include "color/gui/ManualInkMeasureDlg.h"
#include "imaging/AppState.h"
#include "imaging/PaintHost.h"
#include "tests/color_gui/ColorGuiFixture.h"
#include "workbench/MyFileDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <fstream>

namespace {

// Each test sets a dialog up by hand in a fixed order: section or curve file first, then
// OnInitDialog, then changes to the controls, then OK or Cancel. Results are checked in the
// profile, in the curve file on disk and in the texts of the message boxes. The fixture's answers
// are taken from the front, one per file choice, while choices and boxes keep growing through a
// test, so their sizes count everything asked or shown since it began.
std::string ReadText(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string IdentityText()
{
  // The channel count comes first, then for each channel its point count and one tab-separated x
  // and y per line. The y value falls from 100 to 0 as x rises, so an unbent curve passes through
  // 50, 50. The comparison is byte for byte, line ends included.
  std::string t = "5\r\n";
  for (int i = 0; i < 5; ++i)
    t += "3\r\n0\t100\r\n50\t50\r\n100\t0\r\n";
  return t;
}

class ChannelDialogsTest : public ColorGuiTest
{
protected:
  // The base call puts the profile path and the hooks in place before a dialog exists. A screen
  // buffer that already has 8 MB or more is kept.
  void SetUp() override
  {
    ColorGuiTest::SetUp();
    // The curve control traces in the screen scratch buffer.
    if (AppState().m_nScreenBufSize < 8 * 1024 * 1024)
      AppState().AllocateScreenBuffer(8 * 1024 * 1024);
  }
};

} // namespace

TEST_F(ChannelDialogsTest, EmptySectionShows100AndOkWritesIt)
{
  CChannelAdjustDlg dialog;
  dialog.SetPrinterSection("Jet");
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_EQ(dialog.windowTitle().toStdString(), "Jetchannel adjust");
  for (int c = 0; c < 4; ++c)
  {
    EXPECT_EQ(dialog.m_slider[c]->value(), 100);
    EXPECT_EQ(dialog.m_label[c]->text().toStdString(), "100%");
  }
  dialog.accept();
  const char* ini = GetProfilePath().c_str();
  for (const char* key : {"CAdjust", "MAdjust", "YAdjust", "KAdjust"})
    EXPECT_EQ(GetPrivateProfileString("Jet", key, "-", ini), "100") << key;
  // The default "-" would come back for a key that was never written, so the empty text shows that
  // OK wrote the key without a file.
  EXPECT_EQ(GetPrivateProfileString("Jet", "ChannelCurveFile", "-", ini), "");
  ShotInEachLanguage("channel_adjust", [] {
    auto d = std::make_unique<CChannelAdjustDlg>();
    d->SetPrinterSection("Jet");
    d->OnInitDialog();
    return d;
  });
}

TEST_F(ChannelDialogsTest, LockMovesAllFourAndCancelWritesNothing)
{
  // Only this key is stored; the other three channels start from the default of 100.
  WriteProfileInt("Jet", "MAdjust", 40);
  CChannelAdjustDlg dialog;
  dialog.SetPrinterSection("Jet");
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_EQ(dialog.m_label[1]->text().toStdString(), "40%");
  dialog.m_slider[2]->setValue(55); // unlocked: one channel
  EXPECT_EQ(dialog.m_label[2]->text().toStdString(), "55%");
  EXPECT_EQ(dialog.m_label[0]->text().toStdString(), "100%");
  dialog.m_pLock->setChecked(true);
  // With the lock on, the others take the same value and not the same step: the second slider goes
  // from 40 to 70 and the third from 55 to 70.
  dialog.m_slider[0]->setValue(70);
  for (int c = 0; c < 4; ++c)
  {
    EXPECT_EQ(dialog.m_slider[c]->value(), 70);
    EXPECT_EQ(dialog.m_label[c]->text().toStdString(), "70%");
  }
  dialog.reject();
  EXPECT_EQ(GetProfileInt("Jet", "CAdjust", -1), UINT(-1));
  // The sliders keep their values after Cancel, so OK on the same object still has 70 to write for
  // each channel.
  dialog.accept();
  for (const char* key : {"CAdjust", "MAdjust", "YAdjust", "KAdjust"})
    EXPECT_EQ(GetProfileInt("Jet", key, -1), 70u) << key;
}

TEST_F(ChannelDialogsTest, SelectCurveProposesTheSectionFile)
{
  WriteProfileString("Jet", "ChannelCurveFile", "/x/old.cha");
  CChannelAdjustDlg dialog;
  dialog.SetPrinterSection("Jet");
  ASSERT_TRUE(dialog.OnInitDialog());
  EXPECT_EQ(dialog.m_pCurveFile->text().toStdString(), "/x/old.cha");
  // The first answer cancels and must leave the shown name alone; the second replaces it.
  answers = {"", "/y/new.cha"};
  dialog.OnSelectCurve();
  EXPECT_EQ(dialog.m_pCurveFile->text().toStdString(), "/x/old.cha");
  dialog.OnSelectCurve();
  EXPECT_EQ(dialog.m_pCurveFile->text().toStdString(), "/y/new.cha");
  ASSERT_EQ(choices.size(), 2u);
  // The proposed name is built from the section, not from the current old.cha. Only its end is
  // compared, which leaves the folder open.
  EXPECT_TRUE(choices[0].strProposed.ends_with("Jet.cha"));
  EXPECT_EQ(choices[0].strPattern, "*.cha");
}

TEST_F(ChannelDialogsTest, DensitySavesIdentityCurvesAndSaveAsKeepsTheFile)
{
  const std::string file = m_dir.File("jet.cha");
  CDensityAdjustDlg dialog;
  dialog.SetCurveFile(file, "Jet");
  dialog.OnInitDialog();
  // The curve file does not exist yet, so the untouched dialog writes five identity curves.
  dialog.OnOK();
  EXPECT_EQ(ReadText(file), IdentityText());
  EXPECT_TRUE(boxes.empty());

  // A changed channel goes to the chosen file; the dialog's own stays.
  const POINT bent[] = {{0, 100}, {50, 30}, {100, 0}};
  // The channel must be switched before SetPoints, since the control edits the current channel.
  // The bend belongs to index 2 alone, and index 1 is checked below to be still at 50.
  dialog.m_comboChannel->setCurrentIndex(2);
  dialog.OnSelChangeChannel();
  dialog.m_curveCtrl->SetPoints(bent, 3);
  answers = {m_dir.File("other.cha")};
  dialog.OnSaveAs();
  ASSERT_FALSE(choices.empty());
  EXPECT_FALSE(choices.back().bOpen) << "Save As asks for a file to write";
  EXPECT_TRUE(choices.back().dwFlags & OFN_OVERWRITEPROMPT);
  EXPECT_EQ(dialog.m_strCurveFile, file);
  EXPECT_EQ(ReadText(file), IdentityText());
  CChannelCurves other;
  ASSERT_EQ(other.SetCurveFile(m_dir.File("other.cha"), "Jet"), 0);
  EXPECT_EQ(other.m_aCurves[2][1].y, 30);
  EXPECT_EQ(other.m_aCurves[1][1].y, 50);

  // The bend of channel 2 is still in the dialog after Save As; the reset takes its middle point
  // from 30 back to 50.
  dialog.OnResetAll();
  EXPECT_EQ(dialog.m_aCurves[2][1].y, 50);
  ShotInEachLanguage("density_adjust", [&] {
    auto d = std::make_unique<CDensityAdjustDlg>();
    d->SetCurveFile(file, "Jet");
    d->OnInitDialog();
    return d;
  });
}

TEST_F(ChannelDialogsTest, DensitySaveThatCannotWriteSaysSoAndKeepsTheCurves)
{
  CDensityAdjustDlg dialog;
  dialog.SetCurveFile(m_dir.File("missing/folder/jet.cha"), "Jet");
  dialog.OnInitDialog();
  const POINT bent[] = {{0, 100}, {40, 20}, {100, 0}};
  dialog.m_curveCtrl->SetPoints(bent, 3);
  // The folder is missing, so the save fails: one box, no folder created, and the edited point
  // still at 20 in the dialog.
  dialog.OnOK();
  EXPECT_EQ(boxes, std::vector<std::string>{"Open File Fail!"});
  EXPECT_EQ(dialog.m_aCurves[0][1].y, 20);
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("missing")));

  answers = {m_dir.File("missing/other.cha")};
  dialog.OnSaveAs();
  // The list still holds the box from OK, so two means exactly one more from Save As.
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(ChannelDialogsTest, DensityReadoutsFollowTheMouse)
{
  CDensityAdjustDlg dialog;
  dialog.OnInitDialog();
  dialog.m_curveCtrl->OnPaint();
  const int w = dialog.m_curveCtrl->InnerWidth(), h = dialog.m_curveCtrl->InnerHeight();
  // The numbers below rest on this width: 128 * 255 / 256 is 127.5, which rounds to 128.
  ASSERT_EQ(w, 256);
  dialog.OnCurveMouse(128, 64);
  EXPECT_EQ(dialog.m_pInput->text().toStdString(), "128"); // 127.5 + 0.5
  // The output is measured up from the bottom edge, hence h - 64. With a height of 256 that is 192
  // * 255 / 256 = 191.25, shown as 191, or 75%.
  EXPECT_EQ(dialog.m_pOutput->text().toStdString(), std::to_string(static_cast<int>((h - 64) * 255.0 / h + 0.5)));
  EXPECT_EQ(dialog.m_pInputPct->text().toStdString(), "50%");
  EXPECT_EQ(dialog.m_pOutputPct->text().toStdString(), "75%");
  // This point lies right of the curve area and above it; both readouts stop at 100%.
  dialog.OnCurveMouse(300, -20);
  EXPECT_EQ(dialog.m_pInputPct->text().toStdString(), "100%");
  EXPECT_EQ(dialog.m_pOutputPct->text().toStdString(), "100%");
}

// The close box of either dialog ends the current tool through the paint
// host, after the close event; OK and Cancel end nothing.
TEST_F(ChannelDialogsTest, CloseBoxPostsClearAllTools)
{
  struct Host : CPaintHost
  {
    std::vector<UINT> posted;
    void PostToolCommand(UINT id) override { posted.push_back(id); }
  } host;
  CPaintHost* old = AppState().m_pPaintHost;
  AppState().m_pPaintHost = &host;
  {
    CDensityAdjustDlg density;
    density.OnInitDialog();
    density.show();
    density.close();
    CManualInkMeasureDlg manual;
    manual.OnInitDialog();
    manual.show();
    manual.close();
    CDensityAdjustDlg cancelled;
    cancelled.OnInitDialog();
    cancelled.show();
    cancelled.reject();
  }
  // The host is a local of this test, so the global pointer must be put back before it goes out of
  // scope. The dialogs are destroyed by then, while their host is still installed.
  AppState().m_pPaintHost = old;
  EXPECT_EQ(host.posted, (std::vector<UINT>{745, 745}));
}
