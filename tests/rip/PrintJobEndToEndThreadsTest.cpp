// A whole print, from placed images to printer output: a layout of TIFF, BMP
// and .zus sources, turned, mirrored, in two copies with both test bars,
// printed to the per-channel TIFF device and a RIP file at once, both checked
// against a renderer of the same job on one thread in one band; the same
// kind of layout to the ESC/P device over a loopback connection and into a
// file; Esc and Yes on a long job; a printer connection that goes away.
#include "tests/rip/PrintJobTestSupport.h"

#include "fileio/ImageFile.h"
#include "halftone/ErrorDiffusion.h"
#include "platform/core/StringTable.h"
#include "rip/PrinterFactory.h"
#include "tests/rip/PrinterTestSupport.h"

#include <tiffio.h>

#include <cstring>

using namespace printjobtest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace
{


// Source pixels every format can carry: smooth ramps and a diagonal.
BYTE Pixel(int x, int y, int v)
{
  return static_cast<BYTE>((x * (37 + v * 11) + y * (23 + v * 5) + v * 70) & 0xFF);
}

void WriteTiff(const std::string& path, int width, int height)
{
  ASSERT_TRUE(WriteRgbTiff(path, width, height, [width](int y, BYTE* row) {
    for (int x = 0; x < width; ++x)
      for (int v = 0; v < 3; ++v)
        row[static_cast<std::size_t>(x) * 3 + v] = Pixel(x, y, v);
  }));
}

// A 24-bit bottom-up BMP (blue, green, red; rows padded to 4 bytes).
void WriteBmp(const std::string& path, int width, int height)
{
  const int stride = (width * 3 + 3) & ~3;
  std::vector<BYTE> file(54 + static_cast<std::size_t>(stride) * height);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      file[at + i] = static_cast<BYTE>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  put32(34, static_cast<std::uint32_t>(stride * height));
  for (int y = 0; y < height; ++y)
  {
    BYTE* row = file.data() + 54 + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x)
      for (int v = 0; v < 3; ++v)
        row[x * 3 + 2 - v] = Pixel(x, y, v + 1);
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                              static_cast<std::streamsize>(file.size()));
}

// An 8-bit .zus of two inks (magenta and black): each palette index names
// its amounts in percent.
void WriteZus(const std::string& path, int width, int height)
{
  CTiledImage image;
  image.Create(width, height, 8, 0);
  std::vector<BYTE> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y)
  {
    for (int x = 0; x < width; ++x)
      row[static_cast<std::size_t>(x)] = static_cast<BYTE>((x * 5 + y * 3) & 0xFF);
    image.PutRow(0, y, width, row.data());
  }
  CImageFile file;
  file.m_InkChannels[0] = 2;
  file.m_InkChannels[1] = 2;
  file.m_InkChannels[2] = 4;
  for (int i = 0; i < 256; ++i)
  {
    file.m_InkTable[i * ZUS_INK_ENTRY_SIZE + 5] = static_cast<BYTE>(i * 100 / 255);
    file.m_InkTable[i * ZUS_INK_ENTRY_SIZE + 6] = static_cast<BYTE>(100 - i * 100 / 255);
  }
  file.SaveZus(path.c_str(), &image, 32773);
}

