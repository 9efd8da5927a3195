/*
 * Runs CFile against real files in a temporary folder, checking position and length after writes,
 * seeks and a cut, and the cause and file name that a CFileException carries when a call fails.
 */
#include "platform/core/File.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

TEST(File, ReadsWritesSeeksAndReportsShortReads)
{
  TempDir dir;
  CFile f;
  ASSERT_TRUE(f.Open(dir.File("a.bin"), CFile::modeCreate | CFile::modeReadWrite));
  f.Write("abcdef", 6);
  EXPECT_EQ(f.GetLength(), 6);
  f.Seek(2, CFile::begin);
  char buf[8] = {};
  // From position 2 of 6 only four bytes remain, so the zero-filled buffer still ends the string
  // compared next.
  EXPECT_EQ(f.Read(buf, 8), 4u) << "a plain read stops at the end";
  EXPECT_STREQ(buf, "cdef");
  f.Seek(4, CFile::begin);
  try
  {
    // Two bytes remain after position 4, one fewer than asked.
    f.ReadExact(buf, 3);
    FAIL();
  }
  catch (const CFileException& e)
  {
    EXPECT_EQ(e.m_cause, CFileException::endOfFile);
    EXPECT_EQ(e.m_strFileName, dir.File("a.bin"));
  }
  f.SetLength(2);
  EXPECT_EQ(f.GetLength(), 2);
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_THROW(f.Read(buf, 1), CFileException);

  // modeNoTruncate keeps what is there.
  ASSERT_TRUE(f.Open(dir.File("a.bin"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
  EXPECT_EQ(f.GetLength(), 2);
}

TEST(File, FailuresCarryTheirCause)
{
  TempDir dir;
  CFile f;
  CFileException e;
  EXPECT_FALSE(f.Open(dir.File("missing"), CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_strFileName, dir.File("missing"));
  EXPECT_FALSE(f.Open(dir.File("no/dir/x"), CFile::modeCreate | CFile::modeWrite, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);

  // This Linux device opens normally and fails writes with "no space left", so Write has to report
  // it.
  ASSERT_TRUE(f.Open("/dev/full", CFile::modeWrite));
  try
  {
    f.Write("x", 1);
    FAIL();
  }
  catch (const CFileException& full)
  {
    EXPECT_EQ(full.m_cause, CFileException::diskFull);
  }
}
