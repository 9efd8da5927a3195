// The driver-library device against the stand-in driver library the project
// ships: the calls it records for whole jobs, rows without data, a printer
// that is not ready, lost or refusing, cancelled jobs, tasks that do not
// start, and libraries that lack entry points or lie outside the printer
// folder.
#include "rip/DllPrinter.h"
#include "platform/core/StringTable.h"
#include "rip/PrinterFactory.h"
#include "tests/rip/PrinterTestSupport.h"
#include "tests/support/SourceTree.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

constexpr char kPrinter[] = "OrvoPrinter";

using Lines = std::vector<std::string>;

class DllPrinterTest : public PrinterTest
{
protected:
  void SetUp() override
  {
    PrinterTest::SetUp();
    ::setenv("ORVO_STANDIN_DIR", m_dir.Path().c_str(), 1);
    // The printer folder holds the model file and the libraries; one more
    // library lies outside it, where only a path could reach it.
    std::filesystem::create_directory(m_dir.File("printers"));
    SetPrinterFolder(m_dir.File("printers"));
    std::filesystem::create_symlink(ORVO_STANDIN_DRIVER, m_dir.File("printers/libOrvoStandInDriver.so"));
    std::filesystem::create_symlink(ORVO_STANDIN_NO_MODE, m_dir.File("printers/libNoMode.so"));
    std::filesystem::create_symlink(ORVO_STANDIN_NO_WRITE, m_dir.File("printers/libNoWrite.so"));
    // This links to the same working driver as StandIn, so when the Escape model fails, the cause
    // is where the library lies and not a broken library.
    std::filesystem::create_symlink(ORVO_STANDIN_DRIVER, m_dir.File("libEscape.so"));
    // The first line counts the models. Each further line gives name, library and channel count,
    // separated by tabs. Wide asks for 12 channels, more than CPrinterDevice::MAX_CHANNELS.
    WriteText("printers/OrvoPrinter.pmg", "5\n"
                                          "StandIn\tlibOrvoStandInDriver.so\t4\n"
                                          "NoMode\tlibNoMode.so\t4\n"
                                          "NoWrite\tlibNoWrite.so\t4\n"
                                          "Escape\t../libEscape.so\t4\n"
                                          "Wide\tlibOrvoStandInDriver.so\t12\n");
    UsePrinter(kPrinter);
    UseModel("StandIn");
  }
  void TearDown() override
  {
    ::unsetenv("ORVO_STANDIN_DIR");
    PrinterTest::TearDown();
  }

  void UseModel(const std::string& model) { Set(kPrinter, "Model", model); }
  void Script(const std::string& text) { WriteText("standin-script.txt", text); }

  std::unique_ptr<CDllPrinter> MakeDevice()
  {
    // Ownership moves only if the cast succeeds. For any other kind of device, dll is null, the
    // base pointer deletes the object and the caller gets an empty pointer, so ASSERT_TRUE(device)
    // also checks the type.
    std::unique_ptr<CPrinterDevice> device = MakePrinterDevice();
    auto* dll = dynamic_cast<CDllPrinter*>(device.get());
    if (dll)
      device.release();
    return std::unique_ptr<CDllPrinter>(dll);
  }

  // The calls the library recorded since the last look.
  Lines Calls()
  {
    std::istringstream in(ReadText(m_dir.File("standin-calls.txt")));
    Lines lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    // Removing the file makes each look start afresh. Tests that expect no further calls after an
    // earlier look depend on it.
    std::filesystem::remove(m_dir.File("standin-calls.txt"));
    return lines;
  }
  // Unlike Calls(), this leaves the file in place, so a test that prints twice removes it between
  // the prints.
  Bytes Rows() const { return ReadBytes(m_dir.File("standin-rows.bin")); }

