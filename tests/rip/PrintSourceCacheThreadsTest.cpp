// The print source cache across threads: a failed conversion ends the wait
// of whoever needs the file with the conversion's own failure, a stalled
// source leaves a waiter a way out, and readers on several threads share
// the conversion thread safely.
#include "rip/PrintSourceCache.h"
#include "fileio/IccTiffReader.h"
#include "tests/rip/PrintSourceFiles.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

class PrintSourceCacheThreadsTest : public ImageFileTest
{
};

double SecondsSince(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(PrintSourceCacheThreadsTest, AFailedConversionEndsTheWaitWithItsFailureAndTheOthersAreStillServed)
{
  struct Case
  {
    const char* name;
    std::vector<BYTE> bytes;
    int id; // the string id thrown, 0 for any failure
  } cases[] = {
      {"damaged.tif", {'I', 'I', 42, 0, 8, 0, 0, 0, 0xFF, 0xFF, 1, 2, 3}, 0},
      {"unknown.xyz", {1, 2, 3, 4}, IDS_NOT_SUPPORT_FORMAT},
      {"missing.pcx", {}, 0},
  };
  std::string good = File("good.zut");
  WriteZut(good, 4, 4, 3, RAW_KIND_COLOR);
  std::string folder = m_files.Path() + "/cache/";
  std::filesystem::create_directories(folder);
  CPrintSourceCache cache(folder);
  // A wait that the failure does not end fails the test instead of hanging it.
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  cache.SetAbortCheck([deadline] { return Clock::now() > deadline; });
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::string source = File(c.name);
    if (!c.bytes.empty())
      WriteBytes(source, c.bytes);
    cache.AddRef(source.c_str());
    Clock::time_point start = Clock::now();
    bool thrown = false;
    try
    {
      cache.GetRows(source.c_str(), 0, 0, 1, 1);
    }
    catch (int id)
    {
      thrown = true;
      EXPECT_TRUE(!c.id || id == c.id) << id;
    }
    catch (CException&)
    {
      thrown = true;
    }
    EXPECT_TRUE(thrown);
    EXPECT_LT(SecondsSince(start), 3.0);
    EXPECT_TRUE(cache.GetState(source.c_str()).bFailed);
    // Asked again, it fails again at once.
    EXPECT_ANY_THROW(cache.GetRows(source.c_str(), 0, 0, 1, 1));
    // The conversion thread goes on with other files.
    std::unique_ptr<CRawImage> piece = cache.GetRows(good.c_str(), 1, 1, 1, 1);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->m_pBits[0], SourceByte(1, 1, 0));
    // A failed conversion leaves no file of its own behind.
    cache.Release(source.c_str());
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(PrintSourceCacheThreadsTest, AWaitForASourceThatNeverArrivesEndsWhenTheJobStops)
{
  // A FIFO nobody writes: reading it blocks the conversion thread, like a
  // source on a stalled network share.
  std::string fifo = File("stalled.pcx");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    CPrintSourceCache cache(m_files.Path() + "/");
    std::atomic<bool> stop{false};
    cache.SetAbortCheck([&] { return stop.load(); });
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      stop = true;
    });
    Clock::time_point start = Clock::now();
    std::unique_ptr<CRawImage> piece = cache.GetRows(fifo.c_str(), 0, 0, 1, 1);
    double waited = SecondsSince(start);
    stopper.join();
    EXPECT_FALSE(piece);
    EXPECT_GE(waited, 0.25);
    EXPECT_LT(waited, 1.5); // the stop is seen within the 100 ms slice
    EXPECT_FALSE(cache.GetState(fifo.c_str()).bReady);

    // Unblock the conversion thread so that the cache can end: the source
    // turns out to be no PCX. The reader may have opened and already given up
    // on the empty file by the time the bytes arrive, so writing is retried
    // without blocking and a closed pipe is no signal, until the conversion
    // has failed.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    Clock::time_point unblock = Clock::now();
    while (!cache.GetState(fifo.c_str()).bFailed && SecondsSince(unblock) < 10)
    {
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0)
      {
        (void)!::write(fd, "not a picture", 13);
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    EXPECT_TRUE(cache.GetState(fifo.c_str()).bFailed);
  }
}

