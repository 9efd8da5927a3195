// The Scale and Pages dialogs of the PostScript import, and the import
// asking through them. With ORVO_SHOT_DIR set they save pictures of
// themselves in each language.
#include "fileio/PostScript.h"
#include "fileio/gui/PostScriptDialogs.h"
#include "platform/gui/ModalDialog.h"
#include "tests/support/LanguagePictures.h"
#include "tests/support/CommaLocale.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

// The third constructor argument is the page count, and pages are stacked: 842 x 3 = 2526 high at
// 72 dpi. At 300.5 dpi the width is 595 x 300.5 / 72 = 2483. Text that is no number counts as 0.
TEST(PostScriptDialogsTest, ScaleShowsTheSizeAtTheTypedResolution)
{
  CPostScriptScaleDlg dlg(72, 72, 3);
  dlg.SetPageSize(595, 842);
  EXPECT_EQ(dlg.m_pSize->text().toStdString(), "595 X 2526 ");
  const struct
  {
    const char* x;
    const char* y;
    const char* size;
  } cases[] = {
    {"144", "144", "1190 X 5052 "},
    {"36", "72", "298 X 2526 "}, // 297.5 rounds away from zero
    {"300.5", "10", "2483 X 351 "},
    {"abc", "72", "0 X 2526 "},
  };
  for (const auto& c : cases)
  {
    dlg.m_pDpiX->setText(c.x);
    dlg.m_pDpiY->setText(c.y);
    EXPECT_EQ(dlg.m_pSize->text().toStdString(), c.size) << c.x << " " << c.y;
  }
  dlg.m_pDpiX->setText("150");
  EXPECT_FLOAT_EQ(dlg.GetDpiX(), 150);
  // The last row of the table left 72 in this edit.
  EXPECT_FLOAT_EQ(dlg.GetDpiY(), 72);
}

// The resolutions are shown and read with a decimal point under a desktop
// locale whose decimal separator is a comma, as the edits show them.
TEST(PostScriptDialogsTest, ScaleReadsItsResolutionsUnderACommaLocale)
{
  CCommaLocale comma;
  REQUIRE_COMMA_LOCALE(comma);
  CPostScriptScaleDlg dlg(72.5f, 72, 1);
  // The page size is given at the dialog's starting resolution, not at a fixed 72 dpi: 725 at 72.5
  // dpi is 10 inches, so 145.5 dpi gives 1455, and 720 at 72 dpi gives 365 at 36.5.
  dlg.SetPageSize(725, 720);
  EXPECT_EQ(dlg.m_pDpiX->text().toStdString(), "72.5");
  EXPECT_FLOAT_EQ(dlg.GetDpiX(), 72.5f);
  dlg.m_pDpiX->setText("145.5");
  dlg.m_pDpiY->setText("36.5");
  EXPECT_EQ(dlg.m_pSize->text().toStdString(), "1455 X 365 ");
  EXPECT_FLOAT_EQ(dlg.GetDpiX(), 145.5f);
  EXPECT_FLOAT_EQ(dlg.GetDpiY(), 36.5f);
}

TEST(PostScriptDialogsTest, PagesEnablesTheListOnlyForTheFollowing)
{
  CPostScriptPagesDlg dlg(7);
  EXPECT_TRUE(dlg.m_pText->text().contains("7 pages"));
  EXPECT_TRUE(dlg.m_pAll->isChecked());
  EXPECT_FALSE(dlg.m_pList->isEnabled());
  EXPECT_EQ(dlg.GetChoice(), 0);
  dlg.m_pFollowing->click();
  EXPECT_TRUE(dlg.m_pList->isEnabled());
  EXPECT_EQ(dlg.GetChoice(), 1);
  QTest::keyClicks(dlg.m_pList, "3,1");
  // The list comes back as typed, in the user's order and not sorted.
  EXPECT_EQ(dlg.GetPageList(), "3,1");
  dlg.m_pAll->click();
  EXPECT_FALSE(dlg.m_pList->isEnabled());
}

TEST(PostScriptDialogsTest, TheImportAsksThroughTheDialogs)
{
  InstallPostScriptDialogs();
  const PostScriptPrompts prompts = GetPostScriptPrompts();
  ASSERT_TRUE(prompts.pages);
  ASSERT_TRUE(prompts.scale);
  int result = IDOK;
  // The hook runs in place of the modal loop: it finds out which dialog was opened, fills it in
  // and returns the button. result is captured by reference, so setting it to IDCANCEL later
  // changes the answer.
  ModalDialogHook old = SetModalDialogHook([&](QDialog* d) {
    if (auto* pages = dynamic_cast<CPostScriptPagesDlg*>(d))
    {
      pages->m_pFollowing->click();
      pages->m_pList->setText("2, 5");
    }
    if (auto* scale = dynamic_cast<CPostScriptScaleDlg*>(d))
    {
      scale->m_pDpiX->setText("150");
      scale->m_pDpiY->setText("100");
    }
    return result;
  });
  // Starts as true so that the check below proves the prompt cleared it.
  bool all = true;
  std::string list;
  EXPECT_TRUE(prompts.pages(5, &all, &list));
  EXPECT_FALSE(all);
  EXPECT_EQ(list, "2, 5");
  float x = 72, y = 72;
  EXPECT_TRUE(prompts.scale(&x, &y, 595, 842, 1));
  EXPECT_FLOAT_EQ(x, 150);
  EXPECT_FLOAT_EQ(y, 100);
  result = IDCANCEL;
  EXPECT_FALSE(prompts.pages(5, &all, &list));
  // Set back to 72 because the hook still types 150 and 100 before cancelling; values copied out
  // in spite of the cancel would show.
  x = y = 72;
  EXPECT_FALSE(prompts.scale(&x, &y, 595, 842, 1));
  EXPECT_FLOAT_EQ(x, 72) << "Cancel keeps the resolution";
  // The hook refers to locals of this test, and both it and the prompts are global, so they are
  // reset before the test ends.
  SetModalDialogHook(old);
  SetPostScriptPrompts({});
}

TEST(PostScriptDialogsTest, PicturesInEachLanguage)
{
  if (!PictureFolder())
    GTEST_SKIP() << "ORVO_SHOT_DIR names the folder for the screenshots";
  SavePicturesInEachLanguage("postscript_scale", [] {
    auto dlg = std::make_unique<CPostScriptScaleDlg>(72.f, 72.f, 3);
    dlg->SetPageSize(595, 842);
    return dlg;
  });
  SavePicturesInEachLanguage("postscript_pages", [] {
    auto dlg = std::make_unique<CPostScriptPagesDlg>(12);
    // The list is disabled until this button is chosen, so the picture shows it enabled and
    // filled.
    dlg->m_pFollowing->click();
    dlg->m_pList->setText("1,3,5");
    return dlg;
  });
}