  // Channel c of row r: 16 dots.
  static Bytes RowBits(int r, int c) { return {static_cast<BYTE>(r * 16 + c + 1), static_cast<BYTE>(0xF0 | c)}; }
  // Writes rows first up to but not including last, all channels of a row before the next row.
  // Each channel gets the 16 dots of RowBits: row 2, channel 1 is the bytes 34 and 0xF1, so a
  // swapped row or channel shows up in the record.
  static void WriteRows(CPrinterDevice& device, int first, int last, int channels = 4)
  {
    for (int r = first; r < last; ++r)
      for (int c = 0; c < channels; ++c)
        device.WriteRow({16, r, static_cast<BYTE>(c), -1}, DotsFromBits(RowBits(r, c), 16).data());
  }
  // The rows argument is the height of the whole job, counted from row 0, not the number of rows a
  // test writes: a job whose data lies in rows 2 to 6 needs 7.
  static void Start(CPrinterDevice& device, int rows)
  {
    device.SetOutputTargets(FALSE, TRUE);
    device.Reopen();
    device.StartJob(rows, 16);
  }
  // Calls of rows sent and taken: "ZUPCanWriteNext -> 1", "ZUPWriteOne i n -> 1".
  static Lines Sent(int first, int last, int channels = 4)
  {
    Lines lines;
    for (int r = first; r < last; ++r)
    {
      lines.push_back("ZUPCanWriteNext -> 1");
      lines.push_back("ZUPWriteOne " + std::to_string(r) + " " + std::to_string(channels) + " -> 1");
    }
    return lines;
  }
  static Lines Join(std::initializer_list<Lines> parts)
  {
    Lines all;
    for (const Lines& p : parts)
      all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

TEST_F(DllPrinterTest, FiveRowsFromRowTwoReachTheLibraryAsSevenRows)
{
  auto device = MakeDevice();
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->m_bUsable);
  EXPECT_TRUE(device->m_bHonoursCancel);
  EXPECT_EQ(device->GetChannelCount(), 4);
  Start(*device, 7);
  WriteRows(*device, 2, 7);
  device->EndJob();
  device->Close();
  // The list is compared whole, so it also proves that the two unwritten rows are sent like the
  // others, that the flush comes once and that Close adds no call after EndJob.
  EXPECT_EQ(Calls(), Join({{"ZUPGetRes -> 720 720", "ZUPStartTask 16 7 -> 1"}, Sent(0, 7), {"ZUPTaskFlush -> 1"}}));

  Bytes expected(2 * 4 * 2, 0); // rows 0 and 1 blank
  for (int r = 2; r < 7; ++r)
    for (int c = 0; c < 4; ++c)
    {
      const Bytes bits = RowBits(r, c);
      expected.insert(expected.end(), bits.begin(), bits.end());
    }
  EXPECT_EQ(Rows(), expected);
}

// Covers both kinds of gap: rows 0 to 9 before the first data, and rows 11 and 12 between two
// written rows.
TEST_F(DllPrinterTest, RowsWithoutDataGoBlank)
{
  auto device = MakeDevice();
  Start(*device, 14);
  WriteRows(*device, 10, 11);
  WriteRows(*device, 13, 14);
  device->EndJob();
  const Bytes rows = Rows();
  ASSERT_EQ(rows.size(), 14u * 4 * 2);
  for (int r = 0; r < 14; ++r)
    for (int c = 0; c < 4; ++c)
    {
      // The record holds rows in order, the channels of each row in order, two bytes apiece. Row
      // 10, channel 3 starts at (10 * 4 + 3) * 2 = 86.
      const std::size_t at = static_cast<std::size_t>((r * 4 + c) * 2);
      const Bytes want = r == 10 || r == 13 ? RowBits(r, c) : Bytes{0, 0};
      EXPECT_EQ(Bytes(rows.begin() + static_cast<std::ptrdiff_t>(at), rows.begin() + static_cast<std::ptrdiff_t>(at + 2)), want)
        << "row " << r << " channel " << c;
    }
}

TEST_F(DllPrinterTest, NotReadyPrinterIsAskedEveryTenthOfASecond)
{
  Script("NotReady 3\n");
  auto device = MakeDevice();
  Start(*device, 1);
  WriteRows(*device, 0, 1);
  // Drops the calls made so far. Row 0 is not among them: the device holds the newest row until a
  // later row or EndJob comes, so all the asking for it falls inside the timed EndJob.
  Calls();
  const auto start = std::chrono::steady_clock::now();
  device->EndJob();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Three refusals mean three waits of a tenth of a second, 0.3 s in all; the bound sits just
  // below that. There is no upper bound, so a slow machine does not fail the test.
  EXPECT_GE(seconds, 0.29);
  EXPECT_EQ(Calls(), (Lines{"ZUPCanWriteNext -> 0", "ZUPCanWriteNext -> 0", "ZUPCanWriteNext -> 0",
                            "ZUPCanWriteNext -> 1", "ZUPWriteOne 0 4 -> 1", "ZUPTaskFlush -> 1"}));
}

TEST_F(DllPrinterTest, LostRefusingAndCancelledJobsCancelTheTask)
{
  // An answer of -1 to ZUPCanWriteNext or ZUPTaskFlush, or 0 to ZUPWriteOne, ends the job with
  // ZUPCancelTask. A flush answer of 0 only means ask again, so the FlushCalls case ends normally
  // on its third call.
  struct Case
  {
    const char* script;
    bool cancelAfterRowTwo;
    Lines calls; // after GetRes and StartTask
  } cases[] = {
    {"LoseAtRow 2\n", false, Join({Sent(0, 2), {"ZUPCanWriteNext -> -1", "ZUPCancelTask"}})},
    {"RefuseRow 1\n", false, Join({Sent(0, 1), {"ZUPCanWriteNext -> 1", "ZUPWriteOne 1 4 -> 0", "ZUPCancelTask"}})},
    {"LoseAtFlush 1\n", false, Join({Sent(0, 5), {"ZUPTaskFlush -> -1", "ZUPCancelTask"}})},
    {"FlushCalls 3\n", false, Join({Sent(0, 5), {"ZUPTaskFlush -> 0", "ZUPTaskFlush -> 0", "ZUPTaskFlush -> 1"}})},
    {"", true, Join({Sent(0, 2), {"ZUPCancelTask"}})},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.script);
    Script(c.script);
    auto device = MakeDevice();
    Start(*device, 5);
    WriteRows(*device, 0, 3);
    // Rows 0 and 1 have gone out by now, but row 2 is still held in the device. The cancel
    // therefore drops it, which is why this case expects Sent(0, 2) although three rows were
    // written.
    if (c.cancelAfterRowTwo)
      device->m_bCancel = TRUE;
    WriteRows(*device, 3, 5);
    device->EndJob();
    device->Close();
    EXPECT_EQ(Calls(), Join({{"ZUPGetRes -> 720 720", "ZUPStartTask 16 5 -> 1"}, c.calls}));
    // A cancel by the user leaves the device usable for another job, as does a slow flush. The
    // three printer failures make it unusable.
    EXPECT_EQ(device->m_bUsable.load() != 0, c.cancelAfterRowTwo || std::string(c.script) == "FlushCalls 3\n");
    EXPECT_FALSE(device->IsTaskOpen());
  }
}