std::vector<BYTE> Pack(const BYTE* dots, int width)
{
  std::vector<BYTE> packed(static_cast<std::size_t>((width + 7) / 8), 0);
  for (int x = 0; x < width; ++x)
    if (dots[x])
      packed[static_cast<std::size_t>(x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
  return packed;
}

class PrintJobEndToEndThreadsTest : public PrintJobFixture
{
protected:
  void TearDown() override
  {
    SetPrinterFileChooser(nullptr);
    PrintJobFixture::TearDown();
  }

  void UsePrinter(const char* name, int dpi)
  {
    Set("DigitalPrinter", "PrinterName", name);
    Set(name, "HorResolution", std::to_string(dpi));
    Set(name, "VerResolution", std::to_string(dpi));
    SetPrinterDeviceFactory(&MakePrinterDevice);
  }
  void ChooseFile(const std::string& path)
  {
    SetPrinterFileChooser([path](const PRINTERFILEDIALOG&, std::string& chosen) {
      chosen = path;
      return true;
    });
  }

  // TIFF, BMP (turned 90 and mirrored), .zus (turned 180) and the TIFF again
  // (turned 270), overlapping a little so the later one must win.
  void PlaceLayout()
  {
    const std::string tif = m_folder.File("ramp.tif");
    const std::string bmp = m_folder.File("ramp.bmp");
    const std::string zus = m_folder.File("inks.zus");
    WriteTiff(tif, 60, 40);
    WriteBmp(bmp, 50, 30);
    WriteZus(zus, 40, 40);
    Place(tif, 2.5, 1.0, 3.0, 2.0, 60, 40);
    Place(bmp, 5.4, 1.2, 2.0, 3.0, 50, 30, 90, TRUE);
    Place(zus, 2.5, 3.5, 2.0, 2.0, 40, 40, 180);
    Place(tif, 4.3, 3.0, 1.5, 2.5, 60, 40, 270);
  }

  // The job the pipeline printed, made again on one thread as one band: the
  // items rendered over the whole job, the test bars stamped band by band as
  // the reader does, every channel diffused over the whole job. Rows of the
  // job (row 0 is the job's first row), one vector of W bytes per channel row.
  std::vector<std::vector<std::vector<BYTE>>> Reference(int bandRows, int barFlags, double strip, double distance,
                                                        int tint, int copies, int gap)
  {
    CTestPrintJob job(m_folder);
    job.SourceCache().SetAbortCheck(nullptr); // no pipeline runs here to stop it
    job.m_nCopies = copies;
    job.m_nGap = gap;
    job.BuildItems(m_pList, strip, tint, barFlags, distance, FALSE);
    const int left = static_cast<int>(job.m_dLeftPos * job.m_dHorResolution * 0.03937007874015748);
    const int width = left + static_cast<int>(job.m_dHorResolution * job.m_dJobWidth * 0.03937007874015748);
    const int rows = static_cast<int>(job.m_dVerResolution * job.m_dJobLength * 0.03937007874015748);
    const int channels = job.GetJobChannelCount();

    std::vector<std::vector<BYTE>> buffer(static_cast<std::size_t>(channels),
                                          std::vector<BYTE>(static_cast<std::size_t>(width) * rows, 0));
    BANDCOLOR color;
    color.hRgbToCmyk = job.m_hRgbTransform;
    color.hCmykToCmyk = job.m_hCmykTransform;
    color.bAdjustInk = job.m_bAdjustInk;
    color.nInkLimit = job.m_nInkLimit;
    CBandRenderer renderer(job.SourceCache(), color);
    BANDTARGET target;
    target.nChannels = channels;
    for (int c = 0; c < channels; ++c)
      target.apChannels[c] = buffer[static_cast<std::size_t>(c)].data();
    target.nStride = width;
    target.nRows = rows;
    target.nLeftOffset = left;
    EXPECT_TRUE(renderer.RenderBand(job.MakeBandItems(), 0, rows - 1, rows, target));

    if (barFlags)
    {
      CTestBarPattern pattern;
      pattern.SetParameterFile(ShippedResource("EDPar.txt"));
      pattern.Build(job.m_nBarStripDots, static_cast<BYTE>(job.m_nBarTint));
      auto stamp = [&](int first, int count, int start) {
        for (int y = first; y < first + count; ++y)
          if (job.IsRowCovered(y))
            for (int c = 0; c < channels; ++c)
              std::memcpy(buffer[static_cast<std::size_t>(c)].data() + static_cast<std::size_t>(y) * width + start +
                            c * job.m_nBarStripDots,
                          pattern.GetNextRow(), static_cast<std::size_t>(job.m_nBarStripDots));
      };
      for (int first = 0; first < rows; first += bandRows)
      {
        const int count = std::min(bandRows, rows - first);
        if (job.m_nBarFlags & PRINTBAR_LEFT)
          stamp(first, count, std::max(0, left - job.m_nLeftBarDots));
        if (job.m_nBarFlags & PRINTBAR_RIGHT)
          stamp(first, count, width - job.m_nRightBarDots);
      }
    }

    std::vector<std::vector<std::vector<BYTE>>> result(static_cast<std::size_t>(channels));
    for (int c = 0; c < channels; ++c)
    {
      const int printer = job.m_aJobChannels[static_cast<std::size_t>(c)].nPrinterChannel;
      CErrorDiffusion diffusion;
      diffusion.SetParameterFile(ShippedResource("EDPar.txt"));
      diffusion.Init(width - job.m_nRightBarDots, job.m_aChannels[static_cast<std::size_t>(printer)].nHalftone);
      diffusion.HalftoneRows(buffer[static_cast<std::size_t>(c)].data(), width - job.m_nRightBarDots, width, rows,
                             left);
      for (int y = 0; y < rows; ++y)
      {
        const BYTE* row = buffer[static_cast<std::size_t>(c)].data() + static_cast<std::size_t>(y) * width;
        result[static_cast<std::size_t>(c)].emplace_back(row, row + width);
      }
    }
    job.FreeItems();
    return result;
  }
};

// Per-channel TIFFs and the RIP file of one print: the same dots, and the
// dots of the one-thread renderer.
TEST_F(PrintJobEndToEndThreadsTest, TiffChannelsAndRipRowsEqualTheOneThreadRenderer)
{
  UsePrinter(kGroup, 100);
  Set(kGroup, "ColorCount", "4");
  PlaceLayout();
  ChooseFile(m_folder.File("job.group"));
  m_choice.nCopies = 2;
  m_choice.dGap = 5;
  m_choice.bPrinter = TRUE;
  m_choice.bRipFile = TRUE;
  m_choice.strRipFile = m_folder.File("job.rip");
  const int bandRows = 37;
  const int bars = PRINTBAR_LEFT | PRINTBAR_RIGHT;

  int top = 0, rows = 0, width = 0;
  {
    CTestPrintJob job(m_folder);
    job.m_nBandRows = bandRows;
    job.m_nRenderThreads = 3;
    job.Run(m_pList, 2.0, 60, bars, 2.0);
    ASSERT_EQ(std::vector<std::string>{}, Messages());
    EXPECT_TRUE(job.Pipeline().IsIdle());
    // Every item gave its source back: the converted files are gone while
    // the job (and its cache) still lives.
    for (const char* name : {"ramp.tif", "ramp.bmp", "inks.zus"})
    {
      const PRINTSOURCESTATE state = job.SourceCache().GetState(m_folder.File(name).c_str());
      EXPECT_EQ(0, state.nReferences) << name;
      EXPECT_FALSE(state.bReady) << name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
      EXPECT_NE(0u, entry.path().filename().string().rfind("temp", 0)) << entry.path();
    top = job.m_nTopOffset;
    rows = job.m_nJobRows;
    width = job.m_nRowWidth;
    EXPECT_GT(rows, 4 * bandRows);
  }
  const auto reference = Reference(bandRows, bars, 2.0, 2.0, 60, 2, 5);
  ASSERT_EQ(4u, reference.size());
  ASSERT_EQ(static_cast<std::size_t>(rows), reference[0].size());

  CRipFile rip;
  ASSERT_TRUE(rip.Open(m_folder.File("job.rip")));
  const CRipFileHeader* header = rip.GetHeader();
  ASSERT_TRUE(header);
  EXPECT_EQ(rows, header->m_nRows);
  EXPECT_EQ(width, header->m_nLeft + header->m_nWidth);
  EXPECT_EQ(4, header->m_nChannels);

  std::size_t inked = 0;
  for (int c = 0; c < 4; ++c)
  {
    SCOPED_TRACE(c);
    TIFF* tif = TIFFOpen(m_folder.File("job" + std::to_string(c + 1) + ".tif").c_str(), "r");
    ASSERT_TRUE(tif);
    std::uint32_t tiffWidth = 0, tiffRows = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &tiffWidth);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &tiffRows);
    EXPECT_EQ(static_cast<std::uint32_t>(width), tiffWidth);
    EXPECT_EQ(static_cast<std::uint32_t>(top + rows), tiffRows);
    std::vector<BYTE> line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    for (int y = 0; y < top + rows; ++y)
    {
      ASSERT_GE(TIFFReadScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0), 0);
      std::vector<BYTE> expected((static_cast<std::size_t>(width) + 7) / 8, 0);
      if (y >= top)
        expected = Pack(reference[static_cast<std::size_t>(c)][static_cast<std::size_t>(y - top)].data(), width);
      ASSERT_EQ(expected, std::vector<BYTE>(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(expected.size())))
        << "TIFF row " << y;
      if (y >= top)
      {
        const BYTE* ripRow = rip.ReadRow(y - top, c);
        ASSERT_TRUE(ripRow);
        ASSERT_EQ(expected, std::vector<BYTE>(ripRow, ripRow + expected.size())) << "RIP row " << y - top;
      }
      for (BYTE b : expected)
        inked += b != 0;
    }
    TIFFClose(tif);
  }
  EXPECT_GT(inked, 1000u);
}