TEST_F(PrintSourceCacheThreadsTest, ReadersOnSeveralThreadsGetTheirRectanglesWhileFilesAreConvertedAndReleased)
{
  std::mt19937 rng(11);
  constexpr int kFiles = 4, kReaders = 4, kRounds = 6;
  std::vector<std::string> sources;
  std::vector<std::vector<BYTE>> rgb;
  for (int f = 0; f < kFiles; ++f)
  {
    auto img = MakeRandomImage(16 + f, 9, 24, rng);
    sources.push_back(File("s" + std::to_string(f) + (f % 2 ? ".pcx" : ".bmp")));
    CImageFile().Save(sources.back().c_str(), img.get(), 0);
    rgb.push_back(RgbOf(*img));
  }
  std::string folder = m_files.Path() + "/cache/";
  std::filesystem::create_directories(folder);
  {
    CPrintSourceCache cache(folder);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
      readers.emplace_back([&, r] {
        for (int round = 0; round < kRounds; ++round)
        {
          int f = (r + round) % kFiles;
          const char* name = sources[f].c_str();
          cache.AddRef(name);
          cache.Request(name);
          std::unique_ptr<CRawImage> piece = cache.GetRows(name, 2, 1, 2, 1);
          int w = 16 + f;
          if (!piece || piece->m_pBits[0] != rgb[f][(1 * w + 2) * 3])
            ++mismatches;
          cache.Release(name);
        }
      });
    for (std::thread& t : readers)
      t.join();
    EXPECT_EQ(mismatches.load(), 0);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

} // namespace

namespace {

TEST_F(PrintSourceCacheThreadsTest, StoppingTheThreadBreaksOffAConversionAndARestartConvertsItAnew)
{
  std::mt19937 rng(13);
  auto img = MakeRandomImage(1600, 1200, 24, rng);
  std::string tiff = File("large.tif");
  CImageFile().Save(tiff.c_str(), img.get(), 0);
  CPrintSourceCache cache(m_files.Path() + "/");
  cache.AddRef(tiff.c_str());
  cache.Request(tiff.c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Clock::time_point start = Clock::now();
  cache.StopThread();
  EXPECT_LT(SecondsSince(start), 2.0);
  PRINTSOURCESTATE stopped = cache.GetState(tiff.c_str());
  EXPECT_FALSE(stopped.bFailed); // broken off, not failed
  if (!stopped.bReady)
  {
    EXPECT_FALSE(cache.GetRows(tiff.c_str(), 0, 0, 0, 0)); // nobody converts it now
  }

  cache.StartThread();
  std::unique_ptr<CRawImage> piece = cache.GetRows(tiff.c_str(), 1599, 1199, 1599, 1199);
  ASSERT_TRUE(piece);
  std::vector<BYTE> rgb = RgbOf(*img);
  std::size_t last = (std::size_t(1200) * 1600 - 1) * 3;
  EXPECT_EQ(piece->m_pBits[0], rgb[last]);
  EXPECT_EQ(piece->m_pBits[2], rgb[last + 2]);
}

} // namespace

namespace {

// A cache whose conversion thread stops at the first rows it makes readable
// of one source until the test lets it go on.
class CHeldCache : public CPrintSourceCache
{
public:
  CHeldCache(const std::string& folder, std::string held) : CPrintSourceCache(folder), m_strHeld(std::move(held)) {}
  ~CHeldCache() override
  {
    Let();
    StopThread();
  }
  // Rows readable when the conversion stopped; 0 when it did not within 20 s.
  int WaitHeld()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_nHeldRows > 0; });
    return m_nHeldRows;
  }
  void Let()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bLet = true;
    m_changed.notify_all();
  }

protected:
  void RowsReadable(const PRINTSOURCE& source, int rows) override
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (source.strFile != m_strHeld || m_nHeldRows > 0)
      return;
    m_nHeldRows = rows;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_bLet; });
  }

private:
  std::string m_strHeld;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_nHeldRows = 0;
  bool m_bLet = false;
};

// The rows of a raw file as CImageFile reads them.
std::vector<BYTE> RectBytes(const CRawImage& image)
{
  return std::vector<BYTE>(image.m_pBits.get(), image.m_pBits.get() + image.GetPixelBytes());
}

// A TIFF is readable row by row while it converts: the rows on the file come out as the finished file has
// them, rows not yet written are waited for, and a conversion that fails
// further down ends that wait with its failure.
TEST_F(PrintSourceCacheThreadsTest, RowsAreReadWhileTheirSourceConvertsAndAFailureFurtherDownEndsTheWait)
{
  // Too large to be held in memory (the cache's files are read as they grow
  // only then).
  constexpr int W = 2100, H = 1100;
  const std::string good = File("good.tif"), damaged = File("damaged.tif"), reference = File("reference.zut");
  ASSERT_TRUE(WriteTiffDamagedAtTheBottom(good, damaged, W, H, 5));
  ASSERT_TRUE(CIccTiffReader().ConvertToRaw(good.c_str(), reference.c_str()));

  for (const std::string& source : {good, damaged})
  {
    SCOPED_TRACE(source);
    CHeldCache cache(m_files.Path() + "/", source);
    cache.AddRef(source.c_str());
    cache.Request(source.c_str());
    const int rows = cache.WaitHeld();
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, H); // the conversion is held part way
    EXPECT_FALSE(cache.GetState(source.c_str()).bReady);

    // Rows on the file already: read at once, as the finished file has them.
    std::unique_ptr<CRawImage> top = cache.GetRows(source.c_str(), -2, rows - 3, W + 1, rows - 1);
    ASSERT_TRUE(top);
    EXPECT_EQ(RectBytes(*top), RectBytes(*CImageFile().ReadRect(reference.c_str(), -2, rows - 3, W + 1, rows - 1)));

    // A row below them waits for the conversion.
    std::atomic<bool> returned{false};
    std::unique_ptr<CRawImage> bottom;
    std::exception_ptr failure;
    std::thread reader([&] {
      try
      {
        bottom = cache.GetRows(source.c_str(), 0, H - 2, W - 1, H - 1);
      }
      catch (...)
      {
        failure = std::current_exception();
      }
      returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_FALSE(returned);
    cache.Let();
    reader.join();
    if (source == good)
    {
      ASSERT_TRUE(bottom);
      EXPECT_EQ(RectBytes(*bottom), RectBytes(*CImageFile().ReadRect(reference.c_str(), 0, H - 2, W - 1, H - 1)));
    }
    else
    {
      ASSERT_TRUE(failure);
      EXPECT_FALSE(bottom);
      EXPECT_TRUE(cache.GetState(source.c_str()).bFailed);
      // The rows read before are no way around the failure now.
      EXPECT_ANY_THROW(cache.GetRows(source.c_str(), 0, 0, 0, 0));
    }
    cache.Release(source.c_str());
  }
}

} // namespace