TEST_F(DllPrinterTest, TaskThatDoesNotStartLeavesTheDeviceUnusable)
{
  // Only the answer 1 starts a task. The 2 is here because a test for non-zero or for greater than
  // zero would wrongly accept it.
  for (const char* answer : {"-1", "0", "2"})
  {
    SCOPED_TRACE(answer);
    Script(std::string("StartTask ") + answer + "\n");
    auto device = MakeDevice();
    Start(*device, 3);
    EXPECT_FALSE(device->m_bUsable);
    EXPECT_FALSE(device->IsTaskOpen());
    // Rows and the job's end must pass silently here: with no task open, neither a write nor
    // ZUPCancelTask may reach the library.
    WriteRows(*device, 0, 3);
    device->EndJob();
    EXPECT_EQ(Calls(), (Lines{"ZUPGetRes -> 720 720", std::string("ZUPStartTask 16 3 -> ") + answer}));
    // A later job starts no task on the lost device.
    Script("");
    // The script no longer holds a refusal, so it is the device's own state that must stop this
    // job, before any call to the library.
    device->StartJob(3, 16);
    EXPECT_FALSE(device->m_bUsable);
    EXPECT_TRUE(Calls().empty());
  }
}

TEST_F(DllPrinterTest, ModeResolutionInksAndTheDriversDialog)
{
  Script("Resolution 360 180\n");
  auto device = MakeDevice();
  EXPECT_EQ(device->m_nHorResolution, 360);
  EXPECT_EQ(device->m_nVerResolution, 180);
  // 1600 / 25.4 * 360 = 22677.17, kept as whole dots.
  EXPECT_EQ(device->m_nMediaWidth, 22677); // 1600 mm at 360 dpi
  EXPECT_EQ(device->m_nCompressMode, 1);
  EXPECT_EQ(device->GetModeText(), "Stand-in 360x180 mode 1");
  double h = 0, v = 0;
  EXPECT_EQ(device->GetResolution(&h, &v), 0);
  EXPECT_EQ(h, 360);
  EXPECT_EQ(v, 180);
  const char* inks[] = {"C", "M", "Y", "K"};
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(device->m_astrInkName[c], inks[c]);
  // The index of K in the list above.
  EXPECT_EQ(device->m_nTextColorInk, 3);
  device->DriverSet();
  EXPECT_EQ(Calls().back(), "ZUPDriverSet");

  // A model of more channels than a device has: as many as it has.
  UseModel("Wide");
  auto wide = MakeDevice();
  // The model's 12 is cut to the device's limit, and the job below shows that a row then carries
  // exactly that many channels of two bytes.
  EXPECT_EQ(wide->GetChannelCount(), CPrinterDevice::MAX_CHANNELS);
  EXPECT_EQ(wide->m_astrInkName[9], "U");
  Start(*wide, 1);
  WriteRows(*wide, 0, 1, CPrinterDevice::MAX_CHANNELS);
  wide->EndJob();
  EXPECT_EQ(Rows().size(), 2u * CPrinterDevice::MAX_CHANNELS);
}

