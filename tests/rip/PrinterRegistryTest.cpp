// The printer registry: PrinterList.txt and the .pmg model files, read and
// rewritten as the installers do, and names that would lead out of the
// printer folder.
#include "rip/PrinterRegistry.h"
#include "tests/rip/PrinterTestSupport.h"

#include <filesystem>

namespace {

class PrinterRegistryTest : public PrinterTest
{
};

TEST_F(PrinterRegistryTest, AddingPrintersWritesNewestFirstAndKeepsListedOnes)
{
  CPrinterRegistry registry;
  EXPECT_EQ(registry.LoadPrinterList(), 0); // no list yet
  ASSERT_TRUE(registry.SavePrinterList("QPrint", FALSE));
  EXPECT_EQ(ReadText(m_dir.File("PrinterList.txt")), "1\nQPrint\n");

  ASSERT_TRUE(registry.SavePrinterList("OrvoPrinter", FALSE));
  EXPECT_EQ(ReadText(m_dir.File("PrinterList.txt")), "2\nOrvoPrinter\nQPrint\n");

  // Already listed in another case: the same content in the same order.
  ASSERT_TRUE(registry.SavePrinterList("qprint", FALSE));
  EXPECT_EQ(ReadText(m_dir.File("PrinterList.txt")), "2\nOrvoPrinter\nQPrint\n");

  ASSERT_EQ(registry.LoadPrinterList(), 1);
  EXPECT_EQ(registry.m_nPrinterCount, 2);
  EXPECT_EQ(registry.GetPrinterName(0), "OrvoPrinter");
  EXPECT_EQ(registry.GetPrinterName(1), "QPrint");
  EXPECT_EQ(registry.GetPrinterName(2), "");
  EXPECT_EQ(registry.GetPrinterName(-1), "");
}

TEST_F(PrinterRegistryTest, ResetStartsFromTheDesktopPrinter)
{
  WriteText("PrinterList.txt", "2\nA\nB\n");
  CPrinterRegistry registry;
  ASSERT_TRUE(registry.SavePrinterList("Epson_Stylus_Photo_750", TRUE));
  EXPECT_EQ(ReadText(m_dir.File("PrinterList.txt")), "1\nEpson_Stylus_Photo_750\n");
  ASSERT_TRUE(registry.SavePrinterList("QPrint", TRUE));
  EXPECT_EQ(ReadText(m_dir.File("PrinterList.txt")), "2\nQPrint\nEpson_Stylus_Photo_750\n");
}

TEST_F(PrinterRegistryTest, ModelsAreAddedFirstAndUpdatedInPlace)
{
  CPrinterRegistry registry;
  ASSERT_TRUE(registry.SaveModels("QPrint", "M1", "libm1.so", 4, FALSE));
  ASSERT_TRUE(registry.SaveModels("QPrint", "M2", "libm2.so", 6, FALSE));
  EXPECT_EQ(ReadText(m_dir.File("QPrint.pmg")), "2\nM2\tlibm2.so\t6\nM1\tlibm1.so\t4\n");
  // An existing model (any case) takes the new library and count where it is.
  ASSERT_TRUE(registry.SaveModels("QPrint", "m1", "libnew.so", 8, FALSE));
  EXPECT_EQ(ReadText(m_dir.File("QPrint.pmg")), "2\nM2\tlibm2.so\t6\nM1\tlibnew.so\t8\n");

  ASSERT_EQ(registry.LoadModels("qprint"), 1) << "printer names ignore case, also in file names";
  EXPECT_EQ(registry.GetModelCount(), 2);
  EXPECT_EQ(registry.GetModelName(1), "M1");
  EXPECT_EQ(registry.GetModelDll("M1"), "libnew.so");
  EXPECT_EQ(registry.GetModelChannels("m2"), 6);
  EXPECT_EQ(registry.GetModelDll("Other"), "");
  EXPECT_EQ(registry.GetModelChannels("Other"), 4);
  EXPECT_EQ(registry.GetModelName(2), "");

  ASSERT_TRUE(registry.SaveModels("QPrint", "M3", "libm3.so", 2, TRUE));
  EXPECT_EQ(ReadText(m_dir.File("QPrint.pmg")), "1\nM3\tlibm3.so\t2\n");
}

TEST_F(PrinterRegistryTest, EmptyShortAndDamagedFiles)
{
  CPrinterRegistry registry;
  WriteText("Zero.pmg", "0\nM1 lib.so 4\n");
  EXPECT_EQ(registry.LoadModels("Zero"), 0);
  EXPECT_EQ(registry.GetModelCount(), 0);
  EXPECT_EQ(registry.LoadModels("Missing"), 0);

  // A count beyond the names: only what the file holds, nothing made up.
  WriteText("Short.pmg", "2147483647\r\nM1\tlib1.so\t4\r\nM2\tlib2.so\n");
  EXPECT_EQ(registry.LoadModels("Short"), 1);
  EXPECT_EQ(registry.GetModelCount(), 1);
  EXPECT_EQ(registry.GetModelDll("M2"), "");

  WriteText("PrinterList.txt", "9\nOnly\n");
  EXPECT_EQ(registry.LoadPrinterList(), 1);
  EXPECT_EQ(registry.m_nPrinterCount, 1);
  WriteText("PrinterList.txt", "-3\nA\n");
  EXPECT_EQ(registry.LoadPrinterList(), 0);
  EXPECT_EQ(registry.m_nPrinterCount, 0);

  // A name longer than a name can be is cut, and stays one name.
  WriteText("PrinterList.txt", "2\n" + std::string(400, 'x') + "\nB\n");
  ASSERT_EQ(registry.LoadPrinterList(), 1);
  EXPECT_EQ(registry.GetPrinterName(0), std::string(PRINTER_MAX_NAME, 'x'));
  EXPECT_EQ(registry.GetPrinterName(1), "B");
}

TEST_F(PrinterRegistryTest, NamesNeverLeadOutOfThePrinterFolder)
{
  // A model file one level up that a hostile printer name would reach.
  std::filesystem::create_directory(m_dir.File("printers"));
  SetPrinterFolder(m_dir.File("printers"));
  WriteText("Outside.pmg", "1\nM lib.so 4\n");
  CPrinterRegistry registry;
  for (const char* name : {"../Outside", "..", "sub/Outside", "sub\\Outside", "C:Outside", "", "a b"})
  {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsPlainFileName(name));
    EXPECT_EQ(registry.LoadModels(name), 0);
    EXPECT_FALSE(registry.SaveModels(name, "M", "lib.so", 4, FALSE));
  }
  EXPECT_EQ(PrinterFolderFile("../lib.so"), "");
  EXPECT_TRUE(IsPlainFileName("libOrvoStandInDriver.so"));
  EXPECT_FALSE(registry.SaveModels("P", "M", "../lib.so", 4, FALSE)) << "a library path is refused too";
  EXPECT_FALSE(registry.SavePrinterList("two words", FALSE));
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("printers/PrinterList.txt")));
}

} // namespace
