// The per-channel TIFF device: the .group file word for word, and every
// channel's TIFF read back with libtiff.
#include "rip/GroupFilePrinter.h"
#include "platform/core/SafeSave.h"
#include "rip/PrinterFactory.h"
#include "rip/RipFile.h"
#include "tests/rip/PrinterTestSupport.h"
#include "tests/support/KilledProcess.h"

#include <tiffio.h>

#include <filesystem>

#include <memory>

namespace {


class GroupFilePrinterTest : public PrinterTest
{
protected:
  void SetUp() override
  {
    PrinterTest::SetUp();
    UsePrinter(kGroup);
    // Three channels here are why the tests expect three layers and job1.tif to job3.tif; the 300
    // comes back as the TIFF resolution and sets the media size in dots.
    Set(kGroup, "ColorCount", "3");
    Set(kGroup, "HorResolution", "300");
  }

  struct TIFFDATA
  {
    // TIFFGetField writes through untyped pointers, so each member must keep the exact width
    // libtiff uses for its tag. The zeros stay when a file cannot be opened, so the caller's
    // expectations fail on them.
    std::uint32_t width = 0, rows = 0;
    std::uint16_t bits = 0, photometric = 0, compression = 0;
    float xResolution = 0;
    std::vector<Bytes> data;
  };
  static TIFFDATA ReadTiff(const std::string& path)
  {
    TIFFDATA t;
    TIFFSetWarningHandler(nullptr); // tags libtiff does not know are no fault
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
      return t;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.rows);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &t.xResolution);
    Bytes row(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    for (std::uint32_t r = 0; r < t.rows; ++r)
    {
      // An unreadable row ends the loop, leaving data shorter than rows; callers must check
      // data.size() before indexing.
      if (TIFFReadScanline(tif, row.data(), r) < 0)
        break;
      t.data.push_back(row);
    }
    TIFFClose(tif);
    return t;
  }
};

TEST_F(GroupFilePrinterTest, GroupFileAndOneTiffPerChannel)
{
  for (bool compressed : {true, false})
  {
    SCOPED_TRACE(compressed);
    // Set before the device is made. The second pass prints over the first pass's files in the
    // same folder, so it also covers replacing existing output.
    Set(kGroup, "Compression", compressed ? "1" : "0");
    ChooseFile(m_dir.File("job.group"));
    auto device = MakePrinterDevice();
    ASSERT_TRUE(device);
    // A job of 6 rows whose image starts at row 2; channel 0 gets rows 2..5
    // (and one row wider than the page), channel 1 only row 4, channel 2
    // nothing.
    const int width = 20;
    const Bytes a = {0xF0, 0x0F, 0xA0};
    const Bytes b = {0x81, 0x42, 0x30};
    // The first flag is for the RIP file, the second for the device's own files.
    device->SetOutputTargets(FALSE, TRUE);
    device->Reopen();
    device->StartJob(6, width);
    for (int r = 2; r < 6; ++r)
      device->WriteRow({width, r, 0, -1}, DotsFromBits(a, width).data());
    // 32 dots for a 20-dot page: the row must be cut after dot 20, so the third byte 0x3F keeps
    // its upper four bits and is read back as 0x30.
    const Bytes wide = DotsFromBits({0x81, 0x42, 0x3F, 0xFF}, 32);
    device->WriteRow({32, 4, 1, -1}, wide.data());
    device->WriteRow({width, 9, 1, -1}, wide.data()); // past the job: dropped
    device->EndJob();
    device->Close();

    EXPECT_EQ(m_lastDialog.strTitle, "Save Group As");
    EXPECT_EQ(m_lastDialog.strDefaultExt, "group");
    EXPECT_EQ(m_lastDialog.strFileName, "GroupFilePrint.group");
    const std::string folder = m_dir.Path() + "/";
    EXPECT_EQ(ReadText(m_dir.File("job.group")),
              "[GENERAL]\r\nLayerCount=3\r\nActiveLayer=0\r\n"
              "\r\n[Layer1]\r\nfile=" + folder + "job1.tif\r\nLoadStatus=YES\r\nDisplayStatus=YES\r\nOpacity=100\r\n"
              "\r\n[Layer2]\r\nfile=" + folder + "job2.tif\r\nLoadStatus=YES\r\nDisplayStatus=NO\r\nOpacity=100\r\n"
              "\r\n[Layer3]\r\nfile=" + folder + "job3.tif\r\nLoadStatus=YES\r\nDisplayStatus=NO\r\nOpacity=100\r\n");

    // 20 dots take 3 bytes a row. With min-is-white a zero bit is white, so rows that were never
    // sent must read as zeros, including all six of the third channel.
    const Bytes blank(3, 0);
    for (int c = 0; c < 3; ++c)
    {
      SCOPED_TRACE(c);
      const TIFFDATA t = ReadTiff(m_dir.File("job" + std::to_string(c + 1) + ".tif"));
      EXPECT_EQ(t.width, 20u);
      EXPECT_EQ(t.rows, 6u);
      EXPECT_EQ(t.bits, 1);
      EXPECT_EQ(t.photometric, PHOTOMETRIC_MINISWHITE);
      EXPECT_EQ(t.compression, compressed ? COMPRESSION_PACKBITS : COMPRESSION_NONE);
      EXPECT_FLOAT_EQ(t.xResolution, 300);
      // Must stop the test here if rows are missing, since the loop below indexes all six.
      ASSERT_EQ(t.data.size(), 6u);
      for (int r = 0; r < 6; ++r)
      {
        const Bytes& want = c == 0 && r >= 2 ? a : c == 1 && r == 4 ? Bytes{0x81, 0x42, 0x30} : blank;
        EXPECT_EQ(t.data[static_cast<std::size_t>(r)], want) << "row " << r;
      }
    }
  }
}