// The mode entry points are optional: without them the text is empty and the job makes the same
// calls as usual. A missing ZUPWriteOne, by contrast, makes the library unusable.
TEST_F(DllPrinterTest, LibraryWithoutModeEntriesPrintsWithoutAModeText)
{
  UseModel("NoMode");
  auto device = MakeDevice();
  EXPECT_TRUE(device->m_bUsable);
  EXPECT_EQ(device->GetModeText(), "");
  Start(*device, 2);
  WriteRows(*device, 0, 2);
  device->EndJob();
  EXPECT_EQ(Calls(), Join({{"ZUPGetRes -> 720 720", "ZUPStartTask 16 2 -> 1"}, Sent(0, 2), {"ZUPTaskFlush -> 1"}}));
}

TEST_F(DllPrinterTest, MissingOrOutsideLibrariesMakeNoPrinter)
{
  for (const char* model : {"NoWrite", "Escape", "NotInTheFile"})
  {
    SCOPED_TRACE(model);
    UseModel(model);
    // A device object is made even when its library cannot be used; the failure shows in its flags
    // and, later, in StartJob.
    auto device = MakeDevice();
    EXPECT_FALSE(device->m_bUsable);
    EXPECT_FALSE(device->IsLibraryUsable());
    device->Reopen();
    // StartJob reports an unusable library by throwing the string's id as an int, unlike a task
    // the driver refuses, which only clears m_bUsable.
    try
    {
      device->StartJob(1, 16);
      ADD_FAILURE() << "the job started";
    }
    catch (int id)
    {
      EXPECT_EQ(id, IDS_DLL_LOAD_ERROR);
      EXPECT_EQ(LoadString(id), "DLL  load error!");
    }
  }
  // None was ever called: not the one without ZUPWriteOne, and not the one a
  // model names outside the printer folder.
  EXPECT_TRUE(Calls().empty());
}

