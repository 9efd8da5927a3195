// The ESC/P device's byte stream. A job of 3 rows x 6 channels goes to a TCP
// printer on 127.0.0.1 and to a file; both must equal, byte for byte, a
// stream written here from the command tables, whose coded rows are worked
// out by hand. Then a stream of random rows is decoded command by command
// back into channel bitmaps and compared with what was sent.
#include "rip/EpsonPrinter.h"
#include "rip/PrinterFactory.h"
#include "tests/rip/PrinterTestSupport.h"

#include <functional>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int kWidth = 64; // 8 bytes a row

// Packed rows and their codes, worked out from the rules: runs of 2..128
// equal bytes as 1 - n and the byte, literals as n - 1 and the bytes, a
// literal ending before two equal neighbours.
struct ROWCODE
{
  Bytes bits, code;
};
const ROWCODE kRows[] = {
  {{0, 0, 0, 0, 0, 0, 0, 0}, {0xF9, 0x00}},
  {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xF9, 0xFF}},
  {{0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, {0xF9, 0xAA}},
  {{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}, {0x07, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}},
  {{0x01, 0x02, 0x03, 0x03, 0x03, 0x04, 0x05, 0x05}, {0x01, 0x01, 0x02, 0xFE, 0x03, 0x00, 0x04, 0xFF, 0x05}},
  {{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, {0x07, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}},
};
const ROWCODE& RowOf(int row, int channel)
{
  return kRows[(row + 2 * channel) % 6];
}

// (density, colour) by channel: K, M, C, Y, LM, LC.
const BYTE kInk[6][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 4}, {1, 1}, {1, 2}};

void Append(Bytes& s, std::initializer_list<int> bytes)
{
  for (int b : bytes)
    s.push_back(static_cast<BYTE>(b));
}
void AppendLE32(Bytes& s, std::uint32_t v)
{
  Append(s, {static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v >> 16 & 0xFF),
             static_cast<int>(v >> 24)});
}

struct MODE
{
  int dpi;
  int unit, raster;           // 1440 / dpi, 3600 / dpi
  std::uint32_t length, width; // A4 in units of the resolution
};
const MODE kModes[] = {{360, 4, 10, 4209, 2976}, {720, 2, 5, 8418, 5952}};

Bytes ExpectedStream(const MODE& m, bool compressed)
{
  Bytes s;
  Append(s, {0x1B, 0x40});
  Append(s, {0x1B, 0x28, 0x47, 0x01, 0x00, 0x01});
  Append(s, {0x1B, 0x28, 0x55, 0x05, 0x00, m.unit, m.unit, m.unit, 0xA0, 0x05});
  Append(s, {0x1B, 0x55, 1});             // direction: BiUniDirection's default
  Append(s, {0x1B, 0x28, 0x69, 0x01, 0x00, 0}); // microweave: Band's default
  Append(s, {0x1B, 0x28, 0x65, 0x02, 0x00, 0x00, 0x00});
  Append(s, {0x1B, 0x28, 0x43, 0x04, 0x00});
  AppendLE32(s, m.length);
  Append(s, {0x1B, 0x28, 0x53, 0x08, 0x00});
  AppendLE32(s, m.width);
  AppendLE32(s, m.length);
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 6; ++c)
    {
      if (c == 0)
      {
        Append(s, {0x1B, 0x28, 0x56, 0x04, 0x00});
        AppendLE32(s, static_cast<std::uint32_t>(row));
      }
      Append(s, {0x1B, 0x28, 0x72, 0x02, 0x00, kInk[c][0], kInk[c][1]});
      Append(s, {0x1B, 0x28, 0x24, 0x04, 0x00, 0, 0, 0, 0});
      Append(s, {0x1B, 0x2E, compressed ? 1 : 0, m.raster, m.raster, 0x01, kWidth, 0});
      const Bytes& data = compressed ? RowOf(row, c).code : RowOf(row, c).bits;
      s.insert(s.end(), data.begin(), data.end());
    }
  Append(s, {0x0C});       // form feed at the job's end
  Append(s, {0x1B, 0x40}); // reset at close
  return s;
}