// The ESC/P printer on a loopback connection receives the stream the same
// print writes into a file.
TEST_F(PrintJobEndToEndThreadsTest, EscPOverTheNetworkIsTheStreamOfTheFile)
{
  UsePrinter(kEpson, 360);
  PlaceLayout();
  m_choice.nCopies = 2;
  m_choice.dGap = 5;

  Set(kEpson, "PrinterPortName", "PRN");
  ChooseFile(m_folder.File("job.prn"));
  {
    CTestPrintJob job(m_folder);
    job.Run(m_pList, 2.0, 60, PRINTBAR_LEFT, 2.0);
  }
  ASSERT_EQ(std::vector<std::string>{}, Messages());
  std::ifstream in(m_folder.File("job.prn"), std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(file.size(), 1000u);
  EXPECT_EQ(0x1B, file[0]);
  EXPECT_EQ(0x40, file[1]);

  TcpCapture printer;
  Set(kEpson, "PrinterPortName", "NIC");
  Set("DigitalPrinter", "PrinterIPAddress", "127.0.0.1");
  Set("DigitalPrinter", "PrinterPortNumber", std::to_string(printer.Port()));
  {
    CTestPrintJob job(m_folder);
    job.Run(m_pList, 2.0, 60, PRINTBAR_LEFT, 2.0);
  }
  ASSERT_EQ(std::vector<std::string>{}, Messages());
  EXPECT_TRUE(file == printer.Finish());
}

// Esc and Yes on a long print: every thread ends at its next check after the
// answer. The writer holds while the question is open, so no row reaches the
// printer after Yes; the job stops long before its last row.
TEST_F(PrintJobEndToEndThreadsTest, EscAndYesEndEveryThreadPromptly)
{
  UsePrinter(kGroup, 600);
  Set(kGroup, "ColorCount", "4");
  ChooseFile(m_folder.File("long.group"));
  Place(RawSource("long.zut", 200, 400), 2.0, 1.0, 20.0, 60.0, 200, 400);
  m_bAnswerYes = true;
  m_progress.m_nEscAtStep = 8;
  CTestPrintJob job(m_folder);
  Clock::time_point answered;
  int rowAtAnswer = -1;
  SetPrintJobMessageBox([&](const std::string&, bool yesNo) {
    answered = Clock::now();
    rowAtAnswer = job.Pipeline().GetCurrentRow();
    return yesNo ? IDYES : IDOK;
  });
  job.Run(m_pList, 4.0, 100, 0, 4.0);
  const auto stopped = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - answered);
  EXPECT_TRUE(job.Pipeline().IsIdle());
  EXPECT_FALSE(job.SourceCache().IsThreadRunning());
  ASSERT_NE(rowAtAnswer, -1);
  EXPECT_EQ(job.Pipeline().GetCurrentRow(), rowAtAnswer);
  EXPECT_LT(job.Pipeline().GetCurrentRow(), job.m_nTotalRows - 1);
  // How long the stop took is recorded, not judged: it depends on the
  // machine's load.
  RecordProperty("StopMilliseconds", static_cast<int>(stopped.count()));
}