// The printers the program ships: every listed name makes a device, and the
// listed driver printer prints through the stand-in library built beside the
// program, from the shipped files as they stand.
TEST_F(DllPrinterTest, ShippedPrinterListPrintsToTheStandIn)
{
  const std::string shipped = m_dir.File("shipped");
  std::filesystem::create_directory(shipped);
  for (const char* file : {"PrinterList.txt", "OrvoPrinter.pmg"})
    std::filesystem::copy_file(ShippedResource(file), shipped + "/" + file);
  // The link keeps the library's own file name, since the shipped model file is used unchanged and
  // must find the library by the name it gives.
  std::filesystem::create_symlink(ORVO_STANDIN_DRIVER, shipped + "/" + std::filesystem::path(ORVO_STANDIN_DRIVER).filename().string());
  SetPrinterFolder(shipped);

  CPrinterRegistry registry;
  ASSERT_EQ(registry.LoadPrinterList(), 1);
  ASSERT_EQ(registry.m_nPrinterCount, 3);
  for (int i = 0; i < registry.m_nPrinterCount; ++i)
  {
    SCOPED_TRACE(registry.GetPrinterName(i));
    UsePrinter(registry.GetPrinterName(i));
    EXPECT_TRUE(MakePrinterDevice());
  }
  ASSERT_EQ(registry.LoadModels("OrvoPrinter"), 1);
  UsePrinter("OrvoPrinter");
  UseModel(registry.GetModelName(0));
  auto device = MakeDevice();
  ASSERT_TRUE(device);
  EXPECT_TRUE(device->m_bUsable);
  EXPECT_EQ(device->GetChannelCount(), 8);
  Start(*device, 2);
  WriteRows(*device, 0, 2, 8);
  device->EndJob();
  EXPECT_EQ(Calls().back(), "ZUPTaskFlush -> 1");
  EXPECT_EQ(Rows().size(), 2u * 8 * 2);
}

// Where the stand-in records: only in the private folder a test names, never
// in the user's folders or under fixed names in /tmp, whatever the
// environment holds.
class StandInRecordTest : public DllPrinterTest
{
protected:
  void SetUp() override
  {
    DllPrinterTest::SetUp();
    // This runs after the base SetUp, so the saved ORVO_STANDIN_DIR is the one set there.
    // Variables that are not set get no entry in m_saved.
    for (const char* name : {"HOME", "XDG_CACHE_HOME", "ORVO_STANDIN_DIR"})
      if (const char* value = std::getenv(name))
        m_saved.emplace_back(name, value);
    ::unsetenv("XDG_CACHE_HOME");
    ::unsetenv("ORVO_STANDIN_DIR");
  }
  void TearDown() override
  {
    // All three are cleared before the saved ones return, so a variable that a test set but that
    // did not exist before does not leak into later tests.
    for (const char* name : {"HOME", "XDG_CACHE_HOME", "ORVO_STANDIN_DIR"})
      ::unsetenv(name);
    for (const auto& [name, value] : m_saved)
      ::setenv(name.c_str(), value.c_str(), 1);
    DllPrinterTest::TearDown();
  }
  // A job of rows rows of 4 channels through the stand-in.
  void PrintRows(int rows)
  {
    auto device = MakeDevice();
    ASSERT_TRUE(device);
    Start(*device, rows);
    WriteRows(*device, 0, rows);
    device->EndJob();
    device->Close();
    EXPECT_TRUE(device->m_bUsable);
  }
  static std::vector<std::string> FilesBelow(const std::string& folder)
  {
    std::vector<std::string> files;
    // With an error code the walk does not throw: a missing folder gives an empty list. Links to
    // folders are not followed, so files behind one are not listed.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (!it->is_directory())
        files.push_back(it->path().string());
    return files;
  }
  static std::uintmax_t SizeOf(const std::string& path)
  {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A missing file counts as 0 bytes, which lets sizes before and after a print be compared even
    // if the file never existed.
    return ec ? 0 : size;
  }