class EpsonPrinterTest : public PrinterTest
{
protected:
  std::unique_ptr<CPrinterDevice> MakeDevice(const std::string& port, int dpi, bool compressed)
  {
    UsePrinter(kEpson);
    Set(kEpson, "PrinterPortName", port);
    Set(kEpson, "HorResolution", std::to_string(dpi));
    Set(kEpson, "Compression", compressed ? "1" : "0");
    return MakePrinterDevice();
  }
  void UseNetworkPrinter(int port)
  {
    Set("DigitalPrinter", "PrinterIPAddress", "127.0.0.1");
    Set("DigitalPrinter", "PrinterPortNumber", std::to_string(port));
  }

  // One print as the print job makes it: rows of dots, all channels of a
  // row before the next row.
  static void Print(CPrinterDevice& device, int rows, int width, int firstRow,
                    const std::function<Bytes(int, int)>& packedRow)
  {
    device.SetOutputTargets(FALSE, TRUE);
    device.Reopen();
    device.StartJob(firstRow + rows, width);
    for (int r = firstRow; r < firstRow + rows; ++r)
      for (int c = 0; c < 6; ++c)
      {
        const Bytes dots = DotsFromBits(packedRow(r, c), width);
        device.WriteRow({width, r, static_cast<BYTE>(c), -1}, dots.data());
      }
    device.EndJob();
    device.Close();
  }
};

TEST_F(EpsonPrinterTest, StreamToTheNetworkAndToAFileIsTheTableStream)
{
  for (const MODE& mode : kModes)
    for (bool compressed : {true, false})
    {
      SCOPED_TRACE(testing::Message() << mode.dpi << " dpi, compressed " << compressed);
      TcpCapture printer;
      UseNetworkPrinter(printer.Port());
      auto device = MakeDevice("NIC", mode.dpi, compressed);
      ASSERT_TRUE(device);
      Print(*device, 3, kWidth, 0, [](int r, int c) { return RowOf(r, c).bits; });
      const Bytes sent = printer.Finish();
      EXPECT_EQ(sent, ExpectedStream(mode, compressed));

      const std::string file = m_dir.File("job.prn");
      ChooseFile(file);
      auto toFile = MakeDevice("PRN", mode.dpi, compressed);
      Print(*toFile, 3, kWidth, 0, [](int r, int c) { return RowOf(r, c).bits; });
      EXPECT_EQ(ReadBytes(file), sent);
    }
}

// The channel rows a stream carries, by vertical position and ink, decoded
// with the command lengths the stream gives.
struct DECODED
{
  std::map<std::pair<std::uint32_t, int>, Bytes> rows;
  std::vector<std::uint32_t> positions; // every ESC ( V in order
  int formFeeds = 0;
  int resets = 0;
  bool damaged = false;
};