// Esc and Yes on a print recorded to a RIP file: the complete file an
// earlier print left under that name stays as it was, and nothing else does.
TEST_F(PrintJobEndToEndThreadsTest, EscAndYesKeepTheEarlierRipFileOfItsName)
{
  UsePrinter(kGroup, 100); // the earlier print quick, the later one long
  Set(kGroup, "ColorCount", "4");
  ChooseFile(m_folder.File("long.group"));
  Place(RawSource("long.zut", 200, 400), 2.0, 1.0, 20.0, 60.0, 200, 400);
  const std::string ripPath = m_folder.File("long.rip");
  m_choice.bPrinter = TRUE;
  m_choice.bRipFile = TRUE;
  m_choice.strRipFile = ripPath;
  {
    CTestPrintJob job(m_folder);
    job.Run(m_pList, 4.0, 100, 0, 4.0);
  }
  ASSERT_EQ(std::vector<std::string>{}, Messages());
  std::ifstream earlierFile(ripPath, std::ios::binary);
  const Bytes earlier((std::istreambuf_iterator<char>(earlierFile)), {});
  {
    CRipFile rip;
    ASSERT_TRUE(rip.Open(ripPath)) << "the earlier print's file is whole";
  }

  UsePrinter(kGroup, 600);
  m_bAnswerYes = true;
  m_progress.m_nEscAtStep = m_progress.m_nSteps + 8;
  {
    CTestPrintJob job(m_folder);
    job.Run(m_pList, 4.0, 100, 0, 4.0);
    ASSERT_LT(job.Pipeline().GetCurrentRow(), job.m_nTotalRows - 1) << "the print was not cut short";
  }
  std::ifstream after(ripPath, std::ios::binary);
  EXPECT_TRUE(Bytes((std::istreambuf_iterator<char>(after)), {}) == earlier);
  for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
  {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "long.rip" || name.rfind("long.rip", 0) != 0) << name;
  }
}

