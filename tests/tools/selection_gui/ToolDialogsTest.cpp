// The GUI side of the tool harness: boxes recorded with the text the user
// reads and answered from the script, modal dialogs filled and closed by
// their answers, and a clipboard of each test's own.
#include "tests/support/tools/gui/ToolDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>

// A dialog of the test's own.
class CHarnessNameDlg : public QDialog
{
public:
  CHarnessNameDlg() : m_edit(new QLineEdit(this)) { (new QVBoxLayout(this))->addWidget(m_edit); }
  QLineEdit* m_edit;
};

namespace {

// Runs the dialog as a tool's page would and keeps what was entered on OK.
std::string AskName()
{
  CHarnessNameDlg dlg;
  return dlg.exec() == QDialog::Accepted ? dlg.m_edit->text().toStdString() : "(cancelled)";
}

TEST(ToolDialogsTest, BoxesAreRecordedWithTheirFormattedTextAndAnsweredInTurn)
{
  CToolDialogs dialogs;
  dialogs.m_boxAnswers = {IDNO};
  char text[64];
  std::snprintf(text, sizeof text, "Layer %d has %d colours", 3, 17);
  EXPECT_EQ(AfxMessageBox(text, MB_YESNO), IDNO);
  EXPECT_EQ(AfxMessageBox("Again?", MB_YESNO), IDYES) << "no answer left: the first button";
  EXPECT_EQ(AfxMessageBox("Done"), IDOK);
  EXPECT_EQ(dialogs.BoxTexts(), (std::vector<std::string>{"Layer 3 has 17 colours", "Again?", "Done"}));
  EXPECT_EQ(dialogs.m_boxes[0].nType & 0xF, MB_YESNO);
}

TEST(ToolDialogsTest, ModalDialogsTakeTheirScriptedAnswers)
{
  CToolDialogs dialogs;
  dialogs.Answer<CHarnessNameDlg>([](CHarnessNameDlg& dlg) { dlg.m_edit->setText("Twill"); });
  dialogs.Answer(QDialog::Rejected);
  EXPECT_EQ(AskName(), "Twill");
  EXPECT_EQ(AskName(), "(cancelled)");
  EXPECT_EQ(dialogs.m_dialogs, (std::vector<std::string>{"CHarnessNameDlg", "CHarnessNameDlg"}));
  // One shown without an answer is rejected and fails the test that shows it.
  std::string unanswered;
  EXPECT_NONFATAL_FAILURE(unanswered = AskName(), "modal dialog CHarnessNameDlg shown without a scripted answer");
  EXPECT_EQ(unanswered, "(cancelled)");
}

TEST(ToolDialogsTest, EachTestStartsWithAnEmptyClipboard)
{
  {
    CToolDialogs dialogs;
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    QApplication::clipboard()->setText("left behind");
  }
  CToolDialogs dialogs;
  EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

} // namespace
