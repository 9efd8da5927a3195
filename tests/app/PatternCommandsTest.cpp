// The stripe and check commands as a new user meets them: the program
// started as main starts it, an 8-bit design, and each command opened from
// its menu item under Tools > Other Commands > Stripes and Checks, taken
// through its windows to a finished design. Pictures of every window go to
// the folder ORVO_SHOT_DIR names, when it is set.
#include "imaging/PaintContext.h"
#include "imaging/TiledImage.h"
#include "patterns/gui/CheckColorDlg.h"
#include "patterns/gui/CheckPaintDlg.h"
#include "patterns/gui/CheckStripeDlg.h"
#include "patterns/gui/StripeBorderDialog.h"
#include "patterns/gui/StripeDesignSheet.h"
#include "patterns/TieMethod.h"
#include "patterns/gui/TieArrangeDialog.h"
#include "platform/core/Profile.h"
#include "shell/MainFrame.h"
#include "platform/gui/ModalDialog.h"
#include "design/OstrelDoc.h"
#include "tests/app/PrintPathFixture.h"
#include "tests/patterns/TieTestFiles.h"
#include "tests/support/LanguagePictures.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Drives the program through two channels. Modal dialogs come to m_modal, which a test fills
// before the command that opens them; the tools' own windows are reached through the current tool
// in g_paintContext once the command has run.
class PatternCommandsTest : public PrintPathFixture
{
protected:
  void SetUp() override
  {
    PrintPathFixture::SetUp();
    m_nAnswer = IDYES;
    // Installed before the program starts, so a modal dialog raised during the start is answered
    // too. The hook looks at m_modal on each call, so a test can set or replace the answer later;
    // with none set the dialog is cancelled.
    m_oldModal = SetModalDialogHook([this](QDialog* dialog) { return m_modal ? m_modal(dialog) : IDCANCEL; });
    StartProgramAsMainDoes();
    Frame()->resize(900, 640);
    Frame()->show();
    // An 8-bit design of colour bands, 48 x 40.
    m_app->m_nNewWidth = 48;
    m_app->m_nNewHeight = 40;
    m_app->m_nNewBits = 8;
    m_app->m_pNewImageSource = nullptr;
    m_design = m_app->NewImageDocument();
    ASSERT_TRUE(m_design);
    CTiledImage* layer = m_design->GetActiveLayer();
    std::vector<BYTE> row(48);
    // Bands 4 pixels wide in colours 0 to 5, repeating after 24 pixels: x = 23 gives 5 and x = 24
    // gives 0 again. Colours from 6 up are not in the design, so a command that paints one must
    // change it.
    for (int x = 0; x < 48; ++x)
      row[static_cast<std::size_t>(x)] = static_cast<BYTE>((x / 4) % 6);
    for (int y = 0; y < 40; ++y)
      layer->WriteRow(row.data(), y);
    // The products wrap at 256 (i = 7 gives 259, stored as 3). The factors are odd, so no two
    // entries share a value in any channel and each index shows as a colour of its own.
    for (int i = 0; i < 256; ++i)
      layer->m_pPalette[i] = {BYTE(i * 37), BYTE(i * 91), BYTE(i * 53), 0};
    QApplication::processEvents();
  }
  void TearDown() override
  {
    // The tool goes before the documents are closed, and its deferred deletions are carried out
    // here by name, because processEvents alone does not deliver them outside a running event
    // loop.
    g_paintContext.DeleteCurrentTool();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (m_app)
      m_app->CloseAllDocuments(TRUE);
    // The hook holds this fixture's address, so it must not outlive the test. It stays in place
    // until the documents are closed, to answer a dialog that closing might raise.
    SetModalDialogHook(m_oldModal);
    PrintPathFixture::TearDown();
  }

  CMainFrame* Frame() const { return static_cast<CMainFrame*>(m_app->m_pMainWnd); }

  // A click on the menu item.
  void Menu(UINT id)
  {
    QAction* action = Frame()->FindMenuAction(id);
    ASSERT_NE(action, nullptr) << id;
    // Brings the item's state up to date as opening its menu would, so the check below sees the
    // present document. The asserts end only this helper, which is why the tests check the current
    // tool themselves afterwards.
    Frame()->UpdateMenu(qobject_cast<QMenu*>(action->parent()));
    ASSERT_TRUE(action->isEnabled()) << id;
    action->trigger();
    QApplication::processEvents();
  }