// Esc and Yes before the later items are printed: when Run returns, every
// source is given back and no converted file is left, while the job lives on.
TEST_F(PrintJobEndToEndThreadsTest, EscAndYesGiveEverySourceBackBeforeTheJobGoes)
{
  UsePrinter(kGroup, 600);
  Set(kGroup, "ColorCount", "4");
  ChooseFile(m_folder.File("long.group"));
  const std::string tif = m_folder.File("ramp.tif"), late = m_folder.File("late.tif");
  WriteTiff(tif, 60, 40);
  WriteTiff(late, 30, 20);
  Place(tif, 2.0, 1.0, 20.0, 20.0, 60, 40);
  Place(tif, 2.0, 25.0, 20.0, 20.0, 60, 40); // the same file again, further down
  Place(late, 2.0, 50.0, 10.0, 10.0, 30, 20);
  m_bAnswerYes = true;
  m_progress.m_nEscAtStep = 8;
  CTestPrintJob job(m_folder);
  job.Run(m_pList, 4.0, 100, 0, 4.0);
  ASSERT_LT(job.Pipeline().GetCurrentRow(), job.m_nTopOffset + job.m_nJobRows / 2) << "stopped too late to tell";
  EXPECT_EQ(0, job.GetHeldSourceRefs());
  for (const std::string& name : {tif, late})
  {
    const PRINTSOURCESTATE state = job.SourceCache().GetState(name.c_str());
    EXPECT_EQ(0, state.nReferences) << name;
    EXPECT_FALSE(state.bReady) << name;
  }
  for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
    EXPECT_NE(0u, entry.path().filename().string().rfind("temp", 0)) << entry.path();
}

