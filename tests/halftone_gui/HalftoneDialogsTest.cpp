// What the halftone windows hand the main frame: command 32951's runner, and
// Raster Parameter on a right click over the RIP preview's tool-bar button
// and over no other button, and nothing once taken back; the runners' dialogs
// belong to the program's main window.
#include "halftone/gui/HalftoneDialogs.h"
#include "halftone/gui/ScreenParamDlg.h"

#include "imaging/PaintContext.h"
#include "platform/core/Profile.h"
#include "platform/gui/ModalDialog.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorkbench.h"
#include "workbench/ProgramRegistries.h"

#include <QAction>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

TEST(HalftoneDialogsTest, FilmCatalogueRunnerAndRipPreviewRightClick)
{
  TempDir dir;
  // Set before the install so that profile access goes to the temporary folder.
  SetProfilePath(dir.File("Orvo.ini"));
  EXPECT_FALSE(HasMenuCommandRunner(32951));
  InstallHalftoneDialogs();
  EXPECT_TRUE(HasMenuCommandRunner(32951));

  QToolBar bar;
  QAction* preview = bar.addAction(QStringLiteral("RIP"));
  preview->setData(32957u);
  QAction* other = bar.addAction(QStringLiteral("Other"));
  other->setData(32958u);
  bar.show();
  int opened = 0;
  SetModalDialogHook([&](QDialog* dialog) {
    // Another kind of dialog adds 100, so it cannot pass for the single expected opening.
    opened += dynamic_cast<CScreenParamDlg*>(dialog) ? 1 : 100;
    return IDCANCEL;
  });
  QTest::mouseClick(bar.widgetForAction(other), Qt::RightButton);
  EXPECT_EQ(opened, 0);
  QTest::mouseClick(bar.widgetForAction(preview), Qt::LeftButton);
  EXPECT_EQ(opened, 0);
  // Only a press, without a release: the right button going down is enough to open the dialog.
  QTest::mousePress(bar.widgetForAction(preview), Qt::RightButton);
  EXPECT_EQ(opened, 1);

  RemoveHalftoneDialogs();
  EXPECT_FALSE(HasMenuCommandRunner(32951));
  // The tool bar and its action are still there, so an unchanged count shows that the right click
  // is no longer acted on.
  QTest::mousePress(bar.widgetForAction(preview), Qt::RightButton);
  EXPECT_EQ(opened, 1);
  SetModalDialogHook({});
  delete g_paintContext.m_pScreening;
  g_paintContext.m_pScreening = nullptr;
  SetProfilePath("");
}

TEST(HalftoneDialogsTest, TheCatalogueOpensOnTheProgramsMainWindow)
{
  TempDir dir;
  SetProfilePath(dir.File("Orvo.ini"));
  CTestWorkbench program;
  QWidget mainWindow;
  program.m_pMainWindow = &mainWindow;
  InstallHalftoneDialogs();
  QWidget* parent = nullptr;
  int opened = 0;
  SetModalDialogHook([&](QDialog* dialog) {
    ++opened;
    // Noted inside the hook, while the dialog is sure to exist.
    parent = dialog->parentWidget();
    return IDCANCEL;
  });
  const MenuCommandRunner catalogue = FindMenuCommandRunner(32951);
  ASSERT_TRUE(catalogue);
  // The runner is given a null argument, so the parent seen in the hook has to come from the
  // program's main window.
  catalogue(nullptr);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(parent, &mainWindow);
  // The hook refers to this test's locals and has to go before they do.
  SetModalDialogHook({});
  RemoveHalftoneDialogs();
  SetProfilePath("");
}

} // namespace