TEST_F(GroupFilePrinterTest, CancelledGroupDialogEndsThePrint)
{
  // Returning false plays the user cancelling the dialog.
  SetPrinterFileChooser([](const PRINTERFILEDIALOG&, std::string&) { return false; });
  auto device = MakePrinterDevice();
  device->Reopen();
  try
  {
    // The cancel comes out of StartJob as a thrown int. Reopen stays outside the try block, so a
    // throw from there would fail the test.
    device->StartJob(1, 8);
    ADD_FAILURE() << "the job started";
  }
  catch (int id)
  {
    EXPECT_EQ(id, 1);
  }
}

// The files a job names at its end, for the message that says where they
// are: only a job whose every row arrived, not cancelled, names them; the
// next print starts without them.
TEST_F(GroupFilePrinterTest, JobFilesAreNamedOnlyForAWholeJob)
{
  struct Case
  {
    const char* what;
    int rowsSent;
    bool cancel;
    bool named;
  };
  const Case cases[] = {{"whole", 4, false, true}, {"last row missing", 3, false, false}, {"cancelled", 4, true, false}};
  ChooseFile(m_dir.File("job.group"));
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    auto device = MakePrinterDevice();
    ASSERT_TRUE(device);
    CRipFileHeader header;
    header.m_strPrinter = kGroup;
    header.m_nWidth = 8;
    header.m_nRows = 4;
    header.m_nChannels = 1;
    device->SetOutputTargets(TRUE, TRUE);
    ASSERT_TRUE(device->OpenRipFile(m_dir.File("job.rip"), header));
    device->Reopen();
    device->StartJob(4, 8);
    for (int r = 0; r < c.rowsSent; ++r)
      device->WriteRow({8, r, 0, -1}, DotsFromBits({0x81}, 8).data());
    // Set after the last row and before EndJob: all four rows have arrived, so only the flag can
    // keep the files from being named.
    device->m_bCancel = c.cancel ? TRUE : FALSE;
    device->EndJob();
    device->Close();
    const std::vector<std::string> named = {m_dir.File("job.group"), m_dir.File("job1.tif"), m_dir.File("job2.tif"),
                                            m_dir.File("job3.tif"), m_dir.File("job.rip")};
    // The order counts: group file, TIFFs by channel, then the RIP file. The list is still there
    // after Close; the Reopen below empties it.
    EXPECT_EQ(device->m_aJobFiles, c.named ? named : std::vector<std::string>());
    device->Reopen();
    EXPECT_TRUE(device->m_aJobFiles.empty());
  }
}