  void Shot(QWidget* window, const char* name)
  {
    if (!PictureFolder() || !window)
      return;
    window->show();
    window->adjustSize();
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(PicturePath(name))) << name;
  }

  // The stripe design sheet as the user fills it: a design of the layer's
  // size at 300 dpi, then OK.
  void AnswerSheet(double obliqueWidth, const char* picture)
  {
    // Stays armed until m_modal is replaced, so a second command in the same test gets the same
    // answer. The picture name is kept as a bare pointer and must outlive the handler; the callers
    // pass literals.
    m_modal = [this, obliqueWidth, picture](QDialog* d) {
      auto* sheet = dynamic_cast<CStripeDesignSheet*>(d);
      if (!sheet)
        return IDCANCEL;
      Shot(sheet, picture);
      sheet->hide();
      // Height comes first: 40 rows, then 48 columns. The values go straight into the sheet after
      // its picture is taken, so the picture shows the sheet's starting values.
      sheet->m_record = {40, 48, 0, 1, 1, 0.7, obliqueWidth, 0, 0};
      sheet->m_nResolution = 300;
      sheet->m_nUnit = 0;
      return IDOK;
    };
  }

  template <class T>
  T* Current() const
  {
    // Null when there is no tool or one of another type, so asking for a type also tells which
    // page or command is current.
    return dynamic_cast<T*>(g_paintContext.m_pTool);
  }

  // Page 1 of the check wizard with rows and columns of colours, then on to
  // page 3, which paints them into the design.
  void FinishCheck(const char* name)
  {
    auto* tool = Current<CCheckStripeTool>();
    ASSERT_TRUE(tool);
    CCheckStripeDlg* p1 = tool->Dialog();
    ASSERT_TRUE(p1);
    p1->m_model.m_rows.clear();
    // Four rows of equal width in colours 1, 2, 3, 1, crossed below by two columns in 4 and 5. The
    // model is changed behind the dialog's back, so the adjusting, scroll and fill calls must
    // follow before the page is pictured or left.
    for (int c : {1, 2, 3, 1})
      p1->m_model.m_rows.push_back({1.0, static_cast<BYTE>(c)});
    p1->m_model.m_columns.clear();
    for (int c : {4, 5})
      p1->m_model.m_columns.push_back({1.0, static_cast<BYTE>(c)});
    p1->m_model.AdjustHorizontal();
    p1->m_model.AdjustVertical();
    p1->SetupScroll(0);
    p1->SetupScroll(1);
    p1->FillRows();
    Shot(p1, (std::string(name) + "_page1").c_str());
    p1->OnNext();
    QApplication::processEvents();
    // Each page has a tool of its own, so the current tool is looked up again after every step.
    // Page 2 may be left out, and then the walk goes straight on to page 3.
    if (auto* p2 = Current<CCheckColorTool>())
    {
      Shot(p2->Dialog(), (std::string(name) + "_page2").c_str());
      p2->Dialog()->OnNext();
      QApplication::processEvents();
    }
    auto* p3 = Current<CCheckPaintTool>();
    ASSERT_TRUE(p3);
    Shot(p3->Dialog(), (std::string(name) + "_page3").c_str());
    p3->Dialog()->OnApply();
    QApplication::processEvents();
    p3->Dialog()->OnExit();
    // Clears away what the wizard left for later deletion, so that the next command in the same
    // test starts without it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::vector<BYTE> Pixels(int layer) const
  {
    CTiledImage* img = m_design->m_aLayers.at(static_cast<std::size_t>(layer));
    std::vector<BYTE> out(static_cast<std::size_t>(img->m_nWidth) * img->GetBytesPerPixel() * img->m_nHeight);
    // Rows are packed without padding: at 48 pixels of one byte, row 1 starts at byte 48 and the
    // whole layer takes 1920 bytes. Two results can therefore be compared directly.
    for (int y = 0; y < img->m_nHeight; ++y)
      img->ReadRow(out.data() + static_cast<std::size_t>(y) * img->m_nWidth * img->GetBytesPerPixel(), y);
    return out;
  }

  void ShotOfTheProgram(const char* name)
  {
    QApplication::processEvents();
    if (PictureFolder())
    {
      EXPECT_TRUE(Frame()->grab().save(PicturePath(name)));
    }
  }

  COstrelDoc* m_design = nullptr;
  // Answers a modal dialog with its result code; while empty, the answer is IDCANCEL.
  std::function<int(QDialog*)> m_modal;
  ModalDialogHook m_oldModal;
};

} // namespace

