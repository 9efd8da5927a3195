/*
 * Sends menu commands to a print-job view with a hand-built image and checks which dialog opens
 * and what its answer does to the image and the undo history. Selected() puts an image into the
 * layout and selects it, a modal dialog hook then plays the user, and SendCommand starts the
 * command; the hook has to be in place first, because the dialog runs inside the command. Command
 * 20158 takes one of three ways: the ink dialog for an 8-bit image, the colour sample dialog for a
 * .ZUS name, or a message box without a dialog. Tests that leave marks on the job clear its
 * modified flag at the end.
 */
#include "color/gui/ColorBlockMeasureDlg.h"
#include "color/gui/ColorCombineDlg.h"
#include "color/gui/PrintColorSampleDlg.h"
#include "imaging/TiledImage.h"
#include "jobs/gui/PrintInterfaceView.h"
#include "jobs/gui/PrintMarksSetDlg.h"
#include "platform/core/StringTable.h"
#include "platform/gui/CmdTarget.h"
#include "shell/MainFrame.h"
#include "shell/MainFrameMenus.h"
#include "platform/gui/ModalDialog.h"
#include "tests/support/LanguagePictures.h"
#include "tests/shell/NewJobFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>

#include <typeinfo>

namespace {

class PrintInterfaceViewColorTest : public NewJobFixture
{
protected:
  void SetUp() override
  {
    // Calls ShellFixture's SetUp by name, passing over the direct base class, and then starts the
    // new job itself. Layout() needs the view, so it can be used only after this.
    ShellFixture::SetUp();
    StartWithNewJob();
  }
  CJobLayout& Layout() const { return m_view->m_layout; }

  // A selected image of 20 x 10 cm whose display image has `bits` and, when
  // 8-bit, three colours ahead of white.
  CPlacedImage* Selected(int bits, const std::string& name = "flower.bmp")
  {
    // The layout's list holds the image from PushImage on, and the tests never delete it. Right
    // and bottom edges are inclusive, hence 7 and 3 for a picture of 8 x 4 pixels. Size and base
    // size are equal, so the image starts unscaled.
    auto* p = new CPlacedImage;
    p->m_pszFileName = std::make_shared<std::string>(name);
    auto image = std::make_shared<CTiledImage>();
    image->AllocateTiles(8, 4, bits, 1, 0, 0);
    if (bits == 8)
      for (int i = 0; i < 256; ++i)
        image->m_pPalette[i] = i < 3 ? RGBQUAD{static_cast<BYTE>(i * 80), 40, 200, 0} : RGBQUAD{255, 255, 255, 0};
    p->m_pImage = image;
    p->m_nImageRight = p->m_nSrcRight = 7;
    p->m_nImageBottom = p->m_nSrcBottom = 3;
    p->m_dX = 1;
    p->m_dY = 2;
    p->m_dWidth = p->m_dBaseWidth = 20;
    p->m_dHeight = p->m_dBaseHeight = 10;
    Layout().UpdateViewRect(p);
    Layout().PushImage(p);
    // Selection is a separate step from adding. The commands under test work on the selected
    // image, so a later call to Selected() also redirects them.
    Layout().m_pSelImage = p;
    return p;
  }
  std::vector<std::string> m_dialogs;
};

TEST_F(PrintInterfaceViewColorTest, ColorCombineTakesTheDialogsInksAsOneStep)
{
  CPlacedImage* p = Selected(8);
  // The job's whole text is the yardstick for undo: after one OnUndo it must match again, which
  // covers the colour mode and the ink list together.
  const std::string before = Layout().FormatJobFile();
  SetModalDialogHook([this](QDialog* dialog) {
    m_dialogs.push_back(typeid(*dialog).name());
    if (auto* combine = dynamic_cast<CColorCombineDlg*>(dialog))
    {
      // The palette has 256 entries, but the 253 white ones after the three colours are not
      // offered as rows.
      EXPECT_EQ(combine->m_list.size(), 3u);
      combine->m_pInk[0]->setValue(50); // row 0: cyan 50 %
    }
    dialog->accept();
    return IDOK;
  });
  ASSERT_TRUE(SendCommand(m_view, 20158));
  ASSERT_EQ(m_dialogs.size(), 1u);
  EXPECT_EQ(m_dialogs[0], typeid(CColorCombineDlg).name());
  EXPECT_EQ(p->m_nColorMode, 1);
  ASSERT_EQ(p->m_pColorList.size(), 3u);
  // The dialog takes percent and the image keeps a byte: 50 % of 255 is 127.5, stored as 128.
  EXPECT_EQ(p->m_pColorList[0].m_aValues[0], 128);
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);
  Layout().OnUndo();
  EXPECT_EQ(Layout().FormatJobFile(), before);
}

