// The printer session: the colour-block settings kept in the profile and the
// two row operations of card printing.
#include "rip/PrinterSession.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Profile.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A device that keeps every row it is given with its header.
class CRecordingDevice : public CPrinterDevice
{
public:
  CRecordingDevice() : CPrinterDevice("SessionPrinter", 4) {}
  void WriteRow(const PrintRowHeader& header, const BYTE* row) override
  {
    m_headers.push_back(header);
    m_rows.emplace_back(row, row + header.nWidth);
  }
  std::vector<PrintRowHeader> m_headers;
  std::vector<std::vector<BYTE>> m_rows;
};

class PrinterSessionTest : public ::testing::Test
{
protected:
  void SetUp() override { SetProfilePath(m_dir.File("orvo.ini")); }
  void TearDown() override { SetProfilePath(""); }

  static std::string Key(const char* key) { return GetProfileString("DigitalPrinter", key, "<none>"); }

  // A session whose device records.
  CRecordingDevice* Attach(CPrinterSession& session)
  {
    auto device = std::make_unique<CRecordingDevice>();
    CRecordingDevice* raw = device.get();
    session.m_pPrinter = std::move(device);
    return raw;
  }

  TempDir m_dir;
};

} // namespace

TEST_F(PrinterSessionTest, BlockSettingsComeFromTheProfileAndGoBackAsFixedPointTexts)
{
  struct
  {
    const char* width; // as the profile holds it; null for none
    double expected;
    const char* written;
  } cases[] = {
    {nullptr, 25, "25.000000"},
    {"25", 25, "25.000000"},
    {"12.5", 12.5, "12.500000"},
    {" 7.25mm", 7.25, "7.250000"}, // the number a text starts with
    {"abc", 0, "0.000000"},
  };
  for (const auto& c : cases)
  {
    WriteProfileString("DigitalPrinter", "BlockWidth", c.width);
    {
      CPrinterSession session;
      EXPECT_DOUBLE_EQ(session.m_dBlockWidth, c.expected) << (c.width ? c.width : "none");
    }
    EXPECT_EQ(Key("BlockWidth"), c.written);
  }

  // The other four keys and their defaults.
  {
    CPrinterSession session;
    EXPECT_DOUBLE_EQ(session.m_dBlockHeight, 25);
    EXPECT_DOUBLE_EQ(session.m_dHorSpace, 5);
    EXPECT_DOUBLE_EQ(session.m_dVerSpace, 2);
    EXPECT_EQ(session.m_nColorOrInk, 0);
    session.m_dHorSpace = 1.125;
    session.m_nColorOrInk = 1;
  }
  EXPECT_EQ(Key("BlockHeight"), "25.000000");
  EXPECT_EQ(Key("HorSpaceSize"), "1.125000");
  EXPECT_EQ(Key("VerSpaceSize"), "2.000000");
  EXPECT_EQ(Key("ColorOrInkValue"), "1");
  CPrinterSession again;
  EXPECT_DOUBLE_EQ(again.m_dHorSpace, 1.125);
  EXPECT_EQ(again.m_nColorOrInk, 1);
}

TEST_F(PrinterSessionTest, BlockSettingsIgnoreTheDesktopLocale)
{
  CCommaLocale comma;
  ASSERT_TRUE(comma.active());
  WriteProfileString("DigitalPrinter", "VerSpaceSize", "3.5");
  {
    CPrinterSession session;
    EXPECT_DOUBLE_EQ(session.m_dVerSpace, 3.5);
  }
  EXPECT_EQ(Key("VerSpaceSize"), "3.500000");
}

TEST_F(PrinterSessionTest, WriteRowsSendsEachRowAndMirrorsItInPlace)
{
  CPrinterSession session;
  CRecordingDevice* device = Attach(session);
  std::vector<BYTE> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  PrintRowHeader header;
  header.nWidth = 3;
  header.nRow = 10;
  header.byChannel = 2;
  session.WriteRows(rows.data(), 3, header, FALSE);
  session.WriteRows(rows.data(), 2, header, TRUE);
  EXPECT_EQ(header.nRow, 15);
  using Rows = std::vector<std::vector<BYTE>>;
  EXPECT_EQ(device->m_rows, (Rows{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {3, 2, 1}, {6, 5, 4}}));
  // The mirror reverses the caller's rows themselves.
  EXPECT_EQ(rows, (std::vector<BYTE>{3, 2, 1, 6, 5, 4, 7, 8, 9}));
  for (std::size_t i = 0; i < device->m_headers.size(); ++i)
  {
    EXPECT_EQ(device->m_headers[i].nRow, 10 + static_cast<int>(i));
    EXPECT_EQ(device->m_headers[i].byChannel, 2);
  }
}

TEST_F(PrinterSessionTest, WriteRowRepeatedTakesEverySecondByte)
{
  CPrinterSession session;
  CRecordingDevice* device = Attach(session);
  // Only the even bytes belong to the row; the odd ones must never show.
  const std::vector<BYTE> source = {10, 99, 11, 99, 12, 99, 13};
  PrintRowHeader header;
  header.nWidth = 4;
  header.nRow = 0;
  session.WriteRowRepeated(source.data(), 2, header, FALSE);
  session.WriteRowRepeated(source.data(), 1, header, TRUE);
  session.WriteRowRepeated(source.data(), 0, header, TRUE);
  EXPECT_EQ(header.nRow, 3);
  using Rows = std::vector<std::vector<BYTE>>;
  EXPECT_EQ(device->m_rows, (Rows{{10, 11, 12, 13}, {10, 11, 12, 13}, {13, 12, 11, 10}}));
  ASSERT_EQ(device->m_headers.size(), 3u);
  EXPECT_EQ(device->m_headers[2].nRow, 2);
}

TEST_F(PrinterSessionTest, RowsWithoutAPrinterAreRefused)
{
  // No printer at all, and a printer the colour code made alone: neither is
  // a device to send rows to.
  for (const bool inksOnly : {false, true})
  {
    SCOPED_TRACE(inksOnly);
    CPrinterSession session;
    if (inksOnly)
      session.m_pPrinter = std::make_unique<CPrinterInks>("InksOnly", 4);
    EXPECT_EQ(session.GetPrinterDevice(), nullptr);
    BYTE row[4] = {};
    PrintRowHeader header;
    header.nWidth = 2;
    EXPECT_THROW(session.WriteRows(row, 1, header, FALSE), CMessageException);
    EXPECT_THROW(session.WriteRowRepeated(row, 1, header, FALSE), CMessageException);
    EXPECT_EQ(header.nRow, 0);
  }
}

// The device factory is also the colour data's printer factory while it is
// installed, so colour data made anywhere hold the printer's device.
TEST_F(PrinterSessionTest, TheDeviceFactoryMakesTheColourDatasPrinter)
{
  const PrinterDeviceFactory previous =
    SetPrinterDeviceFactory([]() -> std::unique_ptr<CPrinterDevice> { return std::make_unique<CRecordingDevice>(); });
  CColorData data;
  ASSERT_EQ(data.InitDefault(), 0);
  EXPECT_NE(dynamic_cast<CRecordingDevice*>(PrinterDeviceOf(data)), nullptr);
  EXPECT_EQ(PrinterDeviceOf(data), data.m_pPrinter.get());

  SetPrinterDeviceFactory(nullptr);
  EXPECT_EQ(data.InitDefault(), -1);
  EXPECT_EQ(data.m_pPrinter, nullptr);
  SetPrinterDeviceFactory(previous);
}