// A printer that goes away in the middle of a print: the job stops there and
// says "Print error!" once.
TEST_F(PrintJobEndToEndThreadsTest, APrinterThatGoesAwayStopsTheJobWithPrintError)
{
  // Takes the connection, reads a little, then closes it.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), size));
  ASSERT_EQ(0, ::listen(listener, 1));
  ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size));
  std::thread peer([listener] {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0)
      return;
    const int s = ::accept(listener, nullptr, nullptr);
    BYTE buffer[4096];
    std::size_t got = 0;
    while (got < 50000)
    {
      const ssize_t n = ::recv(s, buffer, sizeof buffer, 0);
      if (n <= 0)
        break;
      got += static_cast<std::size_t>(n);
    }
    ::close(s);
  });

  UsePrinter(kEpson, 360);
  Set(kEpson, "PrinterPortName", "NIC");
  Set("DigitalPrinter", "PrinterIPAddress", "127.0.0.1");
  Set("DigitalPrinter", "PrinterPortNumber", std::to_string(ntohs(address.sin_port)));
  Place(RawSource("wide.zut", 300, 300), 1.0, 1.0, 18.0, 40.0, 300, 300);
  const auto start = Clock::now();
  {
    CTestPrintJob job(m_folder);
    job.Run(m_pList, 4.0, 100, 0, 4.0);
    EXPECT_TRUE(job.Pipeline().IsIdle());
    EXPECT_LT(job.Pipeline().GetCurrentRow(), job.m_nTotalRows - 1);
  }
  EXPECT_LT(Clock::now() - start, 30s);
  peer.join();
  ::close(listener);
  EXPECT_EQ(std::vector<std::string>{LoadString(IDS_PRINT_ERROR)}, Messages());
}

// A printer that takes the connection and then reads nothing (a dead peer):
// the job ends by itself with "Print error!" once the send time-out passes,
// and at once when the user cancels.
TEST_F(PrintJobEndToEndThreadsTest, ADeadNetworkPrinterEndsTheJobWithinItsTimeOut)
{
  for (bool cancel : {false, true})
  {
    SCOPED_TRACE(cancel);
    TcpCapture jammed(false);
    UsePrinter(kEpson, 360);
    Set(kEpson, "PrinterPortName", "NIC");
    Set("DigitalPrinter", "PrinterIPAddress", "127.0.0.1");
    Set("DigitalPrinter", "PrinterPortNumber", std::to_string(jammed.Port()));
    Place(RawSource("wide.zut", 300, 300), 1.0, 1.0, 18.0, 40.0, 300, 300);
    m_bAnswerYes = true;
    // The rows run until the connection's buffers are full (megabytes, slow
    // under a sanitizer on a busy machine), so the bound counts from the last
    // row that moved; the overall one only catches a hang.
    const auto start = Clock::now();
    Clock::time_point lastMove = start, escAt = start;
    {
      CTestPrintJob job(m_folder);
      auto* port = dynamic_cast<CPortPrinter*>(job.m_pPrinter.get());
      ASSERT_TRUE(port);
      port->m_nSendTimeout = cancel ? 60 : 1;
      // With cancel, Esc once the rows have stopped moving: the writer waits
      // on the jammed connection then.
      std::atomic<bool> ended{false};
      std::thread watch([&] {
        int last = -100;
        bool pressed = false;
        while (!ended)
        {
          const int row = job.Pipeline().GetCurrentRow();
          const auto now = Clock::now();
          if (row != last)
            last = row, lastMove = now;
          else if (cancel && !pressed && row >= 0 && now - lastMove > 1500ms)
            m_progress.m_bEsc = pressed = true, escAt = now;
          std::this_thread::sleep_for(20ms);
        }
      });
      job.Run(m_pList, 4.0, 100, 0, 4.0);
      ended = true;
      watch.join(); // lastMove and escAt are the watcher's until here
      EXPECT_TRUE(job.Pipeline().IsIdle());
      EXPECT_LT(job.Pipeline().GetCurrentRow(), job.m_nTotalRows - 1);
    }
    const auto end = Clock::now();
    if (cancel)
      EXPECT_LT(end - escAt, 30s) << "the job waited for the 60 s time-out, not for Esc";
    else
      EXPECT_LT(end - lastMove, 10s); // a 1 s time-out
    EXPECT_LT(end - start, 120s);
    jammed.Finish();
    FreePlacedImageList(m_pList);
  }
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(2u, messages.size());
  EXPECT_EQ(LoadString(IDS_PRINT_ERROR), messages[0]);
  EXPECT_EQ(LoadString(IDS_CANCEL_PRINTING), messages[1]);
}

} // namespace