DECODED Decode(const Bytes& s, int width)
{
  DECODED d;
  const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
  std::uint32_t y = 0;
  int channel = -1;
  auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(s[at] | s[at + 1] << 8 | s[at + 2] << 16) | static_cast<std::uint32_t>(s[at + 3]) << 24;
  };
  std::size_t i = 0;
  while (i < s.size() && !d.damaged)
  {
    if (s[i] == 0x0C)
    {
      ++d.formFeeds;
      ++i;
    }
    else if (i + 1 < s.size() && s[i] == 0x1B && s[i + 1] == 0x40)
    {
      ++d.resets;
      i += 2;
    }
    else if (i + 2 < s.size() && s[i] == 0x1B && s[i + 1] == 0x55) // ESC U d
      i += 3;
    else if (i + 4 < s.size() && s[i] == 0x1B && s[i + 1] == 0x28)
    {
      const BYTE command = s[i + 2];
      const std::size_t length = s[i + 3] | s[i + 4] << 8;
      const std::size_t p = i + 5;
      if (command == 'V')
        d.positions.push_back(y = le32(p));
      else if (command == 'r')
      {
        channel = -1;
        for (int c = 0; c < 6; ++c)
          if (s[p] == kInk[c][0] && s[p + 1] == kInk[c][1])
            channel = c;
      }
      i = p + length;
    }
    else if (i + 7 < s.size() && s[i] == 0x1B && s[i + 1] == 0x2E)
    {
      const bool compressed = s[i + 2] == 1;
      const int dots = s[i + 6] | s[i + 7] << 8;
      d.damaged = dots != width;
      i += 8;
      Bytes row;
      while (row.size() < rowBytes && i < s.size())
      {
        if (!compressed)
        {
          row.push_back(s[i++]);
          continue;
        }
        const int n = static_cast<signed char>(s[i++]);
        if (n >= 0)
          for (int k = 0; k <= n && i < s.size(); ++k)
            row.push_back(s[i++]);
        else if (i < s.size())
        {
          row.insert(row.end(), static_cast<std::size_t>(1 - n), s[i]);
          ++i;
        }
      }
      d.damaged = d.damaged || row.size() != rowBytes;
      d.rows[{y, channel}] = row;
    }
    else
      d.damaged = true;
  }
  return d;
}

TEST_F(EpsonPrinterTest, DecodedStreamGivesBackTheChannelBitmaps)
{
  // A width that ends inside a byte, and rows whose vertical position
  // passes 65535.
  const int width = 1001;
  const std::size_t rowBytes = (width + 7) / 8;
  std::mt19937 random(750);
  std::map<std::pair<int, int>, Bytes> sent;
  auto packedRow = [&](int r, int c) {
    Bytes& row = sent[{r, c}];
    if (row.empty())
    {
      row.resize(rowBytes);
      for (BYTE& b : row)
        b = static_cast<BYTE>(c == 3 ? 0 : (random() % 4 ? random() : 0xFF));
      row.back() &= 0x80; // 1001 dots: one in the last byte
    }
    return row;
  };
  for (bool compressed : {true, false})
  {
    SCOPED_TRACE(compressed);
    TcpCapture printer;
    UseNetworkPrinter(printer.Port());
    auto device = MakeDevice("NIC", 720, compressed);
    Print(*device, 4, width, 65534, packedRow);
    const DECODED d = Decode(printer.Finish(), width);
    ASSERT_FALSE(d.damaged);
    EXPECT_EQ(d.positions, (std::vector<std::uint32_t>{65534, 65535, 0, 1}));
    EXPECT_EQ(d.formFeeds, 1);
    EXPECT_EQ(d.resets, 2); // initialise, reset at close
    ASSERT_EQ(d.rows.size(), 4u * 6);
    for (int r = 65534; r < 65538; ++r)
      for (int c = 0; c < 6; ++c)
        EXPECT_EQ(d.rows.at({static_cast<std::uint32_t>(r % 65536), c}), sent.at({r, c})) << r << " " << c;
  }
}

TEST_F(EpsonPrinterTest, RowsOfChannelsThePrinterHasNotAreDropped)
{
  Set(kEpson, "ColorCount", "8");
  const std::string file = m_dir.File("eight.prn");
  ChooseFile(file);
  auto device = MakeDevice("PRN", 360, false);
  ASSERT_EQ(device->GetChannelCount(), 8);
  device->Reopen();
  device->StartJob(1, 8);
  const BYTE dots[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  for (int c = 0; c < 8; ++c)
    device->WriteRow({8, 0, static_cast<BYTE>(c), -1}, dots);
  device->EndJob();
  device->Close();
  // Set-up, six rows (one with ESC ( V), form feed, reset.
  EXPECT_EQ(ReadBytes(file).size(), 56u + 33 + 1 + 5 * (24 + 1) + 1 + 2);
}

} // namespace
