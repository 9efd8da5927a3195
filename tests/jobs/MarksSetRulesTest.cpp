#include "jobs/MarksSetRules.h"
#include "tests/jobs/JobBlockSupport.h"

namespace {

using MarksSetRulesTest = JobBlockTest;

TEST_F(MarksSetRulesTest, FieldCodesGoInAtTheCaretReplacingTheSelection)
{
  EXPECT_STREQ(JobMarkFieldCode(20168), "{FileName}");
  EXPECT_STREQ(JobMarkFieldCode(20172), "{Resolution}");
  EXPECT_STREQ(JobMarkFieldCode(20175), "{NL}");
  EXPECT_EQ(JobMarkFieldCode(20176), nullptr);

  std::u16string text = u"Date: x end";
  int a = 6, b = 7; // the "x"
  ASSERT_TRUE(JobInsertMarkField(&text, &a, &b, u"{Date}"));
  EXPECT_EQ(text, u"Date: {Date} end");
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 12);
  int caret = 0, end = 0; // at the start, no selection
  ASSERT_TRUE(JobInsertMarkField(&text, &caret, &end, u"{NL}"));
  EXPECT_EQ(text, u"{NL}Date: {Date} end");
  // A selection made backwards, and one past the end.
  a = 99;
  b = 4;
  ASSERT_TRUE(JobInsertMarkField(&text, &a, &b, u"."));
  EXPECT_EQ(text, u"{NL}.");

  std::u16string full(MARK_TEXT_LIMIT - 3, u'a');
  a = b = 0;
  EXPECT_FALSE(JobInsertMarkField(&full, &a, &b, u"{NL}"));
  EXPECT_EQ(full.size(), static_cast<std::size_t>(MARK_TEXT_LIMIT - 3));
  a = 0, b = 1; // the code replaces one character: it fits exactly
  EXPECT_TRUE(JobInsertMarkField(&full, &a, &b, u"{NL}"));
  EXPECT_EQ(full.size(), static_cast<std::size_t>(MARK_TEXT_LIMIT));
}

TEST_F(MarksSetRulesTest, TheFileMenuEditsTheProfileAndTheViewItsOwnSettings)
{
  WriteProfileString("PrintMarkSet", "MarkHeadText", "{FileName}");
  WriteProfileString("PrintMarkSet", "DisToImage", "3");
  JOBMARKSSETDLG file = JobMarksSetOpen(nullptr);
  EXPECT_FALSE(file.bFromView);
  EXPECT_EQ(file.settings.strHeadText, "{FileName}");
  EXPECT_DOUBLE_EQ(file.settings.dDistance, 3);

  m_layout->m_szHeadText = "view head";
  JOBMARKSSETDLG view = JobMarksSetOpen(m_layout.get());
  EXPECT_TRUE(view.bFromView);
  EXPECT_EQ(view.settings.strHeadText, "view head");

  // The File menu's OK writes the profile and changes no job.
  file.settings.strFootText = "{Date}";
  file.settings.bPrint = TRUE;
  EXPECT_EQ(JobMarksSetOk(file, m_layout.get()), 0);
  EXPECT_EQ(GetProfileString("PrintMarkSet", "MarkFootText"), "{Date}");
  EXPECT_EQ(GetProfileInt("PrintMarkSet", "Print", 0), 1u);
  EXPECT_TRUE(m_layout->m_szFootText.empty());
  EXPECT_FALSE(m_layout->m_bPrintMarksDefault);

  // The view's OK changes the view only; Default Setting writes the profile.
  view.settings.dDistance = 5;
  EXPECT_EQ(JobMarksSetOk(view, m_layout.get()), PRINT_MARKS_STILL_OFF);
  EXPECT_DOUBLE_EQ(m_layout->m_dMarkDistance, 5);
  EXPECT_EQ(GetProfileString("PrintMarkSet", "DisToImage"), "3.000000"); // as the File menu wrote it
  JobMarksSetDefault(view);
  EXPECT_EQ(GetProfileString("PrintMarkSet", "DisToImage"), "5.000000");
  EXPECT_EQ(GetProfileString("PrintMarkSet", "MarkHeadText"), "view head");
}

} // namespace
