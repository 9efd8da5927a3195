// The Memory and cache setup dialog: the limits of free memory and the
// system's share, both ways, and the grey levels it keeps.
#include "shell/MemoryCacheSetupDlg.h"

#include "platform/core/Profile.h"
#include "tests/support/TempDir.h"

#include <QLineEdit>

#include <gtest/gtest.h>

TEST(MemoryCacheSetupDlgTest, FreeMemoryLimits)
{
  struct Case
  {
    int freeMB, physicalMB, clamped, systemUse;
  } cases[] = {
    {300, 512, 256, 50}, {5, 512, 20, 97},  {-7, 512, 20, 97},   {256, 512, 256, 50},
    {100, 1000, 100, 90}, {20, 30, 15, 50}, // half of a tiny memory wins over the 20 MB floor
    {2000000000, 4000000, 2000000, 50},     // no overflow in the share
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(ClampFreeMemory(c.freeMB, c.physicalMB), c.clamped) << c.freeMB << " of " << c.physicalMB;
    EXPECT_EQ(SystemUseOf(c.clamped, c.physicalMB), c.systemUse) << c.freeMB << " of " << c.physicalMB;
  }
  EXPECT_EQ(SystemUseOf(10, 0), 0);
}

TEST(MemoryCacheSetupDlgTest, EditsCorrectEachOther)
{
  TempDir dir;
  SetProfilePath(dir.Path() + "/m.ini");
  WriteProfileString("SystemSetUp", "GrayscaleLevels", "9999");
  CMemoryCacheSetupDlg dlg(nullptr, std::int64_t(512) << 20);
  EXPECT_EQ(dlg.m_nPhysical, 513); // whole megabytes plus one
  EXPECT_EQ(dlg.m_nGrayLevels, 256) << "a grey level count outside 128..256";
  dlg.m_nFreeMem = 100;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.m_pSystemUse->text(), QStringLiteral("81"));

  struct Case
  {
    bool freeEdit;
    const char* typed;
    const char* freeShown;
    const char* useShown;
  } cases[] = {
    {true, "300", "256", "51"}, {true, "1", "20", "97"},     {false, "50", "256", "51"},
    {false, "0", "256", "51"},  {false, "99", "20", "97"},   {false, "90", "51", "91"},
  };
  for (const Case& c : cases)
  {
    (c.freeEdit ? dlg.m_pFreeMem : dlg.m_pSystemUse)->setText(QString::fromLatin1(c.typed));
    if (c.freeEdit)
      dlg.OnFreeMemoryLeft();
    else
      dlg.OnSystemUseLeft();
    EXPECT_EQ(dlg.m_pFreeMem->text(), QString::fromLatin1(c.freeShown)) << c.typed;
    EXPECT_EQ(dlg.m_pSystemUse->text(), QString::fromLatin1(c.useShown)) << c.typed;
  }
  SetProfilePath("");
}
