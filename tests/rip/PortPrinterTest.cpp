// The device base and the port device: settings, the factory, the packing
// and coding of rows in the output buffer (also for rows wider than the
// buffer was made for), and the outputs: a chosen file, a device path and a
// TCP printer that refuses, is unknown or stops reading.
#include "platform/core/Exceptions.h"
#include "rip/DllPrinter.h"
#include "rip/EpsonPrinter.h"
#include "rip/GroupFilePrinter.h"
#include "rip/PackBits.h"
#include "rip/PrinterFactory.h"
#include "tests/rip/PrinterTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

namespace {


class PortPrinterTest : public PrinterTest
{
protected:
  std::unique_ptr<CEpsonPrinter> MakeEpson(const std::string& port, bool compressed = true)
  {
    UsePrinter(kEpson);
    Set(kEpson, "PrinterPortName", port);
    Set(kEpson, "Compression", compressed ? "1" : "0");
    return std::make_unique<CEpsonPrinter>();
  }

  // The message of what f throws as a printer text, "" when it throws none.
  template <class F>
  static std::string Thrown(F&& f)
  {
    try
    {
      f();
    }
    catch (const CMessageException& e)
    {
      return e.m_strMessage;
    }
    return "";
  }
};

TEST_F(PortPrinterTest, FactoryMakesTheDeviceOfTheExactName)
{
  struct Case
  {
    const char* name;
    int kind; // 0 none, 1 ESC/P, 2 driver library, 3 channel files
  } cases[] = {
    {"Epson_Stylus_Photo_750", 1}, {"OrvoPrinter", 2}, {"QPrint", 2}, {"BrolloPrinter", 2},
    {"Group_File_Printer", 3},     {"epson_stylus_photo_750", 0},   {"qprint", 0}, {"Unknown", 0}, {"", 0},
  };
  const PrinterDeviceFactory old = SetPrinterDeviceFactory(nullptr);
  InstallPrinterFactory();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    UsePrinter(c.name);
    std::unique_ptr<CPrinterDevice> device(CreatePrinterDevice());
    const int kind = !device ? 0
                     : dynamic_cast<CEpsonPrinter*>(device.get())     ? 1
                     : dynamic_cast<CDllPrinter*>(device.get())       ? 2
                     : dynamic_cast<CGroupFilePrinter*>(device.get()) ? 3
                                                                      : -1;
    EXPECT_EQ(kind, c.kind);
    if (device)
    {
      EXPECT_EQ(device->m_strPrinterName, c.name);
    }
  }
  SetPrinterDeviceFactory(old);
}

TEST_F(PortPrinterTest, SettingsOfThePrinterSection)
{
  UsePrinter(kEpson);
  {
    CEpsonPrinter device; // no keys at all
    EXPECT_EQ(device.m_nCompressMode, 2);
    EXPECT_EQ(device.m_nHorResolution, 360);
    EXPECT_EQ(device.m_nVerResolution, 360);
    EXPECT_EQ(device.GetChannelCount(), 6);
    EXPECT_EQ(device.m_nMediaWidth, 2976);  // 210 mm at 360 dpi
    EXPECT_EQ(device.m_nMediaLength, 4209); // 297 mm
    EXPECT_EQ(device.GetModeText(), "360*360");
    const char* inks[] = {"K", "M", "C", "Y", "LM", "LC"};
    for (int c = 0; c < 6; ++c)
    {
      EXPECT_EQ(device.m_astrInkName[c], inks[c]);
      EXPECT_EQ(device.m_anInkUsed[c], 1);
    }
  }
  Set(kEpson, "Compression", "0");
  Set(kEpson, "HorResolution", "720");
  Set(kEpson, "InkName2", "Blue");
  Set(kEpson, "InkUsed5", "0");
  {
    CEpsonPrinter device;
    EXPECT_EQ(device.m_nCompressMode, 1);
    EXPECT_EQ(device.m_nVerResolution, 720) << "the vertical resolution follows the horizontal one";
    EXPECT_EQ(device.m_astrInkName[2], "Blue");
    EXPECT_EQ(device.m_anInkUsed[5], 0);
    EXPECT_EQ(device.GetModeText(), "720*720");
  }
  Set(kEpson, "Compression", "2");
  Set(kEpson, "VerResolution", "180");
  CEpsonPrinter device;
  EXPECT_EQ(device.m_nCompressMode, 1) << "only 1 means compressed rows";
  EXPECT_EQ(device.m_nVerResolution, 180);
}

