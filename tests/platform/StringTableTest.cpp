/*
 * Checks the look-up of texts by id in three languages, the parser of the table format, and the
 * messages of the exception classes. The chosen language outlasts a test, so tests that depend on
 * it set it first, and those that change it go back to English at the end.
 */
#include "platform/core/Exceptions.h"
#include "platform/core/StringTable.h"

#include <gtest/gtest.h>

TEST(StringTable, LooksUpTextsByIdInTheChosenLanguage)
{
  SetStringLanguage(LANGUAGE_ENGLISH);
  EXPECT_EQ(LoadString(IDS_USER_BREAK), "User Break");
  EXPECT_EQ(LoadString(IDS_NOT_SUPPORT_COMPRESSION), "NOT  SUPPORT  SUCH   COMPRESSION") << "blanks are kept";
  EXPECT_EQ(LoadString(IDS_APP_TITLE), "Orvo");
  EXPECT_EQ(LoadString(12345), "") << "an unknown id gives an empty text";

  SetStringLanguage(LANGUAGE_CHINESE_SIMPLIFIED);
  EXPECT_EQ(LoadString(IDS_USER_BREAK), "用户中断");
  SetStringLanguage(LANGUAGE_CHINESE_TRADITIONAL);
  EXPECT_EQ(LoadString(IDS_USER_BREAK), "使用者中斷");
  // An unknown language selects English rather than keeping the Traditional Chinese set just
  // before.
  SetStringLanguage(7);
  EXPECT_EQ(GetStringLanguage(), LANGUAGE_ENGLISH);
  SetStringLanguage(LANGUAGE_ENGLISH);
}

TEST(StringTable, EveryLanguageHasEveryEnglishId)
{
  // Tables are data: a string added to one table only is a mistake.
  for (int lang : {LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_TRADITIONAL})
  {
    // Ids without an English text are skipped, so the range may have gaps. A text with an id above
    // 57370 is checked only once this bound is raised.
    for (int id = 57344; id <= 57370; ++id)
    {
      SetStringLanguage(LANGUAGE_ENGLISH);
      std::string english = LoadString(id);
      if (english.empty())
        continue;
      SetStringLanguage(lang);
      std::string text = LoadString(id);
      EXPECT_FALSE(text.empty()) << id;
      if (id != IDS_APP_TITLE)
      {
        EXPECT_NE(text, english) << id << " is not translated";
      }
    }
  }
  SetStringLanguage(LANGUAGE_ENGLISH);
}

TEST(StringTable, ParsesEscapesCommentsAndBadLines)
{
  const char text[] = "# comment\r\n"
                      "1\tone\\ntwo\r\n"
                      "\n"
                      "2\ttab\\there \\\\ back\n"
                      "x\tnot a number\n"
                      "3 no tab\n"
                      "4\t";
  std::map<int, std::string> table;
  // The result counts the refused lines: the id that is not a number and the line without a tab.
  // Comments and blank lines do not count, and the last line needs no line end.
  EXPECT_EQ(ParseStringTable(text, sizeof text - 1, table), 2);
  EXPECT_EQ(table[1], "one\ntwo");
  EXPECT_EQ(table[2], "tab\there \\ back");
  EXPECT_EQ(table[4], "");
  // Indexing would insert the missing id, so it is counted instead.
  EXPECT_EQ(table.count(3), 0u);
}

TEST(Exceptions, FileExceptionTextsFollowTheCause)
{
  SetStringLanguage(LANGUAGE_ENGLISH);
  struct Case
  {
    int cause;
    const char* text;
  } cases[] = {
    {CFileException::none, "No error occurred"},
    {CFileException::fileNotFound, "The file could not be located."},
    {CFileException::diskFull, "The disk is full."},
    {CFileException::endOfFile, "The end of file was reached."},
    {15, "File Error"},
    {-1, "File Error"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFileException(c.cause, "x").GetErrorMessage(), c.text) << c.cause;
  EXPECT_EQ(CMemoryException().GetErrorMessage(), "OUT OF MEMORY");
}