// No image is placed here, so the command has to open its dialog on an empty job as well.
TEST_F(PrintInterfaceViewColorTest, ColorBlockMeasureCommandOpensItsDialog)
{
  SetModalDialogHook([this](QDialog* dialog) {
    m_dialogs.push_back(typeid(*dialog).name());
    dialog->reject();
    return IDCANCEL;
  });
  ASSERT_TRUE(SendCommand(m_view, 20184));
  EXPECT_EQ(m_dialogs, std::vector<std::string>{typeid(CColorBlockMeasureDlg).name()});
}

// Both refusals must come before a dialog is created, which the hook would record, and must leave
// the colour mode and the undo history as they were. A colour count of 0 leaves the palette alone.
TEST_F(PrintInterfaceViewColorTest, ColorCombineRefusesBeforeAnyDialog)
{
  struct Case
  {
    int bits;
    int colours;
    const char* message;
  } cases[] = {{24, 0, "Error:8 bit image is asked!"}, {8, 21, "Too many colors!"}};
  for (const Case& c : cases)
  {
    CPlacedImage* p = Selected(c.bits);
    // The 21 entries all get the same colour and are still too many, so the limit goes by palette
    // entries and not by distinct colours.
    if (c.colours)
      for (int i = 0; i < c.colours; ++i)
        p->m_pImage->m_pPalette[i] = RGBQUAD{1, 2, 3, 0};
    m_boxes.clear();
    SetModalDialogHook([this](QDialog* dialog) {
      m_dialogs.push_back(typeid(*dialog).name());
      dialog->reject();
      return IDCANCEL;
    });
    SendCommand(m_view, 20158);
    EXPECT_TRUE(m_dialogs.empty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(p->m_nColorMode, 0);
    EXPECT_EQ(Layout().m_undo.m_nCount, 0);
  }
}

TEST_F(PrintInterfaceViewColorTest, AnInkImageOpensPrintColorSample)
{
  // The picture is the same 8-bit one that opens the ink dialog elsewhere. The name's ending alone
  // changes the way taken, and upper case is accepted.
  Selected(8, "/x/inks.ZUS");
  SetModalDialogHook([this](QDialog* dialog) {
    m_dialogs.push_back(typeid(*dialog).name());
    dialog->reject();
    return IDCANCEL;
  });
  SendCommand(m_view, 20158);
  ASSERT_EQ(m_dialogs.size(), 1u);
  EXPECT_EQ(m_dialogs[0], typeid(CPrintColorSampleDlg).name());
  EXPECT_EQ(Layout().m_undo.m_nCount, 0); // cancelled: no step
}

TEST_F(PrintInterfaceViewColorTest, EditPrintMarksSwitchesTheSelectedImagesMarks)
{
  CPlacedImage* p = Selected(8);
  Layout().SetMarkTexts("Head", "Foot");
  // The menu item is checked while the image prints its marks.
  auto checked = [&] {
    // A new CCmdUI for each question, so a check mark from an earlier call cannot be mistaken for
    // the current state.
    CCmdUI ui;
    ui.m_nID = 20166;
    ui.DoUpdate(m_view, TRUE);
    return ui.m_nCheck;
  };
  EXPECT_EQ(checked(), 0);
  ASSERT_TRUE(SendCommand(m_view, 20166));
  EXPECT_TRUE(p->m_bPrintMarks);
  EXPECT_TRUE(p->m_pHeadTextMark);
  EXPECT_TRUE(p->m_pFootTextMark);
  EXPECT_EQ(Layout().m_undo.m_nCount, 1);
  EXPECT_EQ(checked(), 1);
  // The same command switches back: the head mark is removed again, and the menu item loses its
  // check.
  ASSERT_TRUE(SendCommand(m_view, 20166));
  EXPECT_FALSE(p->m_pHeadTextMark);
  EXPECT_EQ(checked(), 0);
  Layout().m_bModified = FALSE;
}

// File > Print Marks Set with a job in front sets that job's marks: the
// dialog opens on the job's settings, and its OK switches the marks on.
TEST_F(PrintInterfaceViewColorTest, FilePrintMarksSetWithAJobOpenSetsTheJob)
{
  CPlacedImage* p = Selected(8);
  // The image already wants its marks, so switching them on for the job is enough to give it a
  // head mark, which is checked at the end.
  p->m_bPrintMarks = TRUE;
  Layout().SetMarkTexts("Head", "Foot");
  bool fromView = false;
  SetModalDialogHook([&](QDialog* dialog) {
    auto* marks = dynamic_cast<CPrintMarksSetDlg*>(dialog);
    EXPECT_NE(marks, nullptr);
    if (!marks)
      return IDCANCEL;
    fromView = marks->m_values.bFromView != FALSE;
    // Both the value and the check box are set, so the marks are on whichever of the two OK reads.
    marks->m_values.settings.bPrint = TRUE;
    marks->m_pPrint->setChecked(true);
    dialog->accept();
    return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
  });
  // The program's start installs the File menu's runner.
  const MenuCommandRunner old = SetMenuCommandRunner(20167, RunPrintMarksSetDefaults);
  // Sent to the main window, not to the view, as the File menu does. The runner is put back before
  // the ASSERT, which would otherwise leave the test early with the runner still installed.
  const BOOL sent = m_app->m_pMainWnd->SendCommand(20167);
  SetMenuCommandRunner(20167, old);
  ASSERT_TRUE(sent);
  EXPECT_TRUE(fromView);
  EXPECT_TRUE(Layout().m_bPrintMarksDefault);
  EXPECT_TRUE(p->m_pHeadTextMark);
  Layout().m_bModified = FALSE;
}

// Pictures for the eye (ORVO_SHOT_DIR): a job with a colour bar below an
// image and head and foot marks, in each language.
TEST_F(PrintInterfaceViewColorTest, ColourBarAndMarksInEachLanguage)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names no folder";
  CPlacedImage* p = Selected(8);
  p->m_dY = 6;
  // The view rectangle follows from the position, so it is worked out again after the image moves
  // down, and before the marks are made.
  Layout().UpdateViewRect(p);
  Layout().SetMarkTexts("{FilePath}", "{Size}");
  p->m_bPrintMarks = TRUE;
  Layout().MakeTextMarks(p);
  JOBCOLORSAMPLE sample;
  sample.bPrint = true;
  sample.dWidth = 2;
  sample.dHeight = 1;
  sample.dFontSize = 0.4;
  sample.dDistance = 1;
  sample.nPosition = 3;
  Layout().ApplyColorCombine(p, {CColorEntry{"", 0, {255, 0, 0, 0}}, CColorEntry{"", 1, {0, 200, 0, 30}},
                                 CColorEntry{"", 2, {0, 0, 255, 0}}},
                             sample);
  ASSERT_TRUE(p->m_pColorBarMark);
  auto* frame = dynamic_cast<CMainFrame*>(m_app->m_pMainWnd);
  ASSERT_TRUE(frame);
  const char* names[] = {"en", "zh_CN", "zh_TW"};
  for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE_SIMPLIFIED})
  {
    SetStringLanguage(language);
    frame->resize(1200, 760);
    frame->show();
    // Lets the resize and the show take effect before the view fits its width to the window.
    QApplication::processEvents();
    m_view->OnAdaptWidth();
    m_view->SetZoom(4);
    m_view->Invalidate();
    QApplication::processEvents();
    const QString path = QStringLiteral("%1/job_colour_bar_%2.png")
                           .arg(QString::fromUtf8(PictureFolder()), QString::fromUtf8(names[language]));
    EXPECT_TRUE(frame->grab().save(path));
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
  Layout().m_bModified = FALSE;
}

} // namespace