TEST_F(PortPrinterTest, PacksDotsAndCodesRows)
{
  auto device = MakeEpson("PRN");
  device->SetOutputTargets(FALSE, FALSE); // no port: the buffer only
  device->AllocOutputBuffer(64, 0);
  device->PreparePage(device->MakePageInfo(1, 64));

  const BYTE dots[10] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
  ASSERT_EQ(device->PackRow(dots, 10), 2);
  EXPECT_EQ(Bytes(device->GetPackedRow(), device->GetPackedRow() + 2), (Bytes{0xB0, 0xC0}));

  struct Case
  {
    Bytes packed, coded;
  } cases[] = {
    {{7, 7, 7, 7, 7}, {0xFC, 7}},
    {{1, 2, 3, 4, 4}, {0x02, 1, 2, 3, 0xFF, 4}},
    {{9}, {0x00, 9}},
  };
  device->SetPackedInput(TRUE);
  for (const Case& c : cases)
  {
    const int n = device->PackRow(c.packed.data(), static_cast<int>(c.packed.size()));
    const int coded = device->CompressRow(n);
    EXPECT_EQ(Bytes(device->GetOutputBuffer(), device->GetOutputBuffer() + coded), c.coded);
  }
}

// Rows far wider than the buffer was made for, as dots and pre-packed (as
// RIP-file printing sends them), coded in the same buffer they were packed
// in: what reaches the file decodes to what was sent.
TEST_F(PortPrinterTest, RowsWiderThanTheBufferAndPrePackedRowsArriveWhole)
{
  // Rows that grow when coded: no two neighbouring bytes equal.
  const int width = 160000;
  Bytes packed((width + 7) / 8);
  for (std::size_t i = 0; i < packed.size(); ++i)
    packed[i] = static_cast<BYTE>(i % 2 ? 0x5A : i * 7 + 1);
  Bytes doubled = packed;
  doubled.resize(packed.size() * 2, 0);

  for (bool prePacked : {false, true})
  {
    SCOPED_TRACE(prePacked);
    const std::string path = m_dir.File(prePacked ? "packed.prn" : "dots.prn");
    auto device = MakeEpson("PRN");
    ChooseFile(path);
    device->SetPackedInput(prePacked);
    PRINTERSETTINGS settings = device->GetSettings();
    settings.nMediaWidth = 8;
    device->Open(settings, 8, 1000); // a buffer for rows of 8 dots
    device->StartJob(2, width);
    // The second row is wider than the page too.
    if (prePacked)
    {
      device->WriteRow({static_cast<int>(packed.size()), 0, 0, -1}, packed.data());
      device->WriteRow({static_cast<int>(doubled.size()), 1, 1, -1}, doubled.data());
    }
    else
    {
      device->WriteRow({width, 0, 0, -1}, DotsFromBits(packed, width).data());
      device->WriteRow({width * 2, 1, 1, -1}, DotsFromBits(packed, width * 2).data());
    }
    device->EndJob();
    device->Close();

    // Each row's data follows its ESC . command.
    const Bytes file = ReadBytes(path);
    std::size_t at = CEpsonPrinter::SETUP_BYTES;
    for (const Bytes* want : {&packed, &doubled})
    {
      at += CEpsonPrinter::ROW_PREFIX_WITH_Y_BYTES;
      ASSERT_LT(at, file.size());
      ASSERT_EQ(file[at - 6], 1) << "compressed";
      Bytes decoded(want->size());
      std::size_t made = 0;
      while (made < want->size() && at < file.size())
      {
        const int n = static_cast<signed char>(file[at]);
        const std::size_t item = n >= 0 ? static_cast<std::size_t>(n) + 2 : 2;
        const std::ptrdiff_t got = PackBitsDecode(file.data() + at, std::min(item, file.size() - at),
                                                  decoded.data() + made, decoded.size() - made);
        ASSERT_GT(got, 0) << "at " << at;
        made += static_cast<std::size_t>(got);
        at += item;
      }
      EXPECT_EQ(decoded, *want);
    }
  }
}

// Rows recorded in a RIP file while they print: a job that sent every row
// leaves a file that reads back as sent; one that ended early leaves none.
TEST_F(PortPrinterTest, RipRecordingKeepsOnlyWholeJobs)
{
  Set(kEpson, "ColorCount", "2");
  const Bytes bits[2] = {{0xC3, 0x5A, 0x80}, {0x01, 0xFF, 0x00}};
  for (int rows : {2, 3})
  {
    SCOPED_TRACE(rows);
    auto device = MakeEpson(m_dir.File("no-port-needed"));
    CRipFileHeader header;
    header.m_strPrinter = kEpson;
    header.m_nWidth = 20;
    header.m_nRows = rows;
    header.m_nChannels = 2;
    const std::string path = m_dir.File("job" + std::to_string(rows) + ".rip");
    device->SetOutputTargets(TRUE, FALSE);
    ASSERT_TRUE(device->OpenRipFile(path, header));
    device->Reopen();
    device->StartJob(rows, 20);
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
        device->WriteRow({20, r, static_cast<BYTE>(c), -1}, DotsFromBits(bits[c], 20).data());
    device->EndJob();
    if (rows == 3)
    {
      EXPECT_FALSE(std::filesystem::exists(path)) << "a RIP file of a job that ended early";
      continue;
    }
    CRipFile rip;
    ASSERT_TRUE(rip.Open(path));
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c)
      {
        const BYTE* row = rip.ReadRow(r, c);
        ASSERT_TRUE(row);
        EXPECT_EQ(Bytes(row, row + 3), bits[c]);
      }
  }
}

