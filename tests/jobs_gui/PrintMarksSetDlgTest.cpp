/*
 * Runs the Print Marks dialog by two routes, the view's command 20176 and the frame's menu command
 * 20167, and checks which store each action reaches. Texts and distance live both in the open job
 * and, as defaults, in the profile section PrintMarkSet. The Default Setting button writes the
 * profile at once, whereas closing with OK writes the job. Each test fills the dialog from a
 * callback that runs while it is open, then checks the job after the command returns.
 */
#include "jobs/CheckBar.h"
#include "jobs/gui/AlignIntervalDlg.h"
#include "jobs/gui/CheckBarSettingDlg.h"
#include "jobs/gui/PrintMarksSetDlg.h"
#include "platform/core/Profile.h"
#include "platform/gui/DialogData.h"
#include "shell/MainFrame.h"
#include "tests/jobs_gui/LayoutDlgFixture.h"
#include "tests/support/LanguagePictures.h"
#include "workbench/ProgramRegistries.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

namespace {

class PrintMarksSetDlgTest : public LayoutDlgFixture
{
protected:
  // These hooks are static or global and would outlive the test, leaving later tests with its
  // callbacks, so they are cleared before the base fixture goes down.
  void TearDown() override
  {
    CPrintMarksSetDlg::SetFieldMenuRunner(nullptr);
    SetMenuCommandRunner(20167, nullptr);
    SetPanelBuilder(CAlignIntervalDlg::IDD, nullptr);
    LayoutDlgFixture::TearDown();
  }
};

TEST_F(PrintMarksSetDlgTest, FromTheViewFieldsGoInAtTheCaretAndDefaultSettingWritesTheProfile)
{
  // Stands in for the popup menu, which would otherwise wait for a click. It picks the entry whose
  // data is 20173, the one that inserts {Date}; null means nothing was chosen.
  CPrintMarksSetDlg::SetFieldMenuRunner([](QMenu* menu, const QPoint&) -> QAction* {
    for (QAction* a : menu->findChildren<QAction*>())
      if (a->data().toUInt() == 20173)
        return a;
    return nullptr;
  });
  Layout().m_szHeadText = "Printed ";
  ASSERT_TRUE(RunWith<CPrintMarksSetDlg>(20176, [this](CPrintMarksSetDlg* d) {
    d->show();
    EXPECT_FALSE(d->m_pDefault->isHidden());
    EXPECT_FALSE(d->m_pHead->isEnabled()); // marks off: the texts are off
    d->m_pPrint->setChecked(true);
    EXPECT_TRUE(d->m_pHead->isEnabled());
    // The field goes in at the caret, so the caret is moved behind "Printed " first.
    QTextCursor c = d->m_pHead->textCursor();
    c.movePosition(QTextCursor::End);
    d->m_pHead->setTextCursor(c);
    QTest::mouseClick(d->m_pFieldHead, Qt::LeftButton);
    EXPECT_EQ(d->m_pHead->toPlainText(), "Printed {Date}");
    d->m_pDistance->setText("3.5");
    QTest::mouseClick(d->m_pDefault, Qt::LeftButton);
    EXPECT_EQ(GetProfileString("PrintMarkSet", "MarkHeadText"), "Printed {Date}");
    // The distance is stored with six decimals, whatever was typed.
    EXPECT_EQ(GetProfileString("PrintMarkSet", "DisToImage"), "3.500000");
    // A QDialog's result is Rejected until it finishes, so this shows that the button did not
    // accept it.
    EXPECT_EQ(d->result(), QDialog::Rejected); // still open
    // The job must stay untouched until accept() below, although the profile has already been
    // written.
    EXPECT_FALSE(Layout().m_bPrintMarksDefault);
    d->accept();
  }));
  EXPECT_TRUE(Layout().m_bPrintMarksDefault);
  EXPECT_EQ(Layout().m_szHeadText, "Printed {Date}");
  EXPECT_DOUBLE_EQ(Layout().m_dMarkDistance, 3.5);
}

// With a job in front, File > Print Marks Set means that job's marks: its
// dialog is the job's (Default Setting shown), and OK changes the job, not
// the profile's defaults.
TEST_F(PrintMarksSetDlgTest, TheFileMenuWithAJobInFrontEditsThatJob)
{
  InstallJobLayoutDialogs();
  // Gives the profile a footer different from the one typed below, so that a write to the wrong
  // store would show at the end.
  WriteProfileString("PrintMarkSet", "MarkFootText", "{FileName}");
  int seen = 0;
  const ModalDialogHook old = SetModalDialogHook([&](QDialog* dialog) {
    auto* d = dynamic_cast<CPrintMarksSetDlg*>(dialog);
    EXPECT_TRUE(d);
    if (!d)
      return IDCANCEL;
    ++seen;
    EXPECT_FALSE(d->m_pDefault->isHidden());
    d->m_pFoot->setPlainText("{FilePath}");
    d->accept();
    return IDOK;
  });
  const BOOL sent = SendCommand(dynamic_cast<CMainFrame*>(m_app->m_pMainWnd), 20167);
  // The hook refers to the local variable seen, so the old one is put back before the assertion,
  // which could leave the function early.
  SetModalDialogHook(old);
  ASSERT_TRUE(sent);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(Layout().m_szFootText, "{FilePath}");
  EXPECT_EQ(GetProfileString("PrintMarkSet", "MarkFootText"), "{FileName}");
}

} // namespace