// A print recorded only to a RIP file: the device asks for no group file and
// leaves the files of an earlier print as they were; the RIP file is whole
// and is the only file the job names. A later print to the device writes its
// files again.
TEST_F(GroupFilePrinterTest, APrintOnlyToARipFileWritesNoChannelFiles)
{
  const std::string group = WriteText("job.group", "earlier");
  const std::string tif = WriteText("job1.tif", "earlier");
  ChooseFile(group);
  auto device = MakePrinterDevice();
  ASSERT_TRUE(device);
  CRipFileHeader header;
  header.m_strPrinter = kGroup;
  header.m_nWidth = 8;
  header.m_nRows = 2;
  header.m_nChannels = 1;
  device->SetOutputTargets(TRUE, FALSE);
  ASSERT_TRUE(device->OpenRipFile(m_dir.File("job.rip"), header));
  device->Reopen();
  device->StartJob(2, 8);
  for (int r = 0; r < 2; ++r)
    device->WriteRow({8, r, 0, -1}, DotsFromBits({0x81}, 8).data());
  device->EndJob();
  device->Close();
  EXPECT_EQ(m_nChooserCalls, 0);
  EXPECT_EQ(ReadText(group), "earlier");
  EXPECT_EQ(ReadText(tif), "earlier");
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("job2.tif")));
  EXPECT_EQ(device->m_aJobFiles, std::vector<std::string>{m_dir.File("job.rip")});
  CRipFile rip;
  ASSERT_TRUE(rip.Open(m_dir.File("job.rip")));
  // Row 1 is the last of the two, so finding it shows the recording did not stop early.
  ASSERT_NE(rip.ReadRow(1, 0), nullptr);
  EXPECT_EQ(rip.ReadRow(1, 0)[0], 0x81);

  device->SetOutputTargets(FALSE, TRUE);
  device->Reopen();
  device->StartJob(2, 8);
  device->EndJob();
  device->Close();
  EXPECT_EQ(m_nChooserCalls, 1);
  // No rows were sent, yet the TIFF has the job's full height. Had the old text still been there,
  // ReadTiff could not have opened it and would give 0.
  EXPECT_EQ(ReadTiff(tif).rows, 2u);
}

// A print's group file replaces the one of its name whole, and what a save
// of that file killed half-way left beside it goes.
TEST_F(GroupFilePrinterTest, TheGroupReplacesTheFileOfItsNameWholeAndLeavesNothingBeside)
{
  const std::string group = WriteText("job.group", "[GENERAL]\r\nLayerCount=5\r\n\r\n[Layer5]\r\nfile=x.tif\r\n");
  CKilledProcess killed([&] {
    CFile half;
    if (!half.Open(MakeTempName(group), CFile::modeWrite | CFile::modeCreateExclusive))
      ::_exit(3);
    half.Write("[GENERAL]\r\n", 11);
  });
  // Waiting first makes sure the partial file is on disk before the process is killed.
  ASSERT_TRUE(killed.WaitDone());
  ASSERT_TRUE(killed.Kill());
  auto beside = [&] {
    std::vector<std::string> names;
    // rfind with position 0 matches only at the start of the name, so the TIFFs are not counted.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
      if (const std::string name = entry.path().filename().string(); name.rfind("job.group", 0) == 0)
        names.push_back(name);
    return names;
  };
  // The old group file and the partial one. Without this check the test could pass with nothing to
  // clean up.
  ASSERT_EQ(beside().size(), 2u);

  ChooseFile(group);
  auto device = MakePrinterDevice();
  device->SetOutputTargets(FALSE, TRUE);
  device->Reopen();
  device->StartJob(2, 16);
  device->EndJob();
  device->Close();
  EXPECT_EQ(beside(), std::vector<std::string>{"job.group"});
  const std::string folder = m_dir.Path() + "/";
  // Comparing the full text shows that nothing of the old five-layer file remains.
  EXPECT_EQ(ReadText(group),
            "[GENERAL]\r\nLayerCount=3\r\nActiveLayer=0\r\n"
            "\r\n[Layer1]\r\nfile=" + folder + "job1.tif\r\nLoadStatus=YES\r\nDisplayStatus=YES\r\nOpacity=100\r\n"
            "\r\n[Layer2]\r\nfile=" + folder + "job2.tif\r\nLoadStatus=YES\r\nDisplayStatus=NO\r\nOpacity=100\r\n"
            "\r\n[Layer3]\r\nfile=" + folder + "job3.tif\r\nLoadStatus=YES\r\nDisplayStatus=NO\r\nOpacity=100\r\n");
}

TEST_F(GroupFilePrinterTest, DefaultInksAndMedia)
{
  // Replaces the fixture's 3 before the device is made, so that all ten default inks can be
  // checked.
  Set(kGroup, "ColorCount", "10");
  auto device = MakePrinterDevice();
  const char* inks[] = {"C", "M", "Y", "K", "OR", "B", "LC", "LM", "U", "U"};
  for (int c = 0; c < 10; ++c)
  {
    EXPECT_EQ(device->m_astrInkName[c], inks[c]);
    // The two "U" entries at the end are the ones not in use.
    EXPECT_EQ(device->m_anInkUsed[c], c < 8 ? 1 : 0);
  }
  // 2200 / 25.4 x 300 = 25984.25, kept as whole dots; the length works out the same way from
  // 118110.24.
  EXPECT_EQ(device->m_nMediaWidth, 25984);   // 2200 mm at 300 dpi
  EXPECT_EQ(device->m_nMediaLength, 118110); // 10000 mm
}

} // namespace