TEST_F(PortPrinterTest, FileChooserIsAskedUntilAFileIsGiven)
{
  auto device = MakeEpson("PRN");
  ChooseFile(m_dir.File("out.prn"), 2);
  device->Reopen();
  device->StartJob(1, 8);
  device->EndJob();
  device->Close();
  EXPECT_EQ(m_nChooserCalls, 3);
  EXPECT_EQ(m_lastDialog.strDefaultExt, "prn");
  EXPECT_EQ(m_lastDialog.strFileName, "Epson_Stylus_Photo_750.prn");
  EXPECT_EQ(m_lastDialog.strFilter, "Prn Files (*.prn)|*.prn||");
  // Set-up, form feed, reset.
  EXPECT_EQ(ReadBytes(m_dir.File("out.prn")).size(), static_cast<std::size_t>(CEpsonPrinter::SETUP_BYTES + 3));
  // Closing again, or aborting a closed device, sends nothing and throws
  // nothing.
  EXPECT_NO_THROW(device->Close());
  EXPECT_NO_THROW(device->Abort());
  EXPECT_EQ(ReadBytes(m_dir.File("out.prn")).size(), static_cast<std::size_t>(CEpsonPrinter::SETUP_BYTES + 3));

  // Nobody to ask: the port cannot open.
  SetPrinterFileChooser(nullptr);
  auto unattended = MakeEpson("PRN");
  EXPECT_EQ(Thrown([&] { unattended->Reopen(); }), "failed create pinterport");
  EXPECT_FALSE(unattended->m_bUsable);
}

TEST_F(PortPrinterTest, DevicePortsMustExist)
{
  const std::string node = WriteText("lp0", "");
  auto device = MakeEpson(node);
  device->Reopen();
  device->StartJob(1, 8);
  device->EndJob();
  device->Close();
  EXPECT_EQ(ReadBytes(node).size(), static_cast<std::size_t>(CEpsonPrinter::SETUP_BYTES + 3));

  auto missing = MakeEpson(m_dir.File("no-such-port"));
  EXPECT_EQ(Thrown([&] { missing->Reopen(); }), "failed create pinterport");
  EXPECT_FALSE(missing->m_bUsable);
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("no-such-port"))) << "a port is never created";

  // Printer output off: no port is opened at all.
  auto silent = MakeEpson(m_dir.File("no-such-port"));
  silent->SetOutputTargets(FALSE, FALSE);
  EXPECT_NO_THROW(silent->Reopen());
  EXPECT_TRUE(silent->m_bUsable);
}

TEST_F(PortPrinterTest, NetworkPrinterThatCannotBeReached)
{
  // A port nobody listens on: bound, then let go.
  int port = 0;
  {
    TcpCapture closed;
    port = closed.Port();
  }
  Set("DigitalPrinter", "PrinterIPAddress", "127.0.0.1");
  Set("DigitalPrinter", "PrinterPortNumber", std::to_string(port));
  auto refused = MakeEpson("NIC");
  EXPECT_EQ(Thrown([&] { refused->Reopen(); }), "Connect Failed");
  EXPECT_FALSE(refused->m_bUsable);

  Set("DigitalPrinter", "PrinterIPAddress", "no-such-printer.invalid");
  auto unknown = MakeEpson("NIC");
  EXPECT_EQ(Thrown([&] { unknown->Reopen(); }), "Connect_gethostbyname()");
  EXPECT_FALSE(unknown->m_bUsable);
}

TEST_F(PortPrinterTest, NetworkPrinterThatStopsReadingEndsTheSendAtItsDeadline)
{
  TcpCapture jammed(false);
  Set("DigitalPrinter", "PrinterIPAddress", "127.0.0.1");
  Set("DigitalPrinter", "PrinterPortNumber", std::to_string(jammed.Port()));
  auto device = MakeEpson("NIC");
  device->m_nSendTimeout = 1;
  device->Reopen();

  const Bytes lots(64 << 20, 0x55);
  const auto start = std::chrono::steady_clock::now();
  const std::string text = Thrown([&] { device->WriteChunks(lots.data(), static_cast<int>(lots.size())); });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(text.rfind("send connect SocketError = 110, m_hSocket = ", 0), 0u) << text;
  EXPECT_FALSE(device->m_bUsable);
  EXPECT_LT(seconds, 20.0);
  // Nothing more goes out, and closing does not wait for the printer.
  EXPECT_EQ(device->WriteChunks(lots.data(), 100), 100);
  EXPECT_NO_THROW(device->Close());
}

} // namespace