  std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_F(StandInRecordTest, NothingIsRecordedOutsideAPrivateFolderNamedForIt)
{
  const std::string home = m_dir.File("home");
  const std::string open = m_dir.File("open");
  const std::string linked = m_dir.File("linked");
  const std::string hidden = m_dir.File("hidden");
  for (const std::string& folder : {home, open, hidden})
    std::filesystem::create_directory(folder);
  // Set explicitly because the umask limits the rights create_directory gives, and the folder has
  // to be writable by others for this case.
  std::filesystem::permissions(open, std::filesystem::perms::all);
  // The target is private in itself, so the link leading to it is the only ground for refusing it.
  std::filesystem::permissions(hidden, std::filesystem::perms::owner_all);
  std::filesystem::create_directory_symlink(hidden, linked);
  struct Case
  {
    const char* what;
    const char* home;    // HOME, or null for none
    const char* standIn; // ORVO_STANDIN_DIR, or null for none
  };
  const Case cases[] = {
    {"no folder named, a home", home.c_str(), nullptr},
    {"no folder named, no home", nullptr, nullptr},
    {"a folder others may write", home.c_str(), open.c_str()},
    {"a link to a private folder", home.c_str(), linked.c_str()},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
    c.standIn ? ::setenv("ORVO_STANDIN_DIR", c.standIn, 1) : ::unsetenv("ORVO_STANDIN_DIR");
    // Other programs or earlier runs may have left such files in /tmp, so the test asks that their
    // sizes stay the same, not that they are absent.
    const std::uintmax_t tmpCalls = SizeOf("/tmp/standin-calls.txt");
    const std::uintmax_t tmpRows = SizeOf("/tmp/standin-rows.bin");
    PrintRows(3);
    EXPECT_EQ(FilesBelow(home), std::vector<std::string>());
    EXPECT_EQ(FilesBelow(open), std::vector<std::string>());
    EXPECT_EQ(FilesBelow(hidden), std::vector<std::string>());
    EXPECT_EQ(SizeOf("/tmp/standin-calls.txt"), tmpCalls);
    EXPECT_EQ(SizeOf("/tmp/standin-rows.bin"), tmpRows);
  }
}

TEST_F(StandInRecordTest, RecordingStopsAtItsLimitWithWholeRecordsOnlyTheUserReads)
{
  ::setenv("ORVO_STANDIN_DIR", m_dir.Path().c_str(), 1);
  // A row record of 4 channels is 8 bytes: 5 of them fit in 44 bytes.
  Script("RecordBytes 44\n");
  PrintRows(400);
  // Five records take 40 bytes and a sixth would need 48, so it is left out whole. The remaining
  // rows still print, as PrintRows checks.
  EXPECT_EQ(Rows().size(), 5u * 8);
  const std::uintmax_t calls = SizeOf(m_dir.File("standin-calls.txt"));
  EXPECT_GT(calls, 0u);
  // The limit holds for each file by itself. The first call line takes 21 bytes and the second,
  // for 400 rows, 25: together 46, so the second does not fit.
  EXPECT_LE(calls, 44u);
  EXPECT_EQ(ReadText(m_dir.File("standin-calls.txt")).back(), '\n');
  for (const char* file : {"standin-calls.txt", "standin-rows.bin"})
    EXPECT_EQ(std::filesystem::status(m_dir.File(file)).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << file;

  // Without a script the limit is a few megabytes, far below a long print.
  std::filesystem::remove(m_dir.File("standin-script.txt"));
  // Removes the first print's rows, so the 320 bytes expected below come from the second print
  // alone; they are well over the scripted 44.
  std::filesystem::remove(m_dir.File("standin-rows.bin"));
  PrintRows(40);
  EXPECT_EQ(Rows().size(), 40u * 8);
}

} // namespace