TEST_F(PatternCommandsTest, StripeAndBorderMakesANewLayer)
{
  AnswerSheet(8, "stripe_sheet");
  Menu(32959);
  auto* tool = Current<CStripeBorderTool>();
  ASSERT_TRUE(tool);
  CStripeColorBorderDlg* dlg = tool->Dialog();
  ASSERT_TRUE(dlg);
  for (std::size_t i = 0; i < dlg->m_model.Count(); ++i)
  {
    dlg->m_model.StripeColors(i)[0] = 2;
    dlg->m_model.StripeColors(i)[1] = 4;
  }
  dlg->m_model.m_items[0].dBorderWidth = 1;
  dlg->m_model.m_items[0].nBorderColor = 5;
  dlg->FillRows();
  Shot(dlg, "stripe_border");
  dlg->OnNew();
  ShotOfTheProgram("stripe_border_done");
  // The design began with one layer, so a count of 2 means the stripes went into a new one.
  ASSERT_EQ(m_design->m_nLayerCount, 2);
  const std::vector<BYTE> made = Pixels(m_design->m_nActiveLayer);
  EXPECT_NE(std::count(made.begin(), made.end(), 2), 0);
  EXPECT_NE(std::count(made.begin(), made.end(), 4), 0);
  // Another tool ends this one while a field of its shown dialog has the
  // focus: the field's last edit must not reach the dialog being deleted.
  dlg->activateWindow();
  // Events must run after this, so that the focus has really arrived when the tool is deleted. dlg
  // must not be used after that; the last round of events delivers whatever the closing field
  // still had queued.
  dlg->m_pItems->setFocus();
  QApplication::processEvents();
  g_paintContext.DeleteCurrentTool();
  QApplication::processEvents();
}

TEST_F(PatternCommandsTest, BoundaryPaintsTheDesign)
{
  Menu(32961);
  auto* tool = Current<CStripeBorderTool>();
  ASSERT_TRUE(tool);
  CStripeColorBorderDlg* dlg = tool->Dialog();
  ASSERT_TRUE(dlg);
  // A border of one unit in colour 9 around every colour.
  for (StripeColorItem& item : dlg->m_model.m_items)
  {
    item.dBorderWidth = 1;
    item.nBorderColor = 9;
  }
  dlg->FillRows();
  Shot(dlg, "boundary");
  // Taken with the dialog already open, so only OnApply lies between the two readings. Colour 9 is
  // not among the bands' 0 to 5, so any border drawn makes them differ.
  const std::vector<BYTE> before = Pixels(0);
  dlg->OnApply();
  ShotOfTheProgram("boundary_done");
  EXPECT_NE(Pixels(0), before);
}

TEST_F(PatternCommandsTest, CheckAndBlockPaintTheDesign)
{
  const std::vector<BYTE> before = Pixels(0);
  AnswerSheet(12, "check_sheet");
  Menu(32955);
  FinishCheck("check");
  ShotOfTheProgram("check_done");
  const std::vector<BYTE> checked = Pixels(m_design->m_nActiveLayer);
  EXPECT_NE(checked, before);

  Menu(32960);
  FinishCheck("block");
  ShotOfTheProgram("block_done");
  EXPECT_NE(Pixels(m_design->m_nActiveLayer), before);
}

TEST_F(PatternCommandsTest, TieArrangementWritesTheMap)
{
  const std::string folder = m_dir.Path() + "/tie";
  std::filesystem::create_directories(folder);
  MakeTiePicture(folder + "/pic.tif", 21, 13, 1, 600);
  MakeTiePattern(folder + "/pat.pcx", {"1111222333", "1144445551", "4411122244", "1111111111"}, 200,
                 {{1, 1}, {2, 1}, {3, 1}, {4, 1}});
  CTieMethodList methods;
  methods.Insert({1, 30, 0, 0, 0, 0});
  methods.Insert({4, -120, 3, 3, 1, 1});
  ASSERT_TRUE(methods.WriteMethodFile(folder + "/m.tie"));
  // The dialog is given its files through the settings, so these must be written before the menu
  // command opens it.
  WriteProfileString("Tie", "PictureFile", (folder + "/pic.tif").c_str());
  WriteProfileString("Tie", "DestFile", (folder + "/map.tif").c_str());
  WriteProfileString("Tie", "PatternFile", (folder + "/pat.pcx").c_str());
  WriteProfileString("Tie", "methodFile", (folder + "/m.tie").c_str());
  WriteProfileString("Tie", "SolidColor", "2");
  bool arranged = false;
  m_modal = [this, &arranged](QDialog* d) {
    auto* dlg = dynamic_cast<CTieArrangeDialog*>(d);
    if (!dlg)
      return IDCANCEL;
    Shot(dlg, "tie_arrangement");
    // The hook stands in for the dialog's own loop, so the click does the arranging before it
    // returns. Only an accepted dialog counts as arranged, and the command gets the matching
    // answer.
    dlg->Button(CTieArrangeDialog::IDC_ARRANGE)->click();
    arranged = dlg->result() == QDialog::Accepted;
    return arranged ? IDOK : IDCANCEL;
  };
  Menu(32969);
  EXPECT_TRUE(arranged);
  EXPECT_TRUE(std::filesystem::exists(folder + "/map.tif"));
  // The map alone is not enough: the run must also have raised no message box.
  EXPECT_TRUE(BoxTexts().empty());
}
