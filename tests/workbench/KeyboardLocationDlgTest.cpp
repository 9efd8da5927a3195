// The Keyboard Location dialog: digits only, the four values in and out
// around DoModal, Cancel keeping them. With ORVO_SHOT_DIR set, pictures in
// each language.
#include "workbench/KeyboardLocationDlg.h"

#include "platform/gui/ModalDialog.h"
#include "tests/support/LanguagePictures.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(KeyboardLocationDlgTest, EditsTakeDigitsOnly)
{
  CKeyboardLocationDlg dlg;
  struct Case
  {
    const char* typed;
    const char* kept;
  } cases[] = {{"12a-3", "123"}, {"-5", "5"}, {"1.5", "15"}, {"1234567890", "123456789"}};
  // The keys go one by one into the same edit, so it is cleared for each row. A character that is
  // no digit is dropped without losing the rest, and a tenth digit is refused: nine digits, at
  // most 999999999, still fit a 32-bit int.
  for (const Case& c : cases)
  {
    dlg.m_apEdits[0]->clear();
    QTest::keyClicks(dlg.m_apEdits[0], QString::fromLatin1(c.typed));
    EXPECT_EQ(dlg.m_apEdits[0]->text(), QString::fromLatin1(c.kept)) << c.typed;
  }
}

TEST(KeyboardLocationDlgTest, ValuesGoInAndComeBackOnOkOnly)
{
  CKeyboardLocationDlg dlg;
  dlg.m_nSlaveX = 1;
  dlg.m_nSlaveY = 2;
  dlg.m_nMasterX = 3;
  dlg.m_nMasterY = 4;
  bool ok = false;
  // The hook answers DoModal in place of a user. It sees ok by reference, so the same hook cancels
  // the first run and accepts the second.
  ModalDialogHook old = SetModalDialogHook([&ok](QDialog* d) {
    auto* k = dynamic_cast<CKeyboardLocationDlg*>(d);
    EXPECT_NE(k, nullptr);
    const char* shown[] = {"1", "2", "3", "4"};
    const char* typed[] = {"10", "", "300", "4000"};
    for (int i = 0; i < 4; ++i)
    {
      // The cancelled run leaves 10, nothing, 300 and 4000 in the edits, yet the second must show
      // 1 to 4 again: each DoModal refills them from the four values.
      EXPECT_EQ(k->m_apEdits[i]->text(), QString::fromLatin1(shown[i])) << i;
      k->m_apEdits[i]->setText(QString::fromLatin1(typed[i]));
    }
    if (!ok)
    {
      k->reject();
      return IDCANCEL;
    }
    k->accept();
    return IDOK;
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_nSlaveX, 1);
  EXPECT_EQ(dlg.m_nMasterY, 4);
  ok = true;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The hook refers to the local ok, so the former one is put back before the test ends.
  SetModalDialogHook(old);
  EXPECT_EQ(dlg.m_nSlaveX, 10);
  EXPECT_EQ(dlg.m_nSlaveY, 0); // an empty edit is 0
  EXPECT_EQ(dlg.m_nMasterX, 300);
  EXPECT_EQ(dlg.m_nMasterY, 4000);
}

TEST(KeyboardLocationDlgTest, PicturesInEachLanguage)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  SavePicturesInEachLanguage("keyboard_location", [] {
    auto dlg = std::make_unique<CKeyboardLocationDlg>();
    dlg->m_nSlaveX = 120;
    dlg->m_nSlaveY = 45;
    dlg->m_nMasterX = 800;
    dlg->m_nMasterY = 610;
    dlg->OnInitDialog();
    return dlg;
  });
}
